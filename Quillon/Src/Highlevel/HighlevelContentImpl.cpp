/*
 * Holds an ordered array of items and keeps each item's parent, its clip region and the document's
 * structure in step with edits of that array. A tracked edit checks its arguments, shows the
 * structure helper the array as it still stands, attaches the new items, changes the array and
 * last detaches what has left it. The structure step runs under a guard: a check error there turns
 * tracking off and the edit still completes. Archives name contents and documents by process-local
 * handles, so a handle whose object is gone makes the archive bad.
 */
#include "Highlevel/HighlevelContentImpl.h"

#include "Documents/PdfDocumentImpl.h"
#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Structure/MarkedContentContainer.h"
#include "Structure/StructureHelper.h"
#include "Tsl/Exception.h"
#include "Tsl/HandleTable.h"

#include <limits>

namespace HighlevelContent {

namespace {

// Handles are stored in the 4 bytes of the archive forms.
void WriteHandle32(Tsl::CArchive& archive, std::uint64_t handle)
{
    // A handle has 64 bits in memory. One above 4294967295 fails here, because cut to 4 bytes it
    // could name another object.
    TSL_CHECK_INTERNAL(handle <= std::numeric_limits<std::uint32_t>::max());
    archive << static_cast<std::uint32_t>(handle);
}

Tsl::IObject* ReadHandle32(Tsl::CArchive& archive)
{
    std::uint32_t id = 0;
    archive >> id;
    // 0 is the stored form of "none", so a null result is legal and is told apart from an id that
    // finds nothing.
    if (id == 0)
        return nullptr;
    Tsl::IObject* object = Tsl::LookupHandle(id);
    if (!object)
        archive.GenerateArchiveError();
    return object;
}

} // namespace

void WriteContentHandle(Tsl::CArchive& archive, IContent* content)
{
    if (!content) {
        WriteHandle32(archive, 0);
        return;
    }
    auto* impl = dynamic_cast<CContent*>(content);
    // Another implementation of IContent has no archive handle, so it fails here instead of being
    // stored as "no content".
    TSL_CHECK_INTERNAL(impl);
    WriteHandle32(archive, impl->GetArchiveHandle());
}

IContent* ReadContentHandle(Tsl::CArchive& archive)
{
    Tsl::IObject* object = ReadHandle32(archive);
    if (!object)
        return nullptr;
    // The handle table holds documents as well as contents, so a live handle may still name an
    // object of the wrong class.
    auto* content = dynamic_cast<CContent*>(object);
    if (!content)
        archive.GenerateArchiveError();
    return content;
}

// ---------------------------------------------------------------------------

CContent::CContent() : m_archiveHandle(Tsl::RegisterHandle(static_cast<Tsl::IObject*>(this))) {}

CContent::~CContent()
{
    // The handle is released last, so it still finds this content while the items and the
    // structure helper go. Afterwards LiveParent gives null for an item that still names this
    // content.
    ReleaseItems();
    m_clipStorage.Clear();
    m_structureHelper.reset();
    Tsl::ReleaseHandle(m_archiveHandle);
}

void CContent::ReleaseItems() noexcept
{
    // Items held elsewhere must not reach this content any more.
    for (std::size_t i = m_items.GetSize(); i-- > 0;) {
        IContentItem* item = m_items[i].Get();
        // An item that has since been attached to another content keeps that parent, although this
        // array still lists it.
        if (item && item->GetParent() == this)
            item->SetParent(nullptr);
    }
    while (!m_items.IsEmpty())
        m_items.RemoveLast();
}

void CContent::CheckIndex(std::int32_t index) const
{
    // With no items every index fails. InsertAt and ReplaceRange make their own checks, since they
    // also take the place just past the last item.
    TSL_CHECK_INTERNAL(index >= 0 && index < GetSize());
}

IContentItem* CContent::GetAt(std::int32_t index) const
{
    CheckIndex(index);
    return m_items[static_cast<std::size_t>(index)].Get();
}

void CContent::SetDocument(Quillon::CPdfDocument* document)
{
    // A content can change its document but not lose it. The pointer is a plain one and does not
    // keep the document alive.
    TSL_CHECK_INTERNAL(document);
    m_document = document;
}

void CContent::AttachItem(IContentItem* item)
{
    TSL_CHECK_INTERNAL(item);
    item->SetParent(this);
    // An item put into a content is no longer where it was read.
    if (auto* core = CoreOf(item))
        core->MarkEdited();
    // A placeholder needs no graphic state or clip region to be attached. Serialize leaves it out
    // of its check for the same reason.
    if (item->GetType() == ContentItemKind_Placeholder)
        return;
    IGraphicState* state = item->GetGraphicState();
    TSL_CHECK_INTERNAL(state);
    IClipRegion* region = state->GetClipRegion();
    TSL_CHECK_INTERNAL(region);
    // Several items may share the stored region from here on. Code that changes a region must copy
    // it first, as CoreTransform does.
    state->SetClipRegion(m_clipStorage.Add(region));
}

CStructureHelper& CContent::GetStructureHelper()
{
    TSL_CHECK_INTERNAL(m_document);
    if (!m_structureHelper)
        m_structureHelper = std::make_unique<CStructureHelper>(this);
    return *m_structureHelper;
}

// Call this before the array changes, since the steps name items by their present index. An error
// other than a check error passes through, and the edit then stops with the array untouched.
template <class F> void CContent::Bookkeep(F&& step)
{
    if (!m_trackStructure)
        return;
    // A content of no document has no structure tree to keep.
    if (!m_document)
        return;
    try {
        // The elements are marked before the first bookkept edit, while the items still stand as
        // they were.
        PrepareStructure(true);
        step(GetStructureHelper());
    } catch (Tsl::CCheckException* error) {
        Tsl::CExceptionHolder disposed(error);
        // Later edits skip their bookkeeping until SetTrackStructure turns it on again.
        SetTrackStructure(false);
    }
}

// Unlike Bookkeep, this does not prepare the structure and does not leave early without a
// document: GetStructureHelper's own check then fails.
template <class F> void CContent::Guarded(F&& step)
{
    if (!m_trackStructure)
        return;
    try {
        step(GetStructureHelper());
    } catch (Tsl::CCheckException* error) {
        Tsl::CExceptionHolder disposed(error);
        SetTrackStructure(false);
    }
}

namespace {

// The sequences that painted nothing an item carries, taken from it (none
// when it carries none, or is not the library's).
CCarriedSequences TakeCarried(IContentItem* item)
{
    auto* core = CoreOf(item);
    CCarriedSequences taken;
    if (core && core->GetCarriedSequences()) {
        // Swapping empties the item's lists, so no sequence ends up carried by two items.
        taken.before.swap(core->CarriedSequences().before);
        taken.after.swap(core->CarriedSequences().after);
    }
    return taken;
}

// An item that takes the place of others carries what they carried, where
// they stood: before its own sequences, and after them.
void GiveCarried(IContentItem* item, CCarriedSequences given, bool before, bool after)
{
    auto* core = CoreOf(item);
    if (!core || (given.before.empty() && given.after.empty()))
        return;
    // The given sequences go outside the item's own. Given before {a, b} and own before {c} make
    // {a, b, c}; given after {d} and own after {e} make {e, d}.
    CCarriedSequences& own = core->CarriedSequences();
    if (before)
        own.before.insert(own.before.begin(), std::make_move_iterator(given.before.begin()),
                          std::make_move_iterator(given.before.end()));
    if (after)
        own.after.insert(own.after.end(), std::make_move_iterator(given.after.begin()),
                         std::make_move_iterator(given.after.end()));
}

} // namespace

void CContent::Detach(IContentItem* item)
{
    if (!item || item->GetParent() != this)
        return;
    // The item may still stand at another index, for instance when it was among its own
    // replacements. This search is why Detach must run after the array has its final form.
    for (std::size_t i = 0; i < m_items.GetSize(); ++i)
        if (m_items[i].Get() == item)
            return;
    item->SetParent(nullptr);
}

void CContent::InsertAt(IContentItem* item, std::int32_t index, bool updateStructure)
{
    TSL_CHECK_INTERNAL(item);
    TSL_CHECK_INTERNAL(index >= 0 && index <= GetSize());
    Tsl::CPtr<IContentItem> inserted(item);
    IContent* parent = item->GetParent();
    // Only a different document leads to a copy. An item from another content of the same document
    // is inserted itself, and that content's array is not changed.
    if (parent && parent != this && parent->GetDocument() != m_document) {
        // An item of another document's content is copied; the given item
        // stays where it was.
        inserted = item->Clone();
        TSL_CHECK_INTERNAL(inserted);
    }
    // An item without a content is bookkept when it carries the structure it
    // had before a deletion.
    auto* undo = dynamic_cast<IContentItemUndoSupport*>(inserted.Get());
    const CCarriedSequences* carried = CarriedSequencesOf(inserted.Get());
    // A newly made item with no parent, no undo state and no unlinked sequences has no structure
    // to carry over, so the helper is not called. A copy made above passes the test, because
    // CoreCopyBaseFrom takes over the source's parent.
    if (m_trackStructure && updateStructure &&
        (inserted->GetParent() || (undo && undo->HasUndoState()) || (carried && carried->unlinkedFrom != 0)))
        Bookkeep([&](CStructureHelper& helper) { helper.OnInsert(inserted.Get(), index); });
    // Attaching overwrites the parent, so it must follow the test and the bookkeeping, which look
    // at where the item came from.
    AttachItem(inserted.Get());
    m_items.InsertAt(static_cast<std::size_t>(index), std::move(inserted));
}

void CContent::SetAt(IContentItem* item, std::int32_t index)
{
    TSL_CHECK_INTERNAL(item);
    CheckIndex(index);
    // This reference keeps the old item alive until Detach has run.
    Tsl::CPtr<IContentItem> old = m_items[static_cast<std::size_t>(index)];
    TSL_CHECK_INTERNAL(old->GetParent() == this);
    Bookkeep([&](CStructureHelper& helper) { helper.OnReplace(item, index); });
    AttachItem(item);
    TSL_CHECK_INTERNAL(item->GetParent() == this);
    m_items[static_cast<std::size_t>(index)] = item;
    // CoreSetIndex checks that the parent holds the item at this index, so the array must be
    // changed first.
    item->SetIndex(index);
    Detach(old.Get());
}

void CContent::ReplaceAtWithArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>& items, std::int32_t index)
{
    // An empty array would amount to a deletion, which is DeleteAt's work.
    TSL_CHECK_INTERNAL(!items.IsEmpty());
    CheckIndex(index);
    for (std::size_t i = 0; i < items.GetSize(); ++i)
        TSL_CHECK_INTERNAL(items[i]);
    // The array may be one the bookkeeping or the caller still changes.
    Tsl::CArray<Tsl::CPtr<IContentItem>> inserted(items);
    Bookkeep([&](CStructureHelper& helper) { helper.OnInsertArray(inserted, index); });
    Tsl::CPtr<IContentItem> old = m_items[static_cast<std::size_t>(index)];
    m_items.RemoveAt(static_cast<std::size_t>(index));
    // What the old item carried stands before the first new item and after
    // the last.
    bool kept = false;
    // When the old item is among the new ones, it keeps its own sequences and nothing is handed
    // over.
    for (std::size_t i = 0; i < inserted.GetSize(); ++i)
        kept |= inserted[i].Get() == old.Get();
    if (!kept) {
        CCarriedSequences carried = TakeCarried(old.Get());
        CCarriedSequences after;
        after.after.swap(carried.after);
        // With new items x, y, z, x gets the sequences before and z those after, while y gets
        // none. A single new item gets both.
        GiveCarried(inserted[0].Get(), std::move(carried), true, false);
        GiveCarried(inserted[inserted.GetSize() - 1].Get(), std::move(after), false, true);
    }
    for (std::size_t i = 0; i < inserted.GetSize(); ++i)
        AttachItem(inserted[i].Get());
    // Adding i keeps the order: three items at index 2 land at 2, 3 and 4, and what stood at 3
    // moves to 5.
    for (std::size_t i = 0; i < inserted.GetSize(); ++i)
        m_items.InsertAt(static_cast<std::size_t>(index) + i, inserted[i]);
    Detach(old.Get());
}

void CContent::ReplaceRange(std::int32_t index, std::int32_t count, Tsl::CPtr<IContentItem> item)
{
    // Subtracting avoids the overflow that index + count could have. With 5 items, index 3 allows
    // a count up to 2, index 5 only 0, and index 6 none. A count of 0 is a plain insertion.
    TSL_CHECK_INTERNAL(index >= 0 && count >= 0 && count <= GetSize() - index);
    TSL_CHECK_INTERNAL(item);
    Bookkeep([&](CStructureHelper& helper) { helper.OnReplaceRange(index, count, item); });
    AttachItem(item.Get());
    Tsl::CArray<Tsl::CPtr<IContentItem>> dropped;
    for (std::int32_t i = 0; i < count; ++i)
        dropped.Add(m_items[static_cast<std::size_t>(index + i)]);
    // What the items replaced carried stands around the one item now.
    CCarriedSequences carried;
    for (std::size_t i = 0; i < dropped.GetSize(); ++i) {
        // An item that is itself in the range keeps its sequences, and those of the others are put
        // around them.
        if (dropped[i].Get() == item.Get())
            continue;
        // Items carrying before {a}, after {b} and before {c}, after {d} give before {a, c} and
        // after {b, d}.
        CCarriedSequences taken = TakeCarried(dropped[i].Get());
        for (CUnpaintedSequence& sequence : taken.before)
            carried.before.push_back(std::move(sequence));
        for (CUnpaintedSequence& sequence : taken.after)
            carried.after.push_back(std::move(sequence));
    }
    GiveCarried(item.Get(), std::move(carried), true, true);
    m_items.RemoveAt(static_cast<std::size_t>(index), static_cast<std::size_t>(count));
    m_items.InsertAt(static_cast<std::size_t>(index), item);
    // Detaching waits until the new item is in the array, so that one taken from the range is
    // found there and keeps its parent.
    for (std::size_t i = 0; i < dropped.GetSize(); ++i)
        Detach(dropped[i].Get());
}

void CContent::InsertContentAt(IContent* other, std::int32_t index)
{
    TSL_CHECK_INTERNAL(other);
    // The content itself would grow with every insertion.
    TSL_CHECK_INTERNAL(other != static_cast<IContent*>(this));
    TSL_CHECK_INTERNAL(index >= 0 && index <= GetSize());
    for (std::int32_t i = 0; i < other->GetSize(); ++i)
        InsertAt(other->GetAt(i), index + i, true);
}

void CContent::DeleteAt(std::int32_t index)
{
    CheckIndex(index);
    Tsl::CPtr<IContentItem> old = m_items[static_cast<std::size_t>(index)];
    TSL_CHECK_INTERNAL(old->GetParent() == this);
    // The helper is given only the index, so the item must still be in the array.
    Bookkeep([&](CStructureHelper& helper) { helper.OnDelete(index); });
    m_items.RemoveAt(static_cast<std::size_t>(index));
    Detach(old.Get());
}

void CContent::DeleteAll()
{
    // Every parent is checked before the first is cleared, so a failed check leaves the content as
    // it was. Unlike DeleteAt, this runs no bookkeeping step.
    for (std::size_t i = 0; i < m_items.GetSize(); ++i)
        TSL_CHECK_INTERNAL(m_items[i]->GetParent() == this);
    for (std::size_t i = 0; i < m_items.GetSize(); ++i)
        m_items[i]->SetParent(nullptr);
    while (!m_items.IsEmpty())
        m_items.RemoveLast();
}

Tsl::CPtr<IContent> CContent::Clone()
{
    Tsl::CPtr<CContent> copy = Tsl::MakeObject<CContent>();
    // Set before the items are inserted: a cloned item still names the source content as its
    // parent, and with unequal documents InsertAt would clone it a second time. SetDocument would
    // refuse a null document.
    copy->m_document = m_document;
    copy->m_structParents = m_structParents;
    copy->m_wrapInGraphicsState = m_wrapInGraphicsState;
    for (std::size_t i = 0; i < m_items.GetSize(); ++i) {
        Tsl::CPtr<IContentItem> item = m_items[i]->Clone();
        TSL_CHECK_INTERNAL(item);
        copy->InsertAt(item.Get(), copy->GetSize(), false);
    }
    // A prepared source has its elements marked already, so the copy does not mark them again.
    copy->m_structurePrepared = m_structurePrepared;
    copy->m_structurePage = m_structurePage;
    return copy;
}

void CContent::PrepareStructure(bool assignIds)
{
    if (m_structurePrepared)
        return;
    if (m_trackStructure && m_document) {
        try {
            GetStructureHelper().MarkElements(assignIds);
        } catch (Tsl::CCheckException* error) {
            Tsl::CExceptionHolder disposed(error);
            SetTrackStructure(false);
        }
    }
    // Set even when nothing was marked, so the marking is tried once. Bookkeep tests for a
    // document beforehand and so does not use up that one try.
    m_structurePrepared = true;
}

void CContent::SetStructurePage(Tsl::CPtr<Quillon::AutoTypified::IPageObject> page)
{
    // Kept outside the guard, so the page is recorded even when tracking is off. A null page gives
    // 0.
    m_structurePage = page ? page->GetUniqueId() : 0;
    Guarded([&](CStructureHelper& helper) {
        helper.SetContentPage(page ? page->GetUniqueId() : 0);
        helper.DropLinksNoListingDraws();
        helper.DropFormsNoPageDraws();
        helper.SetElementsPage(page);
    });
}

void CContent::SetItemActualText(IContentItem* item, const Tsl::CUnicodeString& text)
{
    TSL_CHECK_INTERNAL(item);
    Guarded([&](CStructureHelper& helper) { helper.SetActualText(item, text); });
}

Tsl::CUnicodeString CContent::DumpStructure()
{
    // Not guarded: a content without a document fails the check, and errors reach the caller.
    return GetStructureHelper().Dump();
}

void CContent::RemoveStructureElements()
{
    GetStructureHelper().RemoveElements();
}

void CContent::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(m_items.GetSize());
        for (std::size_t i = 0; i < m_items.GetSize(); ++i)
            archive.WriteObject(m_items[i].Get());
        archive << m_structParents;
        // The document is named by its process-local handle, never by pointer.
        WriteHandle32(archive, m_document ? m_document->GetArchiveId() : 0);
        SerializeFlag(archive, m_trackStructure);
        SerializeFlag(archive, m_structurePrepared);
        return;
    }
    // The old items go before anything is read. New values are gathered in locals and set only
    // once the whole record has been read and checked.
    ReleaseItems();
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        archive.GenerateArchiveError();
    // Every item takes at least the bytes of its class name's length.
    archive.CheckRemaining(static_cast<std::uint64_t>(count));
    Tsl::CArray<Tsl::CPtr<IContentItem>> items;
    items.Reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<IContentItem> item = archive.ReadObjectOf<IContentItem>();
        // A stored null item cannot be attached.
        if (!item)
            archive.GenerateArchiveError();
        items.Add(std::move(item));
    }
    std::int32_t structParents = -1;
    archive >> structParents;
    Tsl::IObject* documentObject = ReadHandle32(archive);
    auto* document = dynamic_cast<Quillon::CPdfDocument*>(documentObject);
    if (documentObject && !document)
        archive.GenerateArchiveError();
    bool track = true;
    bool prepared = false;
    SerializeFlag(archive, track);
    SerializeFlag(archive, prepared);
    // Items that cannot be attached (no graphic state or no clip region)
    // make the archive bad rather than the content half-built.
    for (std::size_t i = 0; i < items.GetSize(); ++i) {
        IContentItem* item = items[i].Get();
        if (item->GetType() == ContentItemKind_Placeholder)
            continue;
        auto* core = CoreOf(item);
        // CoreGetGraphicState fails its own check on a missing state, so the library's items are
        // asked through PeekGraphicState, which lets a null be reported as a bad archive.
        IGraphicState* state = core ? core->PeekGraphicState() : item->GetGraphicState();
        if (!state || !state->GetClipRegion())
            archive.GenerateArchiveError();
    }
    m_structParents = structParents;
    m_clipStorage.Clear();
    m_items = std::move(items);
    // This makes the content the parent of each item, whatever parent handle the item's own record
    // held, and fills the cleared clip storage again.
    for (std::size_t i = 0; i < m_items.GetSize(); ++i)
        AttachItem(m_items[i].Get());
    // A stored handle of 0 leaves the document the content already has.
    if (document)
        m_document = document;
    m_trackStructure = track;
    m_structurePrepared = prepared;
}

void RegisterContentClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CContent>(HighlevelContentClassName, type);
}

} // namespace HighlevelContent
