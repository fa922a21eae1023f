// The characters of UTF-16 text, a surrogate pair as one.
#pragma once

#include <cstddef>
#include <string>

namespace Typeloom {

// The character whose first unit stands at `at`; `at` is left on its last
// unit. A surrogate without its partner is a character of its own.
inline char32_t ReadCharacter(const std::u16string& text, std::size_t& at)
{
    const char32_t first = text[at];
    if (first >= 0xD800 && first <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 && text[at + 1] <= 0xDFFF)
        return 0x10000 + ((first - 0xD800) << 10) + (text[++at] - 0xDC00);
    return first;
}

} // namespace Typeloom
