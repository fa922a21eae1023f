// The descendant font object over a CIDFont dictionary (/W and /W2 read into
// and written from width records, /DW, /DW2, the base font name) and the CID
// width writer (the most frequent width as /DW, the rest compacted in /W).
#include "CompositeFontSupport.h"

#include "Fonts/CidFontWidthWriter.h"
#include "ErrorTestSupport.h"
#include "Fonts/DescendantFontObject.h"
#include "TypifiedTestSupport.h"
#include "Typified.FontDescriptorDict.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace CompositeFontTest;
using CWidthRecord = PdfFonts::CCidFontWidthWriter::CWidthRecord;

// Vx and Vy are printed only when one of them is not 0, so a horizontal record reads {1,1,500} and
// a vertical one {5,5,1000,500,880}. No records give an empty string, which the cases below use as
// the expected text for "nothing read".
std::string Records(const Tsl::CArray<CWidthRecord>& records)
{
    std::ostringstream out;
    for (const CWidthRecord& r : records) {
        out << "{" << r.First << "," << r.Last << "," << r.Width;
        if (r.Vx != 0 || r.Vy != 0)
            out << "," << r.Vx << "," << r.Vy;
        out << "}";
    }
    return out.str();
}

// A file whose object 4 is a CIDFont with the entries given.
struct CCIDFontFile {
    // The entries are pasted straight after the base font name, so a non-empty string must begin
    // with a space, or its first key would run into /Base.
    explicit CCIDFontFile(const std::string& entries)
        : file({"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Base" + entries + " >>"})
    {
    }
    // Each call makes a new object over the same dictionary. A value set through one is seen
    // through the next because it lives in the dictionary, which DefaultWidths relies on.
    Tsl::CPtr<Quillon::IDescendantFontObject> Object() const
    {
        return Quillon::CDescendantFontObject::Create(file.CIDFontDict(4).Get());
    }
    CFontFile file;
};

TEST(DescendantFontObject, IsCreatedByItsRegisteredName)
{
    EXPECT_TRUE(TypifiedTest::CreatesClass<Quillon::IDescendantFontObject>(u"Varnet.IDescendantFontObject"));
}

TEST(DescendantFontObject, ReadsWidthArrays)
{
    // The result and the records are checked apart, since a read that fails may still leave the
    // records it had made before the damage.
    struct CCase {
        const char* entries;
        bool vertical;
        bool ok;
        const char* records;
    };
    // A list gives one record for each width, counting up from its first CID: 1 [500 600] becomes
    // CIDs 1 and 2. Three plain numbers give one record for the whole range. In /W2 the advance
    // changes sign, -1000 being read as 1000. Widths may be fractions and round half away from
    // zero, 500.5 to 501 and -500.5 to -501, but a fractional CID such as 1.5 fails. A trailing 7
    // with nothing after it fails too, yet the record of CID 1 stays.
    const CCase cases[] = {
        {" /W [1 [500 600] 10 20 1000]", false, true, "{1,1,500}{2,2,600}{10,20,1000}"},
        {" /W2 [5 [-1000 500 880 -900 500 880]]", true, true, "{5,5,1000,500,880}{6,6,900,500,880}"},
        {" /W2 [5 10 -1000 500 880]", true, true, "{5,10,1000,500,880}"},
        {" /W [1 [500] 7]", false, false, "{1,1,500}"},
        {" /W [1.5 [500]]", false, false, ""},
        {" /W [1]", false, false, ""},
        {" /W []", false, true, ""},
        {" /W [1 2 500.5]", false, true, "{1,2,501}"},
        {" /W [1 2 -500.5]", false, true, "{1,2,-501}"},
        {" /W [1 2]", false, false, ""},
        {" /W2 [5 [-1000 500]]", true, false, ""},
        {"", false, true, ""},
    };
    for (const CCase& c : cases) {
        CCIDFontFile file(c.entries);
        const std::string before = file.file.Text(4);
        Tsl::CArray<CWidthRecord> records;
        // A record is put in beforehand to show that reading replaces the contents of the array:
        // were it appended to, the cases that expect an empty string would show {99,99,1}.
        records.Add(CWidthRecord{99, 99, 1, 0, 0});
        const bool ok = c.vertical ? file.Object()->ReadW2(records) : file.Object()->ReadW(records);
        EXPECT_EQ(ok, c.ok) << c.entries;
        EXPECT_EQ(Records(records), c.records) << c.entries;
        // Reading stores nothing, not even an empty array under an absent key.
        EXPECT_EQ(file.file.Text(4), before) << c.entries;
    }
}

TEST(DescendantFontObject, WritesWidthArrays)
{
    struct CCase {
        std::vector<CWidthRecord> records;
        bool vertical;
        const char* expected;
    };
    // Records of one CID each are joined into a list while their CIDs follow on, so 1, 2, 3 become
    // 1 [500 600 600], and a gap starts a new list, as with 1 and 3. A record that spans several
    // CIDs is written as first, last, width. Equal widths of neighbours are not merged into a
    // range here: that is left to whoever builds the records. Vertical advances are written
    // negated.
    const CCase cases[] = {
        {{{1, 1, 500}, {2, 2, 600}, {3, 3, 600}, {10, 20, 1000}, {30, 30, 700}},
         false,
         "/W [1 [500 600 600] 10 20 1000 30 [700]]"},
        {{{1, 1, 500}, {3, 3, 500}}, false, "/W [1 [500] 3 [500]]"},
        {{{5, 5, 1000, 500, 880}}, true, "/W2 [5 [-1000 500 880]]"},
        {{{5, 9, 1000, 500, 880}}, true, "/W2 [5 9 -1000 500 880]"},
    };
    for (const CCase& c : cases) {
        // Both arrays are there from the start with other contents, so a write has to replace the
        // old array and not add to it.
        CCIDFontFile file(" /W [0 [1]] /W2 [0 [1 2 3]]");
        Tsl::CArray<CWidthRecord> records;
        for (const CWidthRecord& r : c.records)
            records.Add(r);
        const Tsl::CPtr<Quillon::IDescendantFontObject> object = file.Object();
        if (c.vertical)
            object->WriteW2(records);
        else
            object->WriteW(records);
        EXPECT_TRUE(HasEntry(file.file.Text(4), c.expected)) << file.file.Text(4);
        // Read back, the records are the same.
        Tsl::CArray<CWidthRecord> read;
        // The round trip holds record for record because a list reads back as single CIDs and a
        // range as one record. It would break if writing merged 2 and 3, which share the width
        // 600, into one record.
        EXPECT_TRUE(c.vertical ? object->ReadW2(read) : object->ReadW(read));
        EXPECT_EQ(Records(read), Records(records));
    }
}

TEST(DescendantFontObject, NoRecordsRemoveTheArray)
{
    CCIDFontFile file(" /W [1 [500]]");
    const Tsl::CPtr<Quillon::IDescendantFontObject> object = file.Object();
    object->WriteW(Tsl::CArray<CWidthRecord>());
    EXPECT_FALSE(HasEntry(file.file.Text(4), "/W[")) << file.file.Text(4);
    Tsl::CArray<CWidthRecord> read;
    // An absent /W is a successful read of no records, not a failure. The check after it makes
    // sure that this read did not put an empty array back.
    EXPECT_TRUE(object->ReadW(read));
    EXPECT_EQ(read.GetSize(), 0u);
    EXPECT_FALSE(HasEntry(file.file.Text(4), "/W["));
}

// Records must come in ascending order of CID. Here 3 comes before 1, which counts as an error of
// the caller and raises an internal error.
TEST(DescendantFontObject, RecordsOutOfOrderAreRefused)
{
    CCIDFontFile file("");
    Tsl::CArray<CWidthRecord> records;
    records.Add(CWidthRecord{3, 3, 500, 0, 0});
    records.Add(CWidthRecord{1, 1, 500, 0, 0});
    ErrorTest::ExpectInternalError([&] { file.Object()->WriteW(records); });
}

TEST(DescendantFontObject, DefaultWidths)
{
    {
        // Without the keys the values are those the PDF format gives: /DW 1000 and /DW2 [880
        // -1000]. The advance is handed out as positive 1000, the same sign change as in the /W2
        // records.
        CCIDFontFile file("");
        EXPECT_EQ(file.Object()->GetDW(), 1000);
        std::int32_t vy = 0, advance = 0;
        file.Object()->GetDW2(vy, advance);
        EXPECT_EQ(vy, 880);
        EXPECT_EQ(advance, 1000);
    }
    {
        // A /DW of 0 is a real value and must not be taken for a missing key. A /DW2 with one
        // number instead of two still yields both values, the advance being the default 1000.
        CCIDFontFile file(" /DW 0 /DW2 [880]");
        EXPECT_EQ(file.Object()->GetDW(), 0);
        std::int32_t vy = 0, advance = 0;
        file.Object()->GetDW2(vy, advance);
        EXPECT_EQ(vy, 880);
        EXPECT_EQ(advance, 1000);
        // Setting values equal to the defaults still writes the entry out in full, and the
        // positive advance 1000 is stored as -1000.
        file.Object()->SetDW2(880, 1000);
        EXPECT_TRUE(HasEntry(file.file.Text(4), "/DW2 [880 -1000]")) << file.file.Text(4);
        file.Object()->SetDW2(900, 1100);
        file.Object()->GetDW2(vy, advance);
        EXPECT_EQ(vy, 900);
        EXPECT_EQ(advance, 1100);
    }
}

TEST(DescendantFontObject, BaseFontKeepsTheDescriptorNameInStep)
{
    // The second dictionary becomes object 5, which is what the /FontDescriptor reference in
    // object 4 points to.
    CFontFile file({"<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Old /FontDescriptor 5 0 R >>",
                    "<< /Type /FontDescriptor /FontName /Old /Flags 32 >>"});
    const Tsl::CPtr<Quillon::IDescendantFontObject> object =
        Quillon::CDescendantFontObject::Create(file.CIDFontDict(4).Get());
    // Spaces in the name become underscores before it is stored, and the same result goes to both
    // dictionaries. GetBaseFont therefore returns Arial_Bold_MT, not the string that was passed
    // in.
    object->SetBaseFont(Tsl::CString("Arial Bold MT"));
    EXPECT_TRUE(HasEntry(file.Text(4), "/BaseFont /Arial_Bold_MT")) << file.Text(4);
    EXPECT_TRUE(HasEntry(file.Text(5), "/FontName /Arial_Bold_MT")) << file.Text(5);
    EXPECT_EQ(object->GetBaseFont(), Tsl::CString("Arial_Bold_MT"));
}

TEST(DescendantFontObject, AttachTwiceIsRefused)
{
    CCIDFontFile file("");
    const Tsl::CPtr<Quillon::IDescendantFontObject> object = file.Object();
    // Create has already bound the object to its dictionary, so attaching again is refused even
    // though it is the same dictionary.
    ErrorTest::ExpectInternalError([&] { object->Attach(file.file.CIDFontDict(4).Get()); });
}

// -- the CID width writer ---------------------------------------------------

struct CWriterCase {
    const char* name;
    // The pairs are added in the order given, which need not ascend: the case "a range" adds 10 to
    // 12 before 1 to 5.
    std::vector<std::pair<int, int>> cidWidths; // CID, width (the glyph is the CID)
    const char* dw;
    const char* w; // "" when /W must be absent
};

TEST(CidFontWidthWriter, WritesTheMostFrequentWidthAndTheRest)
{
    // In "a range" 500 occurs five times and 700 three times, so 500 becomes /DW and only CIDs 10
    // to 12 are left for /W. A run of equal widths is compacted to first, last, width, while a
    // lone CID is written as a list, 3 [600]. With nothing added /DW is 0 and /W goes away.
    const CWriterCase cases[] = {
        {"one other", {{1, 500}, {2, 500}, {3, 600}}, "/DW 500", "/W [3 [600]]"},
        {"a tie goes to the smaller", {{1, 600}, {2, 500}}, "/DW 500", "/W [1 [600]]"},
        {"a range", {{10, 700}, {11, 700}, {12, 700}, {1, 500}, {2, 500}, {3, 500}, {4, 500}, {5, 500}},
         "/DW 500", "/W [10 12 700]"},
        {"ranges apart", {{1, 500}, {2, 600}, {3, 600}, {7, 500}, {8, 500}}, "/DW 500", "/W [2 3 600]"},
        {"nothing added", {}, "/DW 0", ""},
    };
    for (const CWriterCase& c : cases) {
        // The old /W and a /DW of 7, which no case expects, show that Write replaces or removes
        // what the dictionary held.
        CCIDFontFile file(" /W [0 [1]] /DW 7");
        Tsl::CPtr<CGlyphTableFont> font(new CGlyphTableFont(1000));
        for (const auto& [cid, width] : c.cidWidths)
            font->glyphs[cid].advance = width;
        PdfFonts::CCidFontWidthWriter writer(file.file.CIDFontDict(4).Get(), font.Get(), false);
        for (const auto& [cid, width] : c.cidWidths)
            writer.AddWidth(cid, cid);
        writer.Write();
        const std::string text = file.file.Text(4);
        EXPECT_TRUE(HasEntry(text, c.dw)) << c.name << ": " << text;
        // An empty expected string means that the array has to be gone, not merely that nothing is
        // checked.
        if (*c.w)
            EXPECT_TRUE(HasEntry(text, c.w)) << c.name << ": " << text;
        else
            EXPECT_FALSE(HasEntry(text, "/W[")) << c.name << ": " << text;
    }
}

TEST(CidFontWidthWriter, FirstGlyphOfACidCountsAndFailedGlyphsGetNoRecord)
{
    CCIDFontFile file("");
    Tsl::CPtr<CGlyphTableFont> font(new CGlyphTableFont(1000));
    font->glyphs[1].advance = 500;
    font->glyphs[2].advance = 900;
    font->glyphs[3].advance = 500;
    PdfFonts::CCidFontWidthWriter writer(file.file.CIDFontDict(4).Get(), font.Get(), false);
    writer.AddWidth(1, 1);
    writer.AddWidth(1, 2); // ignored
    // Glyph 77 is not in the font's table. CID 5 is still remembered as added, so the next call
    // with the good glyph 3 changes nothing: HasCID(5) is true although no record exists for it.
    writer.AddWidth(5, 77); // no metrics: no record
    writer.AddWidth(5, 3);  // the CID was added: ignored too
    writer.AddWidth(6, 3);
    EXPECT_EQ(Records(writer.GetHorizontalRecords()), "{1,1,500}{6,6,500}");
    EXPECT_TRUE(writer.HasCID(5));
    // A negative glyph index is an error of the caller, unlike a glyph without metrics, which is
    // passed over quietly.
    ErrorTest::ExpectInternalError([&] { writer.AddWidth(7, -1); });
}

TEST(CidFontWidthWriter, ScalesRoundingHalfAwayFromZero)
{
    // The value is scaled to 1000 units per em: 1229 * 1000 / 2048 is about 600.1 and gives 600. 1
    // of 2000 is exactly 0.5 and gives 1, and its negative gives -1, so the sign does not affect
    // the size of the result.
    EXPECT_EQ(PdfFonts::CCidFontWidthWriter::Scale(1229, 2048), 600);
    EXPECT_EQ(PdfFonts::CCidFontWidthWriter::Scale(-1, 1000), -1);
    EXPECT_EQ(PdfFonts::CCidFontWidthWriter::Scale(1, 2000), 1);
    EXPECT_EQ(PdfFonts::CCidFontWidthWriter::Scale(-1, 2000), -1);
    // Units per em 0 divide by nothing: read as 1000.
    EXPECT_EQ(PdfFonts::CCidFontWidthWriter::Scale(500, 0), 500);
}

TEST(CidFontWidthWriter, VerticalMetricsGoToDW2AndW2)
{
    CCIDFontFile file("");
    Tsl::CPtr<CGlyphTableFont> font(new CGlyphTableFont(1000));
    // Glyphs whose vx is half their width, as a reader takes it where /W2
    // gives none: the default stands for them, whatever their width.
    for (int cid = 1; cid <= 3; ++cid)
        font->glyphs[cid] = {500, 1000, 250, 880};
    // Width 600 with vx 300 also follows the half-width rule, so this CID needs no /W2 entry
    // although its vx differs from that of CIDs 1 to 3.
    font->glyphs[6] = {600, 1000, 300, 880};
    font->glyphs[4] = {500, 1200, 250, 880};
    // The default's advance and vy, but a vx of its own.
    font->glyphs[5] = {500, 1000, 0, 880};
    // Neighbours of one advance and vy, each with its own vx: no range.
    font->glyphs[7] = {500, 1000, 100, 700};
    font->glyphs[8] = {600, 1000, 120, 700};
    PdfFonts::CCidFontWidthWriter writer(file.file.CIDFontDict(4).Get(), font.Get(), true);
    for (int cid : {1, 2, 3, 6})
        writer.AddWidth(cid, cid);
    writer.Write();
    std::string text = file.file.Text(4);
    EXPECT_TRUE(HasEntry(text, "/DW2 [880 -1000]")) << text;
    EXPECT_FALSE(HasEntry(text, "/W2")) << text;
    // More CIDs may be added after a Write. The default stays 880 and 1000, still held by four
    // CIDs. 4 and 5 follow on and share one list, and 7 and 8 share another: 4 differs in its
    // advance, 5 in its vx, 7 and 8 in their vy.
    for (int cid : {4, 5, 7, 8})
        writer.AddWidth(cid, cid);
    writer.Write();
    text = file.file.Text(4);
    EXPECT_TRUE(HasEntry(text, "/W2 [4 [-1200 250 880 -1000 0 880] 7 [-1000 100 700 -1000 120 700]]")) << text;
}

TEST(CidFontWidthWriter, WritingAgainWritesTheSame)
{
    // The records are kept as added: a write that is retried (after a
    // failure, or again) gives the same /DW and /W.
    CCIDFontFile file("");
    Tsl::CPtr<CGlyphTableFont> font(new CGlyphTableFont(1000));
    font->glyphs[1].advance = 500;
    font->glyphs[2].advance = 500;
    font->glyphs[3].advance = 600;
    PdfFonts::CCidFontWidthWriter writer(file.file.CIDFontDict(4).Get(), font.Get(), false);
    // The CIDs are added from 3 down to 1, so the output must not depend on the order of adding.
    for (int cid = 3; cid >= 1; --cid)
        writer.AddWidth(cid, cid);
    writer.Write();
    const std::string first = file.file.Text(4);
    // If the first Write dropped the records covered by /DW 500, the second would see only the 600
    // of CID 3 and write that as the default.
    writer.Write();
    EXPECT_EQ(file.file.Text(4), first);
    EXPECT_TRUE(HasEntry(first, "/DW 500")) << first;
    EXPECT_TRUE(HasEntry(first, "/W [3 [600]]")) << first;
}

} // namespace
