// The marked-content constructs that enclose a high-level item: one entry
// per open BMC/BDC sequence or preceding MP/DP point, held outermost first
// in a stack that also names the StructParents key of the form XObject whose
// content held the item.
#pragma once

#include "Base/EditStamp.h"
#include "Quillon/HighlevelContent.h"
#include "Tsl/Array.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace HighlevelContent {

class CMarkedContentItem final : public IMarkedContentItem, public Quillon::IEditStamped {
public:
    CMarkedContentItem() = default;
    // Keeps a deep copy of the properties.
    CMarkedContentItem(const Tsl::CString& tag, const Quillon::IPdfValue* properties, bool point);
    // Keeps the properties themselves, which the caller gives up.
    struct TTakeProperties {};
    CMarkedContentItem(const Tsl::CString& tag, Tsl::CPtr<Quillon::IPdfValue> properties, bool point,
                       TTakeProperties)
        : m_tag(tag), m_properties(std::move(properties)), m_point(point)
    {
    }

    Tsl::CString GetTag() override { return m_tag; }
    void SetTag(const Tsl::CString& tag) override
    {
        m_tag = tag;
        m_edits.Touch();
    }
    void SetMCID(std::int32_t mcid) override;
    std::int32_t GetMCID() override;
    Tsl::CPtr<Quillon::IPdfValue> GetProperties() override { return std::as_const(*this).GetProperties(); }
    Tsl::CPtr<Quillon::IPdfValue> GetProperties() const override { return m_properties; }
    void SetProperties(Quillon::IPdfValue* properties) override
    {
        m_properties = properties;
        m_edits.Touch();
    }
    bool IsPoint() override { return m_point; }
    void SetPoint(bool point) override
    {
        m_point = point;
        m_edits.Touch();
    }
    bool IsEqual(IMarkedContentItem* other) override;
    Tsl::CPtr<IMarkedContentItem> Clone() override;
    void Serialize(Tsl::CArchive& archive) override;

    // Every setter takes a new stamp (SetMCID only when the MCID changes);
    // a change made in the properties handed out counts too.
    std::int64_t GetEditStamp() const noexcept override;

    // The properties copied by entries made in the whole process, for the
    // tests: what a pass copies per sequence it writes.
    static std::int64_t GetPropertiesCopied() noexcept;

private:
    Tsl::CString m_tag;
    Tsl::CPtr<Quillon::IPdfValue> m_properties;
    bool m_point = false;
    Quillon::CEditStamp m_edits;
};

// A stack and its copies share their entries until one of them lets a
// caller reach an entry: the shared entries form a run, one node per entry
// linked towards the bottom, that nothing changes and nothing outside the
// stacks sees. A copy takes the run as it stands; an entry pushed or popped
// makes a new top for this stack alone. A call that hands out an entry
// (GetAt) or takes one from a caller first gives the stack a copy of each
// entry of its own, held in an array from then on, so that a change made
// through one stack never shows in another.
class CMarkedContentItems final : public IMarkedContentItems, public Quillon::IEditStamped {
public:
    CMarkedContentItems() = default;
    // The other stack's form key and a copy of each of its entries.
    explicit CMarkedContentItems(IMarkedContentItems& other);

    std::int32_t GetSize() const override;
    // Gives the stack entries of its own first (see above).
    IMarkedContentItem* GetAt(std::int32_t index) const override;
    std::int32_t GetFormStructParents() override { return m_formKey; }
    void SetFormStructParents(std::int32_t key) override
    {
        if (key != m_formKey)
            m_edits.Touch();
        m_formKey = key;
    }
    void InsertArrayAt(IMarkedContentItems* other, std::int32_t index) override;
    void InsertAt(Tsl::CPtr<IMarkedContentItem> entry, std::int32_t index) override;
    void DeleteAt(std::int32_t index) override;
    void DeleteAll() override;
    bool IsEqual(IMarkedContentItems* other) override;
    Tsl::CPtr<IMarkedContentItems> Clone() override;
    void Serialize(Tsl::CArchive& archive) override;

    // The latest change of the stack or of one of its entries.
    std::int64_t GetEditStamp() const noexcept override;

    // For a stack whose entries no caller is handed (the interpreter's own):
    // appends an entry made of the tag, a copy of the properties and the
    // flag, and answers it, held so that it is not freed and its address
    // taken again while the caller keeps it; to be compared by identity only.
    Tsl::CPtr<const IMarkedContentItem> Push(const Tsl::CString& tag, const Quillon::IPdfValue* properties, bool point);
    // As Push, the entry taking the properties themselves: those of a
    // content nothing else reads once the caller is done with it.
    void PushTaking(const Tsl::CString& tag, Tsl::CPtr<Quillon::IPdfValue> properties, bool point);
    // Whether the last entry is a point; false for an empty stack.
    bool IsLastPoint() const;
    // The index of the entry nearest the end that is the given object; -1
    // when there is none.
    std::int32_t FindLast(const IMarkedContentItem* entry) const;

    // The entries of a stack outermost first, read without taking copies of
    // them: borrowed, to be read only, while the stack stands unchanged.
    // Shared tells that they are a shared run, whose entries nothing ever
    // changes; a stack of another class is read through its GetAt, as
    // entries of its own.
    struct CReadEntries {
        std::vector<IMarkedContentItem*> entries;
        bool shared = false;
    };
    static CReadEntries Read(IMarkedContentItems& stack);
    // The same for the entries from the index on, each with its place in
    // the shared run (null for a stack of entries of its own, or of another
    // class): the place holds the run's node, so that one place stands for
    // the same entries below it as long as it is held. Read from the top
    // down, in steps of the entries read.
    struct CReadTop {
        std::vector<IMarkedContentItem*> entries;
        std::vector<std::shared_ptr<const void>> places;
        bool shared = false;
    };
    static CReadTop ReadFrom(IMarkedContentItems& stack, std::int32_t first);
    // The place of the entry at the index, found from the top down; null as
    // for ReadFrom.
    static std::shared_ptr<const void> PlaceOf(IMarkedContentItems& stack, std::int32_t index);
    // The entry the given number of places below the top (0: the top), read
    // without taking copies as Read does, in steps of the places passed;
    // null past the bottom.
    static IMarkedContentItem* EntryBelowTop(IMarkedContentItems& stack, std::int32_t below);
    // The entries the reads above have looked at in the whole process, for
    // the tests: a pass over the items that asks each stack for its top
    // entries does work in proportion to the items, whatever their depth.
    static std::int64_t GetEntriesRead() noexcept;

private:
    struct CRunNode {
        Tsl::CPtr<IMarkedContentItem> entry; // may be null, as an archive may hold
        std::shared_ptr<CRunNode> below;
        std::int32_t size = 0;   // the entries from the bottom up to this one
        std::int64_t stamp = 0;  // the latest edit stamp among them
        ~CRunNode();             // frees a run of any length without recursion
    };
    using CRun = std::shared_ptr<CRunNode>;

    static CRun Append(CRun below, Tsl::CPtr<IMarkedContentItem> entry);
    // Appends the entry to the run, or to the entries once they are the stack's own.
    void PushEntry(Tsl::CPtr<IMarkedContentItem> entry);
    // The entries outermost first, borrowed, read without copying them.
    std::vector<IMarkedContentItem*> ReadEntries() const;
    // From the run to entries of the stack's own (no change when not shared).
    void TakeOwnEntries() const;

    std::int32_t m_formKey = -1;
    // The entries are in the run while shared, else in the array; at most
    // one of the two holds any.
    mutable CRun m_run;
    mutable Tsl::CArray<Tsl::CPtr<IMarkedContentItem>> m_entries;
    // The run's stamp once its entries are the stack's own, so that taking
    // them never moves the stack's stamp.
    mutable std::int64_t m_takenStamp = 0;
    Quillon::CEditStamp m_edits;
};

// The one-byte flags of the archive forms of the high-level content: 0 or 1;
// any other byte read is the archive error.
void SerializeFlag(Tsl::CArchive& archive, bool& flag);

void RegisterMarkedContentClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
