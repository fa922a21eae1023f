/*
 * Each thread gets its own instance, so callers need no lock.
 */
#include "Syntax/PdfThreadRecentValues.h"

namespace Quillon {

CPdfRecentValues& RecentValues()
{
    thread_local CPdfRecentValues recent;
    return recent;
}

} // namespace Quillon
