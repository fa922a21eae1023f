// Byte scans over a buffer.
#pragma once

#include "Tsl/String.h"

#include <cstdint>

namespace Varnet {

// Offset of the first occurrence of the pattern lying wholly within the first
// `length` bytes; -1 when there is none.
std::int32_t ScanTo(const unsigned char* bytes, std::int64_t length, const Tsl::CString& pattern);
// Offset of the last such occurrence; -1 when there is none. Calling again with
// the offset found as the new length finds the next earlier occurrence.
std::int32_t ScanBackTo(const unsigned char* bytes, std::int64_t length, const Tsl::CString& pattern);

} // namespace Varnet
