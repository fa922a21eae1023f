// A running message digest.
#pragma once

#include "Tsl/Object.h"

#include <cstddef>
#include <vector>

namespace PdfCrypto {

class IHashAlgorithm : public virtual Tsl::IObject {
public:
    // Length of the digest in bytes.
    virtual std::size_t GetHashSize() const = 0;
    // Adds data; `bytes` may be null when the length is 0.
    virtual void Update(const void* bytes, std::size_t length) = 0;
    // The digest of all data added since creation or the last Reset; the
    // running digest is not disturbed, so more data may follow.
    virtual void GetHash(std::vector<unsigned char>& hash) const = 0;
    // Starts a new digest.
    virtual void Reset() = 0;

protected:
    ~IHashAlgorithm() override = default;
};

} // namespace PdfCrypto
