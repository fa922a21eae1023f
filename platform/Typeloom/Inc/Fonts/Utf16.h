// The characters of UTF-16 text, a surrogate pair as one.
#pragma once

#include <cstddef>
#include <string>

namespace Fonts {

inline bool IsHighSurrogate(char32_t unit) noexcept { return unit >= 0xD800 && unit <= 0xDBFF; }
inline bool IsLowSurrogate(char32_t unit) noexcept { return unit >= 0xDC00 && unit <= 0xDFFF; }

// The character whose first unit stands at `at`; `at` is left on its last
// unit. A surrogate without its partner is a character of its own.
inline char32_t ReadCharacter(const std::u16string& text, std::size_t& at)
{
    const char32_t first = text[at];
    if (IsHighSurrogate(first) && at + 1 < text.size() && IsLowSurrogate(text[at + 1]))
        return 0x10000 + ((first - 0xD800) << 10) + (text[++at] - 0xDC00);
    return first;
}

// The number of units of the character that starts at `at`: 2 for a surrogate
// pair, 1 for any other unit, 0 at the end of the text.
inline std::size_t CharacterLength(const std::u16string& text, std::size_t at = 0)
{
    if (at >= text.size())
        return 0;
    std::size_t last = at;
    ReadCharacter(text, last);
    return last - at + 1;
}

// The first character of the text, 0 for an empty text.
inline char32_t FirstCharacter(const std::u16string& text)
{
    std::size_t at = 0;
    return text.empty() ? 0 : ReadCharacter(text, at);
}

} // namespace Fonts
