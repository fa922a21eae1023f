// The store of the indirect objects of one document.
//
// Declared here are the lookups through which references resolve.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class CPdfObject;
class CPdfRefTarget;

class CPdfObjectsManager {
public:
    virtual ~CPdfObjectsManager() = default;

    // The registered object of the number and generation, or null.
    virtual Tsl::CPtr<CPdfObject> GetObject(std::int32_t objectNumber, std::int32_t generation) = 0;
    virtual Tsl::CPtr<CPdfObject> GetObjectByUniqueId(std::int64_t uniqueId) = 0;
    // The target of the pair, made unbound when there is none yet; never null.
    virtual CPdfRefTarget* GetOrCreateRefTarget(std::int32_t objectNumber, std::int32_t generation) = 0;
    // The target of the id, or null.
    virtual CPdfRefTarget* FindRefTarget(std::int64_t targetId) = 0;
};

} // namespace Quillon
