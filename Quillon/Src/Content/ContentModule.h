// The content subsystem's part of the library's registration.
#pragma once

#include "Tsl/Registry.h"

namespace Quillon {

// Registers the content model's classes by name and installs the
// content-stream parser that stream data uses.
void RegisterContentModule(Tsl::CRegistrationType type);

} // namespace Quillon
