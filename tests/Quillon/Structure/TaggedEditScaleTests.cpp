// Edits of tagged pages at document scale: an item deleted or moved on
// every page of a document whose elements stand under one parent, or the
// item of a form every page draws edited on every page, costs in proportion
// to the item's own structure, not to its element's siblings nor to the
// references a shared form's elements gain.
// Each test counts the structure's work at two sizes four times apart.
#include "Documents/PdfDocumentImpl.h"
#include "PageListTestSupport.h"
#include "RewriteEdits.h"
#include "SaveTestSupport.h"
#include "Structure/StructureRecord.h"
#include "TaggedPagesSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace TaggedPages;

// The children of elements looked at while every page of the document is
// interpreted, edited and written back.
std::int64_t EditEveryPage(IPdfDocument& document, const std::function<void(HC::IContent&)>& edit)
{
    HC::CStructureRecord& record = HC::CStructureRecord::Of(*Tsl::CheckedCast<CPdfDocument>(&document));
    const std::int64_t before = record.GetChildrenVisited();
    for (std::int32_t i = 0; i < document.GetPageCount(); ++i) {
        Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(i));
        edit(*content);
        std::string failure;
        EXPECT_TRUE(WriteBack(content.Get(), document.GetPage(i), failure)) << failure;
    }
    return record.GetChildrenVisited() - before;
}

// Each page read again fits its structure, and the document saved passes
// qpdf's check.
void ExpectPagesFit(IPdfDocument& document)
{
    for (std::int32_t i = 0; i < document.GetPageCount(); ++i) {
        Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(i));
        EXPECT_EQ(Misfits(document, document.GetPage(i), *content), "") << "page " << i + 1;
    }
    SaveTest::ExpectQpdfClean(
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get()));
}

struct TEdit {
    const char* name;
    std::function<void(HC::IContent&)> edit;
    // The items each page keeps.
    int kept;
};

} // namespace

// The first item of every page deleted (its P element goes from the one
// Document element), or moved to the end of its page (its P element taken
// out and put back): the Document element's children are indexed once for
// the document and the index follows each removal and insertion, so four
// times the pages cost at most five times the work.
TEST(TaggedEditScale, DeletingOrMovingAnItemOnEveryPageCostsEachPageTheSame)
{
    constexpr int PerPage = 10;
    const std::vector<TEdit> edits = {
        {"delete", [](HC::IContent& content) { content.DeleteAt(0); }, PerPage - 1},
        {"move to the end",
         [](HC::IContent& content) {
             Tsl::CPtr<HC::IContentItem> first(content.GetAt(0));
             content.DeleteAt(0);
             content.InsertAt(first.Get(), content.GetSize(), true);
         },
         PerPage},
    };
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        std::vector<std::int64_t> work;
        for (int pages : {8, 32}) {
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(DensePages(pages, PerPage));
            ASSERT_TRUE(opened.document);
            work.push_back(EditEveryPage(*opened.document, edit.edit));
            Tsl::CPtr<HC::IContent> last = Interpret(opened.document->GetPage(pages - 1));
            EXPECT_EQ(last->GetSize(), edit.kept);
            ExpectPagesFit(*opened.document);
        }
        EXPECT_GT(work[0], 0);
        EXPECT_LE(work[1], 5 * work[0]);
    }
}

// The elements of the document's structure tree, by type.
std::map<std::string, int> ElementsByType(IPdfDocument& document)
{
    std::map<std::string, int> types;
    Tsl::CPtr<ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    HC::WalkStructureTree(catalog->GetStructTreeRoot().Get(),
                          [&](const HC::TStructureItem& item) { ++types[item.type.Std()]; });
    return types;
}

// The first item of every page moved to the end of its page: its element is
// looked for among the Document element's children by the ID the first
// edit gave it. An identifier made since the document was read is in no
// child the source file still holds, so only the IDs of the children read
// or given IDs are looked at, the same few for four times the pages. Saved
// and read again, the IDs are the file's: every child's is read, and moving
// again adds no element.
TEST(TaggedEditScale, MovingAnItemOnEveryPageReadsNoIdOfAnElementStillInTheFile)
{
    constexpr int PerPage = 10;
    const auto move = [](HC::IContent& content) {
        Tsl::CPtr<HC::IContentItem> first(content.GetAt(0));
        content.DeleteAt(0);
        content.InsertAt(first.Get(), content.GetSize(), true);
    };
    std::vector<std::int64_t> read;
    for (int pages : {8, 32}) {
        SCOPED_TRACE(pages);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(DensePages(pages, PerPage));
        ASSERT_TRUE(opened.document);
        HC::CStructureRecord& record = HC::CStructureRecord::Of(*Tsl::CheckedCast<CPdfDocument>(opened.document.Get()));
        const std::int64_t before = record.GetChildIdsRead();
        EditEveryPage(*opened.document, move);
        read.push_back(record.GetChildIdsRead() - before);
        ExpectPagesFit(*opened.document);
        EXPECT_EQ(ElementsByType(*opened.document)["P"], pages * PerPage);

        const std::string saved =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
        PageListTest::TOpenedBytes again = PageListTest::OpenBytes(saved);
        ASSERT_TRUE(again.document);
        HC::CStructureRecord& reread = HC::CStructureRecord::Of(*Tsl::CheckedCast<CPdfDocument>(again.document.Get()));
        const std::int64_t start = reread.GetChildIdsRead();
        EditEveryPage(*again.document, move);
        EXPECT_GE(reread.GetChildIdsRead() - start, pages * PerPage - PerPage);
        ExpectPagesFit(*again.document);
        EXPECT_EQ(ElementsByType(*again.document)["P"], pages * PerPage);
    }
    EXPECT_GT(read[0], 0);
    EXPECT_LE(read[0], 2 * PerPage);
    EXPECT_EQ(read[1], read[0]);
}

// One page's first item moved to its end: the Document element's other
// children are told to be as the file holds them from the objects table;
// only the few the page's neighbours' reads make are made, the same at
// either size.
TEST(TaggedEditScale, MovingAnItemOnOnePageMakesNoObjectOfTheOtherPagesElements)
{
    constexpr int PerPage = 10;
    std::vector<int> made;
    for (int pages : {8, 32}) {
        SCOPED_TRACE(pages);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(DensePages(pages, PerPage));
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(0));
        Tsl::CPtr<HC::IContentItem> first(content->GetAt(0));
        content->DeleteAt(0);
        content->InsertAt(first.Get(), content->GetSize(), true);
        std::string failure;
        EXPECT_TRUE(WriteBack(content.Get(), document.GetPage(0), failure)) << failure;
        CPdfObjectsManager& objects = document.GetDocument()->GetObjectsManager();
        int count = 0;
        for (int number = 100000 + PerPage; number < 100000 + PerPage * pages; ++number)
            count += objects.IsRegistered(number, 0) ? 1 : 0;
        made.push_back(count);
        ExpectPagesFit(document);
    }
    EXPECT_LT(made[0], PerPage);
    EXPECT_EQ(made[1], made[0]);
}

// Every page draws one form whose Figure and Span are named by references
// with /Stm; its Figure recoloured on every page, each page's write-back
// writes a form of its own, which the Figure and the Span name beside the
// others: their K arrays gain a reference a page. The references that name
// a form's marked content are found through the document's index of those
// K arrays, when the form is written anew and when the output is written
// back again with no edit (each element's page set), so four times the
// pages cost at most five times the work; every page's form keeps both
// links.
TEST(TaggedEditScale, EditingASharedFormsItemOnEveryPageCostsEachPageTheSame)
{
    const std::map<std::int32_t, std::string> linked = {{0, " 0:Figure named 1:Span named"}};
    std::vector<std::int64_t> edited, again;
    for (int pages : {40, 160}) {
        SCOPED_TRACE(pages);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingASharedFormFirst(pages));
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        edited.push_back(EditEveryPage(document, [&document](HC::IContent& content) {
            EXPECT_TRUE(QuillonExample::RecolourFirstPath(content, document));
        }));
        ExpectPagesFit(document);
        // Each page's form carries a key of its own (the last page's, the
        // form read's), whose entries name elements that name that form.
        for (int i : {0, pages / 2, pages - 1}) {
            const std::map<std::int32_t, std::string> links = FormLinks(document, document.GetPage(i));
            ASSERT_EQ(links.size(), 1U) << "page " << i + 1;
            EXPECT_EQ(links.begin()->second, linked.begin()->second) << "page " << i + 1;
        }
        const std::string bytes =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
        PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
        ASSERT_TRUE(saved.document);
        again.push_back(EditEveryPage(*saved.document, [](HC::IContent&) {}));
        ExpectPagesFit(*saved.document);
        for (int i : {0, pages - 1})
            EXPECT_EQ(FormLinks(*saved.document, saved.document->GetPage(i)).size(), 1U) << "page " << i + 1;
    }
    EXPECT_GT(edited[0], 0);
    EXPECT_LE(edited[1], 5 * edited[0]);
    EXPECT_GT(again[0], 0);
    EXPECT_LE(again[1], 5 * again[0]);
}

// Every page draws the shared form first: the first item of each page is the
// form's Figure, deleted or moved to the end of the page on every page. The
// Figure's K gains a reference a page; whether it holds an element is asked
// on each page's first edit, and is answered from the document's record of
// that K, kept in step, so four times the pages cost at most five times the
// work.
TEST(TaggedEditScale, DeletingOrMovingASharedFormsItemOnEveryPageCostsEachPageTheSame)
{
    const std::vector<TEdit> edits = {
        {"delete", [](HC::IContent& content) { content.DeleteAt(0); }, 0},
        {"move to the end",
         [](HC::IContent& content) {
             Tsl::CPtr<HC::IContentItem> first(content.GetAt(0));
             content.DeleteAt(0);
             content.InsertAt(first.Get(), content.GetSize(), true);
         },
         0},
    };
    for (const TEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        std::vector<std::int64_t> work;
        for (int pages : {40, 160}) {
            SCOPED_TRACE(pages);
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingASharedFormFirst(pages));
            ASSERT_TRUE(opened.document);
            work.push_back(EditEveryPage(*opened.document, edit.edit));
            ExpectPagesFit(*opened.document);
        }
        EXPECT_GT(work[0], 0);
        EXPECT_LE(work[1], 5 * work[0]);
    }
}
