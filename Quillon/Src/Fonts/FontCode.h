// The records every font of the font model passes around: a character code,
// a glyph a font knows, and what a font says about itself.
#pragma once

#include "Tsl/String.h"

#include <cstdint>

namespace PdfFonts {

// One character code of a font: its value and whether it was read as two
// bytes. {0xFFFF, one byte} is no code; a two-byte code is always a code,
// 0xFFFF included. A one-byte code uses only the low 8 bits of its value.
struct CFontCode {
    static constexpr std::uint16_t NoCodeValue = 0xFFFF;

    std::uint16_t Value = NoCodeValue;
    bool TwoByte = false;

    constexpr CFontCode() noexcept = default;
    constexpr CFontCode(std::uint16_t value, bool twoByte) noexcept : Value(value), TwoByte(twoByte) {}

    static constexpr CFontCode NoCode() noexcept { return CFontCode(); }
    constexpr bool IsValid() const noexcept { return TwoByte || Value != NoCodeValue; }

    friend constexpr bool operator==(const CFontCode& a, const CFontCode& b) noexcept
    {
        return a.Value == b.Value && a.TwoByte == b.TwoByte;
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
