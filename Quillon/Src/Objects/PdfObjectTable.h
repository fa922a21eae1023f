// The handles of the objects of one document by unique id.
//
// A table of counted handles with open addressing: each slot is the handle
// itself, the key is read from the handle, so that an object costs about a
// pointer and a half here (the table is kept at most four fifths full)
// rather than a node of a chained hash. Beside each slot are the low 32 bits
// of its key: a probe passes the slots of other ids without reading their
// objects, which lie anywhere in memory. Iteration order is that of the
// slots, which follows no order of the ids.
#pragma once

#include "Objects/PdfObject.h"
#include "Quillon/Export.h"
#include "Tsl/Object.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quillon {

class QUILLON_API CPdfObjectTable {
public:
    CPdfObjectTable() = default;
    ~CPdfObjectTable();
    CPdfObjectTable(const CPdfObjectTable&) = delete;
    CPdfObjectTable& operator=(const CPdfObjectTable&) = delete;

    // The object of the unique id, or null.
    CPdfObject* Lookup(std::int64_t uniqueId) const noexcept;
    bool Contains(std::int64_t uniqueId) const noexcept { return Lookup(uniqueId) != nullptr; }
    // Holds the object under its unique id; an object of that id held
    // already is an internal error.
    void Add(CPdfObject* object);
    // Lets go of the object of the id; false when there is none.
    bool Remove(std::int64_t uniqueId);
    std::size_t GetCount() const noexcept { return m_count; }
    // Lets go of the handles in the order of their ids, which is the order
    // they were made in: freed in the order of the slots, a million objects
    // and their contents would leave the allocator scattered free blocks to
    // merge, at several times the cost.
    void RemoveAll();

    // Calls visit(CPdfObject*) for every object held; the table must not
    // change meanwhile.
    template <class TVisit> void ForEach(TVisit&& visit) const
    {
        for (const Tsl::CPtr<CPdfObject>& slot : m_slots) {
            if (slot)
                visit(slot.Get());
        }
    }

private:
    std::size_t SlotOf(std::int64_t uniqueId) const noexcept;
    static std::int64_t KeyOf(const Tsl::CPtr<CPdfObject>& slot) noexcept { return slot.Get()->CObjectUniqueId::Get(); }
    static std::uint32_t TagOf(std::int64_t uniqueId) noexcept { return static_cast<std::uint32_t>(uniqueId); }
    // The slot of the id, or that of the empty slot where its probe ends.
    std::size_t Find(std::int64_t uniqueId) const noexcept;
    void Grow();

    // A power of two long, or empty.
    std::vector<Tsl::CPtr<CPdfObject>> m_slots;
    // The tag of each held slot's key.
    std::vector<std::uint32_t> m_tags;
    std::size_t m_count = 0;
    int m_shift = 64;
};

} // namespace Quillon
