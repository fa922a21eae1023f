// Finds the installed font for a font name of a PDF file.
#pragma once

#include "Fonts/IFontServices.h"

namespace Varnet {

inline constexpr char16_t PdfFontNameHelperClassName[] = u"Varnet.IPdfFontNameHelper";

// Style flags of a found font.
enum TFontNameStyle : int {
    FNS_BOLD = 8,
    FNS_ITALIC = 16,
};

struct CFontNameRecord {
    Tsl::CUnicodeString name; // the family the PDF name stands for
    std::int32_t styleFlags = 0;
    Tsl::CPtr<Fonts::IFont> font; // null when none was found
    std::uint8_t reserved = 0;
    bool exactMatch = false; // the font found is of that family
    Tsl::CUnicodeString secondName; // the PostScript name of the font found
};

class IPdfFontNameHelper : public virtual Tsl::IObject {
public:
    virtual Tsl::CPtr<Fonts::IFontCollection> GetFontCollection() = 0;
    virtual void SetFontCollection(Fonts::IFontCollection* collection) = 0;
    // `flags`: /Flags of a font descriptor or 0. `styleRequest`: 0, or (1 bold, else 4) plus
    // (2 italic, else 8).
    virtual void FindFont(CFontNameRecord& answer, const Tsl::CString& pdfFontName, int flags, int styleRequest,
                          const Tsl::CUnicodeString& text) = 0;
    // The family of a PDF font name: a subset prefix, style suffixes (",Bold", "-Italic",
    // "BoldItalic", ...) and spaces removed, standard names replaced by their families.
    virtual void NormalizeName(Tsl::CUnicodeString& name, const Tsl::CString& pdfFontName) = 0;

protected:
    ~IPdfFontNameHelper() override = default;
};

} // namespace Varnet
