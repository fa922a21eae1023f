// SHA-256, SHA-384 and SHA-512 over nettle.
#pragma once

#include "PdfCrypto/IAlgorithmFactory.h"
#include "PdfCrypto/IHashAlgorithm.h"

#include <nettle/sha2.h>

namespace PdfCrypto {

class CSha2Algorithm : public IHashAlgorithm {
public:
    // One of HAI_SHA256, HAI_SHA384 and HAI_SHA512; another is an internal error.
    explicit CSha2Algorithm(int identifier);

    std::size_t GetHashSize() const override;
    void Update(const void* bytes, std::size_t length) override;
    void GetHash(std::vector<unsigned char>& hash) const override;
    void Reset() override;

protected:
    ~CSha2Algorithm() override;

private:
    // SHA-384 runs on the SHA-512 context.
    struct CContexts {
        sha256_ctx sha256;
        sha512_ctx sha512;
    };

    int m_identifier;
    CContexts m_contexts{};
};

} // namespace PdfCrypto
