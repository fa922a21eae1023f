// The text factory: new text laid out as one run per character and inserted
// into a content; runs cut into glyph runs; placeholders. And the text tools
// it takes the baseline order from.
#include "FactoryTestSupport.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/TextRun.h"
#include "Objects/PdfObject.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelPictures.h"
#include "Quillon/HighlevelTransformer.h"
#include "Typified.FontDict.h"
#include "Typified.PageObject.h"
#include "Typified.Type1FormDict.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace FactoryTest;

// The tests start from a factory bound to the fixture's content, a graphic state of font size 12
// and a matrix that puts the text at 72, 700. Runs made through Create go straight into that
// content, so a test that calls it several times has to reckon with the items already there.
struct CTextFactoryTest : CFactoryFixture {
    Tsl::CPtr<HC::ITextFactory> factory = Tsl::CreateObject<HC::ITextFactory>(HC::TextFactoryClassName);
    Tsl::CPtr<HC::IGraphicState> state = NewState(12.0);
    const Quillon::CPdfMatrix matrix = Matrix(1, 0, 0, 1, 72, 700);

    // Binding comes first because a factory without a content refuses to create runs.
    CTextFactoryTest() { factory->SetContent(content.Get()); }

    // Lays the text out with the shared state and matrix and inserts the runs from index on. The
    // result holds plain pointers; the runs themselves sit in the content. Passing
    // content->GetSize() as the index appends.
    Tsl::CArray<HC::ITextRun*> Create(const char16_t* text, std::int32_t index, double spacing = 0.0,
                                      bool wrap = false, const HC::CFontRequest& request = Request(u"Liberation Sans"))
    {
        Tsl::CArray<HC::ITextRun*> runs;
        factory->CreateTextRuns(text, 0, state.Get(), 0x409, index, request, spacing, matrix, wrap, runs);
        return runs;
    }

    RoundTrip::CTempDir savedDir{"factory-saved"};
    // One fixed path for the whole test, so that a test can hand the file written by SavedPageText
    // to another tool afterwards.
    std::filesystem::path SavedFile() const { return savedDir.Path() / "saved.pdf"; }

    // The document of one page saved (as SavedFile), checked by qpdf, and the text
    // pdftotext gives its page.
    std::string SavedPageText()
    {
        // Save gives back an error text, which is empty on success.
        Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
        EXPECT_EQ(RoundTrip::Save(*document, *params, SavedFile()), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(SavedFile(), "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(SavedFile(), "");
        EXPECT_EQ(texts.pages.size(), 1u);
        // The check on the page count above does not stop the function, so the empty case is
        // handled here before the first element is read.
        return texts.pages.empty() ? std::string() : texts.pages[0];
    }

    // A content of n one-letter runs, so that insertions have somewhere to go.
    void Fill(int n)
    {
        for (int i = 0; i < n; ++i) {
            Tsl::CArray<HC::ITextRun*> runs = Create(u"x", content->GetSize());
            // A failed assertion leaves only this helper, not the test that called it. The tests
            // therefore check the content's size or items again where they depend on them.
            ASSERT_EQ(runs.GetSize(), 1u);
        }
    }
};

TEST(FactoryNames, EveryClassIsCreatedByItsName)
{
    const char16_t* names[] = {HC::TextFactoryClassName, HC::ContentItemFactoryClassName, Varnet::TextToolsClassName};
    for (const char16_t* name : names) {
        Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(name);
        EXPECT_NE(object, nullptr) << Utf8(name);
    }
    // The interface names, with their namespace in front, create the objects just as the class
    // name constants do.
    EXPECT_NE(Tsl::CreateObject<HC::ITextFactory>(u"Quillon.ITextFactory"), nullptr);
    EXPECT_NE(Tsl::CreateObject<HC::IContentItemFactory>(u"HighlevelContent.IContentItemFactory"), nullptr);
    EXPECT_NE(Tsl::CreateObject<Varnet::ITextTools>(u"Varnet.ITextTools"), nullptr);
}

TEST_F(CTextFactoryTest, ThreeCharactersBecomeThreeRunsWithAdvancingOffsets)
{
    // Index 1 lies between the two filler runs, so the content ends up as x, i, l, m, x and the
    // new runs are items 1 to 3.
    Fill(2);
    const Tsl::CArray<HC::ITextRun*> runs = Create(u"ilm", 1, 0.1);
    ASSERT_EQ(runs.GetSize(), 3u);
    ASSERT_EQ(content->GetSize(), 5);
    const char16_t* texts[] = {u"i", u"l", u"m"};
    double offset = 0.0;
    for (std::size_t i = 0; i < 3; ++i) {
        HC::ITextRun* run = runs[i];
        SCOPED_TRACE(i);
        EXPECT_EQ(content->GetAt(1 + static_cast<std::int32_t>(i)), static_cast<HC::IContentItem*>(run));
        EXPECT_EQ(run->GetParent(), content.Get());
        ASSERT_EQ(run->GetGlyphCount(), 1);
        EXPECT_EQ(run->GetText(), Tsl::CUnicodeString(texts[i]));
        // The spacing follows each character: the first run stands at 0, the second at the advance
        // of i plus 0.1, the third at that sum plus the advance of l plus 0.1. The offsets are not
        // yet multiplied by the font size.
        EXPECT_NEAR(run->GetGlyph(0)->GetOffset(), offset, 1e-9);
        // A state of its own lets a run be changed later without touching its neighbours or the
        // caller's state.
        FactoryTest::ExpectOwnCopy(run->GetGraphicState(), state.Get());
        EXPECT_EQ(run->GetRenderingMode(), 0);
        EXPECT_TRUE(run->GetKnockout());
        EXPECT_EQ(run->GetGroupId(), -1);
        EXPECT_FALSE(run->IsInCompatibilitySection());
        for (int e = 0; e < 6; ++e)
            EXPECT_EQ(run->GetMatrix().Elements[e], matrix.Elements[e]);
        // The created fonts have the font matrix of thousandths.
        EXPECT_EQ(run->GetFont()->GetMetrics()->GetFontMatrix().Elements[0], 0.001);
        offset += Advance(*run) + 0.1;
    }
    // The widths differ, so the offsets tell the codes' own widths apart.
    EXPECT_LT(Advance(*runs[0]), Advance(*runs[2]));
}

TEST_F(CTextFactoryTest, WrapEnclosesEachRunInTxAndOtherwiseTheStackIsEmpty)
{
    // Both passes append to the same content: the unwrapped runs follow the two wrapped ones.
    for (const bool wrap : {true, false}) {
        SCOPED_TRACE(wrap);
        const Tsl::CArray<HC::ITextRun*> runs = Create(u"ab", content->GetSize(), 0.0, wrap);
        ASSERT_EQ(runs.GetSize(), 2u);
        for (std::size_t i = 0; i < runs.GetSize(); ++i) {
            // The collection is present even when nothing is wrapped; it is then empty, not null.
            HC::IMarkedContentItems* marked = runs[i]->GetMarkedContentItems();
            ASSERT_NE(marked, nullptr);
            ASSERT_EQ(marked->GetSize(), wrap ? 1 : 0);
            if (wrap) {
                EXPECT_EQ(std::string(marked->GetAt(0)->GetTag().c_str()), "Tx");
                // The tag has to enclose the run, which a marked point, having no extent, could
                // not do.
                EXPECT_FALSE(marked->GetAt(0)->IsPoint());
            }
        }
        if (wrap) {
            // The runs do not share one collection, so a change to the marks of one leaves the
            // other alone.
            EXPECT_NE(runs[0]->GetMarkedContentItems(), runs[1]->GetMarkedContentItems());
        }
    }
}

// When the chosen font has no bold or italic face, the run itself has to carry the style. Bold is
// made by stroking the outlines in addition to filling them, which needs a rendering mode and a
// line width in the run's state.
TEST_F(CTextFactoryTest, BoldAndItalicTheFontLacksAreSimulated)
{
    const Tsl::CArray<HC::ITextRun*> runs = Create(u"ab", 0, 0.0, false, Request(u"IPAGothic", true, true));
    ASSERT_EQ(runs.GetSize(), 2u);
    for (std::size_t i = 0; i < runs.GetSize(); ++i) {
        HC::ITextRun* run = runs[i];
        // Which font serves the request depends on the machine. If it is already bold the test
        // ends here as skipped, because the expectations below hold only for a simulated style.
        if (run->GetFont()->GetMetrics()->IsBold())
            GTEST_SKIP() << "a bold font serves the request: nothing to simulate";
        // Mode 2 in PDF fills the glyphs and then strokes them.
        EXPECT_EQ(run->GetRenderingMode(), 2);
        EXPECT_TRUE(run->IsBold());
        // The run's own state is stroked; the caller's is left as it was.
        EXPECT_NEAR(run->GetGraphicState()->GetLineWidth(), run->GetVisibleFontSize() / 32.0, 1e-9);
        EXPECT_EQ(state->GetLineWidth(), 1.0);
        // The run reports italic although the metrics of its font do not, so the slant cannot be
        // read from the font alone.
        if (!run->GetFont()->GetMetrics()->IsItalic()) {
            EXPECT_TRUE(run->IsItalic());
        }
    }
}

TEST_F(CTextFactoryTest, ABoldFontIsNotMadeBolder)
{
    const Tsl::CArray<HC::ITextRun*> runs = Create(u"ab", 0, 0.0, false, Request(u"Liberation Sans", true));
    ASSERT_EQ(runs.GetSize(), 2u);
    // Here a missing bold face is a failure and not a skip, since without it the test would prove
    // nothing.
    if (!runs[0]->GetFont()->GetMetrics()->IsBold())
        FAIL() << "no bold face of Liberation Sans is installed";
    // Mode 0 only fills. Stroking a face that is bold already would thicken it twice.
    EXPECT_EQ(runs[0]->GetRenderingMode(), 0);
    EXPECT_EQ(state->GetLineWidth(), 1.0);
}

TEST_F(CTextFactoryTest, BrokenPreconditionsFailBeforeAnythingIsInserted)
{
    // With two items the valid indices are 0 to 2, so 3 is the first one past the end.
    Fill(2);
    struct TCase {
        const char* name;
        const char16_t* text;
        std::int32_t index;
        bool nullState;
    };
    const TCase cases[] = {
        {"index -1", u"ab", -1, false},
        {"index past the end", u"ab", 3, false},
        {"empty text", u"", 0, false},
        {"no graphic state", u"ab", 0, true},
    };
    // The cases share one content, and its size is checked after each of them. A partial insertion
    // would therefore show in the case that caused it.
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Tsl::CArray<HC::ITextRun*> runs;
        ErrorTest::ExpectInternalError([&] {
            factory->CreateTextRuns(c.text, 0, c.nullState ? nullptr : state.Get(), 0x409, c.index,
                                    Request(u"Liberation Sans"), 0.0, matrix, false, runs);
        });
        EXPECT_EQ(runs.GetSize(), 0u);
        EXPECT_EQ(content->GetSize(), 2);
    }
    // The index equal to the size appends.
    const Tsl::CArray<HC::ITextRun*> runs = Create(u"ab", 2);
    ASSERT_EQ(content->GetSize(), 4);
    // The two new runs take positions 2 and 3, so the second of them is the last item.
    EXPECT_EQ(content->GetAt(3), static_cast<HC::IContentItem*>(runs[1]));
}

TEST(TextFactoryUnbound, AFactoryWithoutContentRefusesEveryUseOfIt)
{
    auto factory = Tsl::CreateObject<HC::ITextFactory>(HC::TextFactoryClassName);
    Tsl::CArray<HC::ITextRun*> runs;
    auto state = NewState(10.0);
    ErrorTest::ExpectInternalError([&] {
        factory->CreateTextRuns(u"a", 0, state.Get(), 0, 0, Request(u"Liberation Sans"), 0.0, Matrix(1, 0, 0, 1, 0, 0),
                                false, runs);
    });
    // Binding to null is an error too; it is not a way to detach the factory.
    ErrorTest::ExpectInternalError([&] { factory->SetContent(nullptr); });
    // A content without document.
    auto orphan = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);
    ErrorTest::ExpectInternalError([&] { factory->SetContent(orphan.Get()); });
}

TEST_F(CTextFactoryTest, SplitToGlyphRunsMakesOneRunPerGlyphAndLeavesTheContent)
{
    const Tsl::CArray<HC::ITextRun*> made = Create(u"ab", 0);
    ASSERT_EQ(made.GetSize(), 2u);
    HC::ITextRun* run = made[0];
    // The added glyphs reuse a code the run already shows, so the run's font is certain to know
    // it.
    const PdfFonts::CFontCode code = run->GetGlyph(0)->GetCode();
    run->AddGlyph(code, 0.5);
    run->AddGlyph(code, 1.0);
    run->AddGlyph(code, 1.5);
    ASSERT_EQ(run->GetGlyphCount(), 4);
    // Unlike the runs from CreateTextRuns, these belong to no content, so the array holds owning
    // pointers.
    Tsl::CArray<Tsl::CPtr<HC::ITextRun>> runs;
    factory->SplitToGlyphRuns(run, runs);
    ASSERT_EQ(runs.GetSize(), 4u);
    // The split only reads its source: the run keeps its four glyphs, and the content keeps its
    // two items because the pieces are not inserted.
    EXPECT_EQ(run->GetGlyphCount(), 4);
    EXPECT_EQ(content->GetSize(), 2);
    for (std::size_t i = 0; i < runs.GetSize(); ++i)
        EXPECT_EQ(runs[i]->GetGlyphCount(), 1);
    ErrorTest::ExpectInternalError([&] { factory->SplitToGlyphRuns(nullptr, runs); });
}

TEST_F(CTextFactoryTest, APlaceholderStandsForAnItemOfTheContentOnly)
{
    const Tsl::CArray<HC::ITextRun*> made = Create(u"W", 0);
    ASSERT_EQ(made.GetSize(), 1u);
    Tsl::CPtr<HC::IPlaceholderItem> placeholder = factory->CreatePlaceholder(made[0]);
    ASSERT_NE(placeholder, nullptr);
    EXPECT_EQ(placeholder->GetType(), HC::ContentItemKind_Placeholder);
    // Creating the placeholder does not insert it; the content still holds just the run.
    EXPECT_EQ(content->GetSize(), 1);
    const Quillon::CPdfQuadrilateral expected = made[0]->GetBoundingQuad();
    const Quillon::CPdfQuadrilateral got = placeholder->GetBoundingQuad();
    // The quads are compared byte by byte, without a tolerance: the placeholder must occupy
    // exactly the box of the item it stands for.
    EXPECT_EQ(std::memcmp(&expected, &got, sizeof got), 0);
    // Its own copy of the graphic state and marked content.
    EXPECT_NE(placeholder->GetGraphicState(), state.Get());
    EXPECT_EQ(placeholder->GetGraphicState()->GetFontSize(), 12.0);
    EXPECT_NE(placeholder->GetMarkedContentItems(), made[0]->GetMarkedContentItems());
    EXPECT_EQ(placeholder->GetGroupId(), -1);

    // An item of another content.
    auto other = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);
    // The second content gets a document because SetContent refuses one without. What then makes
    // CreatePlaceholder fail is that the run is not an item of this content.
    other->SetDocument(&Pdf());
    auto otherFactory = Tsl::CreateObject<HC::ITextFactory>(HC::TextFactoryClassName);
    otherFactory->SetContent(other.Get());
    ErrorTest::ExpectInternalError([&] { otherFactory->CreatePlaceholder(made[0]); });
    ErrorTest::ExpectInternalError([&] { factory->CreatePlaceholder(nullptr); });
}

TEST_F(CTextFactoryTest, RightToLeftTextIsLaidOutInBaselineOrder)
{
    // Hebrew shalom: the page shows its last letter first.
    const Tsl::CArray<HC::ITextRun*> runs = Create(u"\u05E9\u05DC\u05D5\u05DD", 0, 0.0, false, Request(u"DejaVu Sans"));
    ASSERT_EQ(runs.GetSize(), 4u);
    std::u16string shown;
    // The runs are joined in the order they were returned, which is the order along the baseline
    // and not the order of reading.
    for (std::size_t i = 0; i < runs.GetSize(); ++i)
        shown += std::u16string(runs[i]->GetText().GetBuffer());
    EXPECT_EQ(shown, u"\u05DD\u05D5\u05DC\u05E9");
    // Left to right along the baseline.
    EXPECT_LT(runs[0]->GetGlyph(0)->GetOffset(), runs[3]->GetGlyph(0)->GetOffset());
}

// Vertical text runs down the page: the first character at the top, each next one its
// predecessor's advance and the spacing below it, through the text factory and the content
// item factory alike; the saved page reads in that order.
TEST_F(CTextFactoryTest, VerticalTextRunsDownFromItsFirstCharacter)
{
    // The request decides the direction; the matrix and the graphic state are the same as for
    // horizontal text.
    HC::CFontRequest request = Request(u"IPAGothic");
    request.Vertical = 1;
    const char16_t* const text = u"\u65E5\u672C\u8A9E";
    const Tsl::CArray<HC::ITextRun*> runs = Create(text, 0, 0.25, false, request);
    auto items = Tsl::CreateObject<HC::IContentItemFactory>(HC::ContentItemFactoryClassName);
    items->SetDocument(&Pdf());
    Tsl::CArray<Tsl::CPtr<HC::ITextRun>> itemRuns;
    // This call takes no spacing, so its runs are expected to follow each other by their advances
    // alone. That is why the two offsets are tracked separately.
    items->CreateTextRuns(state.Get(), text, request, 0x411, matrix, 0, 0, itemRuns);
    ASSERT_EQ(runs.GetSize(), 3u);
    ASSERT_EQ(itemRuns.GetSize(), 3u);
    double offset = 0.0, itemOffset = 0.0;
    for (std::size_t i = 0; i < runs.GetSize(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(runs[i]->GetFont()->GetMetrics()->IsVertical());
        EXPECT_EQ(runs[i]->GetText(), Tsl::CUnicodeString(std::u16string(1, text[i])));
        EXPECT_NEAR(runs[i]->GetGlyph(0)->GetOffset(), offset, 1e-9);
        EXPECT_NEAR(itemRuns[i]->GetGlyph(0)->GetOffset(), itemOffset, 1e-9);
        if (i > 0) {
            // The origins include the font size of 12, the offsets do not. For an advance of 1 the
            // step is (1 + 0.25) * 12 = 15, and since y grows upwards in PDF the earlier character
            // has the larger y.
            const Quillon::CPdfPoint above = runs[i - 1]->GetGlyph(0)->GetOrigin();
            const Quillon::CPdfPoint here = runs[i]->GetGlyph(0)->GetOrigin();
            EXPECT_NEAR(here.X, above.X, 1e-9);
            EXPECT_NEAR(above.Y - here.Y, (Advance(*runs[i - 1]) + 0.25) * 12.0, 1e-9);
        }
        // Vertical offsets run into the negative. With advances of 1 they would be 0, -1.25 and
        // -2.5 here, and 0, -1 and -2 for the item factory.
        offset -= Advance(*runs[i]) + 0.25;
        itemOffset -= Advance(*itemRuns[i]);
    }
    // Written and saved: the reader meets the characters from the top down, the gaps
    // written as adjustments a reader moves down by.
    Quillon::AutoTypified::IPageObject* page = document->CreatePage();
    // The page must be large enough to show text that starts at 72, 700 and runs down from there.
    page->SetMediaBox(Quillon::CPdfRect{0, 800, 600, 0});
    // The content has to be written to the page before the document is saved, or the file would
    // hold an empty page.
    Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName)
        ->WriteToPage(content.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(page), true);
    const std::string saved = SavedPageText();
    // The bytes are the UTF-8 form of the three characters. Finding them unbroken shows that the
    // gaps were not read as spaces or line ends.
    EXPECT_NE(saved.find("\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E"), std::string::npos) << saved;
    // mutool stands each character its advance and the spacing below the one before (its y
    // runs down the page).
    const RoundTrip::TToolRun stext = RoundTrip::RunTool(
        {PixelTest::Mutool(), "draw", "-q", "-F", "stext", "-o", "-", SavedFile().string(), "1"}, 60.0);
    std::vector<double> tops;
    // Each search resumes one position after the last hit, so the same element is not found twice
    // and the loop ends when none is left.
    for (std::size_t at = stext.out.find("<char "); at != std::string::npos; at = stext.out.find("<char ", at + 1)) {
        // The leading blank in the pattern keeps it from matching an attribute whose name merely
        // ends in y. The pattern is four characters long, hence the + 4 to reach the number; atof
        // stops at the closing quote.
        const std::size_t y = stext.out.find(" y=\"", at);
        if (y != std::string::npos)
            tops.push_back(std::atof(stext.out.c_str() + y + 4));
    }
    // The loop below pairs the positions with the runs by index, so their numbers must agree
    // first.
    ASSERT_EQ(tops.size(), 3u) << stext.out;
    // The later position minus the earlier one is positive here because y grows downwards. The
    // tolerance is wider than above since these values have passed through numbers written as
    // text.
    for (std::size_t i = 1; i < tops.size(); ++i)
        EXPECT_NEAR(tops[i] - tops[i - 1], (Advance(*runs[i - 1]) + 0.25) * 12.0, 0.01) << i;
    // Horizontal text in the same family still runs to the right.
    const Tsl::CArray<HC::ITextRun*> across =
        Create(u"\u65E5\u672C", content->GetSize(), 0.0, false, Request(u"IPAGothic"));
    ASSERT_EQ(across.GetSize(), 2u);
    // The second offset is positive and equals the first advance: the earlier vertical request has
    // left nothing behind in the factory.
    EXPECT_NEAR(across[1]->GetGlyph(0)->GetOffset(), Advance(*across[0]), 1e-9);
}

// The text of a watermark form is shown with a created font whose dictionary
// is an object of the document from the moment the code is chosen, so the Tf
// that names it in the form's content never names a missing font; the fonts
// are filled (program, widths, ToUnicode) before the form's content is
// written and again when the file is saved.
TEST_F(CTextFactoryTest, TheFontOfAWatermarksNewTextExistsBeforeItsTf)
{
    const Tsl::CArray<HC::ITextRun*> runs = Create(u"DRAFT", 0);
    ASSERT_EQ(runs.GetSize(), 5u);
    // This is checked before anything is written, because the content written below refers to the
    // fonts through their dictionaries.
    for (std::size_t i = 0; i < runs.GetSize(); ++i) {
        Quillon::AutoTypified::IFontDict* font = runs[i]->GetFont()->GetFontDictionary();
        ASSERT_NE(font, nullptr);
        ASSERT_NE(font->GetObject(), nullptr);
        // A number above 0 marks an indirect object, one that a resource dictionary can refer to.
        EXPECT_GT(font->GetObject()->GetObjectNumber(), 0);
    }
    auto watermark = Tsl::CreateObject<HC::IWatermarkFactory>(HC::WatermarkFactoryClassName)->CreateWatermark(&Pdf());
    watermark->GetForm()->SetBBox(Quillon::CPdfRect{0, 800, 600, 0});
    // The text goes into the form first. The watermark is then inserted into the content of a
    // page, and that content is written to the page, so the page shows the text through the form.
    Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName)
        ->WriteToForm(content.Get(), watermark->GetForm(), true);
    auto page = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);
    page->SetDocument(&Pdf());
    page->InsertAt(watermark.Get(), 0, false);
    Quillon::AutoTypified::IPageObject* target = document->CreatePage();
    Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName)
        ->WriteToPage(page.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(target), true);

    // The page's own content holds only the watermark, so finding the word proves that the reader
    // got through the form to its font and could map the codes back to letters.
    const std::string saved = SavedPageText();
    EXPECT_NE(saved.find("DRAFT"), std::string::npos) << saved;
}

// ---------------------------------------------------------------------------
// The text tools

struct TLayout {
    const char* name;
    const char16_t* text;
    // The expected answer of GetTextFlag, which the test also feeds back into LayOutText.
    bool flag;
    // The expected UTF-16 units from left to right along the baseline.
    const char16_t* visual;
};

TEST(TextTools, TheFlagTellsRightToLeftAndTheLayoutGivesBaselineOrder)
{
    // The flag is set as soon as right-to-left letters occur, even after Latin ones, so it is not
    // the direction of the whole text. In the mixed rows the first strong letter decides that: the
    // Latin start keeps ab on the left, while the Hebrew start moves the digits to the left, where
    // they still read 12.
    const TLayout cases[] = {
        {"Latin", u"abc", false, u"abc"},
        {"Hebrew", u"\u05D0\u05D1\u05D2", true, u"\u05D2\u05D1\u05D0"},
        {"Arabic", u"\u0633\u0644\u0627\u0645", true, u"\u0645\u0627\u0644\u0633"},
        {"Latin then Hebrew", u"ab \u05D0\u05D1", true, u"ab \u05D1\u05D0"},
        {"Hebrew then digits", u"\u05D0\u05D1 12", true, u"12 \u05D1\u05D0"},
        // A mark stays after its letter.
        {"Hebrew with a point", u"\u05D0\u05B8\u05D1", true, u"\u05D1\u05D0\u05B8"},
        {"CJK outside the BMP", u"a\U00020000b", false, u"a\U00020000b"},
        {"Devanagari", u"\u0928\u092E\u0938\u094D\u0924\u0947", false, u"\u0928\u092E\u0938\u094D\u0924\u0947"},
    };
    auto tools = Tsl::CreateObject<Varnet::ITextTools>(Varnet::TextToolsClassName);
    for (const TLayout& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(tools->GetTextFlag(c.text), c.flag);
        Tsl::CArray<char16_t> units;
        Tsl::CArray<std::int32_t> logical;
        tools->LayOutText(tools->GetTextFlag(c.text), c.text, units, logical);
        std::u16string visual;
        for (std::size_t i = 0; i < units.GetSize(); ++i)
            visual += units[i];
        EXPECT_EQ(visual, std::u16string(c.visual));
        // The next loop reads both arrays by one index, so unequal sizes must end the test here.
        ASSERT_EQ(logical.GetSize(), units.GetSize());
        const std::u16string text(c.text);
        // Entry i of logical is the index in the source of the unit shown at place i. For the
        // three Hebrew letters that is 2, 1, 0; for the pointed text it is 2, 0, 1, with the mark
        // still behind its letter.
        for (std::size_t i = 0; i < units.GetSize(); ++i)
            EXPECT_EQ(text[static_cast<std::size_t>(logical[i])], units[i]);
    }
}

// Each of the two letters takes two units, so the source units 0, 1, 2, 3 must come out as 2, 3,
// 0, 1. Reversing unit by unit would give 3, 2, 1, 0 and put the low surrogates before the high
// ones, which is no valid text.
TEST(TextTools, ARightToLeftSurrogatePairStaysInItsOrderAndTheArraysAreEmptiedFirst)
{
    auto tools = Tsl::CreateObject<Varnet::ITextTools>(Varnet::TextToolsClassName);
    // U+10900 PHOENICIAN LETTER ALF, right to left, outside the BMP.
    const char16_t text[] = u"\U00010900\U00010901";
    ASSERT_TRUE(tools->GetTextFlag(text));
    Tsl::CArray<char16_t> units;
    Tsl::CArray<std::int32_t> logical;
    // Leftovers from an earlier use. If the call appended to them, the result would begin with z
    // and the comparison below would fail.
    units.Add(u'z');
    logical.Add(7);
    tools->LayOutText(true, text, units, logical);
    std::u16string visual;
    for (std::size_t i = 0; i < units.GetSize(); ++i)
        visual += units[i];
    EXPECT_EQ(visual, std::u16string(u"\U00010901\U00010900"));
    // Both arrays still hold the four entries of the previous call, so an early return for empty
    // text that did not clear them would be noticed.
    tools->LayOutText(false, u"", units, logical);
    EXPECT_EQ(units.GetSize(), 0u);
    EXPECT_EQ(logical.GetSize(), 0u);
    EXPECT_FALSE(tools->GetTextFlag(u""));
}

} // namespace
