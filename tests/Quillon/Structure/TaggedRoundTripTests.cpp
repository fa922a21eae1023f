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
#include "PageListTestSupport.h"
#include "PdfTextBuilder.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "Quillon/LogicalStructure.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified/TypifiedItem.h"

#include <gtest/gtest.h>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
namespace HC = HighlevelContent;

std::int32_t ObjectNumber(ITypifiedItem* item)
{
    return Tsl::CheckedCast<CTypifiedItem>(item)->GetBoundObject()->GetObjectNumber();
}

// The MCIDs of the page content's own items (not those of forms), each with
// the number of runs of consecutive items that carry it.
std::map<std::int64_t, int> McidRuns(HC::IContent& content)
{
    std::map<std::int64_t, int> runs;
    std::set<std::int64_t> previous;
    for (std::int32_t i = 0; i < content.GetSize(); ++i) {
        std::set<std::int64_t> own;
        HC::IMarkedContentItems* stack = content.GetAt(i)->GetMarkedContentItems();
        // The page's own items carry no form key, or the page's.
        const std::int32_t form = stack ? stack->GetFormStructParents() : -1;
        if (stack && (form == -1 || form == content.GetStructParents()))
            for (std::int32_t e = 0; e < stack->GetSize(); ++e)
                if (stack->GetAt(e)->GetMCID() >= 0)
                    own.insert(stack->GetAt(e)->GetMCID());
        for (std::int64_t mcid : own)
            runs[mcid] += previous.count(mcid) ? 0 : 1;
        previous = std::move(own);
    }
    return runs;
}

// What does not fit between the page's content and the document's structure:
// an MCID in more than one run, one that no element or more than one element
// lists on the page, or one whose parent-tree entry is another element.
// Empty when everything fits.
std::string Misfits(IPdfDocument& document, IPageObject* page, HC::IContent& content)
{
    std::string text;
    Tsl::CPtr<ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    Tsl::CPtr<IStructureTreeRootDict> root = catalog ? catalog->GetStructTreeRoot() : nullptr;
    if (!root)
        return "no structure tree";
    const std::int32_t pageNumber = ObjectNumber(page);
    std::map<std::int64_t, std::vector<std::int32_t>> listedBy;
    HC::WalkStructureTree(root.Get(), [&](const HC::TStructureItem& item) {
        using TKind = HC::TStructureItem::TKind;
        if ((item.kind == TKind::Mcid || item.kind == TKind::Mcr) && item.page == pageNumber)
            listedBy[item.mcid].push_back(ObjectNumber(item.element.Get()));
    });
    const std::int32_t key = content.GetStructParents();
    if (key < 0)
        return "no StructParents";
    if (page->GetStructParents() != key)
        text += " page StructParents " + std::to_string(page->GetStructParents());
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
    for (const auto& [mcid, runs] : McidRuns(content)) {
        const std::string at = " MCID " + std::to_string(mcid) + ":";
        if (runs != 1)
            text += at + " " + std::to_string(runs) + " runs";
        const auto listed = listedBy.find(mcid);
        if (listed == listedBy.end() || listed->second.size() != 1) {
            text += at + " listed by " + std::to_string(listed == listedBy.end() ? 0 : listed->second.size());
            continue;
        }
        Tsl::CPtr<IStructureTreeElementDict> owner =
            mcid <= HC::CParentTree::MaxMcid ? tree->GetEntry(key, static_cast<std::int32_t>(mcid)) : nullptr;
        if (!owner || ObjectNumber(owner.Get()) != listed->second.front())
            text += at + " parent tree names another element";
    }
    return text;
}

// Whether the transformer wrote the content into the page; false with the
// error it raised, whatever its kind.
bool WriteBack(HC::IContent* content, IPageObject* page, std::string& failure)
{
    Tsl::CPtr<HC::IContentTransformer> transformer =
        Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
    try {
        transformer->WriteToPage(content, Tsl::CPtr<IPageObject>(page), false);
        return true;
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        failure = RoundTrip::ErrorText(e);
        return false;
    }
}

Tsl::CPtr<HC::IContent> Interpret(IPageObject* page)
{
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    return renderer->RenderPage(page);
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
    const std::string bytes = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()),
                                             SaveTest::ReadableParams().Get());
    SaveTest::ExpectQpdfClean(bytes);

    PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
    ASSERT_TRUE(saved.document);
    IPageObject* savedPage = saved.document->GetPage(0);
    Tsl::CPtr<HC::IContent> reread = Interpret(savedPage);
    EXPECT_EQ(McidRuns(*reread), expected);
    EXPECT_EQ(Misfits(*saved.document, savedPage, *reread), "");
    EXPECT_NE(bytes.find("/Marked true"), std::string::npos);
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
            IPageObject* page = opened.document->GetPage(0);
            if (!page || page->GetStructParents() < 0)
                continue;
            Tsl::CPtr<HC::IContent> content = Interpret(page);
            // Only pages whose own structure fits their content are judged.
            if (McidRuns(*content).empty() || !Misfits(*opened.document, page, *content).empty())
                continue;
            const std::map<std::int64_t, int> before = McidRuns(*content);
            std::string failure;
            if (!WriteBack(content.Get(), page, failure)) {
                failures += where + " " + failure;
                continue;
            }
            const std::string bytes = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(opened.document.Get()),
                                                     SaveTest::ReadableParams().Get());
            const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(bytes);
            if (file.check == "0" ? check.exitCode != 0 : !check.Passes())
                failures += where + " qpdf " + check.Problems("");
            PageListTest::TOpenedBytes saved = PageListTest::OpenBytes(bytes);
            IPageObject* savedPage = saved.document ? saved.document->GetPage(0) : nullptr;
            if (!savedPage) {
                failures += where + " the saved file does not open";
                continue;
            }
            Tsl::CPtr<HC::IContent> reread = Interpret(savedPage);
            if (McidRuns(*reread) != before)
                failures += where + " the MCIDs changed";
            const std::string misfits = Misfits(*saved.document, savedPage, *reread);
            if (!misfits.empty())
                failures += where + misfits;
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

} // namespace
