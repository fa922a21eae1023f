// Sets of characters by Unicode property, over ICU.
#include "IcuLibrary.h"
#include "Lexistra/Lexistra.h"

#include <unicode/uchar.h>

namespace Lexistra {

bool IsNonSpacingMark(char16_t character)
{
    return Icu().u_charType(static_cast<UChar32>(character)) == U_NON_SPACING_MARK;
}

bool IsLetter(char16_t character)
{
    return Icu().u_isalpha(static_cast<UChar32>(character)) != 0;
}

} // namespace Lexistra
