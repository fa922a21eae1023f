// The handles of the objects of one document by unique id.
//
// A table of counted handles with open addressing: each slot is the
// object's address, with the low bits of its id in the bits that the
// alignment of an object leaves free, so that an object costs about a
// pointer and a half here (the table is kept at most four fifths full)
// rather than a node of a chained hash. A probe runs over neighbouring
// slots and reads an object only where the bits match: the objects of other
// ids, which lie anywhere in memory, are passed without a read. Iteration
// order is that of the slots, which follows no order of the ids.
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
        for (const std::uintptr_t slot : m_slots) {
            if (slot)
                visit(ObjectOf(slot));
        }
    }

private:
    // The bits of a slot that hold the tag: those an object's alignment
    // leaves zero in its address.
    static constexpr std::uintptr_t TagMask = alignof(CPdfObject) - 1;
    static_assert(TagMask >= 7, "an object's address leaves three bits for the tag");

    std::size_t SlotOf(std::int64_t uniqueId) const noexcept;
    static CPdfObject* ObjectOf(std::uintptr_t slot) noexcept
    {
        return reinterpret_cast<CPdfObject*>(slot & ~TagMask);
    }
    static std::int64_t KeyOf(std::uintptr_t slot) noexcept { return ObjectOf(slot)->CObjectUniqueId::Get(); }
    static std::uintptr_t TagOf(std::int64_t uniqueId) noexcept
    {
        return static_cast<std::uintptr_t>(uniqueId) & TagMask;
    }
    // The slot of the id, or that of the empty slot where its probe ends.
    std::size_t Find(std::int64_t uniqueId) const noexcept;
    void Grow();

    // A power of two long, or empty; 0 is an empty slot. Each held slot
    // counts a reference to its object.
    std::vector<std::uintptr_t> m_slots;
    std::size_t m_count = 0;
    int m_shift = 64;
};

} // namespace Quillon
