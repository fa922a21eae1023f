/*
 * Zeroes memory through explicit_bzero; a null buffer or zero length does nothing.
 */
#include "PdfCrypto/SecureWipe.h"

#include <string.h>

namespace PdfCrypto {

void SecureWipe(void* buffer, std::size_t length) noexcept
{
    if (buffer && length)
        explicit_bzero(buffer, length);
}

} // namespace PdfCrypto
