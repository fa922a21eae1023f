// A page interpreted into high-level items, edited as quillon-rewrite edits
// it, written back by the content transformer and saved: the saved file read
// again shows the edit (the picture moved, the path recoloured, the run gone,
// the watermark there) and nothing else changed; pdftoppm draws the change.
#include "ItemsTestSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/Document.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
#include "SaveTestSupport.h"
#include "Typified.PageObject.h"
#include "Typified.Type1FormDict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
namespace HC = HighlevelContent;
using HighlevelTests::Ctm;
using HighlevelTests::Kinds;
using QuillonExample::TRewriteEdit;

// These are held as std::int32_t so that they compare directly with GetType() and fill the vectors
// checked against Kinds.
constexpr std::int32_t Picture = HC::ContentItemKind_Picture;
constexpr std::int32_t Vector = HC::ContentItemKind_VectorGraphics;
constexpr std::int32_t Text = HC::ContentItemKind_TextRun;
constexpr std::int32_t Watermark = HC::ContentItemKind_Watermark;

// A 300 x 200 page: a 2 x 2 picture at (20, 130) scaled to 50 pt, a blue
// rectangle (150, 20)-(210, 60), and two text runs, "Hello" and "World".
std::string EditedPageFile()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /Font << /F1 4 0 R >> "
                  "/XObject << /Im1 6 0 R >> >> /Contents 5 0 R >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    // The q/Q pair confines the cm to the picture. The rg stands outside any q/Q, so the blue fill
    // also holds for both text runs, which the recolouring test relies on. Each BT resets the text
    // matrix, so both Td operands are page coordinates.
    pdf.Stream(5, "",
               "q 50 0 0 50 20 130 cm /Im1 Do Q\n"
               "0 0 1 rg 150 20 60 40 re f\n"
               "BT /F1 12 Tf 20 60 Td (Hello) Tj ET\n"
               "BT /F1 12 Tf 20 30 Td (World) Tj ET\n");
    // Two by two pixels of three 8-bit components need 12 bytes, hence 24 hex digits; the > ends
    // the ASCIIHex data.
    pdf.Stream(6, " /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB /BitsPerComponent 8 "
                  "/Filter /ASCIIHexDecode",
               "FF0000 00FF00 0000FF FFFF00>");
    // Size is the highest object number plus one, 6 + 1; it has to grow with any object added
    // above.
    pdf.Table("/Size 7 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Null when the content has no item of the kind. Tests that dereference the result at once first
// assert the list of kinds.
HC::IContentItem* FirstOf(HC::IContent& content, std::int32_t kind)
{
    const std::int32_t index = QuillonExample::FindItem(content, kind);
    return index < 0 ? nullptr : content.GetAt(index);
}

// Every glyph origin of the content, run after run.
std::vector<CPdfPoint> GlyphOrigins(HC::IContent& content)
{
    // Runs are visited in content order, so on the unedited page indices 0 to 4 are the glyphs of
    // "Hello" and 5 to 9 those of "World".
    std::vector<CPdfPoint> origins;
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        if (content.GetAt(i)->GetType() != Text)
            continue;
        HC::ITextRun* run = content.GetAt(i)->AsTextRun();
        for (std::int32_t g = 0; g < run->GetGlyphCount(); ++g)
            origins.push_back(run->GetGlyph(g)->GetOrigin());
    }
    return origins;
}

// A failed ASSERT here leaves only this helper, not the calling test. It keeps the loop from
// reading past the end of the shorter vector.
void ExpectNearMatrix(const std::vector<double>& actual, const std::vector<double>& expected)
{
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t k = 0; k < actual.size(); ++k)
        EXPECT_NEAR(actual[k], expected[k], 1e-6) << "matrix element " << k;
}

// The "|" shows where runs end: two runs give "Hello|World", while a writer that merged them would
// give "HelloWorld".
std::string RunTexts(HC::IContent& content)
{
    std::string texts;
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        if (content.GetAt(i)->GetType() == Text)
            texts += (texts.empty() ? "" : "|") + content.GetAt(i)->AsTextRun()->GetText().ToUtf8();
    }
    return texts;
}

// The page rewritten with the edit; a transformer that refuses the page
// fails the test.
#define REWRITE_OR_FAIL(edit)                                                                                          \
    do {                                                                                                               \
        ASSERT_NO_FATAL_FAILURE(Rewrite(edit));                                                                        \
        if (notImplemented)                                                                                            \
            FAIL() << "the content transformer refused the page";                                               \
    } while (false)

// Each test calls Rewrite once, through REWRITE_OR_FAIL, before it reads before, after or bytes,
// or calls Draw. GoogleTest builds a new fixture for each test, so no edit carries over into the
// next.
class RoundTripEditTest : public ::testing::Test {
protected:
    // The page of the file rendered before the edit, then edited, written
    // back and saved; the saved file read again and its page rendered.
    void Rewrite(TRewriteEdit edit)
    {
        // Kept in a member, so the document read stays open after Rewrite returns, while the test
        // still compares the items in before.
        m_opened = PageListTest::OpenBytes(EditedPageFile());
        ASSERT_NE(m_opened.document, nullptr);
        AutoTypified::IPageObject* page = m_opened.document->GetPage(0);
        before = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName)->RenderPage(page);
        // A second rendering is edited and written: the first stays as read.
        Tsl::CPtr<HC::IContent> content = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName)->RenderPage(page);
        // With None the page still goes through the transformer and the save, so that case checks
        // the writing alone.
        if (edit != TRewriteEdit::None) {
            EXPECT_TRUE(QuillonExample::ApplyRewriteEdit(edit, *content, *page, *m_opened.document));
        }
        Tsl::CPtr<HC::IContentTransformer> transformer =
            Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
        // Only the not-implemented error is turned into the flag; any other id fails the ASSERT.
        // Either way the method returns before saving, so bytes stays empty and after stays null,
        // and a test must not go on to use them.
        try {
            transformer->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        } catch (Tsl::CCheckException* error) {
            Tsl::CExceptionHolder holder(error);
            // The std::string makes == compare the characters of the id.
            notImplemented = std::string(error->GetError().GetId()) == "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED";
            ASSERT_TRUE(notImplemented) << error->GetError().GetId();
            return;
        }
        bytes = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(m_opened.document.Get()), SaveTest::NewParams().Get());
        SaveTest::ExpectQpdfClean(bytes);
        m_read = SaveTest::ReadBack(bytes);
        // These two checks guard GetPage(0) below. They leave only Rewrite; it is
        // ASSERT_NO_FATAL_FAILURE in the macro that then stops the test.
        ASSERT_NE(m_read.document, nullptr);
        ASSERT_EQ(m_read.document->GetPageCount(), 1);
        after = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName)->RenderPage(m_read.document->GetPage(0));
    }

    // The saved page drawn by pdftoppm at 72 dpi (one pixel a point).
    std::string Draw()
    {
        const SaveTest::CTempPdf file(bytes);
        const std::string prefix = file.Path().string() + "-page";
        // With -singlefile pdftoppm adds no page number to the name, so the picture is exactly
        // prefix + ".ppm", the name read and removed below.
        const RoundTrip::TToolRun run =
            RoundTrip::RunTool({PixelTest::PdfToPpm(), "-q", "-r", "72", "-singlefile", file.Path().string(), prefix},
                               60.0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        const std::string ppm = QuillonTest::ReadWholeFile(prefix + ".ppm");
        // The overload with an error code does not throw, so a picture that is absent or cannot be
        // removed does not end the test here.
        std::error_code ignored;
        std::filesystem::remove(prefix + ".ppm", ignored);
        return ppm;
    }

    // The pixel of the drawn page at a point of the page (y up) has each
    // channel within its range.
    struct TRange {
        // Both ends are included, so {0, 40} accepts 0 and 40.
        int low, high;
    };
    static void ExpectPixel(const std::string& ppm, int x, int y, TRange r, TRange g, TRange b)
    {
        // Rows of the picture count from the top, while y counts up from the bottom of the 200 pt
        // page: y = 40 is row 160. The 200 is the height set in EditedPageFile and must change
        // with it.
        const PixelTest::TPixel pixel = PixelTest::PixelAt(ppm, x, 200 - y);
        const std::string where = "at (" + std::to_string(x) + ", " + std::to_string(y) + ")";
        EXPECT_TRUE(pixel.r >= r.low && pixel.r <= r.high) << "red " << pixel.r << " " << where;
        EXPECT_TRUE(pixel.g >= g.low && pixel.g <= g.high) << "green " << pixel.g << " " << where;
        EXPECT_TRUE(pixel.b >= b.low && pixel.b <= b.high) << "blue " << pixel.b << " " << where;
    }

    Tsl::CPtr<HC::IContent> before;
    Tsl::CPtr<HC::IContent> after;
    std::string bytes;
    // The transformer reports that a part it needs is not built yet.
    bool notImplemented = false;

private:
    PageListTest::TOpenedBytes m_opened;
    SaveTest::TReadBack m_read;
};

TEST_F(RoundTripEditTest, UnchangedPageComesBackWithTheSameItemsStatesAndGlyphs)
{
    REWRITE_OR_FAIL(TRewriteEdit::None);
    EXPECT_EQ(Kinds(*before), (std::vector<std::int32_t>{Picture, Vector, Text, Text}));
    EXPECT_EQ(Kinds(*after), Kinds(*before));
    // The comparison of kinds above does not stop the test, so the smaller count keeps GetAt in
    // range when items were lost or added.
    for (std::int32_t i = 0; i < std::min(before->GetSize(), after->GetSize()); ++i)
        ExpectNearMatrix(Ctm(*after->GetAt(i)), Ctm(*before->GetAt(i)));
    const std::vector<CPdfPoint> a = GlyphOrigins(*before);
    const std::vector<CPdfPoint> b = GlyphOrigins(*after);
    // Five glyphs for each word. The fixed number also stops two empty lists from passing as
    // equal.
    ASSERT_EQ(a.size(), 10u);
    ASSERT_EQ(b.size(), a.size());
    for (std::size_t g = 0; g < a.size(); ++g) {
        EXPECT_NEAR(a[g].X, b[g].X, 0.01) << "glyph " << g;
        EXPECT_NEAR(a[g].Y, b[g].Y, 0.01) << "glyph " << g;
    }
    EXPECT_EQ(RunTexts(*after), "Hello|World");
}

TEST_F(RoundTripEditTest, MovedPictureStandsWhereItWasMoved)
{
    REWRITE_OR_FAIL(TRewriteEdit::MoveImage);
    ASSERT_EQ(Kinds(*after), Kinds(*before));
    const std::vector<double> was = Ctm(*FirstOf(*before, Picture));
    const std::vector<double> is = Ctm(*FirstOf(*after, Picture));
    // Compared exactly, since this is the cm of the source page in whole numbers; the values read
    // back get a tolerance.
    EXPECT_EQ(was, (std::vector<double>{50, 0, 0, 50, 20, 130}));
    EXPECT_NEAR(is[0], 50.0, 1e-6);
    EXPECT_NEAR(is[3], 50.0, 1e-6);
    // Elements 4 and 5 are the translation, the only part the move may change; 0 and 3 hold the 50
    // pt scale.
    EXPECT_NEAR(is[4], 20.0 + QuillonExample::ImageMoveX, 1e-6);
    EXPECT_NEAR(is[5], 130.0 + QuillonExample::ImageMoveY, 1e-6);
    // The other items stay.
    ExpectNearMatrix(Ctm(*FirstOf(*after, Vector)), Ctm(*FirstOf(*before, Vector)));
    EXPECT_EQ(RunTexts(*after), "Hello|World");
}

TEST_F(RoundTripEditTest, RecolouredPathIsFilledWithTheNewColourAndDrawnSo)
{
    REWRITE_OR_FAIL(TRewriteEdit::RecolourPath);
    ASSERT_EQ(Kinds(*after), Kinds(*before));
    HC::IColor* was = FirstOf(*before, Vector)->GetGraphicState()->GetFillColor();
    HC::IColor* is = FirstOf(*after, Vector)->GetGraphicState()->GetFillColor();
    ASSERT_NE(was, nullptr);
    ASSERT_NE(is, nullptr);
    // ConvertToRGB puts blue in bits 16 to 23: the page's 0 0 1 rg gives 0x00FF0000, which is not
    // red here.
    EXPECT_EQ(was->GetColorSpace()->ConvertToRGB(was), 0x00FF0000u);
    // The family is checked as well as the value, because another colour space could convert to
    // the same RGB.
    EXPECT_EQ(is->GetColorSpace()->GetFamily(), HC::ColorFamily_DeviceRGB);
    EXPECT_EQ(is->GetColorSpace()->ConvertToRGB(is), QuillonExample::RecolourRgb);
    // The text that follows the path keeps the blue fill it had.
    HC::IColor* text = FirstOf(*after, Text)->GetGraphicState()->GetFillColor();
    ASSERT_NE(text, nullptr);
    // In the source the text inherits its blue from the rg before the rectangle. Once the path has
    // another fill, the written page must set blue again before the text, or "Hello" would take
    // the new colour.
    EXPECT_EQ(text->GetColorSpace()->ConvertToRGB(text), 0x00FF0000u);

    // Drawing with pdftoppm checks the saved file apart from the library's own reader, which could
    // misread what its writer got wrong.
    const std::string ppm = Draw();
    // The point is the centre of the rectangle, 150 + 60/2 and 20 + 40/2, far from anti-aliased
    // edges; the next one lies 20 pt to the right of its edge at x = 210.
    ExpectPixel(ppm, 180, 40, {0, 40}, {190, 255}, {0, 40});     // green inside
    ExpectPixel(ppm, 230, 40, {230, 255}, {230, 255}, {230, 255}); // white beside
}

TEST_F(RoundTripEditTest, DeletedTextRunIsGoneAndTheOtherStays)
{
    REWRITE_OR_FAIL(TRewriteEdit::DeleteText);
    EXPECT_EQ(Kinds(*after), (std::vector<std::int32_t>{Picture, Vector, Text}));
    EXPECT_EQ(RunTexts(*after), "World");
    // "World" keeps its glyph positions.
    const std::vector<CPdfPoint> a = GlyphOrigins(*before);
    const std::vector<CPdfPoint> b = GlyphOrigins(*after);
    ASSERT_EQ(b.size(), 5u);
    for (std::size_t g = 0; g < b.size(); ++g) {
        // The offset of 5 skips the glyphs of the deleted "Hello", so b[0], the W, is compared
        // with a[5].
        EXPECT_NEAR(a[g + 5].X, b[g].X, 0.01);
        EXPECT_NEAR(a[g + 5].Y, b[g].Y, 0.01);
    }
}

TEST_F(RoundTripEditTest, AddedWatermarkIsReadBackAsAWatermarkAtThePageCentre)
{
    REWRITE_OR_FAIL(TRewriteEdit::Watermark);
    // The watermark comes last in the content, so it is painted over the other items.
    EXPECT_EQ(Kinds(*after), (std::vector<std::int32_t>{Picture, Vector, Text, Text, Watermark}));
    HC::IContentItem* watermark = FirstOf(*after, Watermark);
    ASSERT_NE(watermark, nullptr);
    const std::vector<double> ctm = Ctm(*watermark);
    // The centre of the 300 x 200 page is (150, 100). The translation places the lower left
    // corner, so half the watermark's size is taken off each coordinate.
    EXPECT_NEAR(ctm[4], 150.0 - QuillonExample::WatermarkWidth / 2, 1e-6);
    EXPECT_NEAR(ctm[5], 100.0 - QuillonExample::WatermarkHeight / 2, 1e-6);
    EXPECT_NEAR(watermark->GetGraphicState()->GetFillAlpha(), 0.5, 1e-6);
    Tsl::CPtr<AutoTypified::IType1FormDict> form = watermark->AsWatermark()->GetForm();
    ASSERT_NE(form, nullptr);
    const CPdfRect box = form->GetBBox();
    EXPECT_DOUBLE_EQ(box.Right - box.Left, QuillonExample::WatermarkWidth);

    // Half-transparent red over the white page, away from its blue stroke.
    const std::string ppm = Draw();
    // Red at alpha 0.5 over white keeps red at 255 and brings green and blue to about 128, the
    // middle of 90 to 170. Opaque red would give 0 there and fail.
    ExpectPixel(ppm, 70, 90, {230, 255}, {90, 170}, {90, 170});     // pink band
    ExpectPixel(ppm, 150, 125, {230, 255}, {230, 255}, {230, 255}); // white above
}

} // namespace
