// The translator over a font's /ToUnicode CMap stream.
#pragma once

#include "Fonts/PdfUnicodeTranslator.h"

namespace Quillon {
class IUnicodeCMapObject;
}
namespace Quillon::AutoTypified {
class IFontDict;
class ITypifiedStream;
}

namespace PdfFonts {

class CToUnicodeUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // Loads the CMap program of the stream (a null stream is an internal
    // error); damage in the program ends the reading where it is found.
    explicit CToUnicodeUnicodeTranslator(Quillon::AutoTypified::ITypifiedStream* stream);

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;

private:
    ~CToUnicodeUnicodeTranslator() override;

    Tsl::CPtr<Quillon::IUnicodeCMapObject> m_cmap;
};

// The translator of a font's /ToUnicode stream; null when the font has none,
// or when its stream does not decode.
Tsl::CPtr<IFontUnicodeTranslator> CreateToUnicodeTranslator(Quillon::AutoTypified::IFontDict& font);

} // namespace PdfFonts
