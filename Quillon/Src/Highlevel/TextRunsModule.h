// The registration by name of the text runs, rendered glyphs, runs
// container, form and vector graphics items, so that archives make them
// again.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/Registry.h"

namespace HighlevelContent {

QUILLON_API void RegisterTextRunClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
