/*
 * Finds the presentation form of an Arabic letter by having ICU shape it beside joining
 * neighbours, then picking the letter out of the result.
 */
#include "IcuLibrary.h"
#include "Lexistra/Lexistra.h"

#include <unicode/ushape.h>

namespace Lexistra {

namespace {

constexpr char16_t Tatweel = 0x0640; // joins on both sides, so it gives the letter its context

} // namespace

// For U+0628 in the medial position the text is U+0640 U+0628 U+0640, and index 1 of the shaped
// text holds U+FE92. 0 means no separate form, an unknown position or a failure.
char16_t GetShapedForm(char16_t character, int position)
{
    char16_t text[3] = {0, 0, 0};
    int length = 0;
    int at = 0;
    switch (position) {
    case ShapedIsolated:
        text[0] = character;
        length = 1;
        break;
    case ShapedInitial:
        text[0] = character;
        text[1] = Tatweel;
        length = 2;
        break;
    case ShapedMedial:
        text[0] = Tatweel;
        text[1] = character;
        text[2] = Tatweel;
        length = 3;
        at = 1;
        break;
    case ShapedFinal:
        text[0] = Tatweel;
        text[1] = character;
        length = 2;
        at = 1;
        break;
    default:
        return 0;
    }
    UChar shaped[3] = {0, 0, 0};
    UErrorCode status = U_ZERO_ERROR;
    const int32_t written = Icu().u_shapeArabic(reinterpret_cast<const UChar*>(text), length, shaped, 3,
                                                U_SHAPE_LETTERS_SHAPE | U_SHAPE_TEXT_DIRECTION_LOGICAL, &status);
    // The letter is read back by its index, which holds only while shaping keeps the number of
    // units.
    if (U_FAILURE(status) || written != length)
        return 0;
    const char16_t form = static_cast<char16_t>(shaped[at]);
    return form != character ? form : 0;
}

} // namespace Lexistra
