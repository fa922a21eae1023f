// New globally unique identifiers and their text.
//
// Identifiers that must stay unique beyond one process (those of the logical
// structure) are built from a new GUID.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Guid.h"
#include "Tsl/String.h"

namespace Quillon {

// A new random GUID (version 4, variant of RFC 4122) from the system's secure
// random source. Running out of memory raises the memory exception; any other
// failure of the source raises the check error of the system error.
QUILLON_API Tsl::GUID CreateNewGuid();

// The base library's text of the GUID.
QUILLON_API Tsl::CUnicodeString GuidToUnicodeString(const Tsl::GUID& guid);

} // namespace Quillon
