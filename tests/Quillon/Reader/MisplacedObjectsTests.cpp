// Cross-reference entries whose offset holds the header of another object:
// the objects are taken where the file holds them, with a warning, also when
// the damaged section is an older one behind a sound update, and a copy keeps
// every page with its content.
#include "FileReaderTestSupport.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "OpenedBytesSupport.h"
#include "PdfTextBuilder.h"
#include "ProcessTestSupport.h"
#include "Quillon/PdfDocument.h"
#include "Quillon/PdfServices.h"
#include "RoundTripSupport.h"
#include "Tsl/MemoryFile.h"

#include <algorithm>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

std::string Content(const std::string& text)
{
    return "BT /F1 24 Tf 72 700 Td (" + text + ") Tj ET";
}

std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// A document of two pages (3 and 4, their contents 5 and 6) under the
// catalog 1 and the page tree 2; the font is 7. `tag` marks a revision.
std::map<int, std::string> TwoPages(const std::string& tag)
{
    const std::string resources = " /Resources << /Font << /F1 7 0 R >> >> >>";
    return {
        {1, "<< /Type /Catalog /Pages 2 0 R" + std::string(tag.empty() ? "" : " /PageMode /UseNone") + " >>"},
        {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2" + std::string(tag.empty() ? "" : " /Rotate 0") + " >>"},
        {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R" + resources},
        {4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 6 0 R" + resources},
        {5, Stream(Content("Page one" + tag))},
        {6, Stream(Content("Page two" + tag))},
        {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
        {8, "<< /Producer (" + std::string(tag.empty() ? "first" : "update") + ") >>"},
    };
}

std::string Row(std::size_t offset)
{
    char row[32];
    std::snprintf(row, sizeof row, "%010zu 00000 n \n", offset);
    return row;
}

// The objects up to `last` of the revision, then a table whose subsection
// starts at 1 where 0 was meant: the free entry of object 0 stands for
// object 1, and every other row for the object after its own.
std::string ShiftedRevision(const std::map<int, std::string>& objects, int last, std::string& file)
{
    std::map<int, std::size_t> offsets;
    for (const auto& [number, body] : objects) {
        if (number > last)
            break;
        offsets[number] = file.size();
        file += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }
    const std::size_t xref = file.size();
    file += "xref\n1 " + std::to_string(last + 1) + "\n0000000000 65535 f \n";
    for (int number = 1; number <= last; ++number)
        file += Row(offsets[number]);
    return std::to_string(xref);
}

// The shifted table of a file of one revision.
std::string ShiftedFile()
{
    std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const std::string xref = ShiftedRevision(TwoPages(""), 8, file);
    file += "trailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R >>\nstartxref\n" + xref + "\n%%EOF\n";
    return file;
}

// The shifted table in the first revision, behind an update whose sound
// table gives the catalog, the page tree and the objects of the highest
// numbers anew: the first page (3) and its content lie only in the first.
std::string ShiftedBehindUpdate()
{
    std::string file = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n";
    const std::string xref = ShiftedRevision(TwoPages(""), 7, file);
    file += "trailer\n<< /Size 9 /Root 1 0 R >>\nstartxref\n" + xref + "\n%%EOF\n";
    const std::map<int, std::string> update = TwoPages(" v2");
    std::map<int, std::size_t> offsets;
    for (const int number : {1, 2, 4, 6, 7, 8}) {
        offsets[number] = file.size();
        file += std::to_string(number) + " 0 obj\n" + update.at(number) + "\nendobj\n";
    }
    const std::size_t newXref = file.size();
    file += "xref\n0 1\n0000000000 65535 f \n";
    for (const auto& [number, offset] : offsets)
        file += std::to_string(number) + " 1\n" + Row(offset);
    file += "trailer\n<< /Size 9 /Root 1 0 R /Info 8 0 R /Prev " + xref + " >>\nstartxref\n" + std::to_string(newXref) +
            "\n%%EOF\n";
    return file;
}

struct TShape {
    const char* name;
    std::string (*make)();
    std::vector<std::string> pages;
};

const TShape Shapes[] = {
    {"a table shifted by one", ShiftedFile, {"Page one\n\n", "Page two\n\n"}},
    {"an older shifted table behind an update", ShiftedBehindUpdate, {"Page one\n\n", "Page two v2\n\n"}},
};

using QuillonTest::OpenBytes;
using QuillonTest::TOpenedBytes;

bool Warned(const TOpenedBytes& opened, const std::string& message)
{
    const std::vector<std::string>& warnings = opened.callback->warnings;
    return std::find(warnings.begin(), warnings.end(), message) != warnings.end();
}

// The object of the number holds the value of its own header: the page
// objects are pages, the first one with its own content.
TEST(MisplacedObjects, EachEntryGivesTheObjectOfItsNumberWithAWarning)
{
    for (const TShape& shape : Shapes) {
        SCOPED_TRACE(shape.name);
        const TOpenedBytes opened = OpenBytes(shape.make());
        ASSERT_TRUE(opened.document) << ::testing::PrintToString(opened.callback->errors);
        auto& document = *Tsl::CheckedCast<Quillon::CDocument>(opened.document.Get());
        ASSERT_EQ(opened.document->GetPageCount(), 2);
        for (const int number : {3, 4}) {
            const Tsl::CPtr<Quillon::CPdfObject> page = document.GetObjectsManager().GetObject(number, 0);
            ASSERT_TRUE(page) << number;
            ASSERT_EQ(page->GetValue()->GetType(), Quillon::PdfValueDictionary);
            Quillon::CPdfValue* contents = page->GetValue()->AsDictionary()->Lookup("Contents");
            ASSERT_TRUE(contents && contents->GetType() == Quillon::PdfValueObjRef) << number;
            EXPECT_EQ(contents->AsObjRef()->GetObjectNumber(&document), number + 2);
        }
        for (std::int32_t index = 0; index < 2; ++index)
            EXPECT_TRUE(opened.document->GetPage(index)) << index;
        EXPECT_TRUE(Warned(opened, "MSG_QUILLON_MISPLACED_OBJECT"))
            << ::testing::PrintToString(opened.callback->warnings);
        EXPECT_FALSE(Warned(opened, "MSG_QUILLON_BLANK_PAGE_FOR_KID"));
    }
}

// quillon-copy, plainly, with every page fetched and as an update: qpdf
// finds the copy sound and poppler reads each page's own text; the host
// writes the warning of the misplaced objects on its error output.
TEST(MisplacedObjects, ACopyKeepsEveryPageWithItsContent)
{
    RoundTrip::CTempDir dir("misplaced");
    ASSERT_TRUE(dir.IsValid());
    for (const TShape& shape : Shapes) {
        const std::string in = (dir.Path() / "in.pdf").string();
        const std::string out = (dir.Path() / "out.pdf").string();
        std::ofstream(in, std::ios::binary) << shape.make();
        // Plainly, with every page fetched, and as an incremental update:
        // the update of a file whose objects had to be looked for is a
        // section of every object, with no Prev into the table that misled.
        for (const char* mode : {"", "--fetch-pages", "--incremental-field"}) {
            SCOPED_TRACE(std::string(shape.name) + " " + mode);
            std::filesystem::remove(out);
            std::vector<std::string> arguments{QUILLON_COPY_PATH, in, out};
            if (*mode)
                arguments.push_back(mode);
            if (std::string(mode) == "--incremental-field")
                arguments.push_back("NewSig");
            const ProcessTest::TRun run = ProcessTest::Run(arguments, 60.0);
            ASSERT_EQ(run.exitCode, 0) << run.err;
            EXPECT_NE(run.err.find("warning: MSG_QUILLON_MISPLACED_OBJECT\n"), std::string::npos) << run.err;
            const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(out, "");
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(out, "");
            EXPECT_TRUE(texts.ok);
            EXPECT_EQ(texts.pages, shape.pages);
        }
    }
}

// A kid that leads to no page is replaced by a blank page, and the host
// hears of it.
TEST(MisplacedObjects, ABlankPageInPlaceOfAnUnreadableKidIsReported)
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [9 0 R 3 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    pdf.Table(" /Size 4 /Root 1 0 R").StartXref();
    const TOpenedBytes opened = OpenBytes(pdf.Text());
    ASSERT_TRUE(opened.document);
    ASSERT_EQ(opened.document->GetPageCount(), 2);
    EXPECT_TRUE(opened.document->GetPage(0));
    EXPECT_TRUE(Warned(opened, "MSG_QUILLON_BLANK_PAGE_FOR_KID"))
        << ::testing::PrintToString(opened.callback->warnings);
}

} // namespace
