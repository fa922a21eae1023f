// Lexistra: Unicode conversion, 8-bit code pages and language identifiers.
//
// Code pages are Windows code page numbers (1250..1258, 874, 932, 936, 949,
// 950, 437, 850, 20127, 28591..28605, 65001 for UTF-8, 1200 and 1201 for
// UTF-16 little- and big-endian). Code page 0 means Windows-1252 on every
// machine, never the locale's.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Lexistra {

// UTF-8 to UTF-16; invalid sequences become U+FFFD.
std::u16string Utf8ToUtf16(std::string_view utf8);
// UTF-16 to UTF-8; unpaired surrogates become U+FFFD.
std::string Utf16ToUtf8(std::u16string_view utf16);

// 8-bit (or multi-byte) code page text to Unicode. Bytes the code page does not
// define become U+FFFD.
std::u16string CodePageToUnicode(std::string_view bytes, int codePage);
// Unicode to a code page. A character the code page cannot hold becomes its
// nearest character when that one can be held (see NearestCharacter), else
// '?'; `lossy`, when given, tells whether any character was replaced.
std::string UnicodeToCodePage(std::u16string_view text, int codePage, bool* lossy = nullptr);
// Whether the code page can hold the character exactly.
bool CanEncode(char16_t character, int codePage);

// The nearest plain character of a character: its base letter without marks
// (U+00E9 gives 'e'), typographic quotes and dashes as their ASCII forms, the
// ellipsis as '.', spaces such as U+00A0 as ' '; the character itself when it
// has no nearer form.
char16_t NearestCharacter(char16_t character);

// Whether the character is a non-spacing mark (Unicode general category Mn).
bool IsNonSpacingMark(char16_t character);

// Whether the character is a letter (Unicode general categories L*).
bool IsLetter(char16_t character);

// The bidirectional embedding level of each UTF-16 unit of a paragraph (odd levels run
// right to left). `direction` 0 makes the paragraph left to right, 1 right to left, any
// other value takes it from the first strong character. Empty for an empty text.
std::vector<std::uint8_t> GetBidiLevels(std::u16string_view text, int direction);
// The visual order of runs by their levels: the run index at each visual position, the
// leftmost first.
std::vector<std::int32_t> GetVisualOrder(const std::vector<std::uint8_t>& levels);

// Windows language identifiers (LANGID), e.g. 0x0409 for English (US).
using LanguageId = std::uint16_t;
// The user's default language, from the locale of the process (LC_ALL,
// LC_MESSAGES, LANG); English (US) when none is set or it is "C"/"POSIX".
LanguageId GetUserDefaultLanguage();
// The 8-bit (ANSI) code page of a language: 1252 for western languages, 1250
// central European, 1251 Cyrillic, 1253 Greek, 1254 Turkish, 1255 Hebrew,
// 1256 Arabic, 1257 Baltic, 1258 Vietnamese, 874 Thai, 932 Japanese, 936
// simplified Chinese, 949 Korean, 950 traditional Chinese; 1252 for languages
// that have no 8-bit code page and for unknown identifiers.
int GetLanguageCodePage(LanguageId language);

} // namespace Lexistra

namespace Lexistra {

// Positions of a letter in a joined word, for GetShapedForm.
enum TShapedPosition : int {
    ShapedIsolated = 0,
    ShapedInitial = 1,
    ShapedMedial = 2,
    ShapedFinal = 3,
};

// The presentation form of an Arabic letter at the position (U+FE8E for U+0627 final);
// 0 when the character has no distinct form there.
char16_t GetShapedForm(char16_t character, int position);

} // namespace Lexistra
