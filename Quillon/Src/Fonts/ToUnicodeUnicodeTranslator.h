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

// A code the CMap maps answers from it; a code it maps to no character
// (<0000>, /.notdef) has none. Every other code is the fallback's (the
// font's encoding, or its collection's CMap), code by code.
class CToUnicodeUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // Loads the CMap program of the stream (a null stream is an internal
    // error); damage in the program ends the reading where it is found.
    // The fallback may be null.
    explicit CToUnicodeUnicodeTranslator(Quillon::AutoTypified::ITypifiedStream* stream,
                                         Tsl::CPtr<IFontUnicodeTranslator> fallback = nullptr);

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;
    bool MapsToNoCharacter(CFontCode code) override;

    // Whether the loaded program maps no code at all.
    bool MapsNothing() const;
    // Whether the program was malformed part way.
    bool IsDamaged() const;

private:
    ~CToUnicodeUnicodeTranslator() override;

    Tsl::CPtr<Quillon::IUnicodeCMapObject> m_cmap;
    Tsl::CPtr<IFontUnicodeTranslator> m_fallback;
};

// The translator of a font's /ToUnicode over the fallback. A /ToUnicode name
// Identity-H or Identity-V takes each code as its Unicode value. Without a
// /ToUnicode, when its stream does not decode (the document's host is
// warned) and when its program maps nothing, the fallback alone answers:
// null when there is none.
Tsl::CPtr<IFontUnicodeTranslator> CreateToUnicodeTranslator(Quillon::AutoTypified::IFontDict& font,
                                                            Tsl::CPtr<IFontUnicodeTranslator> fallback = nullptr);

} // namespace PdfFonts
