/*
 * Tests the writing side of PDF encryption, from the revision 6 hash up to whole files. The hash
 * is first checked against dictionaries from other software, by recomputing the stored hashes and
 * unwrapping the file key. Requests then go through SetUpStandardSecurityHandler, and the settings
 * it returns are opened again with CPdfDecryptor. EncryptedFile also turns them into a small PDF
 * that the qpdf command and the library itself must open, so qpdf has to be installed where these
 * tests run. The last group covers refused requests and the bytes that a password turns into under
 * different locales.
 */
#include "CryptoTestSupport.h"
#include "EnvironmentTestSupport.h"
#include "RoundTripSupport.h"
#include "Security/PdfDecryptor.h"
#include "Security/PdfEncryption.Utils.h"
#include "StreamTestSupport.h"
#include "Tsl/Registry.h"
#include "Varnet/IAesEncryption.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace CryptoTest;
using Span = std::span<const std::uint8_t>;

// Copies the fixed-size result into a vector so that hashes can be compared and passed on as keys.
// An exception from the computation passes through, which the size tests below rely on.
Bytes Hash(const Bytes& password, Span salt, Span userData)
{
    std::uint8_t result[Quillon::Revision6HashSize];
    Quillon::ComputeRevision6Hash(password, salt, userData, result);
    return Bytes(result, result + sizeof(result));
}

// The file key wrapped in UE or OE: AES-256 with a zero vector, no padding.
Bytes Unwrap(const Bytes& key, const Bytes& wrapped)
{
    // The length of the key selects the AES variant: the 32 bytes that Hash returns make it
    // AES-256.
    auto aes = Tsl::CreateObject<Varnet::IAesEncryption>(Varnet::AesEncryptionClassName);
    aes->SetKey(key.data(), key.size());
    // Decrypt works in place, so it gets a copy and the wrapped value of the caller stays as it
    // was.
    Bytes fileKey = wrapped;
    aes->Decrypt(fileKey, false, false);
    return fileKey;
}

struct CPasswordVector {
    const char* file; // where the values come from
    const char* password;
    // Selects more than the entry to read: the owner's hash also takes the 48 bytes of U as input,
    // so an owner vector needs both u and o.
    bool owner;             // the O and OE pair, else U and UE
    const char* u;          // first 48 bytes of U
    const char* o;          // first 48 bytes of O, for the owner's password
    const char* wrappedKey; // UE or OE
    const char* fileKey;    // as qpdf --show-encryption-key gives it
};

// 130 characters, the 26 letters five times over. The vectors keep the full length and the test
// cuts it.
const char LongPassword[] = "qwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnm"
                            "qwertyuiopasdfghjklzxcvbnmqwertyuiopasdfghjklzxcvbnm";
// The cut is made by the caller, since ComputeRevision6Hash uses every byte that it is given.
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
        // Only the long password is shortened, from 130 to 127 bytes; min keeps the others at
        // their own length.
        password.resize(std::min(password.size(), MaxPasswordBytes));
        const Bytes u = FromHex(vector.u);
        // The three spans below point into this vector, and userData may point into u. Both must
        // stay alive and unchanged until the last Hash call of the loop.
        const Bytes entry = vector.owner ? FromHex(vector.o) : u;
        // The owner's hash covers U as well, which ties O and OE to one particular U. For the user
        // the span is empty.
        const Span userData = vector.owner ? Span(u) : Span();
        const Span hash(entry.data(), Quillon::Revision6HashSize);
        // Of the 48 bytes, 0 to 31 are the hash, 32 to 39 the validation salt and 40 to 47 the key
        // salt.
        const Span validationSalt = Span(entry).subspan(Quillon::Revision6HashSize, Quillon::Revision6SaltSize);
        const Span keySalt = Span(entry).subspan(Quillon::Revision6HashSize + Quillon::Revision6SaltSize);

        // The validation salt gives the hash stored in the entry, which only proves the password.
        // The key salt in the next step gives a different hash, which is never stored and serves
        // as the key that unwraps UE or OE.
        EXPECT_EQ(Hash(password, validationSalt, userData), Bytes(hash.begin(), hash.end()));
        EXPECT_EQ(Unwrap(Hash(password, keySalt, userData), FromHex(vector.wrappedKey)), FromHex(vector.fileKey));

        Bytes wrong = password;
        // For the long password this makes 128 bytes. The hash still has to change, because the
        // limit of 127 is not applied inside the function.
        wrong.push_back('x');
        EXPECT_NE(Hash(wrong, validationSalt, userData), Bytes(hash.begin(), hash.end()));
    }
}

TEST(ComputeRevision6Hash, SaltAndUserDataHaveFixedSizes)
{
    const Bytes password = FromText("pw");
    const Bytes salt(Quillon::Revision6SaltSize, 1);
    const Bytes userData(Quillon::Revision6UserDataSize, 2);
    // User data must have an effect on the result; if it were ignored, the owner's hash would no
    // longer depend on U.
    EXPECT_NE(Hash(password, salt, userData), Hash(password, salt, {}));
    // The salt is tried one byte short and one byte long, and the user data one byte short. Empty
    // user data is allowed, as the line above the size checks shows, so the accepted lengths are 0
    // and 48.
    ExpectInternalError([&] { Hash(password, Span(salt).first(7), {}); });
    ExpectInternalError([&] { Hash(password, Bytes(9, 1), {}); });
    ExpectInternalError([&] { Hash(password, salt, Span(userData).first(47)); });
}

using Quillon::CPdfDecryptor;
using Quillon::TPdfEncryptionRequest;
using Quillon::TPdfEncryptionSettings;

// Sixteen bytes. A decryptor must get the same identifier that the settings were made with,
// because it is part of the key in revisions 2 to 4.
const Bytes FirstId = FromHex("0123456789abcdeffedcba9876543210");

// P is not set here, so a request keeps its default permissions unless the caller changes them.
// The user and owner passwords differ by default, which lets a test tell the two checks apart.
TPdfEncryptionRequest MakeRequest(std::int32_t method, std::int32_t keyLength, bool encryptMetadata,
                                  const char16_t* user = u"user", const char16_t* owner = u"owner")
{
    TPdfEncryptionRequest request;
    request.Method = method;
    request.KeyLength = keyLength;
    request.EncryptMetadata = encryptMetadata;
    // RC4 without metadata encryption needs the handler with crypt filters.
    request.ClassicHandler = encryptMetadata;
    request.UserPassword = user;
    request.OwnerPassword = owner;
    return request;
}

Bytes FileKeyOf(const TPdfEncryptionSettings& settings)
{
    return Bytes(settings.FileKey.begin(), settings.FileKey.end());
}

// One request and the handler expected for it. The key length asked for and the one received are
// separate fields because AES ignores the request: 5 becomes 16 for AES-128 and 32 for AES-256.
struct CSetUpCase {
    std::int32_t method;
    std::int32_t keyLength;
    std::int32_t p;
    bool encryptMetadata;
    std::int32_t v;
    std::int32_t r;
    std::int32_t fileKeyLength;
    bool aes;
};

// Every permission; clearing bit 12 (print in high quality) needs revision 3.
constexpr std::int32_t AllPermissions = -4;
// Bits are counted from 1, so bit 12 is 0x800, and clearing it in -4 gives -2052.
constexpr std::int32_t NoHighQualityPrint = AllPermissions & ~0x800;

// The first two rows differ only in the permissions: the cleared bit raises the revision from 2 to
// 3 while V stays 1. Any RC4 key longer than 5 bytes needs V 2, and RC4 with clear metadata needs
// V 4. The test of fresh keys picks the first AES-256 row by its index 7, so rows inserted before
// it move that index.
const CSetUpCase SetUpCases[] = {
    {Quillon::PdfEncryptionRc4, 5, AllPermissions, true, 1, 2, 5, false},
    {Quillon::PdfEncryptionRc4, 5, NoHighQualityPrint, true, 1, 3, 5, false},
    {Quillon::PdfEncryptionRc4, 16, AllPermissions, true, 2, 3, 16, false},
    {Quillon::PdfEncryptionRc4, 7, AllPermissions, true, 2, 3, 7, false},
    {Quillon::PdfEncryptionRc4, 16, AllPermissions, false, 4, 4, 16, false},
    {Quillon::PdfEncryptionAes128, 5, AllPermissions, false, 4, 4, 16, true},
    {Quillon::PdfEncryptionAes128, 5, NoHighQualityPrint, true, 4, 4, 16, true},
    {Quillon::PdfEncryptionAes256, 5, AllPermissions, false, 5, 6, 32, true},
    {Quillon::PdfEncryptionAes256, 5, NoHighQualityPrint, true, 5, 6, 32, true},
};

// Uses the default passwords of MakeRequest, which the tests rely on when they open the result
// with "user" and "owner".
TPdfEncryptionSettings SettingsFor(const CSetUpCase& c)
{
    TPdfEncryptionRequest request = MakeRequest(c.method, c.keyLength, c.encryptMetadata);
    request.P = c.p;
    return Quillon::SetUpStandardSecurityHandler(request, FirstId);
}

TEST(SetUpStandardSecurityHandler, ChoosesTheHandlerThatTheRequestAsksFor)
{
    for (const auto& c : SetUpCases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " key " << c.keyLength << " P " << c.p);
        const TPdfEncryptionSettings settings = SettingsFor(c);
        EXPECT_EQ(settings.V, c.v);
        EXPECT_EQ(settings.R, c.r);
        EXPECT_EQ(settings.KeyLength, c.fileKeyLength);
        EXPECT_EQ(settings.FileKey.GetSize(), std::size_t(c.fileKeyLength));
        EXPECT_EQ(settings.Aes, c.aes);
        EXPECT_EQ(settings.P, c.p);
        EXPECT_EQ(settings.EncryptMetadata, c.encryptMetadata);
        EXPECT_EQ(Bytes(settings.FirstIdString.begin(), settings.FirstIdString.end()), FirstId);
        const bool r6 = c.r == 6;
        // For revision 6, O and U are a 32-byte hash with two 8-byte salts, OE and UE each wrap
        // the 32-byte file key, and Perms is one AES block. The older revisions have 32-byte O and
        // U and leave the other three empty.
        EXPECT_EQ(settings.O.GetSize(), r6 ? 48u : 32u);
        EXPECT_EQ(settings.U.GetSize(), r6 ? 48u : 32u);
        EXPECT_EQ(settings.OE.GetSize(), r6 ? 32u : 0u);
        EXPECT_EQ(settings.UE.GetSize(), r6 ? 32u : 0u);
        EXPECT_EQ(settings.Perms.GetSize(), r6 ? 16u : 0u);

        // What is written opens with either password and gives the same key.
        CPdfDecryptor user(settings, FirstId), owner(settings, FirstId);
        // The user password must not pass as the owner's, or opening a file as user would grant
        // the owner's rights.
        EXPECT_FALSE(CPdfDecryptor(settings, FirstId).CheckOwnerPassword(u"user"));
        EXPECT_TRUE(user.CheckUserPassword(u"user"));
        EXPECT_TRUE(owner.CheckOwnerPassword(u"owner"));
        TPdfEncryptionSettings opened;
        // The same record is filled twice, first through the user and then through the owner. Both
        // ways must lead to one file key, since the document is encrypted only once.
        user.GetFileKey(opened);
        EXPECT_EQ(FileKeyOf(opened), FileKeyOf(settings));
        owner.GetFileKey(opened);
        EXPECT_EQ(FileKeyOf(opened), FileKeyOf(settings));
        // Revisions 2 and 3 always encrypt metadata.
        EXPECT_EQ(opened.EncryptMetadata, c.encryptMetadata || c.r < 4);
    }
}

TEST(SetUpStandardSecurityHandler, AnEmptyOwnerPasswordIsTheUserPassword)
{
    // One method from each family, as revision 2 computes O from the passwords with RC4 and
    // revision 6 stores a salted hash. In both, the empty text itself must not open the file as
    // owner, or a file whose author gave no owner password would be open to everyone.
    for (std::int32_t method : {Quillon::PdfEncryptionRc4, Quillon::PdfEncryptionAes256}) {
        const TPdfEncryptionSettings settings =
            Quillon::SetUpStandardSecurityHandler(MakeRequest(method, 5, true, u"only", u""), FirstId);
        EXPECT_TRUE(CPdfDecryptor(settings, FirstId).CheckOwnerPassword(u"only")) << method;
        EXPECT_FALSE(CPdfDecryptor(settings, FirstId).CheckOwnerPassword(u"")) << method;
    }
}

TEST(SetUpStandardSecurityHandler, Revision6DrawsNewKeysAndSaltsEverySave)
{
    // Both calls get identical input, so a difference can only come from random data. The test is
    // limited to revision 6 because the file key of revisions 2 to 4 follows from the password, O,
    // P and the identifier and would repeat.
    const TPdfEncryptionSettings first = SettingsFor(SetUpCases[7]);
    const TPdfEncryptionSettings second = SettingsFor(SetUpCases[7]);
    EXPECT_FALSE(first.FileKey == second.FileKey);
    EXPECT_FALSE(first.U == second.U);
    EXPECT_FALSE(first.O == second.O);
    EXPECT_FALSE(first.UE == second.UE);
    EXPECT_FALSE(first.OE == second.OE);
}

TEST(SetUpStandardSecurityHandler, RequestsItCannotServeAreInternalErrors)
{
    for (std::int32_t method : {0, 1, 5}) // no encryption, keep the document's, unknown
        ExpectInternalError([&] { Quillon::SetUpStandardSecurityHandler(MakeRequest(method, 5, true), FirstId); });
    // RC4 with a crypt filter takes only 16-byte keys and RC4 keys are at
    // most 16 bytes: the host's settings, refused with a check error (see
    // SetUpStandardSecurityHandlerRequests).
}

std::string ToHex(const unsigned char* bytes, std::size_t length)
{
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
        // The high half of the byte comes first, so 0x2F becomes 2f. The digits are lower case to
        // match the text that qpdf prints, which is searched for the key.
        text += Digits[bytes[i] >> 4];
        text += Digits[bytes[i] & 15];
    }
    return text;
}

// The values are arbitrary bytes. In the hexadecimal form no parenthesis or backslash among them
// needs escaping.
std::string HexString(const TPdfEncryptionSettings::CBytes& bytes)
{
    return "<" + ToHex(bytes.GetData(), bytes.GetSize()) + ">";
}

// A one-page file without strings or streams whose encryption dictionary
// comes from the record, so that nothing else needs encrypting.
// With `indirect` the entries of the encryption dictionary are references
// (objects 5 on): CF, the crypt filter in it and its entries, V, R, Length,
// P, StmF, StrF and EncryptMetadata. The password strings stay direct: held
// in objects of their own, other readers take them for encrypted strings.
std::string EncryptedFile(const TPdfEncryptionSettings& settings, bool indirect = false)
{
    // Object n is stored at index n - 1. The fourth text is empty at first and holds the place of
    // the encryption dictionary, so that objects added for references are numbered from 5.
    std::vector<std::string> objects = {"<< /Type /Catalog /Pages 2 0 R >>",
                                        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>", ""};
    // Returns the value itself or stores it as a new object and returns a reference. The size
    // after the push is the number of that object: with four objects present, the first call gives
    // "5 0 R". As each call returns its own number, the order in which the parts of an expression
    // are evaluated does not matter.
    const auto entry = [&](const std::string& value) {
        if (!indirect)
            return value;
        objects.push_back(value);
        return std::to_string(objects.size()) + " 0 R";
    };
    // This Length is in bits, so a 16-byte key is written as 128. The Length in the crypt filter
    // below is written in bytes.
    std::string encrypt = "<< /Filter /Standard /V " + entry(std::to_string(settings.V)) + " /R " +
                          entry(std::to_string(settings.R)) + " /Length " +
                          entry(std::to_string(settings.KeyLength * 8)) + " /P " + entry(std::to_string(settings.P)) +
                          " /O " + HexString(settings.O) + " /U " + HexString(settings.U);
    if (settings.V >= 4) {
        const std::string method = settings.V == 5 ? "/AESV3" : settings.Aes ? "/AESV2" : "/V2";
        // The inner calls are arguments of the outer one and run first. Objects for the method and
        // the length therefore exist before the filter text that refers to them is stored.
        const std::string filter = entry("<< /AuthEvent /DocOpen /CFM " + entry(method) + " /Length " +
                                         entry(std::to_string(settings.KeyLength)) + " >>");
        encrypt += " /CF " + entry("<< /StdCF " + filter + " >>") + " /StmF " + entry("/StdCF") + " /StrF " +
                   entry("/StdCF");
        // Written only when false, because a reader takes a missing entry as true.
        if (!settings.EncryptMetadata)
            encrypt += " /EncryptMetadata " + entry("false");
    }
    if (settings.V == 5)
        encrypt += " /OE " + HexString(settings.OE) + " /UE " + HexString(settings.UE) + " /Perms " +
                   HexString(settings.Perms);
    encrypt += " >>";
    // Filled in only now, when all references are known, and before the loop below writes the
    // objects out.
    objects[3] = encrypt;

    std::string file = "%PDF-1.7\n";
    // The count is one higher than the number of objects because of the free entry 0: four objects
    // give "0 5".
    std::string xref = "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t i = 0; i < std::size(objects); ++i) {
        // An entry of the table is exactly 20 bytes, counting the space before the line end, and
        // one more is needed for the terminating zero. Inside this loop the name hides the lambda
        // of the same name.
        char entry[21];
        // The size of the file so far is the offset of the object about to be added, so the entry
        // has to be made before the append. The first object starts at 9, right after the header
        // line.
        std::snprintf(entry, sizeof(entry), "%010zu 00000 n \n", file.size());
        xref += entry;
        file += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    // For revisions 2 to 4 a reader computes the key with the first identifier, so it must be the
    // one in the settings. The second may be equal to it.
    const std::string id = HexString(settings.FirstIdString);
    // Taken before the table is appended, because startxref has to point at the word xref.
    const std::size_t xrefOffset = file.size();
    file += xref + "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R /Encrypt 4 0 R /ID [" +
            id + id + "] >>\nstartxref\n" +
            std::to_string(xrefOffset) + "\n%%EOF\n";
    return file;
}

bool WriteFile(const std::string& path, const std::string& bytes)
{
    std::FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr)
        return false;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    // The file is closed first, whatever fwrite returned, so that a short write does not leave it
    // open. Closing can fail as well when buffered bytes are flushed, and that counts as a failed
    // write.
    return std::fclose(out) == 0 && written;
}

std::string Qpdf(const std::string& arguments)
{
    // Error output is merged into the result, so warnings are searched too and appear in the
    // message of a failed test.
    const StreamTest::Bytes output = StreamTest::RunCommand("qpdf " + arguments + " 2>&1");
    return std::string(output.begin(), output.end());
}

TEST(SetUpStandardSecurityHandler, WrittenHandlersOpenInQpdf)
{
    // The process number keeps test processes that run at the same time from writing to the same
    // file. Within the test, each case overwrites the file of the one before.
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillon-encryption-" + std::to_string(getpid()) + ".pdf")).string();
    for (const auto& c : SetUpCases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " key " << c.keyLength << " P " << c.p);
        const TPdfEncryptionSettings settings = SettingsFor(c);
        ASSERT_TRUE(WriteFile(path, EncryptedFile(settings)));
        // The key is compared in the form in which qpdf prints it. Finding it shows that qpdf
        // derived the same key from the dictionary, not merely that it accepted the password.
        const std::string key = "Encryption key = " + ToHex(settings.FileKey.GetData(), settings.FileKey.GetSize());
        const std::string asUser = Qpdf("--show-encryption-key --show-encryption --password=user " + path);
        EXPECT_NE(asUser.find(key), std::string::npos) << asUser;
        // Accepting a password is not enough: qpdf must also recognise it as the right one of the
        // two.
        EXPECT_NE(asUser.find("Supplied password is user password"), std::string::npos) << asUser;
        const std::string asOwner = Qpdf("--show-encryption-key --show-encryption --password=owner " + path);
        EXPECT_NE(asOwner.find(key), std::string::npos) << asOwner;
        EXPECT_NE(asOwner.find("Supplied password is owner password"), std::string::npos) << asOwner;
        const std::string check = Qpdf("--check --password=user " + path);
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
    }
    std::filesystem::remove(path);
}


TEST(SetUpStandardSecurityHandler, EveryEntryOfTheEncryptionDictionaryMayBeAReference)
{
    const std::string path =
        (std::filesystem::temp_directory_path() / ("quillon-indirect-" + std::to_string(getpid()) + ".pdf")).string();
    for (const auto& c : SetUpCases) {
        SCOPED_TRACE(testing::Message() << "method " << c.method << " key " << c.keyLength << " P " << c.p);
        const TPdfEncryptionSettings settings = SettingsFor(c);
        // Here the crypt filter entries and the numbers are objects of their own, so the reader
        // has to resolve references before it can set up any decryption.
        ASSERT_TRUE(WriteFile(path, EncryptedFile(settings, true)));
        // qpdf opens these files: so does the library, with either password.
        const std::string check = Qpdf("--check --password=user " + path);
        EXPECT_NE(check.find("No syntax or stream encoding errors found"), std::string::npos) << check;
        for (const char* password : {"user", "owner"}) {
            RoundTrip::TOpened opened = RoundTrip::Open(path, password);
            // This has to stop the test, because the document is dereferenced next and a failed
            // open may leave none.
            ASSERT_EQ(opened.error, "") << password;
            EXPECT_EQ(RoundTrip::LibraryPageCount(*opened.document), 1);
        }
        // A reader that lost an entry behind a reference could end up accepting anything, so a
        // wrong password has to be refused with its own error.
        EXPECT_EQ(RoundTrip::Open(path, "neither").error, "ERR_QUILLON_PASSWORD_NOT_FOUND");
    }
    std::filesystem::remove(path);
}

// The check error a call raises; empty when it raised none.
template <class F> std::string CheckErrorOf(F&& f)
{
    // Exceptions are thrown as pointers, so the handler catches a pointer and asks for the derived
    // type afterwards. An exception that is not a check error gives a text of its own; it can be
    // confused neither with an error name nor with the empty text for no exception.
    try {
        f();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        return check ? check->GetError().GetId() : "another kind of error";
    }
    return "";
}

TEST(SetUpStandardSecurityHandlerRequests, RC4KeysOutsideFortyTo128BitsAreRefusedBeforeAnythingIsWritten)
{
    // The reader opens 5- to 16-byte keys only: shorter ones would make a
    // file that nothing opens.
    for (std::int32_t keyLength : {-1, 0, 1, 2, 3, 4, 17, 32}) {
        // Metadata stays encrypted in these requests, so the classic handler is used and the key
        // length is the only reason for the refusal.
        TPdfEncryptionRequest request = MakeRequest(Quillon::PdfEncryptionRc4, keyLength, true);
        EXPECT_EQ(CheckErrorOf([&] { Quillon::SetUpStandardSecurityHandler(request, FirstId); }),
                  "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED")
            << keyLength;
    }
    // Both ends of the range are included, and each length must give settings that open again, not
    // just pass the check.
    for (std::int32_t keyLength = 5; keyLength <= 16; ++keyLength) {
        const TPdfEncryptionSettings settings =
            Quillon::SetUpStandardSecurityHandler(MakeRequest(Quillon::PdfEncryptionRc4, keyLength, true), FirstId);
        EXPECT_TRUE(Quillon::IsRc4FileKeyLength(settings.KeyLength));
        EXPECT_TRUE(CPdfDecryptor(settings, FirstId).CheckUserPassword(u"user")) << keyLength;
    }
}

TEST(SetUpStandardSecurityHandlerRequests, ARequestWithOnlyItsMethodSetWorks)
{
    struct CCase {
        std::int32_t method;
        std::int32_t v, r, keyLength;
        bool encryptMetadata;
    };
    const CCase cases[] = {
        {Quillon::PdfEncryptionRc4, 1, 2, 5, true},
        {Quillon::PdfEncryptionAes128, 4, 4, 16, true},
        {Quillon::PdfEncryptionAes256, 5, 6, 32, true},
    };
    for (const CCase& c : cases) {
        // Everything but the method keeps its default. The expected values show what the defaults
        // lead to: encrypted metadata and, for RC4, a 5-byte key under revision 2.
        TPdfEncryptionRequest request;
        request.Method = c.method;
        const TPdfEncryptionSettings settings = Quillon::SetUpStandardSecurityHandler(request, FirstId);
        EXPECT_EQ(settings.V, c.v) << c.method;
        EXPECT_EQ(settings.R, c.r) << c.method;
        EXPECT_EQ(settings.KeyLength, c.keyLength) << c.method;
        EXPECT_EQ(settings.EncryptMetadata, c.encryptMetadata) << c.method;
        CPdfDecryptor decryptor(settings, FirstId);
        // Neither password is set, so the owner password falls back to the user password, which is
        // empty too. That is why an empty owner password opens this file, unlike one made with a
        // user password.
        EXPECT_TRUE(decryptor.CheckOwnerPassword(u"")) << c.method;
    }
}

TEST(SetUpStandardSecurityHandlerRequests, SettingsThatCannotWorkTogetherAreACheckError)
{
    // The classic handler always encrypts metadata; the RC4 crypt filter
    // has a 128-bit key.
    TPdfEncryptionRequest classicClear = MakeRequest(Quillon::PdfEncryptionRc4, 16, true);
    // MakeRequest chose the classic handler because metadata was to be encrypted; changing the
    // flag afterwards creates the contradiction.
    classicClear.EncryptMetadata = false;
    // Clear metadata makes MakeRequest turn the classic handler off, so this asks for an RC4 crypt
    // filter with 5 bytes where 16 are needed.
    TPdfEncryptionRequest shortFilterKey = MakeRequest(Quillon::PdfEncryptionRc4, 5, false);
    for (const TPdfEncryptionRequest* request : {&classicClear, &shortFilterKey})
        EXPECT_EQ(CheckErrorOf([&] { Quillon::SetUpStandardSecurityHandler(*request, FirstId); }),
                  "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
    // Metadata in the clear and the classic handler are two choices: a
    // crypt filter that encrypts metadata too is revision 4.
    TPdfEncryptionRequest filterWithMetadata = MakeRequest(Quillon::PdfEncryptionRc4, 16, true);
    // The opposite change to the first request, and a valid one: V becomes 4 although the key
    // length and the metadata setting alone would give V 2.
    filterWithMetadata.ClassicHandler = false;
    const TPdfEncryptionSettings settings = Quillon::SetUpStandardSecurityHandler(filterWithMetadata, FirstId);
    EXPECT_EQ(settings.V, 4);
    EXPECT_TRUE(settings.EncryptMetadata);
}

// Passwords outside Latin-1, written and read under different languages of
// the user: the bytes of a password never depend on the locale, and no
// other password of the same length opens the file.
TEST(SetUpStandardSecurityHandlerRequests, NonLatinPasswordsOpenUnderEveryLocaleAndOnlyThey)
{
    // A conversion that replaced unknown characters by a question mark would turn two words of
    // equal length into the same bytes, and either would open the file of the other. The pairs
    // that differ only in accents would expose a conversion that drops them.
    struct CPassword {
        const char* password;
        const char* sameLength; // another password of the same script and length
    };
    const CPassword passwords[] = {
        {"пароль", "абвгде"},         {"κωδικός", "αβγδεζη"}, {"密码", "口令"},
        {"Пароль-2024", "Ключик-2024"}, {"mot€passé", "mot€passe"}, {"żółw", "zolw"},
    };
    const char* const locales[] = {"C.UTF-8", "ru_RU.UTF-8"};
    // Both variables take precedence over LANG, so they are held at null for the whole test and
    // LANG alone decides the language.
    EnvironmentTest::CVariable all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    // Limited to the older revisions, where a password first has to be turned into bytes of some
    // encoding. Revision 6 is defined on UTF-8.
    for (const std::int32_t method : {Quillon::PdfEncryptionRc4, Quillon::PdfEncryptionAes128}) {
        for (const CPassword& p : passwords) {
            const Tsl::CUnicodeString password = Tsl::CUnicodeString::FromUtf8(p.password);
            const Tsl::CUnicodeString other = Tsl::CUnicodeString::FromUtf8(p.sameLength);
            for (const char* written : locales) {
                TPdfEncryptionSettings settings;
                {
                    // The block ends the life of this variable before the reading loop sets a LANG
                    // of its own.
                    EnvironmentTest::CVariable lang("LANG", written);
                    TPdfEncryptionRequest request = MakeRequest(method, 16, true);
                    request.UserPassword = password;
                    // Differs from the user password only by the last character. The longest of
                    // these is 18 bytes in UTF-8, well within the 32 that count, so the added
                    // character is not cut off.
                    request.OwnerPassword = Tsl::CUnicodeString::FromUtf8(std::string(p.password) + "!");
                    settings = Quillon::SetUpStandardSecurityHandler(request, FirstId);
                }
                for (const char* read : locales) {
                    SCOPED_TRACE(testing::Message() << p.password << " method " << method << " written under "
                                                    << written << ", read under " << read);
                    EnvironmentTest::CVariable lang("LANG", read);
                    EXPECT_TRUE(CPdfDecryptor(settings, FirstId).CheckUserPassword(password));
                    // The other word must fail both checks under the reading locale, whichever
                    // locale the file was written in.
                    EXPECT_FALSE(CPdfDecryptor(settings, FirstId).CheckUserPassword(other));
                    EXPECT_FALSE(CPdfDecryptor(settings, FirstId).CheckOwnerPassword(other));
                    EXPECT_TRUE(CPdfDecryptor(settings, FirstId)
                                    .CheckOwnerPassword(Tsl::CUnicodeString::FromUtf8(std::string(p.password) + "!")));
                }
            }
        }
    }
}

TEST(SetUpStandardSecurityHandlerRequests, PasswordsAreWrittenInPdfDocEncodingWhereItHoldsThem)
{
    // PDFDocEncoding puts the euro sign at 0xA0 (code page 1252: 0x80).
    EXPECT_EQ(Quillon::PasswordToPdfDocBytes(Tsl::CUnicodeString::FromUtf8("passé€")).Std(), "pass\xE9\xA0");
    // Text it cannot hold keeps its characters as UTF-8.
    EXPECT_EQ(Quillon::PasswordToPdfDocBytes(Tsl::CUnicodeString::FromUtf8("пароль")).Std(), "пароль");

    // A file this library wrote in code page 1252 opens still.
    EnvironmentTest::CVariable lang("LANG", "ru_RU.UTF-8"), all("LC_ALL", nullptr), messages("LC_MESSAGES", nullptr);
    // The forms are the byte strings that one typed password may stand for. Their order is
    // compared as well: the form used for writing comes first and older or less likely ones
    // follow.
    std::vector<Tsl::CString> forms;
    Quillon::GetPasswordByteForms(Tsl::CUnicodeString::FromUtf8("passé€"), forms);
    std::vector<std::string> texts;
    for (const Tsl::CString& form : forms)
        texts.push_back(form.Std());
    // Code page 1251 of the Russian user adds no form here because it has no é. The two
    // single-byte forms differ only in the euro sign, 0xA0 against 0x80.
    EXPECT_EQ(texts, (std::vector<std::string>{"pass\xE9\xA0", "pass\xE9\x80", "passé€"}));
    // Cyrillic: UTF-8, then code page 1251 of the Russian user; 1252 cannot hold it.
    Quillon::GetPasswordByteForms(Tsl::CUnicodeString::FromUtf8("пароль"), forms);
    // Only texts needs clearing. The vector of forms was passed to the second call with its old
    // content, and the two entries expected below show that the call replaces it instead of
    // appending.
    texts.clear();
    for (const Tsl::CString& form : forms)
        texts.push_back(form.Std());
    EXPECT_EQ(texts, (std::vector<std::string>{"пароль", "\xEF\xE0\xF0\xEE\xEB\xFC"}));
    Quillon::WipePasswordByteForms(forms);
}

} // namespace
