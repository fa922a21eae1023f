// Items under long clip paths written back: items that share a clip keep
// one clip level, and clips alike in all but one part (the same box, the
// other fill rule, one curve moved) are written each in its own level, so
// that pdftoppm and MuPDF draw the page as before.
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "WriteBackSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

namespace fs = std::filesystem;

// A star of 200 curves around (150, 50), its points on two radii, as
// content; one curve's outer point pushed inwards when `dent`.
std::string Star(bool dent)
{
    std::string path;
    char buffer[160];
    for (int i = 0; i <= 200; ++i) {
        const double angle = 6.283185307179586 * i / 200;
        const double radius = (i % 2 == 0 ? 45.0 : 25.0) - (dent && i == 20 ? 20.0 : 0.0);
        const double x = 150 + radius * std::cos(angle);
        const double y = 50 + radius * std::sin(angle);
        std::snprintf(buffer, sizeof buffer, i == 0 ? "%.4f %.4f m\n" : "%.4f %.4f %.4f %.4f %.4f %.4f c\n", x, y, x,
                      y, x, y);
        path += buffer;
    }
    return path + "h ";
}

std::string Page(const std::string& content)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /XObject << /G 6 0 R >> >> "
                  "/Contents 5 0 R >>");
    pdf.Stream(5, "", content);
    pdf.Stream(6, "/Type /XObject /Subtype /Form /BBox [0 0 300 100] /Group << /S /Transparency >>",
               "0 0 1 rg 100 0 40 100 re f 1 0 0 rg 140 0 60 100 re f 0 1 0 rg 0 40 300 20 re f\n");
    pdf.Table("/Size 7 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

class ClipWriteBack : public PixelTest::CDrawingTest {
protected:
    ClipWriteBack() : CDrawingTest("quillon-clips-") {}
};

TEST_F(ClipWriteBack, ClipsAlikeInAllButOnePartAreWrittenApart)
{
    const std::string star = Star(false);
    const std::string dented = Star(true);
    struct TRow {
        const char* what;
        std::string content;
    };
    const TRow rows[] = {
        {"items under one clip", "q " + star + "W n 1 0 0 rg 0 0 150 100 re f 0 0 1 rg 150 0 150 100 re f Q"},
        {"the same box, one curve moved",
         "q " + star + "W n 1 0 0 rg 0 0 300 100 re f Q q " + dented + "W n 0 0 1 rg 0 0 300 100 re f Q"},
        {"the same path, the other fill rule",
         "q " + star + star + "W n 1 0 0 rg 0 0 300 100 re f Q q " + star + star +
             "W* n 0 0 1 rg 0 0 300 100 re f Q"},
        {"a transparency group under the clip, then under another",
         "q " + star + "W n /G Do Q q " + dented + "W n /G Do Q"},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string bytes = Page(row.content);
        const fs::path input = folder / "input.pdf";
        std::ofstream(input, std::ios::binary) << bytes;
        const fs::path output = folder / "written.pdf";
        ASSERT_TRUE(WriteBack::RewriteFirstPage(bytes, output));
        EXPECT_EQ(PixelTest::DifferingPixels(Draw(input, "before"), Draw(output, "after")), 0) << "pdftoppm";
        EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(input, "before"), DrawWithMutool(output, "after")), 0)
            << "mutool draw";
    }
}

} // namespace
