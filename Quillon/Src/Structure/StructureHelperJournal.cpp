// The journal of the structure helper: each change an operation makes is
// noted with its undo, so that a check error puts the structure back as it
// was before the operation.
#include "Structure/StructureHelperInternal.h"

namespace HighlevelContent {

namespace {

// Runs one undo step and swallows a check error from it, so the steps still to come in the
// rollback are run too. Other exceptions pass through.
void DisposeCheck(const std::function<void()>& step)
{
    try {
        step();
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    }
}

} // namespace

// A nested call joins the journal already open, so the outermost call alone rolls back, and it
// undoes the inner changes with its own. The journal is a local vector, so every way out must
// reset m_journal.
void CStructureHelper::Guarded(const std::function<void()>& operation)
{
    if (m_journal) {
        operation();
        return;
    }
    std::vector<std::function<void()>> journal;
    m_journal = &journal;
    try {
        operation();
    } catch (Tsl::CCheckException*) {
        // Reset before the undo steps run: a Journal call reached from one of them then does
        // nothing, instead of growing the vector being walked.
        m_journal = nullptr;
        m_operationTree = nullptr;
        // Newest first, because a noted index fits only the state right after its change. With
        // children A B C D, removing index 2 twice takes C, then D; the undo puts D back at 2,
        // then C at 2, giving A B C D.
        for (auto undo = journal.rbegin(); undo != journal.rend(); ++undo)
            DisposeCheck(*undo);
        throw;
    } catch (...) {
        // The journal is dropped here without being run: only a check error rolls back.
        m_journal = nullptr;
        m_operationTree = nullptr;
        throw;
    }
    m_journal = nullptr;
    m_operationTree = nullptr;
}

void CStructureHelper::RemoveChildJournaled(const Tsl::CPtr<IStructureElement>& parent, int index,
                                             IStructureElement* element)
{
    // Held before the removal, so the undo inserts this same dictionary again, not a copy.
    Tsl::CPtr<IStructureTreeElementDict> child(DictionaryOf(element));
    parent->RemoveChild(index);
    Journal([parent, index, child] {
        // DictionaryOf gives null for the root, whose children go back through its own dictionary
        // type.
        if (IStructureTreeElementDict* above = DictionaryOf(parent.Get()))
            above->GetK()->InsertStructElemAt(index, child.Get());
        else
            Tsl::CheckedCast<CStructureElementRoot>(parent.Get())->GetDictionary()->InsertK(index, child.Get());
    });
}

void CStructureHelper::Journal(std::function<void()> undo)
{
    // With no Guarded call open the undo is discarded and the change stands.
    if (m_journal)
        m_journal->push_back(std::move(undo));
}

void CStructureHelper::SetContentKey(int key)
{
    const int old = m_content->GetStructParents();
    m_content->SetStructParents(key);
    IContent* content = m_content;
    Journal([content, old] { content->SetStructParents(old); });
}

void CStructureHelper::JournalItemStack(IContentItem* item)
{
    IMarkedContentItems* old = item->GetMarkedContentItems();
    // A copy, since callers go on to edit the stack in place. An item that had no stack gets a new
    // empty one on undo.
    Tsl::CPtr<IMarkedContentItems> saved = old ? old->Clone() : nullptr;
    Tsl::CPtr<IContentItem> held(item);
    Journal([held, saved] { held->SetMarkedContentItems(saved ? saved.Get() : NewStack().Get()); });
}

Tsl::CPtr<IStructureTreeRootDict> CStructureHelper::GetOrCreateRootJournaled(const Tsl::CPtr<ICatalogDict>& catalog)
{
    // An existing root needs no undo. For a new one, the cached root element is reset along with
    // it, so it does not outlive the removed dictionary.
    if (!catalog->HasStructTreeRoot()) {
        Journal([this, catalog] {
            catalog->RemoveStructTreeRoot();
            m_rootElement = nullptr;
        });
    }
    return catalog->GetOrCreateStructTreeRoot(true);
}

void CStructureHelper::SetItemStack(IContentItem* item, IMarkedContentItems* stack)
{
    JournalItemStack(item);
    item->SetMarkedContentItems(stack);
}

void CStructureHelper::SetItemMcidJournaled(IContentItem* item, int mcid)
{
    JournalItemStack(item);
    SetItemMcid(item, mcid);
}

void CStructureHelper::LinkItemJournaled(IContentItem* item, int mcid)
{
    // Must come first: it saves the whole stack, which also covers the form key set next.
    SetItemMcidJournaled(item, mcid);
    item->GetMarkedContentItems()->SetFormStructParents(-1);
}

void CStructureHelper::InsertMcidChild(IStructureElement* element, int index, int mcid)
{
    element->InsertMarkedContentId(index, mcid);
    Tsl::CPtr<IStructureElement> held(element);
    Journal([held, index] { held->RemoveChild(index); });
}

void CStructureHelper::InsertReferenceChild(IStructureElement* element, int index,
                                            IMarkedContentReferenceDict* reference, int mcid)
{
    // The MCID is set on a clone, so the caller's reference keeps its own.
    Tsl::CPtr<IMarkedContentReferenceDict> copy;
    reference->Clone(copy);
    copy->SetMCID(mcid);
    element->InsertMarkedContentReference(index, copy.Get());
    Tsl::CPtr<IStructureElement> held(element);
    Journal([held, index] { held->RemoveChild(index); });
}

void CStructureHelper::RemoveChildAt(IStructureElement* element, int index)
{
    // Only MCID and marked-content reference children are removed this way:
    // their undo is their value, or a copy of the reference.
    Tsl::CPtr<IMarkedContentReferenceDict> reference = element->CopyMarkedContentReference(index);
    const int mcid = reference ? -1 : element->GetMarkedContentId(index);
    element->RemoveChild(index);
    Tsl::CPtr<IStructureElement> held(element);
    Journal([held, index, mcid, reference] {
        if (reference)
            held->InsertMarkedContentReference(index, reference.Get());
        else
            held->InsertMarkedContentId(index, mcid);
    });
}

void CStructureHelper::SetParentTreeEntry(int key, int mcid, IStructureElement* element,
                                          const Tsl::CPtr<IStructureTreeElementDict>* held)
{
    IStructureTreeElementDict* dictionary = DictionaryOf(element);
    if (!dictionary)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CParentTree> tree = CreateParentTree();
    // A null `held` asks for a lookup, while a pointer to an empty one says there was no entry
    // before. With 3 entries, MCID 3 is past the end, so the old entry is null and the undo clears
    // it.
    Tsl::CPtr<IStructureTreeElementDict> old = held                            ? *held
                                               : mcid < tree->GetEntryCount(key) ? tree->GetEntry(key, mcid)
                                                                                 : nullptr;
    tree->SetEntry(key, mcid, dictionary);
    Journal([tree, key, mcid, old] {
        if (old)
            tree->SetEntry(key, mcid, old.Get());
        else
            tree->ClearEntry(key, mcid);
    });
}

void CStructureHelper::ClearParentTreeEntry(int key, int mcid, IStructureTreeElementDict* held)
{
    Tsl::CPtr<CParentTree> tree = CreateParentTree();
    // Here a null `held` means only that the entry is looked up.
    Tsl::CPtr<IStructureTreeElementDict> old = held ? Tsl::CPtr<IStructureTreeElementDict>(held) : tree->GetEntry(key, mcid);
    tree->ClearEntry(key, mcid);
    Journal([tree, key, mcid, old] {
        if (old)
            tree->SetEntry(key, mcid, old.Get());
    });
}

void CStructureHelper::Detach(IStructureElement* element, const Tsl::CPtr<IStructureElement>& knownParent,
                              int knownIndex)
{
    // Up the tree, one element at a time, each parent left without children
    // in turn; the root stays.
    Tsl::CPtr<IStructureElement> at(element);
    // The caller's parent and index serve the first step only; further up they are read from the
    // element.
    bool known = knownParent && knownIndex >= 0;
    while (at && !at->IsRoot()) {
        Tsl::CPtr<IStructureElement> parent = known ? knownParent : at->GetParent();
        const int index = known ? knownIndex : at->GetIndexInParent();
        known = false;
        if (!parent || index == -1)
            return;
        RemoveChildJournaled(parent, index, at.Get());
        // If P is the only child of Sect, and Sect the only child of the root, P goes, then Sect,
        // and the loop ends at the root.
        if (parent->GetChildCount() != 0)
            return;
        at = parent;
    }
}

// Reserves nothing: until an entry or item uses the number, a second call returns it again. With 3
// entries and a highest item MCID of 5, the result is 6.
int CStructureHelper::NextMcid(int key)
{
    // Past the key's entries and past every MCID the content's items carry,
    // so that no two sequences of one stream share an MCID.
    int next = CreateParentTree()->GetEntryCount(key);
    for (int i = 0, size = m_content->GetSize(); i < size; ++i)
        next = std::max(next, GetItemMcid(m_content->GetAt(i)) + 1);
    CheckFileIsValid(next <= CParentTree::MaxMcid);
    return next;
}

} // namespace HighlevelContent
