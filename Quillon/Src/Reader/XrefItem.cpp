/*
 * Supplies the search for the highest object number that works on any table, and a table held in
 * memory as a sorted list with one record per number. The list's constructor settles duplicates,
 * and its lookups are binary searches that depend on that order.
 */
#include "Reader/XrefItem.h"

#include <algorithm>

namespace Quillon {

// A candidate may turn out to have no record, so the search steps down until Find succeeds. It
// ends when PreviousCandidate returns a number below 1, and 0 means there are no objects.
std::int32_t CXrefItemTable::GetHighestNumber() const
{
    CXrefItem item;
    for (std::int32_t number = PreviousCandidate(INT32_MAX); number > 0; number = PreviousCandidate(number - 1)) {
        if (Find(number, item))
            return number;
    }
    return 0;
}

CXrefItemList::CXrefItemList(std::span<const CXrefItem> items)
{
    Tsl::CArray<CXrefItem> sorted;
    sorted.Append(items.data(), items.size());
    // Stable, so that records of one number stay in the order given.
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const CXrefItem& a, const CXrefItem& b) { return a.number < b.number; });
    for (std::size_t first = 0; first < sorted.GetSize();) {
        std::size_t best = first;
        std::size_t next = first + 1;
        for (; next < sorted.GetSize() && sorted[next].number == sorted[first].number; ++next) {
            // The smallest order wins, and the strict comparison leaves ties to the earlier
            // record: orders 2, 0, 0 select the second one.
            if (sorted[next].order < sorted[best].order)
                best = next;
        }
        // No object can have a number below 1.
        if (sorted[best].number >= 1) {
            m_items.Add(sorted[best]);
            m_items.GetLast().published = false;
        }
        first = next;
    }
}

bool CXrefItemList::Find(std::int32_t number, CXrefItem& item) const
{
    const CXrefItem* found = std::lower_bound(m_items.begin(), m_items.end(), number,
                                              [](const CXrefItem& a, std::int32_t n) { return a.number < n; });
    if (found == m_items.end() || found->number != number)
        return false;
    item = *found;
    return true;
}

std::int32_t CXrefItemList::NextCandidate(std::int32_t number) const
{
    const CXrefItem* found = std::lower_bound(m_items.begin(), m_items.end(), number,
                                              [](const CXrefItem& a, std::int32_t n) { return a.number < n; });
    // Each number in the list has a record, so Find succeeds for any candidate returned here.
    return found == m_items.end() ? -1 : found->number;
}

std::int32_t CXrefItemList::PreviousCandidate(std::int32_t number) const
{
    const CXrefItem* found = std::upper_bound(m_items.begin(), m_items.end(), number,
                                              [](std::int32_t n, const CXrefItem& a) { return n < a.number; });
    return found == m_items.begin() ? -1 : (found - 1)->number;
}

} // namespace Quillon
