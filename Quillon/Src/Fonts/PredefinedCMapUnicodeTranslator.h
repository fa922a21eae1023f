// The translator over a predefined CJK encoding CMap and the UCS-2 CMap of
// its character collection: code to CID through the first, CID to Unicode
// through the second.
#pragma once

#include "Fonts/PdfUnicodeTranslator.h"

namespace Quillon {
class IPdfCMap;
}

namespace PdfFonts {

class CPredefinedCMapUnicodeTranslator final : public IFontUnicodeTranslator {
public:
    // The translator for a font's encoding CMap name and the Registry and
    // Ordering of its CIDSystemInfo; null when any is empty or they do not
    // go together.
    static Tsl::CPtr<IFontUnicodeTranslator> CreateTranslator(const Tsl::CString& cmapName,
                                                             const Tsl::CString& registry,
                                                             const Tsl::CString& ordering);

    // Both CMaps belong to the process-wide cache; null ones are an internal error.
    CPredefinedCMapUnicodeTranslator(Quillon::IPdfCMap* encoding, Quillon::IPdfCMap* ucs2);

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;

private:
    ~CPredefinedCMapUnicodeTranslator() override = default;

    Quillon::IPdfCMap* m_encoding;
    Quillon::IPdfCMap* m_ucs2;
};

} // namespace PdfFonts
