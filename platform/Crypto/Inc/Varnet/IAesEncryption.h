// The AES block cipher service in CBC mode.
#pragma once

#include "Tsl/Object.h"

#include <cstddef>
#include <vector>

namespace Varnet {

// Registered class name of the AES service.
inline constexpr char16_t AesEncryptionClassName[] = u"Export.ExportUtils.AesEncryption";

class IAesEncryption : public virtual Tsl::IObject {
public:
    // Size of an AES block and of an initialisation vector.
    static constexpr std::size_t BlockSize = 16;

    // Sets a 16-byte (AES-128) or 32-byte (AES-256) key; another length is an
    // internal error.
    virtual void SetKey(const unsigned char* key, std::size_t length) = 0;
    // CBC encryption of the buffer in place.
    // - `pad`: PKCS #7 padding (1 to 16 bytes) is added first; without it the
    //   buffer must hold whole blocks, else internal error.
    // - `iv`: the 16-byte initialisation vector; when null, a fresh random one
    //   with `prefixIv` and a zero one without it.
    // - `prefixIv`: the vector is written in front of the cipher text.
    // Strings and streams use (pad, prefixIv, null); key wrapping uses (no
    // pad, no prefix, null), which for one block is plain ECB.
    virtual void Encrypt(std::vector<unsigned char>& buffer, bool pad, bool prefixIv, const unsigned char* iv) = 0;
    // CBC decryption of the buffer in place. With `ivInFront` the first 16
    // bytes are the vector and are removed, else the vector is zero. With
    // `pad` a valid PKCS #7 padding is removed.
    // Damaged input never fails: a vector that is not whole gives an empty
    // result, bytes after the last whole block are dropped, and a padding
    // that is not valid is left in the result.
    virtual void Decrypt(std::vector<unsigned char>& buffer, bool pad, bool ivInFront) = 0;

protected:
    ~IAesEncryption() override = default;
};

} // namespace Varnet
