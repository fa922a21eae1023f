// Patterns interpreted and written back by the content transformer: a
// shading pattern painted inside a form keeps its place on the page, and an
// uncoloured tiling pattern keeps the colour it is painted in. Both pages are
// drawn by pdftoppm before and after.
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Colour/ColorSpacePattern.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Typified.PageObject.h"
#include "WriteBackSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

constexpr int Height = 200;

// A red-to-blue axial shading along x over (0, 100) of the pattern space,
// extended both ways, filling a form placed at (100, 100): red at the form's
// left, blue at its right.
std::string ShadedFormFile()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /XObject << /F 6 0 R >> >> "
                  "/Contents 5 0 R >>");
    pdf.Stream(5, "", "1 0 0 1 100 50 cm /F Do\n");
    pdf.Stream(6,
               "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Resources << /Pattern << /P 7 0 R >> >>",
               "/Pattern cs /P scn 0 0 100 100 re f\n");
    pdf.Object(7, "<< /Type /Pattern /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 "
                  "100 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 0 0] /C1 [0 0 1] /N 1 >> /Extend [true "
                  "true] >> >>");
    pdf.Table("/Size 8 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// An uncoloured tiling pattern whose cell is filled whole, painted blue over
// (0, 0, 100, 100) and red over (150, 0, 100, 100) through [/Pattern
// /DeviceRGB].
std::string UncolouredTilingFile()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /ColorSpace << /CS0 [/Pattern "
                  "/DeviceRGB] >> /Pattern << /H 6 0 R >> >> /Contents 5 0 R >>");
    pdf.Stream(5, "", "/CS0 cs 0 0 1 /H scn 0 0 100 100 re f 1 0 0 /H scn 150 0 100 100 re f\n");
    pdf.Stream(6,
               "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [0 0 10 10] /XStep 10 /YStep 10 "
               "/Resources << >>",
               "0 0 10 10 re f\n");
    pdf.Table("/Size 7 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Two turned strokes, each between q and Q at a CTM of its own, then a
// square filled with an uncoloured tiling hatch and stroked, back at the
// upright CTM of the page's translation (clipped: under a clip path set
// there). Written back, the turned CTMs must
// not leave their rounding in the upright one: a CTM turned by a hair draws
// the hatch and the edges a pixel off (poppler adjusts strokes and tiles to
// the pixels only under an upright CTM).
std::string HatchAfterTurnedStrokesFile(bool clipped)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /ColorSpace << /CS0 [/Pattern "
                  "/DeviceRGB] >> /Pattern << /H 6 0 R >> >> /Contents 5 0 R >>");
    pdf.Stream(5, "",
               "1 0 0 1 100.136 93.04 cm 0.79701 w\n"
               "q -0.50162 -0.86877 0.86877 -0.50162 124.905 38.8827 cm 0 0 m 20 0 l S Q\n"
               "q 0.639913042 0.762593599 -0.762593599 0.639913042 13.7 17.2 cm 0 0 m 20 0 l S Q\n" +
                   std::string(clipped ? "q -80 -80 150 150 re W n " : "q ") +
                   "/CS0 cs 0 0 0 /H scn -70.0404 -70.0404 m 70.0404 -70.0404 l 70.0404 70.0404 l -70.0404 70.0404 l "
                   "b Q\n");
    pdf.Stream(6,
               "/Type /Pattern /PatternType 1 /PaintType 2 /TilingType 1 /BBox [-0.99628 -0.99628 3.9851 3.9851] "
               "/XStep 2.98883 /YStep 2.98883 /Resources << >>",
               "q 0.3985 w 0.0 0.0 m 3.08846 3.08846 l S Q\n");
    pdf.Table("/Size 7 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// A pixel of the page drawn at 72 dpi, at (x, y) in page space.
PixelTest::TPixel At(const std::string& ppm, int x, int y)
{
    return PixelTest::PixelAt(ppm, x, Height - 1 - y);
}

bool IsRed(const PixelTest::TPixel& p) { return p.r > 180 && p.g < 80 && p.b < 80; }
bool IsBlue(const PixelTest::TPixel& p) { return p.b > 180 && p.r < 80 && p.g < 80; }

class PatternRoundTrip : public PixelTest::CDrawingTest {
protected:
    PatternRoundTrip() : CDrawingTest("quillon-pattern-") {}

    // The page of the bytes drawn as they are, and interpreted, written back
    // and saved (checked by qpdf), then drawn again.
    void DrawBeforeAndAfter(const std::string& bytes, std::string& before, std::string& after)
    {
        const fs::path input = folder / "input.pdf";
        std::ofstream(input, std::ios::binary) << bytes;
        before = Draw(input, "before");
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
        ASSERT_NE(opened.document, nullptr);
        ASSERT_TRUE(WriteBack::RewritePage(opened.document->GetPage(0)));
        const fs::path output = folder / "written.pdf";
        ASSERT_TRUE(WriteBack::SaveChecked(*opened.document, output));
        after = Draw(output, "after");
        m_written = QuillonTest::ReadWholeFile(output);
    }

    std::string m_written;
};

TEST_F(PatternRoundTrip, ShadingPatternInsideAFormIsPaintedInTheFormsSpace)
{
    // The renderer gives the fill the form's space as its pattern space.
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(ShadedFormFile());
    ASSERT_NE(opened.document, nullptr);
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(opened.document->GetPage(0));
    ASSERT_EQ(content->GetSize(), 1);
    auto* color = dynamic_cast<HC::CColorPattern*>(content->GetAt(0)->GetGraphicState()->GetFillColor());
    ASSERT_NE(color, nullptr);
    const double expected[6] = {1, 0, 0, 1, 100, 50};
    for (int i = 0; i < 6; ++i)
        EXPECT_DOUBLE_EQ(color->GetPatternSpace().Elements[i], expected[i]) << i;
    Tsl::CPtr<HC::IColor> copy = color->Clone();
    EXPECT_TRUE(copy->IsEqual(color));
    auto* moved = dynamic_cast<HC::CColorPattern*>(copy.Get());
    ASSERT_NE(moved, nullptr);
    moved->SetPatternSpace(CPdfMatrix{{1, 0, 0, 1, 0, 0}});
    EXPECT_FALSE(copy->IsEqual(color));

    std::string before, after;
    DrawBeforeAndAfter(ShadedFormFile(), before, after);
    for (const std::string* ppm : {&before, &after}) {
        const char* which = ppm == &before ? "before" : "after";
        EXPECT_TRUE(IsRed(At(*ppm, 103, 100))) << which;
        EXPECT_TRUE(IsBlue(At(*ppm, 197, 100))) << which;
        const PixelTest::TPixel middle = At(*ppm, 150, 100);
        EXPECT_GT(middle.r, 80) << which;
        EXPECT_GT(middle.b, 80) << which;
    }
}

TEST_F(PatternRoundTrip, UncolouredTilingPatternKeepsItsColour)
{
    std::string before, after;
    DrawBeforeAndAfter(UncolouredTilingFile(), before, after);
    for (const std::string* ppm : {&before, &after}) {
        const char* which = ppm == &before ? "before" : "after";
        EXPECT_TRUE(IsBlue(At(*ppm, 50, 50))) << which;
        EXPECT_TRUE(IsRed(At(*ppm, 200, 50))) << which;
        const PixelTest::TPixel gap = At(*ppm, 125, 50);
        EXPECT_TRUE(gap.r > 200 && gap.g > 200 && gap.b > 200) << which;
    }
}

TEST_F(PatternRoundTrip, UncolouredTilingPatternAfterTurnedItemsKeepsItsPlace)
{
    for (const bool clipped : {false, true}) {
        SCOPED_TRACE(clipped ? "clipped" : "not clipped");
        std::string before, after;
        DrawBeforeAndAfter(HatchAfterTurnedStrokesFile(clipped), before, after);
        ASSERT_EQ(before.size(), after.size());
        std::int32_t differing = 0;
        for (std::size_t i = 0; i < before.size(); ++i)
            differing += before[i] != after[i] ? 1 : 0;
        EXPECT_EQ(differing, 0);

        // The square is drawn at the upright CTM exactly: its cm is not written
        // after the turned ones, which Q undoes.
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(m_written);
        ASSERT_NE(opened.document, nullptr);
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> content = renderer->RenderPage(opened.document->GetPage(0));
        ASSERT_EQ(content->GetSize(), 3);
        const double* ctm = content->GetAt(2)->GetGraphicState()->GetCTM();
        const double upright[6] = {1, 0, 0, 1, 100.136, 93.04};
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(ctm[i], upright[i]) << i;
        EXPECT_NEAR(ctm[4], upright[4], 1e-9);
        EXPECT_NEAR(ctm[5], upright[5], 1e-9);
    }
}

} // namespace
