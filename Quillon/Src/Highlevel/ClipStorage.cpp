// The clip-region storage of a high-level content.
#include "Highlevel/ClipStorage.h"

#include "Highlevel/ClipPathImpl.h"

#include <algorithm>

namespace HighlevelContent {

// The hash code passes through an unsigned 32-bit type, so a negative one is not sign-extended: -1
// enters the mix as 0xFFFFFFFF, with the upper half zero.
std::size_t CClipStorage::CKeyHash::operator()(const CKey& key) const noexcept
{
    return static_cast<std::size_t>(ClipMath::MixKey(key.InterningKey, static_cast<std::uint32_t>(key.HashCode)));
}

CClipStorage::CClipStorage() = default;
CClipStorage::~CClipStorage() = default;

IClipRegion* CClipStorage::Add(IClipRegion* region)
{
    TSL_CHECK_INTERNAL(region != nullptr);
    const CKey key{region->GetHashCode(), region->GetInterningKey()};
    // The pointer alone is not enough: a region changed in place since its last add has another
    // key and must go through the lookup again.
    if (region == m_lastAdded.Get() && key == m_lastKey)
        return m_lastStored;
    IClipRegion* found = nullptr;
    const auto [first, last] = m_byKey.equal_range(key);
    for (auto it = first; it != last && !found; ++it) {
        ++m_comparisons;
        IClipRegion* stored = m_regions[it->second].Get();
        if (region->IsEqual(stored, MatchTolerance))
            found = stored;
    }
    if (!found) {
        Tsl::CPtr<IClipRegion> clone = region->Clone();
        const std::size_t index = m_regions.Add(clone);
        // The table holds indices, which stay right because regions are only appended until Clear
        // empties both containers.
        m_byKey.emplace(key, index);
        found = clone.Get();
    }
    // Holding a reference keeps this address from being reused by a new region, which the pointer
    // comparison would mistake for the old one.
    m_lastAdded = region;
    m_lastKey = key;
    m_lastStored = found;
    return found;
}

std::int64_t CClipStorage::GetLongestKeyBucket() const
{
    std::size_t longest = 0;
    for (std::size_t bucket = 0; bucket < m_byKey.bucket_count(); ++bucket)
        longest = std::max(longest, m_byKey.bucket_size(bucket));
    return static_cast<std::int64_t>(longest);
}

void CClipStorage::Clear()
{
    m_lastAdded = nullptr;
    m_lastStored = nullptr;
    m_byKey.clear();
    m_regions.RemoveAll();
}

} // namespace HighlevelContent
