// The six 256-entry code tables of the simple fonts: one UTF-16 unit per
// one-byte code, 0 where the code has no character.
#pragma once

#include <cstdint>

namespace PdfFonts {

using TCodeTable = std::uint16_t[256];

extern const TCodeTable WinAnsiCodeTable;
extern const TCodeTable MacRomanCodeTable;
extern const TCodeTable MacExpertCodeTable;
extern const TCodeTable StandardCodeTable;
extern const TCodeTable SymbolCodeTable;
extern const TCodeTable ZapfDingbatsCodeTable;

// The WinAnsi code of the character, the lowest when several codes give it;
// -1 when WinAnsi has none.
int FindWinAnsiCode(std::uint16_t character);

} // namespace PdfFonts
