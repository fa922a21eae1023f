// Random bytes from the system's cryptographically secure source.
#pragma once

#include "Tsl/Export.h"

#include <cstddef>

namespace Tsl {

// Fills the buffer from getrandom, in as many calls as the system needs; a
// failure of the system call raises the system error.
TSL_API void GetSystemRandomBytes(void* buffer, std::size_t length);

} // namespace Tsl
