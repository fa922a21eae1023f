// A set of UTF-16 code units (0..0xFFFF).
#pragma once

#include "Tsl/PagedBitSet.h"

#include <cstddef>
#include <cstdint>

namespace Tsl {

class CUnicodeSet {
public:
    static constexpr std::uint32_t UnitCount = 0x10000;

    CUnicodeSet() : m_bits(UnitCount) {}

    void Add(char16_t unit) { m_bits.Set(unit); }
    void Remove(char16_t unit) { m_bits.Clear(unit); }
    bool Contains(char16_t unit) const { return m_bits.Test(unit); }
    void RemoveAll() noexcept { m_bits.ClearAll(); }
    bool IsEmpty() const noexcept { return m_bits.IsEmpty(); }
    std::size_t GetCount() const noexcept { return m_bits.CountSet(); }
    // Calls f(unit) for every unit of the set, in increasing order.
    template <class F> void ForEach(F&& f) const
    {
        m_bits.ForEachSet([&](std::uint32_t index) { f(static_cast<char16_t>(index)); });
    }
    friend bool operator==(const CUnicodeSet& a, const CUnicodeSet& b) noexcept { return a.m_bits == b.m_bits; }

private:
    CPagedBitSet m_bits;
};

} // namespace Tsl
