/*
 * Computes SHA-2 digests, with the identifier given at construction choosing the nettle context
 * and functions in each method. SHA-384 and SHA-512 share a context and differ in their starting
 * values and digest length. The constructor ends in Reset, so data can be added at once.
 */
#include "Sha2Algorithm.h"

#include "NettleLibrary.h"
#include "PdfCrypto/SecureWipe.h"

namespace PdfCrypto {

CSha2Algorithm::CSha2Algorithm(int identifier) : m_identifier(identifier)
{
    // The other methods treat whatever is not SHA-256 or SHA-384 as SHA-512, so a foreign
    // identifier has to be refused here.
    if (identifier != HAI_SHA256 && identifier != HAI_SHA384 && identifier != HAI_SHA512)
        TSL_INTERNAL_ERROR();
    Reset();
}

CSha2Algorithm::~CSha2Algorithm()
{
    SecureWipeObject(m_contexts);
}

std::size_t CSha2Algorithm::GetHashSize() const
{
    switch (m_identifier) {
    case HAI_SHA256:
        return SHA256_DIGEST_SIZE;
    case HAI_SHA384:
        return SHA384_DIGEST_SIZE;
    default:
        return SHA512_DIGEST_SIZE;
    }
}

void CSha2Algorithm::Update(const void* bytes, std::size_t length)
{
    if (length == 0)
        return;
    if (!bytes)
        TSL_INTERNAL_ERROR();
    const auto* data = static_cast<const std::uint8_t*>(bytes);
    if (m_identifier == HAI_SHA256)
        Nettle().Sha256Update(&m_contexts.sha256, length, data);
    else
        Nettle().Sha512Update(&m_contexts.sha512, length, data); // also SHA-384
}

void CSha2Algorithm::GetHash(std::vector<unsigned char>& hash) const
{
    // nettle's digest ends the running hash, so it is taken from a copy.
    CContexts copy = m_contexts;
    // 32, 48 or 64 bytes; sized first because nettle writes straight into the vector.
    hash.resize(GetHashSize());
    switch (m_identifier) {
    case HAI_SHA256:
        Nettle().Sha256Digest(&copy.sha256, SHA256_DIGEST_SIZE, hash.data());
        break;
    case HAI_SHA384:
        Nettle().Sha384Digest(&copy.sha512, SHA384_DIGEST_SIZE, hash.data());
        break;
    default:
        Nettle().Sha512Digest(&copy.sha512, SHA512_DIGEST_SIZE, hash.data());
        break;
    }
    // The copy holds state derived from the hashed data, which would otherwise stay on the stack.
    SecureWipeObject(copy);
}

void CSha2Algorithm::Reset()
{
    // Clears what the previous digest left in both contexts before one of them is started again.
    SecureWipeObject(m_contexts);
    switch (m_identifier) {
    case HAI_SHA256:
        Nettle().Sha256Init(&m_contexts.sha256);
        break;
    case HAI_SHA384:
        Nettle().Sha384Init(&m_contexts.sha512);
        break;
    default:
        Nettle().Sha512Init(&m_contexts.sha512);
        break;
    }
}

} // namespace PdfCrypto
