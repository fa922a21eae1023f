// The code-to-Unicode translator of a font, and the chain of translators
// that asks several in turn.
#pragma once

#include "Fonts/FontCode.h"

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <unordered_map>

namespace PdfFonts {

class IFontUnicodeTranslator : public virtual Tsl::IObject {
public:
    // The Unicode text of a code; empty when the code has none.
    virtual Tsl::CUnicodeString CodeToUnicode(CFontCode code) = 0;
    // The code that shows the text; no code when none does.
    virtual CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) = 0;
    // Whether the font says that the code stands for no character (a
    // ToUnicode destination <0000>, a /Differences name /.notdef), so that
    // no other table is asked for it.
    virtual bool MapsToNoCharacter(CFontCode code)
    {
        (void)code;
        return false;
    }
};

// Asks its members in the order they were added: the first non-empty text,
// the first real code. A member that maps a code to no character ends the
// search for its text.
class CChainUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    CChainUnicodeTranslator() = default;

    // Appends a member; a null member is an internal error.
    void Add(const Tsl::CPtr<IFontUnicodeTranslator>& translator);
    std::size_t GetCount() const noexcept { return m_members.GetSize(); }

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;
    bool MapsToNoCharacter(CFontCode code) override;

private:
    ~CChainUnicodeTranslator() override = default;

    Tsl::CArray<Tsl::CPtr<IFontUnicodeTranslator>> m_members;
};

// Helpers of the translators over 256-entry tables: the one-unit text of a
// table entry (empty for 0), and the one-byte code a reverse map holds for a
// text of exactly one unit (no code otherwise).
Tsl::CUnicodeString TableEntryText(std::uint16_t unit);
// The text of one code point: one unit, or a surrogate pair beyond U+FFFF
// (the caller gives a value up to U+10FFFF).
Tsl::CUnicodeString CodePointText(std::uint32_t codePoint);
CFontCode FindOneByteCode(const std::unordered_map<std::uint16_t, std::uint8_t>& reverse,
                          const Tsl::CUnicodeString& text);

// Adds the record of a code of the width to the records when the translator
// gives the code a text (the records of a font's width tables, which name no
// glyph).
void AddWidthRecord(Tsl::CArray<CGlyphRecord>& records, IFontUnicodeTranslator& translator, CFontCode code,
                    double width);

} // namespace PdfFonts
