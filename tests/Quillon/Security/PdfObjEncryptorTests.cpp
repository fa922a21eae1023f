/*
 * Runs the per-object encryptor against bytes that other software wrote and against its own
 * output. The stored vectors give a file key, an object number and both texts in hex; the tests
 * build an encryptor from the key, select an object with SetObject and then transform a byte array
 * in place. The helpers convert between hex, byte vectors and the array type. The remaining tests
 * pin what the object number contributes to the key, how AES changes the length, what stays in the
 * buffer after decryption, and which combinations of revision and cipher are refused.
 */
#include "CryptoTestSupport.h"
#include "Security/PdfObjEncryptor.h"

#include <gtest/gtest.h>

namespace {

using namespace CryptoTest;
using Quillon::CByteArray;
using Quillon::CPdfObjEncryptor;

Tsl::CPtr<CPdfObjEncryptor> MakeEncryptor(const char* fileKey, bool aes, std::int32_t revision)
{
    const Bytes key = FromHex(fileKey);
    return Tsl::MakeObject<CPdfObjEncryptor>(key, aes, revision);
}

CByteArray ToArray(const Bytes& bytes)
{
    CByteArray array;
    array.Append(bytes.data(), bytes.size());
    return array;
}

Bytes ToBytes(const CByteArray& array)
{
    return Bytes(array.begin(), array.end());
}

struct CObjectVector {
    const char* file; // where the bytes come from
    std::int32_t revision;
    bool aes;
    const char* fileKey;
    std::int32_t objectNumber;
    const char* cipher; // as stored in the file
    const char* plain;  // as qpdf --show-object --raw-stream-data gives it
};

// Shared by the V4.pdf and V4-aes.pdf entries for object 40: the same 52 bytes are stored as 52
// under RC4 and as 80 under AES, that is 16 for the vector and 64 for the text with 12 bytes of
// padding.
const char Page1Content[] = "4889720ae15250d0773354303251084903b2cd8d80c840212405c8d608c82f492cc95730d05408c9e2720de102"
                            "083000de190a18";
const char V4Key[] = "474258b004f2ce0017adeb6e79574357";
const char Aes256Key[] = "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f";

const CObjectVector ObjectVectors[] = {
    // qpdf test suite: enc-R2,V1.pdf, content stream of object 2 (40-bit RC4)
    {"enc-R2,V1.pdf", 2, false, "8d4aa87ff7", 2,
     "33ca38c35f5630819dd92870a25de47f344351925603b56861b5f444070dfe293a7d362b2dfa27dd0b8c622739fac9d1d5501e1b",
     "4889720ae15250d0773354303251084903b2cd8d80c840212405c8d608c82f492cc95730d45408c9e2720de102083000de220a19"},
    // V4.pdf, content stream of object 40 (128-bit RC4 crypt filter)
    {"V4.pdf", 4, false, V4Key, 40,
     "6b9b80b8d851deac6899f3e4a77d1fda64e13015d00b30beccc8ac323b9e1fcfad91df7a94f8f1aec9b436ff4ce14faa2815e7a4",
     Page1Content},
    // V4.pdf, the /Title string of object 7: "Trepak 2 -> 15: /XYZ 66 756 3"
    {"V4.pdf", 4, false, V4Key, 7, "1b6409921a12fc17589224e8432a6551df02dc0438828b2945875ecb66",
     "54726570616b2032202d3e2031353a202f58595a203636203735362033"},
    // V4-aes.pdf, content stream of object 40 (AESV2)
    {"V4-aes.pdf", 4, true, V4Key, 40,
     "0e1c2a38465462707e8c9aa8b6c4d2e02bb0dcdb5ab07fe7165e78e0f28dd4d1ccc9f16c02c6e366f14e3fe82295aead"
     "c1959464a2712994c3fdc88e776cd59dacc0030ecdcd307e23571f9efac9e2a4",
     Page1Content},
    // compare/enc1.pdf, content stream of object 4 (AESV3, revision 6)
    {"enc1.pdf", 6, true, "b05b6cf67c3bea13754a776c747e4f250d251f2019ffd167b04b614c35fc2535", 4,
     "0e1c2a38465462707e8c9aa8b6c4d2e0ec9330131028bcd1a223270490c591d793ce1cfad47086b094fd3bc288902ae7"
     "bc5a8699420e9f076a7f48555b67e502",
     "789c730ae15250d0773354303251084903b2cd8d80c840212405c8d6082712682a846471b986700100f15814e9"},
};

TEST(CPdfObjEncryptor, DecryptsWhatOtherSoftwareEncrypted)
{
    for (const auto& vector : ObjectVectors) {
        SCOPED_TRACE(testing::Message() << vector.file << " object " << vector.objectNumber);
        auto encryptor = MakeEncryptor(vector.fileKey, vector.aes, vector.revision);
        CByteArray data = ToArray(FromHex(vector.cipher));
        encryptor->SetObject(vector.objectNumber, 0);
        encryptor->Decrypt(data);
        EXPECT_EQ(ToBytes(data), FromHex(vector.plain));

        // Encrypting gives the stored bytes again (RC4), or bytes that decrypt
        // to the same text behind a fresh vector (AES).
        encryptor->SetObject(vector.objectNumber, 0);
        encryptor->Encrypt(data);
        if (!vector.aes) {
            EXPECT_EQ(ToBytes(data), FromHex(vector.cipher));
        }
        // Holds for AES too, because the stored length depends on the text's length alone: 45
        // bytes pad to 48, and the vector makes it 64 whatever its value.
        EXPECT_EQ(data.GetSize(), FromHex(vector.cipher).size());
        encryptor->SetObject(vector.objectNumber, 0);
        encryptor->Decrypt(data);
        EXPECT_EQ(ToBytes(data), FromHex(vector.plain));
    }
}

Bytes Encrypted(CPdfObjEncryptor& encryptor, std::int32_t number, std::int32_t generation, const Bytes& plain)
{
    CByteArray data = ToArray(plain);
    encryptor.SetObject(number, generation);
    encryptor.Encrypt(data);
    return ToBytes(data);
}

TEST(CPdfObjEncryptor, TheKeyDependsOnTheLow24BitsOfTheNumberAndTheGeneration)
{
    const Bytes plain = FromText("the same text");
    for (bool aes : {false, true}) {
        auto encryptor = MakeEncryptor(V4Key, aes, 4);
        auto decrypted = [&](std::int32_t number, std::int32_t generation, Bytes cipher) {
            CByteArray data = ToArray(cipher);
            encryptor->SetObject(number, generation);
            encryptor->Decrypt(data);
            return ToBytes(data);
        };
        const Bytes cipher = Encrypted(*encryptor, 12, 0, plain);
        EXPECT_EQ(decrypted(12, 0, cipher), plain);
        EXPECT_EQ(decrypted(12 + (1 << 24), 0, cipher), plain);
        EXPECT_EQ(decrypted(12, 0x10000, cipher), plain);
        // A wrong AES key garbles the padding as well, so Decrypt must return here with other
        // bytes and not throw.
        EXPECT_NE(decrypted(12, 1, cipher), plain);
        EXPECT_NE(decrypted(13, 0, cipher), plain);
    }
    auto rc4 = MakeEncryptor("8d4aa87ff7", false, 2);
    EXPECT_EQ(Encrypted(*rc4, 5, 0, plain), Encrypted(*rc4, 5, 0, plain));
}

TEST(CPdfObjEncryptor, AesAddsAVectorAndOneToSixteenBytesOfPadding)
{
    auto encryptor = MakeEncryptor(V4Key, true, 4);
    // Padding fills up to the next multiple of 16 and adds a whole block when the text already
    // ends on one: 0 and 15 bytes become 16 + 16 = 32, while 16 become 16 + 32 = 48.
    EXPECT_EQ(Encrypted(*encryptor, 1, 0, {}).size(), 32u);
    EXPECT_EQ(Encrypted(*encryptor, 1, 0, Bytes(15, 1)).size(), 32u);
    EXPECT_EQ(Encrypted(*encryptor, 1, 0, Bytes(16, 1)).size(), 48u);
    // Equal text must give different bytes, since a new vector goes in front on each call.
    EXPECT_NE(Encrypted(*encryptor, 1, 0, Bytes(16, 1)), Encrypted(*encryptor, 1, 0, Bytes(16, 1)));
    auto rc4 = MakeEncryptor(V4Key, false, 4);
    EXPECT_TRUE(Encrypted(*rc4, 1, 0, {}).empty());
}

TEST(CPdfObjEncryptor, AesLeavesNoPlainTextBehindInTheCallersStorage)
{
    // Decrypting shortens the data by the vector and the padding: the bytes
    // after the plain text, still in the array's storage, hold nothing of it.
    for (const std::size_t length : {0u, 5u, 16u, 40u, 1000u}) {
        for (const std::int32_t revision : {4, 6}) {
            auto encryptor = MakeEncryptor(revision == 6 ? Aes256Key : V4Key, true, revision);
            encryptor->SetObject(3, 0);
            Bytes plain(length);
            // The text bytes run from 0xA0 to 0xA6 and are never zero, so a leftover one cannot
            // pass for a cleared one.
            for (std::size_t i = 0; i < length; ++i)
                plain[i] = static_cast<std::uint8_t>(0xA0 + i % 7);
            CByteArray data = ToArray(plain);
            encryptor->Encrypt(data);
            const std::size_t cipherLength = data.GetSize();
            encryptor->Decrypt(data);
            ASSERT_EQ(ToBytes(data), plain) << length;
            // Makes the loop below legal: it reads past GetSize() up to the old length, for 5
            // bytes of text the indexes 5 to 31.
            ASSERT_GE(data.GetCapacity(), cipherLength);
            for (std::size_t i = data.GetSize(); i < cipherLength; ++i)
                ASSERT_EQ(data.GetData()[i], 0) << "byte " << i << " of " << length << ", revision " << revision;
        }
    }
}

TEST(CPdfObjEncryptor, RevisionsItCannotServeAreInternalErrors)
{
    // Revision 7 is refused even with AES and a key that serves revision 4; the next case has a
    // 32-byte key and revision 6, which goes with AES, but asks for RC4.
    ExpectInternalError([] { MakeEncryptor(V4Key, true, 7)->SetObject(1, 0); });
    ExpectInternalError([] {
        MakeEncryptor("b05b6cf67c3bea13754a776c747e4f250d251f2019ffd167b04b614c35fc2535", false, 6)->SetObject(1, 0);
    });
}

} // namespace
