#include "Fonts/PdfUnicodeTranslator.h"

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
        if (!text.IsEmpty())
            return text;
    }
    return {};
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

} // namespace PdfFonts
