// The clip-region storage of a high-level content: items put into a content
// have their clip region replaced by the storage's equal copy, so that items
// with equal clips hold one region object.
#pragma once

#include "Quillon/Export.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <unordered_map>

namespace HighlevelContent {

class QUILLON_API CClipStorage {
public:
    // Tolerance within which a region matches a stored one.
    static constexpr double MatchTolerance = 0.001;

    CClipStorage();
    ~CClipStorage();
    CClipStorage(const CClipStorage&) = delete;
    CClipStorage& operator=(const CClipStorage&) = delete;

    // The stored region equal to the argument, or a newly stored clone of it.
    // The storage keeps the reference; the pointer stays valid while the
    // storage holds the region. A null region is an internal error.
    //
    // A region is compared only with the stored regions that have both its
    // hash code and its interning key, so interning stays linear however many
    // distinct regions share a hash code.
    IClipRegion* Add(IClipRegion* region);
    // Releases every stored region.
    void Clear();

    std::int32_t GetSize() const { return static_cast<std::int32_t>(m_regions.GetSize()); }
    // How many stored regions the adds have compared; the most keys one
    // bucket of the key table holds (an add looks over its key's bucket).
    std::int64_t GetComparisons() const noexcept { return m_comparisons; }
    std::int64_t GetLongestKeyBucket() const;
    IClipRegion* GetAt(std::int32_t index) const { return m_regions[static_cast<std::size_t>(index)].Get(); }

private:
    struct CKey {
        std::int32_t HashCode;
        std::uint64_t InterningKey;
        bool operator==(const CKey&) const = default;
    };
    struct CKeyHash {
        std::size_t operator()(const CKey& key) const noexcept;
    };

    Tsl::CArray<Tsl::CPtr<IClipRegion>> m_regions;
    // For each key, the indices of the stored regions that have it.
    std::unordered_multimap<CKey, std::size_t, CKeyHash> m_byKey;
    // The region added last, its key then and the stored region it gave:
    // the items under one clip bring the same region one after the other,
    // which is not compared path by path again while its key stays.
    Tsl::CPtr<IClipRegion> m_lastAdded;
    CKey m_lastKey{0, 0};
    IClipRegion* m_lastStored = nullptr;
    std::int64_t m_comparisons = 0;
};

} // namespace HighlevelContent
