// The structure helper's undo records: how a deleted item was linked into
// the structure, and the links put back when it is inserted again.
#include "Structure/StructureHelperInternal.h"

namespace HighlevelContent {

bool CStructureHelper::SaveItemState(IContentItem* item, CStructureUndoRecord& record)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    bool saved = false;
    // The deletion being recorded has found the element and its link.
    TDeletion* deletion = m_deletion && m_deletion->item == item ? m_deletion : nullptr;
    Guarded([&] {
        record.item = item;
        record.element = deletion ? deletion->element : FindItemElement(item);
        if (!record.element)
            return;
        if (deletion) {
            record.key = deletion->key;
            record.mcid = deletion->mcid;
            record.childIndex = deletion->childIndex;
        } else {
            record.key = item->GetParent() ? GetItemKey(item) : -1;
            record.mcid = GetItemMcid(item);
            record.childIndex = FindMarkedContentIdChild(record.element.Get(), record.key, record.mcid);
        }
        if (record.childIndex == -1 || record.key == -1) {
            ResetItemMarkedContent(item);
            return;
        }
        bool broken = false;
        saved = SaveBranch(record, broken);
        if (broken)
            ResetItemMarkedContent(item);
        if (saved && deletion && record.branch.GetSize() > 1) {
            deletion->parent = record.branch[1];
            deletion->index = record.branchIndexes[0];
        }
    });
    if (!saved)
        ClearRecord(record);
    return saved;
}

bool CStructureHelper::SaveLinkState(IStructureElement* element, int key, int mcid, int k, CStructureUndoRecord& record)
{
    if (!element || key < 0 || mcid < 0 || k < 0)
        TSL_INTERNAL_ERROR();
    bool saved = false;
    Guarded([&] {
        record.item = nullptr;
        record.element = Tsl::CPtr<IStructureElement>(element);
        record.key = key;
        record.mcid = mcid;
        record.childIndex = k;
        bool broken = false;
        saved = SaveBranch(record, broken);
    });
    if (!saved)
        ClearRecord(record);
    return saved;
}

bool CStructureHelper::SaveBranch(CStructureUndoRecord& record, bool& broken)
{
    record.reference = record.element->CopyMarkedContentReference(record.childIndex);
    std::set<std::int64_t> visited;
    Tsl::CPtr<IStructureElement> at = record.element;
    while (at && !at->IsRoot()) {
        // A cycle, or an element its parent does not list: a branch no
        // restore could rebuild.
        if (!visited.insert(IdentityOf(DictionaryOf(at.Get()))).second) {
            broken = true;
            return false;
        }
        at->SetHasId(true);
        int i = -1;
        // An element view climbs over the dictionaries: the top of the tree
        // ends the branch with no view of the root made.
        Tsl::CPtr<IStructureElement> parent;
        if (auto* view = dynamic_cast<CStructureElement*>(at.Get())) {
            Tsl::CPtr<IStructureTreeElementDict> above =
                CStructureElement::ParentDictionaryAndIndex(view->GetDictionary(), i);
            if (above && !CStructureElement::IsTopOfTree(above.Get()))
                parent = new CStructureElement(above.Get());
        } else {
            parent = ParentAndIndex(at.Get(), i);
        }
        if (i == -1) {
            broken = true;
            return false;
        }
        record.branch.Add(at);
        record.branchIndexes.Add(i);
        at = parent;
    }
    if (record.branch.GetSize() != record.branchIndexes.GetSize())
        TSL_INTERNAL_ERROR();
    return !record.branch.IsEmpty();
}

void CStructureHelper::ClearRecord(CStructureUndoRecord& record)
{
    record.element = nullptr;
    record.reference = nullptr;
    record.branch.RemoveAll();
    record.branchIndexes.RemoveAll();
}

void CStructureHelper::RestoreItemState(const CStructureUndoRecord& record)
{
    if (!record.element)
        return;
    if (record.key == -1)
        TSL_INTERNAL_ERROR();
    if (record.mcid == -1)
        TSL_INTERNAL_ERROR();
    if (record.branchIndexes.IsEmpty())
        TSL_INTERNAL_ERROR();
    if (record.branch.GetSize() != record.branchIndexes.GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        TPath path;
        record.element->GetPathFromRoot(path);
        IStructureElement* root = GetRootElement();
        auto [found, reached] = FollowPath(root, path);
        Tsl::CPtr<CParentTree> tree = CreateParentTree();
        Tsl::CPtr<IStructureTreeElementDict> holder =
            record.mcid < tree->GetEntryCount(record.key) ? tree->GetEntry(record.key, record.mcid) : nullptr;
        if (found && !reached->IsEqual(record.element.Get()))
            TSL_INTERNAL_ERROR();
        // An entry for the MCID names another element than the one still in
        // the tree; a branch that comes back is a copy, which no entry names.
        int mcid = record.mcid;
        const bool taken = holder && (!found || IdentityOf(holder.Get()) != IdentityOf(DictionaryOf(reached.Get())));
        if (taken) {
            // Another element took the MCID meanwhile: the item gets a new
            // one, so that no two sequences of the stream share it, before
            // anything is rebuilt. An item that went into another content
            // is that content's.
            if (!record.item || (record.item->GetParent() && record.item->GetParent() != m_content))
                return;
            mcid = NextMcid(record.key);
            SetItemMcidJournaled(record.item, mcid);
            holder = nullptr;
        }
        Tsl::CPtr<IStructureElement> restored;
        if (found) {
            restored = reached;
        } else {
            // The branch is rebuilt from the top, each missing ancestor a
            // copy of the saved one at its old place (or last, when its
            // siblings have changed since).
            Tsl::CPtr<IStructureElement> current(root);
            for (std::size_t i = record.branch.GetSize(); i-- > 0;) {
                const int count = current->GetChildCount();
                const int at = std::min(record.branchIndexes[i], count);
                Tsl::CPtr<IStructureElement> child;
                if (at < count && current->GetChildKind(at) == SCK_StructureElement)
                    child = current->GetChild(at);
                if (!child || !child->IsEqual(record.branch[i].Get())) {
                    current->InsertChild(at, record.branch[i].Get());
                    Tsl::CPtr<IStructureElement> parent = current;
                    Journal([parent, at] { parent->RemoveChild(at); });
                    child = current->GetChild(at);
                    CheckFileIsValid(!!child);
                    // A copied ancestor lists only what is restored below
                    // it, never the detached originals.
                    if (i > 0)
                        child->RemoveAllChildren();
                }
                current = child;
            }
            restored = current;
        }
        // The MCID the other element took is its alone.
        if (taken) {
            const int old = FindMarkedContentIdChild(restored.Get(), record.key, record.mcid);
            if (old != -1)
                RemoveChildAt(restored.Get(), old);
        }
        // A link the element listed by a marked-content reference comes back
        // as that reference.
        if (FindMarkedContentIdChild(restored.Get(), record.key, mcid) == -1) {
            const int at = std::min(record.childIndex, restored->GetChildCount());
            if (record.reference)
                InsertReferenceChild(restored.Get(), at, record.reference.Get(), mcid);
            else
                InsertMcidChild(restored.Get(), at, mcid);
        }
        // The entry holds nothing: it was read above, or the MCID is new.
        if (!holder)
            SetParentTreeEntry(record.key, mcid, restored.Get(), taken ? nullptr : &holder);
    });
}

} // namespace HighlevelContent
