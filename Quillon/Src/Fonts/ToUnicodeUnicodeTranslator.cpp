#include "Fonts/ToUnicodeUnicodeTranslator.h"

#include "Fonts/UnicodeCMapObject.h"
#include "Typified.FontDict.h"

#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

namespace PdfFonts {

CToUnicodeUnicodeTranslator::CToUnicodeUnicodeTranslator(Quillon::AutoTypified::ITypifiedStream* stream)
{
    TSL_CHECK_INTERNAL(stream != nullptr);
    m_cmap = Tsl::CreateObject<Quillon::IUnicodeCMapObject>(u"Varnet.IUnicodeCMapObject");
    m_cmap->Attach(stream);
    m_cmap->Load();
}

CToUnicodeUnicodeTranslator::~CToUnicodeUnicodeTranslator() = default;

Tsl::CUnicodeString CToUnicodeUnicodeTranslator::CodeToUnicode(CFontCode code)
{
    if (const char16_t unit = m_cmap->CodeToChar(code.Value, code.TwoByte))
        return Tsl::CUnicodeString(&unit, 1);
    return m_cmap->CodeToText(code.Value, code.TwoByte);
}

CFontCode CToUnicodeUnicodeTranslator::UnicodeToCode(const Tsl::CUnicodeString& text)
{
    if (text.IsEmpty())
        return CFontCode::NoCode();
    std::uint32_t code = 0;
    bool twoByte = false;
    const bool found =
        text.GetLength() == 1 ? m_cmap->CharToCode(text[0], code, twoByte) : m_cmap->TextToCode(0, text, code, twoByte);
    return found ? CFontCode(static_cast<std::uint16_t>(code), twoByte) : CFontCode::NoCode();
}

Tsl::CPtr<IFontUnicodeTranslator> CreateToUnicodeTranslator(Quillon::AutoTypified::IFontDict& font)
{
    const Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> stream = font.GetToUnicode();
    if (!stream)
        return nullptr;
    try {
        return Tsl::MakeObject<CToUnicodeUnicodeTranslator>(stream.Get());
    } catch (Tsl::CCheckException* e) {
        // A stream that does not decode maps nothing; the font's other
        // tables answer instead.
        Tsl::CExceptionHolder holder(e);
        return nullptr;
    }
}

} // namespace PdfFonts
