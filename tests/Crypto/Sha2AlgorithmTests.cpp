/*
 * Checks the SHA-2 algorithms against published digests, with the message given whole and in
 * pieces. The registry makes the factory, and the factory makes a hash object for an identifier.
 * Update adds bytes, GetHash gives the digest of those added since the last Reset, and the same
 * object can then go on or start again.
 */
#include "CryptoTestSupport.h"
#include "PdfCrypto/IAlgorithmFactory.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

namespace {

using namespace CryptoTest;

Tsl::CPtr<PdfCrypto::IHashAlgorithm> MakeHash(int identifier)
{
    auto factory = Tsl::CreateObject<PdfCrypto::IAlgorithmFactory>(PdfCrypto::AlgorithmFactoryClassName);
    return factory->CreateAlgorithm(identifier);
}

Bytes HashOf(PdfCrypto::IHashAlgorithm& hash)
{
    Bytes digest;
    hash.GetHash(digest);
    return digest;
}

// Its 56 bytes are 448 bits. In SHA-256 the end mark and the 8-byte length no longer fit into the
// 64-byte block (56 + 1 + 8 = 65), so padding needs a second block; the 128-byte blocks of SHA-384
// and SHA-512 still hold it all.
const char Message448[] = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";

struct CDigestVector {
    int identifier;
    const char* message;
    const char* digest;
};

// FIPS 180-4 examples.
const CDigestVector DigestVectors[] = {
    {PdfCrypto::HAI_SHA256, "abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
    {PdfCrypto::HAI_SHA256, Message448, "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    {PdfCrypto::HAI_SHA384, "abc",
     "cb00753f45a35e8bb5a03d699ac65007272c32ab0eded1631a8b605a43ff5bed8086072ba1e7cc2358baeca134c825a7"},
    {PdfCrypto::HAI_SHA384, Message448,
     "3391fdddfc8dc7393707a65b1b4709397cf8b1d162af05abfe8f450de5f36bc6b0455a8520bc4e6f5fe95b1fe3c8452b"},
    {PdfCrypto::HAI_SHA512, "abc",
     "ddaf35a193617abacc417349ae20413112e6fa4e89a97ea20a9eeee64b55d39a"
     "2192992a274fc1a836ba3c23a3feebbd454d4423643ce80e2a9ac94fa54ca49f"},
    {PdfCrypto::HAI_SHA512, Message448,
     "204a8fc6dda82f0a0ced7beb8e08a41657c16ef468b228a8279be331a703c335"
     "96fd15c13b1b07f9aa1d3bea57789ca031ad85c7a71dd70354ec631238ca3445"},
};

TEST(Sha2Algorithm, MatchesPublishedDigests)
{
    for (const auto& vector : DigestVectors) {
        SCOPED_TRACE(testing::Message() << vector.identifier << " " << vector.message);
        auto hash = MakeHash(vector.identifier);
        const Bytes expected = FromHex(vector.digest);
        // The size is in bytes: 32, 48 or 64, half the number of hex digits.
        EXPECT_EQ(hash->GetHashSize(), expected.size());
        const Bytes message = FromText(vector.message);
        hash->Update(message.data(), message.size());
        EXPECT_EQ(HashOf(*hash), expected);

        // The digest so far leaves the running one alone, and Reset starts anew.
        hash->Reset();
        hash->Update(message.data(), 1);
        // The result is dropped on purpose. If GetHash put its padding into the running state, the
        // digest of the complete message below would come out wrong.
        HashOf(*hash);
        hash->Update(message.data() + 1, message.size() - 1);
        EXPECT_EQ(HashOf(*hash), expected);
        hash->Reset();
        // An empty piece, even a null one, must not change the digest.
        hash->Update(nullptr, 0);
        hash->Update(message.data(), message.size());
        EXPECT_EQ(HashOf(*hash), expected);
    }
}

// An unknown identifier gives a null pointer and no error, so callers have to test what the
// factory returns.
TEST(Sha2Algorithm, FactoryKnowsOnlyTheSha2Identifiers)
{
    for (int identifier : {-1, 0, 1, 5})
        EXPECT_TRUE(MakeHash(identifier).IsNull()) << identifier;
}

} // namespace
