#include "Security/PdfObjEncryptor.h"

#include "Security/MD5.h"
#include "PdfCrypto/SecureWipe.h"
#include "PdfCrypto/WipeGuard.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <vector>

namespace Quillon {
namespace {

// Revisions 2 to 4 add the low 3 bytes of the object number and the low 2
// bytes of the generation to the file key, and "sAlT" for AES.
constexpr std::size_t ObjectNumberBytes = 3;
constexpr std::size_t GenerationBytes = 2;
constexpr std::uint8_t AesSalt[4] = {0x73, 0x41, 0x6C, 0x54};
// The object key is the first n + 5 bytes of the digest, at most 16.
constexpr std::size_t ObjectKeyExtraBytes = ObjectNumberBytes + GenerationBytes;
constexpr std::int32_t FirstFileKeyRevision = 5;
constexpr std::int32_t LastRevision = 6;
// AES adds a 16-byte vector in front and 1 to 16 bytes of padding.
constexpr std::size_t AesOverhead = 2 * Varnet::IAesEncryption::BlockSize;

void AppendLowBytes(CMd5& md5, std::uint32_t value, std::size_t count)
{
    std::uint8_t bytes[4];
    for (std::size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    md5.Update(bytes, count);
}

} // namespace

CPdfObjEncryptor::CPdfObjEncryptor(CByteSpan fileKey, bool aes, std::int32_t revision)
    : m_aes(aes), m_revision(revision)
{
    Assign(m_fileKey, fileKey);
    if (aes) {
        m_aesService = Tsl::CreateObject<Varnet::IAesEncryption>(Varnet::AesEncryptionClassName);
        TSL_CHECK_INTERNAL(m_aesService);
    } else {
        m_rc4 = Tsl::CreateObject<Varnet::IRc4Encryption>(Varnet::Rc4EncryptionClassName);
        TSL_CHECK_INTERNAL(m_rc4);
    }
}

CPdfObjEncryptor::~CPdfObjEncryptor()
{
    PdfCrypto::SecureWipeArray(m_fileKey);
}

void CPdfObjEncryptor::SetObject(std::int32_t objectNumber, std::int32_t generation)
{
    TSL_CHECK_INTERNAL(m_revision <= LastRevision);
    if (m_revision >= FirstFileKeyRevision) {
        TSL_CHECK_INTERNAL(m_aesService);
        m_aesService->SetKey(m_fileKey.GetData(), m_fileKey.GetSize());
        return;
    }
    CMd5 md5;
    md5.Update(m_fileKey.GetData(), m_fileKey.GetSize());
    AppendLowBytes(md5, static_cast<std::uint32_t>(objectNumber), ObjectNumberBytes);
    AppendLowBytes(md5, static_cast<std::uint32_t>(generation), GenerationBytes);
    if (m_aes)
        md5.Update(AesSalt, sizeof(AesSalt));
    std::uint8_t key[CMd5::DigestSize];
    md5.GetDigestOfCopy(key);
    md5.Wipe();
    const std::size_t keyLength = std::min(m_fileKey.GetSize() + ObjectKeyExtraBytes, CMd5::DigestSize);
    if (m_aes)
        m_aesService->SetKey(key, keyLength);
    else
        m_rc4->SetKey(key, keyLength);
    PdfCrypto::SecureWipeObject(key);
}

void CPdfObjEncryptor::Encrypt(CByteArray& data)
{
    if (!m_aes) {
        m_rc4->Process(data.GetData(), data.GetData(), data.GetSize());
        return;
    }
    // The cipher works in place in a buffer with room for the vector and
    // the padding, so that it never moves the plain text; the caller's plain
    // text is wiped before its storage may be given back.
    std::vector<std::uint8_t> buffer;
    PdfCrypto::CWipeGuard wipeBuffer(buffer);
    buffer.reserve(data.GetSize() + AesOverhead);
    buffer.assign(data.begin(), data.end());
    PdfCrypto::SecureWipeArray(data);
    m_aesService->Encrypt(buffer, true, true, nullptr);
    data.Append(buffer.data(), buffer.size());
}

void CPdfObjEncryptor::Decrypt(CByteArray& data)
{
    if (!m_aes) {
        m_rc4->Process(data.GetData(), data.GetData(), data.GetSize());
        return;
    }
    std::vector<std::uint8_t> buffer(data.begin(), data.end());
    PdfCrypto::CWipeGuard wipeBuffer(buffer);
    m_aesService->Decrypt(buffer, true, true);
    // The plain text is shorter than the cipher text: it goes into the
    // caller's storage where that stood, and nothing of it stays behind.
    std::copy(buffer.begin(), buffer.end(), data.begin());
    PdfCrypto::SecureWipe(data.GetData() + buffer.size(), data.GetSize() - buffer.size());
    data.SetSize(buffer.size());
}

} // namespace Quillon
