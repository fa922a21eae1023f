// Page trees of shapes a file may have and a writer should not: nodes listed
// twice under nodes listed twice, pages listed twice inside them, Kids that
// list a node they lie under, a root that names itself as Parent. Every edit
// (remove, insert, reorder, a content write through the content writer, a
// rewrite through the transformer) over every shape leaves a tree each of
// whose listings is a page object of its own, without loops, that qpdf's
// check passes and pdftoppm and mutool draw as the pages read; the file
// written is read again and edited again.
#include "Content/PageContent.h"
#include "Documents/PdfDocumentImpl.h"
#include "FileReaderTestSupport.h"
#include "PageListTestSupport.h"
#include "PixelTestSupport.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RewriteEdits.h"
#include "Typified.PageObject.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

namespace HC = HighlevelContent;

Quillon::IPdfServices& Services()
{
    return RoundTrip::Services();
}

const std::string Blank = "blank";

// Pages A (object 4), B (5), C (7) and P (8), which take their font and
// MediaBox from the root; the root's Kids, Count and further entries, and
// the nodes (from object 20 on) given.
std::string TreeFile(const std::string& rootKids, const std::string& rootCount, const std::map<int, std::string>& nodes,
                     const std::map<int, int>& parents = {}, const std::string& rootEntries = "")
{
    QuillonTest::CPdfTextBuilder pdf("1.4");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + rootKids + "] /Count " + rootCount + rootEntries +
                      " /MediaBox [0 0 300 200] /Resources << /Font << /F1 9 0 R >> >> >>");
    const std::pair<int, const char*> pages[] = {{4, "A"}, {5, "B"}, {7, "C"}, {8, "P"}};
    int content = 10;
    for (const auto& [number, label] : pages) {
        const auto parent = parents.find(number);
        pdf.Object(number, "<< /Type /Page /Parent " + std::to_string(parent == parents.end() ? 2 : parent->second) +
                               " 0 R /Contents " + std::to_string(content) + " 0 R >>");
        pdf.Stream(content++, "", std::string("BT /F1 12 Tf 20 100 Td (Page ") + label + ") Tj ET");
    }
    pdf.Object(9, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    int last = 20;
    for (const auto& [number, body] : nodes) {
        pdf.Object(number, body);
        last = std::max(last, number);
    }
    pdf.Table("/Size " + std::to_string(last + 1) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Nodes 20, 21 and on, each listing the next twice, the root listing the
// first twice, and the last listing page P once: 2^levels listings of P.
std::string NodesListedTwice(int levels)
{
    std::map<int, std::string> nodes;
    for (int level = 0; level < levels; ++level) {
        const int number = 20 + level;
        const std::string kid = level + 1 < levels ? std::to_string(number + 1) + " 0 R" : "8 0 R";
        const std::string kids = level + 1 < levels ? kid + " " + kid : kid;
        nodes[number] = "<< /Type /Pages /Parent " + std::to_string(level == 0 ? 2 : number - 1) + " 0 R /Kids [" +
                        kids + "] /Count " + std::to_string(1LL << (levels - 1 - level)) + " >>";
    }
    return TreeFile("20 0 R 20 0 R", std::to_string(1LL << levels), nodes, {{8, 19 + levels}});
}

struct TShape {
    std::string name;
    std::string text;
    std::vector<std::string> labels;
    // A listing whose page another listing shares, where the shape has one.
    std::int32_t shared = 0;
};

std::vector<std::string> Repeated(const std::string& label, std::size_t count)
{
    return std::vector<std::string>(count, label);
}

std::vector<TShape> BadShapes()
{
    return {
        {"a page listed twice", TreeFile("4 0 R 5 0 R 4 0 R", "3", {}), {"A", "B", "A"}, 2},
        {"a node listed twice under a node listed twice", NodesListedTwice(2), Repeated("P", 4), 1},
        {"a page listed twice in a node listed twice",
         TreeFile("20 0 R 20 0 R 7 0 R", "7",
                  {{20, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R 4 0 R 5 0 R] /Count 3 >>"}}, {{4, 20}, {5, 20}}),
         {"A", "A", "B", "A", "A", "B", "C"},
         3},
        {"a root whose Kids list the root", TreeFile("4 0 R 2 0 R 5 0 R", "2", {}), {"A", "B"}, 1},
        {"a root listing a node that lists the root",
         TreeFile("20 0 R", "2", {{20, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 4 0 R 5 0 R] /Count 2 >>"}},
                  {{4, 20}, {5, 20}}),
         {"A", "B"},
         1},
        {"a root listing a node that lists the root, the root's Count 3",
         TreeFile("20 0 R", "3", {{20, "<< /Type /Pages /Parent 2 0 R /Kids [2 0 R 4 0 R 5 0 R] /Count 2 >>"}},
                  {{4, 20}, {5, 20}}),
         {"A", "B"},
         1},
        {"a root that names itself as Parent", TreeFile("4 0 R 5 0 R", "2", {}, {}, " /Parent 2 0 R"), {"A", "B"}, 1},
        {"a root Count of 2^31 - 1 over one page", TreeFile("4 0 R", "2147483647", {}), {"A"}, 0},
        {"a root Count of 213804087 over two pages", TreeFile("4 0 R 5 0 R", "213804087", {}), {"A", "B"}, 1},
        {"a node Count beyond its kids under a root that agrees",
         TreeFile("20 0 R 7 0 R", "3", {{20, "<< /Type /Pages /Parent 2 0 R /Kids [4 0 R] /Count 2 >>"}}, {{4, 20}}),
         {"A", "C"},
         1},
    };
}

// The content of page X of the source, for a write through the content
// writer: it draws "Page X" with the font every page here calls F1.
Tsl::CPtr<Quillon::IContent> ContentOfX(Quillon::IPdfDocument& source)
{
    Quillon::CPageContent contents(*source.GetPage(0));
    return contents.Parse();
}

struct TEdit {
    std::string name;
    // Edits the document (the shape's listing `shared` given); answers the
    // labels the pages then show.
    std::function<std::vector<std::string>(Quillon::IPdfDocument& document, Quillon::IPdfDocument& source,
                                           std::vector<std::string> labels, std::int32_t shared)>
        apply;
};

// The listing a write goes to: the shape's shared listing, within the pages.
std::int32_t Within(std::int32_t shared, const std::vector<std::string>& labels)
{
    return std::min<std::int32_t>(shared, static_cast<std::int32_t>(labels.size()) - 1);
}

void WriteThroughContentWriter(Quillon::IPdfDocument& document, Quillon::IPdfDocument& source, std::int32_t index)
{
    Tsl::CPtr<Quillon::IContentWriter> writer =
        Tsl::CreateObject<Quillon::IContentWriter>(Quillon::ContentWriterClassName);
    writer->SetContent(ContentOfX(source).Get());
    writer->SetDocument(Tsl::CheckedCast<Quillon::CPdfDocument>(&document));
    writer->WriteToPage(document.GetPage(index), -1);
}

void RewriteThroughTransformer(Quillon::IPdfDocument& document, std::int32_t index)
{
    Quillon::AutoTypified::IPageObject* page = document.GetPage(index);
    Tsl::CPtr<HC::IContent> content =
        Tsl::CreateObject<Quillon::IPdfRenderer>(Quillon::PdfRendererClassName)->RenderPage(page);
    ASSERT_TRUE(content);
    EXPECT_TRUE(QuillonExample::ApplyRewriteEdit(QuillonExample::TRewriteEdit::DeleteText, *content, *page, document));
    Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName)
        ->WriteToPage(content.Get(), Tsl::CPtr<Quillon::AutoTypified::IPageObject>(page), false);
}

std::vector<TEdit> Edits()
{
    return {
        {"remove the first page",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument&, std::vector<std::string> labels, std::int32_t) {
             document.RemovePage(0);
             labels.erase(labels.begin());
             return labels;
         }},
        {"insert X at 1",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source, std::vector<std::string> labels,
            std::int32_t) {
             EXPECT_TRUE(Services().InsertPage(&document, 1, &source, 0, nullptr));
             labels.insert(labels.begin() + 1, "X");
             return labels;
         }},
        {"reverse the pages",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument&, std::vector<std::string> labels, std::int32_t) {
             Tsl::CArray<std::int32_t> order;
             const auto count = static_cast<std::int32_t>(labels.size());
             for (std::int32_t index = 0; index < count; ++index)
                 order.Add(count - 1 - index);
             document.ReorderPages(order);
             std::reverse(labels.begin(), labels.end());
             return labels;
         }},
        {"write X through the content writer",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument& source, std::vector<std::string> labels,
            std::int32_t shared) {
             const std::int32_t index = Within(shared, labels);
             WriteThroughContentWriter(document, source, index);
             labels[index] = "X";
             return labels;
         }},
        {"delete the text through the transformer",
         [](Quillon::IPdfDocument& document, Quillon::IPdfDocument&, std::vector<std::string> labels,
            std::int32_t shared) {
             const std::int32_t index = Within(shared, labels);
             RewriteThroughTransformer(document, index);
             labels[index] = Blank;
             return labels;
         }},
    };
}

std::vector<std::string> Texts(const std::vector<std::string>& labels)
{
    std::vector<std::string> texts;
    for (const std::string& label : labels)
        texts.push_back(label == Blank ? "" : "Page " + label + "\n\n");
    return texts;
}

class PageTreeShapes : public PixelTest::CLabelledDrawingTest {
protected:
    PageTreeShapes() : CLabelledDrawingTest("page-tree-shapes") {}

    void SetUp() override
    {
        CLabelledDrawingTest::SetUp();
        const std::filesystem::path labels = folder / "labels.pdf";
        PageListTest::TPagesFile file;
        file.labels = {"A", "B", "C", "P", "X"};
        std::ofstream(labels, std::ios::binary) << file.Text();
        for (int page = 1; page <= 5; ++page)
            DrawLabel(file.labels[page - 1], labels, page);
        QuillonTest::CPdfTextBuilder blank("1.4");
        blank.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        blank.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        blank.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] >>");
        blank.Table("/Size 4 /Root 1 0 R");
        blank.StartXref();
        const std::filesystem::path blankPath = folder / "blank.pdf";
        std::ofstream(blankPath, std::ios::binary) << blank.Text();
        DrawLabel(Blank, blankPath, 1);
    }

    // The pages drawn as their labels say: every page of a short document,
    // the first two, one in the middle and the last two of a long one.
    void ExpectDrawnPages(const std::filesystem::path& path, const std::vector<std::string>& labels)
    {
        std::vector<std::size_t> pages;
        for (std::size_t index = 0; index < labels.size(); ++index) {
            if (labels.size() <= 8 || index < 2 || index == labels.size() / 2 || index + 2 >= labels.size())
                pages.push_back(index);
        }
        for (const std::size_t index : pages) {
            SCOPED_TRACE("page " + std::to_string(index + 1) + " of " + std::to_string(labels.size()));
            const int page = static_cast<int>(index) + 1;
            EXPECT_EQ(PixelTest::DifferingPixels(Draw(path, "out", page), poppler[labels[index]]), 0);
            EXPECT_EQ(PixelTest::DifferingPixels(DrawWithMutool(path, "out", page), mupdf[labels[index]]), 0);
        }
    }

    // A file of these pages: clean by qpdf, its texts, a sound tree, a page
    // object for every listing, and the pages drawn.
    void ExpectFile(const PageListTest::TJudged& judged, const std::vector<std::string>& labels)
    {
        ASSERT_TRUE(judged.saved);
        EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
        EXPECT_EQ(judged.check.pages, static_cast<long>(labels.size()));
        EXPECT_EQ(judged.texts.pages, Texts(labels));
        EXPECT_EQ(judged.treeProblems, "");
        RoundTrip::TOpened opened = RoundTrip::Open(judged.path, "");
        ASSERT_TRUE(opened.document) << opened.error;
        std::set<std::int64_t> objects;
        for (std::int32_t index = 0; index < opened.document->GetPageCount(); ++index)
            objects.insert(opened.document->GetPage(index)->GetUniqueId());
        EXPECT_EQ(objects.size(), labels.size());
        ExpectDrawnPages(judged.path, labels);
    }
};

// Every edit over every shape, then the file read again and its last page
// removed: each listing is a page of its own, no Kids list a node they lie
// under, no node names itself as Parent, and the Counts are the pages.
TEST_F(PageTreeShapes, EveryEditOverEveryShapeLeavesAPageObjectForEveryListingAndNoLoop)
{
    PageListTest::TPagesFile sourceFile;
    sourceFile.labels = {"X"};
    RoundTrip::CTempDir dir("page-tree-shapes");
    for (const TShape& shape : BadShapes()) {
        for (const TEdit& edit : Edits()) {
            SCOPED_TRACE(shape.name + ": " + edit.name);
            try {
                PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(shape.text);
                PageListTest::TOpenedBytes source = PageListTest::OpenBytes(sourceFile.Text());
                ASSERT_TRUE(opened.document && source.document);
                const std::vector<std::string> labels =
                    edit.apply(*opened.document, *source.document, shape.labels, shape.shared);
                EXPECT_EQ(opened.document->GetPageCount(), static_cast<std::int32_t>(labels.size()));
                const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "edited");
                ExpectFile(judged, labels);

                // Read again and edited again, where a page is left.
                if (labels.empty())
                    continue;
                PageListTest::TOpenedBytes again = PageListTest::OpenBytes(QuillonTest::ReadWholeFile(judged.path));
                ASSERT_TRUE(again.document);
                ASSERT_EQ(again.document->GetPageCount(), static_cast<std::int32_t>(labels.size()));
                again.document->RemovePage(again.document->GetPageCount() - 1);
                std::vector<std::string> fewer = labels;
                fewer.pop_back();
                const PageListTest::TJudged second = PageListTest::SaveAndJudge(*again.document, dir, "again");
                ExpectFile(second, fewer);
            } catch (Tsl::CException* error) {
                Tsl::CExceptionHolder holder(error);
                ADD_FAILURE() << RoundTrip::ErrorText(error);
            }
        }
    }
}

// Eight levels of nodes each listed twice: 256 listings of one page in nine
// objects, parted by the first edit into a page object for each listing.
TEST_F(PageTreeShapes, EightLevelsOfNodesListedTwiceArePartedIntoAPageForEachListing)
{
    RoundTrip::CTempDir dir("page-tree-levels");
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(NodesListedTwice(8));
    ASSERT_TRUE(opened.document);
    ASSERT_EQ(opened.document->GetPageCount(), 256);
    opened.document->RemovePage(0);
    const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "removed");
    EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
    ExpectFile(judged, Repeated("P", 255));
}

// Edits one after the other in one process over a node listed twice under a
// node listed twice and a page listed twice in a node listed twice: a write
// after an edit changes the page it writes and no other.
TEST_F(PageTreeShapes, AWriteAfterAnEditChangesOnlyThePageItWrites)
{
    PageListTest::TPagesFile sourceFile;
    sourceFile.labels = {"X"};
    RoundTrip::CTempDir dir("page-tree-sequences");
    const std::vector<TShape> shapes = BadShapes();
    const std::vector<TEdit> edits = Edits();
    struct TStep {
        std::size_t edit;
        std::int32_t at;
    };
    struct TCase {
        std::size_t shape;
        std::vector<TStep> steps;
        std::vector<std::string> labels;
    };
    const TCase cases[] = {
        // Removed, then page 1 written.
        {1, {{0, 0}, {3, 0}}, {"X", "P", "P"}},
        // Reversed, then written at 2; inserted at 1, then written at 4.
        {2, {{2, 0}, {3, 1}}, {"C", "X", "A", "A", "B", "A", "A"}},
        {2, {{1, 0}, {3, 4}}, {"A", "X", "A", "B", "X", "A", "B", "C"}},
        // Written twice through the content writer and once through the
        // transformer, at listings of one page.
        {2, {{3, 0}, {4, 4}, {3, 3}}, {"X", "A", "B", "X", Blank, "B", "C"}},
        {0, {{3, 2}, {3, 0}, {0, 0}}, {"B", "X"}},
    };
    for (const TCase& test : cases) {
        const TShape& shape = shapes[test.shape];
        std::string trace = shape.name + ":";
        for (const TStep& step : test.steps)
            trace += " " + edits[step.edit].name + " (at " + std::to_string(step.at) + ")";
        SCOPED_TRACE(trace);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(shape.text);
        PageListTest::TOpenedBytes source = PageListTest::OpenBytes(sourceFile.Text());
        ASSERT_TRUE(opened.document && source.document);
        std::vector<std::string> labels = shape.labels;
        for (const TStep& step : test.steps)
            labels = edits[step.edit].apply(*opened.document, *source.document, labels, step.at);
        EXPECT_EQ(labels, test.labels);
        const PageListTest::TJudged judged = PageListTest::SaveAndJudge(*opened.document, dir, "sequence");
        ExpectFile(judged, test.labels);
    }
}

} // namespace
