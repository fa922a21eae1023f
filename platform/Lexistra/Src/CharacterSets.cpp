// Sets of characters by Unicode property, over ICU.
#include "Lexistra/Lexistra.h"

#include <unicode/uchar.h>

namespace Lexistra {

bool IsNonSpacingMark(char16_t character)
{
    return u_charType(static_cast<UChar32>(character)) == U_NON_SPACING_MARK;
}

} // namespace Lexistra
