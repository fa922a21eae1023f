// The per-object cipher of the standard security handler, revisions 2 to 6.
#pragma once

#include "Security/PdfEncryption.Utils.h"
#include "Security/PdfEncryptor.h"
#include "Quillon/Export.h"
#include "Varnet/IAesEncryption.h"
#include "Varnet/IRc4Encryption.h"

#include <cstdint>

namespace Quillon {

// Strings and streams of revisions 2 to 4 are encrypted with a key made from
// the file key and the number and generation of their object; revisions 5
// and 6 use the file key itself. The object's key stays in the cipher service
// until the next SetObject.
class QUILLON_API CPdfObjEncryptor : public IPdfEncryptor {
public:
    // Copies the key and makes the one cipher service the method needs.
    CPdfObjEncryptor(CByteSpan fileKey, bool aes, std::int32_t revision);

    void SetObject(std::int32_t objectNumber, std::int32_t generation) override;
    // AES: a fresh random vector in front of the padded cipher text; RC4 in place.
    void Encrypt(CByteArray& data) override;
    // AES: the vector in front is taken off and the padding removed; RC4 in place.
    void Decrypt(CByteArray& data) override;

protected:
    ~CPdfObjEncryptor() override;

private:
    CEncryptionBytes m_fileKey;
    bool m_aes;
    std::int32_t m_revision;
    Tsl::CPtr<Varnet::IRc4Encryption> m_rc4;
    Tsl::CPtr<Varnet::IAesEncryption> m_aesService;
};

} // namespace Quillon
