/*
 * Converts the face metrics of an outside font into the layout engine's units with exact integer
 * fractions. The constructor reads the face once and sets up two scales, one for heights and one
 * for widths that also carries the per-mille width. The metric getters multiply by these and round
 * once, through RoundRational.
 */
#include "TextRenderingSupport/RenderingFont.h"

#include "Fonts/IGlyphsCreator.h"
#include "Tsl/Registry.h"

#include <cstdlib>

namespace Quillon {

std::int32_t RoundRational(__int128 numerator, __int128 denominator) noexcept
{
    if (denominator <= 0)
        return 0;
    __int128 shifted = numerator + denominator / 2;
    __int128 quotient = shifted / denominator;
    // Division truncates towards zero, so a negative inexact quotient is one too high: -8/3 gives
    // shifted -7, quotient -2, then -3.
    if (shifted % denominator != 0 && shifted < 0)
        --quotient; // floor, not truncation
    if (quotient > INT32_MAX)
        return INT32_MAX;
    if (quotient < INT32_MIN)
        return INT32_MIN;
    return static_cast<std::int32_t>(quotient);
}

std::int32_t CExactScale::Apply(std::int64_t value) const noexcept
{
    return RoundRational(static_cast<__int128>(value) * Numerator, Denominator);
}

std::int32_t CExactScale::ApplyDivided(std::int64_t value, std::int64_t divisor) const noexcept
{
    return RoundRational(static_cast<__int128>(value) * Numerator, static_cast<__int128>(Denominator) * divisor);
}

CRenderingFont::CRenderingFont(Fonts::IFont* font, std::int32_t size, std::int32_t perMille, bool vertical)
    : m_font(font), m_vertical(vertical)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    m_font->GetFaceMetrics(m_face);
    // A face that gives no em is read with the usual one, so that no division by 0 happens.
    const std::int64_t unitsPerEm = m_face.unitsPerEm > 0 ? m_face.unitsPerEm : 1000;
    m_face.unitsPerEm = static_cast<std::int32_t>(unitsPerEm);
    m_heightScale = CExactScale{size, unitsPerEm};
    // The per-mille width enters the fraction unrounded: size 240 at 500 per mille and 1000 units
    // is 120000/1000000, so a full em gives 120.
    m_widthScale = CExactScale{static_cast<std::int64_t>(size) * perMille, unitsPerEm * 1000};
}

CRenderingFont::~CRenderingFont() = default;

std::int32_t CRenderingFont::GetEmHeight()
{
    return m_heightScale.Apply(std::llabs(m_face.unitsPerEm));
}

std::int32_t CRenderingFont::GetEmWidth()
{
    return m_widthScale.Apply(m_face.unitsPerEm);
}

std::int32_t CRenderingFont::GetAscent()
{
    // Vertical text has half an em on either side of its line.
    if (m_vertical)
        return m_heightScale.ApplyDivided(m_face.unitsPerEm, 2);
    // The sign is dropped before rounding because halves round upwards: -2.5 gives 3 here, but
    // would give 2 if rounded first.
    const __int128 scaled = static_cast<__int128>(m_face.ascent) * m_heightScale.Numerator;
    return RoundRational(scaled < 0 ? -scaled : scaled, m_heightScale.Denominator);
}

std::int32_t CRenderingFont::GetDescent()
{
    if (m_vertical)
        return m_heightScale.ApplyDivided(m_face.unitsPerEm, 2);
    const __int128 scaled = static_cast<__int128>(m_face.descent) * m_heightScale.Numerator;
    return RoundRational(scaled < 0 ? -scaled : scaled, m_heightScale.Denominator);
}

std::int32_t CRenderingFont::GetGlyphIndex(char16_t character)
{
    Tsl::CPtr<Fonts::IGlyphsCreator> creator = Tsl::CreateObject<Fonts::IGlyphsCreator>(Fonts::GlyphsCreatorClassName);
    return creator->GetGlyphIndex(*m_font, character, 0);
}

} // namespace Quillon
