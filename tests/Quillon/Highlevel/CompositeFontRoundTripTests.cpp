// Text in Type 0 fonts that readers draw in a font of their own (a CIDFont
// without /FontDescriptor over a predefined CMap, or no CIDFont but a
// /ToUnicode), interpreted and written back: the text stays, and pdftoppm and
// MuPDF draw the written page as they draw the original.
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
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

// A page of two Type 0 fonts over one CIDFont whose TrueType program is
// embedded, F0 writing vertically (Identity-V) and F1 horizontally
// (Identity-H); the CIDs are the program's glyphs, 36 to 38 given widths of
// 600, 800 and 400, so that their position vectors lie 0.3, 0.4 and 0.2 em
// left of the glyph origins. F2 and F3 write vertically through predefined
// CMaps of the Japan1 collection over the same program: 90ms-RKSJ-V (the
// codes <41> to <43> are CIDs 264 to 266) and UniJIS-UTF16-V (<0043> to
// <0045> are CIDs 36 to 38), with the same widths. The page's X is a
// transparency group of the given content (in F1).
std::string PageWithEmbeddedFont(const std::string& program, const std::string& content, const std::string& group = "")
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Resources << /Font << /F0 4 0 R /F1 5 0 R "
                  "/F2 12 0 R /F3 13 0 R >> /XObject << /X 10 0 R >> >> /Contents 6 0 R >>");
    pdf.Object(4, "<< /Type /Font /Subtype /Type0 /BaseFont /Embedded /Encoding /Identity-V /DescendantFonts [7 0 R] "
                  ">>");
    pdf.Object(5, "<< /Type /Font /Subtype /Type0 /BaseFont /Embedded /Encoding /Identity-H /DescendantFonts [7 0 R] "
                  ">>");
    pdf.Stream(6, "", content);
    pdf.Object(7, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Embedded /CIDSystemInfo << /Registry (Adobe) "
                  "/Ordering (Identity) /Supplement 0 >> /FontDescriptor 8 0 R /CIDToGIDMap /Identity "
                  "/W [36 [600 800 400]] /DW2 [880 -1000] >>");
    pdf.Object(8, "<< /Type /FontDescriptor /FontName /Embedded /Flags 4 /FontBBox [-1021 -463 1793 1232] /Ascent 928 "
                  "/Descent -236 /CapHeight 700 /StemV 80 /ItalicAngle 0 /FontFile2 9 0 R >>");
    pdf.Stream(9, " /Length1 " + std::to_string(program.size()), program);
    pdf.Stream(10,
               " /Type /XObject /Subtype /Form /BBox [0 0 300 300] /Group << /S /Transparency >> /Resources << "
               "/Font << /F1 5 0 R >> >>",
               group);
    pdf.Object(11, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Embedded /CIDSystemInfo << /Registry (Adobe) "
                   "/Ordering (Japan1) /Supplement 2 >> /FontDescriptor 8 0 R /CIDToGIDMap /Identity "
                   "/W [36 [600 800 400] 264 [600 800 400]] /DW2 [880 -1000] >>");
    pdf.Object(12, "<< /Type /Font /Subtype /Type0 /BaseFont /Embedded /Encoding /90ms-RKSJ-V /DescendantFonts "
                   "[11 0 R] >>");
    pdf.Object(13, "<< /Type /Font /Subtype /Type0 /BaseFont /Embedded /Encoding /UniJIS-UTF16-V /DescendantFonts "
                   "[11 0 R] >>");
    pdf.Table("/Size 14 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The program of the sans-serif TrueType font that fontconfig chooses.
std::string InstalledTrueTypeProgram()
{
    static const std::string path = RoundTrip::FindProgram("fc-match");
    const std::string& matcher = RoundTrip::RequiredProgram(path, "fc-match");
    const RoundTrip::TToolRun run =
        RoundTrip::RunTool({matcher, "-f", "%{file}", "DejaVu Sans:fontformat=TrueType"}, 60.0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_TRUE(run.out.ends_with(".ttf")) << run.out;
    return run.exitCode == 0 ? QuillonTest::ReadWholeFile(run.out) : std::string();
}

// Readers draw a vertical glyph under the horizontal scaling but shift it by
// its position vector without it: text of a vertical font under Tz is
// written back so that every glyph stands where it stood, beside text of a
// horizontal font under the same scaling.
TEST_F(CompositeFontRoundTrip, VerticalTextUnderHorizontalScalingStaysInPlace)
{
    const std::string program = InstalledTrueTypeProgram();
    ASSERT_FALSE(program.empty()) << "no TrueType program";
    struct TRow {
        const char* what;
        const char* content;
        const char* group = "";
        // Horizontal text is written with its scaling in the text matrix and
        // its size moved out of it: pdftoppm draws its glyphs at another size,
        // and an anti-aliased edge of them may fall a column aside.
        std::int64_t edgePixels = 0;
    };
    const TRow rows[] = {
        {"50 Tz", "BT /F0 40 Tf 50 Tz 1 0 0 1 100 280 Tm <002400250026> Tj ET"},
        {"150 Tz", "BT /F0 40 Tf 150 Tz 1 0 0 1 100 280 Tm <002400250026> Tj ET"},
        {"150 Tz, a turned line, rise and adjustments",
         "BT /F0 30 Tf 150 Tz 0.8 0.6 -0.6 0.8 150 270 Tm 3 Ts [<0024> -300 <0025> 200 <0026>] TJ ET"},
        {"50 Tz, vertical then horizontal text in one text object",
         "BT /F0 40 Tf 50 Tz 1 0 0 1 60 280 Tm <00240025> Tj /F1 30 Tf 1 0 0 1 120 60 Tm <002400250026> Tj "
         "/F0 30 Tf 1 0 0 1 220 280 Tm <0026> Tj ET",
         "", 20},
        {"vertical text at 50 Tz, then a transparency group of horizontal text at 100 Tz",
         "BT /F0 40 Tf 50 Tz 1 0 0 1 60 280 Tm <00240025> Tj 100 Tz ET /X Do",
         "BT /F1 30 Tf 20 50 Td <002400250026> Tj ET"},
        {"vertical text at 50 Tz, then at 100 Tz in another text object",
         "BT /F0 40 Tf 50 Tz 1 0 0 1 60 280 Tm <00240025> Tj ET BT 100 Tz /F0 40 Tf 1 0 0 1 160 280 Tm <00240025> Tj "
         "ET"},
        {"50 Tz, 90ms-RKSJ-V", "BT /F2 40 Tf 50 Tz 1 0 0 1 100 280 Tm <414243> Tj ET"},
        {"150 Tz, UniJIS-UTF16-V", "BT /F3 40 Tf 150 Tz 1 0 0 1 100 280 Tm <004300440045> Tj ET"},
        {"50 Tz, 90ms-RKSJ-V beside Identity-V and horizontal text in one text object",
         "BT /F2 40 Tf 50 Tz 1 0 0 1 60 280 Tm <4142> Tj /F1 30 Tf 1 0 0 1 120 60 Tm <002400250026> Tj "
         "/F0 30 Tf 1 0 0 1 220 280 Tm <0026> Tj ET",
         "", 20},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        const std::string bytes = PageWithEmbeddedFont(program, row.content, row.group);
        const fs::path input = folder / "input.pdf";
        std::ofstream(input, std::ios::binary) << bytes;
        const fs::path output = folder / "written.pdf";
        EXPECT_GE(Rewrite(bytes, output), 1);
        for (const bool mupdf : {false, true}) {
            SCOPED_TRACE(mupdf ? "mutool draw" : "pdftoppm");
            const std::string before = mupdf ? DrawMuPdf(input, "before") : Draw(input, "before");
            const std::string after = mupdf ? DrawMuPdf(output, "after") : Draw(output, "after");
            EXPECT_GT(DarkPixels(before), 200u) << "the original shows the text";
            const std::int64_t differing = PixelTest::DifferingPixels(before, after);
            EXPECT_GE(differing, 0);
            EXPECT_LE(differing, row.edgePixels);
        }
    }
}

// Text of a font over a vertical predefined CMap advances down the page: the
// glyphs of a run stand one below the other, 40 apart at 40 points (the
// default vertical advance), in the interpretation and on the page written
// back, as in a font over Identity-V.
TEST_F(CompositeFontRoundTrip, TextOfAVerticalPredefinedCMapAdvancesDown)
{
    const std::string program = InstalledTrueTypeProgram();
    ASSERT_FALSE(program.empty()) << "no TrueType program";
    const std::string bytes = PageWithEmbeddedFont(program, "BT /F2 40 Tf 1 0 0 1 100 280 Tm <414243> Tj ET "
                                                            "BT /F3 40 Tf 1 0 0 1 160 280 Tm <004300440045> Tj ET "
                                                            "BT /F0 40 Tf 1 0 0 1 220 280 Tm <002400250026> Tj ET");
    const auto expectDown = [](const std::string& file, const char* which) {
        SCOPED_TRACE(which);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(file);
        ASSERT_NE(opened.document, nullptr);
        Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
        Tsl::CPtr<HC::IContent> content = renderer->RenderPage(opened.document->GetPage(0));
        std::int32_t runs = 0;
        for (std::int32_t i = 0; i < content->GetSize(); ++i) {
            if (content->GetAt(i)->GetType() != HC::ContentItemKind_TextRun)
                continue;
            HC::ITextRun* run = content->GetAt(i)->AsTextRun();
            ++runs;
            ASSERT_EQ(run->GetGlyphCount(), 3);
            for (std::int32_t g = 1; g < 3; ++g) {
                const CPdfPoint before = run->GetGlyph(g - 1)->GetOrigin();
                const CPdfPoint origin = run->GetGlyph(g)->GetOrigin();
                EXPECT_NEAR(origin.X, before.X, 1e-6) << runs << " " << g;
                EXPECT_NEAR(origin.Y, before.Y - 40, 1e-6) << runs << " " << g;
            }
            const CPdfPoint advance = run->GetGlyph(0)->GetAdvance();
            EXPECT_NEAR(advance.X, 0, 1e-6) << runs;
            EXPECT_NEAR(advance.Y, -40, 1e-6) << runs;
        }
        EXPECT_EQ(runs, 3);
    };
    expectDown(bytes, "the original");
    const fs::path output = folder / "written.pdf";
    EXPECT_EQ(Rewrite(bytes, output), 3);
    expectDown(QuillonTest::ReadWholeFile(output), "written back");
}

} // namespace
