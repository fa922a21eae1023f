// Process-local handles: 64-bit ids that stand for objects where a stored form
// must name an object of this process (an archive never stores a pointer).
//
// Ids start at 1 and are never reused while the process runs, so a stale id
// finds nothing instead of another object. The table holds no reference: the
// object's owner releases the handle before the object goes away. The table
// is process-wide and safe to use from any thread.
#pragma once

#include "Tsl/Export.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Tsl {

// A new id for the object (null is an internal error).
TSL_API std::uint64_t RegisterHandle(IObject* object);
// The object of the id, null when the id is 0 or not in the table.
TSL_API IObject* LookupHandle(std::uint64_t id) noexcept;
// Removes the id; an id that is not in the table is an internal error.
TSL_API void ReleaseHandle(std::uint64_t id);

} // namespace Tsl
