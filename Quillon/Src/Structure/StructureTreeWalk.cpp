#include "Structure/StructureTreeWalk.h"

#include "Typified.MarkedContentReferenceDictImpl.h"
#include "Typified.ObjectReferenceDictImpl.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDictImpl.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <set>

namespace HighlevelContent {

using namespace Quillon::AutoTypified;

namespace {

const Tsl::CString& PgKey()
{
    static const Tsl::CString key("Pg");
    return key;
}

CTypifiedItem& ItemOf(ITypifiedItem* item)
{
    return *Tsl::CheckedCast<CTypifiedItem>(item);
}

// The object number of the page under Pg, -1 when Pg is no reference.
std::int32_t PageOf(ITypifiedItem* item, std::int32_t inherited)
{
    CTypifiedItem& typed = ItemOf(item);
    Tsl::CPtr<Quillon::CPdfValue> value = typed.GetValue(PgKey());
    if (!value || value->GetType() != Quillon::PdfValueObjRef)
        return inherited;
    return value->AsObjRef()->GetObjectNumber(typed.GetDocument());
}

struct TPending {
    Tsl::CPtr<IStructureTreeElementDict> element;
    std::int32_t depth;
    std::int32_t page;
};

} // namespace

std::int64_t ReferencedMcid(Quillon::AutoTypified::IMarkedContentReferenceDict* reference)
{
    static const Tsl::CString key("MCID");
    std::int64_t mcid = -1;
    auto* item = dynamic_cast<CTypifiedItem*>(reference);
    return item && item->GetWholeNumber(key, mcid) && mcid >= 0 ? mcid : -1;
}

void WalkStructureTree(IStructureTreeRootDict* root, const std::function<void(const TStructureItem&)>& visit)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    std::set<std::int64_t> visited;
    visited.insert(ItemOf(root).GetUniqueId());
    std::vector<TPending> pending;
    for (std::int32_t i = root->GetKCount(); i-- > 0;) {
        if (Tsl::CPtr<IStructureTreeElementDict> element = root->GetK(i))
            pending.push_back({element, 0, -1});
    }
    while (!pending.empty()) {
        TPending step = pending.back();
        pending.pop_back();
        CTypifiedItem& item = ItemOf(step.element.Get());
        if (!visited.insert(item.GetUniqueId()).second)
            continue;
        TStructureItem met;
        met.depth = step.depth;
        met.element = step.element;
        item.GetName(Tsl::CString("S"), met.type);
        met.page = PageOf(step.element.Get(), step.page);
        visit(met);
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = step.element->GetK();
        const std::int32_t count = kids ? kids->GetCount() : 0;
        std::vector<TPending> below;
        for (std::int32_t i = 0; i < count; ++i) {
            TStructureItem content;
            content.depth = step.depth + 1;
            content.element = step.element;
            content.page = met.page;
            switch (kids->GetElementKind(i)) {
            case 0:
                if (Tsl::CPtr<IStructureTreeElementDict> child = kids->GetStructElemAt(i))
                    below.push_back({child, step.depth + 1, met.page});
                continue;
            case 1:
                content.kind = TStructureItem::TKind::Mcid;
                content.mcid = kids->GetIntAt(i);
                break;
            case 2: {
                Tsl::CPtr<IMarkedContentReferenceDict> mcr = kids->GetMCRAt(i);
                if (!mcr)
                    continue;
                content.kind = TStructureItem::TKind::Mcr;
                content.mcid = ReferencedMcid(mcr.Get());
                content.page = PageOf(mcr.Get(), met.page);
                content.inStream = mcr->HasStm();
                break;
            }
            case 3: {
                Tsl::CPtr<IObjectReferenceDict> objr = kids->GetOBJRAt(i);
                if (!objr)
                    continue;
                content.kind = TStructureItem::TKind::Objr;
                content.page = PageOf(objr.Get(), met.page);
                break;
            }
            default:
                continue;
            }
            // Content items are met in K order among the element's children;
            // child elements are met after the element's own content items.
            visit(content);
        }
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(*it);
    }
}

std::vector<Tsl::CPtr<IStructureTreeElementDict>> AncestorsOf(IStructureTreeElementDict* element)
{
    std::vector<Tsl::CPtr<IStructureTreeElementDict>> ancestors;
    if (!element)
        return ancestors;
    std::set<std::int64_t> visited{ItemOf(element).GetUniqueId()};
    static const Tsl::CString typeKey("Type");
    Tsl::CPtr<IStructureTreeElementDict> at(element);
    while (Tsl::CPtr<IStructureTreeElementDict> parent = at->GetP()) {
        CTypifiedItem& item = ItemOf(parent.Get());
        Tsl::CString type;
        if (item.GetName(typeKey, type) && type != Tsl::CString("StructElem"))
            break;
        if (!visited.insert(item.GetUniqueId()).second)
            break;
        ancestors.push_back(parent);
        at = parent;
    }
    return ancestors;
}

} // namespace HighlevelContent
