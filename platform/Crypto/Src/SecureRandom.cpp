/*
 * Passes the request on to the base library's system random source.
 */
#include "PdfCrypto/SecureRandom.h"

#include "Tsl/Random.h"

namespace PdfCrypto {

void GetRandomBytes(unsigned char* buffer, std::size_t length)
{
    Tsl::GetSystemRandomBytes(buffer, length);
}

} // namespace PdfCrypto
