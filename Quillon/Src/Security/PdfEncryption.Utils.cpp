#include "Security/PdfEncryption.Utils.h"

#include "Base/QuillonMessages.h"
#include "Lexistra/Lexistra.h"
#include "Security/MD5.h"
#include "PdfCrypto/IAlgorithmFactory.h"
#include "PdfCrypto/SecureRandom.h"
#include "PdfCrypto/SecureWipe.h"
#include "PdfCrypto/WipeGuard.h"
#include "Tsl/Registry.h"
#include "Varnet/IAesEncryption.h"
#include "Varnet/IRc4Encryption.h"
#include "Varnet/TextStrings.h"

#include <algorithm>
#include <cstring>

namespace Quillon {

const std::uint8_t PasswordPadding[PasswordPaddingSize] = {
    0x28, 0xBF, 0x4E, 0x5E, 0x4E, 0x75, 0x8A, 0x41, 0x64, 0x00, 0x4E, 0x56, 0xFF, 0xFA, 0x01, 0x08,
    0x2E, 0x2E, 0x00, 0xB6, 0xD0, 0x68, 0x3E, 0x80, 0x2F, 0x0C, 0xA9, 0xFE, 0x64, 0x53, 0x69, 0x7A};

namespace {

using CBytes = std::vector<std::uint8_t>;

// Revisions 3 and 4 hash the key material 50 more times and run 19 more RC4
// passes.
constexpr int ExtraMd5Rounds = 50;
constexpr int ExtraRc4Passes = 19;
// The only key length of revision 2.
constexpr std::int32_t Revision2KeyLength = 5;
// The code page that every machine has: Windows-1252.
constexpr int Windows1252CodePage = 1252;
// Revision 4 without metadata encryption adds these bytes to the key material.
constexpr std::uint8_t MetadataNotEncrypted[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// The revision 6 hash: every round runs at least this many times; then the
// last byte of the round's output decides.
constexpr unsigned MinimumRounds = 64;
constexpr unsigned FinalRoundMargin = 32;
// K1 is this many copies of (password, K, user data).
constexpr std::size_t Repetitions = 64;
// AES-128 key and vector are the first two 16-byte halves of K.
constexpr std::size_t RoundKeySize = 16;
constexpr std::size_t RoundIvSize = Varnet::IAesEncryption::BlockSize;
// The next hash is chosen by the first 16 bytes of E, modulo 3.
constexpr std::size_t SelectorBytes = 16;
constexpr int HashChoices = 3;

// Perms of revision 6: P, four bytes FF, "T" or "F", "adb", four random bytes.
constexpr std::size_t PermsSize = 16;
constexpr std::size_t PermsFlagOffset = 8;
constexpr std::size_t PermsRandomOffset = 12;
constexpr std::uint8_t PermsMarker[3] = {'a', 'd', 'b'};
// Bits 9 to 12 of P: all set lets revision 2 serve, else revision 3.
constexpr std::int32_t Revision3PermissionBits = 0xF00;

void WriteInt32(std::int32_t value, std::uint8_t* bytes) noexcept
{
    const auto bits = static_cast<std::uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        bytes[i] = static_cast<std::uint8_t>(bits >> (8 * i));
}

void Append(CBytes& target, CByteSpan bytes)
{
    target.insert(target.end(), bytes.begin(), bytes.end());
}

void HashInto(PdfCrypto::IAlgorithmFactory& factory, int identifier, std::span<const CByteSpan> parts, CBytes& hash)
{
    Tsl::CPtr<PdfCrypto::IHashAlgorithm> algorithm = factory.CreateAlgorithm(identifier);
    TSL_CHECK_INTERNAL(algorithm);
    for (CByteSpan part : parts)
        algorithm->Update(part.data(), part.size());
    algorithm->GetHash(hash);
}

// MD5 of the first n bytes of the digest, 50 times.
void RehashDigest(std::uint8_t (&digest)[CMd5::DigestSize], std::size_t n)
{
    for (int i = 0; i < ExtraMd5Rounds; ++i) {
        CMd5 md5;
        md5.Update(digest, n);
        md5.GetDigestOfCopy(digest);
        md5.Wipe();
    }
}

void CheckRc4KeyLength(std::int32_t revision, std::int32_t keyLength)
{
    if (revision == 2 && keyLength != Revision2KeyLength)
        TSL_INTERNAL_ERROR();
    if (!IsRc4FileKeyLength(keyLength))
        TSL_INTERNAL_ERROR();
}

// A request the standard security handler cannot carry out.
[[noreturn]] void RefuseRequest(const char16_t* what)
{
    Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED, what);
}

// V and the key length of an RC4 request: the classic handler (V 1 for 40
// bits, else 2) always encrypts metadata; the handler with an RC4 crypt
// filter (V 4) has a 128-bit key.
void ChooseRc4Handler(const TPdfEncryptionRequest& request, TPdfEncryptionSettings& settings)
{
    if (!IsRc4FileKeyLength(request.KeyLength))
        RefuseRequest(u"KeyLength");
    settings.KeyLength = request.KeyLength;
    if (request.ClassicHandler) {
        if (!request.EncryptMetadata)
            RefuseRequest(u"EncryptMetadata");
        settings.V = request.KeyLength == Revision2KeyLength ? 1 : 2;
        return;
    }
    if (request.KeyLength != static_cast<std::int32_t>(MaxRc4FileKeySize))
        RefuseRequest(u"KeyLength");
    settings.V = 4;
}

// The revision 6 hash with an 8-byte salt taken from the given offset.
void HashWithSalt(const Tsl::CString& password, const std::uint8_t* salt, CByteSpan userData,
                  std::uint8_t (&result)[Revision6HashSize])
{
    ComputeRevision6Hash(AsSpan(password), CByteSpan(salt, Revision6SaltSize), userData, result);
}

// Revision 6: the 48-byte U or O value and the 32-byte UE or OE value of a
// password, with fresh salts.
void MakeRevision6Entries(const Tsl::CString& password, CByteSpan userData, CByteSpan fileKey, CEncryptionBytes& value,
                          CEncryptionBytes& wrappedKey)
{
    std::uint8_t salts[2 * Revision6SaltSize];
    PdfCrypto::GetRandomBytes(salts, sizeof(salts));
    std::uint8_t hash[Revision6HashSize];
    HashWithSalt(password, salts + Revision6SaltSize, userData, hash);
    CBytes wrapped(fileKey.begin(), fileKey.end());
    PdfCrypto::CWipeGuard wipeWrapped(wrapped);
    Aes256NoPadding(hash, wrapped, false);
    Assign(wrappedKey, wrapped);

    HashWithSalt(password, salts, userData, hash);
    value.RemoveAll();
    value.Append(hash, sizeof(hash));
    value.Append(salts, sizeof(salts));
    PdfCrypto::SecureWipeObject(hash);
}

void SetUpRevision6(const TPdfEncryptionRequest& request, TPdfEncryptionSettings& settings)
{
    std::uint8_t fileKey[Aes256KeySize];
    PdfCrypto::GetRandomBytes(fileKey, sizeof(fileKey));
    Assign(settings.FileKey, fileKey);
    PdfCrypto::SecureWipeObject(fileKey);

    Tsl::CString user = PasswordToUtf8(request.UserPassword);
    Tsl::CString owner = PasswordToUtf8(request.OwnerPassword);
    MakeRevision6Entries(user, {}, AsSpan(settings.FileKey), settings.U, settings.UE);
    MakeRevision6Entries(owner, AsSpan(settings.U), AsSpan(settings.FileKey), settings.O, settings.OE);
    PdfCrypto::SecureWipe(user.Std());
    PdfCrypto::SecureWipe(owner.Std());

    CBytes perms(PermsSize);
    PdfCrypto::CWipeGuard wipePerms(perms);
    WriteInt32(request.P, perms.data());
    std::fill(perms.begin() + 4, perms.begin() + PermsFlagOffset, 0xFF);
    perms[PermsFlagOffset] = request.EncryptMetadata ? 'T' : 'F';
    std::memcpy(perms.data() + PermsFlagOffset + 1, PermsMarker, sizeof(PermsMarker));
    PdfCrypto::GetRandomBytes(perms.data() + PermsRandomOffset, PermsSize - PermsRandomOffset);
    Aes256NoPadding(AsSpan(settings.FileKey), perms, false);
    Assign(settings.Perms, perms);
}

void SetUpRc4Revisions(const TPdfEncryptionRequest& request, TPdfEncryptionSettings& settings)
{
    Tsl::CString user = PasswordToPdfDocBytes(request.UserPassword);
    Tsl::CString owner = PasswordToPdfDocBytes(request.OwnerPassword);
    std::uint8_t paddedUser[PasswordPaddingSize], paddedOwner[PasswordPaddingSize];
    PadPassword(AsSpan(user), paddedUser);
    PadPassword(AsSpan(owner), paddedOwner);
    PdfCrypto::SecureWipe(user.Std());
    PdfCrypto::SecureWipe(owner.Std());

    CEncryptionBytes ownerKey;
    ComputeOwnerKey(paddedOwner, settings.R, settings.KeyLength, ownerKey);
    std::uint8_t o[PasswordPaddingSize];
    std::memcpy(o, paddedUser, sizeof(o));
    Rc4(AsSpan(ownerKey), o, sizeof(o));
    if (settings.R >= 3)
        Rc4ExtraPasses(AsSpan(ownerKey), o, sizeof(o), false);
    Assign(settings.O, o);
    PdfCrypto::SecureWipeArray(ownerKey);

    ComputeRc4FileKey(paddedUser, settings, AsSpan(settings.FirstIdString), settings.EncryptMetadata, settings.FileKey);
    std::uint8_t u[PasswordPaddingSize];
    ComputeRc4UValue(AsSpan(settings.FileKey), settings.R, AsSpan(settings.FirstIdString), u);
    Assign(settings.U, u);
    PdfCrypto::SecureWipeObject(paddedUser);
    PdfCrypto::SecureWipeObject(paddedOwner);
}

} // namespace

void PadPassword(CByteSpan password, std::uint8_t (&padded)[PasswordPaddingSize]) noexcept
{
    const std::size_t length = std::min(password.size(), PasswordPaddingSize);
    std::copy_n(password.data(), length, padded);
    std::copy_n(PasswordPadding, PasswordPaddingSize - length, padded + length);
}

Tsl::CString PasswordToUtf8(const Tsl::CUnicodeString& password)
{
    std::string utf8 = Lexistra::Utf16ToUtf8(password.Std());
    Tsl::CString result(utf8.data(), std::min(utf8.size(), MaxUtf8PasswordBytes));
    PdfCrypto::SecureWipe(utf8);
    return result;
}

Tsl::CString PasswordToPdfDocBytes(const Tsl::CUnicodeString& password)
{
    Tsl::CString bytes;
    if (!Varnet::UnicodeStringToBytes(password, false, bytes))
        return bytes;
    PdfCrypto::SecureWipe(bytes.Std());
    std::string utf8 = password.ToUtf8();
    bytes = Tsl::CString(utf8.data(), utf8.size());
    PdfCrypto::SecureWipe(utf8);
    return bytes;
}

void GetPasswordByteForms(const Tsl::CUnicodeString& password, std::vector<Tsl::CString>& forms)
{
    WipePasswordByteForms(forms);
    const auto add = [&forms](Tsl::CString form) {
        if (std::find(forms.begin(), forms.end(), form) == forms.end())
            forms.push_back(std::move(form));
        else
            PdfCrypto::SecureWipe(form.Std());
    };
    add(PasswordToPdfDocBytes(password));
    const int codePages[] = {Windows1252CodePage,
                             Lexistra::GetLanguageCodePage(Lexistra::GetUserDefaultLanguage())};
    for (const int codePage : codePages) {
        bool lossy = false;
        std::string bytes = Lexistra::UnicodeToCodePage(password.Std(), codePage, &lossy);
        if (!lossy)
            add(Tsl::CString(bytes.data(), bytes.size()));
        PdfCrypto::SecureWipe(bytes);
    }
    std::string utf8 = password.ToUtf8();
    add(Tsl::CString(utf8.data(), utf8.size()));
    PdfCrypto::SecureWipe(utf8);
}

void WipePasswordByteForms(std::vector<Tsl::CString>& forms) noexcept
{
    for (Tsl::CString& form : forms)
        PdfCrypto::SecureWipe(form.Std());
    forms.clear();
}

void Rc4(CByteSpan key, std::uint8_t* data, std::size_t length)
{
    Tsl::CPtr<Varnet::IRc4Encryption> rc4 = Tsl::CreateObject<Varnet::IRc4Encryption>(Varnet::Rc4EncryptionClassName);
    TSL_CHECK_INTERNAL(rc4);
    rc4->SetKey(key.data(), key.size());
    rc4->Process(data, data, length);
}

void Rc4ExtraPasses(CByteSpan key, std::uint8_t* data, std::size_t length, bool decrypt)
{
    std::uint8_t passKey[MaxRc4FileKeySize];
    TSL_CHECK_INTERNAL(key.size() <= sizeof(passKey));
    for (int pass = 1; pass <= ExtraRc4Passes; ++pass) {
        const int i = decrypt ? ExtraRc4Passes + 1 - pass : pass;
        for (std::size_t j = 0; j < key.size(); ++j)
            passKey[j] = static_cast<std::uint8_t>(key[j] ^ i);
        Rc4(CByteSpan(passKey, key.size()), data, length);
    }
    PdfCrypto::SecureWipeObject(passKey);
}

void Aes256NoPadding(CByteSpan key, std::vector<std::uint8_t>& data, bool decrypt)
{
    TSL_CHECK_INTERNAL(key.size() == Aes256KeySize);
    Tsl::CPtr<Varnet::IAesEncryption> aes = Tsl::CreateObject<Varnet::IAesEncryption>(Varnet::AesEncryptionClassName);
    TSL_CHECK_INTERNAL(aes);
    aes->SetKey(key.data(), key.size());
    if (decrypt)
        aes->Decrypt(data, false, false);
    else
        aes->Encrypt(data, false, false, nullptr);
}

void ComputeRc4FileKey(CByteSpan paddedPassword, const TPdfEncryptionSettings& settings, CByteSpan firstIdString,
                       bool encryptMetadata, CEncryptionBytes& fileKey)
{
    CheckRc4KeyLength(settings.R, settings.KeyLength);
    const auto n = static_cast<std::size_t>(settings.KeyLength);
    std::uint8_t p[4];
    WriteInt32(settings.P, p);

    CMd5 md5;
    md5.Update(paddedPassword.data(), paddedPassword.size());
    md5.Update(settings.O.GetData(), settings.O.GetSize());
    md5.Update(p, sizeof(p));
    md5.Update(firstIdString.data(), firstIdString.size());
    if (settings.R >= 4 && !encryptMetadata)
        md5.Update(MetadataNotEncrypted, sizeof(MetadataNotEncrypted));
    std::uint8_t digest[CMd5::DigestSize];
    md5.GetDigestOfCopy(digest);
    md5.Wipe();
    if (settings.R >= 3)
        RehashDigest(digest, n);
    Assign(fileKey, CByteSpan(digest, n));
    PdfCrypto::SecureWipeObject(digest);
}

void ComputeOwnerKey(const std::uint8_t (&paddedOwnerPassword)[PasswordPaddingSize], std::int32_t revision,
                     std::int32_t keyLength, CEncryptionBytes& ownerKey)
{
    CheckRc4KeyLength(revision, keyLength);
    const auto n = static_cast<std::size_t>(keyLength);
    CMd5 md5;
    md5.Update(paddedOwnerPassword, sizeof(paddedOwnerPassword));
    std::uint8_t digest[CMd5::DigestSize];
    md5.GetDigestOfCopy(digest);
    md5.Wipe();
    if (revision >= 3)
        RehashDigest(digest, n);
    Assign(ownerKey, CByteSpan(digest, n));
    PdfCrypto::SecureWipeObject(digest);
}

void ComputeRc4UValue(CByteSpan fileKey, std::int32_t revision, CByteSpan firstIdString,
                      std::uint8_t (&u)[PasswordPaddingSize])
{
    if (revision == 2) {
        std::memcpy(u, PasswordPadding, sizeof(u));
        Rc4(fileKey, u, sizeof(u));
        return;
    }
    CMd5 md5;
    md5.Update(PasswordPadding, sizeof(PasswordPadding));
    md5.Update(firstIdString.data(), firstIdString.size());
    std::uint8_t digest[CMd5::DigestSize];
    md5.GetDigestOfCopy(digest);
    md5.Wipe();
    Rc4(fileKey, digest, sizeof(digest));
    Rc4ExtraPasses(fileKey, digest, sizeof(digest), false);
    std::memcpy(u, digest, sizeof(digest));
    std::memset(u + sizeof(digest), 0, sizeof(u) - sizeof(digest));
}

void ComputeRevision6Hash(CByteSpan password, CByteSpan salt, CByteSpan userData,
                          std::uint8_t (&result)[Revision6HashSize])
{
    TSL_CHECK_INTERNAL(salt.size() == Revision6SaltSize);
    TSL_CHECK_INTERNAL(userData.empty() || userData.size() == Revision6UserDataSize);
    Tsl::CPtr<PdfCrypto::IAlgorithmFactory> factory =
        Tsl::CreateObject<PdfCrypto::IAlgorithmFactory>(PdfCrypto::AlgorithmFactoryClassName);
    TSL_CHECK_INTERNAL(factory);

    CBytes k, e;
    PdfCrypto::CWipeGuard wipeK(k), wipeE(e);
    const CByteSpan first[] = {password, salt, userData};
    HashInto(*factory, PdfCrypto::HAI_SHA256, first, k);

    for (unsigned round = 0; round < MinimumRounds || round < unsigned(e.back()) + FinalRoundMargin; ++round) {
        e.clear();
        e.reserve(RoundIvSize + Repetitions * (password.size() + k.size() + userData.size()));
        for (std::size_t i = 0; i < Repetitions; ++i) {
            Append(e, password);
            Append(e, k);
            Append(e, userData);
        }
        Tsl::CPtr<Varnet::IAesEncryption> aes =
            Tsl::CreateObject<Varnet::IAesEncryption>(Varnet::AesEncryptionClassName);
        TSL_CHECK_INTERNAL(aes);
        aes->SetKey(k.data(), RoundKeySize);
        aes->Encrypt(e, false, true, k.data() + RoundKeySize);
        e.erase(e.begin(), e.begin() + RoundIvSize); // the vector the service put in front

        unsigned sum = 0;
        for (std::size_t i = 0; i < SelectorBytes; ++i)
            sum += e[i];
        const CByteSpan next[] = {e};
        HashInto(*factory, PdfCrypto::HAI_SHA256 + static_cast<int>(sum % HashChoices), next, k);
    }
    std::memcpy(result, k.data(), Revision6HashSize);
}

TPdfEncryptionSettings SetUpStandardSecurityHandler(const TPdfEncryptionRequest& given, CByteSpan firstIdString)
{
    TPdfEncryptionRequest request = given;
    if (request.OwnerPassword.IsEmpty())
        request.OwnerPassword = request.UserPassword;

    TPdfEncryptionSettings settings;
    switch (request.Method) {
    case PdfEncryptionRc4:
        ChooseRc4Handler(request, settings);
        break;
    case PdfEncryptionAes128:
        settings.KeyLength = static_cast<std::int32_t>(MaxRc4FileKeySize);
        settings.V = 4;
        break;
    case PdfEncryptionAes256:
        settings.KeyLength = static_cast<std::int32_t>(Aes256KeySize);
        settings.V = 5;
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    switch (settings.V) {
    case 1:
        settings.R = (request.P & Revision3PermissionBits) == Revision3PermissionBits ? 2 : 3;
        break;
    case 2:
        settings.R = 3;
        break;
    case 4:
        settings.R = 4;
        break;
    default:
        settings.R = 6; // revision 5 is never written
        break;
    }
    settings.Aes = request.Method == PdfEncryptionAes128 || request.Method == PdfEncryptionAes256;
    settings.P = request.P;
    settings.EncryptMetadata = request.EncryptMetadata;
    Assign(settings.FirstIdString, firstIdString);

    if (settings.R == 6)
        SetUpRevision6(request, settings);
    else
        SetUpRc4Revisions(request, settings);
    return settings;
}

} // namespace Quillon
