// Page trees that list a node or a page more than once, edited: through the
// page-list edits, the operations between documents and a write-back of a
// page's content. Every listing is a page of its own once something is
// written; every file written is judged by qpdf's check, pdftotext and the
// pages pdftoppm and mutool draw.
#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "FileReaderTestSupport.h"
#include "PageListTestSupport.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
#include "Typified.PageObject.h"
#include "ValueTestSupport.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

using PageListTest::TPagesFile;

Quillon::IPdfServices& Services()
{
    return RoundTrip::Services();
}

const char ListedAgain[] = "MSG_QUILLON_PAGE_LISTED_AGAIN";

TPagesFile Source()
{
    TPagesFile file;
    file.labels = {"X", "Y"};
    return file;
}

// The ids of the pages a host reads, the count asked again after each page:
// the first walk that finds the Counts claim more pages than the tree holds
// repairs the tree (and that page is a file error).
std::vector<std::int64_t> ReadPages(Quillon::IPdfDocument& document)
{
    std::vector<std::int64_t> ids;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
        try {
            ids.push_back(document.GetPage(index)->GetUniqueId());
        } catch (Tsl::CException* error) {
            Tsl::CExceptionHolder holder(error);
        }
    }
    return ids;
}

using TEdit = std::function<void(Quillon::IPdfDocument& document, Quillon::IPdfDocument& source)>;

struct TEditCase {
    const char* name;
    TEdit edit;
    std::vector<std::string> labels;
};

TEdit Removing(std::int32_t index)
{
    return [index](Quillon::IPdfDocument& document, Quillon::IPdfDocument&) { document.RemovePage(index); };
}

TEdit Reordering(Tsl::CArray<std::int32_t> order)
{
    return [order](Quillon::IPdfDocument& document, Quillon::IPdfDocument&) { document.ReorderPages(order); };
}

class RepeatedListings : public PixelTest::CLabelledDrawingTest {
protected:
    RepeatedListings() : CLabelledDrawingTest("repeated-listings") {}

    void SetUp() override
    {
        CLabelledDrawingTest::SetUp();
        const std::filesystem::path input = folder / "input.pdf";
        const std::filesystem::path source = folder / "source.pdf";
        std::ofstream(input, std::ios::binary) << PageListTest::NodeListedTwice("5");
        std::ofstream(source, std::ios::binary) << Source().Text();
        DrawLabel("A", input, 1);
        DrawLabel("B", input, 2);
        DrawLabel("C", input, 5);
        DrawLabel("X", source, 1);
        DrawLabel("Y", source, 2);
    }
};

// A node the root lists twice stands for its pages at both listings, and
// the first edit gives the second listing a node of its own over pages of
// their own, with the warning: no edit loses a page, whether the root's
// Count is right or claims a page more than the tree holds.
TEST_F(RepeatedListings, ANodeListedTwiceIsANodeOfItsOwnOnceThePagesAreEdited)
{
    const std::vector<TEditCase> cases{
        {"the first page removed", Removing(0), {"B", "A", "B", "C"}},
        {"the last page of the second listing removed", Removing(3), {"A", "B", "A", "C"}},
        {"the page after the listings removed", Removing(4), {"A", "B", "A", "B"}},
        {"X and Y inserted at 1",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source) {
             EXPECT_TRUE(Services().InsertPage(&document, 1, &source, 0, nullptr));
             EXPECT_TRUE(Services().InsertPage(&document, 2, &source, 1, nullptr));
         },
         {"A", "X", "Y", "B", "A", "B", "C"}},
        {"the pages reversed", Reordering({4, 3, 2, 1, 0}), {"C", "B", "A", "B", "A"}},
        {"the order kept", Reordering({0, 1, 2, 3, 4}), {"A", "B", "A", "B", "C"}},
        {"a document appended",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source) {
             EXPECT_TRUE(Services().AppendDocument(&document, &source, nullptr));
         },
         {"A", "B", "A", "B", "C", "X", "Y"}},
    };
    RoundTrip::CTempDir dir("node-listed-twice");
    for (const char* count : {"5", "6"}) {
        for (const TEditCase& test : cases) {
            SCOPED_TRACE(std::string(test.name) + ", root Count " + count);
            Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
            PageListTest::TOpenedBytes opened =
                PageListTest::OpenBytes(PageListTest::NodeListedTwice(count), "", heard.Get());
            PageListTest::TOpenedBytes source = PageListTest::OpenBytes(Source().Text(), "", heard.Get());
            ASSERT_TRUE(opened.document && source.document);
            EXPECT_EQ(ReadPages(*opened.document).size(), 5u);
            test.edit(*opened.document, *source.document);
            EXPECT_EQ(std::count(heard->warnings.begin(), heard->warnings.end(), ListedAgain), 1);
            EXPECT_EQ(opened.document->GetPageCount(), static_cast<std::int32_t>(test.labels.size()));

            const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "edited");
            PageListTest::ExpectPages(judged, test.labels);
            EXPECT_EQ(judged.check.err.find("Loop"), std::string::npos) << judged.check.err;
            ExpectDrawn(judged.path, test.labels);
        }
    }
}

// The repair of a tree whose Counts are wrong reads the node listed twice as
// the walk by Counts and both renderers read it, and a read writes nothing;
// an edit before any page is read repairs the tree first.
TEST_F(RepeatedListings, TheRepairCountsANodeListedAgainAtEachListing)
{
    for (const char* count : {"5", "6", "7"}) {
        SCOPED_TRACE(std::string("root Count ") + count);
        Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        PageListTest::TOpenedBytes opened =
            PageListTest::OpenBytes(PageListTest::NodeListedTwice(count), "", heard.Get());
        ASSERT_TRUE(opened.document);
        const std::vector<std::int64_t> ids = ReadPages(*opened.document);
        ASSERT_EQ(ids.size(), 5u);
        EXPECT_EQ(opened.document->GetPageCount(), 5);
        EXPECT_EQ(ids[0], ids[2]);
        EXPECT_EQ(ids[1], ids[3]);
        EXPECT_NE(ids[0], ids[4]);
        EXPECT_EQ(std::count(heard->warnings.begin(), heard->warnings.end(), ListedAgain), 0);

        PageListTest::TOpenedBytes edited = PageListTest::OpenBytes(PageListTest::NodeListedTwice(count));
        ASSERT_TRUE(edited.document);
        edited.document->RemovePage(0);
        RoundTrip::CTempDir dir("repaired");
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*edited.document, dir, "removed");
        PageListTest::ExpectPages(judged, {"B", "A", "B", "C"});
        ExpectDrawn(judged.path, {"B", "A", "B", "C"});
    }
}

// Nodes that each list the next twice, forty deep, list one page 2^40 times
// in forty objects: an edit that would give every listing a page of its own
// is refused as a damaged file before anything changes.
TEST_F(RepeatedListings, ListingsManyTimesOverAreRefusedBeforeTheEditChangesAnything)
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    constexpr int Depth = 40;
    pdf.Object(1, "<< /Type /Catalog /Pages 100 0 R >>");
    for (int level = 0; level < Depth; ++level) {
        const std::string next = level + 1 < Depth ? std::to_string(101 + level) : "99";
        const std::string kind = level + 1 < Depth ? "" : " /Type /Page";
        pdf.Object(100 + level, "<< /Type /Pages /Kids [" + next + " 0 R " + next + " 0 R] /Count " +
                                    std::to_string(1LL << (Depth - level)) +
                                    (level > 0 ? " /Parent " + std::to_string(99 + level) + " 0 R" : "") + " >>");
    }
    pdf.Object(99, "<< /Type /Page /Parent 139 0 R /MediaBox [0 0 100 100] >>");
    pdf.Table("/Size 140 /Root 1 0 R");
    pdf.StartXref();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
    ASSERT_TRUE(opened.document);
    const std::int32_t count = opened.document->GetPageCount();
    EXPECT_GT(count, 1000000);
    ValueTest::ExpectCheckError([&] { opened.document->RemovePage(0); }, Quillon::ERR_QUILLON_INVALID_FILE,
                                &Quillon::MSG_QUILLON_PAGE_LISTED_AGAIN);
    EXPECT_EQ(opened.document->GetPageCount(), count);
}

// The same document appended twice: the second time its pages come again as
// pages of their own (the objects the target holds from the first time are
// copied), without a warning; the outlines and form fields are the ones of
// the first time, kept once.
TEST_F(RepeatedListings, ADocumentAppendedTwiceAppendsItsPagesTwice)
{
    TPagesFile target;
    target.labels = {"T"};
    TPagesFile source = Source();
    // Y carries a field's widget; the source's outline names X.
    source.catalogEntries = " /Outlines 500 0 R /AcroForm << /Fields [502 0 R] /DA (/Helv 0 Tf 0 g) >>";
    source.pageEntries[1] = " /Annots [502 0 R]";
    source.objects[500] = "<< /Type /Outlines /First 501 0 R /Last 501 0 R /Count 1 >>";
    source.objects[501] = "<< /Title (X) /Parent 500 0 R /Dest [10 0 R /Fit] >>";
    source.objects[502] = "<< /FT /Tx /T (name) /Type /Annot /Subtype /Widget /Rect [10 10 100 30] >>";
    const std::filesystem::path targetPath = folder / "target.pdf";
    std::ofstream(targetPath, std::ios::binary) << target.Text();
    DrawLabel("T", targetPath, 1);

    struct TCase {
        const char* name;
        int appends;
        bool pageInsertedFirst;
        std::vector<std::string> labels;
    };
    const TCase cases[] = {
        {"appended twice", 2, false, {"T", "X", "Y", "X", "Y"}},
        {"appended three times", 3, false, {"T", "X", "Y", "X", "Y", "X", "Y"}},
        {"a page inserted, then appended twice", 2, true, {"T", "Y", "X", "Y", "X", "Y"}},
    };
    RoundTrip::CTempDir dir("appended-twice");
    for (const TCase& test : cases) {
        SCOPED_TRACE(test.name);
        Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(target.Text(), "", heard.Get());
        PageListTest::TOpenedBytes from = PageListTest::OpenBytes(source.Text(), "", heard.Get());
        ASSERT_TRUE(opened.document && from.document);
        if (test.pageInsertedFirst) {
            EXPECT_TRUE(Services().InsertPage(opened.document.Get(), 1, from.document.Get(), 1, nullptr));
        }
        for (int append = 0; append < test.appends; ++append)
            EXPECT_TRUE(Services().AppendDocument(opened.document.Get(), from.document.Get(), nullptr));
        EXPECT_TRUE(heard->warnings.empty()) << ::testing::PrintToString(heard->warnings);
        // The source is as it was.
        EXPECT_EQ(from.document->GetPageCount(), 2);

        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "appended");
        PageListTest::ExpectPages(judged, test.labels);
        EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
        ExpectDrawn(judged.path, test.labels);
        EXPECT_EQ(PageListTest::QpdfJsonValues(judged.path, "title"), std::vector<std::string>{"X"});
        // One field, with a widget on every page Y.
        const std::vector<std::string> names = PageListTest::QpdfJsonValues(judged.path, "fullname");
        EXPECT_EQ(names.size(), static_cast<std::size_t>(std::count(test.labels.begin(), test.labels.end(), "Y")));
        for (const std::string& name : names)
            EXPECT_EQ(name, "name");
    }
}

} // namespace
