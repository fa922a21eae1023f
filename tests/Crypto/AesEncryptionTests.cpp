/*
 * Checks the AES class that the registry makes by name, in CBC mode, against published vectors,
 * its own round trips, damaged input and misuse. Encrypt and Decrypt work in place on one byte
 * vector, so the tests copy the plain text wherever they compare with it later. The flags choose
 * whether padding is added or removed and whether the initialization vector stands in front of the
 * cipher text. A key has to be set before either call.
 */
#include "CryptoTestSupport.h"
#include "Tsl/Registry.h"
#include "Varnet/IAesEncryption.h"

#include <gtest/gtest.h>

namespace {

using namespace CryptoTest;

constexpr std::size_t BlockSize = Varnet::IAesEncryption::BlockSize;

Tsl::CPtr<Varnet::IAesEncryption> MakeAes(const Bytes& key)
{
    auto aes = Tsl::CreateObject<Varnet::IAesEncryption>(Varnet::AesEncryptionClassName);
    aes->SetKey(key.data(), key.size());
    return aes;
}

struct CCipherVector {
    const char* name;
    const char* key;
    const char* iv; // empty: one block with a zero vector
    const char* plain;
    const char* cipher;
};

const char Sp800Plain[] = "6bc1bee22e409f96e93d7e117393172aae2d8a571e03ac9c9eb76fac45af8e51"
                          "30c81c46a35ce411e5fbc1191a0a52eff69f2445df4f9b17ad2b417be66c3710";

const CCipherVector CipherVectors[] = {
    {"FIPS 197 C.1", "000102030405060708090a0b0c0d0e0f", "", "00112233445566778899aabbccddeeff",
     "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"FIPS 197 C.3", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "",
     "00112233445566778899aabbccddeeff", "8ea2b7ca516745bfeafc49904b496089"},
    {"SP 800-38A F.2.1", "2b7e151628aed2a6abf7158809cf4f3c", "000102030405060708090a0b0c0d0e0f", Sp800Plain,
     "7649abac8119b246cee98e9b12e9197d5086cb9b507219ee95db113a917678b2"
     "73bed6b8e3c1743b7116e69e222295163ff1caa1681fac09120eca307586e1a7"},
    {"SP 800-38A F.2.5", "603deb1015ca71be2b73aef0857d77811f352c073b6108d72d9810a30914dff4",
     "000102030405060708090a0b0c0d0e0f", Sp800Plain,
     "f58c4c04d6e5f1ba779eabfb5f7bfbd69cfc4e967edb808d679f777bc6702c7d"
     "39f23369a9d9bacfa530e26304231461b2eb05e2c39be9fcda6c19078c6a9d1b"},
};

TEST(AesEncryption, MatchesPublishedVectors)
{
    for (const auto& vector : CipherVectors) {
        SCOPED_TRACE(vector.name);
        auto aes = MakeAes(FromHex(vector.key));
        const Bytes iv = FromHex(vector.iv);
        // With a vector, Encrypt puts it in front of the cipher text, so the 64 bytes of
        // Sp800Plain become 80 and the expected bytes get the same front.
        const bool withIv = !iv.empty();
        Bytes expected = FromHex(vector.cipher);
        if (withIv)
            expected.insert(expected.begin(), iv.begin(), iv.end());

        Bytes buffer = FromHex(vector.plain);
        aes->Encrypt(buffer, false, withIv, withIv ? iv.data() : nullptr);
        EXPECT_EQ(buffer, expected);
        aes->Decrypt(buffer, false, withIv);
        EXPECT_EQ(buffer, FromHex(vector.plain));
    }
}

TEST(AesEncryption, PaddedEncryptionPutsARandomVectorInFront)
{
    const Bytes key(32, 7);
    auto aes = MakeAes(key);
    for (std::size_t length : {0, 1, 15, 16, 17, 100}) {
        SCOPED_TRACE(length);
        const Bytes plain(length, 0x5a);
        Bytes first = plain, second = plain;
        aes->Encrypt(first, true, true, nullptr);
        aes->Encrypt(second, true, true, nullptr);
        // Padding adds 1 to 16 bytes, a whole block when the length is already a multiple of 16.
        // Length 15 gives 16 + 16 = 32 bytes, length 16 gives 16 + 32 = 48.
        EXPECT_EQ(first.size(), BlockSize + (length / BlockSize + 1) * BlockSize);
        EXPECT_NE(Bytes(first.begin(), first.begin() + BlockSize), Bytes(second.begin(), second.begin() + BlockSize));

        // Decrypting without removing the padding lays it open: each padding byte holds their
        // number, so length 17 ends in 15 bytes of value 15.
        Bytes unpadded = first;
        aes->Decrypt(unpadded, false, true);
        const unsigned char padding = static_cast<unsigned char>(BlockSize - length % BlockSize);
        // Has to stop the test on failure, as the next line steps `length` bytes into the buffer.
        ASSERT_EQ(unpadded.size(), length + padding);
        EXPECT_EQ(Bytes(unpadded.begin() + length, unpadded.end()), Bytes(padding, padding));

        aes->Decrypt(first, true, true);
        EXPECT_EQ(first, plain);
    }
}

TEST(AesEncryption, DamagedInputDecryptsOnlyWholeBlocks)
{
    const Bytes key(16, 3);
    auto aes = MakeAes(key);
    // Both halves are 16 bytes long and end in characters above 16, which cannot pass for padding.
    // Decrypt is asked to remove padding below, yet whole blocks come back uncut.
    const Bytes plain = FromText("sixteen bytes...thirty-two bytes");
    Bytes cipher = plain;
    aes->Encrypt(cipher, false, true, Bytes(BlockSize, 9).data()); // vector + two blocks

    struct CCase {
        std::size_t length;   // of the cipher text given to Decrypt
        std::size_t expected; // bytes of plain text that come back
    };
    // The first 16 bytes are the vector, and of the rest only whole blocks count: 47 bytes leave
    // 31 after the vector, hence one block of 16.
    for (const CCase& c : {CCase{0, 0}, CCase{5, 0}, CCase{15, 0}, CCase{16, 0}, CCase{31, 0}, CCase{32, 16},
                           CCase{47, 16}, CCase{48, 32}}) {
        SCOPED_TRACE(c.length);
        Bytes buffer(cipher.begin(), cipher.begin() + c.length);
        aes->Decrypt(buffer, true, true);
        EXPECT_EQ(buffer, Bytes(plain.begin(), plain.begin() + c.expected));
    }
    // Of the 32 cipher bytes 29 remain, hence one whole block. Only its size is checked, since the
    // text was encrypted with a vector of nines and comes out changed under the zero one.
    Bytes unaligned(cipher.begin() + BlockSize, cipher.end() - 3); // no vector in front, zero one used
    aes->Decrypt(unaligned, false, false);
    EXPECT_EQ(unaligned.size(), BlockSize);
}

TEST(AesEncryption, InvalidPaddingIsLeftInPlace)
{
    auto aes = MakeAes(Bytes(16, 1));
    Bytes inconsistent(BlockSize, 4);
    inconsistent[13] = 3;
    // Three ways for padding to be wrong: a count of 0, a count above the block size, and a count
    // of 4 where byte 13, one of the last four, holds 3.
    const Bytes blocks[] = {Bytes(BlockSize, 0), Bytes(BlockSize, 17), inconsistent};
    for (const Bytes& plain : blocks) {
        Bytes buffer = plain;
        aes->Encrypt(buffer, false, true, Bytes(BlockSize, 2).data());
        aes->Decrypt(buffer, true, true);
        EXPECT_EQ(buffer, plain);
    }
}

TEST(AesEncryption, MisuseIsAnInternalError)
{
    auto aes = Tsl::CreateObject<Varnet::IAesEncryption>(Varnet::AesEncryptionClassName);
    Bytes buffer(BlockSize, 0);
    // These two calls must come before SetKey, as the missing key is what they test.
    ExpectInternalError([&] { aes->Encrypt(buffer, true, true, nullptr); });
    ExpectInternalError([&] { aes->Decrypt(buffer, true, true); });
    const Bytes key(24, 0);
    ExpectInternalError([&] { aes->SetKey(key.data(), key.size()); });
    // A valid key of 16 bytes now leaves the length of 17, no multiple of the block size, as the
    // only reason for the last call to fail.
    aes->SetKey(key.data(), 16);
    Bytes partial(BlockSize + 1, 0);
    ExpectInternalError([&] { aes->Encrypt(partial, false, false, nullptr); });
}

} // namespace
