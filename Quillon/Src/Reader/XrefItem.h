// The reader's record of where one object lies, and the table of them that
// the objects manager looks objects up in.
//
// The readers find one record per object number: from the cross-reference
// sections, where the newest section's entry wins, or from the repair, which
// finds one per object header. The objects manager asks the table for the
// record of a number when the object is first wanted; the table itself
// decides how it keeps the records (rows of a classic table are read from
// the file when asked for), so that opening a file makes nothing per object.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <span>

namespace Quillon {

struct CXrefItem {
    std::int32_t number = 0;
    // For an object inside an object stream: its index within that stream.
    std::int32_t generation = 0;
    // Offset of the object header relative to the header offset; for an object
    // inside an object stream: the number of that stream.
    std::int64_t offset = 0;
    bool compressed = false;
    // Set by the objects manager once it has made the object.
    bool published = false;
    // The section the record came from: 0 for the newest, higher for older ones.
    std::int32_t order = 0;
};

// One record per object number (at least 1), found on demand.
class CXrefItemTable : public virtual Tsl::IObject {
public:
    // The record of the number; false when the number has none.
    virtual bool Find(std::int32_t number, CXrefItem& item) const = 0;
    // The smallest number at or after `number` (the largest at or before it)
    // that may have a record; -1 when there is none. Numbers between are
    // known to have none, so walks over the table skip them.
    virtual std::int32_t NextCandidate(std::int32_t number) const = 0;
    virtual std::int32_t PreviousCandidate(std::int32_t number) const = 0;

    // The highest number that has a record; 0 when none has.
    std::int32_t GetHighestNumber() const;
    // Every record by ascending number.
    template <class TVisit> void ForEach(TVisit&& visit) const
    {
        FindFirst([&](const CXrefItem& item) {
            visit(item);
            return false;
        });
    }
    // The records by ascending number until `stop` returns true for one;
    // whether it did.
    template <class TStop> bool FindFirst(TStop&& stop) const
    {
        CXrefItem item;
        for (std::int32_t number = NextCandidate(1); number > 0; number = NextCandidate(number + 1)) {
            if (Find(number, item) && stop(item))
                return true;
            if (number == INT32_MAX)
                break;
        }
        return false;
    }

protected:
    ~CXrefItemTable() override = default;
};

// Records held as they are, sorted by number, one per number: the repair's,
// and those given by hand.
class CXrefItemList final : public CXrefItemTable {
public:
    // Keeps, per number of 1 or more, the record of the smallest order (the
    // first of them when orders are equal); the records need not be sorted.
    explicit CXrefItemList(std::span<const CXrefItem> items);

    bool Find(std::int32_t number, CXrefItem& item) const override;
    std::int32_t NextCandidate(std::int32_t number) const override;
    std::int32_t PreviousCandidate(std::int32_t number) const override;
    std::size_t GetSize() const noexcept { return m_items.GetSize(); }

private:
    ~CXrefItemList() override = default;
    Tsl::CArray<CXrefItem> m_items;
};

} // namespace Quillon
