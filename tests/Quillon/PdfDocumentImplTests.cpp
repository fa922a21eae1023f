#include "CryptoTestSupport.h"
#include "ErrorTestSupport.h"
#include "PdfDocumentImpl.h"
#include "PdfServicesImpl.h"
#include "Quillon/Encryption.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

namespace {

using Quillon::CPdfDocument;
using Quillon::TPdfEncryptionSettings;

// A file written by qpdf with an empty user password and the owner password
// "master" (R 3, a 128-bit RC4 key).
const char EmptyUserId[] = "7196c3e355c17c9f53ba9a0dca70cdd0";
const char EmptyUserO[] = "43c9dc2870a984994bc1265a57c7f8ada724fa891e652bb0654f50170f72f5ee";
const char EmptyUserU[] = "dd4127120511e7891fb250f2b1475bb00122456a91bae5134273a6db134c87c4";
// qpdf test suite, enc-R3,V2,U=view,O=master.pdf.
const char ViewId[] = "66d36a30a97e0f16f39955c6221e0c2a";
const char ViewO[] = "1d1ff7011663408661b4e24dcc3db7f376f0fb37e02315869a2bc769442d356a";
const char ViewU[] = "b1b69d3ca429a6fa7a6f27d64de7cd5391f1dd59d88e5b6e5e0a7954217a8f78";
const char ViewFileKey[] = "6ed8aa237fd871aaafd96f3405d0cdd3";
constexpr std::int32_t ViewP = -3104;
constexpr std::int32_t Rc4V = 2;
constexpr std::int32_t Rc4R = 3;
constexpr std::int32_t Rc4KeyLength = 16;

TPdfEncryptionSettings Rc4Settings(const char* id, const char* o, const char* u, std::int32_t p)
{
    TPdfEncryptionSettings settings;
    settings.V = Rc4V;
    settings.R = Rc4R;
    settings.KeyLength = Rc4KeyLength;
    settings.P = p;
    auto assign = [](TPdfEncryptionSettings::CBytes& target, const char* hex) {
        const CryptoTest::Bytes bytes = CryptoTest::FromHex(hex);
        target.Append(bytes.data(), bytes.size());
    };
    assign(settings.O, o);
    assign(settings.U, u);
    assign(settings.FirstIdString, id);
    return settings;
}

Tsl::CUnicodeString Text(const char* ascii)
{
    return Tsl::CUnicodeString::FromAscii(ascii);
}

class PdfDocumentAuthentication : public testing::Test {
protected:
    void Install(const TPdfEncryptionSettings& settings) { m_document->SetEncryptionSettings(settings); }
    std::int32_t Level() const { return m_document->GetAccessLevel(); }
    Quillon::IPdfEncryptor* Encryptor() const { return m_document->GetObjectEncryptor(); }

    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
};

TEST_F(PdfDocumentAuthentication, RaisesTheLevelByThePasswordThatOpens)
{
    struct CCase {
        const char* passwords; // tried in turn, separated by '|'
        std::int32_t level;
    };
    const CCase cases[] = {
        {"view", Quillon::PdfAccessUser},        {"master", Quillon::PdfAccessFull},
        {"wrong", Quillon::PdfAccessNone},       {"view|wrong", Quillon::PdfAccessUser},
        {"view|master", Quillon::PdfAccessFull}, {"master|view", Quillon::PdfAccessFull},
    };
    for (const CCase& test : cases) {
        SCOPED_TRACE(test.passwords);
        Install(Rc4Settings(ViewId, ViewO, ViewU, ViewP));
        m_document->SetObjectEncryptor(nullptr);
        std::string passwords = test.passwords;
        for (std::size_t start = 0; start <= passwords.size();) {
            const std::size_t end = std::min(passwords.find('|', start), passwords.size());
            m_document->Authenticate(Text(passwords.substr(start, end - start).c_str()));
            start = end + 1;
        }
        EXPECT_EQ(Level(), test.level);
        EXPECT_EQ(Encryptor() != nullptr, test.level != Quillon::PdfAccessNone);
        if (test.level != Quillon::PdfAccessNone) {
            const TPdfEncryptionSettings* settings = m_document->GetEncryptionSettings();
            EXPECT_EQ(CryptoTest::Bytes(settings->FileKey.begin(), settings->FileKey.end()),
                      CryptoTest::FromHex(ViewFileKey));
        }
    }
}

TEST_F(PdfDocumentAuthentication, AnEmptyUserPasswordOpensForUseAndTheOwnerPasswordThenFully)
{
    Install(Rc4Settings(EmptyUserId, EmptyUserO, EmptyUserU, -4));
    m_document->Authenticate(Tsl::CUnicodeString());
    EXPECT_EQ(Level(), Quillon::PdfAccessUser);
    Quillon::IPdfEncryptor* userEncryptor = Encryptor();
    ASSERT_NE(userEncryptor, nullptr);

    // A user password at level 1 is not tried again; a wrong one changes nothing.
    m_document->Authenticate(Tsl::CUnicodeString());
    m_document->Authenticate(Text("wrong"));
    EXPECT_EQ(Level(), Quillon::PdfAccessUser);
    EXPECT_EQ(Encryptor(), userEncryptor);

    m_document->Authenticate(Text("master"));
    EXPECT_EQ(Level(), Quillon::PdfAccessFull);
    Quillon::IPdfEncryptor* ownerEncryptor = Encryptor();
    EXPECT_NE(ownerEncryptor, userEncryptor);

    // At full access nothing is tried, not even a new encryptor made.
    m_document->Authenticate(Text("master"));
    EXPECT_EQ(Encryptor(), ownerEncryptor);
}

TEST_F(PdfDocumentAuthentication, NeedsSecuritySettings)
{
    ErrorTest::ExpectInternalError([&] { m_document->Authenticate(Text("any")); });
}

TEST(CPdfDocument, KeepsWhatItIsGiven)
{
    Tsl::CPtr<Tsl::IObject> fontServices = Quillon::CPdfServicesImpl::CreateFontServices();
    class CDocument final : public CPdfDocument {
    public:
        using CPdfDocument::CPdfDocument;

    private:
        ~CDocument() override = default;
    };
    Tsl::CPtr<CPdfDocument> document(new CDocument(fontServices.Get()));
    EXPECT_EQ(document->GetFontServices(), fontServices.Get());
    EXPECT_EQ(document->GetSavingParams(), nullptr);
    EXPECT_EQ(document->GetIncrementalSave(), 0);
    EXPECT_EQ(document->SetIncrementalSave(3), 3);
    EXPECT_EQ(document->GetIncrementalSave(), 3);
    EXPECT_EQ(document->GetPdfDocument(), document.Get());
    EXPECT_EQ(document->GetDocument(), static_cast<Quillon::CDocument*>(document.Get()));
    EXPECT_EQ(document->GetAccessLevel(), Quillon::PdfAccessFull);
    ErrorTest::ExpectInternalError([&] { document->Unsupported(0); });
    ErrorTest::ExpectInternalError([&] { Tsl::CPtr<CPdfDocument> none(new CDocument(nullptr)); });
}

} // namespace
