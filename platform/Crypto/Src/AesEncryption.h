// AES-128 and AES-256 in CBC mode over nettle.
#pragma once

#include "Varnet/IAesEncryption.h"

#include <nettle/aes.h>

namespace PdfCrypto {

class CAesEncryption : public Varnet::IAesEncryption {
public:
    CAesEncryption() = default;

    void SetKey(const unsigned char* key, std::size_t length) override;
    void Encrypt(std::vector<unsigned char>& buffer, bool pad, bool prefixIv, const unsigned char* iv) override;
    void Decrypt(std::vector<unsigned char>& buffer, bool pad, bool ivInFront) override;

protected:
    ~CAesEncryption() override;

private:
    // Key schedules of the key set last; m_keyLength tells which pair holds it.
    struct CSchedules {
        aes128_ctx encrypt128;
        aes128_ctx decrypt128;
        aes256_ctx encrypt256;
        aes256_ctx decrypt256;
    };

    void EncryptBlocks(unsigned char* data, std::size_t length, unsigned char* iv) const;
    void DecryptBlocks(unsigned char* data, std::size_t length, unsigned char* iv) const;

    CSchedules m_schedules{};
    std::size_t m_keyLength = 0;
};

} // namespace PdfCrypto
