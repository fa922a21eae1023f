// Registration of a module's classes from a table built when the module is
// compiled: one call at load, with no name copied, instead of one call and one
// copy of the name for each class.
#pragma once

#include "Tsl/Registry.h"

#include <cstddef>
#include <typeinfo>

namespace Tsl {

// A row of the table: the name, the create function and the class it makes
// (as for RegisterCreateObjectFunction).
struct TRegisteredClass {
    const char16_t* name;
    CreateObjectFunction create;
    const std::type_info* classType;
};

// Registers the `count` classes of the table with the type, each as
// RegisterCreateObjectFunction would. The registry keeps no copy of the names:
// their text (a constant of the module, as a string literal is) must stay in
// place until UnregisterCreateObjectFunctions(type) removes the classes.
TSL_API void RegisterCreateObjectFunctions(const TRegisteredClass* classes, std::size_t count,
                                           CRegistrationType type);

}  // namespace Tsl
