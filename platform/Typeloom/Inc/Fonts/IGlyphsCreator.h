// Shaping: the glyphs of a text in a font, and their positions along a line.
#pragma once

#include "Fonts/IFont.h"

#include <cstdint>

namespace Fonts {

inline constexpr char16_t GlyphsCreatorClassName[] = u"Typeloom.GlyphsCreator";

// Justification classes of a glyph item.
enum TGlyphJustification : std::int32_t {
    GJ_NONE = 0,
    GJ_CHARACTER = 1,
    GJ_ARABIC_BLANK = 2,
    GJ_BLANK = 3,
};

// One glyph of a shaped text (16 bytes).
struct CGlyphItem {
    std::uint16_t glyph = 0;
    std::uint16_t reserved = 0;
    std::int32_t firstCharacter = 0; // index of the first UTF-16 unit of the glyph's cluster
    std::int32_t justification = GJ_NONE;
    std::uint16_t reserved2 = 0;
    std::uint8_t zeroWidth = 0;
    std::uint8_t reserved3 = 0;
};
static_assert(sizeof(CGlyphItem) == 16);

// Where a glyph stands, in font units (12 bytes).
struct CGlyphPosition {
    std::int32_t position = 0; // along the line, from the start of the run
    std::int32_t dx = 0;
    std::int32_t dy = 0;
};
static_assert(sizeof(CGlyphPosition) == 12);

class IGlyphsCreator : public virtual Tsl::IObject {
public:
    // Shapes the text: the glyph items in logical order (items are appended to `items`).
    virtual void CreateGlyphs(const Tsl::CUnicodeString& text, IFont& font, bool vertical,
                              Tsl::CArray<CGlyphItem>& items, bool rightToLeft) = 0;
    // Places shaped glyphs one after the other: one position per item.
    virtual void PlaceGlyphs(IFont& font, bool vertical, const Tsl::CArray<CGlyphItem>& items,
                             Tsl::CArray<CGlyphPosition>& positions) = 0;
    // The glyph of a character; 0 when the font has none.
    virtual int GetGlyphIndex(IFont& font, char16_t character, int flags) = 0;

protected:
    ~IGlyphsCreator() override = default;
};

} // namespace Fonts
