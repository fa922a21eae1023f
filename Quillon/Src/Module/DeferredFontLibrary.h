// The font and glyph-name services, and the glyphs creator, whose libraries
// load when one of their classes is first created by name.
#pragma once

#include "Tsl/Registry.h"

namespace Quillon {

// Registers a stand-in under each name the font and shaping libraries
// register: the first creation of one loads its library, whose own classes
// replace the stand-ins. A process that never asks for a font service never
// maps the font library nor the font stack it stands on; one that never asks
// for the glyphs creator, never HarfBuzz. A name a library registered already
// is left as it is.
void RegisterDeferredFontLibraryClasses();

// Removes the stand-ins that are still registered.
void UnregisterDeferredFontLibraryClasses();

}  // namespace Quillon
