// What the tests of tagged pages written back share: the page's content
// interpreted and written back, the misfits between a page's content and
// the document's structure, and documents of many tagged pages.
#pragma once

#include "Highlevel/HighlevelContentItemsImpl.h"
#include "PdfTextBuilder.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelRenderer.h"
#include "Quillon/HighlevelTransformer.h"
#include "RoundTripSupport.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureElement.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified/TypifiedItem.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace TaggedPages {

using namespace Quillon;
using namespace Quillon::AutoTypified;
namespace HC = HighlevelContent;

inline std::int32_t ObjectNumber(ITypifiedItem* item)
{
    return Tsl::CheckedCast<CTypifiedItem>(item)->GetBoundObject()->GetObjectNumber();
}

// The MCIDs of the page content's own items (not those of forms), each with
// the number of runs of consecutive items that carry it.
inline std::map<std::int64_t, int> McidRuns(HC::IContent& content)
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
inline std::string Misfits(IPdfDocument& document, IPageObject* page, HC::IContent& content)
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
        if ((item.kind == TKind::Mcid || item.kind == TKind::Mcr) && !item.inStream && item.page == pageNumber)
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
inline bool WriteBack(HC::IContent* content, IPageObject* page, std::string& failure)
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

inline Tsl::CPtr<HC::IContent> Interpret(IPageObject* page)
{
    Tsl::CPtr<IPdfRenderer> renderer = Tsl::CreateObject<IPdfRenderer>(PdfRendererClassName);
    return renderer->RenderPage(page);
}

// For each form the page draws (as its content is read again), by its
// StructParents key: the element types the parent tree gives its MCIDs,
// each marked "named" when a marked-content reference of that element names
// the form's stream with the MCID.
inline std::map<std::int32_t, std::string> FormLinks(IPdfDocument& document, IPageObject* page)
{
    std::map<std::int32_t, std::string> links;
    Tsl::CPtr<IStructureTreeRootDict> root = document.GetTrailer()->GetRoot()->GetStructTreeRoot();
    Tsl::CPtr<HC::CParentTree> tree(new HC::CParentTree(root.Get()));
    Tsl::CPtr<HC::IContent> content = Interpret(page);
    std::set<std::int64_t> seen;
    for (std::int32_t i = 0; i < content->GetSize(); ++i) {
        const HC::CFormOccurrence* occurrence = HC::FormOccurrenceOf(content->GetAt(i));
        IType1FormDict* form = occurrence ? occurrence->form.Get() : nullptr;
        Tsl::CPtr<IPdfObject> object = form ? form->GetObject() : nullptr;
        if (!object || !form->HasStructParents() || !seen.insert(object->GetUniqueId()).second)
            continue;
        const std::int32_t key = form->GetStructParents();
        // A second form of the key shows as such.
        const bool shared = links.count(key) > 0;
        std::string& text = links[key];
        text += shared ? " | another form" : "";
        for (std::int32_t mcid = 0; mcid < tree->GetEntryCount(key); ++mcid) {
            Tsl::CPtr<IStructureTreeElementDict> element = tree->GetEntry(key, mcid);
            if (!element)
                continue;
            bool named = false;
            Tsl::CPtr<IStructureTreeElementChildrenArray> kids = element->GetK();
            for (std::int32_t k = 0; kids && k < kids->GetCount(); ++k) {
                Tsl::CPtr<IMarkedContentReferenceDict> mcr = kids->GetElementKind(k) == 2 ? kids->GetMCRAt(k) : nullptr;
                Tsl::CPtr<ITypifiedStream> stm = mcr && mcr->HasStm() ? mcr->GetStm() : nullptr;
                named = named || (stm && stm->GetObject() && stm->GetObject()->GetUniqueId() == object->GetUniqueId() &&
                                  mcr->GetMCID() == mcid);
            }
            text += " " + std::to_string(mcid) + ":" +
                    HC::CStructureElement::TypeName(static_cast<int>(element->GetS())).ToUtf8() +
                    (named ? " named" : "");
        }
    }
    return links;
}

// A square marked as a P of the MCID.
inline std::string Square(int mcid, const char* colour, int x)
{
    return "/P <</MCID " + std::to_string(mcid) + ">> BDC " + colour + " rg " + std::to_string(x) +
           " 10 20 20 re f EMC\n";
}

// The catalog (1) of a tagged document whose structure root is 10, and
// its n pages (objects 100 + 10 i) listed in one page tree node (2).
inline void CatalogOfPages(QuillonTest::CPdfTextBuilder& pdf, int n)
{
    std::string kids;
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R /StructTreeRoot 10 0 R /MarkInfo << /Marked true >> >>");
    for (int i = 0; i < n; ++i)
        kids += std::to_string(100 + 10 * i) + " 0 R ";
    pdf.Object(2, "<< /Type /Pages /Kids [" + kids + "] /Count " + std::to_string(n) + " >>");
}

// n pages listed in the page tree; page i (object 100 + 10 i, content +1) has
// key i and draws MCIDs 0 to perPage - 1, each a square of a P element of its
// own (objects from 100000 + perPage i on), in one flat parent tree (12).
// The P elements are children of one Document element (11), or of a chain
// of `depth` Div elements of the page (objects 50000 + 10 i + d), the
// outermost a child of the Document element; with `withPg`, each P element
// names its page.
inline std::string PagesOfElements(int n, int perPage, int depth, bool withPg)
{
    QuillonTest::CPdfTextBuilder pdf;
    std::string nums, elements;
    CatalogOfPages(pdf, n);
    for (int i = 0; i < n; ++i) {
        const int page = 100 + 10 * i;
        const auto div = [&](int d) { return std::to_string(50000 + 10 * i + d) + " 0 R"; };
        const std::string parent = depth > 0 ? div(depth - 1) : "11 0 R";
        const std::string pg = withPg ? " /Pg " + std::to_string(page) + " 0 R" : "";
        std::string content, entries;
        for (int m = 0; m < perPage; ++m) {
            const int element = 100000 + perPage * i + m;
            content += Square(m, "1 0 0", 10 + 20 * m);
            pdf.Object(element, "<< /Type /StructElem /S /P /P " + parent + pg + " /K " + std::to_string(m) + " >>");
            entries += std::to_string(element) + " 0 R ";
        }
        for (int d = 0; d < depth; ++d)
            pdf.Object(50000 + 10 * i + d, "<< /Type /StructElem /S /Div /P " + (d == 0 ? "11 0 R" : div(d - 1)) +
                                               " /K [" + (d + 1 == depth ? entries : div(d + 1)) + "] >>");
        pdf.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents " + std::to_string(i) +
                             " /Contents " + std::to_string(page + 1) + " 0 R >>");
        pdf.Stream(page + 1, "", content);
        elements += depth > 0 ? div(0) + " " : entries;
        nums += std::to_string(i) + " [" + entries + "] ";
    }
    pdf.Object(10,
               "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey " + std::to_string(n) + " >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [" + elements + "] >>");
    pdf.Object(12, "<< /Nums [" + nums + "] >>");
    pdf.Table("/Size " + std::to_string(100000 + perPage * n) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

inline std::string DensePages(int n, int perPage)
{
    return PagesOfElements(n, perPage, 0, true);
}

// n pages (page i object 100 + 10 i, key i + 1, content + 1) that each draw
// first the one form Fm (object 20, key 0) whose Figure (13, MCID 0) and
// Span (14, MCID 1) are named by marked-content references with /Stm, then a
// square of their own, a P (object 100 + 10 i + 2, MCID 0), all elements
// children of one Document element (11), in one flat parent tree (12).
inline std::string PagesDrawingASharedFormFirst(int n)
{
    QuillonTest::CPdfTextBuilder pdf;
    std::string nums = "0 [13 0 R 14 0 R] ", elements = "13 0 R 14 0 R ";
    CatalogOfPages(pdf, n);
    for (int i = 0; i < n; ++i) {
        const int page = 100 + 10 * i;
        const std::string p = std::to_string(page + 2);
        pdf.Object(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /StructParents " +
                             std::to_string(i + 1) + " /Resources << /XObject << /Fm 20 0 R >> >> /Contents " +
                             std::to_string(page + 1) + " 0 R >>");
        pdf.Stream(page + 1, "", "/Fm Do\n" + Square(0, "1 0 0", 10));
        pdf.Object(page + 2, "<< /Type /StructElem /S /P /P 11 0 R /Pg " + std::to_string(page) + " 0 R /K 0 >>");
        elements += p + " 0 R ";
        nums += std::to_string(i + 1) + " [" + p + " 0 R] ";
    }
    pdf.Object(10, "<< /Type /StructTreeRoot /K 11 0 R /ParentTree 12 0 R /ParentTreeNextKey " + std::to_string(n + 1) +
                       " >>");
    pdf.Object(11, "<< /Type /StructElem /S /Document /P 10 0 R /K [" + elements + "] >>");
    pdf.Object(12, "<< /Nums [" + nums + "] >>");
    pdf.Object(13, "<< /Type /StructElem /S /Figure /P 11 0 R /Pg 100 0 R /K << /Type /MCR /Stm 20 0 R /MCID 0 >> >>");
    pdf.Object(14, "<< /Type /StructElem /S /Span /P 11 0 R /Pg 100 0 R /K << /Type /MCR /Stm 20 0 R /MCID 1 >> >>");
    pdf.Stream(20, "/Type /XObject /Subtype /Form /BBox [0 0 200 200] /StructParents 0",
               "/Figure <</MCID 0>> BDC 0 0 1 rg 100 100 20 20 re f EMC\n"
               "/Span <</MCID 1>> BDC 0 1 1 rg 130 100 20 20 re f EMC\n");
    pdf.Table("/Size " + std::to_string(100 + 10 * n) + " /Root 1 0 R");
    pdf.StartXref();
    return pdf.Text();
}

} // namespace TaggedPages
