#include "Tsl/Random.h"

#include "Tsl/Exception.h"
#include "Tsl/Object.h"

#include <cerrno>
#include <sys/random.h>

namespace Tsl {

void GetSystemRandomBytes(void* buffer, std::size_t length)
{
    if (!buffer && length)
        TSL_INTERNAL_ERROR();
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        // Large requests may be served in parts, and a signal may interrupt one.
        ssize_t got = ::getrandom(bytes + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            GenerateCheckLastError();
        }
        done += static_cast<std::size_t>(got);
    }
}

} // namespace Tsl
