// Tables read without a record per object: a classic table of the fixed form
// keeps its rows in the file and is read a row at a time when an object is
// asked for; a table of any other form is lexed as before and gives the same
// items, and a damaged row is found when the table is read.
#include "FileReaderTestSupport.h"
#include "PdfTextBuilder.h"
#include "Objects/PdfObject.h"
#include "Reader/XrefIndex.h"

#include <gtest/gtest.h>
#include <string>

using namespace Quillon;
using QuillonTest::CPdfTextBuilder;
using QuillonTest::CReading;
using QuillonTest::DescribeItems;

namespace {

constexpr std::int32_t PageCount = 300;

// A catalog, a page tree and pages 3 .. PageCount + 2, with a classic table.
CPdfTextBuilder ManyPages()
{
    CPdfTextBuilder b("1.4");
    std::string kids;
    for (std::int32_t i = 0; i < PageCount; ++i)
        kids += std::to_string(i + 3) + " 0 R ";
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(PageCount) + " >>");
    for (std::int32_t i = 0; i < PageCount; ++i)
        b.Object(i + 3, "<< /Type /Page /Parent 2 0 R >>");
    b.Table("/Size " + std::to_string(PageCount + 3) + " /Root 1 0 R").StartXref();
    return b;
}

// The text with the line end " \n" of every row replaced: rows of another
// width.
std::string WithRowEnds(const std::string& text, const std::string& end)
{
    std::string out;
    std::size_t from = 0;
    for (;;) {
        const std::size_t next = std::min(text.find(" n \n", from), text.find(" f \n", from));
        if (next == std::string::npos)
            return out + text.substr(from);
        out += text.substr(from, next - from + 2) + end;
        from = next + 4;
    }
}

TEST(CXrefIndex, AFixedFormTableStaysInTheFileAndGivesEachObjectWhenAsked)
{
    const CPdfTextBuilder b = ManyPages();
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    ASSERT_EQ(reading.reader.GetTablesRead().GetSize(), 1u);
    const CPdfXrefSections& sections = reading.reader.GetTablesRead()[0]->GetSections();
    ASSERT_EQ(sections.GetSectionCount(), 1u);
    EXPECT_TRUE(sections.GetSectionAt(0).GetItems().IsInFile());

    // Nothing was made for the objects the open did not need.
    CPdfObjectsManager& manager = reading.document->GetObjectsManager();
    const std::int32_t middle = PageCount / 2;
    EXPECT_FALSE(manager.IsRegistered(middle, 0));
    const Tsl::CPtr<CPdfObject> object = manager.GetObject(middle, 0);
    ASSERT_FALSE(object.IsNull());
    EXPECT_EQ(object->GetObjectNumber(), middle);
    EXPECT_FALSE(object->IsFake());
    EXPECT_EQ(manager.GetMaxObjectNumber(), PageCount + 2);
    EXPECT_EQ(manager.GetPendingItemCount(), static_cast<std::size_t>(PageCount + 2));
    // The rows of the middle and the end are where the builder put the objects.
    const CXrefItemArray items = reading.reader.GetItems();
    ASSERT_EQ(items.GetSize(), static_cast<std::size_t>(PageCount + 2));
    EXPECT_EQ(items[middle - 1].offset, b.OffsetOf(middle));
    EXPECT_EQ(items.GetLast().offset, b.OffsetOf(PageCount + 2));
}

TEST(CXrefIndex, RowsOfOtherWidthsAreLexedIntoTheSameItems)
{
    const CPdfTextBuilder b = ManyPages();
    CReading fixed(b.Text());
    ASSERT_TRUE(fixed.reader.Read());
    const std::string expected = DescribeItems(fixed.reader.GetItems());
    // Rows of 19 and of 21 bytes: the offsets of the objects before the
    // table stay, only the table's own bytes change.
    for (const char* end : {"\n", "\r\r\n"}) {
        SCOPED_TRACE(testing::PrintToString(std::string(end)));
        std::string text = WithRowEnds(b.Text(), end);
        // startxref still names the table, which moved by nothing.
        CReading reading(text);
        ASSERT_TRUE(reading.reader.Read());
        EXPECT_EQ(DescribeItems(reading.reader.GetItems()), expected);
        EXPECT_TRUE(reading.callback->warnings.empty());
        EXPECT_FALSE(reading.reader.GetTablesRead()[0]->GetSections().GetSectionAt(0).GetItems().IsInFile());
    }
}

TEST(CXrefIndex, ADamagedRowIsFoundWhenTheTableIsRead)
{
    const CPdfTextBuilder b = ManyPages();
    std::string text = b.Text();
    // A letter in the offset of the row of object 100: the table is no
    // longer of the fixed form; the lexer meets the word and warns, and the
    // read goes on as it did before any row was left in the file.
    const std::size_t table = text.find("xref\n");
    ASSERT_NE(table, std::string::npos);
    const std::size_t firstRow = text.find('\n', text.find('\n', table) + 1) + 1;
    text[firstRow + 100 * 20 + 3] = 'x';
    CReading reading(text);
    ASSERT_TRUE(reading.reader.Read());
    ASSERT_FALSE(reading.callback->warnings.empty());
    EXPECT_EQ(reading.callback->warnings[0].rfind("MSG_QUILLON_CORRUPTED_XREF", 0), 0u);
    // The table kept the rows before the damaged one, without its trailer,
    // which left the highest objects out: the repair read the file.
    EXPECT_EQ(reading.reader.trailerInfoCalls, (std::vector<bool>{false, true}));
    EXPECT_EQ(reading.reader.GetItems().GetSize(), static_cast<std::size_t>(PageCount + 2));
}

TEST(CXrefIndex, TheNewestSectionWinsAndAFreeEntryThereDeletesTheObject)
{
    // Three subsections in two sections: 1-3 in the old one, then 2 updated
    // and 3 freed in the new one.
    CPdfTextBuilder b("1.4");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
        .Object(3, "(old)")
        .Table("/Size 4 /Root 1 0 R");
    const std::int64_t oldTable = b.XrefOffset(0);
    b.Object(2, "<< /Type /Pages /Kids [] /Count 0 /New true >>")
        .Table("/Size 4 /Root 1 0 R /Prev " + std::to_string(oldTable),
               {{0, 'f', 0, 65535}, {1, 'n', b.OffsetOf(1)}, {2, 'n'}, {3, 'f', 0, 1}})
        .StartXref();
    CReading reading(b.Text());
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_EQ(DescribeItems(reading.reader.GetItems()), QuillonTest::At(1, b.OffsetOf(1)) + " " +
                                                           QuillonTest::At(2, b.OffsetOf(2)));
    EXPECT_TRUE(reading.document->GetObjectsManager().GetObject(3, 0).IsNull());
}

} // namespace
