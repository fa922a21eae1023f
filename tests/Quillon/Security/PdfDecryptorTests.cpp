/*
 * Checks CPdfDecryptor against encryption dictionaries taken from files that other programs wrote,
 * so a mistake shared by this library's own writer and reader would show here. FileVectors holds
 * the dictionary values as hex text, MakeSettings turns one entry into a settings record, and the
 * tests hand that record and the file identifier to a decryptor. GetFileKey is asked for the key
 * after a password check on the same decryptor, and the result is compared with the key that qpdf
 * reports. The other tests cover the 127-byte password limit of revision 6, and which bad values
 * give a plain false and which an internal error.
 */
#include "CryptoTestSupport.h"
#include "Security/PdfDecryptor.h"

#include <cstring>
#include <gtest/gtest.h>

namespace {

using namespace CryptoTest;
using Quillon::CPdfDecryptor;
using Quillon::TPdfEncryptionSettings;

// The values of one encryption dictionary and what a password gives.
struct CFileVector {
    const char* file; // where the values come from
    std::int32_t r;
    // Counted in bytes, not bits: 5 is a 40-bit key, 16 a 128-bit key and 32 a 256-bit key.
    std::int32_t keyLength;
    std::int32_t p;
    // Input to the decryptor. What it reports after a successful check is encryptMetadataInForce,
    // and the two may differ.
    bool encryptMetadata; // as the dictionary says
    const char* id;       // first string of /ID
    const char* o;
    const char* u;
    // OE and UE carry the file key encrypted for the owner and for the user. Entries below
    // revision 5 leave both empty, because there the key is computed from the password itself.
    const char* oe;
    const char* ue;
    const char* password;
    bool ownerOpens;     // the password passes the owner check
    bool userOpens;      // the password passes the user check
    const char* fileKey; // as qpdf --show-encryption-key gives it
    bool encryptMetadataInForce;
};

// The vectors of revisions 2 to 4 share this identifier. It goes into the key computation of those
// revisions, so it has to stay paired with their O and U values.
const char QpdfId[] = "66d36a30a97e0f16f39955c6221e0c2a";
const char R2O[] = "5707f7978844c2d6230b737e3295a2e9c945fcc46569f8339661c0a4264ceaa0";
const char R2U[] = "a8fc291a1fb00f10fd255b84e39e5b0cc840d80973c478570af871f5a552bcfa";
const char R3O[] = "1d1ff7011663408661b4e24dcc3db7f376f0fb37e02315869a2bc769442d356a";
const char R3U[] = "b1b69d3ca429a6fa7a6f27d64de7cd5391f1dd59d88e5b6e5e0a7954217a8f78";
const char LongO[] = "4804007273e85c3dc9225012e6842e477381a8cad0b8ab211240aaa19980c309";
const char LongU[] = "7876c03b7347620b2f002446520ffbdd00000000000000000000000000000000";
const char LongPassword[] = "asdf asdf asdf asdf asdf asdf qwer"; // 34 bytes, of which 32 count
// Both revision 4 entries use this O value, since it does not depend on the metadata setting. U
// does depend on it through the file key, which is why each entry spells out its own U.
const char V4O[] = "36451bd39d753b7c1d10922c28e6665aa4f3353fb0348b536893e3b1db5c579b";
const char R5Id[] = "c619f332a54e7acd1c0f3166f4cfa751";
const char R5O[] = "745a5aeb2a5e2140ddb6dbe4e2259bc2e0e904da928b5f37055dfa8853d0a160"
                   "c0ee7a58366481277ffb0565fda6c236";
const char R5U[] = "0f01eaeb8d73c622fc8fc7933d45900573fc56cd133952143dbf9ec855c773a1"
                   "3ad8b6dcbdb133ef0d2e16c64e6c1423";
const char R5OE[] = "c72335f342ec80a59cc85c21f96dd4bfecc64aac0ee7277729ce71dd02249772";
const char R5UE[] = "4a1f9bacb22b9d28c89dc3fbab2904134a01702db380adb2cb8dda07699fe825";
const char R6Id[] = "7f25422ce0bde941bb4347fd74e2b041";
const char R6O[] = "3dec4da2ebc9ce7f36a48ebb50c59692097cc73e60c02dd697ede933130337eb"
                   "5d1eabe88863dd415f73175c9aa777be";
const char R6U[] = "2fa09f7750947a91aa85899f3197fd0d88ff8ad743c962030fa4ae61662bcf63"
                   "2bd3a8dad2ea7bd18e696b705ee7bf5f";
const char R6OE[] = "dbe23f220ee17fc7079a80fc8df67c450bb5f69d488ca607315e7102a3235aec";
const char R6UE[] = "03506811fe2544e3bbc945feaa9bba18fb4a96961e1056b20397cc3b6891d6cd";

const CFileVector FileVectors[] = {
    // qpdf test suite, qpdf/qtest/qpdf/enc-R2,V1,U=view,O=master.pdf
    {"R2 user", 2, 5, -64, true, QpdfId, R2O, R2U, "", "", "view", false, true, "14dc26c47f", true},
    {"R2 owner", 2, 5, -64, true, QpdfId, R2O, R2U, "", "", "master", true, false, "14dc26c47f", true},
    // enc-R3,V2,U=view,O=master.pdf
    {"R3 user", 3, 16, -3104, true, QpdfId, R3O, R3U, "", "", "view", false, true, "6ed8aa237fd871aaafd96f3405d0cdd3",
     true},
    {"R3 owner", 3, 16, -3104, true, QpdfId, R3O, R3U, "", "", "master", true, false,
     "6ed8aa237fd871aaafd96f3405d0cdd3", true},
    // enc-long-password.pdf: user and owner password share their first 32 bytes
    {"R3 long password", 3, 16, -3096, true, QpdfId, LongO, LongU, "", "", LongPassword, true, true,
     "10695a01952068cb88637fb2ec0b4d06", true},
    // V4.pdf, empty user and owner password
    {"R4", 4, 16, -4, true, QpdfId, V4O, "32c27288b9ec6a4fab94e6188828595c0122456a91bae5134273a6db134c87c4", "", "", "",
     true, true, "474258b004f2ce0017adeb6e79574357", true},
    // V4-clearmeta.pdf (EncryptMetadata false), given here with a record that says true
    {"R4 clear metadata", 4, 16, -4, true, QpdfId, V4O,
     "e4d8eb0d7c43579866926fec0eab59020122456a91bae5134273a6db134c87c4", "", "", "", true, true,
     "25976fb9fc748e3218ad6d5b7e42ac50", false},
    // written by qpdf 11.3: qpdf --encrypt r5user r5owner 256 --force-R5
    {"R5 user", 5, 32, -4, true, R5Id, R5O, R5U, R5OE, R5UE, "r5user", false, true,
     "e7149ef4dbf5327a9d201ae90bd9f9dab61de6381a1d7ba31eb825670354b376", true},
    {"R5 owner", 5, 32, -4, false, R5Id, R5O, R5U, R5OE, R5UE, "r5owner", true, false,
     "e7149ef4dbf5327a9d201ae90bd9f9dab61de6381a1d7ba31eb825670354b376", false},
    // qpdf test suite, enc-XI-R6,V5,U=view,O=master.pdf (written by Acrobat XI)
    {"R6 user", 6, 32, -3076, true, R6Id, R6O, R6U, R6OE, R6UE, "view", false, true,
     "99b8c28eaeebac3fb51195ea44e41c7b9705cc982344ada5851daf808eb7d42f", true},
    {"R6 owner", 6, 32, -3076, true, R6Id, R6O, R6U, R6OE, R6UE, "master", true, false,
     "99b8c28eaeebac3fb51195ea44e41c7b9705cc982344ada5851daf808eb7d42f", true},
};

// Builds the record that a reader would fill from the dictionary. V is derived from the revision:
// 2 gives V 1, 3 gives V 2, 4 gives V 4, and 5 or 6 give V 5. FileKey is left unset, because
// finding it is the job of the decryptor.
TPdfEncryptionSettings MakeSettings(const CFileVector& vector)
{
    TPdfEncryptionSettings settings;
    settings.R = vector.r;
    settings.V = vector.r >= 5 ? 5 : vector.r == 4 ? 4 : vector.r == 3 ? 2 : 1;
    settings.Aes = vector.r >= 5;
    settings.KeyLength = vector.keyLength;
    settings.P = vector.p;
    settings.EncryptMetadata = vector.encryptMetadata;
    // An empty hex text appends nothing, so OE and UE stay empty for the older revisions.
    auto assign = [](TPdfEncryptionSettings::CBytes& target, const char* hex) {
        const Bytes bytes = FromHex(hex);
        target.Append(bytes.data(), bytes.size());
    };
    assign(settings.O, vector.o);
    assign(settings.U, vector.u);
    assign(settings.OE, vector.oe);
    assign(settings.UE, vector.ue);
    assign(settings.FirstIdString, vector.id);
    return settings;
}

Tsl::CUnicodeString Text(const char* ascii)
{
    return Tsl::CUnicodeString::FromAscii(ascii);
}

TEST(CPdfDecryptor, OpensFilesWrittenByOtherSoftware)
{
    for (const auto& vector : FileVectors) {
        SCOPED_TRACE(vector.file);
        const TPdfEncryptionSettings settings = MakeSettings(vector);
        const Bytes id = FromHex(vector.id);
        const Tsl::CUnicodeString password = Text(vector.password);

        // Each check gets a decryptor of its own, so neither result can rest on state left by the
        // other. The key is then read from one whose check should have passed; where both pass, as
        // with the long password, the owner's is used.
        CPdfDecryptor owner(settings, id), user(settings, id);
        EXPECT_EQ(owner.CheckOwnerPassword(password), vector.ownerOpens);
        EXPECT_EQ(user.CheckUserPassword(password), vector.userOpens);
        TPdfEncryptionSettings opened;
        (vector.ownerOpens ? owner : user).GetFileKey(opened);
        EXPECT_EQ(Bytes(opened.FileKey.begin(), opened.FileKey.end()), FromHex(vector.fileKey));
        // For the clear metadata entry the record says true but the file was made with false. In
        // revision 4 the flag changes the key, so the decryptor has to find the setting that fits
        // U and report that one instead of repeating its input.
        EXPECT_EQ(opened.EncryptMetadata, vector.encryptMetadataInForce);
        // The record passed to GetFileKey starts out empty, so the dictionary values must come
        // back along with the key.
        EXPECT_EQ(opened.O, settings.O);
        EXPECT_EQ(opened.R, settings.R);

        // Passwords of revisions 2 to 4 count with their first 32 bytes only.
        if (std::strlen(vector.password) < Quillon::PasswordPaddingSize) {
            // One more character must make the password fail. The 34-byte password is left out by
            // the condition above: its first 32 bytes would be unchanged, and it would still open
            // the file.
            const Tsl::CUnicodeString wrong = password + Tsl::CUnicodeString(u"?");
            EXPECT_FALSE(CPdfDecryptor(settings, id).CheckOwnerPassword(wrong));
            EXPECT_FALSE(CPdfDecryptor(settings, id).CheckUserPassword(wrong));
        }
    }
}

TEST(CPdfDecryptor, LongerPasswordsOfRevision6CountWithTheirFirst127Bytes)
{
    // qpdf test suite, enc-XI-long-password.pdf: a 130-byte user and owner password
    CFileVector vector = {"",
                          6,
                          32,
                          -1028,
                          true,
                          R6Id,
                          "eb4771ec9d0cef4a05fb7eb878cc1de4ec740bdfd302639a9b7e4843e658647e"
                          "eaee92b489e3cc6bf779a268fbcda541",
                          "e6d362adf732e90d79a43722540bd9c27a3d9b75faa91ce0971aa0d172bfee72"
                          "4b122d6ae550e9db3858029ba1b202b2",
                          "278390170e6c965b18c402a472ac9335b24fd9ccc7d0849023b8e4e38bc92072",
                          "195ea8a5468519a2e49df91fd7b72a61f16f838ce51b4e3b1c04076f9197169d",
                          "",
                          true,
                          true,
                          "",
                          true};
    // MakeSettings reads neither the password nor the file key of a vector, so both are empty here
    // and the test supplies them itself.
    TPdfEncryptionSettings settings = MakeSettings(vector);
    settings.U.SetSize(127); // as the file stores it, zero bytes after the 48 that count
    settings.O.SetSize(127);
    const std::string typed = "qwertyuiopasdfghjklzxcvbnm";
    // Five times 26 letters make 130 bytes, three more than count.
    const std::string password = typed + typed + typed + typed + typed;
    const Bytes fileKey = FromHex("cb92f038d03ac4376c3863aeb0f217d70569014cacc41644f1c3b8b9358d508a");

    // The lengths are 130, 127 and 132 bytes. All three agree in the first 127 bytes, so they must
    // give the same key even where the rest differs.
    for (const std::string& text : {password, password.substr(0, 127), password.substr(0, 127) + "other"}) {
        // The identifier is empty because revision 6 does not use it in its hashes. Both checks
        // run on one decryptor here, so the second must also work after the first has succeeded.
        CPdfDecryptor decryptor(settings, {});
        EXPECT_TRUE(decryptor.CheckOwnerPassword(Text(text.c_str())));
        EXPECT_TRUE(decryptor.CheckUserPassword(Text(text.c_str())));
        TPdfEncryptionSettings opened;
        decryptor.GetFileKey(opened);
        EXPECT_EQ(Bytes(opened.FileKey.begin(), opened.FileKey.end()), fileKey);
    }
    CPdfDecryptor decryptor(settings, {});
    // With 126 bytes the last byte that counts is missing, which shows that the limit is not set
    // too low.
    EXPECT_FALSE(decryptor.CheckUserPassword(Text(password.substr(0, 126).c_str())));
}

TEST(CPdfDecryptor, RevisionsOutsideTwoToSixAndShortValues)
{
    TPdfEncryptionSettings settings = MakeSettings(FileVectors[0]);
    // A revision above 6 is answered with false, as a wrong password would be, while one below 2
    // is an internal error.
    settings.R = 7;
    EXPECT_FALSE(CPdfDecryptor(settings, {}).CheckUserPassword(Text("view")));
    EXPECT_FALSE(CPdfDecryptor(settings, {}).CheckOwnerPassword(Text("master")));
    settings.R = 1;
    ExpectInternalError([&] { CPdfDecryptor(settings, {}).CheckUserPassword(Text("view")); });

    settings = MakeSettings(FileVectors[0]);
    settings.KeyLength = 16; // revision 2 knows only 5-byte keys
    ExpectInternalError([&] { CPdfDecryptor(settings, {}).CheckUserPassword(Text("view")); });
    settings = MakeSettings(FileVectors[2]);
    // One byte over the longest key that revision 3 takes.
    settings.KeyLength = 17;
    ExpectInternalError([&] { CPdfDecryptor(settings, {}).CheckUserPassword(Text("view")); });
    settings = MakeSettings(FileVectors[2]);
    // The user check of revision 3 compares the first 16 bytes of U, so 15 are too few.
    settings.U.SetSize(15);
    ExpectInternalError([&] { CPdfDecryptor(settings, {}).CheckUserPassword(Text("view")); });

    settings = MakeSettings(FileVectors[10]);
    // A revision 6 value needs 48 bytes: a 32-byte hash and two salts of 8 bytes. With 47 the
    // second salt would be cut short. The same limit is tried on O below, through the owner check
    // that reads it.
    settings.U.SetSize(47);
    ExpectInternalError([&] { CPdfDecryptor(settings, {}).CheckUserPassword(Text("view")); });
    settings = MakeSettings(FileVectors[10]);
    settings.O.SetSize(47);
    ExpectInternalError([&] { CPdfDecryptor(settings, {}).CheckOwnerPassword(Text("master")); });
}

} // namespace
