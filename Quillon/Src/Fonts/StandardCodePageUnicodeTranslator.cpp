/*
 * Copies a 256-entry table and builds its inverse once, so that one-byte codes turn into text and
 * text back into codes without the caller's table being needed again; a two-byte code has no text
 * here.
 */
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
    return code.TwoByte ? Tsl::CUnicodeString() : TableEntryText(m_table[code.Value & 0xFF]);
}

CFontCode CStandardCodePageUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    return FindOneByteCode(m_reverse, text);
}

} // namespace PdfFonts
