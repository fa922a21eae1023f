// A set of bit indices held in pages.
//
// CPagedBitSet(bitCount, pageBits) covers the indices 0..bitCount-1 in pages
// of pageBits bits (a positive multiple of 64; a page of 256 bits is a 32-byte
// block). A page exists only while it holds a set bit: a new set has no page,
// setting a bit makes its page, clearing the last bit of a page frees it. The
// table of pages is made with the first page and freed with the last, so an
// empty set holds no memory. Memory comes from the memory manager that was
// current when the set was made. An index outside the set is an internal
// error.
#pragma once

#include "Tsl/Export.h"
#include "Tsl/MemoryManager.h"

#include <bit>
#include <cstddef>
#include <cstdint>

namespace Tsl {

class TSL_API CPagedBitSet {
public:
    static constexpr std::uint32_t DEFAULT_PAGE_BITS = 256;

    explicit CPagedBitSet(std::uint32_t bitCount = 0, std::uint32_t pageBits = DEFAULT_PAGE_BITS);
    CPagedBitSet(const CPagedBitSet& other);
    CPagedBitSet(CPagedBitSet&& other) noexcept;
    CPagedBitSet& operator=(const CPagedBitSet& other);
    CPagedBitSet& operator=(CPagedBitSet&& other) noexcept;
    ~CPagedBitSet();

    void Set(std::uint32_t index);
    void Clear(std::uint32_t index);
    bool Test(std::uint32_t index) const;
    // Clears every bit and frees every page.
    void ClearAll() noexcept;

    std::uint32_t GetBitCount() const noexcept { return m_bitCount; }
    std::uint32_t GetPageBits() const noexcept { return m_pageBits; }
    // Pages held now.
    std::uint32_t GetPageCount() const noexcept { return m_pageCount; }
    bool IsEmpty() const noexcept { return m_pageCount == 0; }
    // Bits set.
    std::size_t CountSet() const noexcept;

    // Calls f(index) for every set bit, in increasing order.
    template <class F> void ForEachSet(F&& f) const
    {
        if (!m_pages)
            return;
        const std::uint32_t wordsPerPage = m_pageBits / WORD_BITS;
        for (std::uint32_t page = 0; page < m_pageSlots; ++page) {
            const Word* words = m_pages[page];
            if (!words)
                continue;
            for (std::uint32_t w = 0; w < wordsPerPage; ++w) {
                for (Word bits = words[w]; bits; bits &= bits - 1) {
                    const auto bit = static_cast<std::uint32_t>(std::countr_zero(bits));
                    f(page * m_pageBits + w * WORD_BITS + bit);
                }
            }
        }
    }

    // Equal when both cover the same indices and set the same bits (their
    // page sizes may differ).
    friend TSL_API bool operator==(const CPagedBitSet& a, const CPagedBitSet& b) noexcept;

private:
    using Word = std::uint64_t;
    static constexpr std::uint32_t WORD_BITS = 64;

    void CopyPagesOf(const CPagedBitSet& other);
    void TakeFrom(CPagedBitSet& other) noexcept;
    void FreePage(std::uint32_t page) noexcept;
    void CheckIndex(std::uint32_t index) const;

    IMemoryManager* m_manager;
    std::uint32_t m_bitCount;
    std::uint32_t m_pageBits;
    std::uint32_t m_pageSlots; // pages needed to cover every index
    std::uint32_t m_pageCount = 0;
    Word** m_pages = nullptr; // m_pageSlots entries, null where a page is absent
};

} // namespace Tsl
