/*
 * Reads structure trees in both directions. The downward walk uses an explicit stack and hands
 * each element to a callback, followed by the marked content and object references in its K,
 * passing depth and page down as it goes. Upward there are two climbs through P: one over the
 * typed interfaces that collects elements, and one over the stored values that collects ids and
 * returns false when it meets a shape it does not handle. Each loop remembers the dictionaries it
 * has met, so circular links end it.
 */
#include "Structure/StructureTreeWalk.h"

#include "Objects/ObjectIdSet.h"
#include "Objects/PdfObject.h"
#include "Typified.MarkedContentReferenceDictImpl.h"
#include "Typified.ObjectReferenceDictImpl.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDictImpl.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <algorithm>
#include <set>

namespace HighlevelContent {

using namespace Quillon::AutoTypified;

namespace {

const Tsl::CString& PgKey()
{
    static const Tsl::CString key("Pg");
    return key;
}

// The cast result is dereferenced at once, so callers must pass a non-null item.
CTypifiedItem& ItemOf(ITypifiedItem* item)
{
    return *Tsl::CheckedCast<CTypifiedItem>(item);
}

// The object number of the page under Pg, -1 when Pg is no reference.
std::int32_t PageOf(ITypifiedItem* item, std::int32_t inherited)
{
    CTypifiedItem& typed = ItemOf(item);
    Tsl::CPtr<Quillon::CPdfValue> value = typed.GetValue(PgKey());
    // A missing Pg, or one stored as a direct value, yields the page passed in: with 7 inherited,
    // the result is 7.
    if (!value || value->GetType() != Quillon::PdfValueObjRef)
        return inherited;
    return value->AsObjRef()->GetObjectNumber(typed.GetDocument());
}

// An element waiting on the stack. It carries the page resolved for its parent, because by the
// time it is popped nothing else remembers that parent.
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
    // A null reference fails the cast and also gives -1. The range test turns a stored -5 into -1,
    // so callers have a single value to test for.
    return item && item->GetWholeNumber(key, mcid) && mcid >= 0 ? mcid : -1;
}

void WalkStructureTree(IStructureTreeRootDict* root, const std::function<void(const TStructureItem&)>& visit)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    std::set<std::int64_t> visited;
    // The root counts as visited from the start, so a K further down that names it is not walked
    // as an element.
    visited.insert(ItemOf(root).GetUniqueId());
    std::vector<TPending> pending;
    // Pushed last to first, because the stack pops the newest entry: three children go on as 2, 1,
    // 0 and come off as 0, 1, 2.
    for (std::int32_t i = root->GetKCount(); i-- > 0;) {
        if (Tsl::CPtr<IStructureTreeElementDict> element = root->GetK(i))
            pending.push_back({element, 0, -1});
    }
    while (!pending.empty()) {
        TPending step = pending.back();
        pending.pop_back();
        CTypifiedItem& item = ItemOf(step.element.Get());
        // Marked when popped rather than when pushed, so an element listed under two parents is
        // reported at the place the walk reaches first.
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
                // This continues the for loop, bypassing the visit call below the switch; the
                // child gets its own visit once popped.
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
                // The reference's own Pg wins over the page of the element that holds it.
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
        // Reversed for the same reason as the root's children. For K holding B, 5, C the callback
        // gets 5, then B with its whole subtree, then C, and only then the element's next sibling.
        for (auto it = below.rbegin(); it != below.rend(); ++it)
            pending.push_back(*it);
    }
}

std::vector<Tsl::CPtr<IStructureTreeElementDict>> AncestorsOf(IStructureTreeElementDict* element)
{
    std::vector<Tsl::CPtr<IStructureTreeElementDict>> ancestors;
    if (!element)
        return ancestors;
    // Starting with the element itself stops a P chain that leads back to it: if A's parent is B
    // and B's parent is A, the result for A is just B.
    std::set<std::int64_t> visited{ItemOf(element).GetUniqueId()};
    static const Tsl::CString typeKey("Type");
    Tsl::CPtr<IStructureTreeElementDict> at(element);
    while (Tsl::CPtr<IStructureTreeElementDict> parent = at->GetP()) {
        CTypifiedItem& item = ItemOf(parent.Get());
        Tsl::CString type;
        // A parent without a Type name is still accepted as an element; only a name other than
        // StructElem ends the climb.
        if (item.GetName(typeKey, type) && type != Tsl::CString("StructElem"))
            break;
        if (!visited.insert(item.GetUniqueId()).second)
            break;
        ancestors.push_back(parent);
        at = parent;
    }
    return ancestors;
}

using namespace Quillon;

TStoredType StoredTypeOf(const CPdfDictionary& dictionary)
{
    static const Tsl::CString typeKey("Type");
    const CPdfValue* type = dictionary.Lookup(typeKey);
    if (!type)
        return TStoredType::None;
    if (type->GetType() == PdfValueObjRef)
        return TStoredType::Indirect;
    // A Type of another kind, such as a number, counts as no type at all. This test also has to
    // precede AsName.
    if (type->GetType() != PdfValueName)
        return TStoredType::None;
    const CPdfName* name = type->AsName();
    if (name->IsName("StructElem"))
        return TStoredType::Element;
    return name->IsName("StructTreeRoot") ? TStoredType::Root : TStoredType::Other;
}

Tsl::CPtr<CPdfValue> ReferencedDictionary(const CPdfValue& value, CDocument* document)
{
    if (value.GetType() != PdfValueObjRef)
        return nullptr;
    Tsl::CPtr<CPdfObject> object;
    value.AsObjRef()->GetObject(object, document);
    Tsl::CPtr<CPdfValue> held = object ? object->GetValue() : nullptr;
    return held && held->GetType() == PdfValueDictionary ? held : nullptr;
}

namespace {

// One step up as the typed climb reads it: whether the dictionary is the
// top of the tree (typed as the root, without P, or whose P names no
// dictionary) and otherwise its parent; false for a shape the typed
// reads are left to (a Type that is a reference, a P that is no
// reference).
bool ReadStepUp(CDocument* document, const CPdfDictionary& dictionary, bool& top, Tsl::CPtr<CPdfValue>& parent)
{
    static const Tsl::CString parentKey("P");
    const TStoredType type = StoredTypeOf(dictionary);
    // Checked before anything is written, so on this return top and parent keep the caller's
    // values.
    if (type == TStoredType::Indirect)
        return false;
    parent = nullptr;
    top = type == TStoredType::Root;
    if (top)
        return true;
    const CPdfValue* above = dictionary.Lookup(parentKey);
    if (above && above->GetType() != PdfValueObjRef)
        return false;
    parent = above ? ReferencedDictionary(*above, document) : nullptr;
    top = !parent;
    return true;
}

} // namespace

bool ReadAncestorsWithIds(CDocument* document, const CPdfDictionary& element, bool withIds,
                          const Quillon::CObjectIdSet& climbed, std::vector<std::int64_t>& ids)
{
    static const Tsl::CString idKey("ID");
    // Filled as the climb goes, so after a false return it can hold the ancestors gathered so far;
    // use it only when the result is true.
    ids.clear();
    bool top = false;
    Tsl::CPtr<CPdfValue> at;
    // If the element is itself the top, at stays null, the loop is skipped and the result is true
    // with no ids.
    if (!ReadStepUp(document, element, top, at))
        return false;
    // The element's own parent is the first; the top of the tree ends.
    while (at) {
        const CPdfDictionary& dictionary = *at->AsDictionary();
        const TStoredType type = StoredTypeOf(dictionary);
        // A root type passes here because the step below reports it as the top, which ends the
        // climb successfully.
        if (type != TStoredType::None && type != TStoredType::Element && type != TStoredType::Root)
            return false;
        Tsl::CPtr<CPdfValue> above;
        if (!ReadStepUp(document, dictionary, top, above))
            return false;
        // Tested before the ID check, so the top is neither listed nor required to match withIds.
        if (top)
            break;
        const std::int64_t id = dictionary.Get();
        // Also ahead of the ID check: reaching an already climbed ancestor is success, whatever ID
        // it has.
        if (std::find(ids.begin(), ids.end(), id) != ids.end() || climbed.Contains(id))
            break;
        if (dictionary.HasKey(idKey) != withIds)
            return false;
        ids.push_back(id);
        // Must come last, since dictionary refers into the value that at holds until this
        // assignment.
        at = above;
    }
    return true;
}

} // namespace HighlevelContent
