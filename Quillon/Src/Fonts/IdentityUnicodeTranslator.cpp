/*
 * Answers a code with the character of the same value, and a character with the code of the same
 * value, and hands whatever has no such pair to an optional fallback.
 */
#include "Fonts/IdentityUnicodeTranslator.h"

namespace PdfFonts {

CIdentityUnicodeTranslator::CIdentityUnicodeTranslator(Tsl::CPtr<IFontUnicodeTranslator> fallback)
    : m_fallback(std::move(fallback))
{
}

Tsl::CUnicodeString CIdentityUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    const std::uint32_t value = code.Value;
    if (code.IsValid() && value != 0 && value <= 0xFFFF && (value < 0xD800 || value > 0xDFFF)) {
        const char16_t unit = static_cast<char16_t>(value);
        return Tsl::CUnicodeString(&unit, 1);
    }
    return m_fallback ? m_fallback->CodeToUnicode(code) : Tsl::CUnicodeString();
}

CFontCode CIdentityUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    if (text.GetLength() == 1 && text[0] != 0 && (text[0] < 0xD800 || text[0] > 0xDFFF))
        return CFontCode(text[0], true);
    return m_fallback ? m_fallback->UnicodeToCode(text) : CFontCode::NoCode();
}

bool CIdentityUnicodeTranslator::MapsToNoCharacter(CFontCode code)
{
    // The identity answer comes first: 0x41 reads as "A" and never reaches the fallback, while
    // code 0 does. Without a fallback the answer is false.
    return CodeToUnicode(code).IsEmpty() && m_fallback && m_fallback->MapsToNoCharacter(code);
}

} // namespace PdfFonts
