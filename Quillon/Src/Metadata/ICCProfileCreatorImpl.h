// The ICC profile creator ("Sendara.Quillon.ICCProfileCreator"): writes a
// custom profile or one of the built-in profiles into an ICC profile
// stream's data and sets the stream's "N".
//
// The data written is exactly the profile's bytes; "N" is always the number
// of components of the profile's colour space, so a custom profile is
// checked when it is set: one whose header does not read as ICC, or whose
// colour space has another number of components than the one given, is
// refused.
#pragma once

#include "Quillon/Metadata.h"
#include "Tsl/Exception.h"

#include <cstdint>
#include <vector>

namespace Quillon {

extern const Tsl::CMessage MSG_QUILLON_INVALID_ICC_PROFILE;

class QUILLON_API CIICCProfileCreatorImpl final : public IICCProfileCreator {
public:
    CIICCProfileCreatorImpl() = default;

    std::int32_t GetProfileKind() override { return m_kind; }
    void SetProfileKind(std::int32_t kind) override { m_kind = kind; }
    bool GetProfile(std::vector<unsigned char>& profile, std::int32_t& components) override;
    void SetProfile(const std::vector<unsigned char>& profile, std::int32_t components) override;
    // A kind not set or outside 0 to 3, a custom kind without a profile and
    // an item without a stream object are internal errors raised before the
    // stream is touched.
    void WriteProfile(AutoTypified::ITypifiedItem* profileStream) override;

    // The components of an ICC profile's colour space; 0 when the bytes do
    // not read as an ICC profile.
    static std::int32_t GetProfileComponents(const unsigned char* bytes, std::size_t size);

private:
    ~CIICCProfileCreatorImpl() override = default;

    std::int32_t m_kind = ICCProfileNotSet;
    std::vector<unsigned char> m_profile;
    std::int32_t m_components = -1;
};

} // namespace Quillon
