// The page-list edits of a PDF document, judged by qpdf, pdftotext and a walk
// of the tree written.
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "PageListTestSupport.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.ResourceDict.h"

#include <gtest/gtest.h>

namespace {

using PageListTest::ExpectPages;
using PageListTest::OpenBytes;
using PageListTest::SaveAndJudge;
using PageListTest::TPagesFile;

const std::vector<std::string> FiveLabels{"A", "B", "C", "D", "E"};

// With a perNode of 2 the five pages fall into nodes of A B, C D and E, which the paths and
// rotations expected below count on.
TPagesFile FivePages(std::size_t perNode)
{
    TPagesFile file;
    file.labels = FiveLabels;
    file.perNode = perNode;
    return file;
}

// The serialised bytes of a whole save, to tell that a refused edit changed
// nothing.
std::string Saved(Quillon::IPdfDocument& document)
{
    Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    RoundTrip::Services().SaveDocument(&document, params.Get(), file.Get(), nullptr, nullptr);
    return std::string(reinterpret_cast<const char*>(file->GetData()), static_cast<std::size_t>(file->GetLength()));
}

TEST(CPdfDocumentEdits, ReorderRemoveAndInsertKeepTextsAndCounts)
{
    RoundTrip::CTempDir dir("edits");
    ASSERT_TRUE(dir.IsValid());
    struct TCase {
        std::size_t perNode;
    };
    // Each block below opens the same bytes afresh, so no edit builds on that of another block,
    // and both shapes of tree must give the same page order.
    for (const TCase& shape : {TCase{0}, TCase{2}}) {
        SCOPED_TRACE("pages per node " + std::to_string(shape.perNode));
        const std::string bytes = FivePages(shape.perNode).Text();
        {
            PageListTest::TOpenedBytes opened = OpenBytes(bytes);
            ASSERT_TRUE(opened.document);
            // Page i moves to index a[i]: E A D B C.
            opened.document->ReorderPages({1, 3, 4, 2, 0});
            ExpectPages(SaveAndJudge(*opened.document, dir, "reordered"), {"E", "A", "D", "B", "C"});
        }
        {
            PageListTest::TOpenedBytes opened = OpenBytes(bytes);
            opened.document->RemovePage(1);
            EXPECT_EQ(opened.document->GetPageCount(), 4);
            // The index counts in the list already shortened: after B is gone, A C D E remain and
            // 3 names E.
            opened.document->RemovePage(3);
            ExpectPages(SaveAndJudge(*opened.document, dir, "removed"), {"A", "C", "D"});
        }
        {
            // A page taken out and put back elsewhere through the path of
            // another page.
            PageListTest::TOpenedBytes opened = OpenBytes(bytes);
            // The counted pointer holds the page while it is in no tree, between RemovePage and
            // InsertPage.
            Tsl::CPtr<Quillon::AutoTypified::IPageObject> page(opened.document->GetPage(0));
            opened.document->RemovePage(0);
            Tsl::CArray<std::int32_t> path;
            // Index 3 of the remaining B C D E is E. The path has to be asked for after the
            // removal, as it must lead to index 3 of the tree as it now stands; A then takes that
            // place and E moves to 4.
            opened.document->GetPagePath(opened.document->GetPage(3), path);
            opened.document->InsertPage(page, 3, path);
            EXPECT_EQ(opened.document->GetPageCount(), 5);
            EXPECT_EQ(opened.document->FindPage(page.Get()), 3);
            ExpectPages(SaveAndJudge(*opened.document, dir, "inserted"), {"B", "C", "D", "A", "E"});
        }
    }
}

TEST(CPdfDocumentEdits, PagePathNamesTheKidsFromTheRootDown)
{
    PageListTest::TOpenedBytes opened = OpenBytes(FivePages(2).Text());
    Tsl::CArray<std::int32_t> path;
    opened.document->GetPagePath(opened.document->GetPage(3), path);
    // Pages 0 and 1 hang in the root's kid 0, pages 2 and 3 in kid 1, so page 3 is the second kid
    // of the second node. Page 4 stands alone in kid 2, hence {2, 0} below.
    EXPECT_EQ(path, (Tsl::CArray<std::int32_t>{1, 1}));
    path.RemoveAll();
    opened.document->GetPagePath(opened.document->GetPage(4), path);
    EXPECT_EQ(path, (Tsl::CArray<std::int32_t>{2, 0}));
}

TEST(CPdfDocumentEdits, CreatedPagesAreLastUnderTheRoot)
{
    RoundTrip::CTempDir dir("create");
    Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    Quillon::AutoTypified::IPageObject* first = document->CreatePage();
    ASSERT_TRUE(first);
    first->SetMediaBox(Quillon::CPdfRect{0, 0, 200, 100});
    EXPECT_EQ(document->GetPageCount(), 1);
    EXPECT_EQ(document->GetPage(0)->GetUniqueId(), first->GetUniqueId());
    EXPECT_TRUE(first->GetResources());

    PageListTest::TOpenedBytes opened = OpenBytes(FivePages(2).Text());
    Quillon::AutoTypified::IPageObject* sixth = opened.document->CreatePage();
    EXPECT_EQ(opened.document->GetPageCount(), 6);
    EXPECT_EQ(opened.document->FindPage(sixth), 5);
    Tsl::CArray<std::int32_t> path;
    opened.document->GetPagePath(sixth, path);
    // The root has three nodes as kids, 0 to 2. The new page becomes kid 3 of the root itself and
    // does not join E in the last node, so its path has a single step.
    EXPECT_EQ(path, (Tsl::CArray<std::int32_t>{3}));
    const PageListTest::TJudged judged = SaveAndJudge(*opened.document, dir, "created");
    EXPECT_EQ(judged.check.exitCode, 0) << judged.check.out << judged.check.err;
    EXPECT_EQ(judged.check.pages, 6);
    EXPECT_EQ(judged.treeProblems, "");
}

TEST(CPdfDocumentEdits, RefusedEditsLeaveTheDocumentAsItWas)
{
    PageListTest::TOpenedBytes opened = OpenBytes(FivePages(2).Text());
    PageListTest::TOpenedBytes other = OpenBytes(FivePages(0).Text());
    Quillon::IPdfDocument& document = *opened.document;
    Tsl::CPtr<Quillon::AutoTypified::IPageObject> foreign(other.document->GetPage(0));
    Tsl::CPtr<Quillon::AutoTypified::IPageObject> present(document.GetPage(2));
    Tsl::CArray<std::int32_t> removedPath;
    Tsl::CPtr<Quillon::AutoTypified::IPageObject> removed(document.GetPage(4));
    // Taken while E is still in the tree; the last insertion of the test needs it to put the page
    // back where it was.
    document.GetPagePath(removed.Get(), removedPath);
    // Every page fetched, so that what they inherit is theirs already.
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index)
        document.GetPage(index);
    const std::string before = Saved(document);

    ErrorTest::ExpectInternalError([&] { document.RemovePage(5); });
    ErrorTest::ExpectInternalError([&] { document.RemovePage(-1); });
    // Index 0 is given twice and 4 not at all, so this is no permutation. The next call has
    // entries for only two of the five pages.
    ErrorTest::ExpectInternalError([&] { document.ReorderPages({0, 0, 1, 2, 3}); });
    ErrorTest::ExpectInternalError([&] { document.ReorderPages({1, 0}); });
    // A page of another document, a page the tree holds already, a path
    // through a page, a path past the kids, and a path that does not lead to
    // the index given.
    ErrorTest::ExpectInternalError([&] { document.InsertPage(foreign, 0, {0}); });
    // The path {0, 0} does lead to index 0, so the page's presence in the tree is the one ground
    // for refusal.
    ErrorTest::ExpectInternalError([&] { document.InsertPage(present, 0, {0, 0}); });
    document.RemovePage(4);
    const std::string afterRemoval = Saved(document);
    // {0, 0} is page A, which can have no kids. Next, {0, 5} runs past the two kids of the first
    // node, and {1, 0} is the place of index 2, not 0.
    ErrorTest::ExpectInternalError([&] { document.InsertPage(removed, 0, {0, 0, 0}); });
    ErrorTest::ExpectInternalError([&] { document.InsertPage(removed, 0, {0, 5}); });
    ErrorTest::ExpectInternalError([&] { document.InsertPage(removed, 0, {1, 0}); });
    ErrorTest::ExpectInternalError([&] { document.InsertPage(removed, 9, {0}); });
    ErrorTest::ExpectInternalError([&] { document.InsertPage(removed, 0, {}); });
    EXPECT_EQ(Saved(document), afterRemoval);
    EXPECT_EQ(document.GetPageCount(), 4);
    // Four pages are left, so index 4 is the end of the list.
    document.InsertPage(removed, 4, removedPath);
    // Equal bytes here also show that the refusals before the removal left no trace, since no save
    // was compared between them and it.
    EXPECT_EQ(Saved(document), before);
}

TEST(CPdfDocumentEdits, MovedPagesKeepTheRotationTheyInherit)
{
    // The first node turns its pages; the second does not.
    TPagesFile file = FivePages(2);
    file.objects[100] = "<< /Type /Pages /Parent 2 0 R /Kids [10 0 R 12 0 R] /Count 2 /Rotate 90 >>";
    PageListTest::TOpenedBytes opened = OpenBytes(file.Text());
    // The new order is C B A D E: A and C change nodes, while B stays under the node that turns
    // its pages.
    opened.document->ReorderPages({2, 1, 0, 3, 4});
    // Page A now stands under the second node, C under the first: each
    // keeps the rotation it had.
    auto rotation = [&](std::int32_t index) {
        std::int64_t rotate = -1;
        auto* page = Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(opened.document->GetPage(index));
        // A result of -1 means that the page has no Rotate entry of its own, which is told apart
        // from an entry of 0.
        return page->GetInteger("Rotate", rotate) ? rotate : -1;
    };
    EXPECT_EQ(rotation(2), 90);
    // C came from a node without Rotate and now stands under one of 90, so it needs an explicit 0
    // to stay upright. D at index 3 has not moved and gets no entry.
    EXPECT_EQ(rotation(0), 0);
    EXPECT_EQ(rotation(1), 90);
    EXPECT_EQ(rotation(3), -1);
}

} // namespace
