// Tagged pages interpreted, written back through the content transformer and
// saved: a new structure tree built over a page's items (nodes, registration,
// write back, Write), and tagged pages of the corpus whose own structure must
// still fit the written content. In both, every MCID of the page content is
// one run of items, the parent tree names for it the one element that lists
// it on the page, and qpdf accepts the saved file. A sample of the tagged
// corpus by default; QUILLON_TAGGED_FULL_CORPUS=1 takes every tagged file.
#include "CorpusManifest.h"
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "FileReaderTestSupport.h"
#include "ObjectReferenceSupport.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Quillon/LogicalStructure.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Structure/MarkedContentContainer.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureElement.h"
#include "Structure/StructureHelper.h"
#include "Structure/StructureRecord.h"
#include "Structure/StructureTreeWalk.h"
#include "TaggedPagesSupport.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.XObjectDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
namespace HC = HighlevelContent;
using namespace TaggedPages;

// Every page of the saved file draws, in pdftoppm and in mutool, as a page of
// 200 by 200 points whose content is the one given for it (the squares a
// reader should see, with no structure).
void ExpectPagesDrawAs(const std::string& bytes, const std::vector<std::string>& contents)
{
    QuillonTest::CPdfTextBuilder pdf;
    const std::int32_t count = static_cast<std::int32_t>(contents.size());
    std::string kids;
    for (std::int32_t i = 0; i < count; ++i)
        kids += std::to_string(3 + 2 * i) + " 0 R ";
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(count) + " >>");
    for (std::int32_t i = 0; i < count; ++i) {
        pdf.Object(3 + 2 * i, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                                  std::to_string(4 + 2 * i) + " 0 R >>");
        pdf.Stream(4 + 2 * i, "", contents[i]);
    }
    pdf.Table("/Size " + std::to_string(3 + 2 * count) + " /Root 1 0 R");
    pdf.StartXref();
    static int drawn = 0;
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("tagged-drawn-" + std::to_string(::getpid()) + "-" + std::to_string(++drawn));
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "out.pdf", std::ios::binary) << bytes;
    std::ofstream(folder / "expected.pdf", std::ios::binary) << pdf.Text();
    for (std::int32_t page = 1; page <= count; ++page) {
        SCOPED_TRACE("page " + std::to_string(page));
        EXPECT_EQ(PixelTest::DifferingPixels(PixelTest::DrawPage(folder / "out.pdf", folder / "out", page),
                                             PixelTest::DrawPage(folder / "expected.pdf", folder / "expected", page)),
                  0);
        EXPECT_EQ(PixelTest::DifferingPixels(
                      PixelTest::DrawPageWithMutool(folder / "out.pdf", folder / "out", page),
                      PixelTest::DrawPageWithMutool(folder / "expected.pdf", folder / "expected", page)),
                  0);
    }
    if (!std::getenv("QUILLON_KEEP_RENDERS")) {
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

TEST(TaggedRoundTrip, ANewStructureTreeOverAPagesItemsIsWrittenBackAndSaved)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Contents 4 0 R >>");
    pdf.Stream(4, "", "0 0 1 rg 10 10 20 20 re f 40 10 20 20 re f 70 10 20 20 re f 100 10 20 20 re f\n");
    pdf.Table("/Size 5 /Root 1 0 R");
    pdf.StartXref();
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
    ASSERT_TRUE(opened.document);
    IPageObject* page = opened.document->GetPage(0);
    Tsl::CPtr<HC::IContent> content = Interpret(page);
    ASSERT_EQ(content->GetSize(), 4);

    // Document > Sect > (P, Figure): the items are P, P, Figure, P.
    HC::ILogicalStructure* structure = opened.document->GetLogicalStructure();
    HC::ILogicalStructureNode* section = structure->CreateRoot()->AddChild();
    section->SetType(StructureTreeElementDictS_Sect);
    HC::ILogicalStructureNode* paragraph = section->AddChild();
    paragraph->SetType(StructureTreeElementDictS_P);
    HC::ILogicalStructureNode* figure = section->AddChild();
    figure->SetType(StructureTreeElementDictS_Figure);
    HC::ILogicalStructureNode* const links[] = {paragraph, paragraph, figure, paragraph};
    for (std::int32_t i = 0; i < 4; ++i)
        content->GetAt(i)->SetLogicalStructureNode(links[i]);
    structure->RegisterPageContent(content.Get(), page);
    EXPECT_EQ(content->GetStructParents(), 0);
    const std::map<std::int64_t, int> expected = {{0, 1}, {1, 1}, {2, 1}};
    EXPECT_EQ(McidRuns(*content), expected);

    std::string failure;
    ASSERT_TRUE(WriteBack(content.Get(), page, failure)) << failure;
    structure->Write();
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);

    PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
    ASSERT_TRUE(saved.document);
    IPageObject* savedPage = saved.document->GetPage(0);
    Tsl::CPtr<HC::IContent> reread = Interpret(savedPage);
    EXPECT_EQ(McidRuns(*reread), expected);
    EXPECT_EQ(Misfits(*saved.document, savedPage, *reread), "");
    EXPECT_NE(bytes.find("/Marked true"), std::string::npos);
}

// The catalog (structure tree root 10), the page tree and two pages: page 1
// (object 3, key 0, content 5) with the form Fm (object 20) in its
// resources, page 2 (object 4, key 1, content 6).
void TwoPages(QuillonTest::CPdfTextBuilder& pdf)
{
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 /Resources << /XObject << "
                  "/Fm 20 0 R >> >> /Contents 5 0 R >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 1 /Contents 6 0 R >>");
}

// Two tagged pages: page 1 draws MCIDs 0, 1 and 2 (key 0), page 2 MCIDs 0 and
// 1 (key 1), each a square marked as a P element of its own whose Pg is its
// page. With the form, page 1 then draws a form of key 2 whose MCID 0 is a
// Figure's. The K of page 1's MCID 0 element is the one given: the plain
// MCID or a marked-content reference to it.
std::string TwoTaggedPages(bool withForm, const std::string& firstK = "0")
{
    QuillonTest::CPdfTextBuilder pdf;
    TwoPages(pdf);
    pdf.Stream(5, "",
               Square(0, "1 0 0", 10) + Square(1, "0 1 0", 40) + Square(2, "0 0 1", 70) + (withForm ? "/Fm Do\n" : ""));
    pdf.Stream(6, "", Square(0, "1 1 0", 10) + Square(1, "0 1 1", 40));
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey 3 >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R 14 0 R 15 0 R 16 0 R 17 0 R" +
                       std::string(withForm ? " 18 0 R" : "") + "] >>");
    pdf.Object(12, "<< /Nums [0 [13 0 R 14 0 R 15 0 R] 1 [16 0 R 17 0 R]" + std::string(withForm ? " 2 [18 0 R]" : "") +
                       "] >>");
    for (int i = 0; i < 5; ++i)
        pdf.Object(13 + i, "<< /Type /StructElem /S /P /P 11 0 R /Pg " + std::string(i < 3 ? "3" : "4") + " 0 R /K " +
                               (i == 0 ? firstK : std::to_string(i < 3 ? i : i - 3)) + " >>");
    pdf.Object(18, "<< /Type /StructElem /S /Figure /P 11 0 R /Pg 3 0 R /K 0 >>");
    pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /StructParents 2",
               "/Figure <</MCID 0>> BDC 0 0 0 rg 100 100 20 20 re f EMC\n");
    pdf.Table("/Size 21 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The MCIDs of the page's content, those that elements list on the page (a
// plain MCID under the element's Pg, or a marked-content reference of the
// page), and those that the parent tree names an element for under the
// page's key, each as "drawn [...] listed [...] entries [...]", followed by
// what does not fit.
std::string PageStructure(IPdfDocument& document, IPageObject* page)
{
    Tsl::CPtr<HC::IContent> content = Interpret(page);
    const auto list = [](const std::set<std::int64_t>& mcids) {
        std::string text;
        for (std::int64_t mcid : mcids)
            text += (text.empty() ? "" : " ") + std::to_string(mcid);
        return "[" + text + "]";
    };
    std::set<std::int64_t> drawn, listed, entries;
    for (const auto& [mcid, runs] : McidRuns(*content))
        drawn.insert(mcid);
    Tsl::CPtr<IStructureTreeRootDict> root = document.GetTrailer()->GetRoot()->GetStructTreeRoot();
    HC::WalkStructureTree(root.Get(), [&](const HC::TStructureItem& item) {
        using TKind = HC::TStructureItem::TKind;
        if ((item.kind == TKind::Mcid || item.kind == TKind::Mcr) && !item.inStream && item.page == ObjectNumber(page))
            listed.insert(item.mcid);
    });
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
    const std::int32_t key = static_cast<std::int32_t>(page->GetStructParents());
    for (std::int32_t mcid = 0; mcid < tree->GetEntryCount(key); ++mcid)
        if (tree->GetEntry(key, mcid))
            entries.insert(mcid);
    return "drawn " + list(drawn) + " listed " + list(listed) + " entries " + list(entries) +
           Misfits(document, page, *content);
}

// The index of the content's item whose innermost marked content carries the
// MCID; -1 for none.
std::int32_t ItemOf(HC::IContent& content, std::int32_t mcid)
{
    for (std::int32_t i = 0; i < content.GetSize(); ++i)
        if (HC::CStructureHelper::GetItemMcid(content.GetAt(i)) == mcid)
            return i;
    return -1;
}

// The same, among the items whose marked content is under the key.
std::int32_t ItemOf(HC::IContent& content, std::int32_t key, std::int32_t mcid)
{
    for (std::int32_t i = 0; i < content.GetSize(); ++i)
        if (HC::CStructureHelper::GetItemMcid(content.GetAt(i)) == mcid &&
            HC::CStructureHelper::GetItemKey(content.GetAt(i)) == key)
            return i;
    return -1;
}

// Both pages written back and the document saved; the structure of each page
// of the saved file.
std::vector<std::string> SavedStructure(IPdfDocument& document, HC::IContent* first, HC::IContent* second)
{
    std::string failure;
    EXPECT_TRUE(WriteBack(first, document.GetPage(0), failure)) << failure;
    EXPECT_TRUE(WriteBack(second, document.GetPage(1), failure)) << failure;
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
    if (!saved.document)
        return {"the saved file does not open"};
    return {PageStructure(*saved.document, saved.document->GetPage(0)),
            PageStructure(*saved.document, saved.document->GetPage(1))};
}

TEST(TaggedRoundTrip, AMovedItemTakesItsLinkAlongAndLeavesTheOthers)
{
    struct TCase {
        const char* what;
        // The page the item of page 1's MCID 0 goes to the end of, and its
        // MCID there.
        std::int32_t target;
        std::int32_t mcid;
        // The structure of both pages after the move, and after the moved
        // item is deleted.
        std::vector<std::string> moved, deleted;
    };
    const TCase cases[] = {
        {"to another page",
         1,
         2,
         {"drawn [1 2] listed [1 2] entries [1 2]", "drawn [0 1 2] listed [0 1 2] entries [0 1 2]"},
         {"drawn [1 2] listed [1 2] entries [1 2]", "drawn [0 1] listed [0 1] entries [0 1]"}},
        {"within its page",
         0,
         0,
         {"drawn [0 1 2] listed [0 1 2] entries [0 1 2]", "drawn [0 1] listed [0 1] entries [0 1]"},
         {"drawn [1 2] listed [1 2] entries [1 2]", "drawn [0 1] listed [0 1] entries [0 1]"}},
    };
    // Page 1's element lists its MCID 0 as a plain MCID, or by a
    // marked-content reference with or without its own Pg: the same
    // structure in each.
    const char* const firstKs[] = {"0", "<< /Type /MCR /Pg 3 0 R /MCID 0 >>", "<< /Type /MCR /MCID 0 >>"};
    for (const char* firstK : firstKs) {
        for (const TCase& c : cases) {
            SCOPED_TRACE(std::string(c.what) + " K " + firstK);
            PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TwoTaggedPages(false, firstK));
            ASSERT_TRUE(opened.document);
            const Tsl::CPtr<HC::IContent> contents[] = {Interpret(opened.document->GetPage(0)),
                                                        Interpret(opened.document->GetPage(1))};
            HC::IContent& first = *contents[0];
            HC::IContent& target = *contents[c.target];
            const std::int32_t index = ItemOf(first, 0);
            ASSERT_GE(index, 0);
            Tsl::CPtr<HC::IContentItem> moved(first.GetAt(index));
            first.DeleteAt(index);
            target.InsertAt(moved.Get(), target.GetSize(), true);
            EXPECT_TRUE(first.GetTrackStructure());
            EXPECT_TRUE(target.GetTrackStructure());
            EXPECT_EQ(HC::CStructureHelper::GetItemMcid(moved.Get()), c.mcid);
            EXPECT_EQ(SavedStructure(*opened.document, contents[0].Get(), contents[1].Get()), c.moved);

            // Deleted, the moved item takes its link along; the other MCIDs of
            // both pages stay.
            target.DeleteAt(target.GetSize() - 1);
            EXPECT_TRUE(target.GetTrackStructure());
            EXPECT_EQ(SavedStructure(*opened.document, contents[0].Get(), contents[1].Get()), c.deleted);
        }
    }
}

// One P element (object 11) of page 1 lists page 1's MCID 0, page 2's
// MCID 1 and the form's MCID 1 by references, page 1's MCID 1 by a
// reference with the given Pg ("": none, the element's), and page 1's
// MCID 2. Page 1 (key 0) draws MCIDs 0, 1 and 2, then the form (key 2),
// which draws MCIDs 0 and 1; page 2 (key 1) draws MCIDs 0 and 1. Another
// element lists page 2's and the form's MCID 0.
std::string OneElementAcrossStreams(const std::string& ownPg)
{
    const auto square = [](int mcid, int x) { return Square(mcid, "0 0 1", x); };
    QuillonTest::CPdfTextBuilder pdf;
    TwoPages(pdf);
    pdf.Stream(5, "", square(0, 10) + square(1, 40) + square(2, 70) + "/Fm Do\n");
    pdf.Stream(6, "", square(0, 10) + square(1, 40));
    pdf.Object(8, "<< /Nums [0 [11 0 R 11 0 R 11 0 R] 1 [12 0 R 11 0 R] 2 [12 0 R 11 0 R]] >>");
    pdf.Object(9, "<< /Type /StructElem /S /Document /P 10 0 R /K [11 0 R 12 0 R] >>");
    pdf.Object(10, "<< /Type /StructTreeRoot /K 9 0 R /ParentTree 8 0 R /ParentTreeNextKey 3 >>");
    pdf.Object(11, "<< /Type /StructElem /S /P /P 9 0 R /Pg 3 0 R /K [0 << /Type /MCR /Pg 4 0 R /MCID 1 >> "
                   "<< /Type /MCR /Pg 3 0 R /Stm 20 0 R /StmOwn 3 0 R /MCID 1 >> << /Type /MCR " +
                       ownPg + " /MCID 1 >> 2] >>");
    pdf.Object(12, "<< /Type /StructElem /S /P /P 9 0 R /Pg 4 0 R /K [<< /Type /MCR /MCID 0 >> "
                   "<< /Type /MCR /Pg 3 0 R /Stm 20 0 R /MCID 0 >>] >>");
    pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /StructParents 2",
               square(0, 100) + square(1, 130));
    pdf.Table("/Size 21 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The element's K, an entry for each: a plain MCID as its number, a
// marked-content reference as "MCR" with its keys.
std::string Kids(IStructureTreeElementDict* element)
{
    const auto number = [](IPdfObject* object) {
        return object ? std::to_string(Tsl::CheckedCast<CPdfObject>(object)->GetObjectNumber()) : "?";
    };
    std::string text;
    Tsl::CPtr<IStructureTreeElementChildrenArray> kids = element->GetK();
    for (std::int32_t i = 0; i < kids->GetCount(); ++i) {
        text += text.empty() ? "" : ", ";
        if (kids->GetElementKind(i) == 1) {
            text += std::to_string(kids->GetIntAt(i));
            continue;
        }
        if (kids->GetElementKind(i) != 2) {
            text += "other";
            continue;
        }
        Tsl::CPtr<IMarkedContentReferenceDict> reference = kids->GetMCRAt(i);
        text += "MCR";
        if (reference->HasPg())
            text += " Pg " + std::to_string(ObjectNumber(reference->GetPg().Get()));
        if (reference->HasStm())
            text += " Stm " + number(reference->GetStm()->GetObject().Get());
        if (reference->HasStmOwn())
            text += " StmOwn " + number(reference->GetStmOwn().Get());
        text += " MCID " + std::to_string(reference->GetMCID());
    }
    return text;
}

TEST(TaggedRoundTrip, AnItemListedByAMarkedContentReferenceLeavesItAndGetsItBack)
{
    struct TCase {
        const char* what;
        const char* ownPg;
        // The key of the deleted item of MCID 1: page 1's or the form's.
        std::int32_t key;
        // Element 11's K once the item is deleted.
        const char* deleted;
    };
    const std::string all = "0, MCR Pg 4 MCID 1, MCR Pg 3 Stm 20 StmOwn 3 MCID 1, MCR MCID 1, 2";
    const TCase cases[] = {
        {"page's, by the element's Pg", "", 0, "0, MCR Pg 4 MCID 1, MCR Pg 3 Stm 20 StmOwn 3 MCID 1, 2"},
        {"page's, by its own Pg", "/Pg 3 0 R", 0, "0, MCR Pg 4 MCID 1, MCR Pg 3 Stm 20 StmOwn 3 MCID 1, 2"},
        {"form's", "", 2, "0, MCR Pg 4 MCID 1, MCR MCID 1, 2"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(OneElementAcrossStreams(c.ownPg));
        ASSERT_TRUE(opened.document);
        const Tsl::CPtr<HC::IContent> contents[] = {Interpret(opened.document->GetPage(0)),
                                                    Interpret(opened.document->GetPage(1))};
        HC::IContent& first = *contents[0];
        const std::int32_t index = ItemOf(first, c.key, 1);
        ASSERT_GE(index, 0);
        Tsl::CPtr<IStructureTreeRootDict> root = opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot();
        Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
        Tsl::CPtr<IStructureTreeElementDict> element = tree->GetEntry(0, 0);
        ASSERT_TRUE(element);
        ASSERT_EQ(ObjectNumber(element.Get()), 11);
        ASSERT_EQ(Kids(element.Get()),
                  (c.ownPg[0] ? "0, MCR Pg 4 MCID 1, MCR Pg 3 Stm 20 StmOwn 3 MCID 1, MCR Pg 3 MCID 1, 2" : all));
        const std::string before = Kids(element.Get());

        // Deleted, the item's reference and entry go; the references of the
        // same MCID in the other streams and their entries stay.
        Tsl::CPtr<HC::IContentItem> item(first.GetAt(index));
        first.DeleteAt(index);
        EXPECT_TRUE(first.GetTrackStructure());
        EXPECT_EQ(Kids(element.Get()), c.deleted);
        for (std::int32_t key = 0; key < 3; ++key)
            EXPECT_EQ(tree->GetEntry(key, 1) == nullptr, key == c.key) << "key " << key;

        // Inserted again, the reference itself is back at its place.
        first.InsertAt(item.Get(), index, true);
        EXPECT_TRUE(first.GetTrackStructure());
        EXPECT_EQ(HC::CStructureHelper::GetItemMcid(item.Get()), 1);
        EXPECT_EQ(Kids(element.Get()), before);
        Tsl::CPtr<IStructureTreeElementDict> owner = tree->GetEntry(c.key, 1);
        ASSERT_TRUE(owner);
        EXPECT_EQ(ObjectNumber(owner.Get()), 11);
        const std::vector<std::string> fit = {"drawn [0 1 2] listed [0 1 2] entries [0 1 2]",
                                              "drawn [0 1] listed [0 1] entries [0 1]"};
        EXPECT_EQ(SavedStructure(*opened.document, contents[0].Get(), contents[1].Get()), fit);
    }
}

// An item moved to another page out of an element that lists other content
// too leaves neither its listing nor its parent-tree entry behind: the first,
// a middle and the last of the element's children, listed as plain MCIDs or by
// a reference.
TEST(TaggedRoundTrip, AnItemMovedOutOfAnElementOfSeveralChildrenLeavesNoEntry)
{
    struct TCase {
        // Page 1's MCID of the item moved, and element 11's K afterwards.
        std::int32_t mcid;
        const char* kids;
        // Page 1 once saved.
        const char* first;
    };
    const TCase cases[] = {
        {0, "MCR Pg 4 MCID 1, MCR Pg 3 Stm 20 StmOwn 3 MCID 1, MCR MCID 1, 2",
         "drawn [1 2] listed [1 2] entries [1 2]"},
        {1, "0, MCR Pg 4 MCID 1, MCR Pg 3 Stm 20 StmOwn 3 MCID 1, 2", "drawn [0 2] listed [0 2] entries [0 2]"},
        {2, "0, MCR Pg 4 MCID 1, MCR Pg 3 Stm 20 StmOwn 3 MCID 1, MCR MCID 1",
         "drawn [0 1] listed [0 1] entries [0 1]"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE("MCID " + std::to_string(c.mcid));
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(OneElementAcrossStreams(""));
        ASSERT_TRUE(opened.document);
        const Tsl::CPtr<HC::IContent> contents[] = {Interpret(opened.document->GetPage(0)),
                                                    Interpret(opened.document->GetPage(1))};
        HC::IContent& first = *contents[0];
        HC::IContent& second = *contents[1];
        const std::int32_t index = ItemOf(first, 0, c.mcid);
        ASSERT_GE(index, 0);
        Tsl::CPtr<IStructureTreeRootDict> root = opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot();
        Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
        Tsl::CPtr<IStructureTreeElementDict> element = tree->GetEntry(0, 0);
        ASSERT_TRUE(element);

        Tsl::CPtr<HC::IContentItem> moved(first.GetAt(index));
        first.DeleteAt(index);
        second.InsertAt(moved.Get(), second.GetSize(), true);
        EXPECT_TRUE(first.GetTrackStructure());
        EXPECT_TRUE(second.GetTrackStructure());
        EXPECT_EQ(Kids(element.Get()), c.kids);
        EXPECT_EQ(tree->GetEntry(0, c.mcid), nullptr);
        EXPECT_EQ(HC::CStructureHelper::GetItemMcid(moved.Get()), 2);
        const std::vector<std::string> saved = {c.first, "drawn [0 1 2] listed [0 1 2] entries [0 1 2]"};
        EXPECT_EQ(SavedStructure(*opened.document, contents[0].Get(), contents[1].Get()), saved);
    }
}

// A marked-content reference without an MCID (or with one that is no whole
// number) names no marked content: it is not taken for MCID 0's link. Page 1's
// element lists such a reference before MCID 0; deleting the item of MCID 0
// removes the MCID and leaves the broken entry as the file has it.
TEST(TaggedRoundTrip, AReferenceWithoutAnMcidIsNoLinkOfMcidZero)
{
    for (const char* broken : {"<< /Type /MCR /Pg 3 0 R >>", "<< /Type /MCR /Pg 3 0 R /MCID /Zero >>"}) {
        SCOPED_TRACE(broken);
        QuillonTest::CPdfTextBuilder pdf;
        TwoPages(pdf);
        pdf.Stream(5, "", Square(0, "1 0 0", 10) + Square(1, "0 1 0", 40));
        pdf.Stream(6, "", Square(0, "1 1 0", 10) + Square(1, "0 1 1", 40));
        pdf.Object(8, "<< /Nums [0 [11 0 R 11 0 R] 1 [12 0 R 12 0 R]] >>");
        pdf.Object(9, "<< /Type /StructElem /S /Document /P 10 0 R /K [11 0 R 12 0 R] >>");
        pdf.Object(10, "<< /Type /StructTreeRoot /K 9 0 R /ParentTree 8 0 R /ParentTreeNextKey 2 >>");
        pdf.Object(11, "<< /Type /StructElem /S /P /P 9 0 R /Pg 3 0 R /K [" + std::string(broken) + " 0 1] >>");
        pdf.Object(12, "<< /Type /StructElem /S /P /P 9 0 R /Pg 4 0 R /K [0 1] >>");
        pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200]", "");
        pdf.Table("/Size 21 /Root 1 0 R");
        pdf.StartXref();
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(pdf.Text());
        ASSERT_TRUE(opened.document);
        const Tsl::CPtr<HC::IContent> contents[] = {Interpret(opened.document->GetPage(0)),
                                                    Interpret(opened.document->GetPage(1))};
        Tsl::CPtr<IStructureTreeRootDict> root = opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot();
        Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
        Tsl::CPtr<IStructureTreeElementDict> element = tree->GetEntry(0, 0);
        ASSERT_TRUE(element);
        const std::string before = Kids(element.Get());

        // The walk sees the broken reference as naming no MCID.
        std::vector<std::int64_t> listed;
        HC::WalkStructureTree(root.Get(), [&](const HC::TStructureItem& item) {
            if (item.kind == HC::TStructureItem::TKind::Mcr)
                listed.push_back(item.mcid);
        });
        EXPECT_EQ(listed, std::vector<std::int64_t>{-1});

        HC::IContent& first = *contents[0];
        const std::int32_t index = ItemOf(first, 0);
        ASSERT_GE(index, 0);
        first.DeleteAt(index);
        EXPECT_TRUE(first.GetTrackStructure());
        EXPECT_EQ(Kids(element.Get()), before.substr(0, before.rfind(", 0, 1")) + ", 1");
        EXPECT_EQ(tree->GetEntry(0, 0), nullptr);
        ASSERT_TRUE(tree->GetEntry(0, 1));
        EXPECT_EQ(ObjectNumber(tree->GetEntry(0, 1).Get()), 11);
    }
}

TEST(TaggedRoundTrip, LookingUpTheLinksOfItemsListedByReferencesWritesNothing)
{
    // The file saved (objects uncompressed) once its pages are interpreted,
    // with or without each item's element looked up, and its link among the
    // element's children under each key; the number of links found under
    // the item's own key.
    const auto saved = [](bool lookUp, int& links) {
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(OneElementAcrossStreams(""));
        if (!opened.document)
            return std::string("the file does not open");
        for (std::int32_t p = 0; p < 2; ++p) {
            Tsl::CPtr<HC::IContent> content = Interpret(opened.document->GetPage(p));
            for (std::int32_t i = 0; i < content->GetSize() && lookUp; ++i) {
                HC::IContentItem* item = content->GetAt(i);
                Tsl::CPtr<HC::IStructureElement> element = HC::CStructureHelper::FindItemElement(item);
                if (!element)
                    continue;
                const std::int32_t mcid = HC::CStructureHelper::GetItemMcid(item);
                for (std::int32_t key = 0; key < 3; ++key)
                    links += HC::CStructureHelper::FindMarkedContentIdChild(element.Get(), key, mcid) != -1 &&
                             key == HC::CStructureHelper::GetItemKey(item);
            }
        }
        return SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()),
                              SaveTest::ReadableParams(false, false).Get());
    };
    int links = 0;
    const std::string plain = saved(false, links);
    const std::string looked = saved(true, links);
    // The structure objects, the pages and the form as they were.
    for (std::int32_t number : {3, 4, 8, 9, 10, 11, 12, 20}) {
        EXPECT_NE(SaveTest::ObjectText(plain, number), "") << "object " << number;
        EXPECT_EQ(SaveTest::ObjectText(looked, number), SaveTest::ObjectText(plain, number)) << "object " << number;
    }
    // Page 1's three and the form's two, page 2's two.
    EXPECT_EQ(links, 7);
}

TEST(TaggedRoundTrip, AFormsItemOnAPageKeepsTheFormsKey)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TwoTaggedPages(true));
    ASSERT_TRUE(opened.document);
    Tsl::CPtr<HC::IContent> first = Interpret(opened.document->GetPage(0));
    // The page's own items carry no form key; the form's item carries its form's.
    std::int32_t formItem = -1;
    for (std::int32_t i = 0; i < first->GetSize(); ++i) {
        HC::IMarkedContentItems* stack = first->GetAt(i)->GetMarkedContentItems();
        const std::int32_t form = stack ? stack->GetFormStructParents() : -1;
        EXPECT_TRUE(form == -1 || form == 2) << "item " << i << ": " << form;
        if (form == 2)
            formItem = i;
    }
    ASSERT_GE(formItem, 0);
    Tsl::CPtr<HC::IContentItem> item(first->GetAt(formItem));
    ASSERT_EQ(HC::CStructureHelper::GetItemMcid(item.Get()), 0);
    Tsl::CPtr<HC::CParentTree> tree(
        new HC::CParentTree(opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
    const auto figure = [&] {
        Tsl::CPtr<HC::IStructureElement> element = HC::CStructureHelper::FindItemElement(item.Get());
        return element ? element->GetType().ToUtf8() : std::string("none");
    };
    EXPECT_EQ(figure(), "Figure");

    // Moved to the front of the page, the item is still the form's.
    first->DeleteAt(formItem);
    first->InsertAt(item.Get(), 0, true);
    EXPECT_TRUE(first->GetTrackStructure());
    EXPECT_EQ(item->GetMarkedContentItems()->GetFormStructParents(), 2);
    EXPECT_EQ(figure(), "Figure");
    ASSERT_NE(tree->GetEntry(2, 0), nullptr);
    EXPECT_EQ(tree->GetEntry(2, 0)->GetS(), StructureTreeElementDictS_Figure);

    // Next to the page's MCID 0 and deleted, it takes the form's link along
    // and leaves the page's.
    first->DeleteAt(0);
    first->InsertAt(item.Get(), 1, true);
    EXPECT_EQ(figure(), "Figure");
    first->DeleteAt(1);
    EXPECT_TRUE(first->GetTrackStructure());
    EXPECT_EQ(tree->GetEntry(2, 0), nullptr);
    ASSERT_NE(tree->GetEntry(0, 0), nullptr);
    EXPECT_EQ(tree->GetEntry(0, 0)->GetS(), StructureTreeElementDictS_P);
}

// A form's item moved to another page takes the form's link along (its own
// key, the form's): the links of the page it leaves stay, and the page it
// goes to lists it under its own key.
TEST(TaggedRoundTrip, AFormsItemMovedToAnotherPageLeavesThePagesLinks)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TwoTaggedPages(true));
    ASSERT_TRUE(opened.document);
    const Tsl::CPtr<HC::IContent> contents[] = {Interpret(opened.document->GetPage(0)),
                                                Interpret(opened.document->GetPage(1))};
    HC::IContent& first = *contents[0];
    std::int32_t formItem = -1;
    for (std::int32_t i = 0; i < first.GetSize(); ++i) {
        HC::IMarkedContentItems* stack = first.GetAt(i)->GetMarkedContentItems();
        if (stack && stack->GetFormStructParents() == 2)
            formItem = i;
    }
    ASSERT_GE(formItem, 0);
    Tsl::CPtr<HC::IContentItem> item(first.GetAt(formItem));
    first.DeleteAt(formItem);
    contents[1]->InsertAt(item.Get(), contents[1]->GetSize(), true);
    EXPECT_TRUE(first.GetTrackStructure());
    EXPECT_TRUE(contents[1]->GetTrackStructure());
    EXPECT_EQ(HC::CStructureHelper::GetItemMcid(item.Get()), 2);
    Tsl::CPtr<HC::CParentTree> tree(
        new HC::CParentTree(opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
    // The first page's own MCID 0 keeps its element; the form's entry goes.
    for (std::int32_t mcid = 0; mcid < 3; ++mcid) {
        ASSERT_NE(tree->GetEntry(0, mcid), nullptr) << "MCID " << mcid;
        EXPECT_EQ(tree->GetEntry(0, mcid)->GetS(), StructureTreeElementDictS_P);
    }
    EXPECT_EQ(tree->GetEntry(2, 0), nullptr);
    ASSERT_NE(tree->GetEntry(1, 2), nullptr);
    EXPECT_EQ(tree->GetEntry(1, 2)->GetS(), StructureTreeElementDictS_Figure);
    EXPECT_EQ(SavedStructure(*opened.document, contents[0].Get(), contents[1].Get()),
              (std::vector<std::string>{"drawn [0 1 2] listed [0 1 2] entries [0 1 2]",
                                        "drawn [0 1 2] listed [0 1 2] entries [0 1 2]"}));
}

bool FullCorpus()
{
    return QuillonTest::EnvIsOne("QUILLON_TAGGED_FULL_CORPUS");
}

TEST(TaggedRoundTrip, TaggedCorpusPagesStillFitTheirStructureWhenWrittenBack)
{
    constexpr std::size_t SampleSize = 5;
    std::size_t written = 0;
    std::string failures;
    for (const QuillonTest::TCorpusFile& file : QuillonTest::CorpusFiles()) {
        if (!FullCorpus() && written >= SampleSize)
            break;
        if (file.password != "-" || !file.QpdfOpens() ||
            QuillonTest::ReadWholeFile(file.path).find("/StructParents") == std::string::npos)
            continue;
        SCOPED_TRACE(file.name);
        RoundTrip::TOpened opened = RoundTrip::Open(file.path, "");
        if (!opened.document || opened.document->GetPageCount() == 0)
            continue;
        const std::string where = " " + file.name + ":";
        try {
            // Every page whose own structure fits its content is written
            // back, one after the other; then each of them must fit still.
            std::map<std::int32_t, std::map<std::int64_t, int>> before;
            for (std::int32_t index = 0; index < opened.document->GetPageCount(); ++index) {
                IPageObject* page = opened.document->GetPage(index);
                if (!page || page->GetStructParents() < 0)
                    continue;
                Tsl::CPtr<HC::IContent> content = Interpret(page);
                if (McidRuns(*content).empty() || !Misfits(*opened.document, page, *content).empty())
                    continue;
                before[index] = McidRuns(*content);
            }
            if (before.empty())
                continue;
            std::string failure;
            for (const auto& [index, runs] : before) {
                IPageObject* page = opened.document->GetPage(index);
                Tsl::CPtr<HC::IContent> content = Interpret(page);
                if (!WriteBack(content.Get(), page, failure))
                    failures += where + " page " + std::to_string(index + 1) + " " + failure;
            }
            const std::string bytes =
                SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
            const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(bytes);
            if (file.check == "0" ? check.exitCode != 0 : !check.Passes())
                failures += where + " qpdf " + check.Problems("");
            PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
            if (!saved.document) {
                failures += where + " the saved file does not open";
                continue;
            }
            for (const auto& [index, runs] : before) {
                IPageObject* savedPage = saved.document->GetPage(index);
                const std::string at = where + " page " + std::to_string(index + 1);
                if (!savedPage) {
                    failures += at + " is gone";
                    continue;
                }
                Tsl::CPtr<HC::IContent> reread = Interpret(savedPage);
                if (McidRuns(*reread) != runs)
                    failures += at + " the MCIDs changed";
                const std::string misfits = Misfits(*saved.document, savedPage, *reread);
                if (!misfits.empty())
                    failures += at + misfits;
            }
            ++written;
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            failures += where + " " + RoundTrip::ErrorText(e);
        }
    }
    RecordProperty("Written", static_cast<int>(written));
    EXPECT_EQ(failures, "");
    EXPECT_GT(written, 0u);
}

// Pages 1 to n each draw the form Fm (object 20, key 0) of two squares,
// MCIDs 0 and 1 of one Figure element; page i has key i and a P element of
// its own square, MCID 0.
std::string PagesDrawingOneTaggedForm(int n)
{
    QuillonTest::CPdfTextBuilder pdf;
    std::string kids, nums, elements;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    for (int i = 0; i < n; ++i)
        kids += std::to_string(100 + 3 * i) + " 0 R ";
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
    for (int i = 0; i < n; ++i) {
        const int page = 100 + 3 * i;
        pdf.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents " +
                             std::to_string(i + 1) + " /Resources << /XObject << /Fm 20 0 R >> >> /Contents " +
                             std::to_string(page + 1) + " 0 R >>");
        pdf.Stream(page + 1, "", Square(0, "1 0 0", 10) + "/Fm Do\n");
        pdf.Object(page + 2, "<< /Type /StructElem /S /P /P 11 0 R /Pg " + std::to_string(page) + " 0 R /K 0 >>");
        elements += std::to_string(page + 2) + " 0 R ";
        nums += std::to_string(i + 1) + " [" + std::to_string(page + 2) + " 0 R] ";
    }
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey " + std::to_string(n + 1) +
                       " >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R " + elements + "] >>");
    pdf.Object(12, "<< /Nums [0 [13 0 R 13 0 R] " + nums + "] >>");
    pdf.Object(13, "<< /Type /StructElem /S /Figure /P 11 0 R /K [<< /Type /MCR /Stm 20 0 R /MCID 0 >> "
                   "<< /Type /MCR /Stm 20 0 R /MCID 1 >>] >>");
    pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /StructParents 0",
               Square(0, "0 0 1", 100) + Square(1, "0 1 1", 130));
    pdf.Table("/Size " + std::to_string(100 + 3 * n) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// Every page of the saved file fits the structure: its own MCIDs and those
// of the forms it draws, under their keys, each listed by the one element
// the parent tree names (the Misfits of the page and of each form key it
// draws), and the keys and object references of the objects it draws fit
// too (ObjectMisfits).
void ExpectEveryPageFits(const std::string& bytes)
{
    PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
    ASSERT_TRUE(saved.document);
    Tsl::CPtr<IStructureTreeRootDict> root = saved.document->GetTrailer()->GetRoot()->GetStructTreeRoot();
    ASSERT_TRUE(root);
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
    EXPECT_EQ(ObjectReferenceTest::ObjectMisfits(*saved.document), "");
    for (std::int32_t i = 0; i < saved.document->GetPageCount(); ++i) {
        IPageObject* page = saved.document->GetPage(i);
        Tsl::CPtr<HC::IContent> content = Interpret(page);
        EXPECT_EQ(Misfits(*saved.document, page, *content), "") << "page " << i + 1;
        // Each item of a form's key names an element that lists the
        // item's MCID by a reference to the stream the page draws.
        for (std::int32_t at = 0; at < content->GetSize(); ++at) {
            HC::IContentItem* item = content->GetAt(at);
            const std::int32_t key = HC::CStructureHelper::GetItemKey(item);
            const std::int32_t mcid = HC::CStructureHelper::GetItemMcid(item);
            if (key == content->GetStructParents() || key < 0 || mcid < 0)
                continue;
            Tsl::CPtr<IStructureTreeElementDict> owner = tree->GetEntry(key, mcid);
            EXPECT_TRUE(owner) << "page " << i + 1 << " key " << key << " MCID " << mcid;
            Tsl::CPtr<HC::IStructureElement> element(owner ? new HC::CStructureElement(owner.Get()) : nullptr);
            EXPECT_TRUE(element && HC::CStructureHelper::FindMarkedContentIdChild(element.Get(), key, mcid) >= 0)
                << "page " << i + 1 << " key " << key << " MCID " << mcid;
        }
    }
}

// Deletes the item of the form's MCID and writes the page back.
void DeleteFormItemAndWriteBack(IPdfDocument& document, std::int32_t pageIndex, std::int32_t mcid)
{
    Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(pageIndex));
    const std::int32_t index = ItemOf(*content, 0, mcid);
    ASSERT_GE(index, 0);
    content->DeleteAt(index);
    std::string failure;
    ASSERT_TRUE(WriteBack(content.Get(), document.GetPage(pageIndex), failure)) << failure;
}

// Once a page written back no longer draws the shared form, the next page
// that edits the form's items is the only one drawing it: its form keeps
// the shared key, and no key is taken. (What the pages draw is read again
// for the page written, not taken from before.)
TEST(TaggedRoundTrip, APageWrittenWithoutASharedFormNoLongerCountsAsDrawingIt)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingOneTaggedForm(2));
    ASSERT_TRUE(opened.document);
    Tsl::CPtr<IStructureTreeRootDict> root = opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot();
    ASSERT_EQ(root->GetParentTreeNextKey(), 3);

    // Page 1's form of its own takes a key of its own: page 2 still draws
    // the shared one.
    DeleteFormItemAndWriteBack(*opened.document, 0, 0);
    EXPECT_EQ(root->GetParentTreeNextKey(), 4);
    // Page 2 now draws the shared form alone.
    DeleteFormItemAndWriteBack(*opened.document, 1, 1);
    EXPECT_EQ(root->GetParentTreeNextKey(), 4);
    Tsl::CPtr<IResourceDict> resources = opened.document->GetPage(1)->GetResources();
    std::set<std::int64_t> keys;
    for (std::int32_t i = 0; resources && i < resources->GetXObjectEntryCount(); ++i) {
        Tsl::CPtr<IXObjectDict> entry = resources->GetXObjectEntryAt(i);
        Tsl::CPtr<IType1FormDict> form = entry ? entry->AsType1Form() : nullptr;
        if (form && ObjectNumber(form.Get()) != 20)
            keys.insert(form->GetStructParents());
    }
    EXPECT_EQ(keys, std::set<std::int64_t>{0});

    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    ExpectEveryPageFits(bytes);
}

// Pages reordered between write-backs: what each page draws is read for the
// page now at each place, not the one that stood there before. Three pages
// draw the shared form; page 1 edits it, then goes last; page 2 edits it
// while page 3 still draws the shared form (a key of its own); then page 3,
// the last to draw it, keeps the shared key.
TEST(TaggedRoundTrip, PagesReorderedBetweenWriteBacksAreReadWhereTheyNowStand)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesDrawingOneTaggedForm(3));
    ASSERT_TRUE(opened.document);
    Tsl::CPtr<IStructureTreeRootDict> root = opened.document->GetTrailer()->GetRoot()->GetStructTreeRoot();
    ASSERT_EQ(root->GetParentTreeNextKey(), 4);
    DeleteFormItemAndWriteBack(*opened.document, 0, 0);
    EXPECT_EQ(root->GetParentTreeNextKey(), 5);
    Tsl::CArray<std::int32_t> order;
    for (std::int32_t index : {2, 0, 1})
        order.Add(index);
    opened.document->ReorderPages(order);
    DeleteFormItemAndWriteBack(*opened.document, 0, 1);
    EXPECT_EQ(root->GetParentTreeNextKey(), 6);
    DeleteFormItemAndWriteBack(*opened.document, 1, 0);
    EXPECT_EQ(root->GetParentTreeNextKey(), 6);

    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    ExpectEveryPageFits(bytes);
}

} // namespace

namespace {

struct TWork {
    std::int64_t pairs = 0;
    std::int64_t children = 0;
    // The elements whose place in their parent was checked on the way up.
    std::int64_t climbs = 0;
};

// Every page of the document interpreted and written back, and the work of
// the structure lookups that took: the parent-tree pairs and the children
// of elements looked at.
TWork WriteEveryPage(IPdfDocument& document)
{
    HC::CStructureRecord& record = HC::CStructureRecord::Of(*Tsl::CheckedCast<CPdfDocument>(&document));
    const TWork before{record.GetPairsVisited(), record.GetChildrenVisited(), record.GetClimbs()};
    for (std::int32_t i = 0; i < document.GetPageCount(); ++i) {
        Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(i));
        std::string failure;
        EXPECT_TRUE(WriteBack(content.Get(), document.GetPage(i), failure)) << failure;
    }
    return {record.GetPairsVisited() - before.pairs, record.GetChildrenVisited() - before.children,
            record.GetClimbs() - before.climbs};
}

// Every page of the open document fits its structure; the document saved,
// qpdf accepts it.
std::string ExpectEveryPageFitsAndSave(IPdfDocument& document)
{
    for (std::int32_t i = 0; i < document.GetPageCount(); ++i) {
        IPageObject* page = document.GetPage(i);
        Tsl::CPtr<HC::IContent> content = Interpret(page);
        EXPECT_EQ(Misfits(document, page, *content), "") << "page " << i + 1;
    }
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    return bytes;
}

} // namespace

// Writing every page of a tagged document back costs each page the same:
// the parent tree and the children of the Document element are indexed once
// for the document, not looked over for each item. Four times the pages
// cost at most five times the work.
TEST(TaggedRoundTrip, WritingEveryPageBackLooksAtTheStructureOnceForTheDocument)
{
    constexpr int PerPage = 6;
    std::vector<TWork> work;
    for (int pages : {8, 32}) {
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(DensePages(pages, PerPage));
        ASSERT_TRUE(opened.document);
        work.push_back(WriteEveryPage(*opened.document));
        // A second write-back of every page on the same open document finds
        // everything indexed.
        const TWork again = WriteEveryPage(*opened.document);
        EXPECT_LE(again.pairs, work.back().pairs);
        EXPECT_LE(again.children, work.back().children);
        ExpectEveryPageFitsAndSave(*opened.document);
    }
    EXPECT_LE(work[1].pairs, 5 * std::max<std::int64_t>(work[0].pairs, 1));
    EXPECT_LE(work[1].children, 5 * std::max<std::int64_t>(work[0].children, 1));
    // Elements that name the page written already are left as they are,
    // with no climb to the root for any of them.
    EXPECT_EQ(work[0].climbs, 0);
    EXPECT_EQ(work[1].climbs, 0);
}

// Writing a page back gives its elements the page, each found to hang in
// the tree by a climb that stops at the first element found so before on
// that page: each element of the page is checked once, not once for each
// item below it. A second write-back finds every element on its page and
// climbs nowhere.
TEST(TaggedRoundTrip, WritingAPageBackChecksEachElementOnceOnItsWayToTheRoot)
{
    constexpr int PerPage = 8;
    constexpr int Depth = 4;
    for (int pages : {4, 16}) {
        SCOPED_TRACE(pages);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesOfElements(pages, PerPage, Depth, false));
        ASSERT_TRUE(opened.document);
        // Each P element, the Divs of its page and the Document element;
        // one climb for each item from the P element up was 6 per item.
        const TWork first = WriteEveryPage(*opened.document);
        EXPECT_GT(first.climbs, 0);
        EXPECT_LE(first.climbs, pages * (PerPage + Depth + 1));
        const TWork again = WriteEveryPage(*opened.document);
        EXPECT_EQ(again.climbs, 0);
        ExpectEveryPageFits(ExpectEveryPageFitsAndSave(*opened.document));
    }
}

namespace {

// The rest of a one-page file of n sequences whose elements (1000 + i) the
// builder holds: tagged, they are P elements under one Document element, in
// one parent-tree array of key 0.
std::string SequencesPageFile(QuillonTest::CPdfTextBuilder& pdf, int n, const std::string& content,
                              const std::string& entries, bool tagged)
{
    pdf.Object(1, std::string("<< /Type /Catalog /Pages 2 0 R") +
                      (tagged ? " /StructTreeRoot 10 0 R /MarkInfo << /Marked true >>" : "") + " >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
    pdf.Object(3, std::string("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200]") +
                      (tagged ? " /StructParents 0" : "") + " /Contents 4 0 R >>");
    pdf.Stream(4, "", content);
    if (tagged) {
        pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey 1 >>");
        pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [" + entries + "] >>");
        pdf.Object(12, "<< /Nums [0 [" + entries + "]] >>");
    }
    pdf.Table("/Size " + std::to_string(1000 + n) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// A page of n marked-content sequences opened one in another and left open,
// each before a fill (or before a fill in a clip group of its own); tagged,
// each sequence is MCID i of a P element of its own in one parent-tree
// array.
std::string UnclosedSequencesPage(int n, bool clipped, bool tagged)
{
    QuillonTest::CPdfTextBuilder pdf;
    std::string content, entries;
    for (int i = 0; i < n; ++i) {
        const std::string x = std::to_string(i % 200);
        const std::string fill = x + " 0 1 1 re f";
        content += "/P <</MCID " + std::to_string(i) + ">> BDC " +
                   (clipped ? "q " + x + " 0 2 2 re W n " + fill + " Q" : fill) + "\n";
        if (tagged)
            pdf.Object(1000 + i, "<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K " + std::to_string(i) + " >>");
        entries += std::to_string(1000 + i) + " 0 R ";
    }
    return SequencesPageFile(pdf, n, content, entries, tagged);
}

} // namespace

// Writing back a page of sequences left open, each item n deep in them,
// reads the innermost entries of each item's stack for its structure, not
// the whole stack: four times the sequences read at most five times the
// marked-content entries, tagged or not, with or without clip groups. Each
// item's MCID read from its whole stack was n (n + 1) / 2 entries.
TEST(TaggedRoundTrip, WritingDeepMarkedContentBackReadsTheInnermostEntriesOnly)
{
    for (const bool tagged : {true, false}) {
        for (const bool clipped : {false, true}) {
            SCOPED_TRACE(std::string(tagged ? "tagged" : "untagged") + (clipped ? ", clipped" : ""));
            std::vector<std::int64_t> read;
            for (const int n : {100, 400}) {
                PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(UnclosedSequencesPage(n, clipped, tagged));
                ASSERT_TRUE(opened.document);
                IPageObject* page = opened.document->GetPage(0);
                Tsl::CPtr<HC::IContent> content = Interpret(page);
                ASSERT_EQ(content->GetSize(), n);
                const std::int64_t before = HC::CMarkedContentItems::GetEntriesRead();
                std::string failure;
                ASSERT_TRUE(WriteBack(content.Get(), page, failure)) << failure;
                // The same content written back a second time.
                ASSERT_TRUE(WriteBack(content.Get(), page, failure)) << failure;
                read.push_back(HC::CMarkedContentItems::GetEntriesRead() - before);
                if (tagged) {
                    EXPECT_EQ(Misfits(*opened.document, page, *Interpret(page)), "");
                }
                const std::string bytes = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()),
                                                         SaveTest::ReadableParams().Get());
                SaveTest::ExpectQpdfClean(bytes);
            }
            EXPECT_GT(read[0], 0);
            EXPECT_LE(read[1], 5 * read[0]);
        }
    }
}

namespace {

// A page of n sequences side by side, "/P <</MCID i>> BDC fill EMC", each
// MCID i of a P element of its own (object 1000 + i, its Pg the page) in
// one parent-tree array, as the pages of a long tagged report are.
std::string SiblingSequencesPage(int n)
{
    QuillonTest::CPdfTextBuilder pdf;
    std::string content, entries;
    for (int i = 0; i < n; ++i) {
        content += "/P <</MCID " + std::to_string(i) + ">> BDC " + std::to_string(i % 200) + " 0 1 1 re f EMC\n";
        pdf.Object(1000 + i, "<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K " + std::to_string(i) + " >>");
        entries += std::to_string(1000 + i) + " 0 R ";
    }
    return SequencesPageFile(pdf, n, content, entries, true);
}

std::int32_t ItemMcid(HC::IContent& content, std::int32_t index)
{
    HC::IMarkedContentItems* marks = content.GetAt(index)->GetMarkedContentItems();
    return marks && marks->GetSize() > 0 ? marks->GetAt(marks->GetSize() - 1)->GetMCID() : -1;
}

} // namespace

// Writing back a page of sequences side by side copies no sequence's
// properties to keep what it has open (the entries of a shared run stand
// for themselves), and leaves in the file the elements it read only to see
// that they name the page already, so that a save copies their text. An
// item's sequence edited then, and the page written back again, changes
// that item alone.
TEST(TaggedRoundTrip, WritingSiblingSequencesBackCopiesNoPropertiesAndLeavesElementsUnread)
{
    constexpr int n = 200;
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(SiblingSequencesPage(n));
    ASSERT_TRUE(opened.document);
    IPageObject* page = opened.document->GetPage(0);
    // The interpreter's stack takes the property lists it parsed.
    const std::int64_t beforeInterpreting = HC::CMarkedContentItem::GetPropertiesCopied();
    Tsl::CPtr<HC::IContent> content = Interpret(page);
    ASSERT_EQ(content->GetSize(), n);
    EXPECT_EQ(HC::CMarkedContentItem::GetPropertiesCopied() - beforeInterpreting, 0);
    CPdfObjectsManager& objects = opened.document->GetDocument()->GetObjectsManager();
    const auto loadedElements = [&objects] {
        int loaded = 0;
        for (int i = 0; i < n; ++i) {
            Tsl::CPtr<CPdfObject> object = objects.GetObject(1000 + i, 0);
            loaded += object && object->IsLoaded() ? 1 : 0;
        }
        return loaded;
    };
    std::string failure;
    // Opening the file reads the last objects of its text.
    const int loadedAtOpen = loadedElements();
    EXPECT_LT(loadedAtOpen, n / 10);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("write-back " + std::to_string(pass + 1));
        const std::int64_t before = HC::CMarkedContentItem::GetPropertiesCopied();
        ASSERT_TRUE(WriteBack(content.Get(), page, failure)) << failure;
        // One copy a sequence was taken to keep it open.
        EXPECT_LT(HC::CMarkedContentItem::GetPropertiesCopied() - before, n);
        EXPECT_EQ(loadedElements(), loadedAtOpen);
    }
    EXPECT_EQ(Misfits(*opened.document, page, *Interpret(page)), "");

    // Item 0's sequence given the MCID of no element, through the item; the
    // others keep theirs, in memory and as written.
    HC::IMarkedContentItems* marks = content->GetAt(0)->GetMarkedContentItems();
    ASSERT_TRUE(marks && marks->GetSize() == 1);
    marks->GetAt(0)->SetMCID(n + 5);
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("after the edit, write-back " + std::to_string(pass + 1));
        ASSERT_TRUE(WriteBack(content.Get(), page, failure)) << failure;
        EXPECT_EQ(ItemMcid(*content, 0), n + 5);
        Tsl::CPtr<HC::IContent> written = Interpret(page);
        ASSERT_EQ(written->GetSize(), n);
        EXPECT_EQ(ItemMcid(*written, 0), n + 5);
        for (const int i : {1, 2, n - 1}) {
            EXPECT_EQ(ItemMcid(*content, i), i) << i;
            EXPECT_EQ(ItemMcid(*written, i), i) << i;
        }
    }
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
}

namespace {

// A root /Kids [3 0 R 3 0 R 4 0 R]: page 3 (key 0) draws MCIDs 0 and 1, P
// elements 13 and 14 (Pg 3), page 4 (key 1) MCID 0, element 15.
std::string PageListedTwice()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 3 0 R 4 0 R] /Count 3 >>");
    pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 /Contents 5 0 R >>");
    pdf.Object(4, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 1 /Contents 6 0 R >>");
    pdf.Stream(5, "", Square(0, "1 0 0", 10) + Square(1, "0 1 0", 40));
    pdf.Stream(6, "", Square(0, "0 0 1", 10));
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey 2 >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R 14 0 R 15 0 R] >>");
    pdf.Object(12, "<< /Nums [0 [13 0 R 14 0 R] 1 [15 0 R]] >>");
    pdf.Object(13, "<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K 0 >>");
    pdf.Object(14, "<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K 1 >>");
    pdf.Object(15, "<< /Type /StructElem /S /P /P 11 0 R /Pg 4 0 R /K 0 >>");
    pdf.Table("/Size 16 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

} // namespace

// A page listed twice: an edit of one listing leaves the other listing's
// structure, which it still draws, as it was (the listing edited is written
// as a page of its own, which the structure leaves out). Edited, written
// back, edited again on the same open document, saved and reopened.
TEST(TaggedRoundTrip, AnEditOfOneListingOfAPageLeavesTheOtherListingsStructure)
{
    for (std::int32_t edited : {1, 0}) {
        SCOPED_TRACE(edited);
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PageListedTwice());
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(edited));
        ASSERT_GE(ItemOf(*content, 0), 0);
        content->DeleteAt(ItemOf(*content, 0));
        std::string failure;
        ASSERT_TRUE(WriteBack(content.Get(), document.GetPage(edited), failure)) << failure;
        // The same content edited a second time and written back again.
        ASSERT_GE(ItemOf(*content, 1), 0);
        content->DeleteAt(ItemOf(*content, 1));
        ASSERT_TRUE(WriteBack(content.Get(), document.GetPage(edited), failure)) << failure;

        // The structure stays with the page read, the first listing: when
        // the second is edited, the first draws both squares, and both keep
        // their elements and entries; when the first is, what it draws
        // fits its structure.
        IPageObject* kept = document.GetPage(0);
        EXPECT_EQ(Misfits(document, kept, *Interpret(kept)), "");
        if (edited == 1) {
            EXPECT_EQ(PageStructure(document, kept), "drawn [0 1] listed [0 1] entries [0 1]");
        }
        const std::string bytes =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
        SaveTest::ExpectQpdfClean(bytes);
        PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
        ASSERT_TRUE(saved.document);
        ASSERT_EQ(saved.document->GetPageCount(), 3);
        IPageObject* savedFirst = saved.document->GetPage(0);
        EXPECT_EQ(Misfits(*saved.document, savedFirst, *Interpret(savedFirst)), "");
        if (edited == 1) {
            EXPECT_EQ(PageStructure(*saved.document, savedFirst), "drawn [0 1] listed [0 1] entries [0 1]");
        }
        EXPECT_EQ(PageStructure(*saved.document, saved.document->GetPage(2)), "drawn [0] listed [0] entries [0]");
        // The listing edited draws nothing; the other both squares.
        const std::string both = Square(0, "1 0 0", 10) + Square(1, "0 1 0", 40);
        ExpectPagesDrawAs(bytes, {edited == 1 ? both : "", edited == 1 ? "" : both, Square(0, "0 0 1", 10)});
        if (edited == 0)
            continue;
        // After the reopen, the first listing is edited and written back.
        Tsl::CPtr<HC::IContent> reread = Interpret(savedFirst);
        ASSERT_GE(ItemOf(*reread, 1), 0);
        reread->DeleteAt(ItemOf(*reread, 1));
        ASSERT_TRUE(WriteBack(reread.Get(), savedFirst, failure)) << failure;
        EXPECT_EQ(PageStructure(*saved.document, savedFirst), "drawn [0] listed [0] entries [0]");
        const std::string again =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(saved.document.Get()), SaveTest::ReadableParams().Get());
        SaveTest::ExpectQpdfClean(again);
        ExpectPagesDrawAs(again, {Square(0, "1 0 0", 10), "", Square(0, "0 0 1", 10)});
    }
}

namespace {

// Three pages (3, 4, 5) that all claim key 0 and each draw MCIDs 0 and 1:
// the elements of key 0 (13 and 14) name page 3. With `ownPage` false their
// Pg names page 6, which draws another key (1).
std::string PagesSharingAKey(bool ownPage)
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>");
    for (int page = 3; page <= 5; ++page)
        pdf.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 0 /Contents " +
                             std::to_string(page + 4) + " 0 R >>");
    pdf.Object(6, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents 1 /Contents 20 0 R >>");
    for (int page = 3; page <= 5; ++page)
        pdf.Stream(page + 4, "", Square(0, "1 0 0", 10) + Square(1, "0 1 0", 40));
    pdf.Stream(20, "", Square(0, "0 0 1", 10));
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey 2 >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R 14 0 R 15 0 R] >>");
    pdf.Object(12, "<< /Nums [0 [13 0 R 14 0 R] 1 [15 0 R]] >>");
    const std::string pg = ownPage ? "3" : "6";
    pdf.Object(13, "<< /Type /StructElem /S /P /P 11 0 R /Pg " + pg + " 0 R /K 0 >>");
    pdf.Object(14, "<< /Type /StructElem /S /P /P 11 0 R /Pg " + pg + " 0 R /K 1 >>");
    pdf.Object(15, "<< /Type /StructElem /S /P /P 11 0 R /Pg 6 0 R /K 0 >>");
    pdf.Table("/Size 21 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

std::int32_t PgOf(IPdfDocument& document, std::int32_t key, std::int32_t mcid)
{
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(document.GetTrailer()->GetRoot()->GetStructTreeRoot().Get()));
    Tsl::CPtr<IStructureTreeElementDict> element = tree->GetEntry(key, mcid);
    Tsl::CPtr<IPageObject> page = element ? element->GetPg() : nullptr;
    return page ? ObjectNumber(page.Get()) : -1;
}

} // namespace

// Pages that share a key: the page written back leaves the elements with
// the page they name, which draws that key too, and the host hears of it;
// an element whose page draws another key goes to the page written. Every
// page written, one after the other, then a page written a second time.
TEST(TaggedRoundTrip, APageWrittenBackLeavesTheElementsOfAKeyItSharesWithTheirPage)
{
    for (bool ownPage : {true, false}) {
        SCOPED_TRACE(ownPage);
        Tsl::CPtr<QuillonTest::CRecordingCallback> heard = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(PagesSharingAKey(ownPage), "", heard.Get());
        ASSERT_TRUE(opened.document);
        IPdfDocument& document = *opened.document;
        for (std::int32_t index : {2, 1, 0, 2}) {
            Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(index));
            std::string failure;
            ASSERT_TRUE(WriteBack(content.Get(), document.GetPage(index), failure)) << failure;
            EXPECT_EQ(PgOf(document, 0, 0), ownPage ? 3 : 5);
            EXPECT_EQ(PgOf(document, 0, 1), ownPage ? 3 : 5);
            if (!ownPage)
                break;
        }
        EXPECT_EQ(std::count(heard->warnings.begin(), heard->warnings.end(),
                             std::string(HC::MSG_QUILLON_STRUCTURE_PAGE_KEPT.GetId())),
                  ownPage ? 3 : 0);
        // The page the elements name fits them.
        IPageObject* named = document.GetPage(ownPage ? 0 : 2);
        Tsl::CPtr<HC::IContent> content = Interpret(named);
        EXPECT_EQ(Misfits(document, named, *content), "");
        const std::string bytes =
            SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
        SaveTest::ExpectQpdfClean(bytes);
        // Every page draws as it was read.
        const std::string squares = Square(0, "1 0 0", 10) + Square(1, "0 1 0", 40);
        ExpectPagesDrawAs(bytes, {squares, squares, squares, Square(0, "0 0 1", 10)});
    }
}

namespace {

// Pages 3 (key 0) and 4 (key 1) each draw the form Fm (object 20, key 2),
// whose H1 (element 13, MCID 0) and Span (element 14, MCID 1) are named by
// marked-content references to it, then a P square of their own (MCID 0,
// elements 15 and 16).
std::string TwoPagesDrawingAFormOfReferences()
{
    QuillonTest::CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    pdf.Object(2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>");
    for (int page = 3; page <= 4; ++page)
        pdf.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents " +
                             std::to_string(page - 3) + " /Resources << /XObject << /Fm 20 0 R >> >> /Contents " +
                             std::to_string(page + 2) + " 0 R >>");
    pdf.Stream(5, "", "/Fm Do\n" + Square(0, "1 0 0", 10));
    pdf.Stream(6, "", "/Fm Do\n" + Square(0, "0 1 0", 10));
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey 3 >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [13 0 R 14 0 R 15 0 R 16 0 R] >>");
    pdf.Object(12, "<< /Nums [0 [15 0 R] 1 [16 0 R] 2 [13 0 R 14 0 R]] >>");
    pdf.Object(13, "<< /Type /StructElem /S /H1 /P 11 0 R /Pg 3 0 R /K << /Type /MCR /Stm 20 0 R /MCID 0 >> >>");
    pdf.Object(14, "<< /Type /StructElem /S /Span /P 11 0 R /Pg 3 0 R /K << /Type /MCR /Stm 20 0 R /MCID 1 >> >>");
    pdf.Object(15, "<< /Type /StructElem /S /P /P 11 0 R /Pg 3 0 R /K 0 >>");
    pdf.Object(16, "<< /Type /StructElem /S /P /P 11 0 R /Pg 4 0 R /K 0 >>");
    pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /StructParents 2",
               "/H1 <</MCID 0>> BDC 0 0 1 rg 100 100 20 20 re f EMC\n"
               "/Span <</MCID 1>> BDC 0 1 1 rg 130 100 20 20 re f EMC\n");
    pdf.Table("/Size 21 /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

// The marked-content references with a stream whose page (their Pg, else
// their element's) does not draw that stream as an XObject of its
// resources, each as "element N names stream S on page P".
std::string UndrawnReferences(IPdfDocument& document)
{
    std::map<std::int32_t, std::set<std::int32_t>> drawn;
    for (std::int32_t i = 0; i < document.GetPageCount(); ++i) {
        IPageObject* page = document.GetPage(i);
        Tsl::CPtr<IResourceDict> resources = page->GetResources();
        for (std::int32_t x = 0; resources && x < resources->GetXObjectEntryCount(); ++x)
            if (Tsl::CPtr<IXObjectDict> entry = resources->GetXObjectEntryAt(x))
                drawn[ObjectNumber(page)].insert(ObjectNumber(entry.Get()));
    }
    std::string text;
    Tsl::CPtr<IStructureTreeRootDict> root = document.GetTrailer()->GetRoot()->GetStructTreeRoot();
    HC::WalkStructureTree(root.Get(), [&](const HC::TStructureItem& item) {
        if (item.kind != HC::TStructureItem::TKind::Element)
            return;
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = item.element->GetK();
        for (std::int32_t k = 0; kids && k < kids->GetCount(); ++k) {
            Tsl::CPtr<IMarkedContentReferenceDict> mcr = kids->GetElementKind(k) == 2 ? kids->GetMCRAt(k) : nullptr;
            if (!mcr || !mcr->HasStm())
                continue;
            Tsl::CPtr<IPageObject> pg = mcr->HasPg() ? mcr->GetPg() : item.element->GetPg();
            const std::int32_t page = pg ? ObjectNumber(pg.Get()) : -1;
            Tsl::CPtr<ITypifiedStream> stm = mcr->GetStm();
            Tsl::CPtr<IPdfObject> object = stm ? stm->GetObject() : nullptr;
            const std::int32_t stream = object ? object->GetObjectNumber() : -1;
            if (!drawn[page].count(stream))
                text += " element " + std::to_string(ObjectNumber(item.element.Get())) + " names stream " +
                        std::to_string(stream) + " on page " + std::to_string(page);
        }
    });
    return text;
}

} // namespace

// A page whose items of a form another page also draws are written back
// twice on one open document, with an edit before each: the second
// write-back goes on from the form and the key the first one made (the
// items' marks stand under that key since), and no reference names a form
// the first one made that the page no longer draws. Then saved, reopened
// and edited again.
TEST(TaggedRoundTrip, AFormsItemsWrittenBackTwiceGoOnFromTheFormTheFirstWriteBackMade)
{
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(TwoPagesDrawingAFormOfReferences());
    ASSERT_TRUE(opened.document);
    IPdfDocument& document = *opened.document;
    Tsl::CPtr<IStructureTreeRootDict> root = document.GetTrailer()->GetRoot()->GetStructTreeRoot();
    Tsl::CPtr<HC::IContent> content = Interpret(document.GetPage(0));
    // The Span moved to the end of the page's content.
    const std::int32_t span = ItemOf(*content, 2, 1);
    ASSERT_GE(span, 0);
    Tsl::CPtr<HC::IContentItem> moved(content->GetAt(span));
    content->DeleteAt(span);
    content->InsertAt(moved.Get(), content->GetSize(), true);
    std::string failure;
    ASSERT_TRUE(WriteBack(content.Get(), document.GetPage(0), failure)) << failure;
    // Page 2 still draws the form read: the H1's new form takes key 3, the
    // Span's, at the end of the page, key 4.
    EXPECT_EQ(root->GetParentTreeNextKey(), 5);
    EXPECT_EQ(UndrawnReferences(document), "");
    // The H1 deleted from the same content, written back again: the Span's
    // form keeps key 4, and no further key is taken.
    const std::int32_t h1 = ItemOf(*content, 0);
    ASSERT_GE(h1, 0);
    ASSERT_NE(HC::CStructureHelper::GetItemKey(content->GetAt(h1)), content->GetStructParents());
    content->DeleteAt(h1);
    ASSERT_TRUE(WriteBack(content.Get(), document.GetPage(0), failure)) << failure;
    EXPECT_EQ(root->GetParentTreeNextKey(), 5);
    EXPECT_EQ(UndrawnReferences(document), "");

    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(&document), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
    ExpectEveryPageFits(bytes);
    // Page 1 draws its own square and the Span, page 2 the form read and
    // its own square.
    const std::string h1Square = "0 0 1 rg 100 100 20 20 re f\n";
    const std::string spanSquare = "0 1 1 rg 130 100 20 20 re f\n";
    ExpectPagesDrawAs(bytes, {Square(0, "1 0 0", 10) + spanSquare, h1Square + spanSquare + Square(0, "0 1 0", 10)});
    PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
    ASSERT_TRUE(saved.document);
    EXPECT_EQ(UndrawnReferences(*saved.document), "");
    // Page 2 still draws the form read, both of whose elements name it.
    EXPECT_EQ(PageStructure(*saved.document, saved.document->GetPage(1)), "drawn [0] listed [0] entries [0]");
    // After the reopen, page 1's Span deleted too, and page 2's H1.
    for (std::int32_t index : {0, 1}) {
        Tsl::CPtr<HC::IContent> reread = Interpret(saved.document->GetPage(index));
        std::int32_t at = -1;
        for (std::int32_t i = 0; i < reread->GetSize() && at < 0; ++i)
            if (HC::CStructureHelper::GetItemKey(reread->GetAt(i)) != reread->GetStructParents() &&
                HC::CStructureHelper::GetItemMcid(reread->GetAt(i)) >= 0)
                at = i;
        ASSERT_GE(at, 0) << index;
        reread->DeleteAt(at);
        ASSERT_TRUE(WriteBack(reread.Get(), saved.document->GetPage(index), failure)) << failure;
    }
    const std::string again =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(saved.document.Get()), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(again);
    ExpectEveryPageFits(again);
    ExpectPagesDrawAs(again, {Square(0, "1 0 0", 10), spanSquare + Square(0, "0 1 0", 10)});
}

// The elements of a page written back, their Pg as the file writes it: one
// that names the page is looked at in its text, one that names it twice is
// loaded to be looked at, and one without Pg is given the page. All three
// name the page after each of two write-backs.
TEST(TaggedRoundTrip, AnElementsPgReadFromItsTextOrLoadedNamesThePageWrittenBack)
{
    const std::vector<std::string> pgs = {"/Pg 3 0 R", "/Pg 3 0 R /Pg 3 0 R", ""};
    const int n = static_cast<int>(pgs.size());
    QuillonTest::CPdfTextBuilder pdf;
    std::string content, entries;
    for (int i = 0; i < n; ++i) {
        content += "/P <</MCID " + std::to_string(i) + ">> BDC " + std::to_string(10 * i) + " 0 5 5 re f EMC\n";
        pdf.Object(1000 + i, "<< /Type /StructElem /S /P /P 11 0 R " + pgs[i] + " /K " + std::to_string(i) + " >>");
        entries += std::to_string(1000 + i) + " 0 R ";
    }
    PageListTest::TOpenedBytes opened = PageListTest::OpenBytes(SequencesPageFile(pdf, n, content, entries, true));
    ASSERT_TRUE(opened.document);
    IPageObject* page = opened.document->GetPage(0);
    Tsl::CPtr<HC::IContent> content0 = Interpret(page);
    ASSERT_EQ(content0->GetSize(), n);
    std::string failure;
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE("write-back " + std::to_string(pass + 1));
        ASSERT_TRUE(WriteBack(content0.Get(), page, failure)) << failure;
        for (int i = 0; i < n; ++i)
            EXPECT_EQ(PgOf(*opened.document, 0, i), 3) << pgs[i];
        EXPECT_EQ(Misfits(*opened.document, page, *Interpret(page)), "");
    }
    const std::string bytes =
        SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()), SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);
}
