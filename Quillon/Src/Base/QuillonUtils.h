// Hexadecimal digits, shared by the string writers, the lexer and the filters.
#pragma once

#include "Base/PdfTypes.h"
#include "Tsl/String.h"

namespace Quillon {

// "0".."9", "A".."F"; a value above 15 is an internal error and gives '0'.
char NibbleToHexDigit(unsigned nibble);
// Two upper-case digits, high half first.
Tsl::CString ByteToHexString(BYTE value);
// Appends the two upper-case digits of the byte.
inline void AppendByteAsHex(Tsl::CString& out, BYTE value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    out.Append(Digits[value >> 4]);
    out.Append(Digits[value & 0x0F]);
}

// Digits of either case; false for any other character.
inline bool HexDigitToNibble(char c, BYTE& nibble) noexcept
{
    if (c >= '0' && c <= '9') {
        nibble = static_cast<BYTE>(c - '0');
        return true;
    }
    if (c >= 'A' && c <= 'F') {
        nibble = static_cast<BYTE>(c - 'A' + 10);
        return true;
    }
    if (c >= 'a' && c <= 'f') {
        nibble = static_cast<BYTE>(c - 'a' + 10);
        return true;
    }
    return false;
}

// True and value = 16 * high + low when both are digits; otherwise false and
// the value is left as it was.
inline bool HexDigitsToByte(char high, char low, BYTE& value) noexcept
{
    BYTE h = 0;
    BYTE l = 0;
    if (!HexDigitToNibble(high, h) || !HexDigitToNibble(low, l))
        return false;
    value = static_cast<BYTE>(h << 4 | l);
    return true;
}

// "<", four upper-case digits per UTF-16 code unit, ">".
void UnicodeToHexString(const Tsl::CUnicodeString& text, Tsl::CString& out);

} // namespace Quillon
