// The library's registration with the base library.
#pragma once

#include "Tsl/Registry.h"

namespace Quillon {

// The tag under which the library registers its classes.
Tsl::CRegistrationType GetRegistrationType();

// Registers every creatable class of the library under its name.
void RegisterModuleClasses(Tsl::CRegistrationType type);

}  // namespace Quillon
