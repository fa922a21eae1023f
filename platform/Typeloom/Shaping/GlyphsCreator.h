// "Typeloom.GlyphsCreator": shaping and placing glyphs over HarfBuzz.
#pragma once

#include "Fonts/IGlyphsCreator.h"

namespace Typeloom {

// One object can serve many fonts, since it keeps no fields: the font comes with each call.
class CGlyphsCreator final : public Fonts::IGlyphsCreator {
public:
    // Appends to items without clearing it; firstCharacter counts UTF-16 units, so a character
    // after a surrogate pair is two further on.
    void CreateGlyphs(const Tsl::CUnicodeString& text, Fonts::IFont& font, bool vertical,
                      Tsl::CArray<Fonts::CGlyphItem>& items, bool rightToLeft) override;
    void PlaceGlyphs(Fonts::IFont& font, bool vertical, const Tsl::CArray<Fonts::CGlyphItem>& items,
                     Tsl::CArray<Fonts::CGlyphPosition>& positions) override;
    int GetGlyphIndex(Fonts::IFont& font, char16_t character, int flags) override;

private:
    ~CGlyphsCreator() override = default;
};

} // namespace Typeloom
