// A set of fonts that content code chooses from: the fonts of the document's own font
// dictionaries, or the fonts created for new text.
#pragma once

#include "Fonts/FontCode.h"

#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace PdfFonts {

class IPdfFont;

// The font a text asks for.
struct CFontRequest {
    Tsl::CUnicodeString FamilyName;
    Tsl::CUnicodeString PdfFontName; // the first name of a document font's metrics
    bool Italic = false;
    bool Bold = false;
    bool Vertical = false;
    std::uint16_t Language = 0;
    std::int32_t PdfALevel = 0; // 0 for none
};

// A code of a font; valid when the font is not null and the code is a code.
struct CCodeAndFont {
    CGlyphCode Code;
    IPdfFont* Font = nullptr; // not counted: the set keeps the font

    bool IsValid() const noexcept { return Font != nullptr && Code.IsValid(); }
};

// The run of one code the font storage answers.
using CFontCodeRun = CCodeAndFont;

class IPdfFontSet : public virtual Tsl::IObject {
public:
    // The font and code that show the first character of the text; the empty value when
    // none does.
    virtual void FindFont(CCodeAndFont& result, const Tsl::CUnicodeString& text, const CFontRequest& request) = 0;
    virtual std::int32_t GetFontCount() = 0;
    // The index must lie in 0 to count - 1.
    virtual IPdfFont* GetFont(std::int32_t index) = 0;

protected:
    ~IPdfFontSet() override = default;
};

} // namespace PdfFonts
