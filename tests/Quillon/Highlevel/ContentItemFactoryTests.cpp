// The content item factory: form items, text runs from a text or one code,
// filled rectangles and pictures, made for no content yet.
#include "FactoryTestSupport.h"
#include "PictureTestSupport.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelPictures.h"

namespace {

using namespace FactoryTest;

// Checks the factory by making items from one shared graphic state and comparing what comes back
// with the arguments passed in. The fixture binds its factory to the test document, while the
// cases about a missing document create a second factory that is never bound. Made items must hold
// their own copy of the state, so an edit of an item cannot reach the shared state or another
// item. Refused calls are expected to raise an internal error, and where a call fills an array,
// the array must stay empty.
struct CItemFactoryTest : CFactoryFixture {
    Tsl::CPtr<HC::IContentItemFactory> factory =
        Tsl::CreateObject<HC::IContentItemFactory>(HC::ContentItemFactoryClassName);
    Tsl::CPtr<HC::IGraphicState> state = NewState(10.0);
    // Scales by two and moves by (50, 60), so the point (1, 1) lands on (52, 62). As it is not the
    // identity, a run that dropped the matrix would fail the element by element comparison.
    const Quillon::CPdfMatrix matrix = Matrix(2, 0, 0, 2, 50, 60);

    // Binding has to come before any call of Create, because an unbound factory refuses to make
    // text runs.
    CItemFactoryTest() { factory->SetDocument(&Pdf()); }

    Tsl::CArray<Tsl::CPtr<HC::ITextRun>> Create(const char16_t* text, std::int32_t mode = 0,
                                                const HC::CFontDescription& description = Request(u"Liberation Sans"))
    {
        // A fresh array for each call, so the size a test sees counts the runs of that call alone.
        Tsl::CArray<Tsl::CPtr<HC::ITextRun>> runs;
        factory->CreateTextRuns(state.Get(), text, description, 0x409, matrix, mode, 0, runs);
        return runs;
    }
};

TEST_F(CItemFactoryTest, TextRunsAreAppendedOnePerCodeWithoutSpacing)
{
    Tsl::CArray<Tsl::CPtr<HC::ITextRun>> runs = Create(u"W");
    ASSERT_EQ(runs.GetSize(), 1u);
    Tsl::CPtr<HC::ITextRun> first = runs[0];
    // The array passed in already holds the run of "W", so three more codes must give 1 + 3 = 4
    // runs, with the first still the same object.
    factory->CreateTextRuns(state.Get(), u"ilm", Request(u"Liberation Sans"), 0x409, matrix, 1, 0, runs);
    ASSERT_EQ(runs.GetSize(), 4u);
    EXPECT_EQ(runs[0], first);
    // Offsets start again at zero for each call: the advance of "W" does not count. Here "i"
    // stands at 0, "l" at the advance of "i", and "m" at the advances of "i" and "l" together.
    double offset = 0.0;
    const char16_t* texts[] = {u"i", u"l", u"m"};
    for (std::size_t i = 1; i < 4; ++i) {
        HC::ITextRun& run = *runs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(run.GetText(), Tsl::CUnicodeString(texts[i - 1]));
        EXPECT_NEAR(run.GetGlyph(0)->GetOffset(), offset, 1e-9);
        FactoryTest::ExpectOwnCopy(run.GetGraphicState(), state.Get());
        EXPECT_TRUE(run.GetKnockout());
        EXPECT_EQ(run.GetTag(), 0);
        EXPECT_EQ(run.GetRenderingMode(), 1);
        EXPECT_EQ(run.GetParent(), nullptr);
        ASSERT_NE(run.GetMarkedContentItems(), nullptr);
        EXPECT_EQ(run.GetMarkedContentItems()->GetSize(), 0);
        EXPECT_EQ(run.GetMarkedContentItems()->GetFormStructParents(), -1);
        for (int e = 0; e < 6; ++e)
            EXPECT_EQ(run.GetMatrix().Elements[e], matrix.Elements[e]);
        offset += Advance(run);
    }
    // The factory hands the runs to the caller only; the fixture's content gains no item.
    EXPECT_EQ(content->GetSize(), 0);
}

TEST_F(CItemFactoryTest, ABoldRequestOfARegularFontDrawsInModeTwoWhateverTheModeGiven)
{
    const Tsl::CArray<Tsl::CPtr<HC::ITextRun>> runs = Create(u"ab", 1, Request(u"IPAGothic", true));
    ASSERT_EQ(runs.GetSize(), 2u);
    // Which font serves the request depends on the machine. If it is bold by itself, the regular
    // font this case is about is not in play, so the test is skipped.
    if (runs[0]->GetFont()->GetMetrics()->IsBold())
        GTEST_SKIP() << "a bold font serves the request";
    for (std::size_t i = 0; i < runs.GetSize(); ++i) {
        // Mode 1 was passed in, yet 2 is expected: in PDF that mode fills and strokes the glyphs,
        // which thickens a regular font.
        EXPECT_EQ(runs[i]->GetRenderingMode(), 2);
        EXPECT_TRUE(runs[i]->IsBold());
    }
}

TEST_F(CItemFactoryTest, OneCodeMakesOneRunOfOneGlyphAndNeedsNoDocument)
{
    const Tsl::CArray<Tsl::CPtr<HC::ITextRun>> made = Create(u"Q");
    ASSERT_EQ(made.GetSize(), 1u);
    // The code is taken from a run the bound factory made, since a code belongs to its font and
    // need not equal the character's own value.
    HC::CCodePair pair;
    pair.Code = made[0]->GetGlyph(0)->GetCode().Value;
    pair.TwoByte = made[0]->GetGlyph(0)->GetCode().TwoByte;
    pair.Font = made[0]->GetFont();
    // Never given a document: the pair already brings its font, so none has to be looked up.
    auto bare = Tsl::CreateObject<HC::IContentItemFactory>(HC::ContentItemFactoryClassName);
    Tsl::CPtr<HC::ITextRun> run = bare->CreateTextRun(state.Get(), pair, matrix, 3, 77);
    ASSERT_EQ(run->GetGlyphCount(), 1);
    EXPECT_EQ(run->GetGlyph(0)->GetOffset(), 0.0);
    EXPECT_EQ(run->GetText(), Tsl::CUnicodeString(u"Q"));
    // Unlike the runs made from a text, which have knockout set.
    EXPECT_FALSE(run->GetKnockout());
    EXPECT_EQ(run->GetTag(), 77);
    EXPECT_EQ(run->GetRenderingMode(), 3);
    FactoryTest::ExpectOwnCopy(run->GetGraphicState(), state.Get());
    EXPECT_EQ(run->GetFont(), pair.Font);
    ErrorTest::ExpectInternalError([&] { bare->CreateTextRun(nullptr, pair, matrix, 0, 0); });
    // Cleared only after the call with the null state, so that each refusal has a single cause.
    pair.Font = nullptr;
    ErrorTest::ExpectInternalError([&] { bare->CreateTextRun(state.Get(), pair, matrix, 0, 0); });
}

struct TRectangle {
    const char* name;
    // Sides in the order left, top, right, bottom: {10, 50, 110, 20} spans 100 across and 30 up
    // from (10, 20).
    Quillon::CPdfRect rect;
    double x, y, width, height;
};

// A rectangle given with its sides the other way round fills the same area:
// the rectangle starts at its lower-left corner, never at the larger y.
TEST_F(CItemFactoryTest, ARectangleIsFilledWhereverItsSidesAreGiven)
{
    // The expected origin takes the smaller value of each pair of sides and the size their
    // distance: with top 20 and bottom 50, y is 20 and the height 30. An empty rectangle still
    // gives an item, of size zero.
    const TRectangle cases[] = {
        {"top above bottom", {10, 50, 110, 20}, 10, 20, 100, 30},
        {"top and bottom swapped", {10, 20, 110, 50}, 10, 20, 100, 30},
        {"left and right swapped", {110, 50, 10, 20}, 10, 20, 100, 30},
        {"empty", {5, 5, 5, 5}, 5, 5, 0, 0},
    };
    for (const TRectangle& c : cases) {
        SCOPED_TRACE(c.name);
        Tsl::CPtr<HC::IVectorGraphicsItem> item = factory->CreateVectorGraphics(state.Get(), c.rect, 9);
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->GetType(), HC::ContentItemKind_VectorGraphics);
        FactoryTest::ExpectOwnCopy(item->GetGraphicState(), state.Get());
        EXPECT_EQ(item->GetTag(), 9);
        EXPECT_EQ(item->GetMarkedContentItems()->GetSize(), 0);
        Quillon::IPathConstruction* path = item->GetPathConstruction();
        ASSERT_NE(path, nullptr);
        EXPECT_EQ(path->GetPaintingOperator(), Quillon::PaintFill);
        ASSERT_EQ(path->GetSize(), 1);
        double x = 0, y = 0, width = 0, height = 0;
        path->GetAt(0)->AsRectangle()->GetRectangle(x, y, width, height);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
    }
    ErrorTest::ExpectInternalError([&] { factory->CreateVectorGraphics(nullptr, {0, 1, 1, 0}, 0); });
}

TEST_F(CItemFactoryTest, EachFormItemOwnsACopyOfTheGraphicState)
{
    Tsl::CPtr<HC::IFormItem> a = factory->CreateFormItem(state.Get(), "Fm1", 5);
    Tsl::CPtr<HC::IFormItem> b = factory->CreateFormItem(state.Get(), "Fm2", 6);
    EXPECT_EQ(std::string(a->GetFormName().c_str()), "Fm1");
    EXPECT_EQ(a->GetTag(), 5);
    EXPECT_EQ(b->GetTag(), 6);
    EXPECT_EQ(a->GetType(), HC::ContentItemKind_Form);
    EXPECT_NE(a->GetGraphicState(), state.Get());
    EXPECT_NE(a->GetGraphicState(), b->GetGraphicState());
    // Changing one item's font size to 33 must leave 10 both in the state it was made from and in
    // the other item.
    a->GetGraphicState()->SetFontSize(33.0);
    EXPECT_EQ(state->GetFontSize(), 10.0);
    EXPECT_EQ(b->GetGraphicState()->GetFontSize(), 10.0);
    EXPECT_EQ(a->GetMarkedContentItems()->GetSize(), 0);
    EXPECT_EQ(a->GetGroupId(), -1);
    ErrorTest::ExpectInternalError([&] { factory->CreateFormItem(nullptr, "Fm1", 0); });
}

TEST(ItemFactoryUnbound, WithoutDocumentFormsAndTextsAreRefusedRectanglesAreMade)
{
    auto factory = Tsl::CreateObject<HC::IContentItemFactory>(HC::ContentItemFactoryClassName);
    auto state = NewState(10.0);
    Tsl::CArray<Tsl::CPtr<HC::ITextRun>> runs;
    ErrorTest::ExpectInternalError([&] { factory->CreateFormItem(state.Get(), "Fm1", 0); });
    ErrorTest::ExpectInternalError([&] {
        factory->CreateTextRuns(state.Get(), u"a", Request(u"Liberation Sans"), 0, Matrix(1, 0, 0, 1, 0, 0), 0, 0, runs);
    });
    EXPECT_EQ(runs.GetSize(), 0u);
    // A filled rectangle needs the graphic state but no document.
    EXPECT_NE(factory->CreateVectorGraphics(state.Get(), {0, 10, 10, 0}, 0), nullptr);
    // Null is refused outright, not taken to mean that the factory has no document.
    ErrorTest::ExpectInternalError([&] { factory->SetDocument(nullptr); });
}

TEST_F(CItemFactoryTest, TextRunsRefuseAnEmptyTextAndAMissingState)
{
    Tsl::CArray<Tsl::CPtr<HC::ITextRun>> runs;
    ErrorTest::ExpectInternalError([&] {
        factory->CreateTextRuns(state.Get(), u"", Request(u"Liberation Sans"), 0, matrix, 0, 0, runs);
    });
    ErrorTest::ExpectInternalError([&] {
        factory->CreateTextRuns(nullptr, u"a", Request(u"Liberation Sans"), 0, matrix, 0, 0, runs);
    });
    // The font storage needs a family.
    ErrorTest::ExpectInternalError([&] {
        factory->CreateTextRuns(state.Get(), u"a", Request(u""), 0, matrix, 0, 0, runs);
    });
    // The three refused calls share this array, so one check shows that none of them left a run
    // behind.
    EXPECT_EQ(runs.GetSize(), 0u);
}

// Pictures come from the picture creator over the factory's document: a
// single JPEG gives the main result, a content of one picture item over a new
// image of the document.
TEST_F(CItemFactoryTest, PicturesAreMadeByThePictureCreatorOverTheDocument)
{
    const HC::CPictureOptions options;
    ErrorTest::ExpectInternalError([&] { factory->CreatePictures(nullptr, options); });
    Tsl::CPtr<PictureTest::CSource> source(new PictureTest::CSource());
    source->Single = Tsl::CPtr<PictureTest::CPicture>(new PictureTest::CPicture(
        PictureTest::DataFile("rgb.jpg"), 48, 32, ExportUtils::PictureColorKind_Colour, ExportUtils::PictureCompression_Jpeg));
    Tsl::CPtr<HC::IPictureResults> results = factory->CreatePictures(source.Get(), options);
    ASSERT_NE(results, nullptr);
    ASSERT_NE(results->GetMainResult(), nullptr);
    // The main result stands apart from the counted results, so the count is zero although a
    // picture was made.
    EXPECT_EQ(results->GetCount(), 0);
    HC::IContent* pictures = results->GetMainResult()->GetContent();
    ASSERT_NE(pictures, nullptr);
    EXPECT_EQ(pictures->GetDocument(), &Pdf());
    ASSERT_EQ(pictures->GetSize(), 1);
    EXPECT_EQ(pictures->GetAt(0)->GetType(), HC::ContentItemKind_Picture);
    // Without a document no picture is made.
    auto bare = Tsl::CreateObject<HC::IContentItemFactory>(HC::ContentItemFactoryClassName);
    // The same source and options succeeded above, which leaves the missing document as the only
    // cause.
    ErrorTest::ExpectInternalError([&] { bare->CreatePictures(source.Get(), options); });
}

} // namespace
