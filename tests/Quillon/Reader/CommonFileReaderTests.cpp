// The common file reader: the header and the end of the file, the chain of
// classic tables and cross-reference streams, which entry wins, the repair by
// scanning, trailer lookups and crypt filters, each on a small file written
// here with its offsets computed.
#include "FileReaderTestSupport.h"
#include "Streams/ReadImageStreamCreator.h"
#include "PdfTextBuilder.h"
#include "Base/QuillonMessages.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using namespace Quillon;
using QuillonTest::At;
using QuillonTest::CheckErrorOf;
using QuillonTest::CPdfTextBuilder;
using QuillonTest::CReading;
using QuillonTest::DescribeItems;
using QuillonTest::InStream;
using QuillonTest::TXrefRow;

namespace {

// The text CheckErrorOf returns for a general file error. The same error heard through the
// callback carries "2 " in front, so tests that go through ReadItems expect "failed: 2 " followed
// by this text.
const std::string InvalidFile = "ERR_QUILLON_INVALID_FILE MSG_QUILLON_GENERAL_ERROR";

// A small document of three objects with a classic table.
CPdfTextBuilder ThreeObjects(const std::string& version = "1.4", const std::string& before = "")
{
    // The same arguments give the same bytes on each call. Tests rely on that: once their own
    // builder has rewritten an object, they call ThreeObjects() again to learn where the first
    // definition stood.
    CPdfTextBuilder b(version, before);
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R >>");
    return b;
}

// OffsetOf gives the latest definition of an object, so this line of items fits a builder in which
// objects 1 to 3 were each written once. Tests that rewrite an object put their expectation
// together by hand.
std::string ThreeObjectItems(const CPdfTextBuilder& b)
{
    return At(1, b.OffsetOf(1)) + " " + At(2, b.OffsetOf(2)) + " " + At(3, b.OffsetOf(3));
}

// The items of a full read (repair allowed), or "failed: <errors>".
std::string ReadItems(const std::string& text, bool allowRepair = true)
{
    CReading reading(text);
    // The parameter object is the one the reader was built with, so the setting has to be made
    // before Read() starts.
    reading.params->SetAllowRepair(allowRepair);
    if (!reading.reader.Read()) {
        // The errors are joined without a separator. A caller that cares only about the failure
        // compares the first eight characters, "failed: ".
        std::string errors;
        for (const std::string& error : reading.callback->errors)
            errors += error;
        return "failed: " + errors;
    }
    return DescribeItems(reading.reader.GetItems());
}

// ---- The header

struct THeaderCase {
    const char* name;
    std::string text;
    // Also tells the loop which way to go: for a value below 0 the version is not looked at, so
    // those rows carry 0 there.
    std::int64_t headerOffset; // -1: a file error
    std::int32_t version;
};

// The offset reported is that of the line's prefix and not of the "PDF-" marker. In the PostScript
// case the marker stands 15 bytes after "%!PS", yet the offset is 0. A distance of 34 bytes,
// "%PDF" and 30 spaces, is too much, and so is a marker behind 1100 spaces.
TEST(CCommonFileReader, ReadHeaderFindsTheMarkerAndTheVersion)
{
    const THeaderCase cases[] = {
        {"plain", "%PDF-1.4\n", 0, PdfVersion_1_4},
        {"bytes before the header", "garbage\n%PDF-1.6\n", 8, PdfVersion_1_6},
        {"PostScript comment", "%!PS-Adobe-3.0 PDF-1.3\n", 0, PdfVersion_1_3},
        {"1.7", "%PDF-1.7", 0, PdfVersion_1_7},
        {"1.9 reads as 1.7", "%PDF-1.9\n", 0, PdfVersion_1_7},
        {"2.0", "%PDF-2.0\n", 0, PdfVersion_2_0},
        {"2.1", "%PDF-2.1\n", -1, 0},
        {"3.0", "%PDF-3.0\n", -1, 0},
        {"0.9", "%PDF-0.9\n", -1, 0},
        {"minor not a digit", "%PDF-1.x\n", -1, 0},
        {"cut after the major digit", "%PDF-1", -1, 0},
        {"cut after the prefix", "%PDF-", -1, 0},
        {"no marker", "hello world\n", -1, 0},
        {"empty file", "", -1, 0},
        {"marker past the first kilobyte", std::string(1100, ' ') + "%PDF-1.4\n", -1, 0},
        {"prefix too far from the marker", "%PDF" + std::string(30, ' ') + "PDF-1.4\n", -1, 0},
    };
    for (const THeaderCase& c : cases) {
        SCOPED_TRACE(c.name);
        CReading reading(c.text);
        // ReadHeader reports damage by raising an error, which CheckErrorOf turns into text;
        // "none" means the call came back normally. The offset and version are read from the
        // reader afterwards, as the call returns neither.
        const std::string error = CheckErrorOf([&] { reading.reader.ReadHeader(); });
        if (c.headerOffset < 0) {
            EXPECT_EQ(error, InvalidFile);
            continue;
        }
        EXPECT_EQ(error, "none");
        EXPECT_EQ(reading.reader.GetHeaderOffset(), c.headerOffset);
        EXPECT_EQ(reading.reader.GetVersion(), c.version);
    }
}

// Version 1.0 maps to 0, so 0 is a valid result and failure has to be tested as -1. A minor digit
// above 7 is taken as 1.7, which lets a file that claims 1.8 be read, while 2.0 follows directly
// as 8 and 2.1 is refused.
TEST(CCommonFileReader, VersionFromDigitsCoversTheKnownVersions)
{
    EXPECT_EQ(CCommonFileReader::VersionFromDigits(1, 0), 0);
    EXPECT_EQ(CCommonFileReader::VersionFromDigits(1, 6), 6);
    EXPECT_EQ(CCommonFileReader::VersionFromDigits(1, 8), 7);
    EXPECT_EQ(CCommonFileReader::VersionFromDigits(2, 0), 8);
    EXPECT_EQ(CCommonFileReader::VersionFromDigits(2, 1), -1);
    EXPECT_EQ(CCommonFileReader::VersionFromDigits(9, 9), -1);
}

// ---- A whole read

TEST(CCommonFileReader, ReadsAClassicFileIntoOneItemPerObject)
{
    // The 23 bytes of junk make the header offset differ from 0, so the comparison with
    // b.HeaderOffset() below tests a real value. The same text shows that offsets and junk
    // together still lead to the right items.
    CPdfTextBuilder b = ThreeObjects("1.5", "junk before the header\n");
    b.Table("/Size 4 /Root 1 0 R").StartXref();
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_EQ(DescribeItems(reading.reader.GetItems()), ThreeObjectItems(b));
    EXPECT_EQ(reading.document->GetHeaderOffset(), b.HeaderOffset());
    EXPECT_EQ(reading.document->GetVersion(), PdfVersion_1_5);
    EXPECT_EQ(reading.document->GetLastXrefOffset(), b.XrefOffset(0));
    EXPECT_EQ(reading.document->GetSourceFile(), &reading.file);
    EXPECT_FALSE(reading.document->IsLinearized());
    EXPECT_FALSE(reading.document->HasXrefStreams());
    // The items have been handed to the document's object manager, one for each of the three
    // objects, and wait there unloaded.
    EXPECT_EQ(reading.document->GetObjectsManager().GetPendingItemCount(), 3u);
    // The recorded flag is false for a plain read and true for one made by the repair. A single
    // false therefore proves that the file was read at the first attempt, without a scan.
    EXPECT_EQ(reading.reader.trailerInfoCalls, std::vector<bool>{false});
    // The final check runs once for a file with a classic table. Compare the test of
    // cross-reference streams below, where the count stays 0.
    EXPECT_EQ(reading.reader.documentChecks, 1);
    EXPECT_TRUE(reading.callback->warnings.empty());
    EXPECT_FALSE(reading.reader.GetEncryptedFlag());
}

TEST(CCommonFileReader, TheLinearisationDictionaryIsRecognised)
{
    // The dictionary has to be in the first object of the file, here object 1, while the catalog
    // is object 2. The /L entry claims 1000 bytes, which this short file does not have, so
    // recognition does not depend on the length being right.
    CPdfTextBuilder b("1.6");
    b.Object(1, "<< /Linearized 1 /L 1000 >>").Object(2, "<< /Type /Catalog >>").Table("/Size 3 /Root 2 0 R");
    b.StartXref();
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_TRUE(reading.document->IsLinearized());
    EXPECT_TRUE(reading.reader.IsLinearizedFile());
}

// Damage in the first object only says the file is not linearised: the
// object need not be used at all, and the read goes on (the final check,
// which loads it, may still call for the repair).
TEST(CCommonFileReader, DamageInTheFirstObjectMeansNotLinearised)
{
    // Within the first kilobyte, which is all the probe reads.
    const std::string deep = std::string(600, '[') + std::string(600, ']');
    // The 600th opening bracket falls well before byte 1024 in both cases: the header, the object
    // header and the start of the dictionary take about 40 bytes. The probe thus meets the nesting
    // itself and not merely the end of its kilobyte.
    const struct {
        const char* name;
        std::string first;
    } cases[] = {
        {"arrays nested beyond the bound in the dictionary", "<< /Linearized 1 /Deep " + deep + " >>"},
        {"arrays nested beyond the bound", deep},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CPdfTextBuilder b("1.6");
        b.Object(1, c.first).Object(2, "<< /Type /Catalog >>").Table("/Size 3 /Root 2 0 R");
        b.StartXref();
        CReading reading(b.Text());
        // The test for an empty list matters: errors[0] on an empty vector would be undefined, and
        // the message is built only when the read has failed.
        ASSERT_TRUE(reading.reader.Read()) << (reading.callback->errors.empty() ? "" : reading.callback->errors[0]);
        EXPECT_FALSE(reading.reader.IsLinearizedFile());
        EXPECT_FALSE(reading.document->IsLinearized());
    }
}

// ---- The end of the file

struct TEndCase {
    const char* name;
    std::string tail;     // after the objects and the table
    bool found;           // the newest section is reached without repair
    const char* warnings; // the messages heard, space-separated
};

// Each tail is appended to the same objects and table, so the expected items are equal in all
// cases and what varies is the way to them: by the offset, by a search for the table, or by the
// repair. Only a startxref without a number ends in the repair; a wrong number costs a warning.
TEST(CCommonFileReader, TheNewestSectionIsFoundFromTheEndOfTheFile)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Table("/Size 4 /Root 1 0 R");
    // Taken once the table is written, since the tails repeat this number. Nothing in a tail moves
    // the table, as the tails come after it.
    const std::string offset = std::to_string(b.XrefOffset(0));
    const TEndCase cases[] = {
        {"startxref", "startxref\n" + offset + "\n%%EOF\n", true, ""},
        {"marker without a line end", "startxref\n" + offset + "\n%%EOF", true, ""},
        {"startref", "startref\n" + offset + "\n%%EOF\n", true, ""},
        {"no %%EOF", "startxref\n" + offset + "\n", true, "MSG_QUILLON_EOF_NOT_FOUND"},
        {"no startxref: the table is found backwards", "%%EOF\n", true, ""},
        // A table found elsewhere than the offset says is damage the host
        // hears of.
        {"offset a few bytes early", "startxref\n" + std::to_string(b.XrefOffset(0) - 7) + "\n%%EOF\n", true,
         "MSG_QUILLON_CORRUPTED_XREF"},
        {"offset a few bytes late", "startxref\n" + std::to_string(b.XrefOffset(0) + 2) + "\n%%EOF\n", true,
         "MSG_QUILLON_CORRUPTED_XREF"},
        {"offset past the end", "startxref\n99999999\n%%EOF\n", true, "MSG_QUILLON_CORRUPTED_XREF"},
        {"offset of no section", "startxref\n" + std::to_string(b.OffsetOf(2)) + "\n%%EOF\n", true,
         "MSG_QUILLON_CORRUPTED_XREF"},
        {"startxref without a number", "startxref\nxyz\n%%EOF\n", false, ""},
    };
    for (const TEndCase& c : cases) {
        SCOPED_TRACE(c.name);
        CReading reading(b.Text() + c.tail);
        ASSERT_TRUE(reading.reader.Read());
        EXPECT_EQ(DescribeItems(reading.reader.GetItems()), ThreeObjectItems(b));
        // A read without repair keeps the table it read.
        EXPECT_EQ(reading.reader.GetTablesRead().GetSize(), c.found ? 1u : 0u);
        std::string warnings;
        for (const std::string& warning : reading.callback->warnings)
            warnings += (warnings.empty() ? "" : " ") + warning;
        EXPECT_EQ(warnings, c.warnings);
        // An update chains to where the table stands, not to where the file
        // said it stood.
        if (c.found) {
            EXPECT_EQ(reading.document->GetLastXrefOffset(), b.XrefOffset(0));
        }
        // A startxref that misses the table does not count as repaired, because the table's real
        // place is known and kept as the last offset. A Prev that misses its section does count,
        // as a later test shows.
        EXPECT_EQ(reading.document->CheckWhetherRepaired(), !c.found);
    }
}

// The file lacks its %%EOF, which is by itself just a warning. Once the callback answers 1 the
// warning becomes an error: with repair off the read fails, with repair on the scan takes over,
// finds the same three objects and leaves the error list empty.
TEST(CCommonFileReader, AWarningTheCallbackTurnsIntoAnErrorEndsOrRepairsTheRead)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Table("/Size 4 /Root 1 0 R").Raw("startxref\n" + std::to_string(b.XrefOffset(0)) + "\n");
    for (const bool allowRepair : {false, true}) {
        CReading reading(b.Text());
        reading.callback->warningAnswer = 1;
        reading.params->SetAllowRepair(allowRepair);
        EXPECT_EQ(reading.reader.Read(), allowRepair);
        if (allowRepair) {
            EXPECT_EQ(DescribeItems(reading.reader.GetItems()), ThreeObjectItems(b));
            EXPECT_TRUE(reading.callback->errors.empty());
        } else {
            // The error of a warning has no parameter.
            EXPECT_EQ(reading.callback->errors, std::vector<std::string>{"2 ERR_QUILLON_INVALID_FILE"});
        }
        // Both runs hear this warning, for it is the callback's answer to it that makes the error.
        EXPECT_EQ(reading.callback->warnings.front(), "MSG_QUILLON_EOF_NOT_FOUND");
    }
    {
        // Without a callback every warning is silent.
        std::string text = b.Text();
        Tsl::CMemoryFile file(text.data(), static_cast<std::int64_t>(text.size()));
        Tsl::CPtr<QuillonTest::CReaderTestDocument> document = Tsl::MakeObject<QuillonTest::CReaderTestDocument>();
        Tsl::CPtr<IPdfParsingParams> params = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
        // Put together by hand, because CReading always brings a callback and this case needs a
        // null one. The missing %%EOF must then neither fail the read nor be reported.
        QuillonTest::CRecordingReader reader(&file, params.Get(), document.Get(), nullptr);
        EXPECT_TRUE(reader.Read());
        EXPECT_EQ(DescribeItems(reader.GetItems()), ThreeObjectItems(b));
    }
}

// The word "startxref" ends in "xref", so a plain backward search would stop inside it. In the
// first text the table stands at 9 + 10 + 4 = 23, after the header, "startxref\n" and "123\n", and
// a further startxref follows it. In the second text the one "xref" is part of startxref, so the
// search gives -1, while FindStartXref finds the word at 9.
TEST(CCommonFileReader, TheBackwardSearchTakesOnlyAFreeStandingXref)
{
    CReading reading("%PDF-1.4\nstartxref\n123\nxref\n0 1\n0000000000 65535 f \ntrailer<<>>\nstartxref\n9\n");
    EXPECT_EQ(reading.reader.FindXrefBackward(), 23);
    CReading none("%PDF-1.4\nstartxref 12 %%EOF");
    EXPECT_EQ(none.reader.FindXrefBackward(), -1);
    EXPECT_EQ(none.reader.FindStartXref(), 9);
}

// ---- The chain of sections

TEST(CCommonFileReader, AnUpdateReplacesAndDeletesObjectsOfOlderSections)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Table("/Size 4 /Root 1 0 R");
    // Kept now because the second table must name the first in its Prev.
    const std::int64_t first = b.XrefOffset(0);
    b.StartXref();
    // The update rewrites object 2 and deletes object 3.
    b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // A row of just a number is an in-use row at that object's offset. Object 1 is left out and
    // comes from the older table. Object 3 has a free row, which gives no item itself but still
    // decides the number, so the older in-use row cannot bring the object back.
    b.Table("/Size 4 /Root 1 0 R /Prev " + std::to_string(first), {{0, 'f', 0, 65535}, {2}, {3, 'f', 0, 1}});
    b.StartXref();
    EXPECT_EQ(ReadItems(b.Text()), At(1, ThreeObjects().OffsetOf(1)) + " " + At(2, b.OffsetOf(2)));
}

TEST(CCommonFileReader, APrevLoopEndsTheChain)
{
    // The second section's Prev names itself, the first names the second.
    CPdfTextBuilder b = ThreeObjects();
    // Position() before a call to Table() is the place where that table will stand. This is how a
    // table can be given a Prev that names itself.
    const std::int64_t second = b.Position();
    b.Table("/Size 4 /Root 1 0 R /Prev " + std::to_string(second), {{0, 'f', 0, 65535}, {1}, {2}});
    const std::int64_t first = b.Position();
    b.Table("/Size 4 /Root 1 0 R /Prev " + std::to_string(second), {{3}});
    // The offset is passed explicitly so that reading starts at the table written last. The chain
    // runs from there to the other table and then meets that table again, where it stops. Object 3
    // comes from one table, 1 and 2 from the other.
    b.StartXref(first);
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_EQ(DescribeItems(reading.reader.GetItems()), ThreeObjectItems(b));
    // Two sections, each read once; following the loop again would add more.
    EXPECT_EQ(reading.reader.GetTablesRead().GetSize(), 2u);
}

// An older section found elsewhere than the Prev before it says: the newest
// table leads to a place with no section, so an update cannot chain to it
// and lists every object instead.
TEST(CCommonFileReader, APrevThatMissesItsSectionIsDamageAnUpdateDoesNotChainTo)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Table("/Size 4 /Root 1 0 R");
    const std::int64_t first = b.XrefOffset(0);
    b.StartXref();
    b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // The exact offset serves as the control. The other two fall 3 bytes after and 5 bytes before
    // the table, and the older section must still be found, or object 3 would be missing.
    for (const std::int64_t prev : {first, first + 3, first - 5}) {
        SCOPED_TRACE(prev);
        // Each round works on a copy, so that the tables of earlier rounds do not pile up in the
        // file.
        CPdfTextBuilder update = b;
        update.Table("/Size 4 /Root 1 0 R /Prev " + std::to_string(prev), {{0, 'f', 0, 65535}, {2}});
        update.StartXref();
        CReading reading(update.Text());
        ASSERT_TRUE(reading.reader.Read());
        EXPECT_EQ(DescribeItems(reading.reader.GetItems()),
                  At(1, b.OffsetOf(1)) + " " + At(2, update.OffsetOf(2)) + " " + At(3, b.OffsetOf(3)));
        EXPECT_EQ(reading.reader.GetTablesRead().GetSize(), 2u);
        const bool off = prev != first;
        EXPECT_EQ(reading.callback->warnings,
                  off ? std::vector<std::string>{"MSG_QUILLON_CORRUPTED_XREF"} : std::vector<std::string>{});
        // The document counts as repaired although nothing was scanned and both tables are still
        // held. The last offset of -1 goes with that: there is no section to chain to. With a
        // right Prev it is the second table, index 1.
        EXPECT_EQ(reading.document->CheckWhetherRepaired(), off);
        EXPECT_EQ(reading.document->GetLastXrefOffset(), off ? -1 : update.XrefOffset(1));
    }
}

// Items are written as number.generation@offset, so "4.3@9" is object 4, generation 3, at byte 9.
// Rows before the damage are kept, which is why a failing case can still list items.
TEST(CCommonFileReader, RowsOfAClassicTable)
{
    // The header line takes 9 bytes, so object 1 stands at offset 9 and all in-use rows name that
    // place. Several numbers may share it, since the rows are taken as written, without a look at
    // the object number found there.
    const std::string head = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n";
    // The "xref" keyword is written directly after the head, so the length of the head is the
    // offset of the table.
    const std::string end =
        "trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n" + std::to_string(head.size()) + "\n%%EOF\n";
    // A row past the counted ones goes on numbering: the subsection "1 2" with three rows gives
    // objects 1, 2 and 3. The bounds are tried on both sides: 2147483647 is the highest number
    // taken, 2147483648 is damage. 4294967298 is 2^32 + 2 and would turn into 2 if it were cut to
    // 32 bits.
    struct TCase {
        const char* name;
        std::string rows;
        std::string items;
        const char* warning;
    } cases[] = {
        {"more rows than the header counts", "1 2\n0000000009 00000 n \n0000000009 00000 n \n0000000009 00000 n \n",
         "1.0@9 2.0@9 3.0@9", ""},
        {"a type other than f is in use", "4 1\n0000000009 00003 x \n", "4.3@9", ""},
        {"free rows give nothing", "4 2\n0000000000 00001 f \n0000000009 00000 n \n", "5.0@9", ""},
        {"a row before any subsection header", "0000000009 00000 n \n", "", "MSG_QUILLON_CORRUPTED_XREF"},
        {"a row cut short", "1 1\n0000000009 00000 n \n0000000009 ", "1.0@9", "MSG_QUILLON_CORRUPTED_XREF"},
        {"a name among the rows", "1 1\n0000000009 00000 n \n/Foo", "1.0@9", "MSG_QUILLON_CORRUPTED_XREF"},
        {"another keyword where the trailer belongs", "1 1\n0000000009 00000 n \nstartxref", "1.0@9",
         "MSG_QUILLON_CORRUPTED_XREF_TRAILER"},
        {"a row with offset 0 gives nothing", "1 1\n0000000000 00000 n \n", "", ""},
        // A first number outside the object numbers is damage, not a number
        // that wraps onto low ones: 2^32 would number the rows from 0.
        {"a first number of 2^32", "4294967296 2\n0000000000 65535 f \n0000000009 00000 n \n", "",
         "MSG_QUILLON_CORRUPTED_XREF"},
        {"a first number of 2^32 written with leading zeros", "00000004294967296 2\n0000000000 65535 f \n0000000009 00000 n \n",
         "", "MSG_QUILLON_CORRUPTED_XREF"},
        {"a first number of 2^31", "2147483648 1\n0000000009 00000 n \n", "", "MSG_QUILLON_CORRUPTED_XREF"},
        {"the highest first number", "2147483647 1\n0000000009 00000 n \n", "2147483647.0@9", ""},
        {"a second subsection of 2^32", "1 1\n0000000009 00000 n \n4294967298 1\n0000000009 00000 n \n", "1.0@9",
         "MSG_QUILLON_CORRUPTED_XREF"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = head + "xref\n" + c.rows + end;
        CReading reading(text);
        // With repair allowed a scan would find object 1 and hide what the table reader made of
        // the rows.
        reading.params->SetAllowRepair(false);
        // Rows that end with damage leave the section without its trailer,
        // and so without a catalog.
        const bool damaged = *c.warning != '\0';
        EXPECT_EQ(reading.reader.Read(), !damaged);
        // Checked after a failed read too: the items read up to the damage are still there to
        // compare.
        EXPECT_EQ(DescribeItems(reading.reader.GetItems()), c.items);
        // Only the first warning is compared, the one that names the damage in the rows; front()
        // must not be called on an empty list, hence the test.
        EXPECT_EQ(reading.callback->warnings.empty() ? "" : reading.callback->warnings.front(), c.warning);
    }
}

TEST(CCommonFileReader, ATrailerThatIsNoDictionaryIsAWarning)
{
    CPdfTextBuilder b = ThreeObjects();
    const std::int64_t table = b.Position();
    // Written raw because the trailer has to be an array, which parses well but is no dictionary.
    // The section itself is read, and the missing trailer shows later as a missing catalog.
    b.Raw("xref\n0 2\n0000000000 65535 f \n" + std::string("0000000009 00000 n \n") + "trailer\n[1 2]\n");
    b.StartXref(table);
    CReading reading(b.Text());
    reading.params->SetAllowRepair(false);
    // Without a trailer there is no catalog.
    EXPECT_FALSE(reading.reader.Read());
    EXPECT_EQ(reading.callback->warnings, std::vector<std::string>{"MSG_QUILLON_CORRUPTED_XREF_TRAILER"});
    EXPECT_EQ(reading.callback->errors,
              std::vector<std::string>{"2 ERR_QUILLON_INVALID_FILE MSG_QUILLON_PAGES_ROOT_NOT_FOUND"});
    // The section stays in the list with a null trailer, so code that walks the sections has to
    // allow for one.
    EXPECT_EQ(reading.reader.GetTablesRead()[0]->GetTrailer(), nullptr);
}

// An integer Prev that points to the wrong place gives a warning and a search; a Prev of another
// type, here a string, ends the read with an error. With repair on, the scan does without the
// table and so without its Prev.
TEST(CCommonFileReader, APrevThatIsNoIntegerIsDamage)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Table("/Size 4 /Root 1 0 R /Prev (12)").StartXref();
    EXPECT_EQ(ReadItems(b.Text(), false), "failed: 2 " + InvalidFile);
    // The repair finds the objects.
    EXPECT_EQ(ReadItems(b.Text()), ThreeObjectItems(b));
}

TEST(CCommonFileReader, TheNewestEncryptEntryIsRead)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Object(4, "<< /Filter /Standard >>").Object(5, "<< /Filter /Standard >>");
    b.Table("/Size 6 /Root 1 0 R /Encrypt 4 0 R");
    const std::int64_t first = b.XrefOffset(0);
    // This newer table lists object 1 alone and leaves the rest to the older one. Both trailers
    // have an Encrypt, 4 in the older and 5 in the newer, and just one may be handed on.
    b.Table("/Size 6 /Root 1 0 R /Encrypt 5 0 R /Prev " + std::to_string(first), {{1}});
    b.StartXref();
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    ASSERT_EQ(reading.reader.encryptions.size(), 1u);
    EXPECT_EQ(reading.reader.encryptions[0].objectNumber, 5);
    EXPECT_EQ(reading.reader.encryptions[0].generation, 0);
    EXPECT_TRUE(reading.reader.GetEncryptedFlag());
}

TEST(CCommonFileReader, AnEncryptDictionaryInTheTrailerIsKept)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Table("/Size 4 /Root 1 0 R /Encrypt << /Filter /Standard /V 1 >>").StartXref();
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    ASSERT_EQ(reading.reader.encryptions.size(), 1u);
    // A number of -1 says that the trailer holds the dictionary itself and not a reference; the
    // dictionary pointer is then set.
    EXPECT_EQ(reading.reader.encryptions[0].objectNumber, -1);
    ASSERT_FALSE(reading.reader.encryptions[0].dictionary.IsNull());
    EXPECT_TRUE(reading.reader.encryptions[0].dictionary->HasKey("V"));
}

// ---- Cross-reference streams

TEST(CCommonFileReader, ReadsACrossReferenceStreamWithObjectsInAnObjectStream)
{
    CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.ObjectStream(4, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, "<< /Type /Page /Parent 2 0 R >>"}});
    // A row {2, 'c', 4, 0} says that object 2 is compressed in object stream 4 at index 0. The
    // stream lists itself as object 5, so it also appears among the items, unlike after a repair.
    b.XrefStream(5, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2, 'c', 4, 0}, {3, 'c', 4, 1}, {4}, {5}});
    b.StartXref();
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_EQ(DescribeItems(reading.reader.GetItems()), At(1, b.OffsetOf(1)) + " " + InStream(2, 4, 0) + " " +
                                                            InStream(3, 4, 1) + " " + At(4, b.OffsetOf(4)) + " " +
                                                            At(5, b.OffsetOf(5)));
    EXPECT_TRUE(reading.reader.GetXrefStreamNumbers().Contains(5));
    EXPECT_TRUE(reading.document->HasXrefStreams());
    EXPECT_TRUE(reading.reader.HasReadXrefStream());
    // The final check is left out for files with cross-reference streams.
    EXPECT_EQ(reading.reader.documentChecks, 0);
    // The trailer keys of the stream's dictionary stand in for a trailer.
    const Tsl::CPtr<CPdfValue> root = reading.reader.FindTrailerBackward("Root", -1);
    ASSERT_FALSE(root.IsNull());
    EXPECT_EQ(root->GetType(), PdfValueObjRef);
    // W describes the rows and is no trailer key, so it is not carried over from the stream's
    // dictionary, although the stream must have one to be read at all.
    EXPECT_TRUE(reading.reader.FindTrailerBackward("W", -1).IsNull());
}

// The rows of a cross-reference stream from the bytes given.
std::string StreamRows(const std::string& dictionary, const std::string& data, std::int64_t* prev = nullptr)
{
    // The text is a bare header, as the rows come from the arguments and not from the file. A
    // fresh reader for each call leaves the section read here at index 0.
    CReading reading("%PDF-1.5\n");
    const Tsl::CPtr<CPdfValue> value = QuillonTest::ParseValue(reading.document.Get(), dictionary);
    std::int64_t offset = 0;
    const std::string error = CheckErrorOf([&] {
        // The last argument receives the Prev of the dictionary. It starts at 0, so 0 also stands
        // for a dictionary without one.
        reading.reader.ReadXrefStreamRows(*value->AsDictionary(), std::vector<BYTE>(data.begin(), data.end()), offset);
    });
    if (error != "none")
        return error;
    if (prev != nullptr)
        *prev = offset;
    // The items are kept as they were read, before one per number is chosen.
    CXrefItemArray items;
    reading.reader.GetTablesRead()[0]->PublishItems(items);
    return DescribeItems(items);
}

TEST(CCommonFileReader, RowsOfACrossReferenceStream)
{
    // The bytes follow W [1 2 1]: type 1, offset 0x0010 = 16, generation 0, written as "@16". The
    // next row is type 2, object stream 7, index 3, written as "@7#3". The explicit length is
    // needed because a zero byte would otherwise end the string.
    const std::string row1 = std::string("\x01\x00\x10\x00", 4);
    const std::string row2 = std::string("\x02\x00\x07\x03", 4);
    const std::string free = std::string("\x00\x00\x00\x00", 4);
    // Rows are consumed even when their number is out of range: with Index [4294967297 1 9 1] the
    // first row is passed over and the second still goes to object 9. A field of width 0 takes its
    // default, type 1 or generation 0. Rows of no bytes must be refused, since 4000000000 of them
    // would never run out of data.
    struct TCase {
        const char* name;
        std::string dictionary;
        std::string data;
        std::string result;
    } cases[] = {
        {"W 1 2 1 without Index", "<< /W [1 2 1] /Size 3 >>", free + row1 + row2, "1.0@16 2@7#3"},
        {"Index pairs", "<< /W [1 2 1] /Index [5 1 9 1] >>", row1 + row2, "5.0@16 9@7#3"},
        {"a first number of 2^32 + 1 gives no entries", "<< /W [1 2 1] /Index [4294967297 1 9 1] >>", row1 + row2,
         "9@7#3"},
        {"a first number below -2^31 gives no entries", "<< /W [1 2 1] /Index [-4294967295 1 9 1] >>", row1 + row2,
         "9@7#3"},
        {"no type field: every row in use", "<< /W [0 2 1] /Size 2 >>", std::string("\x00\x09\x00\x00\x0A\x01", 6),
         "0.0@9 1.1@10"},
        {"no generation field: generation 0", "<< /W [1 2 0] /Size 2 >>", std::string("\x01\x00\x09\x01\x00\x0A", 6),
         "0.0@9 1.0@10"},
        {"a row type of a later kind stands for nothing", "<< /W [1 2 1] /Size 2 >>",
         std::string("\x07\x00\x09\x00", 4) + row1, "0.0@0 1.0@16"},
        {"data past the rows is ignored", "<< /W [1 2 1] /Size 1 >>", row1 + row2, "0.0@16"},
        {"a truncated row", "<< /W [1 2 1] /Size 2 >>", row1 + "\x01", InvalidFile},
        {"W of two fields", "<< /W [1 2] /Size 1 >>", row1, InvalidFile},
        {"W wider than 8 bytes", "<< /W [1 9 1] /Size 1 >>", row1, InvalidFile},
        {"W below 0", "<< /W [1 -2 1] /Size 1 >>", row1, InvalidFile},
        {"W not integers", "<< /W [1 /Two 1] /Size 1 >>", row1, InvalidFile},
        {"rows of no bytes", "<< /W [0 0 0] /Size 4000000000 >>", "", InvalidFile},
        {"neither Index nor Size", "<< /W [1 2 1] >>", row1, InvalidFile},
        {"an odd Index", "<< /W [1 2 1] /Index [1 2 3] >>", row1, InvalidFile},
        {"an Index that is no array", "<< /W [1 2 1] /Index 3 >>", row1, InvalidFile},
        {"a negative count", "<< /W [1 2 1] /Index [1 -1] >>", row1, InvalidFile},
        {"a count beyond 32 bits", "<< /W [1 2 1] /Index [1 4294967296] >>", row1, InvalidFile},
        {"a count beyond the data limit", "<< /W [1 2 1] /Index [1 4294967295] >>", row1, InvalidFile},
        {"a Prev that is no integer", "<< /W [1 2 1] /Size 1 /Prev /X >>", row1, InvalidFile},
        {"a generation beyond 32 bits", "<< /W [1 1 8] /Size 1 >>",
         std::string("\x01\x09\x7F\x00\x00\x00\x00\x00\x00\x00", 10), InvalidFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StreamRows(c.dictionary, c.data), c.result);
    }
    std::int64_t prev = 0;
    // The returned items do not matter here, just the Prev passed out through the pointer.
    StreamRows("<< /W [1 2 1] /Size 1 /Prev 1234 >>", row1, &prev);
    EXPECT_EQ(prev, 1234);
}

// Flate data with the PNG "Up" filter on every row, as writers make
// cross-reference streams.
std::string FlateWithUpPredictor(const std::vector<std::string>& rows)
{
    std::string predicted;
    // The row above the first one counts as zeros, so the first row is stored unchanged. The
    // length comes from the first row: the list must not be empty and no later row may be longer,
    // or previous[i] would be read past its end.
    std::string previous(rows.front().size(), '\0');
    for (const std::string& row : rows) {
        // Each row starts with its PNG filter type, 2 for Up, so a row of 4 bytes takes 5 in the
        // stream.
        predicted += '\x02';
        // The difference is kept modulo 256, so a byte that falls from 0x10 to 0x08 is stored as
        // 0xF8, and adding it back to 0x10 gives 0x08 again.
        for (std::size_t i = 0; i < row.size(); ++i)
            predicted +=
                static_cast<char>(static_cast<unsigned char>(row[i]) - static_cast<unsigned char>(previous[i]));
        previous = row;
    }
    Image::CReadImageStreamPtr source(new CStringReadStream(Tsl::CString(predicted)));
    CZipEncoderCreator encoder;
    Image::CReadImageStreamPtr encoded = encoder.CreateStream(source.Get());
    std::string data;
    char block[4096];
    // The encoder gives its output block by block, and a result of 0 or less ends the loop. Only
    // the bytes actually read are appended, as the last block is seldom full.
    for (int got = 0; (got = encoded->Read(block, sizeof(block))) > 0;)
        data.append(block, static_cast<std::size_t>(got));
    return data;
}

TEST(CCommonFileReader, ACompressedCrossReferenceStreamIsDecodedThroughItsPredictor)
{
    CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog >>").Object(2, "<< /Type /Pages >>");
    std::vector<std::string> rows;
    for (std::int32_t number = 0; number <= 2; ++number) {
        // A row has 4 bytes: the type, the offset in two bytes with the high one first, and the
        // generation. This matches both W [1 2 1] and /Columns 4 below; if the widths disagreed,
        // the predictor would mix up neighbouring rows.
        std::string row(1, number == 0 ? '\0' : '\1');
        CPdfTextBuilder::AppendBigEndian(row, number == 0 ? 0 : b.OffsetOf(number), 2);
        row += number == 0 ? '\xFF' : '\0';
        rows.push_back(row);
    }
    const std::int64_t xref = b.Position();
    // The filter may be a name or an array, and its parameters a dictionary or an array of them.
    // All three spellings describe the same data and must give the same items.
    for (const char* filter : {"/FlateDecode /DecodeParms << /Predictor 12 /Columns 4 >>",
                               "[/FlateDecode] /DecodeParms << /Predictor 12 /Columns 4 >>",
                               "[/FlateDecode] /DecodeParms [<< /Predictor 12 /Columns 4 >>]"}) {
        SCOPED_TRACE(filter);
        CPdfTextBuilder file = b;
        // Written where the builder stood when xref was taken, so that number is the stream's
        // offset in each copy. Size 3 covers the numbers 0 to 2, so the stream itself, object 3,
        // gives no item.
        file.Stream(3, std::string("/Type /XRef /Size 3 /W [1 2 1] /Root 1 0 R /Filter ") + filter,
                    FlateWithUpPredictor(rows));
        file.StartXref(xref);
        EXPECT_EQ(ReadItems(file.Text(), false), At(1, b.OffsetOf(1)) + " " + At(2, b.OffsetOf(2)));
    }
}

// The table comes first and its stream fills the gaps. Object 2 is free in the table, so the
// stream's entry is used; object 3 is in use in both, and the table wins. This differs from a free
// row in a newer update, which hides the older entry.
TEST(CCommonFileReader, AHybridFileTakesItsStreamForTheObjectsItsTableMarksFree)
{
    CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.ObjectStream(4, {{2, "<< /Type /Pages /Kids [] /Count 0 >>"}, {3, "<< /Hidden true >>"}});
    b.Object(3, "<< /InTable true >>");
    // The stream names objects 2 and 3 inside object stream 4 and has a Prev
    // that must not be followed.
    const std::int64_t stream = b.Position();
    b.XrefStream(5, "/Prev 999999", {{2, 'c', 4, 0}, {3, 'c', 4, 1}});
    b.Table("/Size 6 /Root 1 0 R /XRefStm " + std::to_string(stream),
            {{0, 'f', 0, 65535}, {1}, {2, 'f', 0, 0}, {3}, {4}});
    b.StartXref();
    CReading reading(b.Text());
    // With repair off, a read that followed the stream's Prev to 999999 could not be rescued by a
    // scan.
    reading.params->SetAllowRepair(false);
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_EQ(DescribeItems(reading.reader.GetItems()),
              At(1, b.OffsetOf(1)) + " " + InStream(2, 4, 0) + " " + At(3, b.OffsetOf(3)) + " " + At(4, b.OffsetOf(4)));
    // The stream is kept as a section of its own beside the table that names it.
    EXPECT_EQ(reading.reader.GetTablesRead().GetSize(), 2u);
}

TEST(CCommonFileReader, AnEmptyPositionIsDamageAndRepaired)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Table("/Size 4 /Root 1 0 R");
    // The offset names the spaces at the end of the file, where nothing stands.
    constexpr std::int64_t TailBytes = 23;
    char offset[24];
    // The six digits with leading zeros keep the number's width fixed. Otherwise the tail's
    // length, and with it the offset being written, would depend on the number itself.
    std::snprintf(offset, sizeof(offset), "%06lld", static_cast<long long>(b.Position() + TailBytes + 5));
    b.Raw("startxref\n" + std::string(offset) + "\n%%EOF\n" + std::string(20, ' '));
    EXPECT_EQ(ReadItems(b.Text(), false), "failed: 2 " + InvalidFile);
    EXPECT_EQ(ReadItems(b.Text()), ThreeObjectItems(b));
}

// ---- Repair

TEST(CCommonFileReader, RepairRebuildsTheTableOfADamagedFile)
{
    CPdfTextBuilder base = ThreeObjects();
    const std::string items = ThreeObjectItems(base);
    CPdfTextBuilder withTable = base;
    withTable.Table("/Size 4 /Root 1 0 R");
    // The text of the table alone, cut from behind the objects, so that it can be joined to a body
    // whose offsets it no longer fits.
    const std::string table = withTable.Text().substr(base.Text().size());
    // The shifted file gains 40 percent signs and a line end, 41 bytes after the header. Its
    // startxref is moved along and finds the table, but the rows still name the old places. The
    // truncated file has lost the last 12 bytes of object 3, which therefore gives no item.
    struct TCase {
        const char* name;
        std::string text;
        std::string items;
    } cases[] = {
        {"no cross-reference data", base.Text() + "%%EOF\n", items},
        {"shifted offsets",
         "%PDF-1.4\n" + std::string(40, '%') + "\n" + base.Text().substr(9) + table + "startxref\n" +
             std::to_string(base.Position() + 41) + "\n%%EOF\n",
         At(1, base.OffsetOf(1) + 41) + " " + At(2, base.OffsetOf(2) + 41) + " " + At(3, base.OffsetOf(3) + 41)},
        {"truncated inside the last object", base.Text().substr(0, base.Text().size() - 12),
         At(1, base.OffsetOf(1)) + " " + At(2, base.OffsetOf(2))},
        {"startxref names a stream that is no cross-reference stream",
         base.Text() + "4 0 obj\n<< /Length 3 >>\nstream\nabc\nendstream\nendobj\nstartxref\n" +
             std::to_string(base.Position()) + "\n%%EOF\n",
         items + " " + At(4, base.Position())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReading reading(c.text);
        ASSERT_TRUE(reading.reader.Read());
        EXPECT_EQ(DescribeItems(reading.reader.GetItems()), c.items);
        // The last call has the flag true, so the result came from the repair and not from the
        // damaged table. The two resets checked next belong to such a read, which starts over for
        // the scan.
        EXPECT_EQ(reading.reader.trailerInfoCalls.back(), true);
        EXPECT_EQ(reading.reader.resets, 2);
        EXPECT_TRUE(reading.callback->errors.empty());
        // With repair off, the damage reaches the host.
        EXPECT_EQ(ReadItems(c.text, false).substr(0, 8), "failed: ");
    }
}

// The file has object 2 twice and object 4 behind the first %%EOF. A scan that stopped at the
// first marker would miss 4 and keep the old 2.
TEST(CCommonFileReader, RepairTakesTheLastDefinitionOfEachNumber)
{
    // An update after the first %%EOF rewrites object 2; the offsets of the
    // table are wrong, so the whole file is scanned.
    CPdfTextBuilder b = ThreeObjects();
    b.Raw("xref\nbroken\n%%EOF\n");
    b.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    b.Object(4, "<< /Added true >>");
    b.Raw("trailer\n<< /Root 1 0 R /Size 5 >>\nstartxref\n1\n%%EOF\n");
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_EQ(DescribeItems(reading.reader.GetItems()), At(1, ThreeObjects().OffsetOf(1)) + " " + At(2, b.OffsetOf(2)) +
                                                            " " + At(3, ThreeObjects().OffsetOf(3)) + " " +
                                                            At(4, b.OffsetOf(4)));
    // The trailer of the scan is the last one of the file.
    const Tsl::CPtr<CPdfValue> size = reading.reader.FindTrailerBackward("Size", -1);
    ASSERT_FALSE(size.IsNull());
    EXPECT_EQ(size->AsInt()->GetValue(), 5);
}

// None of the decoys may become an object: the "7 0 obj" in the stream data, the words "foobj" and
// "12obj", which merely end in "obj", and object number 0, which is reserved. No table or
// startxref is written, so the scan is the one source of the items.
TEST(CCommonFileReader, RepairIsNotMisledByObjectTextInsideStreamsOrOtherWords)
{
    CPdfTextBuilder b("1.4");
    b.Object(1, "<< /Type /Catalog >>");
    // Stream data that holds an object and the word "endobj".
    b.Stream(2, "", "7 0 obj\n<< /Fake true >>\nendobj\n");
    b.Raw("foobj junk 12obj\n");
    b.Object(3, "<< /Real true >>");
    b.Raw("0 0 obj\n<< >>\nendobj\n");
    b.Raw("%%EOF\n");
    EXPECT_EQ(ReadItems(b.Text()), At(1, b.OffsetOf(1)) + " " + At(2, b.OffsetOf(2)) + " " + At(3, b.OffsetOf(3)));
}

// Size 6 and W [1 2 1] call for 24 bytes of rows, far more than the stream holds, so reading it
// fails and the file is scanned. Its dictionary is still good and supplies Root and Encrypt.
// Object 3 stands in the object stream and again later in the file; the later one is taken.
TEST(CCommonFileReader, RepairFindsTheObjectsOfObjectStreamsAndTheTrailerOfACrossReferenceStream)
{
    CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    b.ObjectStream(4, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"}, {3, "<< /Type /Page >>"}});
    // A later update redefines object 3 outside the object stream.
    b.Object(3, "<< /Type /Page /Updated true >>");
    // A cross-reference stream whose rows are cut short.
    b.Stream(5, "/Type /XRef /W [1 2 1] /Size 6 /Root 1 0 R /Encrypt 9 0 R", "\x01\x00");
    b.StartXref(b.OffsetOf(5));
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_EQ(DescribeItems(reading.reader.GetItems()),
              At(1, b.OffsetOf(1)) + " " + InStream(2, 4, 0) + " " + At(3, b.OffsetOf(3)) + " " + At(4, b.OffsetOf(4)));
    // The cross-reference stream is no object of the document.
    EXPECT_FALSE(reading.reader.GetXrefStreamNumbers().Contains(5));
    ASSERT_EQ(reading.reader.encryptions.size(), 1u);
    // Object 9 is not in the file. The reference is passed on as it stands, without being looked
    // up at this point.
    EXPECT_EQ(reading.reader.encryptions[0].objectNumber, 9);
    EXPECT_EQ(reading.reader.FindTrailerBackward("Root", -1)->GetType(), PdfValueObjRef);
}

// With an expected number of -1 the byte before the header must separate it, so at offset 1 of
// "112 0 obj" nothing is found. When the caller expects 12, the digit in front is tolerated, and
// expecting 13 fails. After "obj" a percent sign ends the word, but an "x" or a backslash
// continues it.
TEST(CCommonFileReader, ParseObjectHeaderBackward)
{
    struct TCase {
        const char* text; // the header starts at offset 1
        std::int32_t expected;
        bool found;
        std::int32_t number;
        std::int32_t generation;
    } cases[] = {
        {"\n12 0 obj", -1, true, 12, 0},          {" 12\r\n3\tobj<<", -1, true, 12, 3},
        {"\n12 0 objx", -1, false, 0, 0},         {"112 0 obj", -1, false, 0, 0},
        {"\n12 0 obj%", -1, true, 12, 0},         {"\n12 0 obj\\n", -1, false, 0, 0},
        {"112 0 obj", 12, true, 12, 0},           {"112 0 obj", 13, false, 0, 0},
        {"\n0 0 obj", -1, false, 0, 0},           {"\n12 obj", -1, false, 0, 0},
        {"\n12 0 ob", -1, false, 0, 0},           {"\n12 0", -1, false, 0, 0},
        {"\n99999999999 0 obj", -1, false, 0, 0}, {"\nx 0 obj", -1, false, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        Tsl::CMemoryFile file(c.text, static_cast<std::int64_t>(std::char_traits<char>::length(c.text)));
        // A value that no case expects, so a call that reports success without setting the outputs
        // is noticed.
        std::int32_t number = -5;
        std::int32_t generation = -5;
        EXPECT_EQ(CCommonFileReader::ParseObjectHeaderBackward(file, 1, c.expected, number, generation), c.found);
        if (c.found) {
            EXPECT_EQ(number, c.number);
            EXPECT_EQ(generation, c.generation);
        }
    }
    // A good header at the very start of the file is refused, since there is no byte in front of
    // it to look at.
    Tsl::CMemoryFile file("1 0 obj", 7);
    std::int32_t number = 0;
    std::int32_t generation = 0;
    EXPECT_FALSE(CCommonFileReader::ParseObjectHeaderBackward(file, 0, -1, number, generation));
}

TEST(CCommonFileReader, KeywordsAcrossTheChunksOfTheForwardSearchAreFound)
{
    // 128 KB chunks: put "endobj" across the first boundary.
    std::string text = "%PDF-1.4\n" + std::string(0x20000 - 12, ' ') + "endobj and more";
    // The 9 bytes of the header line and 0x20000 - 12 spaces put the keyword at 0x20000 - 3: "end"
    // closes the first chunk and "obj" opens the second. A search that looked at each chunk alone
    // would miss it.
    CReading reading(text);
    EXPECT_EQ(reading.reader.FindKeywordForward(0, "endobj"), static_cast<std::int64_t>(text.find("endobj")));
    EXPECT_EQ(reading.reader.FindKeywordForward(0, "absent"), -1);
    // A start at the very end of the file is allowed and finds nothing.
    EXPECT_EQ(reading.reader.FindKeywordForward(static_cast<std::int64_t>(text.size()), "e"), -1);
}

// ---- Lookups

TEST(CCommonFileReader, CryptFiltersOfTheEncryptionDictionary)
{
    struct TCase {
        const char* dictionary;
        std::string streams;
        std::string strings;
    } cases[] = {
        {"<< /V 2 >>", "1", "1"},
        {"<< /V 4 /StmF /StdCF /StrF /StdCF /CF << /StdCF << /CFM /AESV2 >> >> >>", "2", "2"},
        {"<< /V 5 /StmF /StdCF /StrF /StdCF /CF << /StdCF << /CFM /AESV3 >> >> >>", "2", "2"},
        {"<< /V 4 /StmF /StdCF /CF << /StdCF << /CFM /V2 >> >> >>", "1", "0"},
        {"<< /V 4 /StmF /Identity /StrF /StdCF /CF << /StdCF << /CFM /AESV2 >> >> >>", "0", "2"},
        {"<< /V 4 >>", "0", "0"},
        {"<< /V 4 /StmF /StdCF /CF << /StdCF << /CFM /None >> >> >>", "3", "0"},
        {"<< /V 4 /StmF /StdCF /CF << /StdCF << >> >> >>", "3", "0"},
        {"<< /V 4 /StmF /StdCF /CF << /Other << /CFM /V2 >> >> >>", InvalidFile, "0"},
        {"<< /V 4 /StmF (StdCF) >>", InvalidFile, "0"},
        {"<< /V 4 /StmF /StdCF /CF 3 >>", InvalidFile, "0"},
        {"<< /V 4 /StmF /StdCF /CF << /StdCF << /CFM 2 >> >> >>", InvalidFile, "0"},
        {"<< /V /Four >>", InvalidFile, InvalidFile},
        {"<< >>", InvalidFile, InvalidFile},
        {"<< /V 99999999999 >>", InvalidFile, InvalidFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dictionary);
        CReading reading("%PDF-1.4\n");
        const Tsl::CPtr<CPdfValue> value = QuillonTest::ParseValue(reading.document.Get(), c.dictionary);
        std::string streams;
        std::string strings;
        // Streams and strings are asked separately, since damage may touch just one: a StmF that
        // names no filter in CF fails, while the absent StrF still gives 0. A bad V fails both.
        const std::string streamError =
            CheckErrorOf([&] { streams = std::to_string(reading.reader.ReadCryptFilters(value->AsDictionary())); });
        const std::string stringError = CheckErrorOf(
            [&] { strings = std::to_string(reading.reader.ReadStringCryptFilter(value->AsDictionary())); });
        EXPECT_EQ(streamError == "none" ? streams : streamError, c.streams);
        EXPECT_EQ(stringError == "none" ? strings : stringError, c.strings);
    }
}

// The search runs from the end, so it meets the trailer with Size 7 first. The limit of 20 lies
// before that trailer, which starts at 31, and a new search under it could not reach Size 7; the
// answer proves that the trailer found before is used again.
TEST(CCommonFileReader, TheBackwardTrailerIsFoundOnceAndAnswersEveryLookup)
{
    CReading reading("%PDF-1.4\ntrailer\n<< /Size 3 >>\ntrailer\n<< /Size 7 /ID [(a) (b)] >>\n%%EOF\n");
    EXPECT_EQ(reading.reader.FindTrailerBackward("Size", -1)->AsInt()->GetValue(), 7);
    ASSERT_NE(reading.reader.GetTrailerId(), nullptr);
    EXPECT_EQ(reading.reader.GetTrailerId()->GetSize(), 2);
    // A limit before the last trailer changes nothing once it is found.
    EXPECT_EQ(reading.reader.FindTrailerBackward("Size", 20)->AsInt()->GetValue(), 7);

    CReading none("%PDF-1.4\nnothing here\n");
    EXPECT_EQ(CheckErrorOf([&] { none.reader.FindTrailerBackward("Root", -1); }),
              "ERR_QUILLON_INVALID_FILE MSG_QUILLON_XREF_NOT_FOUND");
}

// ---- The probe

TEST(CCommonFileReader, ReadQuickTellsReadableFilesApart)
{
    CPdfTextBuilder b = ThreeObjects();
    b.Table("/Size 4 /Root 1 0 R");
    struct TCase {
        const char* name;
        std::string text;
        bool readable;
    } cases[] = {
        {"a table at startxref", b.Text() + "startxref\n" + std::to_string(b.XrefOffset(0)) + "\n%%EOF\n", true},
        {"a table found backwards", b.Text() + "%%EOF\n", true},
        {"no table", ThreeObjects().Text() + "%%EOF\n", false},
        {"no header", "hello\n", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReading reading(c.text);
        EXPECT_EQ(reading.reader.ReadQuick(), c.readable);
        EXPECT_TRUE(reading.callback->errors.empty());
    }
}

// ---- Objects of the structure

TEST(CCommonFileReader, ReadFileObjectFindsTheStreamDataWithOrWithoutARightLength)
{
    struct TCase {
        const char* name;
        std::string object;
        std::string data;
    } cases[] = {
        {"right Length", "1 0 obj\n<< /Length 5 >>\nstream\nhello\nendstream\nendobj\n", "hello"},
        {"Length too short", "1 0 obj\n<< /Length 2 >>\nstream\nhello\nendstream\nendobj\n", "hello"},
        {"Length too long", "1 0 obj\n<< /Length 500 >>\nstream\nhello\r\nendstream\nendobj\n", "hello"},
        {"Length as a reference", "1 0 obj\n<< /Length 9 0 R >>\nstream\r\nhello\rendstream\nendobj\n", "hello"},
        {"no endstream", "1 0 obj\n<< /Length 50 >>\nstream\nhello", "hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReading reading("%PDF-1.4\n" + c.object);
        TPdfFileObject object;
        // The header line takes 9 bytes, so the object starts at 9. The second argument is the
        // object number expected there.
        ASSERT_TRUE(reading.reader.ReadFileObject(9, 1, object));
        ASSERT_TRUE(object.HasStream());
        std::vector<BYTE> data;
        reading.reader.DecodeStreamData(object, 1000, data);
        EXPECT_EQ(std::string(data.begin(), data.end()), c.data);
    }
    CReading reading("%PDF-1.4\n1 0 obj\n<< /Type /X >>\nendobj\n");
    TPdfFileObject object;
    // A wrong number, a start inside the header and an offset past the end all give false and
    // raise no error. An expected number of -1 takes whatever object stands there.
    EXPECT_FALSE(reading.reader.ReadFileObject(9, 2, object));
    ASSERT_TRUE(reading.reader.ReadFileObject(9, -1, object));
    EXPECT_FALSE(object.HasStream());
    EXPECT_FALSE(reading.reader.ReadFileObject(10, -1, object));
    EXPECT_FALSE(reading.reader.ReadFileObject(1000, -1, object));
}

// Filters run in the order of the array. In the second case the hex text gives 02 61 62 63 FE 78
// 80: a count of 2 copies three bytes, "abc", 0xFE repeats "x" 257 - 254 = 3 times, and 0x80 ends
// the data. Crypt passes data through under Identity, which is also the default. An array of
// parameters must be as long as that of the filters.
TEST(CCommonFileReader, FiltersOfStructureStreams)
{
    struct TCase {
        const char* entries;
        std::string data;
        std::string result;
    } cases[] = {
        {"/Filter /ASCIIHexDecode", "68656C6C6F>", "hello"},
        {"/Filter [/AHx /RL]", "02616263FE7880>", "abcxxx"},
        {"/Filter /Crypt", "plain", "plain"},
        {"/Filter /Crypt /DecodeParms << /Name /Identity >>", "plain", "plain"},
        {"/Filter /Crypt /DecodeParms << /Name /StdCF >>", "plain", InvalidFile},
        {"/Filter /DCTDecode", "plain", InvalidFile},
        {"/Filter /NoSuchFilter", "plain", InvalidFile},
        {"/Filter [/AHx 3]", "plain", InvalidFile},
        {"/Filter [/AHx /AHx] /DecodeParms [null]", "plain", InvalidFile},
        {"/Filter 12", "plain", InvalidFile},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.entries);
        CPdfTextBuilder b;
        b.Stream(1, c.entries, c.data);
        CReading reading(b.Text());
        TPdfFileObject object;
        // The object is read well even when its filter is unknown or malformed; the error comes
        // from decoding.
        ASSERT_TRUE(reading.reader.ReadFileObject(b.OffsetOf(1), 1, object));
        std::vector<BYTE> data;
        const std::string error = CheckErrorOf([&] { reading.reader.DecodeStreamData(object, 1000, data); });
        EXPECT_EQ(error == "none" ? std::string(data.begin(), data.end()) : error, c.result);
    }
}

TEST(CCommonFileReader, ReadObjectStreamValue)
{
    CPdfTextBuilder b("1.5");
    b.ObjectStream(4, {{7, "<< /Seven 7 >>"}, {8, "[1 2]"}});
    CReading reading(b.Text());
    std::int32_t number = 0;
    // The index counts from 0, so 1 is the second object, number 8, which comes back through the
    // last argument. An index past the objects, or a stream number other than the one at that
    // offset, gives a null value and no error.
    const Tsl::CPtr<CPdfValue> value = reading.reader.ReadObjectStreamValue(b.OffsetOf(4), 4, 1, number);
    ASSERT_FALSE(value.IsNull());
    EXPECT_EQ(number, 8);
    EXPECT_EQ(value->GetType(), PdfValueArray);
    EXPECT_TRUE(reading.reader.ReadObjectStreamValue(b.OffsetOf(4), 4, 2, number).IsNull());
    EXPECT_TRUE(reading.reader.ReadObjectStreamValue(b.OffsetOf(4), 5, 0, number).IsNull());
}

} // namespace
