// One outside font at one size, width and writing mode, as the text-layout engine sees it:
// its em, ascent and descent in the engine's units, and its glyphs.
#pragma once

#include "Fonts/IFont.h"
#include "TextRenderingSupport/TextLayoutInterfaces.h"

namespace Quillon {

// An exact scale n / d (d above 0) and the one rounding of a value handed out: the nearest
// integer, halves towards positive infinity.
struct CExactScale {
    std::int64_t Numerator = 1;
    std::int64_t Denominator = 1;

    // round(value × n / d).
    std::int32_t Apply(std::int64_t value) const noexcept;
    // round(value × n / (d × divisor)).
    std::int32_t ApplyDivided(std::int64_t value, std::int64_t divisor) const noexcept;
};

// floor((n + floor(d / 2)) / d), d above 0, clamped to 32 bits.
std::int32_t RoundRational(__int128 numerator, __int128 denominator) noexcept;

class CRenderingFont final : public TextRendering::IFont {
public:
    // A null font is an internal error.
    CRenderingFont(Fonts::IFont* font, std::int32_t size, std::int32_t perMille, bool vertical);

    std::int32_t GetEmHeight() override;
    std::int32_t GetEmWidth() override;
    std::int32_t GetAscent() override;
    std::int32_t GetDescent() override;
    std::int32_t GetLeading() override { return 0; }
    std::int32_t GetGlyphIndex(char16_t character) override;

    Fonts::IFont& GetOutsideFont() const noexcept { return *m_font; }
    bool IsVertical() const noexcept { return m_vertical; }
    const CExactScale& GetHeightScale() const noexcept { return m_heightScale; }
    const CExactScale& GetWidthScale() const noexcept { return m_widthScale; }

private:
    ~CRenderingFont() override;

    Tsl::CPtr<Fonts::IFont> m_font;
    Fonts::CFaceMetrics m_face;
    CExactScale m_heightScale;
    CExactScale m_widthScale;
    bool m_vertical;
};

} // namespace Quillon
