// GoogleTest printing of the Tsl strings, so that failures show the text.
#pragma once

#include "Tsl/String.h"

#include <ostream>

namespace Tsl {

// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// CString.
inline void PrintTo(const CString& text, std::ostream* os)
{
    *os << '"';
    // Unsigned, because a negative char would index outside `digits`; byte 0xE9 prints as \xE9.
    for (unsigned char c : text.Std()) {
        // Quotes and backslashes become hex too, so a printed backslash always starts an escape.
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            *os << static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            *os << "\\x" << digits[c >> 4] << digits[c & 0xF];
        }
    }
    *os << '"';
}

inline void PrintTo(const CUnicodeString& text, std::ostream* os)
{
    *os << "u\"";
    for (char16_t c : text.Std()) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            *os << static_cast<char>(c);
        } else {
            static const char digits[] = "0123456789ABCDEF";
            *os << "\\u" << digits[(c >> 12) & 0xF] << digits[(c >> 8) & 0xF] << digits[(c >> 4) & 0xF]
                << digits[c & 0xF];
        }
    }
    *os << '"';
}

} // namespace Tsl
