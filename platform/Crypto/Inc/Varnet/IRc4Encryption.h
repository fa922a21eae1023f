// The RC4 stream cipher service.
#pragma once

#include "Tsl/Object.h"

#include <cstddef>

namespace Varnet {

// Registered class name of the RC4 service.
inline constexpr char16_t Rc4EncryptionClassName[] = u"Export.ExportUtils.Crc4Encryption";

class IRc4Encryption : public virtual Tsl::IObject {
public:
    // Sets the key (1 to 256 bytes; PDF files use 5 to 16) and starts a fresh
    // key stream. Another length is an internal error.
    virtual void SetKey(const unsigned char* key, std::size_t length) = 0;
    // Runs `length` bytes through the key stream; input and output may be the
    // same buffer, and both may be null when the length is 0. Calling it
    // before SetKey is an internal error.
    virtual void Process(const unsigned char* input, unsigned char* output, std::size_t length) = 0;

protected:
    ~IRc4Encryption() override = default;
};

} // namespace Varnet
