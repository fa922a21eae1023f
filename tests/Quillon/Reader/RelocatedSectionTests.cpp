// A newest cross-reference section that is not where the file says: the
// section nearest the offset, of either kind, or the last one of the file;
// and where that is an older revision than the file's newest, the whole
// file is read, so that the newest revision stands. The hosts show the
// page's newest text, and a copy and an update keep it.
#include "FileReaderTestSupport.h"
#include "PdfTextBuilder.h"
#include "ProcessTestSupport.h"
#include "RoundTripSupport.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

using QuillonTest::CPdfTextBuilder;
using QuillonTest::CReading;
using QuillonTest::TXrefRow;

std::string Page(const std::string& text)
{
    return "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
}

// The first revision: the page (3) shows "Old text" through its content (4).
CPdfTextBuilder FirstRevision(bool xrefStream)
{
    CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                   "/Resources << /Font << /F1 5 0 R >> >> >>")
        .Stream(4, "", Page("Old text"))
        .Object(5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    if (xrefStream)
        b.XrefStream(6, "/Root 1 0 R");
    else
        b.Table("/Size 6 /Root 1 0 R");
    b.StartXref();
    return b;
}

enum class TDamage {
    // startxref names a place 3 bytes into the newest section.
    ThreeBytesOff,
    // The newest table's keyword is damaged where startxref names it.
    KeywordDamaged,
    // No startxref in the file.
    NoStartXref,
    // As ThreeBytesOff, with a comment after the section that names a
    // trailer: the look for a later revision reads bytes, not objects, so
    // the word counts as one, and the whole file is read.
    ThreeBytesOffTrailerInAComment,
};

struct TCase {
    const char* name;
    bool firstStream;  // the first revision's section is a stream
    bool updateStream; // the update's section is a stream
    bool far;          // the update's objects put its section more than 256 bytes past the first one's
    TDamage damage;
    bool repaired; // the whole file is read
};

// The update gives the content anew ("New text"), and its section ends the
// file; then the damage.
std::string Updated(const TCase& c)
{
    CPdfTextBuilder b = FirstRevision(c.firstStream);
    const std::int64_t prev = b.XrefOffset(0);
    b.Stream(4, "", Page("New text"));
    if (c.far)
        b.Object(7, "(" + std::string(400, 'x') + ")");
    const std::int32_t size = c.far ? 9 : 8;
    if (c.updateStream)
        b.XrefStream(size - 1, "/Root 1 0 R /Prev " + std::to_string(prev),
                     c.far ? std::vector<TXrefRow>{{4}, {7}, {8}} : std::vector<TXrefRow>{{4}, {7}});
    else
        b.Table("/Size " + std::to_string(size) + " /Root 1 0 R /Prev " + std::to_string(prev),
                c.far ? std::vector<TXrefRow>{{0, 'f', 0, 65535}, {4}, {7}} : std::vector<TXrefRow>{{0, 'f', 0, 65535}, {4}});
    const std::int64_t newest = b.XrefOffset(1);
    std::string text = b.Text();
    switch (c.damage) {
    case TDamage::ThreeBytesOff:
        text += "startxref\n" + std::to_string(newest + 3) + "\n%%EOF\n";
        break;
    case TDamage::ThreeBytesOffTrailerInAComment:
        text += "% no trailer follows\nstartxref\n" + std::to_string(newest + 3) + "\n%%EOF\n";
        break;
    case TDamage::KeywordDamaged:
        text.replace(static_cast<std::size_t>(newest + b.HeaderOffset()), 4, "xreF");
        text += "startxref\n" + std::to_string(newest) + "\n%%EOF\n";
        break;
    case TDamage::NoStartXref:
        // The first revision's becomes a comment of its length, so that no
        // offset moves.
        for (std::size_t at = text.find("startxref\n"); at != std::string::npos; at = text.find("startxref\n")) {
            const std::size_t end = text.find('\n', at + 10);
            text.replace(at, end - at, "%" + std::string(end - at - 1, ' '));
        }
        text += "%%EOF\n";
        break;
    }
    return text;
}

const TCase Cases[] = {
    // The update of a table by a stream, the stream missed by 3 bytes: the
    // stream is nearer than the table.
    {"a table, then a stream 3 bytes off", false, true, false, TDamage::ThreeBytesOff, false},
    {"a table, then a far stream 3 bytes off", false, true, true, TDamage::ThreeBytesOff, false},
    {"a stream, then a stream 3 bytes off", true, true, false, TDamage::ThreeBytesOff, false},
    {"a table, then a table 3 bytes off", false, false, false, TDamage::ThreeBytesOff, false},
    // A word after the section is taken for a later revision's: the whole
    // file is read, and the newest revision stands all the same.
    {"a table, then a table 3 bytes off, a comment naming a trailer", false, false, false,
     TDamage::ThreeBytesOffTrailerInAComment, true},
    {"a table, then a stream 3 bytes off, a comment naming a trailer", false, true, false,
     TDamage::ThreeBytesOffTrailerInAComment, true},
    // The newest keyword is damaged: the table found near, or backwards, is
    // the older one, and a later revision follows it.
    {"a table, then a damaged table", false, false, false, TDamage::KeywordDamaged, true},
    {"a table, then a far damaged table", false, false, true, TDamage::KeywordDamaged, true},
    // Without startxref the last section is found backwards, a stream as a
    // table.
    {"a table, then a stream, no startxref", false, true, false, TDamage::NoStartXref, false},
    {"a table, then a table, no startxref", false, false, false, TDamage::NoStartXref, false},
};

TEST(RelocatedSection, TheNewestRevisionIsReadWhereverItsSectionIsFound)
{
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.name);
        CReading reading(Updated(c));
        ASSERT_TRUE(reading.reader.Read()) << ::testing::PrintToString(reading.callback->errors);
        EXPECT_EQ(reading.document->CheckWhetherRepaired(), c.repaired);
        // The content's newest definition wins.
        const Tsl::CPtr<Quillon::CPdfObject> content = reading.document->GetObjectsManager().GetObject(4, 0);
        ASSERT_TRUE(content);
        EXPECT_EQ(content->GetValue()->GetType(), Quillon::PdfValueDictionary);
        // A section read elsewhere than the file says, and the repair, are
        // damage the host hears of.
        if (c.damage != TDamage::NoStartXref || c.repaired) {
            EXPECT_FALSE(reading.callback->warnings.empty());
        }
        if (!c.repaired) {
            EXPECT_EQ(reading.reader.GetTablesRead().GetSize(), 2u);
        }
    }
}

// The hosts as a user runs them: the text shown, a full copy and an update,
// each copy qpdf-clean and showing the update's text.
TEST(RelocatedSection, TheHostsShowAndKeepTheNewestText)
{
    RoundTrip::CTempDir dir("relocated");
    ASSERT_TRUE(dir.IsValid());
    for (const TCase& c : Cases) {
        SCOPED_TRACE(c.name);
        const std::string in = (dir.Path() / "in.pdf").string();
        std::ofstream(in, std::ios::binary) << Updated(c);
        const ProcessTest::TRun shown = ProcessTest::Run({QUILLON_CONTENT_PATH, in, "1", "--text"}, 60.0);
        ASSERT_EQ(shown.exitCode, 0) << shown.err;
        EXPECT_NE(shown.out.find("New text"), std::string::npos) << shown.out;
        EXPECT_EQ(shown.out.find("Old text"), std::string::npos) << shown.out;
        for (const bool update : {false, true}) {
            SCOPED_TRACE(update ? "update" : "full save");
            const std::string out = (dir.Path() / "out.pdf").string();
            std::filesystem::remove(out);
            std::vector<std::string> arguments{QUILLON_COPY_PATH, in, out};
            if (update) {
                arguments.push_back("--incremental-field");
                arguments.push_back("NewSig");
            }
            const ProcessTest::TRun run = ProcessTest::Run(arguments, 60.0);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(out, "");
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(out, "");
            ASSERT_TRUE(texts.ok);
            EXPECT_EQ(texts.pages, std::vector<std::string>{"New text\n\n"});
        }
    }
}

} // namespace
