// Byte arrays of the object model.
#pragma once

#include "Base/PdfCompactBytes.h"
#include "Tsl/Array.h"

#include <cstdint>

namespace Quillon {

using BYTE = std::uint8_t;

// A plain byte array.
using CByteArray = Tsl::CArray<BYTE>;
// The bytes of a string value: up to 32 bytes need no buffer of their own.
constexpr std::size_t StringInlineBytes = 32;
using CStringBytes = Tsl::CFastArray<BYTE, StringInlineBytes>;
// The bytes of a name value: up to 15 bytes need no block of their own.
using CNameBytes = CPdfCompactBytes;

} // namespace Quillon
