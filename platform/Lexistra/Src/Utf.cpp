// UTF-8 and UTF-16 conversion, and the nearest plain form of a character.
#include "Lexistra/Lexistra.h"

#include <cstddef>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace Lexistra {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kMaxUtf8Length = 4;

// Typographic punctuation and letters without a decomposition that have a
// plain ASCII counterpart.
char16_t PlainForm(char16_t character)
{
    switch (character) {
    case u'\u2018': // quotation marks, primes and angle quotes
    case u'\u2019':
    case u'\u201A':
    case u'\u201B':
    case u'\u2032':
    case u'\u2035':
    case u'\u2039':
    case u'\u203A':
        return u'\'';
    case u'\u201C':
    case u'\u201D':
    case u'\u201E':
    case u'\u201F':
    case u'\u2033':
    case u'\u2036':
    case u'\u00AB':
    case u'\u00BB':
        return u'"';
    case u'\u2010': // hyphens, dashes and the minus sign
    case u'\u2011':
    case u'\u2012':
    case u'\u2013':
    case u'\u2014':
    case u'\u2015':
    case u'\u2043':
    case u'\u2212':
        return u'-';
    case u'\u2026': // the ellipsis keeps one dot, as only one character fits
        return u'.';
    case u'\u0110': // letters with a stroke or without their dot
        return u'D';
    case u'\u0111':
        return u'd';
    case u'\u0126':
        return u'H';
    case u'\u0127':
        return u'h';
    case u'\u0131':
        return u'i';
    case u'\u0141':
        return u'L';
    case u'\u0142':
        return u'l';
    case u'\u00D8':
        return u'O';
    case u'\u00F8':
        return u'o';
    case u'\u0166':
        return u'T';
    case u'\u0167':
        return u't';
    default:
        return character;
    }
}

// The one character that the compatibility decomposition leaves once its
// marks are dropped: U+00E9 gives 'e', U+00A0 gives ' ', U+FF21 gives 'A'.
char16_t DecomposedBase(char16_t character)
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Normalizer2* decomposition = icu::Normalizer2::getNFKDInstance(status);
    icu::UnicodeString parts;
    if (U_FAILURE(status) || !decomposition->getDecomposition(character, parts))
        return character;
    char16_t base = character;
    int bases = 0;
    for (int32_t i = 0; i < parts.length(); i = parts.moveIndex32(i, 1)) {
        UChar32 part = parts.char32At(i);
        if (u_getCombiningClass(part) != 0 || u_charType(part) == U_NON_SPACING_MARK)
            continue;
        if (part > 0xFFFF)
            return character;
        base = static_cast<char16_t>(part);
        ++bases;
    }
    return bases == 1 ? base : character;
}

} // namespace

std::u16string Utf8ToUtf16(std::string_view utf8)
{
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const std::size_t length = utf8.size();
    std::u16string result;
    result.reserve(length);
    std::size_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U8_NEXT_OR_FFFD(bytes, i, length, c);
        if (U16_LENGTH(c) == 1) {
            result.push_back(static_cast<char16_t>(c));
        } else {
            result.push_back(U16_LEAD(c));
            result.push_back(U16_TRAIL(c));
        }
    }
    return result;
}

std::string Utf16ToUtf8(std::u16string_view utf16)
{
    const char16_t* units = utf16.data();
    const std::size_t length = utf16.size();
    std::string result;
    result.reserve(length);
    std::size_t i = 0;
    while (i < length) {
        UChar32 c = 0;
        U16_NEXT(units, i, length, c);
        if (U_IS_SURROGATE(c))
            c = kReplacement;
        std::uint8_t buffer[kMaxUtf8Length];
        std::size_t written = 0;
        U8_APPEND_UNSAFE(buffer, written, c);
        result.append(reinterpret_cast<const char*>(buffer), written);
    }
    return result;
}

char16_t NearestCharacter(char16_t character)
{
    if (character < 0x80 || U_IS_SURROGATE(character))
        return character;
    return PlainForm(DecomposedBase(character));
}

} // namespace Lexistra
