#include "Varnet/Scan.h"

#include <algorithm>
#include <cstring>

namespace Varnet {

std::int32_t ScanTo(const unsigned char* bytes, std::int64_t length, const Tsl::CString& pattern)
{
    const auto n = static_cast<std::int64_t>(pattern.GetLength());
    if (!bytes || length <= 0 || n == 0 || n > length)
        return -1;
    const unsigned char* end = bytes + length;
    const unsigned char* found = std::search(bytes, end, pattern.GetBytes(), pattern.GetBytes() + n);
    if (found == end)
        return -1;
    return static_cast<std::int32_t>(found - bytes);
}

std::int32_t ScanBackTo(const unsigned char* bytes, std::int64_t length, const Tsl::CString& pattern)
{
    const auto n = static_cast<std::int64_t>(pattern.GetLength());
    if (!bytes || length <= 0 || n == 0 || n > length)
        return -1;
    const unsigned char* end = bytes + length;
    const unsigned char* found = std::find_end(bytes, end, pattern.GetBytes(), pattern.GetBytes() + n);
    if (found == end)
        return -1;
    return static_cast<std::int32_t>(found - bytes);
}

}  // namespace Varnet
