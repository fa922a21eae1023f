// Wipes a buffer of key material when the scope that uses it ends, also when
// an error leaves the scope.
#pragma once

#include "PdfCrypto/SecureWipe.h"

#include <vector>

namespace PdfCrypto {

class CWipeGuard {
public:
    explicit CWipeGuard(std::vector<unsigned char>& bytes) noexcept : m_bytes(bytes) {}
    CWipeGuard(const CWipeGuard&) = delete;
    CWipeGuard& operator=(const CWipeGuard&) = delete;
    ~CWipeGuard() { SecureWipe(m_bytes); }

private:
    std::vector<unsigned char>& m_bytes;
};

} // namespace PdfCrypto
