/*
 * Checks the RC4 class that the registry makes by name against published key streams, and its
 * handling of repeated keys and misuse. SetKey has to come before Process. Process combines its
 * input with the key stream by exclusive or, so the same call encrypts and decrypts, and input and
 * output may be the same buffer.
 */
#include "CryptoTestSupport.h"
#include "Tsl/Registry.h"
#include "Varnet/IRc4Encryption.h"

#include <gtest/gtest.h>

namespace {

using namespace CryptoTest;

Tsl::CPtr<Varnet::IRc4Encryption> MakeRc4()
{
    return Tsl::CreateObject<Varnet::IRc4Encryption>(Varnet::Rc4EncryptionClassName);
}

struct CKeyStreamVector {
    const char* key;
    std::size_t offset;
    const char* keyStream;
};

// RFC 6229, section 2: the key stream at a few offsets.
const CKeyStreamVector KeyStreamVectors[] = {
    {"0102030405", 0, "b2396305f03dc027ccc3524a0a1118a8"},
    {"0102030405", 16, "6982944f18fc82d589c403a47a0d0919"},
    {"0102030405", 240, "28cb1132c96ce286421dcaadb8b69eae"},
    {"0102030405", 4080, "068326a2118416d21f9d04b2cd1ca050"},
    {"01020304050607", 0, "293f02d47f37c9b633f2af5285feb46b"},
    {"0102030405060708", 16, "8263efdb45c4a18684ef87e6b19e5b09"},
    {"0102030405060708090a", 240, "3cfd6cb58ee0fdde640176ad0000044d"},
    {"0102030405060708090a0b0c0d0e0f10", 0, "9ac7cc9a609d1ef7b2932899cde41b97"},
    {"0102030405060708090a0b0c0d0e0f10", 4096, "a36a4c301ae8ac13610ccbc12256cacc"},
};

TEST(Rc4Encryption, KeyStreamMatchesPublishedVectors)
{
    for (const auto& vector : KeyStreamVectors) {
        SCOPED_TRACE(testing::Message() << vector.key << " at " << vector.offset);
        const Bytes key = FromHex(vector.key);
        auto rc4 = MakeRc4();
        rc4->SetKey(key.data(), key.size());
        // Process takes no offset, so the stream is run from its start and only the last 16 bytes
        // are compared: offset 4080 needs 4096 bytes. Zero input comes out as the key stream
        // itself.
        Bytes data(vector.offset + 16, 0);
        rc4->Process(data.data(), data.data(), data.size()); // in place
        EXPECT_EQ(Bytes(data.end() - 16, data.end()), FromHex(vector.keyStream));
    }
}

TEST(Rc4Encryption, SetKeyStartsAFreshKeyStream)
{
    const Bytes key = FromHex("0102030405");
    const Bytes plain = FromText("the same plain text");
    auto rc4 = MakeRc4();
    Bytes first(plain.size()), second(plain.size());
    rc4->SetKey(key.data(), key.size());
    rc4->Process(plain.data(), first.data(), plain.size());
    // RC4 moves its state on with every byte. Without this call the second pass would go on from
    // byte 19 of the stream and the two results would differ.
    rc4->SetKey(key.data(), key.size());
    rc4->Process(plain.data(), second.data(), plain.size());
    EXPECT_EQ(first, second);
    // Back at the start of the stream, the same operation turns the cipher text into the plain
    // text.
    rc4->SetKey(key.data(), key.size());
    rc4->Process(second.data(), second.data(), second.size());
    EXPECT_EQ(second, plain);
}

TEST(Rc4Encryption, MisuseIsAnInternalError)
{
    auto rc4 = MakeRc4();
    unsigned char byte = 0;
    ExpectInternalError([&] { rc4->Process(&byte, &byte, 1); });
    // RC4 takes keys of 1 to 256 bytes, so 257 is the shortest one that is too long.
    const Bytes tooLong(257, 1);
    ExpectInternalError([&] { rc4->SetKey(tooLong.data(), 0); });
    ExpectInternalError([&] { rc4->SetKey(tooLong.data(), tooLong.size()); });
    // With a valid key in place, the null pointers of the next call are all that is tested there.
    rc4->SetKey(tooLong.data(), 5);
    rc4->Process(nullptr, nullptr, 0); // an empty array passes as null
}

} // namespace
