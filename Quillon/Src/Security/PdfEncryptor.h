// The per-object cipher of an encrypted document.
#pragma once

#include "Base/PdfTypes.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class IPdfEncryptor : public virtual Tsl::IObject {
public:
    // Chooses the key for the strings and streams of that object; called
    // before each string or stream.
    virtual void SetObject(std::int32_t objectNumber, std::int32_t generation) = 0;
    // In place; the data may grow.
    virtual void Encrypt(CByteArray& data) = 0;
    // In place; the data may shrink.
    virtual void Decrypt(CByteArray& data) = 0;
};

} // namespace Quillon
