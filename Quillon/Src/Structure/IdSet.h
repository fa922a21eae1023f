// A set of the unique ids of dictionaries, held in one block of slots
// (open addressing): a pass over the elements of a page asks for and adds
// an id or two for each element with no allocation, and a set kept from
// one pass to the next keeps its block.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

namespace HighlevelContent {

class CIdSet {
public:
    bool Contains(std::int64_t id) const noexcept
    {
        if (id == Empty)
            return m_holdsEmpty;
        if (m_count == 0)
            return false;
        for (std::size_t at = SlotOf(id);; at = (at + 1) & m_mask) {
            const std::int64_t held = m_slots[at];
            if (held == id)
                return true;
            if (held == Empty)
                return false;
        }
    }
    // True when the id was not held yet.
    bool Insert(std::int64_t id)
    {
        if (id == Empty) {
            const bool added = !m_holdsEmpty;
            m_holdsEmpty = true;
            return added;
        }
        // At most half the slots taken.
        if (2 * (m_count + 1) > m_slots.size())
            Grow(2 * (m_count + 1));
        for (std::size_t at = SlotOf(id);; at = (at + 1) & m_mask) {
            std::int64_t& held = m_slots[at];
            if (held == id)
                return false;
            if (held == Empty) {
                held = id;
                ++m_count;
                return true;
            }
        }
    }
    // Room for the count of ids with no growth on the way.
    void Reserve(std::size_t count)
    {
        if (2 * count > m_slots.size())
            Grow(2 * count);
    }
    // Empty again; the block stays for the next use.
    void Clear() noexcept
    {
        if (m_count)
            std::fill(m_slots.begin(), m_slots.end(), Empty);
        m_count = 0;
        m_holdsEmpty = false;
    }
    std::size_t Size() const noexcept { return m_count + (m_holdsEmpty ? 1 : 0); }

private:
    static constexpr std::int64_t Empty = std::numeric_limits<std::int64_t>::min();

    std::size_t SlotOf(std::int64_t id) const noexcept
    {
        // Ids are mostly consecutive numbers: spread them over the slots.
        const std::uint64_t mixed = static_cast<std::uint64_t>(id) * 0x9E3779B97F4A7C15ULL;
        return static_cast<std::size_t>(mixed >> m_shift) & m_mask;
    }
    void Grow(std::size_t least)
    {
        std::size_t size = 16;
        unsigned bits = 4;
        while (size < least) {
            size *= 2;
            ++bits;
        }
        std::vector<std::int64_t> old(size, Empty);
        old.swap(m_slots);
        m_mask = size - 1;
        m_shift = 64 - bits;
        m_count = 0;
        for (const std::int64_t id : old) {
            if (id != Empty)
                Insert(id);
        }
    }

    std::vector<std::int64_t> m_slots;
    std::size_t m_mask = 0;
    unsigned m_shift = 63;
    std::size_t m_count = 0;
    bool m_holdsEmpty = false;
};

} // namespace HighlevelContent
