// The parser of CMap programs: ToUnicode CMaps and the encoding CMaps that
// composite fonts embed.
//
// CCMapParser reads the lexemes of a decoded CMap program as PDF tokens, so
// that neither line breaks nor their absence matter (`<00><7f>`, a block on
// one line, a CIDSystemInfo dictionary over several lines), and passes what
// the program says to a ICMapProgramTarget: codespace ranges, the text
// destinations of bfchar and bfrange entries, the CIDs of cidchar and
// cidrange entries, the CMap it names with usecmap, its CIDSystemInfo and its
// writing mode. Source codes take one to four bytes. Damage ends the parse
// at the first malformed construct; everything passed on before it stays
// with the target, and the parse answers false.
//
// Destinations given as glyph names (/space, /f_i) go through the glyph-name
// service; /.notdef, like <0000>, is a code mapped to no character.
#pragma once

#include "Syntax/PdfLexeme.h"
#include "Syntax/PdfLexemeStack.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace Glyphmere {
class IPostscriptNames;
}

namespace Quillon {

// What a CMap program maps, in the order the program says it.
class ICMapProgramTarget {
public:
    virtual void AddCodeSpaceRange(std::int32_t byteCount, std::uint32_t low, std::uint32_t high) = 0;
    // A bfchar or bfrange destination: the code of the byte count maps to
    // the UTF-16 text; an empty text means the code has no character.
    virtual void AddTextMapping(std::uint32_t code, std::int32_t byteCount, const std::u16string& text) = 0;
    // A cidchar or cidrange entry: the codes low to high map to the CIDs
    // from `cid` on.
    virtual void AddCIDRange(std::uint32_t low, std::uint32_t high, std::int32_t byteCount, std::uint32_t cid) = 0;
    // The CMap usecmap names (without the slash).
    virtual void UseCMap(const Tsl::CString& name) = 0;
    virtual void SetSystemInfo(const Tsl::CString& registry, const Tsl::CString& ordering,
                               const Tsl::CString& supplement) = 0;
    virtual void SetVertical(bool vertical) = 0;

protected:
    ~ICMapProgramTarget() = default;
};

class CCMapParser {
public:
    // The most codes one range entry maps, and the most codes a whole program
    // maps through its bf entries: no real CMap comes near either, and they
    // keep a hostile program's work bounded.
    static constexpr std::uint32_t MaxRangeCodes = 0x10000;
    static constexpr std::int64_t MaxMappedCodes = std::int64_t{1} << 22;
    // The longest source code.
    static constexpr std::int32_t MaxCodeBytes = 4;

    // A null supplier or target is an internal error.
    CCMapParser(CPdfLexemesBufferedSupplier* supplier, ICMapProgramTarget* target);
    ~CCMapParser();

    // Reads lexemes to the end of the data; false when malformed input ended
    // it first (its check error is consumed). Other errors pass on.
    [[nodiscard]] bool Parse();

    // Parses a program in memory into the target; false as Parse.
    [[nodiscard]] static bool ParseProgram(const std::uint8_t* bytes, std::size_t length, ICMapProgramTarget& target);

private:
    struct CCode {
        std::uint32_t value = 0;
        std::int32_t byteCount = 0;
    };

    CPdfLexeme* NextRequired();
    // Whether the lexeme ends the block: a command or other keyword, which
    // must be its end keyword.
    static bool IsBlockEnd(const CPdfLexeme* lexeme, const char* endKeyword);
    // The source code of a mapping: a string of one to four bytes.
    static CCode ReadSourceCode(const CPdfLexeme* lexeme);
    // The high code of a range from the low code: at most the last code of
    // the low code's width.
    static CCode ReadRangeEnd(const CPdfLexeme* lexeme, const CCode& low);
    void ParseCodeSpace();
    void ParseBfChar();
    void ParseBfRange();
    void ParseCIDBlock(bool range, const char* endKeyword);
    void ReadSystemInfoEntry(const CPdfLexeme* key);
    // The text of a destination: a string as big-endian UTF-16 units, a
    // glyph name through the glyph-name service. False for a destination
    // that maps nothing at all (an odd string, a text with a zero unit
    // beside others, a name the service does not know).
    bool DestinationText(const CPdfLexeme* destination, std::u16string& text);
    void Map(std::uint32_t code, std::int32_t byteCount, const std::u16string& text);

    CPdfLexemesBufferedSupplier* m_supplier;
    ICMapProgramTarget* m_target;
    Tsl::CPtr<Glyphmere::IPostscriptNames> m_glyphNames;
    Tsl::CString m_registry;
    Tsl::CString m_ordering;
    Tsl::CString m_supplement;
    std::int64_t m_mapped = 0;
};

} // namespace Quillon
