#include "Security/PdfDecryptor.h"

#include "PdfCrypto/IAlgorithmFactory.h"
#include "PdfCrypto/SecureWipe.h"
#include "PdfCrypto/WipeGuard.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Quillon {
namespace {

constexpr std::int32_t FirstRevision = 2;
constexpr std::int32_t LastRevision = 6;
// Revision 2 compares all 32 bytes of U, revisions 3 and 4 the first 16.
constexpr std::size_t Revision2ComparedBytes = 32;
constexpr std::size_t Revision3ComparedBytes = 16;

bool StartsWith(const CEncryptionBytes& value, CByteSpan expected)
{
    TSL_CHECK_INTERNAL(value.GetSize() >= expected.size());
    return std::equal(expected.begin(), expected.end(), value.GetData());
}

CByteSpan Part(const CEncryptionBytes& value, std::size_t offset, std::size_t length)
{
    TSL_CHECK_INTERNAL(value.GetSize() >= offset + length);
    return CByteSpan(value.GetData() + offset, length);
}

// SHA-256 of the password, an 8-byte salt and the user data (revision 5).
void Sha256(PdfCrypto::IHashAlgorithm& hash, const Tsl::CString& password, CByteSpan salt, CByteSpan userData,
            std::vector<std::uint8_t>& result)
{
    hash.Reset();
    hash.Update(password.GetBytes(), password.GetLength());
    hash.Update(salt.data(), salt.size());
    hash.Update(userData.data(), userData.size());
    hash.GetHash(result);
}

} // namespace

CPdfDecryptor::CPdfDecryptor(const TPdfEncryptionSettings& settings, CByteSpan firstIdString)
    : m_settings(settings), m_encryptMetadata(settings.EncryptMetadata)
{
    Assign(m_firstIdString, firstIdString);
    PdfCrypto::SecureWipeArray(m_settings.FileKey);
}

CPdfDecryptor::~CPdfDecryptor()
{
    PdfCrypto::SecureWipeArray(m_fileKey);
}

bool CPdfDecryptor::CheckOwnerPassword(const Tsl::CUnicodeString& password)
{
    if (!IsKnownRevision())
        return false;
    if (m_settings.R >= 5)
        return CheckSha2Password(password, true);
    return CheckEachByteForm(password, true);
}

bool CPdfDecryptor::CheckUserPassword(const Tsl::CUnicodeString& password)
{
    if (!IsKnownRevision())
        return false;
    if (m_settings.R >= 5)
        return CheckSha2Password(password, false);
    return CheckEachByteForm(password, false);
}

bool CPdfDecryptor::CheckEachByteForm(const Tsl::CUnicodeString& password, bool owner)
{
    // Writers narrow a password to 8 bits in different ways: each way that
    // keeps every character is tried, the standard's first.
    std::vector<Tsl::CString> forms;
    bool passed = false;
    try {
        GetPasswordByteForms(password, forms);
        for (const Tsl::CString& form : forms) {
            passed = owner ? CheckRc4OwnerBytes(AsSpan(form)) : CheckRc4UserBytes(AsSpan(form));
            if (passed)
                break;
        }
    } catch (...) {
        WipePasswordByteForms(forms);
        throw;
    }
    WipePasswordByteForms(forms);
    return passed;
}

bool CPdfDecryptor::CheckRc4OwnerBytes(CByteSpan password)
{
    std::uint8_t padded[PasswordPaddingSize];
    PadPassword(password, padded);
    CEncryptionBytes ownerKey;
    ComputeOwnerKey(padded, m_settings.R, m_settings.KeyLength, ownerKey);
    PdfCrypto::SecureWipeObject(padded);

    std::vector<std::uint8_t> userPassword(m_settings.O.begin(), m_settings.O.end());
    PdfCrypto::CWipeGuard wipeUserPassword(userPassword);
    // Revisions 3 and 4: passes keyed with the key XOR 19 down to 1, the last one with the key itself.
    if (m_settings.R >= 3)
        Rc4ExtraPasses(AsSpan(ownerKey), userPassword.data(), userPassword.size(), true);
    Rc4(AsSpan(ownerKey), userPassword.data(), userPassword.size());
    PdfCrypto::SecureWipeArray(ownerKey);
    return CheckRc4UserPassword(userPassword);
}

bool CPdfDecryptor::CheckRc4UserBytes(CByteSpan password)
{
    std::uint8_t padded[PasswordPaddingSize];
    PadPassword(password, padded);
    const bool result = CheckRc4UserPassword(padded);
    PdfCrypto::SecureWipeObject(padded);
    return result;
}

void CPdfDecryptor::GetFileKey(TPdfEncryptionSettings& target) const
{
    target = m_settings;
    target.FileKey = m_fileKey;
    target.EncryptMetadata = m_encryptMetadata;
}

bool CPdfDecryptor::IsKnownRevision() const
{
    TSL_CHECK_INTERNAL(m_settings.R >= FirstRevision);
    return m_settings.R <= LastRevision;
}

bool CPdfDecryptor::CheckSha2Password(const Tsl::CUnicodeString& password, bool owner)
{
    Tsl::CString utf8 = PasswordToUtf8(password);
    const bool result = m_settings.R == 5 ? CheckRevision5(utf8, owner) : CheckRevision6(utf8, owner);
    PdfCrypto::SecureWipe(utf8.Std());
    return result;
}

bool CPdfDecryptor::CheckRc4UserPassword(CByteSpan paddedPassword)
{
    // A file whose dictionary does not say whether metadata is encrypted
    // opens either way; the flag keeps the value of the last run.
    m_encryptMetadata = true;
    if (CheckRc4UserPasswordOnce(paddedPassword))
        return true;
    m_encryptMetadata = false;
    return CheckRc4UserPasswordOnce(paddedPassword);
}

bool CPdfDecryptor::CheckRc4UserPasswordOnce(CByteSpan paddedPassword)
{
    ComputeRc4FileKey(paddedPassword, m_settings, AsSpan(m_firstIdString), m_encryptMetadata, m_fileKey);
    std::uint8_t u[PasswordPaddingSize];
    ComputeRc4UValue(AsSpan(m_fileKey), m_settings.R, AsSpan(m_firstIdString), u);
    const std::size_t compared = m_settings.R == 2 ? Revision2ComparedBytes : Revision3ComparedBytes;
    if (StartsWith(m_settings.U, CByteSpan(u, compared)))
        return true;
    PdfCrypto::SecureWipeArray(m_fileKey);
    return false;
}

bool CPdfDecryptor::CheckRevision5(const Tsl::CString& password, bool owner)
{
    const CEncryptionBytes& value = owner ? m_settings.O : m_settings.U;
    TSL_CHECK_INTERNAL(value.GetSize() >= SaltedValueSize && m_settings.U.GetSize() >= SaltedValueSize);
    const CByteSpan userData = owner ? Part(m_settings.U, 0, SaltedValueSize) : CByteSpan();

    Tsl::CPtr<PdfCrypto::IAlgorithmFactory> factory =
        Tsl::CreateObject<PdfCrypto::IAlgorithmFactory>(PdfCrypto::AlgorithmFactoryClassName);
    TSL_CHECK_INTERNAL(factory);
    Tsl::CPtr<PdfCrypto::IHashAlgorithm> sha256 = factory->CreateAlgorithm(PdfCrypto::HAI_SHA256);
    TSL_CHECK_INTERNAL(sha256);

    std::vector<std::uint8_t> hash;
    PdfCrypto::CWipeGuard wipeHash(hash);
    Sha256(*sha256, password, Part(value, ValidationSaltOffset, Revision6SaltSize), userData, hash);
    if (!StartsWith(value, hash))
        return false;
    Sha256(*sha256, password, Part(value, KeySaltOffset, Revision6SaltSize), userData, hash);
    UnwrapFileKey(hash, owner ? m_settings.OE : m_settings.UE);
    return true;
}

bool CPdfDecryptor::CheckRevision6(const Tsl::CString& password, bool owner)
{
    const CEncryptionBytes& value = owner ? m_settings.O : m_settings.U;
    TSL_CHECK_INTERNAL(value.GetSize() >= SaltedValueSize && m_settings.U.GetSize() >= SaltedValueSize);
    const CByteSpan userData = owner ? Part(m_settings.U, 0, SaltedValueSize) : CByteSpan();

    std::uint8_t hash[Revision6HashSize];
    ComputeRevision6Hash(AsSpan(password), Part(value, ValidationSaltOffset, Revision6SaltSize), userData, hash);
    if (!StartsWith(value, hash))
        return false;
    ComputeRevision6Hash(AsSpan(password), Part(value, KeySaltOffset, Revision6SaltSize), userData, hash);
    UnwrapFileKey(hash, owner ? m_settings.OE : m_settings.UE);
    PdfCrypto::SecureWipeObject(hash);
    return true;
}

void CPdfDecryptor::UnwrapFileKey(CByteSpan key, const CEncryptionBytes& wrapped)
{
    std::vector<std::uint8_t> fileKey(wrapped.begin(), wrapped.end());
    PdfCrypto::CWipeGuard wipeFileKey(fileKey);
    Aes256NoPadding(key, fileKey, true);
    Assign(m_fileKey, fileKey);
}

} // namespace Quillon
