// UTF-8 and UTF-16 conversion, and the nearest plain form of a character.
#include "IcuLibrary.h"
#include "Lexistra/Lexistra.h"

#include <cstddef>
#include <string_view>
#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

namespace Lexistra {

namespace {

constexpr char32_t kReplacement = 0xFFFD;
constexpr std::size_t kMaxUtf8Length = 4;

// Typographic punctuation and letters without a decomposition that have a
// plain ASCII counterpart: each plain character with the characters it stands for.
struct CPlainForm {
    char16_t plain;
    std::u16string_view characters;
};
constexpr CPlainForm kPlainForms[] = {
    {u'\'', u"\u2018\u2019\u201A\u201B\u2032\u2035\u2039\u203A"}, // quotation marks, primes, angle quotes
    {u'"', u"\u201C\u201D\u201E\u201F\u2033\u2036\u00AB\u00BB"},
    {u'-', u"\u2010\u2011\u2012\u2013\u2014\u2015\u2043\u2212"}, // hyphens, dashes and the minus sign
    {u'.', u"\u2026"}, // the ellipsis keeps one dot, as only one character fits
    {u'D', u"\u0110"}, // letters with a stroke or without their dot
    {u'd', u"\u0111"},
    {u'H', u"\u0126"},
    {u'h', u"\u0127"},
    {u'i', u"\u0131"},
    {u'L', u"\u0141"},
    {u'l', u"\u0142"},
    {u'O', u"\u00D8"},
    {u'o', u"\u00F8"},
    {u'T', u"\u0166"},
    {u't', u"\u0167"},
};

char16_t PlainForm(char16_t character)
{
    for (const CPlainForm& form : kPlainForms) {
        if (form.characters.find(character) != std::u16string_view::npos)
            return form.plain;
    }
    return character;
}

// The one character that the compatibility decomposition leaves once its
// marks are dropped: U+00E9 gives 'e', U+00A0 gives ' ', U+FF21 gives 'A'.
char16_t DecomposedBase(char16_t character)
{
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* decomposition = Icu().unorm2_getNFKDInstance(&status);
    if (U_FAILURE(status))
        return character;
    // The longest compatibility decomposition of a character is 18 units
    // (U+FDFA); a longer one is taken as none.
    UChar parts[64];
    const int32_t length = Icu().unorm2_getDecomposition(decomposition, character, parts, 64, &status);
    if (U_FAILURE(status) || length < 0)
        return character;
    char16_t base = character;
    int bases = 0;
    for (int32_t i = 0; i < length;) {
        UChar32 part;
        U16_NEXT(parts, i, length, part);
        if (Icu().u_getCombiningClass(part) != 0 || Icu().u_charType(part) == U_NON_SPACING_MARK)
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
