// The text of simple fonts through their encodings, one crafted page per
// construct, against what pdftotext and MuPDF read from the same page: the
// base encoding a font implies where it names none (StandardEncoding, WinAnsi
// for an embedded or symbolic TrueType font, the built-in encoding of an
// embedded Type 1 or CFF program), glyph names of several characters, names
// that spell codes, and the names of the dingbats font.
#include "FontTextSupport.h"
#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontStorage.h"
#include "InstalledFontSupport.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "RoundTripSupport.h"
#include "Type1ProgramSupport.h"
#include "Typified.FontDict.h"
#include "TypifiedTestSupport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <sstream>
#include <string>

namespace {

namespace AT = Quillon::AutoTypified;
namespace fs = std::filesystem;

// A bare CFF program "CffTest" (made with fontTools) of the glyphs .notdef, A,
// B and f_f, whose built-in encoding gives A to code 0x30, B to 0x31 and f_f
// to 0x32.
const char* const CffTestHex =
    "010004010001010108436666546573740001010115f81c02bd8bf8baf95005c60fcd108bf71212d11100020101040b665f664366665465"
    "737400000000220023018701013002000401010d192531f8ecbd16f950f888fd50070ef8ecbd16f950f888fd50070ef8ecbd16f950f888"
    "fd50070ef8ecbd16f950f888fd50070e";

std::string FromHex(const char* hex)
{
    std::string bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return bytes;
}

std::string StreamObject(const std::string& entries, const std::string& data)
{
    return "<<" + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A page that shows `shown` (a PDF string) in font object 6; objects 7 on are
// `extra`.
std::string Page(const std::string& font, const std::vector<std::string>& extra, const std::string& shown)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 100] /Resources << /Font << /F0 6 0 R >> >> "
                  "/Contents 5 0 R >>");
    pdf.Stream(5, "", "BT /F0 24 Tf 20 40 Td " + shown + " Tj ET\n");
    pdf.Object(6, font);
    for (std::size_t i = 0; i < extra.size(); ++i)
        pdf.Object(static_cast<std::int32_t>(7 + i), extra[i]);
    pdf.Table("/Size " + std::to_string(7 + extra.size()) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

using FontTextTest::Squeezed;

// The text the library reads through the font of object 6 for the PDF string
// shown (escapes of three octal digits read).
std::string LibraryText(const std::string& bytes, const std::string& shown)
{
    std::string codes;
    for (std::size_t i = 1; i + 1 < shown.size(); ++i) {
        if (shown[i] == '\\' && i + 3 < shown.size()) {
            codes += static_cast<char>(std::stoi(shown.substr(i + 1, 3), nullptr, 8));
            i += 3;
        } else {
            codes += shown[i];
        }
    }
    const std::string text = FontTextTest::TextThroughFont(bytes, 6, codes);
    EXPECT_NE(text, "(no document)");
    EXPECT_NE(text, "(no font)");
    return text == "(no document)" || text == "(no font)" ? std::string() : text;
}

class SimpleFontEncodingText : public PixelTest::CDrawingTest {
protected:
    SimpleFontEncodingText() : CDrawingTest("quillon-encodings-") {}

    // The library's text of the page is `expected` and one reader's (with `both`, each
    // reader's).
    void Compare(const std::string& what, const std::string& bytes, const std::string& shown,
                 const std::string& expected, bool both = false)
    {
        SCOPED_TRACE(what);
        const fs::path file = folder / "page.pdf";
        std::ofstream(file, std::ios::binary) << bytes;
        const std::string ours = LibraryText(bytes, shown);
        EXPECT_EQ(ours, expected);
        const RoundTrip::TToolRun poppler =
            RoundTrip::RunTool({RoundTrip::PdfToText(), "-raw", "-enc", "UTF-8", file.string(), "-"}, 60.0);
        EXPECT_EQ(poppler.exitCode, 0) << poppler.err;
        const RoundTrip::TToolRun mupdf =
            RoundTrip::RunTool({PixelTest::Mutool(), "draw", "-q", "-F", "txt", "-o", "-", file.string(), "1"}, 60.0);
        EXPECT_EQ(mupdf.exitCode, 0) << mupdf.err;
        const bool asPoppler = Squeezed(ours) == Squeezed(poppler.out);
        const bool asMupdf = Squeezed(ours) == Squeezed(mupdf.out);
        EXPECT_TRUE(both ? asPoppler && asMupdf : asPoppler || asMupdf)
            << "ours " << ours << ", pdftotext " << poppler.out << ", mutool " << mupdf.out;
    }
};

const std::string Descriptor = "<< /Type /FontDescriptor /FontName /%s /Flags 32 /FontBBox [0 -200 1000 900] "
                               "/Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /ItalicAngle 0%s >>";

std::string DescriptorOf(const std::string& name, const std::string& extra = "")
{
    std::string text = Descriptor;
    text.replace(text.find("%s"), 2, name);
    text.replace(text.find("%s"), 2, extra);
    return text;
}

TEST_F(SimpleFontEncodingText, AFontWithoutEncodingTakesTheBaseItsKindImplies)
{
    // Quotes tell StandardEncoding (U+2019 at 0x27, U+2018 at 0x60) from WinAnsi.
    Compare("a Type 1 font",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /SomeSerif /FirstChar 32 /LastChar 126 "
                 "/FontDescriptor 7 0 R >>",
                 {DescriptorOf("SomeSerif")}, "(it's `x')"),
            "(it's `x')", "it\u2019s \u2018x\u2019");
    // A TrueType font without its program, as MuPDF reads it (pdftotext takes WinAnsi for a
    // name it does not know).
    Compare("a TrueType font",
            Page("<< /Type /Font /Subtype /TrueType /BaseFont /SomeSans /FirstChar 32 /LastChar 126 "
                 "/FontDescriptor 7 0 R >>",
                 {DescriptorOf("SomeSans")}, "(it's)"),
            "(it's)", "it\u2019s");
}

// A file of an installed font program, as a font file stream of a descriptor.
std::string FontFile2(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_FALSE(program.empty()) << path << " (fonts-liberation2)";
    return StreamObject(" /Length1 " + std::to_string(program.size()), program);
}

const char* const LiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A TrueType font whose program is not embedded reads StandardEncoding under what its
// /Encoding leaves undefined, as both readers do for a name they know (ArialMT); its
// program, where embedded, reads WinAnsi, as both readers do; a font its descriptor calls
// symbolic keeps WinAnsi (pdftotext's reading).
TEST_F(SimpleFontEncodingText, ATrueTypeFontWithoutItsProgramReadsStandardEncoding)
{
    const std::string shown = "(A\\047x\\140 \\341\\361\\370)";
    const std::string standard = "A\u2019x\u2018 \u00C6\u00E6\u0142";
    const std::string winAnsi = "A'x` \u00E1\u00F1\u00F8";
    const std::string font = "<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /FirstChar 32 /LastChar 255%s >>";
    const auto with = [&](const std::string& entries) {
        std::string text = font;
        text.replace(text.find("%s"), 2, entries);
        return text;
    };
    const std::string differences = " /Encoding << /Differences [200 /A] >>";
    struct TCase {
        const char* what;
        std::string fontEntries;
        std::vector<std::string> extra;
        std::string expected;
        bool both;
    } cases[] = {
        {"no /Encoding", " /FontDescriptor 7 0 R", {DescriptorOf("ArialMT")}, standard, true},
        {"/Differences without /BaseEncoding",
         " /FontDescriptor 7 0 R" + differences,
         {DescriptorOf("ArialMT")},
         standard,
         true},
        {"no descriptor", "", {}, standard, true},
        {"/BaseEncoding /WinAnsiEncoding",
         " /FontDescriptor 7 0 R /Encoding << /BaseEncoding /WinAnsiEncoding >>",
         {DescriptorOf("ArialMT")},
         winAnsi,
         true},
        {"an embedded program",
         " /FontDescriptor 7 0 R",
         {DescriptorOf("ArialMT", " /FontFile2 8 0 R"), FontFile2(LiberationSans)},
         winAnsi,
         true},
        {"an embedded program, /Differences without /BaseEncoding",
         " /FontDescriptor 7 0 R" + differences,
         {DescriptorOf("ArialMT", " /FontFile2 8 0 R"), FontFile2(LiberationSans)},
         winAnsi,
         true},
    };
    for (const TCase& c : cases)
        Compare(c.what, Page(with(c.fontEntries), c.extra, shown), shown, c.expected, c.both);
    std::string symbolic = DescriptorOf("SomeSymbols");
    symbolic.replace(symbolic.find("/Flags 32"), 9, "/Flags 4");
    Compare("a symbolic font",
            Page("<< /Type /Font /Subtype /TrueType /BaseFont /SomeSymbols /FirstChar 32 /LastChar 255 "
                 "/FontDescriptor 7 0 R >>",
                 {symbolic}, shown),
            shown, winAnsi);
}

// The Symbol and ZapfDingbats fonts outside the file read their own encodings where
// /Encoding names no base, TrueType (SymbolMT, with a symbolic descriptor or none) as Type 1
// (with a descriptor): Greek letters and symbols, as both readers read them, and dingbats, as
// pdftotext reads them (mutool gives the dingbats' codes). A base encoding the font names
// still serves.
TEST_F(SimpleFontEncodingText, TheSymbolFontsOutsideTheFileReadTheirOwnEncodings)
{
    const std::string shown = "(abgDW\\245)";
    const std::string symbols = "\u03B1\u03B2\u03B3\u2206\u2126\u221E";
    const std::string dingbats = "\u2741\u2742\u2747\u2724\u2737\u2765";
    const auto symbolicDescriptor = [](const char* name) {
        std::string descriptor = DescriptorOf(name);
        descriptor.replace(descriptor.find("/Flags 32"), 9, "/Flags 4");
        return descriptor;
    };
    const std::string symbolic = symbolicDescriptor("SymbolMT");
    const std::string type1 = symbolicDescriptor("Symbol");
    const std::string zapf = symbolicDescriptor("ZapfDingbats");
    struct TCase {
        const char* what;
        std::string font;
        std::vector<std::string> extra;
        std::string expected;
        bool both = true; // both readers read it so
    } cases[] = {
        {"SymbolMT, a symbolic descriptor",
         "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT /FirstChar 32 /LastChar 255 /FontDescriptor 7 0 R >>",
         {symbolic},
         symbols},
        {"SymbolMT, no descriptor", "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT >>", {}, symbols},
        {"Symbol as TrueType, no descriptor", "<< /Type /Font /Subtype /TrueType /BaseFont /Symbol >>", {}, symbols},
        {"Symbol as Type 1, a descriptor",
         "<< /Type /Font /Subtype /Type1 /BaseFont /Symbol /FirstChar 32 /LastChar 255 /FontDescriptor 7 0 R >>",
         {type1},
         symbols},
        {"SymbolMT with /Differences and no base",
         "<< /Type /Font /Subtype /TrueType /BaseFont /SymbolMT /Encoding << /Differences [97 /omega] >> >>",
         {},
         "\u03C9" + symbols.substr(2)},
        {"ZapfDingbats as Type 1, a descriptor",
         "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /FirstChar 32 /LastChar 255 /FontDescriptor 7 0 R >>",
         {zapf},
         dingbats,
         false},
        {"ZapfDingbats as TrueType, a descriptor",
         "<< /Type /Font /Subtype /TrueType /BaseFont /ZapfDingbats /FirstChar 32 /LastChar 255 "
         "/FontDescriptor 7 0 R >>",
         {zapf},
         dingbats,
         false},
        {"ZapfDingbats, no descriptor",
         "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats >>",
         {},
         dingbats,
         false},
        {"ZapfDingbats with /Differences and no base",
         "<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /FirstChar 32 /LastChar 255 /FontDescriptor 7 0 R "
         "/Encoding << /Differences [97 /a20] >> >>",
         {zapf},
         "\u2714" + dingbats.substr(3),
         false},
    };
    for (const TCase& c : cases)
        Compare(c.what, Page(c.font, c.extra, shown), shown, c.expected, c.both);
}

// The codes of such a font are measured by the glyphs of the characters they read as: a font
// without /Widths takes each code's width from the installed program's glyph of that
// character (as fontTools reads the program), and a character maps back to its code, which
// both readers read as that character.
TEST_F(SimpleFontEncodingText, ATrueTypeFontWithoutItsProgramMeasuresAndCodesTheCharactersItReads)
{
    const std::string python = FontTest::FontToolsPython();
    ASSERT_FALSE(python.empty());
    const RoundTrip::TToolRun read = RoundTrip::RunTool(
        {python, "-c",
         "import sys\nfrom fontTools.ttLib import TTFont\nfont = TTFont(sys.argv[1])\n"
         "cmap = font.getBestCmap()\nem = font['head'].unitsPerEm\n"
         "for c in (0x2019, 0x2018, 0xC6, 0xE6, 0x142, 0x27): print(font['hmtx'][cmap[c]][0] * 1000 // em)",
         LiberationSans},
        RoundTrip::ToolSeconds);
    ASSERT_EQ(read.exitCode, 0) << read.err;
    std::istringstream advances(read.out);
    const std::u16string characters = u"\u2019\u2018\u00C6\u00E6\u0142'";
    const std::uint8_t codes[] = {0x27, 0x60, 0xE1, 0xF1, 0xF8, 0xA9};

    // Widths of the installed program of the name.
    const std::string measured = Page("<< /Type /Font /Subtype /TrueType /BaseFont /LiberationSans >>", {}, "(A)");
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(measured);
    ASSERT_TRUE(opened.document);
    const Tsl::CPtr<AT::IFontDict> dictionary =
        TypifiedTest::ItemOf<AT::IFontDict>(*opened.document, u"Typified.FontDict", 6);
    ASSERT_TRUE(dictionary);
    PdfFonts::IPdfFont* font = opened.document->GetFontStorage()->GetFontForDictionary(dictionary.Get());
    ASSERT_TRUE(font);
    std::string shown = "(";
    for (std::size_t i = 0; i < characters.size(); ++i) {
        SCOPED_TRACE(i);
        double advance = 0.0;
        ASSERT_TRUE(advances >> advance) << read.out;
        const PdfFonts::CFontCode code = font->UnicodeToCode(Tsl::CUnicodeString(characters.substr(i, 1)));
        EXPECT_FALSE(code.TwoByte);
        EXPECT_EQ(code.Value, codes[i]);
        EXPECT_EQ(font->GetCodeWidth(code), advance);
        char escaped[8];
        std::snprintf(escaped, sizeof escaped, "\\%03o", code.Value & 0xFF);
        shown += escaped;
    }
    shown += ")";
    // The codes chosen, shown in the font of a name both readers know.
    Compare("the codes of the characters",
            Page("<< /Type /Font /Subtype /TrueType /BaseFont /ArialMT /FirstChar 32 /LastChar 255 "
                 "/FontDescriptor 7 0 R >>",
                 {DescriptorOf("ArialMT")}, shown),
            shown, Tsl::CUnicodeString(characters).ToUtf8(), true);
}

TEST_F(SimpleFontEncodingText, AnEmbeddedCffProgramGivesItsOwnEncoding)
{
    const std::string program = StreamObject(" /Subtype /Type1C", FromHex(CffTestHex));
    const std::string font = "<< /Type /Font /Subtype /Type1 /BaseFont /CffTest /FirstChar 48 /LastChar 50 /Widths "
                             "[600 600 600] /FontDescriptor 7 0 R%s >>";
    const auto with = [&](const std::string& encoding) {
        std::string text = font;
        text.replace(text.find("%s"), 2, encoding);
        return text;
    };
    Compare("no /Encoding", Page(with(""), {DescriptorOf("CffTest", " /FontFile3 8 0 R"), program}, "(0110)"), "(0110)",
            "ABBA");
    // /Differences without /BaseEncoding go over the program's encoding.
    Compare("/Differences over the program's encoding",
            Page(with(" /Encoding << /Differences [49 /C] >>"), {DescriptorOf("CffTest", " /FontFile3 8 0 R"), program},
                 "(010)"),
            "(010)", "ACA");
}

TEST_F(SimpleFontEncodingText, AnEmbeddedType1ProgramGivesItsOwnEncoding)
{
    using namespace Type1Test;
    const CProgram program =
        Openable(MakeProgram("T1Test", ArrayEncoding({{0x30, "A"}, {0x31, "B"}}),
                             {{".notdef", SimpleGlyph()}, {"A", SimpleGlyph()}, {"B", SimpleGlyph()}}));
    const std::string encrypted = program.PrivateEncrypted();
    const std::string stream = StreamObject(" /Length1 " + std::to_string(program.clear.size()) + " /Length2 " +
                                                std::to_string(encrypted.size()) + " /Length3 0",
                                            program.clear + encrypted);
    Compare("no /Encoding",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /T1Test /FirstChar 48 /LastChar 49 /Widths [500 500] "
                 "/FontDescriptor 7 0 R >>",
                 {DescriptorOf("T1Test", " /FontFile 8 0 R"), stream}, "(0110)"),
            "(0110)", "ABBA");
}

TEST_F(SimpleFontEncodingText, GlyphNamesAsReadersTakeThem)
{
    // Names that spell their codes: a<N> outside the dingbats font (as MuPDF
    // reads them), and a character beyond U+FFFF (as poppler reads it).
    Compare("names that spell codes",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /SomeSerif /FirstChar 1 /LastChar 3 /Widths [500 500 500] "
                 "/FontDescriptor 7 0 R /Encoding << /Differences [1 /a72 /a105 /uni0021] >> >>",
                 {DescriptorOf("SomeSerif")}, "(\\001\\002\\003)"),
            "(\\001\\002\\003)", "Hi!");
    Compare("a name beyond U+FFFF",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /SomeSerif /FirstChar 1 /LastChar 2 /Widths [500 500] "
                 "/FontDescriptor 7 0 R /Encoding << /Differences [1 /u1D400 /f_f_i] >> >>",
                 {DescriptorOf("SomeSerif")}, "(\\001\\002)"),
            "(\\001\\002)", "\U0001D400ffi");
    // A name no rule reads, over a code the base leaves empty: the code itself.
    Compare("an unknown name",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /SomeSerif /FirstChar 65 /LastChar 128 "
                 "/FontDescriptor 7 0 R /Encoding << /Differences [128 /negationslash] >> >>",
                 {DescriptorOf("SomeSerif")}, "(A\\200)"),
            "(A\\200)", "A\u0080");
    Compare("names in hex",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /SomeSerif /FirstChar 1 /LastChar 3 /Widths [500 500 500] "
                 "/FontDescriptor 7 0 R /Encoding << /Differences [1 /G48 /g69 /G3A] >> >>",
                 {DescriptorOf("SomeSerif")}, "(\\001\\002\\003)"),
            "(\\001\\002\\003)", "Hi:");
    // The dingbats font reads its own names.
    Compare("the dingbats font",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /ZapfDingbats /FirstChar 65 /LastChar 66 /Widths [974 961] "
                 "/Encoding << /Differences [65 /a1 /a2] >> >>",
                 {}, "(AB)"),
            "(AB)", "\u2701\u2702");
}

// A Type 3 font whose /Differences name its codes from `first` on, each name drawn by the
// glyph procedure of object 7 (a bar).
std::string Type3Font(int first, const std::vector<std::string>& names)
{
    std::string widths, differences, procedures;
    for (const std::string& name : names) {
        widths += " 600";
        differences += " /" + name;
        procedures += " /" + name + " 7 0 R";
    }
    return "<< /Type /Font /Subtype /Type3 /FontBBox [0 0 1000 1000] /FontMatrix [0.001 0 0 0.001 0 0] /FirstChar " +
           std::to_string(first) + " /LastChar " + std::to_string(first + static_cast<int>(names.size()) - 1) +
           " /Widths [" + widths + " ] /Encoding << /Type /Encoding /Differences [" + std::to_string(first) +
           differences + "] >> /CharProcs <<" + procedures + " >> /Resources << >> >>";
}

const std::string BarProcedure = StreamObject("", "600 0 0 0 500 700 d1 0 0 500 700 re f");

// Glyph names that look like numbers: a Type 3 font's names are its producer's, and only
// "65" and "a65" spell a character (as MuPDF reads them; pdftotext reads the code); the
// others read as the code itself, as both readers read them. A font of another kind reads
// letters before digits as pdftotext does for codes from 1 on (hex names in the case above).
TEST_F(SimpleFontEncodingText, NamesThatLookLikeNumbersAsReadersTakeThem)
{
    struct TCase {
        int first;
        std::vector<std::string> names;
        const char* shown;
        const char* expected;
        bool both;
    } cases[] = {
        {65, {"LW010000", "SP110000", "AB000065"}, "(ABC)", "ABC", true},
        {97, {"B9", "BA", "D0", "D1"}, "(abcd)", "abcd", true},
        {66, {"g65"}, "(B)", "B", true},
        {66, {"c65"}, "(B)", "B", true},
        {66, {"AB65"}, "(B)", "B", true},
        {66, {"G41"}, "(B)", "B", true},
        {66, {"x41"}, "(B)", "B", true},
        {66, {"Cdd"}, "(B)", "B", true},
        {66, {"G3A"}, "(B)", "B", true},
        {66, {"LW10000"}, "(B)", "B", true},
        {66, {"a7"}, "(B)", "B", true},
        {66, {"uni0048"}, "(B)", "H", true},
        // MuPDF's readings; pdftotext reads the code.
        {66, {"a72"}, "(B)", "H", false},
        {66, {"72"}, "(B)", "H", false},
    };
    for (const TCase& c : cases) {
        std::string what = "Type 3:";
        for (const std::string& name : c.names)
            what += " /" + name;
        Compare(what, Page(Type3Font(c.first, c.names), {BarProcedure}, c.shown), c.shown, c.expected, c.both);
    }
    // Names in a Type 1 font.
    Compare("Type 1: /g72 /g105",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /SomeSerif /FirstChar 1 /LastChar 2 /Widths [500 500] "
                 "/FontDescriptor 7 0 R /Encoding << /Differences [1 /g72 /g105] >> >>",
                 {DescriptorOf("SomeSerif")}, "(\\001\\002)"),
            "(\\001\\002)", "Hi");
    Compare("Type 1: /a72",
            Page("<< /Type /Font /Subtype /Type1 /BaseFont /SomeSerif /FirstChar 66 /LastChar 66 /Widths [500] "
                 "/FontDescriptor 7 0 R /Encoding << /Differences [66 /a72] >> >>",
                 {DescriptorOf("SomeSerif")}, "(B)"),
            "(B)", "H");
}

} // namespace
