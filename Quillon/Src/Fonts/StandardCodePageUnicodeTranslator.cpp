#include "Fonts/StandardCodePageUnicodeTranslator.h"

namespace PdfFonts {

CStandardCodePageUnicodeTranslator::CStandardCodePageUnicodeTranslator(const std::uint16_t* table)
{
    TSL_CHECK_INTERNAL(table != nullptr);
    m_reverse.reserve(256);
    for (int code = 0; code < 256; ++code) {
        m_table[code] = table[code];
        m_reverse.emplace(table[code], static_cast<std::uint8_t>(code)); // the lowest code stays
    }
}

Tsl::CUnicodeString CStandardCodePageUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    if (code.TwoByte)
        return {};
    const char16_t unit = m_table[code.Value & 0xFF];
    return unit ? Tsl::CUnicodeString(&unit, 1) : Tsl::CUnicodeString();
}

CFontCode CStandardCodePageUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    if (text.GetLength() != 1)
        return CFontCode::NoCode();
    const auto found = m_reverse.find(static_cast<std::uint16_t>(text[0]));
    return found == m_reverse.end() ? CFontCode::NoCode() : CFontCode(found->second, false);
}

} // namespace PdfFonts
