// Classes of bytes in PDF syntax, by table lookup (never the locale's).
#pragma once

#include <array>
#include <cstdint>

namespace Quillon::PdfChars {

enum : std::uint8_t {
    White = 0x01,         // NUL, TAB, LF, FF, CR, space
    Delimiter = 0x02,     // % ( ) / < > [ ] { }
    Number = 0x04,        // + - . 0-9 E e
    Digit = 0x08,         // 0-9
    Hex = 0x10,           // 0-9 A-F a-f
    Octal = 0x20,         // 0-7
    Letter = 0x40,        // A-Z a-z
    StringSpecial = 0x80, // ( ) \ CR: the bytes a literal string treats apart
};

constexpr std::array<std::uint8_t, 256> MakeClassTable()
{
    std::array<std::uint8_t, 256> table{};
    for (int c : {0, 9, 10, 12, 13, 32})
        table[c] |= White;
    for (char c : {'%', '(', ')', '/', '<', '>', '[', ']', '{', '}'})
        table[static_cast<std::uint8_t>(c)] |= Delimiter;
    for (char c : {'+', '-', '.', 'E', 'e'})
        table[static_cast<std::uint8_t>(c)] |= Number;
    for (int c = '0'; c <= '9'; ++c)
        table[c] |= Number | Digit | Hex;
    for (int c = '0'; c <= '7'; ++c)
        table[c] |= Octal;
    for (int c = 'A'; c <= 'F'; ++c)
        table[c] |= Hex;
    for (int c = 'a'; c <= 'f'; ++c)
        table[c] |= Hex;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] |= Letter;
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] |= Letter;
    for (char c : {'(', ')', '\\', '\r'})
        table[static_cast<std::uint8_t>(c)] |= StringSpecial;
    return table;
}

inline constexpr std::array<std::uint8_t, 256> ClassTable = MakeClassTable();

inline bool IsWhite(std::uint8_t c) noexcept
{
    return (ClassTable[c] & White) != 0;
}
inline bool IsDelimiter(std::uint8_t c) noexcept
{
    return (ClassTable[c] & Delimiter) != 0;
}
// Neither white space nor a delimiter: every byte 128 to 255 is regular.
inline bool IsRegular(std::uint8_t c) noexcept
{
    return (ClassTable[c] & (White | Delimiter)) == 0;
}
inline bool IsDigit(std::uint8_t c) noexcept
{
    return (ClassTable[c] & Digit) != 0;
}
inline bool IsHexDigit(std::uint8_t c) noexcept
{
    return (ClassTable[c] & Hex) != 0;
}
inline bool IsOctalDigit(std::uint8_t c) noexcept
{
    return (ClassTable[c] & Octal) != 0;
}

// The value of a hexadecimal digit (the byte must be one).
inline int HexValue(std::uint8_t c) noexcept
{
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

} // namespace Quillon::PdfChars
