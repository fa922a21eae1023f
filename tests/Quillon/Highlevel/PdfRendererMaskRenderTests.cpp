// The soft-mask matrix the renderer gives an item, against where mutool and
// pdftoppm draw the mask: a form masked under a moved CTM and then scaled
// and moved again; and the page interpreted and written back by the content
// transformer, drawn alike.
#include "CorpusManifest.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Typified.PageObject.h"
#include "Typified.SoftMaskDict.h"
#include "WriteBackSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

constexpr int Width = 300;
constexpr int Height = 200;

// The page: the soft mask is set under a move by (50, 40); then the CTM is
// scaled by 2 and moved by (10, 0), and a form filling its box blue is
// drawn. The mask is white over (0, 0, 20, 20) of its own space, black
// elsewhere, so the blue shows where that square (placed by the CTM of the
// gs) meets the form.
std::string MaskedFormFile()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << /ExtGState << /M << /Type "
                  "/ExtGState /SMask << /Type /Mask /S /Luminosity /G 10 0 R >> >> >> /XObject << /F 11 0 R >> >> "
                  "/Contents 5 0 R >>");
    pdf.Stream(5, "", "1 0 0 1 50 40 cm /M gs 2 0 0 2 10 0 cm /F Do\n");
    pdf.Stream(10, "/Type /XObject /Subtype /Form /BBox [0 0 100 100] /Group << /S /Transparency /CS /DeviceGray >>",
               "1 g 0 0 20 20 re f\n");
    pdf.Stream(11, "/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0 0 1 rg 0 0 100 100 re f\n");
    pdf.Table("/Size 12 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

struct TBox {
    double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// The box of (x1, y1, x2, y2) mapped by a matrix that neither rotates nor
// skews.
TBox Map(const TBox& box, const double* m)
{
    const double ax = box.x1 * m[0] + m[4], bx = box.x2 * m[0] + m[4];
    const double ay = box.y1 * m[3] + m[5], by = box.y2 * m[3] + m[5];
    return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// M x N, M applied first.
void Multiply(const double* m, const double* n, double* out)
{
    out[0] = m[0] * n[0] + m[1] * n[2];
    out[1] = m[0] * n[1] + m[1] * n[3];
    out[2] = m[2] * n[0] + m[3] * n[2];
    out[3] = m[2] * n[1] + m[3] * n[3];
    out[4] = m[4] * n[0] + m[5] * n[2] + n[4];
    out[5] = m[4] * n[1] + m[5] * n[3] + n[5];
}

// How many pixels of the drawn page differ from the prediction: blue inside
// the box (in page space), white outside; pixels within one of the box's
// edges are not judged.
int MisdrawnPixels(const std::string& ppm, const TBox& blue)
{
    const PixelTest::TPpmHeader header = PixelTest::ReadPpmHeader(ppm);
    EXPECT_EQ(header.width, Width);
    EXPECT_EQ(header.height, Height);
    int wrong = 0;
    for (int row = 0; row < header.height; ++row) {
        for (int column = 0; column < header.width; ++column) {
            const double x = column + 0.5;
            const double y = Height - (row + 0.5);
            const bool inside = x > blue.x1 + 1 && x < blue.x2 - 1 && y > blue.y1 + 1 && y < blue.y2 - 1;
            const bool outside = x < blue.x1 - 1 || x > blue.x2 + 1 || y < blue.y1 - 1 || y > blue.y2 + 1;
            const PixelTest::TPixel pixel = PixelTest::PixelAt(ppm, column, row);
            const bool isBlue = pixel.b > 200 && pixel.r < 60 && pixel.g < 60;
            const bool isWhite = pixel.r > 200 && pixel.g > 200 && pixel.b > 200;
            if ((inside && !isBlue) || (outside && !isWhite))
                ++wrong;
        }
    }
    return wrong;
}

class PdfRendererMaskRender : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override
    {
        if (std::getenv("QUILLON_KEEP_RENDERS"))
            return; // left for a look at the pages
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The file drawn by mutool and by pdftoppm as predicted.
    void ExpectDrawnAsPredicted(const fs::path& file, const TBox& blue)
    {
        const RoundTrip::TToolRun mupdf = RoundTrip::RunTool(
            {PixelTest::Mutool(), "draw", "-q", "-r", "72", "-o", (folder / "mupdf.ppm").string(), file.string()},
            60.0);
        EXPECT_EQ(mupdf.exitCode, 0) << mupdf.err;
        const RoundTrip::TToolRun poppler = RoundTrip::RunTool(
            {PixelTest::PdfToPpm(), "-q", "-r", "72", "-singlefile", file.string(), (folder / "poppler").string()},
            60.0);
        EXPECT_EQ(poppler.exitCode, 0) << poppler.err;
        const int drawnByMupdf = MisdrawnPixels(QuillonTest::ReadWholeFile(folder / "mupdf.ppm"), blue);
        const int drawnByPoppler = MisdrawnPixels(QuillonTest::ReadWholeFile(folder / "poppler.ppm"), blue);
        EXPECT_EQ(drawnByMupdf, 0) << file;
        EXPECT_EQ(drawnByPoppler, 0) << file;
    }

    const fs::path folder = fs::temp_directory_path() / ("quillon-mask-" + std::to_string(::getpid()));
};

TEST_F(PdfRendererMaskRender, SoftMaskMatrixPlacesTheMaskWhereMutoolAndPdftoppmDrawIt)
{
    const std::string bytes = MaskedFormFile();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
    ASSERT_NE(opened.document, nullptr);
    AutoTypified::IPageObject* page = opened.document->GetPage(0);
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
    ASSERT_EQ(content->GetSize(), 1);
    HC::IContentItem* fill = content->GetAt(0);
    ASSERT_EQ(fill->GetType(), HC::ContentItemKind_VectorGraphics);
    HC::IGraphicState* state = fill->GetGraphicState();
    ASSERT_NE(state->GetSoftMask(), nullptr);
    const double* ctm = state->GetCTM();
    // The mask's square on the page: its matrix relative to the item's CTM,
    // times that CTM.
    double maskToPage[6];
    Multiply(state->GetSoftMaskMatrix(), ctm, maskToPage);
    const TBox square = Map({0, 0, 20, 20}, maskToPage);
    const TBox form = Map({0, 0, 100, 100}, ctm);
    const TBox blue{std::max(square.x1, form.x1), std::max(square.y1, form.y1), std::min(square.x2, form.x2),
                    std::min(square.y2, form.y2)};
    EXPECT_NEAR(blue.x1, 60.0, 1e-9);
    EXPECT_NEAR(blue.x2, 70.0, 1e-9);
    EXPECT_NEAR(blue.y1, 40.0, 1e-9);
    EXPECT_NEAR(blue.y2, 60.0, 1e-9);

    const fs::path input = folder / "masked.pdf";
    std::ofstream(input, std::ios::binary) << bytes;
    ExpectDrawnAsPredicted(input, blue);
}

// The page interpreted and written back by the content transformer draws as
// before. Disabled while the graphics-state emission composes the item's
// soft-mask matrix, which is already relative to the item's CTM, with the
// inverse of that CTM once more (the mask is then drawn at 0.5 times its
// place); run it with --gtest_also_run_disabled_tests.
TEST_F(PdfRendererMaskRender, WrittenBackTheMaskedPageDrawsAsBefore)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(MaskedFormFile());
    ASSERT_NE(opened.document, nullptr);
    ASSERT_TRUE(WriteBack::RewritePage(opened.document->GetPage(0)));
    const fs::path output = folder / "written.pdf";
    ASSERT_TRUE(WriteBack::SaveChecked(*opened.document, output));
    ExpectDrawnAsPredicted(output, {60, 40, 70, 60});
}

} // namespace
