#include "CryptoTestSupport.h"
#include "PdfEncryption.Utils.h"
#include "Tsl/Registry.h"
#include "Varnet/IAesEncryption.h"

#include <gtest/gtest.h>

namespace {

using namespace CryptoTest;
using Span = std::span<const std::uint8_t>;

Bytes Hash(const Bytes& password, Span salt, Span userData)
{
    std::uint8_t result[Quillon::Revision6HashSize];
    Quillon::ComputeRevision6Hash(password, salt, userData, result);
    return Bytes(result, result + sizeof(result));
}

// The file key wrapped in UE or OE: AES-256 with a zero vector, no padding.
Bytes Unwrap(const Bytes& key, const Bytes& wrapped)
{
    auto aes = Tsl::CreateObject<Varnet::IAesEncryption>(Varnet::AesEncryptionClassName);
    aes->SetKey(key.data(), key.size());
    Bytes fileKey = wrapped;
    aes->Decrypt(fileKey, false, false);
    return fileKey;
}

struct CPasswordVector {
    const char* file; // where the values come from
    const char* password;
    bool owner;             // the O and OE pair, else U and UE
    const char* u;          // first 48 bytes of U
    const char* o;          // first 48 bytes of O, for the owner's password
    const char* wrappedKey; // UE or OE
    const char* fileKey;    // as qpdf --show-encryption-key gives it
};

const char LongPassword[] = "qwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnm"
                            "qwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnm";
constexpr std::size_t MaxPasswordBytes = 127;

const char EncXiU[] = "2fa09f7750947a91aa85899f3197fd0d88ff8ad743c962030fa4ae61662bcf63"
                      "2bd3a8dad2ea7bd18e696b705ee7bf5f";
const char LongU[] = "e6d362adf732e90d79a43722540bd9c27a3d9b75faa91ce0971aa0d172bfee72"
                     "4b122d6ae550e9db3858029ba1b202b2";

const CPasswordVector PasswordVectors[] = {
    // qpdf test suite: compare/enc1.pdf, written by qpdf, empty user password
    {"enc1.pdf", "", false,
     "4165270c9c8795068aba2bae6f89673992c6ed0e0c2d2bfca6189293a5ba3c4817f0c7a4eb476c53ac29382cea765534", "",
     "7991ebbe79a40d5dfb1a1bc87394a81dbefc6ab9a1b19ee7845099ed6e7de14b",
     "b05b6cf67c3bea13754a776c747e4f250d251f2019ffd167b04b614c35fc2535"},
    // qpdf test suite: enc-XI-R6,V5,U=view,O=master.pdf (written by Acrobat XI)
    {"enc-XI-R6,V5,U=view,O=master.pdf", "view", false, EncXiU, "",
     "03506811fe2544e3bbc945feaa9bba18fb4a96961e1056b20397cc3b6891d6cd",
     "99b8c28eaeebac3fb51195ea44e41c7b9705cc982344ada5851daf808eb7d42f"},
    {"enc-XI-R6,V5,U=view,O=master.pdf", "master", true, EncXiU,
     "3dec4da2ebc9ce7f36a48ebb50c59692097cc73e60c02dd697ede933130337eb5d1eabe88863dd415f73175c9aa777be",
     "dbe23f220ee17fc7079a80fc8df67c450bb5f69d488ca607315e7102a3235aec",
     "99b8c28eaeebac3fb51195ea44e41c7b9705cc982344ada5851daf808eb7d42f"},
    // qpdf test suite: enc-XI-long-password.pdf, the same 130-character user
    // and owner password, of which the first 127 bytes count
    {"enc-XI-long-password.pdf", LongPassword, false, LongU, "",
     "195ea8a5468519a2e49df91fd7b72a61f16f838ce51b4e3b1c04076f9197169d",
     "cb92f038d03ac4376c3863aeb0f217d70569014cacc41644f1c3b8b9358d508a"},
    {"enc-XI-long-password.pdf", LongPassword, true, LongU,
     "eb4771ec9d0cef4a05fb7eb878cc1de4ec740bdfd302639a9b7e4843e658647eeaee92b489e3cc6bf779a268fbcda541",
     "278390170e6c965b18c402a472ac9335b24fd9ccc7d0849023b8e4e38bc92072",
     "cb92f038d03ac4376c3863aeb0f217d70569014cacc41644f1c3b8b9358d508a"},
};

TEST(ComputeRevision6Hash, OpensFilesWrittenByOtherSoftware)
{
    for (const auto& vector : PasswordVectors) {
        SCOPED_TRACE(testing::Message() << vector.file << (vector.owner ? " owner" : " user"));
        Bytes password = FromText(vector.password);
        password.resize(std::min(password.size(), MaxPasswordBytes));
        const Bytes u = FromHex(vector.u);
        const Bytes entry = vector.owner ? FromHex(vector.o) : u;
        const Span userData = vector.owner ? Span(u) : Span();
        const Span hash(entry.data(), Quillon::Revision6HashSize);
        const Span validationSalt = Span(entry).subspan(Quillon::Revision6HashSize, Quillon::Revision6SaltSize);
        const Span keySalt = Span(entry).subspan(Quillon::Revision6HashSize + Quillon::Revision6SaltSize);

        EXPECT_EQ(Hash(password, validationSalt, userData), Bytes(hash.begin(), hash.end()));
        EXPECT_EQ(Unwrap(Hash(password, keySalt, userData), FromHex(vector.wrappedKey)), FromHex(vector.fileKey));

        Bytes wrong = password;
        wrong.push_back('x');
        EXPECT_NE(Hash(wrong, validationSalt, userData), Bytes(hash.begin(), hash.end()));
    }
}

TEST(ComputeRevision6Hash, SaltAndUserDataHaveFixedSizes)
{
    const Bytes password = FromText("pw");
    const Bytes salt(Quillon::Revision6SaltSize, 1);
    const Bytes userData(Quillon::Revision6UserDataSize, 2);
    EXPECT_NE(Hash(password, salt, userData), Hash(password, salt, {}));
    ExpectInternalError([&] { Hash(password, Span(salt).first(7), {}); });
    ExpectInternalError([&] { Hash(password, Bytes(9, 1), {}); });
    ExpectInternalError([&] { Hash(password, salt, Span(userData).first(47)); });
}

} // namespace
