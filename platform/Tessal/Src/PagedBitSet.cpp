/*
 * Stores a fixed range of bits in pages that are allocated when a bit in them is first set and
 * freed when their last bit is cleared. m_pages is a table with one slot per page, null where the
 * page has no set bits, and it exists only while m_pageCount is above zero. Memory goes back to
 * the manager it came from, so m_manager may change only when no page is held.
 */
#include "Tsl/PagedBitSet.h"

#include "Tsl/ContainerMemory.h"
#include "Tsl/Object.h"

#include <algorithm>
#include <bit>
#include <utility>

namespace Tsl {

CPagedBitSet::CPagedBitSet(std::uint32_t bitCount, std::uint32_t pageBits)
    : m_manager(&GetCurrentMemoryManager()), m_bitCount(bitCount), m_pageBits(pageBits)
{
    if (pageBits == 0 || pageBits % WORD_BITS != 0)
        TSL_INTERNAL_ERROR();
    // Rounds up in 64 bits, since the sum could overflow 32. With pages of 1024 bits, 65536 bits
    // need 64 slots and 65537 need 65.
    m_pageSlots = static_cast<std::uint32_t>((static_cast<std::uint64_t>(bitCount) + pageBits - 1) / pageBits);
}

// Allocates from the manager current on this thread, which may differ from the one the other set
// uses.
CPagedBitSet::CPagedBitSet(const CPagedBitSet& other)
    : m_manager(&GetCurrentMemoryManager()), m_bitCount(other.m_bitCount), m_pageBits(other.m_pageBits),
      m_pageSlots(other.m_pageSlots)
{
    CopyPagesOf(other);
}

CPagedBitSet::CPagedBitSet(CPagedBitSet&& other) noexcept : m_manager(other.m_manager)
{
    TakeFrom(other);
}

CPagedBitSet& CPagedBitSet::operator=(const CPagedBitSet& other)
{
    if (this != &other) {
        // Frees the old pages while m_pageSlots still describes their table. If copying then
        // fails, this set is left empty with the new shape.
        ClearAll();
        m_bitCount = other.m_bitCount;
        m_pageBits = other.m_pageBits;
        m_pageSlots = other.m_pageSlots;
        CopyPagesOf(other);
    }
    return *this;
}

CPagedBitSet& CPagedBitSet::operator=(CPagedBitSet&& other) noexcept
{
    if (this != &other) {
        // Must come before the manager changes, because the old pages belong to the old one.
        ClearAll();
        m_manager = other.m_manager;
        TakeFrom(other);
    }
    return *this;
}

CPagedBitSet::~CPagedBitSet()
{
    ClearAll();
}

void CPagedBitSet::CheckIndex(std::uint32_t index) const
{
    if (index >= m_bitCount)
        TSL_INTERNAL_ERROR();
}

void CPagedBitSet::Set(std::uint32_t index)
{
    CheckIndex(index);
    if (!m_pages) {
        m_pages = Detail::AllocateElements<Word*>(*m_manager, m_pageSlots);
        std::fill_n(m_pages, m_pageSlots, nullptr);
    }
    // With pages of 1024 bits, index 1500 falls in page 1 at bit 476.
    const std::uint32_t page = index / m_pageBits;
    const std::uint32_t bit = index % m_pageBits;
    Word*& words = m_pages[page];
    if (!words) {
        const std::uint32_t wordsPerPage = m_pageBits / WORD_BITS;
        try {
            words = Detail::AllocateElements<Word>(*m_manager, wordsPerPage);
        } catch (...) {
            // If the table was created for this very bit, it is freed again, so that a table
            // without pages does not remain.
            if (m_pageCount == 0) {
                m_manager->Free(m_pages);
                m_pages = nullptr;
            }
            throw;
        }
        std::fill_n(words, wordsPerPage, Word{0});
        ++m_pageCount;
    }
    words[bit / WORD_BITS] |= Word{1} << (bit % WORD_BITS);
}

void CPagedBitSet::Clear(std::uint32_t index)
{
    CheckIndex(index);
    if (!m_pages)
        return;
    const std::uint32_t page = index / m_pageBits;
    const std::uint32_t bit = index % m_pageBits;
    Word* words = m_pages[page];
    if (!words)
        return;
    words[bit / WORD_BITS] &= ~(Word{1} << (bit % WORD_BITS));
    // Each clear scans its page to see whether it became empty, which keeps pages without set bits
    // from piling up.
    if (std::all_of(words, words + m_pageBits / WORD_BITS, [](Word w) { return w == 0; }))
        FreePage(page);
}

bool CPagedBitSet::Test(std::uint32_t index) const
{
    CheckIndex(index);
    if (!m_pages)
        return false;
    const std::uint32_t bit = index % m_pageBits;
    const Word* words = m_pages[index / m_pageBits];
    return words && (words[bit / WORD_BITS] >> (bit % WORD_BITS) & 1) != 0;
}

void CPagedBitSet::FreePage(std::uint32_t page) noexcept
{
    m_manager->Free(std::exchange(m_pages[page], nullptr));
    if (--m_pageCount == 0) {
        m_manager->Free(m_pages);
        m_pages = nullptr;
    }
}

void CPagedBitSet::ClearAll() noexcept
{
    if (!m_pages)
        return;
    // Empty slots are passed to Free as null, so a memory manager has to accept that.
    for (std::uint32_t page = 0; page < m_pageSlots; ++page)
        m_manager->Free(m_pages[page]);
    m_manager->Free(m_pages);
    m_pages = nullptr;
    m_pageCount = 0;
}

std::size_t CPagedBitSet::CountSet() const noexcept
{
    if (!m_pages)
        return 0;
    std::size_t count = 0;
    const std::uint32_t wordsPerPage = m_pageBits / WORD_BITS;
    for (std::uint32_t page = 0; page < m_pageSlots; ++page) {
        if (const Word* words = m_pages[page]) {
            for (std::uint32_t w = 0; w < wordsPerPage; ++w)
                count += static_cast<std::size_t>(std::popcount(words[w]));
        }
    }
    return count;
}

// This set has the shape of the other and holds no page.
void CPagedBitSet::CopyPagesOf(const CPagedBitSet& other)
{
    if (!other.m_pages)
        return;
    const std::uint32_t wordsPerPage = m_pageBits / WORD_BITS;
    m_pages = Detail::AllocateElements<Word*>(*m_manager, m_pageSlots);
    // The slots must be null before the first page is allocated, as ClearAll walks all of them if
    // a later allocation throws.
    std::fill_n(m_pages, m_pageSlots, nullptr);
    try {
        for (std::uint32_t page = 0; page < m_pageSlots; ++page) {
            if (const Word* words = other.m_pages[page]) {
                m_pages[page] = Detail::AllocateElements<Word>(*m_manager, wordsPerPage);
                ++m_pageCount;
                std::copy_n(words, wordsPerPage, m_pages[page]);
            }
        }
    } catch (...) {
        ClearAll();
        throw;
    }
}

// Expects this set to hold no pages, since the old pointer is overwritten. The other set keeps its
// shape and manager and is left empty but usable.
void CPagedBitSet::TakeFrom(CPagedBitSet& other) noexcept
{
    m_bitCount = other.m_bitCount;
    m_pageBits = other.m_pageBits;
    m_pageSlots = other.m_pageSlots;
    m_pageCount = std::exchange(other.m_pageCount, 0);
    m_pages = std::exchange(other.m_pages, nullptr);
}

// Page sizes may differ, as only the set bits are compared. Equal bit counts guarantee that each
// index from a is valid in b, so Test cannot throw out of this noexcept function.
bool operator==(const CPagedBitSet& a, const CPagedBitSet& b) noexcept
{
    if (a.m_bitCount != b.m_bitCount || a.CountSet() != b.CountSet())
        return false;
    bool equal = true;
    // With equal counts, finding each bit of a in b is enough: {1, 2} and {1, 3} both count 2, but
    // 2 is missing from the second. The walk goes on after a mismatch but skips further tests.
    a.ForEachSet([&](std::uint32_t index) { equal = equal && b.Test(index); });
    return equal;
}

} // namespace Tsl
