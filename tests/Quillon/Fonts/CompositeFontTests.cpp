// Composite fonts read from small files: the writing mode, widths by code
// from /W and /DW (and /W2, /DW2), codes cut by the encoding CMap, Unicode
// from /ToUnicode and the collection's CMap, /CIDToGIDMap, the document's
// font set making them, and what a read leaves in the file.
#include "CompositeFontSupport.h"

#include "Fonts/PdfDocumentFontSet.h"
#include "Fonts/PdfFontStorage.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDictImpl.h"

#include <gtest/gtest.h>

namespace {

using namespace CompositeFontTest;
using PdfFonts::CFontCode;

// The flag marks a code of two bytes: Two(0x41) stands for the bytes 00 41, CFontCode(0x41, false)
// for the single byte 41.
CFontCode Two(std::uint16_t value)
{
    return CFontCode(value, true);
}

// The encoding goes in as PDF text, so it may be a name with its slash or a reference such as "7 0
// R". The descendant is fixed as object 5, so the CIDFont has to be the second object given to
// CFontFile.
std::string Type0(const std::string& encoding, const std::string& extra = "")
{
    return "<< /Type /Font /Subtype /Type0 /BaseFont /Base /Encoding " + encoding +
           " /DescendantFonts [5 0 R]" + extra + " >>";
}

// The descriptor is fixed as object 6, the third one given, which leaves 7 as the first free
// number for a CMap, a /ToUnicode or a glyph map. The ordering decides whether the collection can
// supply text: "Japan1" can, the default "Identity" can't.
std::string CIDFont(const std::string& entries, const std::string& ordering = "Identity")
{
    return "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Base /CIDSystemInfo << /Registry (Adobe) /Ordering (" +
           ordering + ") /Supplement 0 >> /FontDescriptor 6 0 R" + entries + " >>";
}

// It names no font file, so fonts over it are not embedded.
const std::string Descriptor = "<< /Type /FontDescriptor /FontName /Base /Flags 4 /FontBBox [0 -200 1000 900]"
                               " /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /ItalicAngle 0 >>";

Tsl::CArray<unsigned char> Bytes(std::initializer_list<unsigned char> bytes)
{
    Tsl::CArray<unsigned char> array;
    for (unsigned char b : bytes)
        array.Add(b);
    return array;
}

TEST(CompositeFont, WritingModeFromTheEncodingName)
{
    // The cases keep an implementation from judging by the "-V" ending: "/V" is vertical without a
    // hyphen, "/Adobe-Japan1-PS-V" is horizontal in spite of its ending, and an unknown name with
    // the ending falls back to horizontal.
    struct CCase {
        const char* encoding;
        bool vertical;
    };
    // The mode of a predefined CMap is the one its program states.
    const CCase cases[] = {
        {"/Identity-V", true},      {"/UniJIS-UCS2-V", true}, {"/Identity-H", false},
        {"/UniJIS-UTF16-V", true},  {"/90ms-RKSJ-V", true},   {"/90ms-RKSJ-H", false},
        {"/UniGB-UTF16-V", true},   {"/V", true},              {"/Adobe-Japan1-PS-V", false},
        // No CMap of the name.
        {"/NoSuchCMap-V", false},
    };
    for (const CCase& c : cases) {
        // The CIDFont is the same in each case, so the encoding alone can make the difference.
        CFontFile file({Type0(c.encoding), CIDFont(""), Descriptor});
        const auto font = file.Composite(4);
        EXPECT_TRUE(font->IsUsable()) << c.encoding;
        EXPECT_EQ(font->IsVertical(), c.vertical) << c.encoding;
        // The metrics carry a writing mode of their own, which has to agree with that of the font.
        EXPECT_EQ(font->GetMetrics()->IsVertical() != 0, c.vertical) << c.encoding;
    }
}

// A font over a vertical predefined CMap takes its advances from /W2 and
// /DW2; one over the horizontal CMap of the same codes from /W.
TEST(CompositeFont, APredefinedVerticalCMapGivesVerticalWidths)
{
    // The two entries cover different CIDs to show which one is read. Code 0x41 is CID 264, with
    // an entry in /W alone; 0x42 is CID 265, with an entry in /W2 alone. Vertically 264 gets the
    // default 1000 and 265 gets 700, the advance -700 without its sign. Horizontally 264 gets 600
    // and 265 the default 1000.
    const std::string widths = " /W [264 [600]] /W2 [265 [-700 300 880]]";
    CFontFile vertical({Type0("/90ms-RKSJ-V"), CIDFont(widths, "Japan1"), Descriptor});
    const auto font = vertical.Composite(4);
    ASSERT_TRUE(font->IsVertical());
    EXPECT_EQ(font->CodeToCID(CFontCode(0x41, false)), 264);
    EXPECT_EQ(font->GetCodeWidth(CFontCode(0x41, false)), 1000.0);
    EXPECT_EQ(font->GetCodeWidth(CFontCode(0x42, false)), 700.0);
    CFontFile horizontal({Type0("/90ms-RKSJ-H"), CIDFont(widths, "Japan1"), Descriptor});
    EXPECT_EQ(horizontal.Composite(4)->GetCodeWidth(CFontCode(0x41, false)), 600.0);
    EXPECT_EQ(horizontal.Composite(4)->GetCodeWidth(CFontCode(0x42, false)), 1000.0);
}

TEST(CompositeFont, WidthsFromWAndDW)
{
    // The list form of /W numbers its widths upwards from the first CID: 10 has 600, 11 has 700.
    // CID 12 is past the list and takes /DW. Under Identity-H the code is the CID.
    CFontFile file({Type0("/Identity-H"), CIDFont(" /DW 500 /W [10 [600 700]]"), Descriptor});
    const auto font = file.Composite(4);
    EXPECT_EQ(font->GetFontKind(), PdfFonts::FontKind_Composite);
    EXPECT_EQ(font->GetCodeWidth(Two(10)), 600.0);
    EXPECT_EQ(font->GetCodeWidth(Two(11)), 700.0);
    EXPECT_EQ(font->GetCodeWidth(Two(12)), 500.0);
}

TEST(CompositeFont, DefaultWidthsWithoutEntries)
{
    // Without /DW the width is 1000, and without /DW2 the vertical advance is -1000, returned as
    // 1000.
    CFontFile horizontal({Type0("/Identity-H"), CIDFont(""), Descriptor});
    EXPECT_EQ(horizontal.Composite(4)->GetCodeWidth(Two(3)), 1000.0);
    CFontFile vertical({Type0("/Identity-V"), CIDFont(""), Descriptor});
    EXPECT_EQ(vertical.Composite(4)->GetCodeWidth(Two(3)), 1000.0);
    // The second number of /DW2 is the default advance, the first the height of the origin. CID 5
    // has its own -1100 in /W2 and gives 1100; CID 6 falls back to -900 and gives 900.
    CFontFile verticalW2({Type0("/Identity-V"), CIDFont(" /DW2 [880 -900] /W2 [5 [-1100 500 880]]"), Descriptor});
    EXPECT_EQ(verticalW2.Composite(4)->GetCodeWidth(Two(5)), 1100.0);
    EXPECT_EQ(verticalW2.Composite(4)->GetCodeWidth(Two(6)), 900.0);
}

TEST(CompositeFont, OverlappingRangesGiveTheLastCoveringRange)
{
    // The range form of /W is first CID, last CID, width, with the last one included. CID 25 lies
    // in both ranges and takes the later 600, while 101 is one past the first range and takes /DW.
    CFontFile file({Type0("/Identity-H"), CIDFont(" /DW 1000 /W [10 100 500 20 30 600]"), Descriptor});
    const auto font = file.Composite(4);
    EXPECT_EQ(font->GetCodeWidth(Two(25)), 600.0);
    // Covered by the first range only: its width, not the default.
    EXPECT_EQ(font->GetCodeWidth(Two(50)), 500.0);
    // CID 15 comes before the start of the second range, CID 50 after its end, so both sides of
    // the inner range are checked.
    EXPECT_EQ(font->GetCodeWidth(Two(15)), 500.0);
    EXPECT_EQ(font->GetCodeWidth(Two(101)), 1000.0);
    // Two ranges from the same CID: the later one in the array.
    CFontFile same({Type0("/Identity-H"), CIDFont(" /W [5 9 300 5 9 400]"), Descriptor});
    EXPECT_EQ(same.Composite(4)->GetCodeWidth(Two(7)), 400.0);
    // The later range in the array wins, wherever it starts.
    CFontFile later({Type0("/Identity-H"), CIDFont(" /W [20 30 600 10 100 500]"), Descriptor});
    // The winning range starts lower than the losing one, so a reader that sorts the ranges by
    // first CID still has to remember their order in the array.
    EXPECT_EQ(later.Composite(4)->GetCodeWidth(Two(25)), 500.0);
}

TEST(CompositeFont, ManyOverlappingRangesAreReadInBoundedTime)
{
    // Twenty thousand ranges over every CID: each CID is looked at once.
    std::string widths = " /W [";
    // Writing each range out CID by CID would take 20000 times 65536, some 1.3 billion steps. The
    // test sets no time limit; such a reader would show as a very slow run.
    for (int i = 0; i < 20000; ++i)
        widths += "0 65535 " + std::to_string(100 + i % 7) + " ";
    widths += "]";
    CFontFile file({Type0("/Identity-H", " /ToUnicode 7 0 R"), CIDFont(widths), Descriptor,
                    ToUnicode("<0001> <0041>", 1)});
    const auto font = file.Composite(4);
    // The last range wins: i is 19999, which is 7 times 2857, so the remainder is 0 and the width
    // 100.
    EXPECT_EQ(font->GetCodeWidth(Two(40000)), 100.0 + 19999 % 7);
    // Each CID has a width here, but CID 1 alone has text as well, and a glyph record needs the
    // text.
    EXPECT_EQ(font->GetGlyphRecordCount(), 1);
}

TEST(CompositeFont, RangesAreClampedToSixteenBitCIDs)
{
    // The first range is cut from -5..2147483647 to 0..65535; the second lies wholly above 65535
    // and is dropped, which leaves one range. The upper end is the largest signed 32-bit number,
    // so a loop that steps past it before the cut would overflow.
    CFontFile file({Type0("/Identity-H", " /ToUnicode 7 0 R"),
                    CIDFont(" /DW 1000 /W [-5 2147483647 500 70000 80000 300]"), Descriptor,
                    ToUnicode("<0001> <0041>", 1)});
    const auto font = file.Composite(4);
    EXPECT_EQ(font->GetWidthRanges().GetSize(), 1u);
    EXPECT_EQ(font->GetWidthRanges()[0].First, 0);
    EXPECT_EQ(font->GetWidthRanges()[0].Last, 0xFFFF);
    EXPECT_EQ(font->GetCodeWidth(Two(0xFFFF)), 500.0);
    // One glyph record: the one CID with Unicode text.
    ASSERT_EQ(font->GetGlyphRecordCount(), 1);
    EXPECT_EQ(font->GetGlyphRecord(0).Code, Two(1));
    EXPECT_EQ(font->GetGlyphRecord(0).Width, 500.0);
}

TEST(CompositeFont, CodesAreCutByTheCodespace)
{
    CFontFile file({Type0("/Identity-H"), CIDFont(""), Descriptor});
    const auto font = file.Composite(4);
    Tsl::CArray<CFontCode> codes;
    // Identity-H takes two bytes for each code, high byte first: 30 42 is the one code 0x3042, not
    // two codes.
    font->SplitToCodes(Bytes({0x30, 0x42}), codes);
    ASSERT_EQ(codes.GetSize(), 1u);
    EXPECT_EQ(codes[0], Two(0x3042));
    // A mixed codespace: one byte for ASCII, two for the rest.
    CFontFile mixed({Type0("/90ms-RKSJ-H"), CIDFont("", "Japan1"), Descriptor});
    const auto sjis = mixed.Composite(4);
    ASSERT_NE(sjis->GetEncodingCMap(), nullptr);
    // 0x82 is a lead byte and takes A0 with it, while 41 and 42 stand alone, so four bytes make
    // three codes. The array still holds the code from the first split; a size of 3 shows that
    // SplitToCodes replaces the contents and does not append.
    sjis->SplitToCodes(Bytes({0x41, 0x82, 0xA0, 0x42}), codes);
    ASSERT_EQ(codes.GetSize(), 3u);
    EXPECT_EQ(codes[0], CFontCode(0x41, false));
    EXPECT_EQ(codes[1], Two(0x82A0));
    EXPECT_EQ(codes[2], CFontCode(0x42, false));
    // The text is found through the CID, which is why this font has the Japan1 ordering.
    EXPECT_EQ(sjis->CodeToUnicode(codes[1]).Std(), u"\u3042");
    EXPECT_EQ(sjis->CodeToUnicode(codes[0]).Std(), u"A");
}

TEST(CompositeFont, AnUnknownEncodingNameIsIdentityWithAWarning)
{
    // The name ends in "-H" but matches no CMap. The bytes 00 03 must still be cut to one code, 3,
    // which is CID 3 with width 250 and text "A" from the /ToUnicode.
    CFontFile file({Type0("/No-Such-CMap-H", " /ToUnicode 7 0 R"), CIDFont(" /W [3 [250]]"), Descriptor,
                    ToUnicode("<0003> <0041>", 1)});
    const auto font = file.Composite(4);
    EXPECT_TRUE(font->IsUsable());
    // A null CMap is how the font shows that it reads codes as Identity.
    EXPECT_EQ(font->GetEncodingCMap(), nullptr);
    EXPECT_TRUE(file.Warnings().Has("MSG_QUILLON_UNKNOWN_ENCODING_CMAP"));
    EXPECT_EQ(font->CodeToCID(Two(3)), 3);
    EXPECT_EQ(font->GetCodeWidth(Two(3)), 250.0);
    Tsl::CArray<CFontCode> codes;
    EXPECT_TRUE(font->SplitToCodes(Bytes({0x00, 0x03}), codes));
    ASSERT_EQ(codes.GetSize(), 1u);
    EXPECT_EQ(font->CodeToUnicode(codes[0]).Std(), u"A");
}

TEST(CompositeFont, ToUnicodeComesFirstAndTheCollectionAnswersTheRest)
{
    // Adobe-Japan1 CID 34 is "A" in the collection; /ToUnicode says "Z".
    CFontFile file({Type0("/Identity-H", " /ToUnicode 7 0 R"), CIDFont("", "Japan1"), Descriptor,
                    ToUnicode("<0022> <005A>", 1)});
    const auto font = file.Composite(4);
    EXPECT_EQ(font->CodeToUnicode(Two(34)).Std(), u"Z");
    EXPECT_EQ(font->CodeToUnicode(Two(35)).Std(), u"B");
    // Without /ToUnicode the collection alone.
    CFontFile bare({Type0("/Identity-H"), CIDFont("", "Japan1"), Descriptor});
    EXPECT_EQ(bare.Composite(4)->CodeToUnicode(Two(34)).Std(), u"A");
    // An Identity collection without /ToUnicode has no text.
    CFontFile identity({Type0("/Identity-H"), CIDFont(""), Descriptor});
    EXPECT_TRUE(identity.Composite(4)->CodeToUnicode(Two(34)).IsEmpty());
}

TEST(CompositeFont, ACollectionCharacterBeyondTheBasicPlaneKeepsItsCodePoint)
{
    // Adobe-Japan1 CID 0x358A is U+20BB7, a surrogate pair in UTF-16.
    CFontFile file({Type0("/Identity-H"), CIDFont("", "Japan1"), Descriptor});
    const auto font = file.Composite(4);
    // The pair is D842 DFB7. Keeping a single 16-bit unit for each CID would lose half of it.
    EXPECT_EQ(font->CodeToUnicode(Two(0x358A)).Std(), u"\U00020BB7");
    // The way back has to take both units as one character to find the one code.
    EXPECT_EQ(font->UnicodeToCode(Tsl::CUnicodeString(u"\U00020BB7")), Two(0x358A));
    EXPECT_EQ(font->CodeToUnicode(Two(34)).Std(), u"A") << "a character of the basic plane stays one unit";
}

TEST(CompositeFont, AToUnicodeThatDoesNotReadLeavesTheCollectionWithAWarning)
{
    // An unknown filter: the font stays, its text comes from Adobe-Japan1-UCS2.
    CFontFile file({Type0("/Identity-H", " /ToUnicode 7 0 R"), CIDFont("", "Japan1"), Descriptor,
                    Stream(" /Filter /NoSuchFilter", "xx")});
    const auto font = file.Composite(4);
    EXPECT_TRUE(font->IsUsable());
    EXPECT_EQ(font->CodeToUnicode(Two(34)).Std(), u"A");
    EXPECT_TRUE(file.Warnings().Has("MSG_QUILLON_UNREADABLE_TOUNICODE"));
    // A program that maps nothing is no CMap: the collection answers, and
    // nobody is warned.
    CFontFile empty({Type0("/Identity-H", " /ToUnicode 7 0 R"), CIDFont("", "Japan1"), Descriptor,
                     Stream("", "begincmap endcmap")});
    EXPECT_EQ(empty.Composite(4)->CodeToUnicode(Two(35)).Std(), u"B");
    EXPECT_FALSE(empty.Warnings().Has("MSG_QUILLON_UNREADABLE_TOUNICODE"));
}

// CWarnings::Has can't tell one report from several; the tests of "reported once" need the number.
std::size_t Count(const CWarnings& warnings, const std::string& id)
{
    std::size_t count = 0;
    for (const std::string& message : warnings.messages)
        count += message == id ? 1 : 0;
    return count;
}

TEST(CompositeFont, AToUnicodeThatDoesNotReadIsReportedOnce)
{
    // The collection has text for many CIDs, but /W names 34 alone, and one glyph record comes of
    // it: a record takes a width from /W and a text.
    CFontFile file({Type0("/Identity-H", " /ToUnicode 7 0 R"), CIDFont(" /W [34 [500]]", "Japan1"), Descriptor,
                    Stream(" /Filter /NoSuchFilter", "xx")});
    const auto font = file.Composite(4);
    ASSERT_EQ(font->GetGlyphRecordCount(), 1);
    EXPECT_EQ(font->GetGlyphRecord(0).Text.Std(), u"A");
    // The record carries the text of its code, so the unreadable stream matters to it as well as
    // to the font itself. The failure has to be remembered, or a further attempt would add a
    // second warning.
    EXPECT_EQ(Count(file.Warnings(), "MSG_QUILLON_UNREADABLE_TOUNICODE"), 1u);
}

TEST(CompositeFont, AStandardFontsUnreadableToUnicodeIsReportedOnceToo)
{
    // The same rule in a standard font that has widths of its own.
    CFontFile file({"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 /LastChar 65 /Widths [500]"
                    " /ToUnicode 5 0 R >>",
                    Stream(" /Filter /NoSuchFilter", "xx")});
    PdfFonts::CPdfDocumentFontSet set(&file.Pdf());
    const Tsl::CPtr<AT::CFontDictImpl> dictionary =
        file.Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<AT::CFontDictImpl>(file.Object(4).Get());
    // The set hands out a plain pointer, so the test uses the font while the set is still in
    // scope.
    PdfFonts::IPdfFont* font = set.GetFontForDictionary(dictionary.Get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(dynamic_cast<PdfFonts::CPdfFontImpl*>(font)->GetFontKind(), PdfFonts::FontKind_StandardType1);
    EXPECT_EQ(font->CodeToUnicode(CFontCode(0x41, false)).Std(), u"A");
    EXPECT_EQ(Count(file.Warnings(), "MSG_QUILLON_UNREADABLE_TOUNICODE"), 1u);
}

// Font data that is damaged part of the way: what read before the damage
// stays, the rest falls back, and the document hears of it once.
TEST(CompositeFont, DataDamagedPartWayKeepsWhatReadWithAWarning)
{
    // The second cidrange block promises two ranges and breaks off after the first code of its
    // second. The block before it is complete and must survive: <20> starts at CID 100, so code
    // 0x41 is 100 + 0x21, which is 133, the CID given 450 in the row below.
    const std::string cutShort = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                 "1 begincodespacerange <00> <FF> endcodespacerange\n"
                                 "1 begincidrange <20> <7E> 100 endcidrange\n"
                                 "2 begincidrange <80> <8F> 300 <90>";
    // Two pairs are promised, and the second has no target. The first, <0022> to <005A>, must
    // survive, so code 34 reads "Z" and not the "A" of the collection.
    const std::string toUnicodeCutShort = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                          "1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                          "2 beginbfchar <0022> <005A> <0023> ";
    // Each row names a code whose value stands before the damage in its data. An empty text means
    // that the text is not checked, not that it must be empty.
    struct CRow {
        const char* what;
        std::vector<std::string> objects;
        const char* warning;
        CFontCode code;
        double width;        // of the code
        std::u16string text; // of the code
    };
    // In the first row the list for CIDs 10 and 11 is complete before the string (x) comes where a
    // number or a list belongs, so CID 11 keeps 700. In the second, CID 5 keeps its advance of
    // -1100, given as 1100.
    const CRow rows[] = {
        {"/W with a string among its numbers",
         {Type0("/Identity-H"), CIDFont(" /DW 500 /W [10 [600 700] 20 (x) 30]"), Descriptor},
         "MSG_QUILLON_UNREADABLE_WIDTHS",
         Two(11),
         700.0,
         u""},
        {"/W2 with a string among its numbers",
         {Type0("/Identity-V"), CIDFont(" /W2 [5 [-1100 500 880] 9 (x)]"), Descriptor},
         "MSG_QUILLON_UNREADABLE_WIDTHS",
         Two(5),
         1100.0,
         u""},
        {"an embedded encoding CMap cut short",
         {Type0("7 0 R"), CIDFont(" /W [133 [450]]"), Descriptor, Stream("", cutShort)},
         "MSG_QUILLON_DAMAGED_ENCODING_CMAP",
         CFontCode(0x41, false),
         450.0,
         u""},
        {"a /ToUnicode cut short",
         {Type0("/Identity-H", " /ToUnicode 7 0 R"), CIDFont(" /W [34 [450]]", "Japan1"), Descriptor,
          Stream("", toUnicodeCutShort)},
         "MSG_QUILLON_UNREADABLE_TOUNICODE",
         Two(34),
         450.0,
         u"Z"},
    };
    for (const CRow& row : rows) {
        SCOPED_TRACE(row.what);
        CFontFile file(row.objects);
        const auto font = file.Composite(4);
        ASSERT_TRUE(font->IsUsable());
        EXPECT_EQ(font->GetCodeWidth(row.code), row.width);
        if (!row.text.empty()) {
            EXPECT_EQ(font->CodeToUnicode(row.code).Std(), row.text);
        }
        EXPECT_EQ(Count(file.Warnings(), row.warning), 1u);
        // The expected warning must also be the sole one, so the same damage may not be reported
        // under a second id.
        EXPECT_EQ(file.Warnings().messages.size(), 1u);
    }
}

TEST(CompositeFont, AnUnreadableCIDToGIDMapIsIdentityWithOneWarning)
{
    // Five bytes can't be cut into two-byte glyph numbers, and the second stream can't be decoded
    // at all.
    const std::string bad[] = {Stream("", "12345"), Stream(" /Filter /NoSuchFilter", "xx")};
    for (const std::string& map : bad) {
        SCOPED_TRACE(map);
        CFontFile file({Type0("/Identity-H"), CIDFont(" /CIDToGIDMap 7 0 R"), Descriptor, map});
        const auto font = file.Composite(4);
        std::map<std::int32_t, std::int32_t> glyphs;
        EXPECT_FALSE(font->ReadCIDToGIDMap(glyphs));
        // The repeated read and GetPhysicalFont give the font further chances to report the same
        // map; the count below must stay at one.
        EXPECT_FALSE(font->ReadCIDToGIDMap(glyphs));
        font->GetPhysicalFont();
        EXPECT_EQ(Count(file.Warnings(), "MSG_QUILLON_UNREADABLE_CIDTOGIDMAP"), 1u);
    }
    // No map, or the identity, is no damage.
    CFontFile identity({Type0("/Identity-H"), CIDFont(" /CIDToGIDMap /Identity"), Descriptor});
    std::map<std::int32_t, std::int32_t> glyphs;
    // False here means that there is no table to read. It is the empty list of warnings that tells
    // this case from a damaged map.
    EXPECT_FALSE(identity.Composite(4)->ReadCIDToGIDMap(glyphs));
    EXPECT_TRUE(identity.Warnings().messages.empty());
}

TEST(CompositeFont, AnEmbeddedCMapIsDecodedOnce)
{
    // Data that does not inflate is reported by each decoding of it.
    CFontFile file({Type0("7 0 R"), CIDFont(""), Descriptor, Stream(" /Filter /FlateDecode", "no flate data")});
    const auto font = file.Composite(4);
    EXPECT_TRUE(font->IsUsable());
    // The count of this warning is thus the count of decodings: asking for the writing mode and
    // for the mappings in separate passes would make it two.
    EXPECT_EQ(Count(file.Warnings(), "MSG_QUILLON_DAMAGED_STREAM"), 1u);
    EXPECT_EQ(font->GetEncodingCMap(), nullptr);
}

TEST(CompositeFont, AnEmbeddedCMapTooLongToReadIsIdentityWithAWarning)
{
    // Run-length data that decodes to 16 MiB and 128 bytes.
    std::string runs;
    // A length byte of 0x81, 129, repeats the next byte 257 - 129 = 128 times. With 131073 such
    // pairs the data is 128 bytes over 16 MiB, while the stream in the file stays near 256 KiB.
    for (int i = 0; i < (16 << 20) / 128 + 1; ++i)
        runs.append("\x81\x00", 2);
    // 0x80 is the end-of-data mark of run-length data.
    runs += "\x80";
    CFontFile file({Type0("7 0 R"), CIDFont(""), Descriptor, Stream(" /Filter /RunLengthDecode", runs)});
    const auto font = file.Composite(4);
    EXPECT_TRUE(font->IsUsable());
    EXPECT_EQ(font->GetEncodingCMap(), nullptr);
    EXPECT_EQ(font->CodeToCID(Two(0x1234)), 0x1234);
    EXPECT_EQ(Count(file.Warnings(), "MSG_QUILLON_UNKNOWN_ENCODING_CMAP"), 1u);
}

TEST(CompositeFont, TheWritingModeOfAnEmbeddedCMap)
{
    // The writing mode stands in the program and not in the stream dictionary, so the program has
    // to be read to find it.
    const std::string program = "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                "/WMode 1 def\n1 begincodespacerange <0000> <FFFF> endcodespacerange\n"
                                "1 begincidrange <0000> <FFFF> 0 endcidrange\nendcmap";
    CFontFile file({Type0("7 0 R"), CIDFont(" /W2 [5 [-1100 500 880]]"), Descriptor, Stream("", program)});
    const auto font = file.Composite(4);
    EXPECT_TRUE(font->IsVertical());
    // The cidrange maps each code to the same CID, so code 5 finds the /W2 entry of CID 5. A font
    // taken for horizontal would give the default 1000.
    EXPECT_EQ(font->GetCodeWidth(Two(5)), 1100.0);
    CFontFile horizontal({Type0("7 0 R"), CIDFont(""), Descriptor, Stream("", "/WMode 0 def")});
    EXPECT_FALSE(horizontal.Composite(4)->IsVertical());
}

TEST(CompositeFont, APredefinedCMapGivesTheCIDs)
{
    // /W is keyed by CID, not by code: code 0x41 is 65 but CID 34, and 34 is what has the width
    // 777. The text takes the same path, from the code to CID 34 and on to "A" in the collection.
    CFontFile file({Type0("/UniJIS-UCS2-H"), CIDFont(" /W [34 [777]]", "Japan1"), Descriptor});
    const auto font = file.Composite(4);
    EXPECT_EQ(font->CodeToCID(Two(0x41)), 34);
    EXPECT_EQ(font->GetCodeWidth(Two(0x41)), 777.0);
    EXPECT_EQ(font->CodeToUnicode(Two(0x41)).Std(), u"A");
}

TEST(CompositeFont, AnEmbeddedCMapCutsCodesAndGivesCIDs)
{
    // The codespace has one-byte codes, so the bytes 41 42 are two codes where Identity would see
    // one. The range starts at <20> with CID 100, which makes them CIDs 133 and 134; /W has a
    // width for 133 only, and 134 falls back to 1000.
    const std::string cmap = Stream(" /Type /CMap /CMapName /Test-H /CIDSystemInfo << /Registry (Adobe) /Ordering "
                                    "(Identity) /Supplement 0 >>",
                                    "/CIDInit /ProcSet findresource begin 12 dict begin begincmap\n"
                                    "/CMapName /Test-H def\n"
                                    "1 begincodespacerange\n<00> <FF>\nendcodespacerange\n"
                                    "1 begincidrange\n<20> <7E> 100\nendcidrange\n"
                                    "endcmap CMapName currentdict /CMap defineresource pop end end");
    CFontFile file({Type0("7 0 R"), CIDFont(" /W [133 [450]]"), Descriptor, cmap});
    const auto font = file.Composite(4);
    ASSERT_TRUE(font->IsUsable());
    Tsl::CArray<CFontCode> codes;
    font->SplitToCodes(Bytes({0x41, 0x42}), codes);
    ASSERT_EQ(codes.GetSize(), 2u);
    EXPECT_EQ(font->CodeToCID(codes[0]), 133);
    EXPECT_EQ(font->GetCodeWidth(codes[0]), 450.0);
    EXPECT_EQ(font->GetCodeWidth(codes[1]), 1000.0);
}

TEST(CompositeFont, ReadsTheCIDToGIDMap)
{
    // The map is a row of two-byte glyph numbers, high byte first, indexed by CID: CID 0 has glyph
    // 0, CID 1 glyph 5, CID 2 glyph 0. The length is passed to std::string because the first zero
    // would otherwise end it.
    CFontFile file({Type0("/Identity-H"), CIDFont(" /CIDToGIDMap 7 0 R"), Descriptor,
                    Stream("", std::string("\x00\x00\x00\x05\x00\x00", 6))});
    std::map<std::int32_t, std::int32_t> map;
    EXPECT_TRUE(file.Composite(4)->ReadCIDToGIDMap(map));
    // The equality also checks that CIDs with glyph 0 are left out of the result.
    EXPECT_EQ(map, (std::map<std::int32_t, std::int32_t>{{1, 5}}));
    EXPECT_FALSE(file.Composite(4)->IsCIDToGIDMapIdentity());

    CFontFile odd({Type0("/Identity-H"), CIDFont(" /CIDToGIDMap 7 0 R"), Descriptor, Stream("", "12345")});
    EXPECT_FALSE(odd.Composite(4)->ReadCIDToGIDMap(map));
    CFontFile identity({Type0("/Identity-H"), CIDFont(" /CIDToGIDMap /Identity"), Descriptor});
    // ReadCIDToGIDMap answers false for /Identity as it does for a damaged map;
    // IsCIDToGIDMapIdentity is the call that confirms the identity.
    EXPECT_FALSE(identity.Composite(4)->ReadCIDToGIDMap(map));
    EXPECT_TRUE(identity.Composite(4)->IsCIDToGIDMapIdentity());
}

TEST(CompositeFont, WidthsMeasuredInTheProgramGoThroughTheGlyphMap)
{
    const std::string program = FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf");
    // FileBytes gives an empty string for a missing file. The test then fails and is not skipped,
    // so the machine that runs it needs this font.
    if (program.empty())
        FAIL() << "DejaVu Sans is not installed";
    // The glyphs of "i" and "W" in DejaVu Sans are 76 and 58; CID 1 shows "W"
    // through the map, CID 76 is no CID of the map.
    const std::string map = std::string("\x00\x00\x00\x3A", 4);
    // With /DW -1 and no /W the dictionary gives no width to use, which sends the font to its
    // program. The program takes object 7, so the glyph map is object 8.
    CFontFile file({Type0("/Identity-H"), CIDFont(" /DW -1 /CIDToGIDMap 8 0 R"),
                    "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 -200 1000 900]"
                    " /Ascent 900 /Descent -200 /CapHeight 700 /StemV 80 /ItalicAngle 0 /FontFile2 7 0 R >>",
                    Stream(" /Length1 " + std::to_string(program.size()), program), Stream("", map)});
    const auto font = file.Composite(4);
    ASSERT_TRUE(font->WidthsFromFontProgram());
    const Tsl::CPtr<Fonts::IFont> physical = font->GetPhysicalFont();
    ASSERT_TRUE(physical);
    // The glyph is looked up by its character and not through the map, so the expected width comes
    // by a path independent of the one under test.
    const int w = physical->GetGlyphIndex(u'W', 0);
    Fonts::CGlyphMetrics metrics;
    physical->GetGlyphMetrics(w, metrics);
    const double expected = PdfFonts::ToThousandths(metrics.horizontalAdvance, metrics.unitsPerEm);
    EXPECT_EQ(font->GetCodeWidth(Two(1)), expected);
    // "W" is a wide glyph, so this rules out that both sides agree on zero or on the width of a
    // narrow glyph.
    EXPECT_GT(expected, 900.0);
}

TEST(CompositeFont, WithoutASingleDescendantThereIsNoFont)
{
    // Two descendants, none, a number in the place of a font, and no array. Object 5 is a good
    // CIDFont in each file, so the refusal comes from the entry itself.
    const char* cases[] = {
        "<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding /Identity-H /DescendantFonts [5 0 R 5 0 R] >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding /Identity-H /DescendantFonts [] >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding /Identity-H /DescendantFonts [7] >>",
        "<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding /Identity-H >>",
    };
    for (const char* dictionary : cases) {
        CFontFile file({dictionary, CIDFont(""), Descriptor});
        EXPECT_FALSE(file.Composite(4)->IsUsable()) << dictionary;
        PdfFonts::CPdfDocumentFontSet set(&file.Pdf());
        const Tsl::CPtr<AT::CFontDictImpl> font =
            file.Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<AT::CFontDictImpl>(file.Object(4).Get());
        // The set has to turn an unusable font into a null pointer, so its callers don't get one
        // that can't be read.
        EXPECT_EQ(set.GetFontForDictionary(font.Get()), nullptr) << dictionary;
    }
}

TEST(CompositeFont, AFontWithoutDescriptorOrCIDFontKeepsItsText)
{
    // Readers put a font of their own in the place of a CIDFont without a
    // descriptor, and of none at all when a /ToUnicode gives the text: the
    // font stays, with the widths of /W and /DW (else 1000) and the usual
    // ascent and descent.
    struct TRow {
        const char* what;
        std::vector<std::string> objects;
        std::uint16_t code;
        std::u16string text;
        double width;
        double otherWidth; // of code + 1
    };
    // The dictionary is left open here; each row adds its own widths and the closing brackets.
    const std::string noDescriptor = "<< /Type /Font /Subtype /CIDFontType0 /BaseFont /Base /CIDSystemInfo << "
                                     "/Registry (Adobe) /Ordering (Japan1) /Supplement 2 >>";
    // Without a descriptor the later objects move up: the /ToUnicode is object 6 in the third row
    // and 5 in the last, which has no CIDFont either. In the first row code 34 has 500 from /W,
    // and code 35 takes the /DW of 900.
    const TRow rows[] = {
        {"a collection font without descriptor",
         {Type0("/Identity-H"), noDescriptor + " /DW 900 /W [34 [500]] >>"},
         34,
         u"A",
         500.0,
         900.0},
        {"a collection font without descriptor or widths",
         {Type0("/Identity-H"), noDescriptor + " >>"},
         34,
         u"A",
         1000.0,
         1000.0},
        {"a font without descriptor through its /ToUnicode",
         {Type0("/Identity-H", " /ToUnicode 6 0 R"), "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Base >>",
          ToUnicode("<0003> <0048>", 1)},
         3,
         u"H",
         1000.0,
         1000.0},
        {"no CIDFont but a /ToUnicode",
         {"<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding /Identity-H /DescendantFonts [null] /ToUnicode 5 0 "
          "R >>",
          ToUnicode("<0003> <0048>", 1)},
         3,
         u"H",
         1000.0,
         1000.0},
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(row.what);
        CFontFile file(row.objects);
        const auto composite = file.Composite(4);
        ASSERT_TRUE(composite->IsUsable());
        ASSERT_NE(composite->GetMetrics(), nullptr);
        // There is no descriptor to read these from, so the signs are checked and not exact
        // values.
        EXPECT_GT(composite->GetMetrics()->GetAscent(), 0.0);
        EXPECT_LT(composite->GetMetrics()->GetDescent(), 0.0);
        PdfFonts::CPdfDocumentFontSet set(&file.Pdf());
        const Tsl::CPtr<AT::CFontDictImpl> dictionary =
            file.Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<AT::CFontDictImpl>(file.Object(4).Get());
        PdfFonts::IPdfFont* font = set.GetFontForDictionary(dictionary.Get());
        ASSERT_NE(font, nullptr);
        EXPECT_EQ(font->CodeToUnicode(Two(row.code)).Std(), row.text);
        EXPECT_EQ(font->GetCodeWidth(Two(row.code)), row.width);
        EXPECT_EQ(font->GetCodeWidth(Two(static_cast<std::uint16_t>(row.code + 1))), row.otherWidth);
        EXPECT_FALSE(font->IsEmbedded());
        Tsl::CArray<CFontCode> codes;
        // The codes of the rows are below 256, so a zero high byte and the code itself make the
        // two bytes: 34 is 00 22.
        EXPECT_TRUE(font->SplitToCodes(Bytes({0x00, static_cast<unsigned char>(row.code)}), codes));
    }
    // Without a CIDFont and without a /ToUnicode there is nothing to read: no font.
    CFontFile none({"<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding /Identity-H /DescendantFonts [null] >>"});
    EXPECT_FALSE(none.Composite(4)->IsUsable());
}

TEST(CompositeFont, TheDocumentFontSetMakesIt)
{
    CFontFile file({Type0("/Identity-H"), CIDFont(" /W [1 [321]]"), Descriptor});
    PdfFonts::CPdfDocumentFontSet set(&file.Pdf());
    // The dictionary is typed as a general font, not as Type0, so the set has to find out from its
    // contents that a composite font is wanted.
    const Tsl::CPtr<AT::CFontDictImpl> dictionary =
        file.Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<AT::CFontDictImpl>(file.Object(4).Get());
    PdfFonts::IPdfFont* font = set.GetFontForDictionary(dictionary.Get());
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->GetCodeWidth(Two(1)), 321.0);
    EXPECT_FALSE(font->IsEmbedded());
    EXPECT_EQ(dynamic_cast<PdfFonts::CCompositeFont*>(font)->GetFontKind(), PdfFonts::FontKind_Composite);
}

TEST(CompositeFont, ReadingAFontChangesNothingInTheFile)
{
    // A direct descendant stays direct and no absent key is stored.
    CFontFile file({"<< /Type /Font /Subtype /Type0 /BaseFont /B /Encoding /Identity-V /DescendantFonts [<< /Type "
                    "/Font /Subtype /CIDFontType0 /BaseFont /B /CIDSystemInfo << /Registry (Adobe) /Ordering "
                    "(Identity) /Supplement 0 >> /FontDescriptor 5 0 R >>] >>",
                    Descriptor});
    // Taken before the font is made, since initialising it already reads the dictionary.
    const std::string before = file.Text(4);
    const auto font = file.Composite(4);
    ASSERT_TRUE(font->IsUsable());
    EXPECT_EQ(font->GetCodeWidth(Two(9)), 1000.0);
    // These calls reach for entries that the file lacks, such as an embedded program; their
    // results don't matter, only that asking stores nothing.
    font->GetEmbeddedFontStream();
    font->GetPhysicalFont();
    EXPECT_EQ(file.Text(4), before);
    // Had the direct CIDFont been turned into an object of its own, it would have taken the next
    // free number, 6.
    EXPECT_EQ(file.Pdf().GetObjectsManager().GetObject(6, 0), nullptr);
}

} // namespace
