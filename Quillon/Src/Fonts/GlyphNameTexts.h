// The texts the glyph names of a simple font's codes stand for, as readers
// take them.
#pragma once

#include "Tsl/String.h"

#include <array>
#include <cstdint>

namespace PdfFonts {

// A glyph name (without the slash) for each one-byte code; empty for none.
using CCodeNames = std::array<Tsl::CString, 256>;
// A text for each one-byte code; empty for none.
using CCodeTexts = std::array<Tsl::CUnicodeString, 256>;

// The text of each named code. In the dingbats font (`dingbats`) its own names
// ("a1" to "a191") come first. Then the glyph list's rules: listed names,
// components joined by "_", "uniXXXX..." sequences and "uXXXX" to "uXXXXXX",
// a suffix after a period ignored. A name these leave unknown may spell its
// character's value: as two hex digits after at most one letter ("G41", "g3A")
// when some unknown name of the font has a hex letter in such a place, else as
// decimal digits after at most two letters ("a65", "g3"). The glyph names of a
// Type 3 font (`type3`) are its producer's: there only decimal digits alone
// ("65") or after an "a" ("a65") spell a value. A code whose name reads as none
// of these gets no text; ".notdef" is never read.
void GlyphNamesToTexts(const CCodeNames& names, bool dingbats, bool type3, CCodeTexts& texts);

// Whether a font of this /BaseFont (a subset tag before "+" aside) is the
// dingbats font, whose glyph names mean dingbats.
bool IsDingbatsFontName(const Tsl::CString& baseFont);

// The own code table of a symbol font of this /BaseFont (a subset tag before "+" aside):
// the Symbol font's for "Symbol" or the TrueType program's "SymbolMT" (a style after ","
// aside), the dingbats font's for the dingbats font; null for any other font.
const std::uint16_t* SymbolFontCodeTable(const Tsl::CString& baseFont);

} // namespace PdfFonts
