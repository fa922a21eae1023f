// What an ICC profile says of itself, read through Little CMS.
//
// The bytes are outside input: a profile that Little CMS does not open, or
// whose header does not describe a colour space, gives false.
#pragma once

#include "Image/Export.h"

#include <cstddef>
#include <cstdint>

namespace Image {

struct TIccProfileInfo {
    // The four-character signatures of the header: device class ('mntr',
    // 'prtr', 'scnr', ...), data colour space ('RGB ', 'GRAY', 'CMYK', ...)
    // and connection space ('XYZ ', 'Lab ').
    std::uint32_t DeviceClass = 0;
    std::uint32_t ColourSpace = 0;
    std::uint32_t ConnectionSpace = 0;
    // The components of the data colour space.
    std::int32_t Components = 0;
    // The version of the header, 2.1 as 0x02100000.
    std::uint32_t Version = 0;
};

IMAGE_API bool ReadIccProfileInfo(const void* bytes, std::size_t size, TIccProfileInfo& info);

} // namespace Image
