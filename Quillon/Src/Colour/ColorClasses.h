// The registration of the colour classes by name, so that an archive can make
// a colour again.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Registry.h"

namespace HighlevelContent {

QUILLON_API void RegisterColorClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
