// What the serializer asks of the writer that drives it, and the entities a
// writer queues for output.
#pragma once

#include "Base/PdfTypes.h"
#include "Tsl/Object.h"

#include <cstddef>
#include <cstdint>

namespace Quillon {

// The number under which an object of the document is written.
class IRenumberingInfo {
public:
    virtual ~IRenumberingInfo() = default;
    // `objectNumber` is at least 1; a number without a mapping comes back
    // unchanged.
    virtual std::int32_t GetNewNumber(std::int32_t objectNumber) const = 0;
    // The generation under which an object of that generation is written.
    virtual std::int32_t GetNewGeneration(std::int32_t generation) const { return generation; }
};

// Encrypts the strings of the object being written.
class IStringEncryptor {
public:
    virtual ~IStringEncryptor() = default;
    // `out` receives the bytes to write in place of `length` bytes at `bytes`:
    // a copy while no object is set.
    virtual void Encrypt(const BYTE* bytes, std::size_t length, CByteArray& out) = 0;
};

// One thing a writer has queued for output.
class IPdfStoredEntity : public virtual Tsl::IObject {
public:
    enum TKind : std::int32_t {
        KindObject = 0,
        KindPackage = 1,
        KindXrefSection = 2,
    };

    virtual TKind GetKind() const = 0;

protected:
    ~IPdfStoredEntity() override = default;
};

} // namespace Quillon
