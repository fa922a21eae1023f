/*
 * Keeps a private set of fixed size and converts it to a packed bit string, highest bit first.
 * Sets pass in and out through CopySet, so a caller's set may have another size; WriteCIDSet hands
 * the bytes of MakeCIDSetBytes to the stream.
 */
#include "Metadata/CIDSetProcessorImpl.h"

#include "Tsl/Object.h"

namespace Quillon {

namespace {

void CopySet(const Tsl::CPagedBitSet& source, Tsl::CPagedBitSet& target)
{
    target.ClearAll();
    const std::uint32_t limit = target.GetBitCount();
    source.ForEachSet([&](std::uint32_t cid) {
        if (cid < limit)
            target.Set(cid);
    });
}

} // namespace

void CCIDSetProcessorImpl::SetCIDSet(const Tsl::CPagedBitSet& set)
{
    Tsl::CPagedBitSet copy(CIDCount, PageBits);
    CopySet(set, copy);
    m_set = std::move(copy);
}

void CCIDSetProcessorImpl::GetCIDSet(Tsl::CPagedBitSet& set)
{
    if (set.GetBitCount() < CIDCount)
        set = Tsl::CPagedBitSet(CIDCount, PageBits);
    CopySet(m_set, set);
}

std::vector<unsigned char> CCIDSetProcessorImpl::MakeCIDSetBytes() const
{
    std::int64_t highest = -1;
    // Keeps the last CID visited, so this relies on ForEachSet going in ascending order.
    m_set.ForEachSet([&](std::uint32_t cid) { highest = cid; });
    std::vector<unsigned char> bytes(static_cast<std::size_t>(highest < 0 ? 1 : highest / 8 + 1), 0);
    // CID 10 goes to byte 1 as 0x80 >> 2 = 0x20; if it is the highest, two bytes result.
    m_set.ForEachSet([&](std::uint32_t cid) { bytes[cid / 8] |= static_cast<unsigned char>(0x80u >> (cid % 8)); });
    return bytes;
}

void CCIDSetProcessorImpl::WriteCIDSet(AutoTypified::ITypifiedStream* stream)
{
    if (!stream)
        TSL_INTERNAL_ERROR();
    const std::vector<unsigned char> bytes = MakeCIDSetBytes();
    stream->Write(bytes.data(), static_cast<std::int32_t>(bytes.size()));
}

} // namespace Quillon
