// The library's built-in ICC profiles, made with Little CMS when the library
// is built (Quillon/Profiles/README.md).
#pragma once

#include <cstddef>
#include <cstdint>

namespace Quillon {

struct TBuiltinIccProfile {
    const unsigned char* Bytes;
    std::size_t Size;
    // The components of the profile's colour space: the stream's "N".
    std::int32_t Components;
};

// Kind 1 sRGB, 2 gray, 3 CMYK; any other kind gives no bytes.
TBuiltinIccProfile GetBuiltinIccProfile(std::int32_t kind);

} // namespace Quillon
