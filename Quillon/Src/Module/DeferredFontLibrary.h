// The font and glyph-name services, whose library loads when one of its
// classes is first created by name.
#pragma once

#include "Tsl/Registry.h"

namespace Quillon {

// Registers a stand-in under each name the font library registers: the first
// creation of one loads the library, whose own classes replace the stand-ins.
// A process that never asks for a font service never maps the library nor the
// font stack it stands on. A name the library registered already is left as it is.
void RegisterDeferredFontLibraryClasses();

// Removes the stand-ins that are still registered.
void UnregisterDeferredFontLibraryClasses();

}  // namespace Quillon
