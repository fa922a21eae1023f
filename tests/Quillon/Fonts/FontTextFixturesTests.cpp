// One-page files, one for each construct of ToUnicode and embedded CMaps that
// real producers write: the text the library reads through the page's font
// against what pdftotext and MuPDF read from the same file (white space
// ignored), and against the text the construct stands for.
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontStorage.h"
#include "FontTextSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Quillon/HighlevelTransformer.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Typified.FontDict.h"
#include "Typified.PageObject.h"
#include "TypifiedTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

namespace AT = Quillon::AutoTypified;

std::string Stream(const std::string& entries, const std::string& data)
{
    return "<<" + entries + " /Length " + std::to_string(data.size()) + ">>\nstream\n" + data + "\nendstream";
}

// A ToUnicode program: a two-byte codespace and the blocks given.
std::string ToUnicode(const std::string& blocks)
{
    return Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <0000> <FFFF> endcodespacerange\n" +
                          blocks + "\nendcmap CMapName currentdict /CMap defineresource pop end end");
}

// A page that shows the bytes in font object 4; the font's other objects
// follow the content (object 5) from 6 on.
std::string OnePage(const std::vector<std::string>& fontObjects, const std::string& shown)
{
    std::string hex;
    char digits[3];
    for (unsigned char byte : shown) {
        std::snprintf(digits, sizeof digits, "%02X", byte);
        hex += digits;
    }
    QuillonTest::CPdfTextBuilder builder("1.7");
    builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 100] /Resources << /Font << /F1 4 0 R >> >>"
                   " /Contents 5 0 R >>")
        .Object(4, fontObjects.at(0))
        .Object(5, Stream("", "BT /F1 24 Tf 20 40 Td <" + hex + "> Tj ET"));
    for (std::size_t i = 1; i < fontObjects.size(); ++i)
        builder.Object(static_cast<std::int32_t>(5 + i), fontObjects[i]);
    builder.Table("/Size " + std::to_string(5 + fontObjects.size()) + " /Root 1 0 R").StartXref();
    return builder.Text();
}

using FontTextTest::Squeezed;

// The shown bytes read through the font of the page.
std::string LibraryText(const std::string& file, const std::string& shown)
{
    return FontTextTest::TextThroughFont(file, 4, shown);
}

struct TOracleTexts {
    std::string poppler;
    std::string mupdf;
};

TOracleTexts OracleTexts(const std::string& file)
{
    const SaveTest::CTempPdf pdf(file);
    const RoundTrip::TToolRun poppler =
        RoundTrip::RunTool({RoundTrip::PdfToText(), "-q", "-raw", "-enc", "UTF-8", pdf.Path().string(), "-"}, 30.0);
    const RoundTrip::TToolRun mupdf =
        RoundTrip::RunTool({PixelTest::Mutool(), "draw", "-q", "-F", "txt", "-o", "-", pdf.Path().string()}, 30.0);
    return {Squeezed(poppler.out), Squeezed(mupdf.out)};
}

std::string Type0(const std::string& encoding, const std::string& extra)
{
    return "<< /Type /Font /Subtype /Type0 /BaseFont /Base /Encoding " + encoding + " /DescendantFonts [6 0 R]" +
           extra + " >>";
}

std::string CIDFont(const std::string& ordering)
{
    return "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Base /CIDSystemInfo << /Registry (Adobe) /Ordering (" +
           ordering + ") /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 >>";
}

const std::string Descriptor = "<< /Type /FontDescriptor /FontName /Base /Flags 4 /FontBBox [0 -200 1000 900]"
                               " /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /ItalicAngle 0 >>";

// A composite font over the collection; object 8 on is the caller's.
std::vector<std::string> Composite(const std::string& encoding, const std::string& ordering, const std::string& extra,
                                   std::vector<std::string> more = {})
{
    std::vector<std::string> objects{Type0(encoding, extra), CIDFont(ordering), Descriptor};
    objects.insert(objects.end(), more.begin(), more.end());
    return objects;
}

// A simple font without an embedded program, of a name no standard font
// has; object 6 on is the caller's, its descriptor comes after them. A
// standard font is one of the fourteen, without a descriptor.
std::vector<std::string> Simple(const std::string& extra, std::vector<std::string> more = {}, bool standard = false)
{
    std::string widths;
    for (int i = 0; i < 95; ++i)
        widths += " 500";
    const std::string descriptor = standard ? "" : " /FontDescriptor " + std::to_string(6 + more.size()) + " 0 R";
    std::vector<std::string> objects{
        "<< /Type /Font /Subtype /Type1 /BaseFont /" + std::string(standard ? "Helvetica" : "Base") +
        " /FirstChar 32 /LastChar 126 /Widths [" + widths + "]" + descriptor + extra + " >>"};
    objects.insert(objects.end(), more.begin(), more.end());
    if (!standard)
        objects.push_back("<< /Type /FontDescriptor /FontName /Base /Flags 32 /FontBBox [0 -200 1000 900]"
                          " /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /ItalicAngle 0 >>");
    return objects;
}

// An embedded encoding CMap of the collection.
std::string EncodingCMap(const std::string& ordering, const std::string& program)
{
    return Stream(" /Type /CMap /CMapName /Test-H /CIDSystemInfo << /Registry (Adobe) /Ordering (" + ordering +
                      ") /Supplement 0 >>",
                  "/CIDInit /ProcSet findresource begin 12 dict begin begincmap " + program +
                      " endcmap CMapName currentdict /CMap defineresource pop end end");
}

// A UTF-8 style codespace of one to four bytes.
const std::string Utf8CodeSpace = "4 begincodespacerange <00> <7F> <C080> <DFBF> <E08080> <EFBFBF> <F0808080> "
                                  "<F7BFBFBF> endcodespacerange\n";

struct TFixture {
    const char* name;
    std::vector<std::string> objects;
    std::string shown;
    std::string expected; // white space left out
    bool poppler;         // pdftotext reads the same
    bool mupdf;           // MuPDF reads the same
};

std::vector<TFixture> Fixtures()
{
    const std::string japanAB = std::string("\x00\x22\x00\x23", 4); // Adobe-Japan1 CIDs 34 and 35: "AB"
    return {
        // A /ToUnicode of an unknown filter, and one that maps nothing, leave
        // the collection's UCS2 CMap.
        {"UnreadableToUnicode",
         Composite("/Identity-H", "Japan1", " /ToUnicode 8 0 R", {Stream(" /Filter /NoSuchFilter", "xx")}), japanAB,
         "AB", true, false},
        {"EmptyToUnicode", Composite("/Identity-H", "Japan1", " /ToUnicode 8 0 R", {ToUnicode("")}), japanAB, "AB",
         true, false},
        {"BadFlateToUnicode",
         Composite("/Identity-H", "Japan1", " /ToUnicode 8 0 R",
                   {Stream(" /Filter /FlateDecode", std::string("\x78\x9c\xff\xff\xff\xff", 6))}),
         japanAB, "AB", true, false},
        // A simple font without /Encoding: the codes its ToUnicode lacks go to
        // the encoding, code by code; likewise an empty ToUnicode.
        {"ToUnicodeOfTheSpaceOnly", Simple(" /ToUnicode 6 0 R", {ToUnicode("1 beginbfchar <20> <0020> endbfchar")}),
         "Hello World", "HelloWorld", true, true},
        {"EmptyToUnicodeOfASimpleFont", Simple(" /ToUnicode 6 0 R", {ToUnicode("")}), "Hello", "Hello", true, true},
        {"BadFlateToUnicodeOfASimpleFont",
         Simple(" /ToUnicode 6 0 R", {Stream(" /Filter /FlateDecode", std::string("\x78\x9c\xff\xff\xff\xff", 6))}),
         "Hello", "Hello", true, true},
        // Glyph-name destinations.
        {"GlyphNames", Simple(" /ToUnicode 6 0 R", {ToUnicode("2 beginbfchar <48> /H <6C> /l endbfchar")}), "Hello",
         "Hello", true, true},
        // /ToUnicode /Identity-H.
        {"IdentityName", Composite("/Identity-H", "Identity", " /ToUnicode /Identity-H"),
         std::string("\x00H\x00\x65\x00l\x00l\x00o", 10), "Hello", true, true},
        // One-byte source codes in a two-byte font; two-byte source codes
        // in a one-byte font.
        {"ShorterSourceCodes",
         Composite("/Identity-H", "Identity", " /ToUnicode 8 0 R",
                   {ToUnicode("2 beginbfchar <48> <0051> <65> <0052> endbfchar")}),
         std::string("\x00H\x00\x65", 4), "QR", true, true},
        {"LongerSourceCodes",
         Simple(" /ToUnicode 6 0 R", {ToUnicode("2 beginbfchar <0041> <0051> <0042> <0052> endbfchar")}), "ABC", "QRC",
         true, true},
        // usecmap of a predefined UCS2 CMap.
        {"UseCMap",
         Composite("/Identity-H", "Identity", " /ToUnicode 8 0 R",
                   {Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap "
                               "/Adobe-Japan1-UCS2 usecmap 1 begincodespacerange <0000> <FFFF> "
                               "endcodespacerange endcmap")}),
         japanAB, "AB", true, false},
        // cidchar and cidrange blocks: their numbers are the Unicode values.
        {"CIDBlocks",
         Composite("/Identity-H", "Identity", " /ToUnicode 8 0 R",
                   {ToUnicode("1 begincidchar <0001> 36 endcidchar 1 begincidrange <0002> <0003> 37 "
                              "endcidrange")}),
         std::string("\x00\x01\x00\x02\x00\x03", 6), "$%&", true, true},
        // The last mapping of a code wins.
        {"LastMappingWins",
         Simple(" /ToUnicode 6 0 R", {ToUnicode("1 beginbfrange <41> <43> <0061> endbfrange "
                                                "2 beginbfchar <42> <0058> <41> <0059> endbfchar "
                                                "1 beginbfchar <41> <005A> endbfchar")}),
         "ABC", "ZXc", true, true},
        // <0000> and /.notdef are no character, whatever the encoding says.
        {"ZeroDestination",
         Simple(" /Encoding /WinAnsiEncoding /ToUnicode 6 0 R", {ToUnicode("1 beginbfchar <42> <0000> endbfchar")}),
         "ABC", "AC", true, false},
        {"NotdefDifference", Simple(" /Encoding 6 0 R", {"<< /Type /Encoding /Differences [66 /.notdef] >>"}), "ABC",
         "AC", true, false},
        {"NotdefDifferenceOfAStandardFont",
         Simple(" /Encoding 6 0 R", {"<< /Type /Encoding /Differences [66 /.notdef] >>"}, true), "ABC", "AC", true,
         false},
        {"ZeroDestinationOfAStandardFont",
         Simple(" /ToUnicode 6 0 R", {ToUnicode("1 beginbfchar <42> <0000> endbfchar")}, true), "ABC", "AC", true,
         false},
        // Embedded encoding CMaps read as tokens: blocks on one line, touching
        // tokens, a CIDSystemInfo dictionary over several lines; the text
        // through the collection's UCS2 CMap.
        {"EmbeddedCMapAsTokens",
         Composite("8 0 R", "Japan1", "",
                   {EncodingCMap("Japan1", "/CIDSystemInfo\n<< /Registry (Adobe)\n/Ordering (Japan1)\n/Supplement 0\n"
                                           ">> def /CMapName /Test-H def 1 begincodespacerange <00><ff> "
                                           "endcodespacerange 1 begincidrange <20><7e>1 endcidrange")}),
         "Hello", "Hello", true, true},
        // Codes of three and four bytes.
        {"LongCodes",
         Composite("8 0 R", "Japan1", "",
                   {EncodingCMap("Japan1", Utf8CodeSpace + "3 begincidrange <20> <7E> 1 <E38182> <E38182> 843 "
                                                           "<E38184> <E38184> 844 endcidrange 1 begincidchar "
                                                           "<F0808081> 843 endcidchar")}),
         "A\xe3\x81\x82"
         "B\xe3\x81\x84\xf0\x80\x80\x81",
         "A\xe3\x81\x82"
         "B\xe3\x81\x83\xe3\x81\x82",
         true, true},
        {"LongCodesInToUnicode",
         Composite("8 0 R", "Identity", " /ToUnicode 9 0 R",
                   {EncodingCMap("Identity", Utf8CodeSpace + "1 begincidrange <E38182> <E38186> 1000 endcidrange"),
                    Stream("", Utf8CodeSpace + "1 beginbfrange <E38182> <E38186> <3042> endbfrange 1 beginbfchar "
                                               "<F0808081> <0041> endbfchar")}),
         "\xe3\x81\x82\xe3\x81\x84\xf0\x80\x80\x81",
         "\xe3\x81\x82\xe3\x81\x84"
         "A",
         false, false},
    };
}

TEST(FontTextFixtures, TextThroughTheFontIsWhatReadersRead)
{
    for (const TFixture& fixture : Fixtures()) {
        SCOPED_TRACE(fixture.name);
        const std::string file = OnePage(fixture.objects, fixture.shown);
        const std::string text = Squeezed(LibraryText(file, fixture.shown));
        EXPECT_EQ(text, fixture.expected);
        const TOracleTexts oracles = OracleTexts(file);
        if (fixture.poppler) {
            EXPECT_EQ(text, oracles.poppler) << "pdftotext";
        }
        if (fixture.mupdf) {
            EXPECT_EQ(text, oracles.mupdf) << "mutool draw -F txt";
        }
        EXPECT_TRUE(text == oracles.poppler || text == oracles.mupdf || (!fixture.poppler && !fixture.mupdf))
            << "pdftotext " << oracles.poppler << ", MuPDF " << oracles.mupdf;
    }
}

// A page in an embedded TrueType program whose codes take one, three and
// four bytes (a UTF-8 style codespace), interpreted into items and written
// back: the codes are written whole, so that pdftoppm and MuPDF draw the same
// glyphs as on the original.
std::string LongCodesPage()
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(program.empty()) << "DejaVu Sans is not installed";
    const std::string cmap =
        EncodingCMap("Identity", Utf8CodeSpace + "4 begincidrange <20> <7E> 3 <E38182> <E38182> 100 <E38184> "
                                                 "<E38184> 200 <F0808081> <F0808081> 300 endcidrange");
    const std::vector<std::string> objects{
        Type0("8 0 R", ""),
        "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /DejaVuSans /CIDSystemInfo << /Registry (Adobe) /Ordering "
        "(Identity) /Supplement 0 >> /FontDescriptor 7 0 R /DW 600 /CIDToGIDMap /Identity >>",
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 4 /FontBBox [-1021 -463 1793 1232] /Ascent 928"
        " /Descent -236 /CapHeight 729 /StemV 80 /ItalicAngle 0 /FontFile2 9 0 R >>",
        cmap, Stream(" /Length1 " + std::to_string(program.size()), program)};
    return OnePage(objects, "A\xe3\x81\x82"
                            "B\xe3\x81\x84\xf0\x80\x80\x81"
                            "C");
}

// The page drawn at 72 dpi by pdftoppm and by MuPDF, as binary PPMs.
std::vector<std::string> Drawings(const std::string& bytes)
{
    const SaveTest::CTempPdf file(bytes);
    const std::string prefix = file.Path().string() + "-page";
    std::vector<std::string> drawings;
    RoundTrip::TToolRun run = RoundTrip::RunTool(
        {PixelTest::PdfToPpm(), "-q", "-r", "72", "-singlefile", file.Path().string(), prefix}, 60.0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    drawings.push_back(QuillonTest::ReadWholeFile(prefix + ".ppm"));
    run = RoundTrip::RunTool(
        {PixelTest::Mutool(), "draw", "-q", "-r", "72", "-o", prefix + "-mupdf.ppm", file.Path().string()}, 60.0);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    drawings.push_back(QuillonTest::ReadWholeFile(prefix + "-mupdf.ppm"));
    std::error_code ignored;
    std::filesystem::remove(prefix + ".ppm", ignored);
    std::filesystem::remove(prefix + "-mupdf.ppm", ignored);
    return drawings;
}

// Pixels of the two drawings that differ in some channel by more than the
// anti-aliasing of an edge; -1 when they are not drawings of one size.
long DifferingPixels(const std::string& a, const std::string& b)
{
    const PixelTest::TPpmHeader ha = PixelTest::ReadPpmHeader(a);
    const PixelTest::TPpmHeader hb = PixelTest::ReadPpmHeader(b);
    if (ha.width == 0 || ha.width != hb.width || ha.height != hb.height)
        return -1;
    long differing = 0;
    for (int y = 0; y < ha.height; ++y) {
        for (int x = 0; x < ha.width; ++x) {
            const PixelTest::TPixel p = PixelTest::PixelAt(a, x, y);
            const PixelTest::TPixel q = PixelTest::PixelAt(b, x, y);
            if (std::abs(p.r - q.r) > 96 || std::abs(p.g - q.g) > 96 || std::abs(p.b - q.b) > 96)
                ++differing;
        }
    }
    return differing;
}

long DarkPixels(const std::string& ppm)
{
    const PixelTest::TPpmHeader header = PixelTest::ReadPpmHeader(ppm);
    long dark = 0;
    for (int y = 0; y < header.height; ++y)
        for (int x = 0; x < header.width; ++x)
            dark += PixelTest::PixelAt(ppm, x, y).r < 128 ? 1 : 0;
    return dark;
}

TEST(FontTextFixtures, CodesOfThreeAndFourBytesAreWrittenBackWhole)
{
    const std::string original = LongCodesPage();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(original);
    ASSERT_NE(opened.document, nullptr);
    AT::IPageObject* page = opened.document->GetPage(0);
    const Tsl::CPtr<HighlevelContent::IContent> content =
        Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName)->RenderPage(page);
    ASSERT_NE(content, nullptr);
    std::vector<int> byteCounts;
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        HighlevelContent::IContentItem* item = content->GetAt(i);
        if (item->GetType() != HighlevelContent::ContentItemKind_TextRun)
            continue;
        HighlevelContent::ITextRun* run = item->AsTextRun();
        for (std::int32_t g = 0; g < run->GetGlyphCount(); ++g)
            byteCounts.push_back(run->GetGlyph(g)->GetCode().GetByteCount());
    }
    EXPECT_EQ(byteCounts, (std::vector<int>{1, 3, 1, 3, 4, 1}));
    const Tsl::CPtr<HighlevelContent::IContentTransformer> transformer =
        Tsl::CreateObject<HighlevelContent::IContentTransformer>(HighlevelContent::ContentTransformerClassName);
    transformer->WriteToPage(content.Get(), Tsl::CPtr<AT::IPageObject>(page), false);
    const std::string rewritten =
        SaveTest::Save(Tsl::CheckedCast<Quillon::CPdfDocument>(opened.document.Get()), SaveTest::NewParams().Get());
    SaveTest::ExpectQpdfClean(rewritten);

    const std::vector<std::string> before = Drawings(original);
    const std::vector<std::string> after = Drawings(rewritten);
    ASSERT_EQ(before.size(), after.size());
    for (std::size_t i = 0; i < before.size(); ++i) {
        SCOPED_TRACE(i == 0 ? "pdftoppm" : "mutool draw");
        EXPECT_GT(DarkPixels(before[i]), 100); // the glyphs are drawn
        EXPECT_EQ(DifferingPixels(before[i], after[i]), 0);
    }
}

} // namespace
