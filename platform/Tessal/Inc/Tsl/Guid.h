// Globally unique identifiers.
//
// The 16-byte identifier of the platform, handled by value. Its fields keep
// the classic layout (a 32-bit, two 16-bit and eight single-byte parts), so
// that its text reads the same everywhere.
#pragma once

#include "Tsl/Export.h"
#include "Tsl/String.h"

#include <cstdint>
#include <cstring>

namespace Tsl {

struct GUID {
    std::uint32_t Data1 = 0;
    std::uint16_t Data2 = 0;
    std::uint16_t Data3 = 0;
    std::uint8_t Data4[8] = {};

    friend bool operator==(const GUID& a, const GUID& b) noexcept
    {
        return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
               std::memcmp(a.Data4, b.Data4, sizeof a.Data4) == 0;
    }
};

// The text "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" with upper-case digits:
// Data1, Data2 and Data3 as numbers, then Data4 byte by byte.
TSL_API CString Str(const GUID& guid);
TSL_API CUnicodeString UnicodeStr(const GUID& guid);

} // namespace Tsl
