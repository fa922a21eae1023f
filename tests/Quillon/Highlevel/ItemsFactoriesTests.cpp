// The picture, vector graphics and watermark factories.
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelPictures.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontStorage.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/TextRun.h"
#include "Quillon/HighlevelTransformer.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Typified.PageObject.h"
#include "Typified.DataDict.h"
#include "Typified.ImageDict.h"
#include "Typified.Type1FormDict.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace Quillon;
namespace AT = Quillon::AutoTypified;
namespace HC = HighlevelContent;

// Checks three factories by what they hand back: which arguments are cloned, which are kept, and
// whether the new item lands in a content or stays loose. The constructor gives each test a new
// document and an empty content bound to it, and the static helpers build the usual arguments.
// Tests then compare pointers, content sizes and the document's highest object number before and
// after a call. The longest test goes further, saving a watermark with text and reading the words
// back from the file.
class ItemsFactoriesTest : public ::testing::Test {
protected:
    // The document must exist before the body runs, because Pdf() dereferences m_document.
    ItemsFactoriesTest() : m_document(RoundTrip::Services().CreateDocument(nullptr))
    {
        m_content = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);
        m_content->SetDocument(&Pdf());
    }

    // Tests need the implementation class for the objects manager, the font storage and
    // CreatePage. The reference stays owned by m_document, so it must not outlive the fixture.
    CPdfDocument& Pdf() { return *Tsl::CheckedCast<CPdfDocument>(m_document.Get()); }
    // This is the highest object number, not a count of live objects, so tests use only the
    // difference between two readings.
    std::int32_t ObjectCount() { return Pdf().GetObjectsManager().GetMaxObjectNumber(); }
    static Tsl::CPtr<HC::IGraphicState> State()
    {
        Tsl::CPtr<HC::IGraphicState> state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
        // 3.5 differs from the 1.0 that the watermark test expects of a default state, so a copied
        // width can't be mistaken for a default one.
        state->SetLineWidth(3.5);
        return state;
    }
    // The order matters to callers: "Artifact" is at index 0 and "Span" at index 1.
    static Tsl::CPtr<HC::IMarkedContentItems> StackOfTwo()
    {
        Tsl::CPtr<HC::IMarkedContentItems> stack =
            Tsl::CreateObject<HC::IMarkedContentItems>(HC::MarkedContentItemsClassName);
        for (const char* tag : {"Artifact", "Span"}) {
            Tsl::CPtr<HC::IMarkedContentItem> entry =
                Tsl::CreateObject<HC::IMarkedContentItem>(HC::MarkedContentItemClassName);
            entry->SetTag(tag);
            stack->Add(entry);
        }
        return stack;
    }
    // Each call builds a new path, so a test that compares path pointers must keep the one it
    // passed.
    static Tsl::CPtr<IPathConstruction> Rectangle()
    {
        Tsl::CPtr<IPathConstruction> path = Tsl::CreateObject<IPathConstruction>(PathConstructionClassName);
        path->AddRectangle(1, 2, 3, 4);
        path->SetPaintingOperator(2);
        return path;
    }

    // Declared before m_content, so it is created first and released last; the content was given a
    // pointer to this document.
    Tsl::CPtr<IPdfDocument> m_document;
    Tsl::CPtr<HC::IContent> m_content;
};

TEST_F(ItemsFactoriesTest, CreatedByTheirRegisteredNames)
{
    struct TName {
        const char16_t* name;
        // The lambdas capture nothing and so convert to a plain function pointer. Each casts to
        // one interface, and a null result means the object made under that name doesn't implement
        // it.
        bool (*is)(Tsl::IObject*);
    };
    const TName names[] = {
        {HC::PicturesFactoryClassName, [](Tsl::IObject* o) { return dynamic_cast<HC::IPicturesFactory*>(o) != nullptr; }},
        {HC::VectorGraphicsFactoryClassName,
         [](Tsl::IObject* o) { return dynamic_cast<HC::IVectorGraphicsFactory*>(o) != nullptr; }},
        {HC::WatermarkFactoryClassName,
         [](Tsl::IObject* o) { return dynamic_cast<HC::IWatermarkFactory*>(o) != nullptr; }},
    };
    // Comparing as std::u16string compares the characters; two char16_t pointers would compare
    // addresses. The literals fix the registered names, so changing a constant fails here even if
    // creation by that constant still works.
    EXPECT_EQ(std::u16string(HC::PicturesFactoryClassName), u"Quillon.IPicturesFactory");
    EXPECT_EQ(std::u16string(HC::VectorGraphicsFactoryClassName), u"Quillon.IVectorGraphicsFactory");
    EXPECT_EQ(std::u16string(HC::WatermarkFactoryClassName), u"Quillon.IWatermarkFactory");
    for (const TName& name : names) {
        // Held until the end of the loop body, so the second object can't reuse the address of a
        // freed first one and look identical.
        Tsl::CPtr<Tsl::IObject> object = Tsl::CreateObject(Tsl::CUnicodeString(name.name));
        EXPECT_TRUE(name.is(object.Get()));
        // Each create makes a new factory.
        EXPECT_NE(object.Get(), Tsl::CreateObject(Tsl::CUnicodeString(name.name)).Get());
    }
}

TEST_F(ItemsFactoriesTest, PictureHasItsOwnStateAndStack)
{
    Tsl::CPtr<HC::IPicturesFactory> factory = Tsl::CreateObject<HC::IPicturesFactory>(HC::PicturesFactoryClassName);
    factory->SetContent(m_content.Get());
    Tsl::CPtr<HC::IGraphicState> state = State();
    Tsl::CPtr<HC::IMarkedContentItems> stack = StackOfTwo();

    // Read after the state and stack are made, so the differences below belong to CreatePicture
    // alone. One number per picture leaves room for the image but for no further indirect object.
    const std::int32_t before = ObjectCount();
    Tsl::CPtr<HC::IPictureItem> first = factory->CreatePicture(state.Get(), nullptr);
    EXPECT_EQ(ObjectCount(), before + 1);
    Tsl::CPtr<HC::IPictureItem> second = factory->CreatePicture(state.Get(), stack.Get());
    EXPECT_EQ(ObjectCount(), before + 2);

    EXPECT_EQ(first->GetType(), HC::ContentItemKind_Picture);
    EXPECT_EQ(first->GetParent(), nullptr);
    EXPECT_EQ(first->GetGroupId(), -1);
    EXPECT_FALSE(first->IsInCompatibilitySection());
    // The content supplies the factory's context, but the picture isn't inserted into it: the
    // parent is null and the size stays 0. The vector graphics factory does insert.
    EXPECT_EQ(m_content->GetSize(), 0);
    // A null stack argument yields an empty stack on the item, not a null one, so callers can read
    // its size without a check.
    ASSERT_NE(first->GetMarkedContentItems(), nullptr);
    EXPECT_EQ(first->GetMarkedContentItems()->GetSize(), 0);
    // Clones: distinct from the given objects and from each other.
    EXPECT_NE(first->GetGraphicState(), state.Get());
    EXPECT_NE(second->GetGraphicState(), state.Get());
    EXPECT_NE(first->GetGraphicState(), second->GetGraphicState());
    EXPECT_DOUBLE_EQ(second->GetGraphicState()->GetLineWidth(), 3.5);
    EXPECT_NE(second->GetMarkedContentItems(), stack.Get());
    EXPECT_EQ(second->GetMarkedContentItems()->GetSize(), 2);
    // Changes the source after the call. With a shared list the picture would now have one entry,
    // "Span"; the clone still has two, with "Artifact" first.
    stack->DeleteAt(0);
    EXPECT_EQ(second->GetMarkedContentItems()->GetSize(), 2);
    EXPECT_EQ(std::string(second->GetMarkedContentItems()->GetAt(0)->GetTag().GetBuffer()), "Artifact");

    // Each over a new indirect image of its own, empty but for what a new
    // image dictionary holds.
    Tsl::CPtr<AT::IImageDict> image = first->GetImage();
    ASSERT_NE(image, nullptr);
    EXPECT_NE(image->GetObject(), nullptr);
    EXPECT_FALSE(image->IsEqual(nullptr));
    // Ids are compared so that the two pictures must differ in the underlying image, not merely in
    // the pointer returned.
    EXPECT_NE(image->GetUniqueId(), second->GetImage()->GetUniqueId());
    EXPECT_FALSE(image->HasColorSpace());
    EXPECT_FALSE(image->HasBitsPerComponent());
    EXPECT_EQ(image->GetStream()->GetFilterCount(), 0);
}

TEST_F(ItemsFactoriesTest, PictureWithoutContentIsAnInternalError)
{
    Tsl::CPtr<HC::IPicturesFactory> factory = Tsl::CreateObject<HC::IPicturesFactory>(HC::PicturesFactoryClassName);
    Tsl::CPtr<HC::IGraphicState> state = State();
    const std::int32_t before = ObjectCount();
    ErrorTest::ExpectInternalError([&] { factory->CreatePicture(state.Get(), nullptr); });
    // Clearing the content is accepted here and the error comes only from the next CreatePicture,
    // whereas the vector graphics factory rejects a null content in SetContent itself.
    factory->SetContent(nullptr);
    ErrorTest::ExpectInternalError([&] { factory->CreatePicture(state.Get(), nullptr); });
    // With a valid content in place, the null state is the one thing left to cause the next error.
    factory->SetContent(m_content.Get());
    ErrorTest::ExpectInternalError([&] { factory->CreatePicture(nullptr, nullptr); });
    // A failed call must leave no image behind in the document.
    EXPECT_EQ(ObjectCount(), before);
}

TEST_F(ItemsFactoriesTest, VectorGraphicsGoToTheEndOfTheContent)
{
    Tsl::CPtr<HC::IVectorGraphicsFactory> factory =
        Tsl::CreateObject<HC::IVectorGraphicsFactory>(HC::VectorGraphicsFactoryClassName);
    factory->SetContent(m_content.Get());
    Tsl::CPtr<HC::IGraphicState> state = State();
    // Three items go in first so that the fourth shows appending: it must be at index 3, where an
    // insert at the front would put it at 0. Each temporary path lives only until its call ends,
    // so an item that keeps it needs a reference of its own.
    for (int i = 0; i < 3; ++i)
        factory->CreateVectorGraphics(state.Get(), Rectangle().Get(), nullptr);
    ASSERT_EQ(m_content->GetSize(), 3);
    Tsl::CPtr<IPathConstruction> path = Rectangle();
    Tsl::CPtr<HC::IMarkedContentItems> stack = StackOfTwo();
    factory->CreateVectorGraphics(state.Get(), path.Get(), stack.Get());
    ASSERT_EQ(m_content->GetSize(), 4);
    // A plain pointer that doesn't own the item; the content keeps it alive.
    HC::IContentItem* last = m_content->GetAt(3);
    EXPECT_EQ(last->GetType(), HC::ContentItemKind_VectorGraphics);
    EXPECT_EQ(last->GetParent(), m_content.Get());
    EXPECT_EQ(last->GetIndex(), 3);
    // The path itself, a clone of the state and of the stack.
    EXPECT_EQ(last->AsVectorGraphics()->GetPath(), path.Get());
    EXPECT_NE(last->GetGraphicState(), state.Get());
    EXPECT_DOUBLE_EQ(last->GetGraphicState()->GetLineWidth(), 3.5);
    EXPECT_NE(last->GetMarkedContentItems(), stack.Get());
    EXPECT_EQ(last->GetMarkedContentItems()->GetSize(), 2);
    // Item 0 was made with a null stack and still has an empty one to ask.
    EXPECT_EQ(m_content->GetAt(0)->GetMarkedContentItems()->GetSize(), 0);
    EXPECT_EQ(last->GetGroupId(), -1);
}

TEST_F(ItemsFactoriesTest, VectorGraphicsBrokenPreconditionsAreInternalErrors)
{
    Tsl::CPtr<HC::IVectorGraphicsFactory> factory =
        Tsl::CreateObject<HC::IVectorGraphicsFactory>(HC::VectorGraphicsFactoryClassName);
    Tsl::CPtr<HC::IGraphicState> state = State();
    ErrorTest::ExpectInternalError([&] { factory->SetContent(nullptr); });
    // The rejected SetContent left the factory without a content, so valid arguments still fail.
    ErrorTest::ExpectInternalError([&] { factory->CreateVectorGraphics(state.Get(), Rectangle().Get(), nullptr); });
    factory->SetContent(m_content.Get());
    ErrorTest::ExpectInternalError([&] { factory->CreateVectorGraphics(nullptr, Rectangle().Get(), nullptr); });
    ErrorTest::ExpectInternalError([&] { factory->CreateVectorGraphics(state.Get(), nullptr, nullptr); });
    // Read after all the failing calls: none of them may have appended a partly built item.
    EXPECT_EQ(m_content->GetSize(), 0);
}

TEST_F(ItemsFactoriesTest, WatermarkIsAFormMarkedAsAWatermark)
{
    Tsl::CPtr<HC::IWatermarkFactory> factory =
        Tsl::CreateObject<HC::IWatermarkFactory>(HC::WatermarkFactoryClassName);
    const std::int32_t before = ObjectCount();
    Tsl::CPtr<HC::IWatermarkItem> item = factory->CreateWatermark(&Pdf());
    // Only growth is required, so the number of objects behind a form may change without breaking
    // this test.
    EXPECT_GT(ObjectCount(), before);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->GetType(), HC::ContentItemKind_Watermark);
    EXPECT_EQ(item->GetParent(), nullptr);
    EXPECT_EQ(item->GetGroupId(), -1);
    ASSERT_NE(item->GetMarkedContentItems(), nullptr);
    EXPECT_EQ(item->GetMarkedContentItems()->GetSize(), 0);
    // A graphic state of defaults.
    const double* ctm = item->GetGraphicState()->GetCTM();
    // The matrix comes back as a pointer to six doubles, copied into a vector so the whole
    // identity matrix is compared at once.
    EXPECT_EQ((std::vector<double>(ctm, ctm + 6)), (std::vector<double>{1, 0, 0, 1, 0, 0}));
    EXPECT_DOUBLE_EQ(item->GetGraphicState()->GetLineWidth(), 1.0);

    Tsl::CPtr<AT::IType1FormDict> form = item->GetForm();
    ASSERT_NE(form->GetObject(), nullptr);
    // Must hold before entry 0 is read by index below.
    ASSERT_EQ(form->GetPieceInfoEntryCount(), 1);
    EXPECT_EQ(std::string(form->GetPieceInfoEntryName(0).GetBuffer()), "ADBE_CompoundType");
    Tsl::CPtr<AT::IDataDict> data = form->GetPieceInfoEntry("ADBE_CompoundType");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->GetPrivateAsName(), Quillon::DataDictPrivate_Watermark);
    // Each call a new form.
    EXPECT_NE(factory->CreateWatermark(&Pdf())->GetForm()->GetUniqueId(), form->GetUniqueId());
}

// A watermark whose form shows new text: the text's font is in the form's
// resources when the file is written, so every Tf names a font.
TEST_F(ItemsFactoriesTest, WatermarkTextShowsInItsFont)
{
    PdfFonts::CFontRequest request;
    request.FamilyName = u"Liberation Sans";
    request.Language = 0x409;
    Tsl::CArray<PdfFonts::CFontCodeRun> codes;
    Pdf().GetFontStorage()->FindFonts(u"DRAFT", request, codes);
    // One code for each letter of "DRAFT"; the loop below depends on this pairing.
    ASSERT_EQ(codes.GetSize(), 5u);
    Tsl::CPtr<HC::IContent> text = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);
    text->SetDocument(&Pdf());
    Tsl::CPtr<HC::IGraphicState> state = Tsl::CreateObject<HC::IGraphicState>(HC::GraphicStateClassName);
    state->SetFontSize(24);
    // The pen position in units of the font size. Glyph widths are in thousandths, so widths of
    // 700 and 600 would put the third glyph at 1.3.
    double offset = 0;
    // One run per letter, because a run takes a single font and each code carries its own.
    for (std::size_t i = 0; i < codes.GetSize(); ++i) {
        Tsl::CArray<Tsl::CPtr<HC::IRenderedGlyph>> glyph;
        glyph.Add(Tsl::CPtr<HC::IRenderedGlyph>(new HC::CRenderedGlyph(codes[i].Code, offset)));
        // The same origin, 10 and 12, for each run, so only the glyph offset keeps the letters
        // from piling up on one spot.
        CPdfMatrix matrix;
        matrix.Elements[0] = matrix.Elements[3] = 1;
        matrix.Elements[4] = 10;
        matrix.Elements[5] = 12;
        Tsl::CPtr<HC::CTextRun> run(new HC::CTextRun(codes[i].Font, matrix, 0, true, glyph));
        run->Initialize(nullptr, state, Tsl::CreateObject<HC::IMarkedContentItems>(HC::MarkedContentItemsClassName),
                        -1, false);
        // Inserting at the current size appends, which keeps the letters in reading order.
        text->InsertAt(run.Get(), text->GetSize(), false);
        offset += codes[i].Font->GetCodeWidth(codes[i].Code) / 1000.0;
    }

    Tsl::CPtr<HC::IWatermarkFactory> factory =
        Tsl::CreateObject<HC::IWatermarkFactory>(HC::WatermarkFactoryClassName);
    Tsl::CPtr<HC::IWatermarkItem> watermark = factory->CreateWatermark(&Pdf());
    // Content outside a form's box is clipped. Text of size 24 starting at 10, 12 fits in 200 by
    // 50.
    watermark->GetForm()->SetBBox(CPdfRect{0, 50, 200, 0});
    Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName)
        ->WriteToForm(text.Get(), watermark->GetForm(), true);
    // Shifts the form by 50 and 100, so with an identity form matrix the text origin 10, 12 falls
    // on 60, 112, inside the 300 by 300 page.
    const double ctm[6] = {1, 0, 0, 1, 50, 100};
    watermark->GetGraphicState()->SetCTM(ctm);
    Tsl::CPtr<HC::IContent> page = Tsl::CreateObject<HC::IContent>(HC::HighlevelContentClassName);
    page->SetDocument(&Pdf());
    // CreateWatermark returns an item with no parent, so it has to be inserted by hand to reach
    // the page.
    page->InsertAt(watermark.Get(), 0, false);
    AT::IPageObject* target = Pdf().CreatePage();
    target->SetMediaBox(CPdfRect{0, 300, 300, 0});
    Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName)
        ->WriteToPage(page.Get(), Tsl::CPtr<AT::IPageObject>(target), false);

    // Written by the writer itself, and through the services, which write
    // the fonts made for new text first.
    {
        const std::string bytes = SaveTest::Save(&Pdf(), SaveTest::NewParams().Get());
        const SaveTest::CTempPdf direct(bytes);
        // The structural check can't tell whether the text is readable, so the page text is
        // searched separately.
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(direct.Path(), "");
        EXPECT_EQ(check.exitCode, 0) << "written by the writer: " << check.out << check.err;
        const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(direct.Path(), "");
        EXPECT_EQ(texts.pages.size(), 1u);
        // The size check above doesn't stop the test, so this guards the index and still lets the
        // second save run.
        if (!texts.pages.empty()) {
            EXPECT_NE(texts.pages[0].find("DRAFT"), std::string::npos) << "written by the writer: " << texts.pages[0];
        }
    }
    const RoundTrip::CTempDir folder("watermark");
    const std::filesystem::path file = folder.Path() / "watermark.pdf";
    Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
    ASSERT_EQ(RoundTrip::Save(*m_document, *params, file), "");
    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(file, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(file, "");
    ASSERT_EQ(texts.pages.size(), 1u);
    // Finding the whole word shows that five separate runs read back in order as one piece of
    // text.
    EXPECT_NE(texts.pages[0].find("DRAFT"), std::string::npos) << texts.pages[0];
}

TEST_F(ItemsFactoriesTest, WatermarkWithoutDocumentIsAnInternalError)
{
    Tsl::CPtr<HC::IWatermarkFactory> factory =
        Tsl::CreateObject<HC::IWatermarkFactory>(HC::WatermarkFactoryClassName);
    // The document comes with each call rather than from a setter, so the null check belongs to
    // CreateWatermark.
    ErrorTest::ExpectInternalError([&] { factory->CreateWatermark(nullptr); });
}

} // namespace
