// The structure helper's bookkeeping of content edits: what an insertion,
// replacement or deletion of items changes in the structure tree and the
// parent tree.
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Structure/FormDraws.h"
#include "Structure/StructureHelperInternal.h"

namespace HighlevelContent {

Tsl::CPtr<IStructureElement> CStructureHelper::OwnElementFor(IStructureElement* element, int key)
{
    // An element whose MCIDs belong to another content stream keeps them:
    // plain MCIDs of one element name marked content of one stream. The
    // item gets a sibling of the same type and ActualText instead.
    Tsl::CPtr<CParentTree> tree = CreateParentTree();
    const std::int64_t self = IdentityOf(DictionaryOf(element));
    bool foreign = false;
    for (int i = 0, count = element->GetChildCount(); i < count && !foreign; ++i) {
        int mcid = -1;
        if (element->GetChildKind(i) == SCK_MarkedContentId) {
            mcid = element->GetMarkedContentId(i);
        } else if (mcid = element->GetReferencedMarkedContentId(i); mcid == -1) {
            continue;
        } else if (!element->NamesMarkedContent(i, key, mcid)) {
            // A reference to marked content of another stream.
            foreign = true;
            continue;
        }
        Tsl::CPtr<IStructureTreeElementDict> owner = mcid >= 0 ? tree->GetEntry(key, mcid) : nullptr;
        foreign = !owner || IdentityOf(owner.Get()) != self;
    }
    if (!foreign)
        return Tsl::CPtr<IStructureElement>(element);
    Tsl::CPtr<IStructureElement> parent = element->GetParent();
    const int index = element->GetIndexInParent();
    CheckFileIsValid(parent && index != -1);
    Tsl::CPtr<IStructureElement> sibling = parent->InsertNewChild(index + 1);
    Journal([parent, index] { parent->RemoveChild(index + 1); });
    IStructureTreeElementDict* original = DictionaryOf(element);
    IStructureTreeElementDict* copy = DictionaryOf(sibling.Get());
    if (const TStructureTreeElementDictS type = original->GetS(); type >= 0)
        copy->SetS(type);
    if (original->HasActualText())
        copy->SetActualText(original->GetActualText());
    // The page of the other stream is not this one's; the content sets it.
    copy->RemovePg();
    sibling->SetHasId(true);
    return sibling;
}

void CStructureHelper::InsertLinked(IContentItem* item, int index, Tsl::CPtr<IStructureElement> source)
{
    // The source's chain is checked for loops before anything changes.
    TPath sourcePath;
    source->GetPathFromRoot(sourcePath);
    source->UpdateChildrenParents();
    const int key = GetOrAssignStructParents();
    auto [anchor, before] = FindInsertionParent(index);
    const int mcid = NextMcid(key);
    Tsl::CPtr<IStructureElement> element = GraftElement(source.Get(), anchor.Get(), before);
    element = OwnElementFor(element.Get(), key);
    if (element->GetDocument() != m_document)
        TSL_INTERNAL_ERROR();
    SetParentTreeEntry(key, mcid, element.Get());
    InsertMcidChild(element.Get(), element->GetChildCount(), mcid);
    LinkItemJournaled(item, mcid);
}

void CStructureHelper::UnlinkFrom(IContent* content, int key, int mcid, IStructureElement* element)
{
    // Removes a link of another content (a record restored against it).
    if (!content || !element || key < 0 || mcid < 0)
        return;
    CStructureHelper other(content);
    const int k = FindMarkedContentIdChild(element, key, mcid);
    if (k == -1 || other.IsFormLinkShared(-1, key, mcid))
        return;
    other.m_journal = m_journal;
    other.RemoveLink(element, k, key, mcid);
    other.m_journal = nullptr;
}

void CStructureHelper::RemoveLink(IStructureElement* element, int k, int key, int mcid,
                                  const Tsl::CPtr<IStructureElement>& parent, int index, bool entryNamesIt)
{
    ClearParentTreeEntry(key, mcid, entryNamesIt ? DictionaryOf(element) : nullptr);
    if (element->GetChildCount() == 1)
        Detach(element, parent, index);
    else
        RemoveChildAt(element, k);
}

bool CStructureHelper::IsFormLinkShared(int index, int key, int mcid)
{
    if (key < 0 || mcid < 0)
        return false;
    // The content's own marked content is drawn by its page, and by every
    // other listing that draws the page's key.
    if (key == m_content->GetStructParents())
        return CFormDraws::Of(*m_document)->PagesDrawingKey(key, 0) > 1;
    for (int i = 0, size = m_content->GetSize(); i < size; ++i) {
        IContentItem* other = m_content->GetAt(i);
        if (i != index && other && GetItemMcid(other) == mcid && GetItemKey(other, m_content) == key)
            return true;
    }
    // Before the content is written back its page is not known: one page
    // drawing the key is taken to be its own.
    const std::shared_ptr<const CFormDraws> draws = CFormDraws::Of(*m_document);
    return m_pageId ? draws->PagesDrawingKey(key, m_pageId) > 0 : draws->PagesDrawingKey(key, 0) > 1;
}

void CStructureHelper::OnInsert(IContentItem* item, int index)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (index < 0)
        TSL_INTERNAL_ERROR();
    if (index > m_content->GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        RelinkCarriedSequences(item);
        IContentItemUndoSupport* undo = UndoSupportOf(item);
        IContent* from = item->GetParent();
        // A deleted item has let go of its content; its record names it.
        if (!from && undo->HasUndoState())
            from = undo->GetUndoContent();
        if (undo->HasUndoState()) {
            if (from == m_content) {
                undo->RestoreUndoState();
                return;
            }
            // A deleted item going into another content: the record brings
            // back the link it had, which then moves here under a new MCID
            // of this content, and the old content keeps no link to it.
            const int oldMcid = GetItemMcid(item);
            undo->RestoreUndoState();
            // Its own key there: the form's for an item a form gave, which
            // the link here no longer carries.
            const int oldKey = from ? GetItemKey(item, from) : -1;
            // The item is in no content yet: its link is looked up in the
            // content it came from.
            Tsl::CPtr<IStructureElement> source = LookupItemElement(item, true, from);
            if (!source)
                return;
            if (from && AsPdfDocument(from->GetDocument()) == m_document) {
                InsertLinked(item, index, source);
                UnlinkFrom(from, oldKey, oldMcid, source.Get());
                return;
            }
            InsertLinked(item, index, source);
            return;
        }
        Tsl::CPtr<IStructureElement> source = FindItemElement(item);
        if (!source)
            return;
        InsertLinked(item, index, source);
    });
}

void CStructureHelper::OnReplace(IContentItem* item, int index)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (index < 0 || index >= m_content->GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        OnInsert(item, index + 1);
        OnDelete(index);
    });
}

void CStructureHelper::OnInsertArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>& items, int index)
{
    if (items.IsEmpty())
        TSL_INTERNAL_ERROR();
    if (index < 0 || index >= m_content->GetSize())
        TSL_INTERNAL_ERROR();
    IContentItem* old = m_content->GetAt(index);
    if (!old)
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        IMarkedContentItems* stack = old->GetMarkedContentItems();
        if (!stack)
            return;
        for (std::size_t i = 0; i < items.GetSize(); ++i) {
            if (!items[i])
                TSL_INTERNAL_ERROR();
            SetItemStack(items[i].Get(), stack->Clone().Get());
        }
    });
}

void CStructureHelper::OnReplaceRange(int index, int count, const Tsl::CPtr<IContentItem>& item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (index < 0)
        TSL_INTERNAL_ERROR();
    if (count < 0 || index + count > m_content->GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        int rangeMcid = -1;
        for (int i = index; i < index + count; ++i) {
            const int mcid = GetItemMcid(m_content->GetAt(i));
            if (mcid == -1)
                continue;
            if (rangeMcid == -1)
                rangeMcid = mcid;
            // One item cannot carry two links: the edit goes on untracked.
            CheckFileIsValid(mcid == rangeMcid);
        }
        if (count == 0)
            return;
        if (IMarkedContentItems* stack = m_content->GetAt(index)->GetMarkedContentItems())
            SetItemStack(item.Get(), stack->Clone().Get());
    });
}

void CStructureHelper::OnDelete(int index)
{
    if (index < 0 || index >= m_content->GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        IContentItem* item = m_content->GetAt(index);
        for (const CFormOccurrence* at = FormOccurrenceOf(item); at; at = at->outer.get())
            if (at->form && at->form->HasStructParent())
                m_namedFormsLeft.push_back(at->form);
        UnlinkCarriedSequences(item);
        Tsl::CPtr<IStructureElement> element = FindItemElement(item);
        if (!element)
            return;
        const int mcid = GetItemMcid(item);
        if (mcid == -1)
            TSL_INTERNAL_ERROR();
        const int key = GetItemKey(item);
        if (key == -1)
            TSL_INTERNAL_ERROR();
        const int k = FindMarkedContentIdChild(element.Get(), key, mcid);
        if (k == -1) {
            SetItemStack(item, NewStack().Get());
            return;
        }
        // The record is made of what was found here.
        TDeletion deletion{item, element, key, mcid, k, nullptr, -1};
        m_deletion = &deletion;
        try {
            UndoSupportOf(item)->SaveUndoState();
        } catch (...) {
            m_deletion = nullptr;
            throw;
        }
        m_deletion = nullptr;
        if (!IsOnlyHolderOfMcid(index))
            return;
        if (IsFormLinkShared(index, key, mcid)) {
            if (key == m_content->GetStructParents())
                m_listingLinks.push_back({element, key, mcid});
            return;
        }
        // The element is the one the parent tree names for the link.
        RemoveLink(element.Get(), k, key, mcid, deletion.parent, deletion.index, true);
    });
}

void CStructureHelper::DropLinksNoListingDraws()
{
    const int key = m_content->GetStructParents();
    if (m_listingLinks.empty() || key < 0 || !m_pageId ||
        CFormDraws::Of(*m_document)->PagesDrawingKey(key, m_pageId) > 0)
        return;
    std::vector<TListingLink> links;
    links.swap(m_listingLinks);
    Guarded([&] {
        Tsl::CPtr<CParentTree> tree = CreateParentTree();
        for (const TListingLink& link : links) {
            // A link an item carries again (put back, or inserted anew) stays.
            bool carried = link.key != key;
            for (int i = 0, size = m_content->GetSize(); i < size && !carried; ++i)
                carried = GetItemMcid(m_content->GetAt(i)) == link.mcid && GetItemKey(m_content->GetAt(i)) == key;
            Tsl::CPtr<IStructureTreeElementDict> entry = carried ? nullptr : tree->GetEntry(key, link.mcid);
            auto* element = dynamic_cast<CStructureElement*>(link.element.Get());
            if (!entry || !element ||
                Tsl::CheckedCast<CTypifiedItem>(element->GetDictionary())->GetUniqueId() !=
                    Tsl::CheckedCast<CTypifiedItem>(entry.Get())->GetUniqueId())
                continue;
            const int k = FindMarkedContentIdChild(element, key, link.mcid);
            if (k >= 0)
                RemoveLink(element, k, key, link.mcid);
        }
    });
}

} // namespace HighlevelContent
