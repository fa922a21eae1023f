// The translator of /ToUnicode /Identity-H: each code is its own Unicode
// value.
#pragma once

#include "Fonts/PdfUnicodeTranslator.h"

namespace PdfFonts {

class CIdentityUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // The fallback (may be null) answers the codes that are no character:
    // 0, the surrogates and values beyond Unicode.
    explicit CIdentityUnicodeTranslator(Tsl::CPtr<IFontUnicodeTranslator> fallback = nullptr);

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    // A text of one character gives the two-byte code of its value (a value
    // above 0xFFFF needs a longer code, which this translator does not give).
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;
    bool MapsToNoCharacter(CFontCode code) override;

private:
    ~CIdentityUnicodeTranslator() override = default;

    Tsl::CPtr<IFontUnicodeTranslator> m_fallback;
};

} // namespace PdfFonts
