// The links of the sequences that painted nothing an item carries (see
// Highlevel/UnpaintedSequences.h): they go from the structure with the item's
// deletion and come back with its insertion into the content it was deleted
// from, as the item's own link does.
#include "Highlevel/HighlevelContentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Structure/StructureHelperInternal.h"

namespace HighlevelContent {

namespace {

CCarriedSequences* CarriedOf(IContentItem* item)
{
    auto* core = dynamic_cast<CContentItemCore*>(item);
    return core && core->GetCarriedSequences() ? &core->CarriedSequences() : nullptr;
}

std::uint64_t HandleOf(IContent* content)
{
    auto* own = dynamic_cast<CContent*>(content);
    return own ? own->GetArchiveHandle() : 0;
}

// Whether another item of the content carries the link too (a form painted
// twice carries each sequence in each place).
bool CarriedElsewhere(IContent& content, IContentItem* item, std::int32_t key, std::int32_t mcid)
{
    bool found = false;
    for (std::int32_t i = 0, size = content.GetSize(); i < size && !found; ++i) {
        IContentItem* other = content.GetAt(i);
        const CCarriedSequences* carried = other == item ? nullptr : CarriedSequencesOf(other);
        if (!carried)
            continue;
        for (const CUnpaintedSequences* list : {&carried->before, &carried->after})
            ForEachUnpaintedMcid(*list, [&](std::int32_t at, std::int32_t id) { found |= at == key && id == mcid; });
    }
    return found;
}

} // namespace

void CStructureHelper::UnlinkCarriedSequences(IContentItem* item)
{
    CCarriedSequences* carried = CarriedOf(item);
    if (!carried || (carried->before.empty() && carried->after.empty()))
        return;
    carried->unlinked.clear();
    carried->unlinkedFrom = HandleOf(m_content);
    Tsl::CPtr<IStructureTreeRootDict> root = ExistingRoot(m_document);
    if (!root)
        return;
    Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
    const std::int32_t own = m_content->GetStructParents();
    const auto unlink = [&](std::int32_t formKey, std::int32_t mcid) {
        const std::int32_t key = formKey >= 0 ? formKey : own;
        if (key < 0 || mcid >= tree->GetEntryCount(key))
            return;
        Tsl::CPtr<IStructureTreeElementDict> entry = tree->GetEntry(key, mcid);
        if (!entry)
            return;
        Tsl::CPtr<IStructureElement> element(new CStructureElement(entry.Get()));
        if (!element->GetParent() || !IsAttached(element.Get()))
            return;
        const int k = FindMarkedContentIdChild(element.Get(), key, mcid);
        if (k == -1 || IsFormLinkShared(-1, key, mcid) || (key != own && CarriedElsewhere(*m_content, item, key, mcid)))
            return;
        auto record = std::make_shared<CStructureUndoRecord>();
        if (SaveLinkState(element.Get(), key, mcid, k, *record))
            carried->unlinked.push_back(std::move(record));
        RemoveLink(element.Get(), k, key, mcid);
    };
    for (const CUnpaintedSequences* list : {&carried->before, &carried->after})
        ForEachUnpaintedMcid(*list, unlink);
}

void CStructureHelper::RelinkCarriedSequences(IContentItem* item)
{
    CCarriedSequences* carried = CarriedOf(item);
    if (!carried || carried->unlinkedFrom == 0)
        return;
    std::vector<std::shared_ptr<CStructureUndoRecord>> records;
    records.swap(carried->unlinked);
    const bool back = carried->unlinkedFrom == HandleOf(m_content);
    carried->unlinkedFrom = 0;
    if (!back) {
        // Their MCIDs are numbered in the content the item was deleted from,
        // whose structure let go of them.
        carried->before.clear();
        carried->after.clear();
        return;
    }
    for (const std::shared_ptr<CStructureUndoRecord>& record : records)
        RestoreItemState(*record);
}

} // namespace HighlevelContent
