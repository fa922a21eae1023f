// The operations that rewrite a document's composite font: the repair of the
// descendant's /CIDToGIDMap and Registry, widths measured anew in the
// embedded program, and a new /CIDSet of the font's own CIDs.
#include "CompositeFontSupport.h"
#include "Fonts/IFont.h"
#include "Fonts/OutsideFont.h"
#include "Objects/PdfObjectStream.h"
#include "Typified.FontDescriptorDict.h"

#include <gtest/gtest.h>

namespace {

using namespace CompositeFontTest;

// The file is read on the first call and kept in a function-local static, so the later tests share
// one copy and the returned reference stays valid. The tests that need the program take an empty
// string to mean that the font is not installed.
const std::string& Program()
{
    static const std::string program = FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    return program;
}

// Object 4 the Type0 font, 5 the CIDFont, 6 its descriptor, 7 the program
// (when embedded), 8 the ToUnicode stream (when given), 9 a further object.
struct CMaintained {
    // An empty program or toUnicode leaves out its key in the dictionary, but a "null" object
    // still takes its place, so the numbers of the later objects never shift. cidFontEntries and
    // descriptorEntries are pasted straight behind an existing entry and therefore begin with a
    // space. The first of the extras is object 9, the second object 10.
    CMaintained(const std::string& encoding, const std::string& cidFontEntries, const std::string& registry,
                const std::string& ordering, const std::string& program, const std::string& toUnicode,
                const std::string& descriptorEntries = "", const std::vector<std::string>& extras = {})
        : file(Objects({"<< /Type /Font /Subtype /Type0 /BaseFont /Base /Encoding " + encoding + " /DescendantFonts [5 0 R]" +
                    (toUnicode.empty() ? "" : " /ToUnicode 8 0 R") + " >>",
                "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Base /CIDSystemInfo << /Registry (" + registry +
                    ") /Ordering (" + ordering + ") /Supplement 0 >> /FontDescriptor 6 0 R" + cidFontEntries + " >>",
                "<< /Type /FontDescriptor /FontName /Base /Flags 4 /FontBBox [0 -200 1000 900] /Ascent 900"
                " /Descent -200 /CapHeight 700 /StemV 80 /ItalicAngle 0" +
                    std::string(program.empty() ? "" : " /FontFile2 7 0 R") + descriptorEntries + " >>",
                program.empty() ? std::string("null") : Stream(" /Length1 " + std::to_string(program.size()), program),
                toUnicode.empty() ? std::string("null") : toUnicode},
                       extras))
    {
    }
    // The position in this list decides the object number, so the extras may only go to the end.
    // The list is taken by value because it is extended here.
    static std::vector<std::string> Objects(std::vector<std::string> objects, const std::vector<std::string>& extras)
    {
        objects.insert(objects.end(), extras.begin(), extras.end());
        return objects;
    }
    Tsl::CPtr<PdfFonts::CCompositeFont> Font() const { return file.Composite(4); }
    // Decodes the stream of an object so that a test can see whether its data was changed. An
    // object whose stream is absent or of another class gives the text "no stream", which makes a
    // comparison fail with a readable message instead of a crash. The string is built with its
    // size, so zero bytes survive.
    std::string StreamData(std::int32_t number) const
    {
        auto* stream = dynamic_cast<Quillon::CPdfObjectStream*>(file.Object(number)->GetStream());
        if (!stream)
            return "no stream";
        Quillon::CByteArray data;
        stream->ReadDecodedData(data, 1 << 20);
        return std::string(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
    }
    CFontFile file;
};

// Two capital digits for each byte, leading zero included: byte 0x08 gives "08". Byte n therefore
// stands at digits 2n and 2n + 1, which the CIDSet tests rely on for their offsets.
std::string Hex(const std::string& bytes)
{
    static const char* digits = "0123456789ABCDEF";
    std::string text;
    // The unsigned type matters: where char is signed, a byte such as 0xFF would be negative and
    // index in front of the digits.
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// The CIDSet stream of the descriptor in hexadecimal; "none" without one.
std::string CIDSetBytes(const CMaintained& m)
{
    const Tsl::CPtr<AT::IFontDescriptorDict> descriptor = m.file.CIDFontDict(5)->GetFontDescriptor();
    const Tsl::CPtr<AT::ITypifiedStream> stream = descriptor ? descriptor->GetCIDSet() : nullptr;
    if (!stream)
        return "none";
    std::string bytes(static_cast<std::size_t>(stream->GetLength()), '\0');
    // The buffer is cut to the count that Read returns, so a short read shows as a shorter string
    // and not as trailing zeros.
    bytes.resize(static_cast<std::size_t>(stream->Read(0, bytes.data(), static_cast<std::int32_t>(bytes.size()))));
    return Hex(bytes);
}

TEST(CompositeFontRepair, MendsTheRegistryAndTheGlyphMapOfAnEmbeddedFont)
{
    // A missing font fails the test rather than passing unnoticed, and FAIL also leaves the test
    // before the fixture is built.
    if (Program().empty())
        FAIL() << "DejaVu Sans is not installed";
    CMaintained m("/Identity-H", "", "DEZEZ30", "Identity", Program(), "");
    m.Font()->RepairFontDictionary();
    EXPECT_TRUE(HasEntry(m.file.Text(5), "/CIDToGIDMap /Identity")) << m.file.Text(5);
    EXPECT_TRUE(HasEntry(m.file.Text(5), "/Registry (Adobe)")) << m.file.Text(5);
}

TEST(CompositeFontRepair, LeavesOtherFontsAlone)
{
    struct CCase {
        const char* name;
        const char* encoding;
        const char* cidFontEntries;
        const char* registry;
        bool embeddedJunk;
    };
    // Each row keeps the repair from acting for a different reason. The first already has a glyph
    // map, the second shows that the registry is compared with regard to case, and the third
    // embeds a program but has another encoding than Identity-H.
    const CCase cases[] = {
        {"a glyph map stream", "/Identity-H", " /CIDToGIDMap 9 0 R", "DEZEZ30", false},
        {"the registry in lower case", "/Identity-H", "", "dezez30", false},
        {"not Identity-H", "/UniJIS-UCS2-H", "", "Adobe", true},
    };
    for (const CCase& c : cases) {
        // The stream with the glyph map is object 9 in every row, though only the first refers to
        // it. Its length is given explicitly because the data begins with a zero byte, at which a
        // plain literal would end.
        CMaintained m(c.encoding, c.cidFontEntries, c.registry, "Identity", c.embeddedJunk ? "junk" : "", "", "",
                      {Stream("", std::string("\x00\x01", 2))});
        const std::string before = m.file.Text(5);
        m.Font()->RepairFontDictionary();
        EXPECT_EQ(m.file.Text(5), before) << c.name;
    }
}

// It is the presence of /FontFile2 that decides about the map, not whether the program can be
// read. The registry is right from the start, so the map is the only thing to mend.
TEST(CompositeFontRepair, AnEmbeddedProgramThatDoesNotOpenGetsTheIdentityMap)
{
    CMaintained m("/Identity-H", "", "Adobe", "Identity", "junk, no font program", "");
    m.Font()->RepairFontDictionary();
    EXPECT_TRUE(HasEntry(m.file.Text(5), "/CIDToGIDMap /Identity")) << m.file.Text(5);
}

TEST(CompositeFontRepair, AFontWithoutProgramGetsNoGlyphMap)
{
    // /CIDToGIDMap belongs to an embedded program: a font without one gets
    // none, though the registry is mended.
    CMaintained none("/Identity-H", "", "Adobe", "Identity", "", "");
    none.Font()->RepairFontDictionary();
    EXPECT_FALSE(HasEntry(none.file.Text(5), "/CIDToGIDMap")) << none.file.Text(5);
    CMaintained dezez("/Identity-H", "", "DEZEZ30", "Identity", "", "");
    dezez.Font()->RepairFontDictionary();
    EXPECT_FALSE(HasEntry(dezez.file.Text(5), "/CIDToGIDMap")) << dezez.file.Text(5);
    EXPECT_TRUE(HasEntry(dezez.file.Text(5), "/Registry (Adobe)")) << dezez.file.Text(5);
}

// Each of the two fonts lacks just one of the things needed: the first has a /ToUnicode but no
// program, the second a program but no /ToUnicode. The first half needs no installed font, so the
// check for it comes afterwards.
TEST(CompositeFontWidths, AFontWithoutProgramOrToUnicodeIsNotChanged)
{
    const std::string toUnicode = ToUnicode("<0003> <0020> <0011> <002E>", 2);
    CMaintained notEmbedded("/Identity-H", " /W [3 [1]]", "Adobe", "Identity", "", toUnicode);
    std::string before = notEmbedded.file.Text(5);
    notEmbedded.Font()->UpdateWidths();
    EXPECT_EQ(notEmbedded.file.Text(5), before);
    if (Program().empty())
        FAIL() << "DejaVu Sans is not installed";
    CMaintained noToUnicode("/Identity-H", " /W [3 [1]]", "Adobe", "Identity", Program(), "");
    before = noToUnicode.file.Text(5);
    noToUnicode.Font()->UpdateWidths();
    EXPECT_EQ(noToUnicode.file.Text(5), before);
}

// An embedded encoding CMap of three-byte codes, code N being CID N, and a
// /ToUnicode of three-byte codes with the bfchar lines given.
const std::string ThreeByteEncoding = Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                                 "1 begincodespacerange <000000> <FFFFFF> endcodespacerange\n"
                                                 "1 begincidrange <000000> <00FFFF> 0 endcidrange\n"
                                                 "endcmap CMapName currentdict /CMap defineresource pop end end");

// The count is written in front of beginbfchar and must equal the number of pairs in bfchars;
// "<000001> <0041> <001234> <00660069>" goes with 2.
std::string ThreeByteToUnicode(const std::string& bfchars, int count)
{
    return Stream("", "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                      "1 begincodespacerange <000000> <FFFFFF> endcodespacerange\n" +
                          std::to_string(count) + " beginbfchar " + bfchars +
                          " endbfchar\nendcmap CMapName currentdict /CMap defineresource pop end end");
}

TEST(CompositeFontWidths, MeasuresTheCIDsOfTheToUnicodeCodes)
{
    if (Program().empty())
        FAIL() << "DejaVu Sans is not installed";
    // Codes 3, 0x11 and 0x24 are CIDs 3, 17 and 36, measured with glyphs 3, 17
    // and 36; CID 40 of the old /W is no longer listed. The codes take two
    // bytes through Identity-H, three through an embedded CMap (object 9).
    const struct {
        const char* what;
        std::string encoding;
        std::string toUnicode;
        std::vector<std::string> extras;
        // The code that leads to CID 36. A code carries its byte count along with its value, so
        // 0x24 has to be built differently for <0024> and for <000024>.
        PdfFonts::CFontCode code36;
    } rows[] = {
        {"two-byte codes",
         "/Identity-H",
         ToUnicode("<0003> <0020> <0011> <002E> <0024> <0041>", 3),
         {},
         PdfFonts::CFontCode(0x24, true)},
        {"three-byte codes",
         "9 0 R",
         ThreeByteToUnicode("<000003> <0020> <000011> <002E> <000024> <0041>", 3),
         {ThreeByteEncoding},
         PdfFonts::CFontCode::OfByteCount(0x24, 3)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CMaintained m(row.encoding, " /DW 1 /W [3 [1] 40 [1]]", "Adobe", "Identity", Program(), row.toUnicode, "",
                      row.extras);
        const auto font = m.Font();
        ASSERT_EQ(font->CodeToCID(row.code36), 36);
        const Tsl::CPtr<Fonts::IFont> physical = font->GetPhysicalFont();
        ASSERT_TRUE(physical);
        // Computes the expected width from the glyph's advance with the writer's own Scale, so
        // that rounding cannot make the two differ. A failed measurement is reported with
        // EXPECT_TRUE because the ASSERT macros cannot be used in a function that returns a value.
        const auto scaled = [&](int glyph) {
            Fonts::CGlyphMetrics n;
            EXPECT_TRUE(PdfFonts::CPdfFontImpl::GetGlyphMetricsSafe(*physical, glyph, n));
            return PdfFonts::CCidFontWidthWriter::Scale(n.horizontalAdvance, n.unitsPerEm);
        };
        // The expectations below depend on these two facts about the program. Glyphs 3 and 17
        // share a width, which as the more frequent one becomes /DW, and only glyph 36 differs and
        // needs an entry in /W.
        ASSERT_EQ(scaled(3), scaled(17));
        ASSERT_NE(scaled(3), scaled(36));
        font->UpdateWidths();
        const std::string text = m.file.Text(5);
        EXPECT_TRUE(HasEntry(text, "/DW " + std::to_string(scaled(3)))) << text;
        EXPECT_TRUE(HasEntry(text, "/W [36 [" + std::to_string(scaled(36)) + "]]")) << text;
        // The font object keeps the widths it read.
        EXPECT_EQ(font->GetCodeWidth(row.code36), 1.0);
    }
}

TEST(CompositeFontWidths, AVerticalFontKeepsItsVerticalMetrics)
{
    if (Program().empty())
        FAIL() << "DejaVu Sans is not installed";
    CMaintained m("/Identity-V", " /DW2 [800 -900] /W2 [3 [-700 500 800]]", "Adobe", "Identity", Program(),
                  ToUnicode("<0003> <0020>", 1));
    m.Font()->UpdateWidths();
    const std::string text = m.file.Text(5);
    EXPECT_TRUE(HasEntry(text, "/DW2 [800 -900]")) << text;
    EXPECT_TRUE(HasEntry(text, "/W2 [3 [-700 500 800]]")) << text;
    // The font starts without a /DW, so finding one proves that the update ran. The space after
    // the key tells it apart from /DW2.
    EXPECT_TRUE(HasEntry(text, "/DW ")) << text;
}

// Code 5 stands for "A", which the program has, and code 6 for U+E000, which it lacks. The map
// stream "odd" has three bytes, while a glyph map takes two for each CID.
TEST(CompositeFontWidths, AGlyphThatCannotBeMappedIsReported)
{
    if (Program().empty())
        FAIL() << "DejaVu Sans is not installed";
    // A glyph map that does not read: glyphs are found by the character,
    // and a private-use character has none in the program.
    CMaintained m("/Identity-H", " /CIDToGIDMap 9 0 R", "Adobe", "Identity", Program(),
                  ToUnicode("<0005> <0041> <0006> <E000>", 2), "", {Stream("", "odd")});
    m.Font()->UpdateWidths();
    EXPECT_TRUE(m.file.Warnings().Has("MSG_QUILLON_UNMAPPED_GLYPH"));
    const std::string text = m.file.Text(5);
    // The glyph that was not found only causes a warning; the widths are written all the same.
    EXPECT_TRUE(HasEntry(text, "/DW ")) << text;
}

TEST(CompositeFontCIDSet, ListsTheCIDsOfTheToUnicodeCodes)
{
    // Codes of one character and one of a ligature's two, of two bytes
    // through Identity-H and of three through an embedded CMap (object 9).
    const struct {
        const char* what;
        std::string encoding;
        std::string toUnicode;
        std::vector<std::string> extras;
        // The highest bit of a byte stands for its lowest CID: CID 1 is 0x40 and CID 2 is 0x20,
        // together "60". The second row has no CID 2 and gives "40".
        const char* firstByte;
    } rows[] = {
        {"two-byte codes", "/Identity-H", ToUnicode("<0001> <0041> <0002> <0042> <1234> <00660069>", 3), {}, "60"},
        {"three-byte codes",
         "9 0 R",
         ThreeByteToUnicode("<000001> <0041> <001234> <00660069>", 2),
         {ThreeByteEncoding},
         "40"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        CMaintained m(row.encoding, "", "Adobe", "Identity", "", row.toUnicode, "", row.extras);
        m.Font()->UpdateCIDSet();
        const std::string bytes = CIDSetBytes(m);
        // The set ends with the byte of its highest CID. 0x1234 is 4660, which is 582 * 8 + 4, so
        // there are 583 bytes or 1166 digits.
        ASSERT_EQ(bytes.size(), 2u * (0x1234 / 8 + 1)) << bytes.substr(0, 40) << " " << bytes.size();
        EXPECT_EQ(bytes.substr(0, 2), row.firstByte);
        // CID 4660 is bit 4 of byte 582, counted from the highest: 0x80 >> 4 is 0x08.
        EXPECT_EQ(bytes.substr(2 * (0x1234 / 8), 2), "08");
        // The search starts behind the first byte and must not stop before the 8 in the very last
        // digit, so no CID in between is listed.
        EXPECT_EQ(bytes.find_first_not_of('0', 2), 2 * (0x1234 / 8) + 1);
    }
}

TEST(CompositeFontCIDSet, ThroughTheEncodingCMapAndWithoutTouchingASharedStream)
{
    // Code <0041> of UniJIS-UCS2-H is CID 34; the old /CIDSet, shared with
    // another descriptor (object 9), keeps its data.
    CMaintained m("/UniJIS-UCS2-H", "", "Adobe", "Japan1", "", ToUnicode("<0041> <0041>", 1), " /CIDSet 10 0 R",
                  {"<< /Type /FontDescriptor /FontName /Other /Flags 4 /CIDSet 10 0 R >>", Stream("", "\xFF")});
    m.Font()->UpdateCIDSet();
    const std::string bytes = CIDSetBytes(m);
    // CID 34 is bit 2 of byte 4.
    EXPECT_EQ(bytes, "0000000020") << bytes;
    EXPECT_TRUE(HasEntry(m.file.Text(9), "/CIDSet"));
    // The new set must go into a stream of its own. Writing it into object 10 would also change
    // the set of the descriptor in object 9.
    EXPECT_EQ(m.StreamData(10), "\xFF");
}

TEST(CompositeFontCIDSet, WithoutToUnicodeTheCIDSetStays)
{
    CMaintained m("/Identity-H", "", "Adobe", "Identity", "", "", " /CIDSet 9 0 R", {Stream("", "\xFF")});
    // The descriptor's text holds only the reference to the stream, so data overwritten in place
    // would not show in it; the stream is compared separately below.
    const std::string before = m.file.Text(6);
    m.Font()->UpdateCIDSet();
    EXPECT_EQ(m.file.Text(6), before);
    EXPECT_EQ(m.StreamData(9), "\xFF");
}

} // namespace
