// Stand-ins for the classes of a library that loads on first use.
//
// A module that reaches another library's classes only by name can register a
// stand-in under each of their names: creating one by name loads the library,
// whose own registration then replaces the stand-ins, and creates the object.
// A process that never asks for these classes never loads that library.
#pragma once

#include "Tsl/Registry.h"

namespace Tsl {

// Registers `create` under the name unless the name is registered already; a
// later RegisterCreateObjectFunction of the same name replaces it, and
// UnregisterCreateObjectFunctions(type) removes the stand-ins not replaced.
TSL_API void RegisterDeferredCreateObjectFunction(const CUnicodeString& name, CreateObjectFunction create,
                                                  CRegistrationType type);

}  // namespace Tsl
