#include "PdfCrypto/SecureRandom.h"

#include "Tsl/Exception.h"

#include <cerrno>
#include <sys/random.h>

namespace PdfCrypto {

void GetRandomBytes(unsigned char* buffer, std::size_t length)
{
    if (!buffer && length)
        TSL_INTERNAL_ERROR();
    std::size_t done = 0;
    while (done < length) {
        // Large requests may be served in parts, and a signal may interrupt one.
        ssize_t got = getrandom(buffer + done, length - done, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            Tsl::GenerateCheckLastError();
        }
        done += static_cast<std::size_t>(got);
    }
}

} // namespace PdfCrypto
