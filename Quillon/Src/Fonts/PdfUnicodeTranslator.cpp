/*
 * Turns character codes into Unicode text and back by asking several translators in turn, and
 * holds small helpers for table-driven translators and width records. The chain stops at the first
 * member that settles a code, either with a text or by saying that the code stands for no
 * character. The order of the Add calls is therefore the order of precedence.
 */
#include "Fonts/PdfUnicodeTranslator.h"

#include <utility>

namespace PdfFonts {

void CChainUnicodeTranslator::Add(const Tsl::CPtr<IFontUnicodeTranslator>& translator)
{
    TSL_CHECK_INTERNAL(translator);
    m_members.Add(translator);
}

Tsl::CUnicodeString CChainUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    for (const Tsl::CPtr<IFontUnicodeTranslator>& member : m_members) {
        Tsl::CUnicodeString text = member->CodeToUnicode(code);
        // An empty text alone is ambiguous: the member may not know the code, or may rule it out.
        // Only the second case ends the search.
        if (!text.IsEmpty() || member->MapsToNoCharacter(code))
            return text;
    }
    return {};
}

bool CChainUnicodeTranslator::MapsToNoCharacter(CFontCode code)
{
    for (const Tsl::CPtr<IFontUnicodeTranslator>& member : m_members) {
        if (member->MapsToNoCharacter(code))
            return true;
        // A text from an earlier member outranks a later member's claim that the code has no
        // character, which keeps this answer in step with CodeToUnicode.
        if (!member->CodeToUnicode(code).IsEmpty())
            return false;
    }
    return false;
}

CFontCode CChainUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    for (const Tsl::CPtr<IFontUnicodeTranslator>& member : m_members) {
        const CFontCode code = member->UnicodeToCode(text);
        if (code.IsValid())
            return code;
    }
    return CFontCode::NoCode();
}

Tsl::CUnicodeString TableEntryText(std::uint16_t unit)
{
    const char16_t character = unit;
    return unit ? Tsl::CUnicodeString(&character, 1) : Tsl::CUnicodeString();
}

Tsl::CUnicodeString CodePointText(std::uint32_t codePoint)
{
    if (codePoint <= 0xFFFF) {
        const char16_t unit = static_cast<char16_t>(codePoint);
        return Tsl::CUnicodeString(&unit, 1);
    }
    codePoint -= 0x10000;
    // U+1F600 leaves 0xF600 after the subtraction; its upper bits 0x3D give 0xD83D and its lower
    // ten bits 0x200 give 0xDE00.
    const char16_t pair[2] = {static_cast<char16_t>(0xD800 + (codePoint >> 10)),
                              static_cast<char16_t>(0xDC00 + (codePoint & 0x3FF))};
    return Tsl::CUnicodeString(pair, 2);
}

CFontCode FindOneByteCode(const std::unordered_map<std::uint16_t, std::uint8_t>& reverse,
                          const Tsl::CUnicodeString& text)
{
    // A surrogate pair counts as two units, so a character beyond U+FFFF finds no code here.
    if (text.GetLength() != 1)
        return CFontCode::NoCode();
    const auto found = reverse.find(static_cast<std::uint16_t>(text[0]));
    return found == reverse.end() ? CFontCode::NoCode() : CFontCode(found->second, false);
}

void AddWidthRecord(Tsl::CArray<CGlyphRecord>& records, IFontUnicodeTranslator& translator, CFontCode code,
                    double width)
{
    Tsl::CUnicodeString text = translator.CodeToUnicode(code);
    if (text.IsEmpty())
        return;
    CGlyphRecord record;
    record.Text = std::move(text);
    record.Glyph = -1;
    record.Code = code;
    record.Width = width;
    records.Add(std::move(record));
}

} // namespace PdfFonts
