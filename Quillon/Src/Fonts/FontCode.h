// The records every font of the font model passes around: a character code,
// a glyph a font knows, and what a font says about itself.
#pragma once

#include "Tsl/String.h"

#include <cstdint>

namespace PdfFonts {

// One character code of a font: its value and whether it was read as two
// bytes or more. {0xFFFF, one byte} is no code; a code of two bytes or more
// is always a code, 0xFFFF included. A one-byte code uses only the low 8
// bits of its value. The codes of composite fonts take one to four bytes, as
// their CMap's codespace says: a code of three or four bytes records its
// byte count, so that it is written back whole.
struct CFontCode {
    static constexpr std::uint32_t NoCodeValue = 0xFFFF;
    static constexpr int MaxByteCount = 4;

    std::uint32_t Value = NoCodeValue;
    bool TwoByte = false;
    // 3 or 4 for a code of that many bytes; 0 for a code of one or two,
    // which TwoByte tells apart.
    std::uint8_t LongByteCount = 0;

    constexpr CFontCode() noexcept = default;
    constexpr CFontCode(std::uint32_t value, bool twoByte) noexcept : Value(value), TwoByte(twoByte) {}

    // A code of one to four bytes (a count outside that range is taken as
    // the nearest); the value keeps the bytes the count holds.
    static constexpr CFontCode OfByteCount(std::uint32_t value, int byteCount) noexcept
    {
        const int count = byteCount < 1 ? 1 : byteCount > MaxByteCount ? MaxByteCount : byteCount;
        CFontCode code(count >= 4 ? value : value & ((std::uint32_t{1} << (8 * count)) - 1), count >= 2);
        code.LongByteCount = static_cast<std::uint8_t>(count >= 3 ? count : 0);
        return code;
    }

    static constexpr CFontCode NoCode() noexcept { return CFontCode(); }
    constexpr bool IsValid() const noexcept { return TwoByte || Value != NoCodeValue; }
    constexpr int GetByteCount() const noexcept { return LongByteCount >= 3 ? LongByteCount : TwoByte ? 2 : 1; }
    // The code's bytes as shown text holds them, first byte first; returns
    // their count.
    constexpr int GetBytes(std::uint8_t (&bytes)[MaxByteCount]) const noexcept
    {
        const int count = GetByteCount();
        for (int i = 0; i < count; ++i)
            bytes[i] = static_cast<std::uint8_t>(Value >> (8 * (count - 1 - i)));
        return count;
    }

    friend constexpr bool operator==(const CFontCode& a, const CFontCode& b) noexcept
    {
        return a.Value == b.Value && a.GetByteCount() == b.GetByteCount() && a.TwoByte == b.TwoByte;
    }
};

// The name the font interface gives the same record.
using CGlyphCode = CFontCode;

// One glyph a font knows: its Unicode text, its glyph index (-1 when the
// font gives none), its code and its width in thousandths of text space, as
// in the font's width tables.
struct CGlyphRecord {
    Tsl::CUnicodeString Text;
    std::int32_t Glyph = -1;
    CFontCode Code;
    double Width = 0.0;
};

// What a font says about itself to the font sets that choose among fonts.
struct CFontInfo {
    Tsl::CUnicodeString Name;
    bool Italic = false;
    bool Bold = false;
    bool Vertical = false;
};

// The kinds of font GetFontKind answers.
enum TFontKind : std::int32_t {
    FontKind_Simple = 0,
    FontKind_Composite = 1,
    FontKind_Type3 = 2,
    FontKind_StandardType1 = 3,
    FontKind_PureStandardType1 = 4,
    FontKind_CreatedSimple = 5,
    FontKind_CreatedComposite = 6,
};

// Whether text of a font of the kind may use two-byte codes.
constexpr bool KindUsesTwoByteCodes(std::int32_t kind) noexcept
{
    return kind == FontKind_Composite || kind == FontKind_CreatedComposite;
}

} // namespace PdfFonts
