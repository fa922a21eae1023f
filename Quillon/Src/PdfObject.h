// Indirect objects: the handle of one object of a document.
//
// Declared here is what the values rely on; the handle's other operations and
// its content come with the objects manager.
#pragma once

#include "PdfEntities.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class IPdfObject : public virtual Tsl::IObject {
public:
    // Positive for a live object; the negated number marks a deleted one.
    virtual std::int32_t GetObjectNumber() const = 0;
    virtual std::int32_t GetGeneration() const = 0;
};

class CPdfObject : public IPdfObject, public CObjectUniqueId {
public:
    // The root value, loaded on demand; may be null.
    virtual Tsl::CPtr<CPdfValue> GetValue() = 0;
    // The id of the reference target that references to this object carry.
    virtual std::int64_t GetReferenceKey() const = 0;

protected:
    CPdfObject() = default;
    explicit CPdfObject(std::int64_t uniqueId) : CObjectUniqueId(uniqueId) {}
    ~CPdfObject() override = default;
};

} // namespace Quillon
