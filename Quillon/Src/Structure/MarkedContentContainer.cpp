/*
 * Implements marked-content entries and the stack that holds them, arranged so that copying a
 * stack is cheap. A stack keeps its entries either in a linked run shared with its copies or in an
 * array of its own; GetAt and the two insert calls go through TakeOwnEntries, which turns the
 * first form into the second by cloning. Pushes, deletions and the static readers work on a run
 * without cloning its entries. Edit stamps travel upwards, from the property list to the entry and
 * from the entries to the stack, so one number tells a reader whether anything below has changed.
 * Two process-wide counters record the copying and reading done.
 */
#include "Structure/MarkedContentContainer.h"

#include "Values/PdfValueImpl.h"
#include "Tsl/Archive.h"

#include <algorithm>
#include <atomic>

namespace HighlevelContent {

IMarkedContentItem::~IMarkedContentItem() = default;
IMarkedContentItems::~IMarkedContentItems() = default;

namespace {

// Built once, on the first call, and handed out by reference, so reading or setting an MCID
// constructs no string. The language guarantees a single construction even when several threads
// make the first call.
const Tsl::CString& MCIDKey()
{
    static const Tsl::CString key("MCID");
    return key;
}

// Relaxed ordering is enough for both counters: they only tally, and no other data is published
// through them.
std::atomic<std::int64_t> g_entriesRead{0};
std::atomic<std::int64_t> g_propertiesCopied{0};

void CountRead(std::size_t entries) noexcept
{
    g_entriesRead.fetch_add(static_cast<std::int64_t>(entries), std::memory_order_relaxed);
}

// The stamp of an entry: one of the library's own answers without a cast.
std::int64_t EntryStamp(const IMarkedContentItem* entry) noexcept
{
    if (const auto* own = Tsl::ExactCast<const CMarkedContentItem>(entry))
        return own->GetEditStamp();
    return Quillon::EditStampOf(entry);
}

// Null for a missing value and for a value of any other type, so callers treat "no properties" and
// "properties that are no dictionary" alike.
Quillon::IPdfDict* AsDictionary(Quillon::IPdfValue* value)
{
    if (!value || value->GetType() != Quillon::PdfValueDictionary)
        return nullptr;
    return Quillon::ValueAs<Quillon::IPdfDict>(value);
}

} // namespace

// One routine for both directions keeps the flag at the same position in the stored and the loaded
// form. The caller's flag is written only when loading.
void SerializeFlag(Tsl::CArchive& archive, bool& flag)
{
    if (archive.IsStoring())
        archive << flag;
    else
        archive >> flag;
}

// ---------------------------------------------------------------------------

CMarkedContentItem::CMarkedContentItem(const Tsl::CString& tag, const Quillon::IPdfValue* properties, bool point)
    : m_tag(tag), m_point(point)
{
    if (properties) {
        // Deep: a dictionary's clone would share its nested values, through
        // which a change made in one copy would show in every other, and no
        // stamp of the others would tell.
        m_properties = Quillon::CopyValueDeep(properties);
        g_propertiesCopied.fetch_add(1, std::memory_order_relaxed);
    }
}

// The later of the item's own last edit and the last edit of its property list. The second part is
// needed because GetProperties hands out the list itself: a caller may change it without passing
// through any setter here.
std::int64_t CMarkedContentItem::GetEditStamp() const noexcept
{
    // A property list of the library's own is asked directly, with no cast
    // across its bases.
    const std::int64_t held = [this] {
        if (const auto* dictionary = Tsl::ExactCast<const Quillon::CPdfDictImpl>(m_properties.Get()))
            return dictionary->GetEditStamp();
        return Quillon::EditStampOf(m_properties.Get());
    }();
    return std::max(m_edits.Get(), held);
}

std::int64_t CMarkedContentItem::GetPropertiesCopied() noexcept
{
    return g_propertiesCopied.load(std::memory_order_relaxed);
}

// Writes the number into the existing dictionary in place, so a holder of the list from
// GetProperties sees it too. Properties that are missing or no dictionary are replaced by a new
// dictionary that holds only the MCID.
void CMarkedContentItem::SetMCID(std::int32_t mcid)
{
    // Setting the number already held leaves the stamp alone. Negative numbers are kept out of
    // this shortcut because GetMCID answers -1 for "none": SetMCID(-1) on an item without MCID
    // would otherwise look like no change.
    if (mcid >= 0 && GetMCID() == mcid)
        return;
    m_edits.Touch();
    Quillon::IPdfDict* dictionary = AsDictionary(m_properties.Get());
    if (!dictionary) {
        Tsl::CPtr<Quillon::IPdfDict> created = Tsl::CreateObject<Quillon::IPdfDict>(u"Quillon.CPdfDictImpl");
        TSL_CHECK_INTERNAL(created);
        m_properties = created;
        dictionary = created.Get();
    }
    dictionary->SetInt(MCIDKey(), mcid);
}

// Answers -1 when there is no dictionary, no MCID key or a value that is no integer. Since a
// stored -1 gives the same answer, only results of 0 and above show that a number is present.
std::int32_t CMarkedContentItem::GetMCID()
{
    Quillon::IPdfDict* dictionary = AsDictionary(m_properties.Get());
    if (!dictionary)
        return -1;
    Tsl::CPtr<Quillon::IPdfValue> value = dictionary->GetValue(MCIDKey());
    if (!value || value->GetType() != Quillon::PdfValueInt)
        return -1;
    auto* number = Quillon::ValueAs<Quillon::IPdfInt>(value.Get());
    if (!number)
        return -1;
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(number->GetValue()));
}

bool CMarkedContentItem::IsEqual(IMarkedContentItem* other)
{
    if (!other)
        return false;
    Tsl::CPtr<Quillon::IPdfValue> theirs = other->GetProperties();
    // The pointer comparison settles two cases without looking inside: one list shared by both
    // items, and two items without a list. If just one side has a list, both halves fail and the
    // items differ.
    bool sameProperties = m_properties.Get() == theirs.Get() ||
                          (m_properties && theirs && m_properties->IsEqual(theirs.Get()));
    if (!sameProperties)
        return false;
    Tsl::CString tag = other->GetTag();
    if (!(tag == m_tag)) // same length and bytes; case matters
        return false;
    return other->IsPoint() == m_point;
}

// The three-argument constructor copies the property list deeply, so the clone can be edited
// without touching this item. PushTaking uses the other constructor, which makes no such copy.
Tsl::CPtr<IMarkedContentItem> CMarkedContentItem::Clone()
{
    return Tsl::MakeObject<CMarkedContentItem>(m_tag, m_properties.Get(), m_point);
}

// The order is version, tag, properties, point flag, and both directions must keep it.
void CMarkedContentItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        archive << m_tag;
        archive.WriteObject(m_properties.Get());
        SerializeFlag(archive, m_point);
        return;
    }
    // Loaded into locals and assigned only after the last read, so that a read that throws leaves
    // the item as it was.
    Tsl::CString tag;
    archive >> tag;
    Tsl::CPtr<Quillon::IPdfValue> properties = archive.ReadObjectOf<Quillon::IPdfValue>();
    bool point = false;
    SerializeFlag(archive, point);
    m_tag = tag;
    m_properties = properties;
    m_point = point;
}

// ---------------------------------------------------------------------------

CMarkedContentItems::CRunNode::~CRunNode()
{
    // Each node releases the one below; a node held by nothing else is
    // taken apart here, so that a long run unwinds in a loop.
    CRun next = std::move(below);
    // Moving `below` out of a node before that node is released leaves its destructor nothing to
    // follow, so the call depth stays constant however long the run is. The loop stops at the
    // first node another stack still holds, since that node and those under it must live on.
    while (next && next.use_count() == 1)
        next = std::move(next->below);
}

// Puts one node on top of a run without changing the run, which is why other stacks can keep using
// it. The node's size gives its place: the entry at index i sits in the node of size i + 1.
CMarkedContentItems::CRun CMarkedContentItems::Append(CRun below, Tsl::CPtr<IMarkedContentItem> entry)
{
    auto node = std::make_shared<CRunNode>();
    node->size = below ? below->size + 1 : 1;
    // The newest stamp so far is carried along, so the top node answers for the whole run: entries
    // stamped 4, 9 and 7 give nodes stamped 4, 9 and 9. Both arguments must be read here, before
    // the two moves below empty them.
    node->stamp = std::max(below ? below->stamp : 0, EntryStamp(entry.Get()));
    node->entry = std::move(entry);
    node->below = std::move(below);
    return node;
}

CMarkedContentItems::CMarkedContentItems(IMarkedContentItems& other) : m_formKey(other.GetFormStructParents())
{
    auto* same = Tsl::ExactCast<CMarkedContentItems>(&other);
    // Taking over the run costs the same for any depth. A stack that holds its own array, or one
    // of another class, goes through the cloning loop instead.
    if (same && same->m_run) {
        m_run = same->m_run;
        return;
    }
    // Entries a caller may hold are copied, once, into a run of this stack.
    std::int32_t count = other.GetSize();
    for (std::int32_t i = 0; i < count; ++i) {
        IMarkedContentItem* entry = other.GetAt(i);
        m_run = Append(std::move(m_run), entry ? entry->Clone() : Tsl::CPtr<IMarkedContentItem>());
    }
}

std::int32_t CMarkedContentItems::GetSize() const
{
    return m_run ? m_run->size : static_cast<std::int32_t>(m_entries.GetSize());
}

// A run is linked from the top down, so its entries are written from the back: with three entries
// the top one lands at index 2, then 1, then 0. The pointers are borrowed and stay valid only
// while the stack keeps these entries.
std::vector<IMarkedContentItem*> CMarkedContentItems::ReadEntries() const
{
    std::vector<IMarkedContentItem*> entries(static_cast<std::size_t>(GetSize()));
    CountRead(entries.size());
    if (m_run) {
        std::size_t i = entries.size();
        for (const CRunNode* node = m_run.get(); node; node = node->below.get())
            entries[--i] = node->entry.Get();
    } else {
        for (std::size_t i = 0; i < entries.size(); ++i)
            entries[i] = m_entries[i].Get();
    }
    return entries;
}

// Const because the stack's visible content stays the same; only the mutable storage changes.
void CMarkedContentItems::TakeOwnEntries() const
{
    if (!m_run)
        return;
    // These pointers are borrowed from the run, which must therefore stay alive until each entry
    // has been cloned. The run is let go last, so a clone that throws also leaves the stack as it
    // was.
    std::vector<IMarkedContentItem*> shared = ReadEntries();
    Tsl::CArray<Tsl::CPtr<IMarkedContentItem>> own;
    own.Reserve(shared.size());
    for (IMarkedContentItem* entry : shared)
        own.Add(entry ? entry->Clone() : Tsl::CPtr<IMarkedContentItem>());
    m_takenStamp = std::max(m_takenStamp, m_run->stamp);
    m_entries = std::move(own);
    m_run.reset();
}

// The first call on a shared stack clones all its entries; later calls only index the array. The
// pointer is borrowed, and it may be null for an entry read from an archive.
IMarkedContentItem* CMarkedContentItems::GetAt(std::int32_t index) const
{
    if (index < 0 || index >= GetSize())
        TSL_INTERNAL_ERROR();
    TakeOwnEntries();
    return m_entries[static_cast<std::size_t>(index)].Get();
}

void CMarkedContentItems::InsertArrayAt(IMarkedContentItems* other, std::int32_t index)
{
    if (!other)
        TSL_INTERNAL_ERROR();
    // An index equal to the size is accepted and appends.
    if (index < 0 || index > GetSize())
        TSL_INTERNAL_ERROR();
    TakeOwnEntries();
    // Copied first, so that a stack may be inserted into itself.
    Tsl::CArray<Tsl::CPtr<IMarkedContentItem>> entries;
    std::int32_t count = other->GetSize();
    entries.Reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        entries.Add(Tsl::CPtr<IMarkedContentItem>(other->GetAt(i)));
    // Each entry goes one place further than the one before, which keeps their order: inserting x,
    // y at 1 into a, b gives a, x, y, b.
    for (std::size_t i = 0; i < entries.GetSize(); ++i)
        m_entries.InsertAt(static_cast<std::size_t>(index) + i, entries[i]);
    m_edits.Touch();
}

// The caller may still hold the entry it passes in, so it must not enter a run that other stacks
// read; the stack moves to its own array first.
void CMarkedContentItems::InsertAt(Tsl::CPtr<IMarkedContentItem> entry, std::int32_t index)
{
    if (!entry)
        TSL_INTERNAL_ERROR();
    if (index < 0 || index > GetSize())
        TSL_INTERNAL_ERROR();
    TakeOwnEntries();
    m_entries.InsertAt(static_cast<std::size_t>(index), std::move(entry));
    m_edits.Touch();
}

void CMarkedContentItems::DeleteAt(std::int32_t index)
{
    if (index < 0 || index >= GetSize())
        TSL_INTERNAL_ERROR();
    m_edits.Touch();
    if (!m_run) {
        m_entries.RemoveAt(static_cast<std::size_t>(index));
        return;
    }
    // A shared run stays shared: the entries above the one removed are
    // linked anew onto the node below it.
    std::vector<CRunNode*> above;
    CRunNode* node = m_run.get();
    for (; node->size - 1 > index; node = node->below.get())
        above.push_back(node);
    CRun rebuilt = node->below;
    for (auto i = above.rbegin(); i != above.rend(); ++i)
        rebuilt = Append(std::move(rebuilt), (*i)->entry);
    m_run = std::move(rebuilt);
}

void CMarkedContentItems::DeleteAll()
{
    m_run.reset();
    while (!m_entries.IsEmpty())
        m_entries.RemoveLast();
    m_edits.Touch();
}

Tsl::CPtr<const IMarkedContentItem> CMarkedContentItems::Push(const Tsl::CString& tag,
                                                              const Quillon::IPdfValue* properties, bool point)
{
    Tsl::CPtr<IMarkedContentItem> entry = Tsl::MakeObject<CMarkedContentItem>(tag, properties, point);
    // Taken before the entry is moved into the stack, because afterwards the local pointer no
    // longer refers to it.
    Tsl::CPtr<const IMarkedContentItem> pushed(entry.Get());
    PushEntry(std::move(entry));
    return pushed;
}

void CMarkedContentItems::PushTaking(const Tsl::CString& tag, Tsl::CPtr<Quillon::IPdfValue> properties, bool point)
{
    PushEntry(Tsl::MakeObject<CMarkedContentItem>(tag, std::move(properties), point,
                                                  CMarkedContentItem::TTakeProperties{}));
}

// An empty array means the stack is either empty or on a run, and both continue as a run. Once the
// stack has its own entries, pushes go to the array until it is emptied again.
void CMarkedContentItems::PushEntry(Tsl::CPtr<IMarkedContentItem> entry)
{
    if (m_entries.IsEmpty())
        m_run = Append(std::move(m_run), std::move(entry));
    else
        m_entries.Add(std::move(entry));
    m_edits.Touch();
}

bool CMarkedContentItems::IsLastPoint() const
{
    IMarkedContentItem* last = nullptr;
    if (m_run)
        last = m_run->entry.Get();
    else if (!m_entries.IsEmpty())
        last = m_entries.GetLast().Get();
    return last && last->IsPoint();
}

// Compares addresses, not content. Entries get new addresses when TakeOwnEntries clones them, so
// an entry remembered from Push is no longer found after a GetAt or an insertion has split the
// stack from its run.
std::int32_t CMarkedContentItems::FindLast(const IMarkedContentItem* entry) const
{
    if (m_run) {
        for (const CRunNode* node = m_run.get(); node; node = node->below.get())
            if (node->entry.Get() == entry)
                return node->size - 1;
        return -1;
    }
    for (std::size_t i = m_entries.GetSize(); i-- > 0;)
        if (m_entries[i].Get() == entry)
            return static_cast<std::int32_t>(i);
    return -1;
}

CMarkedContentItems::CReadEntries CMarkedContentItems::Read(IMarkedContentItems& stack)
{
    CReadEntries read;
    if (auto* same = Tsl::ExactCast<CMarkedContentItems>(&stack)) {
        read.entries = same->ReadEntries();
        read.shared = same->m_run != nullptr;
        return read;
    }
    const std::int32_t count = stack.GetSize();
    // A negative size from another class is taken as empty, since the cast to an unsigned type
    // would turn it into a huge reservation.
    read.entries.reserve(static_cast<std::size_t>(std::max(count, 0)));
    CountRead(static_cast<std::size_t>(std::max(count, 0)));
    for (std::int32_t i = 0; i < count; ++i)
        read.entries.push_back(stack.GetAt(i));
    return read;
}

CMarkedContentItems::CReadTop CMarkedContentItems::ReadFrom(IMarkedContentItems& stack, std::int32_t first)
{
    CReadTop read;
    auto* same = Tsl::ExactCast<CMarkedContentItems>(&stack);
    if (!same || !same->m_run) {
        CReadEntries all = Read(stack);
        const std::size_t from = std::min(all.entries.size(), static_cast<std::size_t>(std::max(first, 0)));
        read.entries.assign(all.entries.begin() + static_cast<std::ptrdiff_t>(from), all.entries.end());
        read.places.resize(read.entries.size());
        return read;
    }
    read.shared = true;
    // A node of size n holds index n - 1, so the test keeps the entries at `first` and above: with
    // five entries and `first` 3, the nodes of size 5 and 4 are read and the walk stops at size 3.
    // The reversal below restores outermost-first order in both lists alike.
    for (CRun node = same->m_run; node && node->size > first; node = node->below) {
        CountRead(1);
        read.entries.push_back(node->entry.Get());
        read.places.push_back(node);
    }
    std::reverse(read.entries.begin(), read.entries.end());
    std::reverse(read.places.begin(), read.places.end());
    return read;
}

std::shared_ptr<const void> CMarkedContentItems::PlaceOf(IMarkedContentItems& stack, std::int32_t index)
{
    auto* same = Tsl::ExactCast<CMarkedContentItems>(&stack);
    if (!same || !same->m_run || index < 0)
        return nullptr;
    CRun node = same->m_run;
    while (node && node->size - 1 > index) {
        CountRead(1);
        node = node->below;
    }
    // An index past the top never enters the loop and fails this comparison: with three entries
    // and index 5 the top node stands for index 2, so the answer is null.
    return node && node->size - 1 == index ? node : nullptr;
}

IMarkedContentItem* CMarkedContentItems::EntryBelowTop(IMarkedContentItems& stack, std::int32_t below)
{
    const std::int32_t index = stack.GetSize() - 1 - below;
    if (below < 0 || index < 0)
        return nullptr;
    auto* same = Tsl::ExactCast<CMarkedContentItems>(&stack);
    if (!same)
        return stack.GetAt(index);
    CountRead(static_cast<std::size_t>(below) + 1);
    if (!same->m_run)
        return same->m_entries[static_cast<std::size_t>(index)].Get();
    const CRunNode* node = same->m_run.get();
    // No null test is needed on the way: the index computed above is not negative, so at least
    // `below` nodes lie under the top.
    for (std::int32_t i = 0; i < below; ++i)
        node = node->below.get();
    return node->entry.Get();
}

std::int64_t CMarkedContentItems::GetEntriesRead() noexcept
{
    return g_entriesRead.load(std::memory_order_relaxed);
}

std::int64_t CMarkedContentItems::GetEditStamp() const noexcept
{
    std::int64_t stamp = std::max(m_edits.Get(), m_takenStamp);
    if (m_run)
        stamp = std::max(stamp, m_run->stamp);
    // Own entries are asked afresh on each call, because a caller holding a pointer from GetAt can
    // change one at any time. A run needs only the stamp kept in its top node.
    for (std::size_t i = 0; i < m_entries.GetSize(); ++i)
        stamp = std::max(stamp, EntryStamp(m_entries[i].Get()));
    return stamp;
}

bool CMarkedContentItems::IsEqual(IMarkedContentItems* other)
{
    if (!other)
        return false;
    std::int32_t count = GetSize();
    if (other->GetSize() != count || other->GetFormStructParents() != m_formKey)
        return false;
    auto* same = Tsl::ExactCast<CMarkedContentItems>(other);
    // Two stacks on the same run hold the same entries, so comparing them one by one is skipped.
    // The form keys were compared before this.
    if (same && m_run && same->m_run == m_run)
        return true;
    std::vector<IMarkedContentItem*> mine = ReadEntries();
    std::vector<IMarkedContentItem*> theirs = Read(*other).entries;
    for (std::size_t i = 0; i < mine.size(); ++i) {
        // A null entry (only an archive can hold one) equals only a null one.
        if (!mine[i] || !theirs[i]) {
            if (mine[i] != theirs[i])
                return false;
            continue;
        }
        if (!mine[i]->IsEqual(theirs[i]))
            return false;
    }
    return true;
}

Tsl::CPtr<IMarkedContentItems> CMarkedContentItems::Clone()
{
    // The cast selects the constructor that takes the interface, which shares a run or clones the
    // entries. A plain member-wise copy would leave both stacks pointing at the same entry objects
    // in their arrays.
    return Tsl::MakeObject<CMarkedContentItems>(static_cast<IMarkedContentItems&>(*this));
}

void CMarkedContentItems::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version);
    if (archive.IsStoring()) {
        // Read without GetAt, so storing a stack does not separate it from the run it shares.
        std::vector<IMarkedContentItem*> entries = ReadEntries();
        archive << m_formKey;
        archive << static_cast<std::int32_t>(entries.size());
        for (IMarkedContentItem* entry : entries)
            archive.WriteObject(entry);
        return;
    }
    DeleteAll();
    std::int32_t formKey = -1;
    std::int32_t count = 0;
    archive >> formKey >> count;
    if (count < 0)
        archive.GenerateArchiveError();
    // Every entry takes at least the two bytes of its class name's length.
    archive.CheckRemaining(static_cast<std::uint64_t>(count));
    m_formKey = formKey;
    // Sized only after both checks on the count, so a damaged count is tested before memory is
    // taken for it. Loaded entries go into the array, not into a run.
    m_entries.SetSize(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < m_entries.GetSize(); ++i)
        m_entries[i] = archive.ReadObjectOf<IMarkedContentItem>();
}

void RegisterMarkedContentClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CMarkedContentItem>(MarkedContentItemClassName, type);
    Tsl::RegisterClass<CMarkedContentItems>(MarkedContentItemsClassName, type);
}

} // namespace HighlevelContent
