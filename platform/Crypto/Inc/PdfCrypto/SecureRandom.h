// Random bytes from the system's cryptographically secure source.
#pragma once

#include <cstddef>

namespace PdfCrypto {

// Fills the buffer from getrandom; a failure of the system call raises the
// base library's system error.
void GetRandomBytes(unsigned char* buffer, std::size_t length);

} // namespace PdfCrypto
