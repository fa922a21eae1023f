/*
 * Splits an id into a page index and a bit offset, then tests or changes that bit. Add, Contains
 * and Remove share FindPage, which updates the remembered page even for const calls, so concurrent
 * readers need outside locking. Remove leaves emptied pages in the map; RemoveAll drops them.
 */
#include "Objects/ObjectIdSet.h"

namespace Quillon {

// Adding 1 before negating keeps the lowest int64 value from overflowing: -4096 gives page -1,
// -4097 gives page -2.
std::int64_t CObjectIdSet::PageOf(std::int64_t id) noexcept
{
    // Rounded down, so that negative ids have pages of their own.
    return id >= 0 ? id / PageBits : -((-(id + 1)) / PageBits) - 1;
}

CObjectIdSet::TPage* CObjectIdSet::FindPage(std::int64_t pageIndex, bool make)
{
    // The pointer tells whether a page is remembered, since 0 is also a real page index.
    if (m_lastPage && m_lastIndex == pageIndex)
        return m_lastPage;
    auto found = m_pages.find(pageIndex);
    if (found == m_pages.end()) {
        if (!make)
            return nullptr;
        found = m_pages.emplace(pageIndex, TPage{}).first;
    }
    m_lastIndex = pageIndex;
    m_lastPage = &found->second;
    return m_lastPage;
}

const CObjectIdSet::TPage* CObjectIdSet::FindPage(std::int64_t pageIndex) const
{
    return const_cast<CObjectIdSet*>(this)->FindPage(pageIndex, false);
}

bool CObjectIdSet::Add(std::int64_t id)
{
    const std::int64_t pageIndex = PageOf(id);
    TPage& page = *FindPage(pageIndex, true);
    // Never negative: id -1 is bit 4095 of page -1, the top bit of word 63.
    const std::int64_t bit = id - pageIndex * PageBits;
    std::uint64_t& word = page[static_cast<std::size_t>(bit / WordBits)];
    const std::uint64_t mask = std::uint64_t{1} << (bit % WordBits);
    if (word & mask)
        return false;
    word |= mask;
    ++m_count;
    return true;
}

bool CObjectIdSet::Contains(std::int64_t id) const
{
    const std::int64_t pageIndex = PageOf(id);
    const TPage* page = FindPage(pageIndex);
    const std::int64_t bit = id - pageIndex * PageBits;
    return page && ((*page)[static_cast<std::size_t>(bit / WordBits)] >> (bit % WordBits) & 1) != 0;
}

bool CObjectIdSet::Remove(std::int64_t id)
{
    const std::int64_t pageIndex = PageOf(id);
    TPage* page = FindPage(pageIndex, false);
    if (!page)
        return false;
    const std::int64_t bit = id - pageIndex * PageBits;
    std::uint64_t& word = (*page)[static_cast<std::size_t>(bit / WordBits)];
    const std::uint64_t mask = std::uint64_t{1} << (bit % WordBits);
    if (!(word & mask))
        return false;
    word &= ~mask;
    --m_count;
    return true;
}

void CObjectIdSet::RemoveAll()
{
    m_pages.clear();
    m_count = 0;
    // Clearing the map destroyed the remembered page, so the pointer must go too.
    m_lastPage = nullptr;
}

} // namespace Quillon
