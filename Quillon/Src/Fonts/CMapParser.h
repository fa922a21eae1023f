// The parser of ToUnicode CMap programs.
//
// CCMapParser reads the lexemes of a decoded /ToUnicode stream and passes
// every mapping of its bfchar and bfrange blocks, and its writing mode, to a
// IUnicodeCMapObject. Damage ends the parse at the first malformed construct;
// every mapping found before it stays in the target and nothing is reported
// to the caller.
//
// Destinations given as glyph names (/space) go through the process's glyph
// name resolver: by default it knows the names "uniXXXX" and "uXXXX[XX]";
// the font services install the one of the glyph list (SetGlyphNameResolver).
#pragma once

#include "Fonts/UnicodeCMapObject.h"
#include "Syntax/PdfLexeme.h"
#include "Syntax/PdfLexemeStack.h"
#include "Tsl/Array.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

// The Unicode value of a glyph name; 0 for a name it does not know. A value
// beyond U+FFFF is mapped as its surrogate pair.
using TGlyphNameResolver = std::uint32_t (*)(const Tsl::CString& glyphName);
// Installs the resolver for the process and returns the one before; null
// restores the default.
TGlyphNameResolver SetGlyphNameResolver(TGlyphNameResolver resolver);
// The default resolver: "uniXXXX" (one UTF-16 unit, not a surrogate) and
// "uXXXX" to "uXXXXXX" (a code point); 0 for anything else.
std::uint32_t ResolveAlgorithmicGlyphName(const Tsl::CString& glyphName);

class CCMapParser {
public:
    // Mappings one bfrange entry may add: a range covers at most the 65536
    // codes of one width, and an array at most as many elements.
    static constexpr std::uint32_t MaxRangeCodes = 0x10000;

    // A null supplier or target is an internal error.
    CCMapParser(CPdfLexemesBufferedSupplier* supplier, IUnicodeCMapObject* target);

    // Reads lexemes to the end of the data. Check errors of malformed input
    // are consumed; other errors pass on.
    void Parse();

private:
    CPdfLexeme* NextRequired();
    // Whether the lexeme ends the block: a command, which must be its end
    // keyword.
    static bool IsBlockEnd(const CPdfLexeme* lexeme, TPdfKeyword endKeyword);
    // The source code of a mapping: a string of one or two bytes.
    std::uint32_t ReadSourceCode(CPdfLexeme* lexeme, bool& twoByte);
    void ParseBfChar();
    void ParseBfRange();
    // Maps a code to UTF-16 units: one unit as a character mapping, more as
    // a text mapping; no units or a zero unit alone map nothing.
    void MapUnits(std::uint32_t code, const Tsl::CUnicodeString& units, bool twoByte);
    std::uint32_t ResolveGlyphName(const CPdfLexeme* lexeme) const;

    CPdfLexemesBufferedSupplier* m_supplier;
    IUnicodeCMapObject* m_target;
    Tsl::CArray<std::uint8_t> m_bytes;
};

} // namespace Quillon
