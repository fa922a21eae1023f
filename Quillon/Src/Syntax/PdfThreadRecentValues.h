// The reals and references the reads of the calling thread met lately.
#pragma once

#include "Syntax/PdfRecentValues.h"

namespace Quillon {

// The thread's own slots, made on the thread's first use and freed when it
// ends: every reader that makes values from file content on the thread (a
// read nested in another among them) takes its reals and references here, so
// that the objects of a file hold one cell for each however they are read.
CPdfRecentValues& RecentValues();

} // namespace Quillon
