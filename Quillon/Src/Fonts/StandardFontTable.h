// The 14 standard Type 1 fonts: their names, the outside fonts that stand in for them and
// their built-in encodings.
#pragma once

#include "Fonts/IFont.h"

#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace PdfFonts {

// The built-in encoding of a standard font.
enum class TStandardEncoding : std::uint8_t {
    Standard,
    Symbol,
    ZapfDingbats,
};

struct CStandardFontRow {
    std::int32_t index;
    const char* name;
    // The family of the font services' standard font, and its style (bold 1 + italic 2).
    const char16_t* family;
    std::int32_t style;
    TStandardEncoding encoding;
};

inline constexpr std::int32_t StandardFontCount = 14;

// The rows in index order: Courier (0 to 3), Helvetica (4 to 7), Times (8 to 11), Symbol
// (12), ZapfDingbats (13).
extern const CStandardFontRow StandardFontRows[StandardFontCount];

// The index of a standard font name, compared ignoring case, or -1. The name's bytes are
// read as Windows-1252 first.
std::int32_t GetStandardFontIndex(const Tsl::CString& name);

// The row of an index; an index outside 0 to 13 is an internal error.
const CStandardFontRow& GetStandardFontRow(std::int32_t index);

// Opens the outside standard font of the index through a new font-services object; a
// font the services do not give is an internal error.
Tsl::CPtr<Fonts::IFont> LoadStandardFont(std::int32_t index);

} // namespace PdfFonts
