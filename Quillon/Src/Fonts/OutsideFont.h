// What the font model asks of the outside fonts of the font services and of
// the font-name helper, in one place: face numbers and glyph indexes,
// the outside font of a PDF font name, and the opened program of a
// font descriptor. A check error of the outside component is no error here:
// the answer is then false, -1 or null.
#pragma once

#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Fonts {
class IFont;
class IFontCollection;
}
namespace Quillon {
class CDocument;
}
namespace Quillon::AutoTypified {
class IFontDescriptorDict;
}

namespace PdfFonts {

// Units per em a font reports as 0 or less are read as this.
inline constexpr std::int32_t DefaultUnitsPerEm = 1000;

// Font-wide numbers of an outside font, in font units.
struct CFaceNumbers {
    std::int32_t UnitsPerEm = DefaultUnitsPerEm;
    std::int32_t Ascent = 0;
    std::int32_t Descent = 0;
    std::int32_t BoxLeft = 0;
    std::int32_t BoxTop = 0;
    std::int32_t BoxRight = 0;
    std::int32_t BoxBottom = 0;
    // Face flags: 0x1 fixed pitch, 0x2 serif, 0x8 script, 0x8000 italic, 0x20000 bold.
    std::int32_t FaceFlags = 0;
    // Style bits: 0x4 bold, 0x8 italic.
    std::int32_t Style = 0;
    // The weight class (400 regular, 700 bold) and the heights and stems the program
    // gives; 0 for a value it does not give.
    std::int32_t Weight = 0;
    std::int32_t CapHeight = 0;
    std::int32_t XHeight = 0;
    std::int32_t StemV = 0;
    std::int32_t StemH = 0;
};

bool ReadFaceNumbers(Fonts::IFont& font, CFaceNumbers& numbers);
// The font's name in US English.
Tsl::CUnicodeString GetOutsideFontName(Fonts::IFont& font);
// -1 when the font has no glyph for the character.
std::int32_t GetOutsideGlyphIndex(Fonts::IFont& font, char16_t character);

// The font-name helper's answer for a PDF font name.
struct CFontNameAnswer {
    bool Found = false;
    Tsl::CUnicodeString FontName;
    Tsl::CUnicodeString SecondName;
    std::int32_t Style = 0;
    bool ExactMatch = false;
    Tsl::CPtr<Fonts::IFont> Font;

    CFontNameAnswer();
    ~CFontNameAnswer();
    CFontNameAnswer(const CFontNameAnswer&) = delete;
    CFontNameAnswer& operator=(const CFontNameAnswer&) = delete;
};

// Asks the font-name helper over the font services of the document (a PDF
// document; another has none and gets no answer).
bool FindFontByPdfName(Quillon::CDocument* document, const Tsl::CString& pdfName, std::int32_t flags,
                       CFontNameAnswer& answer);
// The collection FindFontByPdfName asks the helper to look in for the document; null when
// it gives no answer (no helper, no font services).
Tsl::CPtr<Fonts::IFontCollection> NameLookupCollection(Quillon::CDocument* document);
// FindFontByPdfName in the collection NameLookupCollection gave.
bool FindFontInCollection(Fonts::IFontCollection& collection, const Tsl::CString& pdfName, std::int32_t flags,
                          CFontNameAnswer& answer);

// The embedded program of the descriptor opened through the font services;
// null when it has none or it does not open.
Tsl::CPtr<Fonts::IFont> OpenFontProgram(Quillon::AutoTypified::IFontDescriptorDict& descriptor);

// Advance in thousandths of the em, integer arithmetic truncating toward 0.
inline std::int32_t ToThousandths(std::int32_t value, std::int32_t unitsPerEm)
{
    if (unitsPerEm <= 0)
        unitsPerEm = DefaultUnitsPerEm;
    return static_cast<std::int32_t>((static_cast<std::int64_t>(value) * 1000) / unitsPerEm);
}

} // namespace PdfFonts
