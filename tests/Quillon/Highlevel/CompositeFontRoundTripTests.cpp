// Text in Type 0 fonts that readers draw in a font of their own (a CIDFont
// without /FontDescriptor over a predefined CMap, or no CIDFont but a
// /ToUnicode), interpreted and written back: the text stays, and pdftoppm and
// MuPDF draw the written page as they draw the original.
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Typified.PageObject.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace Quillon;
namespace HC = HighlevelContent;

// One line of text in the font of object 6 at 24 points.
std::string PageWithFont(const std::string& font, const std::string& extra, const std::string& text)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 100] /Resources << /Font << /F0 6 0 R >> >> "
                  "/Contents 5 0 R >>");
    pdf.Stream(5, "", "BT /F0 24 Tf 20 40 Td " + text + " Tj ET\n");
    pdf.Object(6, font);
    if (!extra.empty())
        pdf.Object(7, extra);
    pdf.Table(std::string("/Size ") + (extra.empty() ? "7" : "8") + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

std::string ToUnicodeStream()
{
    const std::string cmap = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                             "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                             "3 beginbfchar <0022> <0041> <0023> <0042> <0024> <0043> endbfchar\n"
                             "endcmap CMapName currentdict /CMap defineresource pop end end";
    return "<< /Length " + std::to_string(cmap.size()) + " >>\nstream\n" + cmap + "\nendstream";
}

class CompositeFontRoundTrip : public PixelTest::CDrawingTest {
protected:
    CompositeFontRoundTrip() : CDrawingTest("quillon-type0-") {}

    std::string DrawMuPdf(const fs::path& file, const std::string& stem)
    {
        const fs::path out = folder / (stem + "-mupdf.ppm");
        const RoundTrip::TToolRun run = RoundTrip::RunTool(
            {PixelTest::Mutool(), "draw", "-q", "-r", "72", "-o", out.string(), file.string(), "1"}, 60.0);
        EXPECT_EQ(run.exitCode, 0) << run.err;
        return QuillonTest::ReadWholeFile(out);
    }

    // The page interpreted and written back, saved (checked by qpdf); the
    // number of text runs the interpretation made.
    std::int32_t Rewrite(const std::string& bytes, const fs::path& output)
    {
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(bytes);
        EXPECT_NE(opened.document, nullptr);
        if (!opened.document)
            return -1;
        AutoTypified::IPageObject* page = opened.document->GetPage(0);
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> content = renderer->RenderPage(page);
        EXPECT_NE(content, nullptr);
        if (!content)
            return -1;
        std::int32_t runs = 0;
        for (std::int32_t i = 0; i < content->GetSize(); ++i)
            runs += content->GetAt(i)->GetType() == HC::ContentItemKind_TextRun ? 1 : 0;
        Tsl::CPtr<HC::IContentTransformer> transformer =
            Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
        transformer->WriteToPage(content.Get(), Tsl::CPtr<AutoTypified::IPageObject>(page), false);
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        EXPECT_EQ(RoundTrip::Save(*opened.document, *params, output), "");
        const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(output, "");
        EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
        return runs;
    }
};

std::size_t DarkPixels(const std::string& ppm)
{
    const PixelTest::TPpmHeader header = PixelTest::ReadPpmHeader(ppm);
    std::size_t dark = 0;
    for (int y = 0; y < header.height; ++y)
        for (int x = 0; x < header.width; ++x)
            dark += PixelTest::PixelAt(ppm, x, y).r < 128 ? 1 : 0;
    return dark;
}

std::size_t DifferingBytes(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return std::max(a.size(), b.size());
    std::size_t differing = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        differing += a[i] != b[i] ? 1 : 0;
    return differing;
}

TEST_F(CompositeFontRoundTrip, TextInAFontWithoutDescriptorIsKept)
{
    struct TRow {
        const char* what;
        std::string font;
        std::string extra;
    };
    const TRow rows[] = {
        {"a Japanese CIDFont without descriptor",
         "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /Identity-H /DescendantFonts [<< /Type "
         "/Font /Subtype /CIDFontType0 /BaseFont /Ryumin-Light /CIDSystemInfo << /Registry (Adobe) /Ordering (Japan1) "
         "/Supplement 2 >> /DW 1000 /W [34 36 500] >>] >>",
         ""},
        {"no CIDFont but a /ToUnicode",
         "<< /Type /Font /Subtype /Type0 /BaseFont /Ryumin-Light /Encoding /Identity-H /DescendantFonts [null] "
         "/ToUnicode 7 0 R >>",
         ToUnicodeStream()},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string bytes = PageWithFont(row.font, row.extra, "<002200230024>");
        const fs::path input = folder / "input.pdf";
        std::ofstream(input, std::ios::binary) << bytes;
        const fs::path output = folder / "written.pdf";
        EXPECT_EQ(Rewrite(bytes, output), 1) << "the text is one run";
        // pdftotext reads the same text from both.
        const auto text = [](const fs::path& file) {
            return RoundTrip::RunTool({RoundTrip::PdfToText(), "-raw", "-enc", "UTF-8", file.string(), "-"}, 60.0).out;
        };
        EXPECT_NE(text(input).find("ABC"), std::string::npos);
        EXPECT_EQ(text(output), text(input));
        for (const bool mupdf : {false, true}) {
            SCOPED_TRACE(mupdf ? "mutool draw" : "pdftoppm");
            const std::string before = mupdf ? DrawMuPdf(input, "before") : Draw(input, "before");
            const std::string after = mupdf ? DrawMuPdf(output, "after") : Draw(output, "after");
            if (!mupdf || row.extra.empty()) {
                // Every reader draws the collection font; MuPDF leaves a font without CIDFont undrawn.
                EXPECT_GT(DarkPixels(before), 20u) << "the original shows the text";
            }
            EXPECT_EQ(DifferingBytes(before, after), 0u);
        }
    }
}

} // namespace
