// One font as content code sees it: metrics, widths by code, the glyphs it
// knows, cutting shown bytes into codes, codes to Unicode and back, font
// information, embedding state, its dictionary and its program.
#pragma once

#include "Fonts/FontCode.h"
#include "Fonts/PdfFontMetrics.h"

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Fonts {
class IFont;
}

namespace Quillon::AutoTypified {
class IFontDict;
}

namespace PdfFonts {

class IPdfFont : public virtual Tsl::IObject {
public:
    // The font's metrics, not counted; null when it has none.
    virtual IPdfFontMetrics* GetMetrics() = 0;
    virtual bool CanShowText(const Tsl::CUnicodeString& text) = 0;
    // The width of a code in thousandths of text space; a kind answers -1.0
    // for a code it has no width for.
    virtual double GetCodeWidth(CFontCode code) = 0;
    virtual std::int32_t GetGlyphRecordCount() = 0;
    virtual CGlyphRecord GetGlyphRecord(std::int32_t index) = 0;
    // Cuts shown bytes into codes; true when every code has Unicode text.
    virtual bool SplitToCodes(const Tsl::CArray<unsigned char>& bytes, Tsl::CArray<CFontCode>& codes) = 0;
    virtual CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) = 0;
    // Empty when the code has no Unicode text.
    virtual Tsl::CUnicodeString CodeToUnicode(CFontCode code) = 0;
    virtual CFontInfo GetFontInfo() = 0;
    virtual Tsl::CUnicodeString GetFontName() = 0;
    virtual bool IsEmbedded() = 0;
    virtual bool IsEncodingGuessed() = 0;
    // The font dictionary, not counted.
    virtual Quillon::AutoTypified::IFontDict* GetFontDictionary() = 0;
    virtual void UpdateWidths() = 0;
    virtual void UpdateCIDSet() = 0;
    virtual void RepairFontDictionary() = 0;
    // The opened font program; null when there is none.
    virtual Tsl::CPtr<Fonts::IFont> GetPhysicalFont() = 0;
};

} // namespace PdfFonts
