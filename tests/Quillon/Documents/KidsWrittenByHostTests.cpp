// A host that writes a node's Kids itself, after the document's first edit
// parted the listings of its tree, may list a page twice again. The next
// edit or operation reads the listings again and gives each its own page;
// the page edits' own writes of Kids, and every read, leave the tree known as
// parted, so that an append reads only what it brings. Every file written
// is judged by qpdf's check, pdftotext and a walk of its tree read back.
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "PageListTestSupport.h"
#include "Typified.CatalogDict.h"
#include "Typified.FieldDictImpl.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <fstream>
#include <functional>
#include <iterator>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

namespace {

using PageListTest::OpenBytes;
using PageListTest::TOpenedBytes;
using PageListTest::TPagesFile;
using TLabels = std::vector<std::string>;

Quillon::IPdfServices& Services()
{
    return RoundTrip::Services();
}

std::string Pages(const TLabels& labels)
{
    TPagesFile file;
    file.labels = labels;
    return file.Text();
}

Quillon::CPdfDocument& Impl(Quillon::IPdfDocument& document)
{
    return *Tsl::CheckedCast<Quillon::CPdfDocument>(&document);
}

Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> Root(Quillon::IPdfDocument& document)
{
    return document.GetTrailer()->GetRoot()->GetPages();
}

Quillon::AutoTypified::CTypifiedItem& Item(Quillon::AutoTypified::ITypifiedItem& item)
{
    return *Tsl::CheckedCast<Quillon::AutoTypified::CTypifiedItem>(&item);
}

// A write of the host that lists the root's first page once more, and the
// labels it makes of the labels before it.
struct TKidsWrite {
    const char* name;
    std::function<void(Quillon::IPdfDocument& document)> write;
    std::function<TLabels(const TLabels& labels)> labels;
};

TLabels FirstAgainAt(const TLabels& labels, std::size_t at)
{
    TLabels written = labels;
    written.insert(written.begin() + static_cast<std::ptrdiff_t>(at), labels.front());
    return written;
}

void AddToRootCount(Quillon::IPdfDocument& document, std::int64_t pages)
{
    Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> root = Root(document);
    root->SetCount(root->GetCount() + pages);
}

std::vector<TKidsWrite> Writes()
{
    return {
        {"the first page inserted again into the root's Kids",
         [](Quillon::IPdfDocument& document) {
             Tsl::CPtr<Quillon::AutoTypified::IPageTreeItemArray> kids = Root(document)->GetKids();
             kids->InsertPageObjectAt(1, kids->GetPageObjectAt(0).Get());
             AddToRootCount(document, 1);
         },
         [](const TLabels& labels) { return FirstAgainAt(labels, 1); }},
        {"a Kids entry replaced by the first page",
         [](Quillon::IPdfDocument& document) {
             Tsl::CPtr<Quillon::AutoTypified::IPageTreeItemArray> kids = Root(document)->GetKids();
             kids->SetPageObjectAt(1, kids->GetPageObjectAt(0).Get());
         },
         [](const TLabels& labels) {
             TLabels written = labels;
             written[1] = labels.front();
             return written;
         }},
        {"the root given a new Kids array by its key",
         [](Quillon::IPdfDocument& document) {
             Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> root = Root(document);
             Quillon::CDocument* base = document.GetDocument();
             Quillon::CPdfArray* kids = Item(*root).GetDictionary()->GetResolvedValue("Kids", base)->AsArray();
             Tsl::CPtr<Quillon::CPdfValue> copy;
             kids->Clone(copy, &base->GetValueCreator());
             Tsl::CPtr<Quillon::CPdfValue> first;
             kids->GetAt(0)->Clone(first, &base->GetValueCreator());
             copy->AsArray()->Add(first.Get());
             Item(*root).SetValue(Tsl::CString("Kids"), copy.Get());
             AddToRootCount(document, 1);
         },
         [](const TLabels& labels) { return FirstAgainAt(labels, labels.size()); }},
        {"a new node under the root listing the first page",
         [](Quillon::IPdfDocument& document) {
             Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> root = Root(document);
             Tsl::CPtr<Quillon::AutoTypified::IPageTreeItemArray> kids = root->GetKids();
             Tsl::CPtr<Quillon::AutoTypified::IPageObject> first = kids->GetPageObjectAt(0);
             Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> node = kids->InsertNewPageTreeNodeDictAt(2);
             node->SetParent(root.Get());
             Item(*node).AppendItem(Tsl::CString("Kids"), first.Get(), true);
             node->SetCount(1);
             AddToRootCount(document, 1);
         },
         [](const TLabels& labels) { return FirstAgainAt(labels, 2); }},
        // Written past the typed classes, and told by ResetPageCache.
        {"the root's Kids array changed in place, then the page cache reset",
         [](Quillon::IPdfDocument& document) {
             Quillon::CDocument* base = document.GetDocument();
             Quillon::CPdfDictionary* root = Item(*Root(document)).GetDictionary();
             Quillon::CPdfArray* kids = root->GetResolvedValue("Kids", base)->AsArray();
             Tsl::CPtr<Quillon::CPdfValue> first;
             kids->GetAt(0)->Clone(first, &base->GetValueCreator());
             kids->InsertAt(1, first.Get());
             AddToRootCount(document, 1);
             document.ResetPageCache();
         },
         [](const TLabels& labels) { return FirstAgainAt(labels, 1); }},
    };
}

const TLabels Source{"X"};

TLabels Appended(TLabels labels)
{
    labels.insert(labels.end(), Source.begin(), Source.end());
    return labels;
}

// The ids of the page objects the document lists, one for each page.
std::set<std::int64_t> PageIds(Quillon::IPdfDocument& document)
{
    std::set<std::int64_t> ids;
    for (std::int32_t index = 0; index < document.GetPageCount(); ++index)
        ids.insert(document.GetPage(index)->GetUniqueId());
    return ids;
}

// Saves, judges the file and answers it read back: every page of the labels
// in order, each listing an object of its own. A save writes the tree as it
// stands: where the host listed a page twice since the last edit (`parted`
// false), qpdf's check warns of it, and the file is read with the pages so
// listed (a page listed under a new node still names its old Parent).
TOpenedBytes SaveJudgeAndReopen(Quillon::IPdfDocument& document, const RoundTrip::CTempDir& dir,
                                const std::string& name, const TLabels& labels, bool parted = true)
{
    const PageListTest::TJudged judged = PageListTest::SaveAndJudge(document, dir, name);
    std::ifstream in(judged.path, std::ios::binary);
    TOpenedBytes reopened = OpenBytes(std::string(std::istreambuf_iterator<char>(in), {}));
    if (!parted) {
        EXPECT_TRUE(judged.check.Passes()) << judged.check.out << judged.check.err;
        EXPECT_EQ(judged.texts.pages, PageListTest::ExpectedTexts(labels));
        return reopened;
    }
    PageListTest::ExpectPages(judged, labels);
    EXPECT_EQ(judged.check.out.find("more than once"), std::string::npos) << judged.check.out;
    RoundTrip::TOpened opened = RoundTrip::Open(judged.path, "");
    EXPECT_TRUE(opened.document);
    if (opened.document) {
        EXPECT_EQ(PageIds(*opened.document).size(), labels.size()) << name;
    }
    return reopened;
}

class KidsWrittenByHost : public ::testing::Test {
protected:
    void Append(Quillon::IPdfDocument& target)
    {
        sources.push_back(OpenBytes(Pages(Source)));
        ASSERT_TRUE(sources.back().document);
        EXPECT_TRUE(Services().AppendDocument(&target, sources.back().document.Get(), nullptr));
    }

    RoundTrip::CTempDir dir{"kids-written"};
    std::vector<TOpenedBytes> sources;
};

// Written after the first append, the page listed twice is parted by the
// next one.
TEST_F(KidsWrittenByHost, APageListedAgainIsPartedByTheNextAppend)
{
    for (const TKidsWrite& write : Writes()) {
        SCOPED_TRACE(write.name);
        TOpenedBytes target = OpenBytes(Pages({"A", "B"}));
        ASSERT_TRUE(target.document);
        Append(*target.document);
        EXPECT_TRUE(Impl(*target.document).AreListingsParted());
        TLabels labels = write.labels(Appended({"A", "B"}));
        write.write(*target.document);
        EXPECT_FALSE(Impl(*target.document).AreListingsParted());
        Append(*target.document);
        EXPECT_TRUE(Impl(*target.document).AreListingsParted());
        labels = Appended(labels);
        EXPECT_EQ(PageIds(*target.document).size(), labels.size());
        SaveJudgeAndReopen(*target.document, dir, "once", labels);
    }
}

// The same with a save and a reopening between the write and the append,
// and sequences three deep: write, append, edit, save, reopen, write and
// append again.
TEST_F(KidsWrittenByHost, SequencesThroughSavesPartEveryListing)
{
    for (const TKidsWrite& write : Writes()) {
        SCOPED_TRACE(write.name);
        TOpenedBytes target = OpenBytes(Pages({"A", "B"}));
        ASSERT_TRUE(target.document);
        Append(*target.document);
        TLabels labels = write.labels(Appended({"A", "B"}));
        write.write(*target.document);
        TOpenedBytes reopened = SaveJudgeAndReopen(*target.document, dir, "written", labels, false);
        ASSERT_TRUE(reopened.document);
        Append(*reopened.document);
        labels = Appended(labels);
        EXPECT_EQ(PageIds(*reopened.document).size(), labels.size());
        reopened = SaveJudgeAndReopen(*reopened.document, dir, "appended", labels);
        ASSERT_TRUE(reopened.document);

        // Write, append, remove the last page, save, reopen, write, append.
        Quillon::IPdfDocument& deep = *reopened.document;
        Append(deep);
        labels = Appended(labels);
        labels = write.labels(labels);
        write.write(deep);
        Append(deep);
        labels = Appended(labels);
        deep.RemovePage(deep.GetPageCount() - 1);
        labels.pop_back();
        EXPECT_EQ(PageIds(deep).size(), labels.size());
        TOpenedBytes again = SaveJudgeAndReopen(deep, dir, "deep", labels);
        ASSERT_TRUE(again.document);
        labels = write.labels(labels);
        write.write(*again.document);
        Append(*again.document);
        labels = Appended(labels);
        EXPECT_EQ(PageIds(*again.document).size(), labels.size());
        SaveJudgeAndReopen(*again.document, dir, "deepest", labels);
    }
}

// Reads through the typed classes, the page edits' own writes of Kids and
// writes of the Kids of what is no page-tree node (a field) leave the
// listings known as parted; an append then reads only what it brings.
TEST_F(KidsWrittenByHost, ReadsAndThePageEditsKeepTheListingsParted)
{
    TPagesFile file;
    file.labels = {"A", "B", "C"};
    file.catalogEntries = " /AcroForm << /Fields [504 0 R] >>";
    file.objects = {{504, "<< /FT /Tx /T (name) /Kids [] >>"}};
    TOpenedBytes target = OpenBytes(file.Text());
    ASSERT_TRUE(target.document);
    Quillon::IPdfDocument& document = *target.document;
    Append(document);
    Quillon::CPdfDocument& impl = Impl(document);
    ASSERT_TRUE(impl.AreListingsParted());

    Tsl::CPtr<Quillon::AutoTypified::IPageTreeNodeDict> root = Root(document);
    const std::vector<std::pair<const char*, std::function<void()>>> keeping{
        {"the root's Kids read", [&] {
             Tsl::CPtr<const Quillon::AutoTypified::IPageTreeNodeDict> constRoot = root;
             Tsl::CPtr<Quillon::AutoTypified::IPageTreeItemArray> kids = root->GetKids();
             EXPECT_TRUE(constRoot->GetKids());
             EXPECT_EQ(kids->GetCount(), 4);
             EXPECT_TRUE(kids->GetPageObjectAt(0));
             EXPECT_EQ(root->GetKidsCount(), 4);
             EXPECT_EQ(root->GetCount(), 4);
             EXPECT_TRUE(Item(*root).HasKey(Tsl::CString("Kids")));
         }},
        {"every page fetched and its path asked", [&] {
             for (std::int32_t index = 0; index < document.GetPageCount(); ++index) {
                 Tsl::CArray<std::int32_t> path;
                 document.GetPagePath(document.GetPage(index), path);
                 EXPECT_EQ(document.FindPage(document.GetPage(index)), index);
             }
         }},
        {"pages removed, made, reordered and inserted", [&] {
             document.RemovePage(1);
             EXPECT_TRUE(document.CreatePage());
             document.ReorderPages({3, 2, 1, 0});
             Tsl::CPtr<Quillon::AutoTypified::IPageObject> kept = document.GetPage(0);
             document.RemovePage(0);
             Tsl::CArray<std::int32_t> path;
             path.Add(1);
             document.InsertPage(kept, 1, path);
             EXPECT_TRUE(Services().InsertPage(&document, 2, sources.front().document.Get(), 0, nullptr));
         }},
        {"a field's Kids written", [&] {
             Tsl::CPtr<Quillon::CPdfObject> object = document.GetDocument()->GetObjectsManager().GetObject(504, 0);
             ASSERT_TRUE(object);
             Tsl::CPtr<Quillon::AutoTypified::IFieldDict> field =
                 document.GetDocument()
                     ->GetTypifiedFactory()
                     ->CreateTypifiedFromObject<Quillon::AutoTypified::CFieldDictImpl>(object.Get());
             Tsl::CPtr<Quillon::CPdfArray> kids;
             document.GetDocument()->GetValueCreator().CreateArray(kids);
             Item(*field).SetValue(Tsl::CString("Kids"), kids.Get());
         }},
    };
    for (const auto& [name, step] : keeping) {
        SCOPED_TRACE(name);
        step();
        EXPECT_TRUE(impl.AreListingsParted());
    }
    // An append now reads only what it brings: the listing steps of one more
    // append do not grow with the target.
    const std::int64_t before = impl.GetListingSteps();
    Append(document);
    EXPECT_TRUE(impl.AreListingsParted());
    EXPECT_LE(impl.GetListingSteps() - before, 8);
}

} // namespace
