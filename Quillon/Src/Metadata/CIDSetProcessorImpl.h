// The CIDSet processor ("Sendara.Quillon.CIDSetProcessor"): holds a set of
// CIDs 0 to 65535 and writes it as a CIDSet stream's bit string.
#pragma once

#include "Quillon/Metadata.h"
#include "Quillon/TypifiedValues.h"

#include <vector>

namespace Quillon {

class QUILLON_API CCIDSetProcessorImpl final : public ICIDSetProcessor {
public:
    static constexpr std::uint32_t CIDCount = 65536;
    static constexpr std::uint32_t PageBits = 256;

    CCIDSetProcessorImpl() : m_set(CIDCount, PageBits) {}

    // CIDs the caller's set holds beyond 65535 are not kept.
    void SetCIDSet(const Tsl::CPagedBitSet& set) override;
    void GetCIDSet(Tsl::CPagedBitSet& set) override;
    void WriteCIDSet(AutoTypified::ITypifiedStream* stream) override;

    // The bytes WriteCIDSet writes: (highest CID / 8) + 1 of them, one zero
    // byte for an empty set.
    std::vector<unsigned char> MakeCIDSetBytes() const;

private:
    ~CCIDSetProcessorImpl() override = default;

    Tsl::CPagedBitSet m_set;
};

} // namespace Quillon
