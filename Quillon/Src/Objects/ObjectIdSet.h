// A set of unique ids kept as bits.
//
// The ids that one document hands out to its objects come from one counter
// and lie close together, so a walk over a large file records each object
// it reaches in one bit of a page of ids rather than in a node of a hash
// table. Pages are made when an id of theirs is added and found by hash; the
// last page used is remembered, as walks add ids in runs. Iteration runs by
// ascending id.
#pragma once

#include "Quillon/Export.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Quillon {

class QUILLON_API CObjectIdSet {
public:
    CObjectIdSet() = default;
    CObjectIdSet(const CObjectIdSet&) = delete;
    CObjectIdSet& operator=(const CObjectIdSet&) = delete;

    // True when the id was not there before.
    bool Add(std::int64_t id);
    bool Contains(std::int64_t id) const;
    // False when the id was absent.
    bool Remove(std::int64_t id);
    std::size_t GetCount() const noexcept { return m_count; }
    bool IsEmpty() const noexcept { return m_count == 0; }
    void RemoveAll();

    // Calls visit(id) for every id, by ascending id.
    template <class TVisit> void ForEach(TVisit&& visit) const
    {
        std::vector<std::int64_t> order;
        order.reserve(m_pages.size());
        for (const auto& entry : m_pages)
            order.push_back(entry.first);
        std::sort(order.begin(), order.end());
        for (const std::int64_t pageIndex : order) {
            const TPage& page = m_pages.find(pageIndex)->second;
            for (std::size_t word = 0; word < page.size(); ++word) {
                for (std::uint64_t bits = page[word]; bits != 0; bits &= bits - 1) {
                    const auto bit = static_cast<std::int64_t>(__builtin_ctzll(bits));
                    visit(pageIndex * PageBits + static_cast<std::int64_t>(word) * WordBits + bit);
                }
            }
        }
    }

private:
    static constexpr std::int64_t PageBits = 4096;
    static constexpr std::int64_t WordBits = 64;
    using TPage = std::array<std::uint64_t, PageBits / WordBits>;

    // The page of the id, made when asked to.
    TPage* FindPage(std::int64_t pageIndex, bool make);
    const TPage* FindPage(std::int64_t pageIndex) const;
    static std::int64_t PageOf(std::int64_t id) noexcept;

    std::unordered_map<std::int64_t, TPage> m_pages;
    std::size_t m_count = 0;
    // The page of the last id looked at, or null; pages never move in the map.
    mutable std::int64_t m_lastIndex = 0;
    mutable TPage* m_lastPage = nullptr;
};

} // namespace Quillon
