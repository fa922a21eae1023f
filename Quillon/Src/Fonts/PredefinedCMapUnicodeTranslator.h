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

    // The translator for the CMap a font embeds, of an Adobe CJK collection
    // (the Registry and Ordering of the font's CIDSystemInfo); null for any
    // other collection. The translator holds the CMap.
    static Tsl::CPtr<IFontUnicodeTranslator>
    CreateForEmbeddedCMap(Quillon::IPdfCMap* encoding, const Tsl::CString& registry, const Tsl::CString& ordering);

    // Both CMaps belong to the process-wide cache, or the translator holds
    // the encoding CMap; null ones are an internal error.
    CPredefinedCMapUnicodeTranslator(Quillon::IPdfCMap* encoding, Quillon::IPdfCMap* ucs2);

    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override;
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override;

private:
    ~CPredefinedCMapUnicodeTranslator() override = default;

    Quillon::IPdfCMap* m_encoding;
    Quillon::IPdfCMap* m_ucs2;
    // The encoding CMap when it is not the cache's.
    Tsl::CPtr<Quillon::IPdfCMap> m_heldEncoding;
};

} // namespace PdfFonts
