#include "Objects/Guid.h"

#include "Tsl/Random.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quillon {

namespace {

constexpr std::size_t GuidBytes = 16;
// The version nibble sits in the high half of Data3; 4 marks a random GUID.
constexpr std::uint16_t VersionMask = 0x0FFF;
constexpr std::uint16_t RandomVersion = 0x4000;
// The two high bits of Data4[0] hold the variant: binary 10.
constexpr std::uint8_t VariantMask = 0x3F;
constexpr std::uint8_t StandardVariant = 0x80;

} // namespace

Tsl::GUID CreateNewGuid()
{
    static_assert(sizeof(Tsl::GUID) == GuidBytes);
    std::uint8_t bytes[GuidBytes] = {};
    Tsl::GetSystemRandomBytes(bytes, GuidBytes);

    Tsl::GUID guid;
    std::memcpy(&guid.Data1, bytes, sizeof guid.Data1);
    std::memcpy(&guid.Data2, bytes + 4, sizeof guid.Data2);
    std::memcpy(&guid.Data3, bytes + 6, sizeof guid.Data3);
    std::memcpy(guid.Data4, bytes + 8, sizeof guid.Data4);
    guid.Data3 = static_cast<std::uint16_t>((guid.Data3 & VersionMask) | RandomVersion);
    guid.Data4[0] = static_cast<std::uint8_t>((guid.Data4[0] & VariantMask) | StandardVariant);
    return guid;
}

Tsl::CUnicodeString GuidToUnicodeString(const Tsl::GUID& guid)
{
    return Tsl::UnicodeStr(guid);
}

} // namespace Quillon
