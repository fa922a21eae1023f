/*
 * Builds a font's metrics from an outside font in thousandths of the em, and mends metrics whose
 * box, ascent or descent is missing or out of range. The constructor fills the directly written
 * fields and the private ones in one pass. Names, style and availability can instead wait for a
 * stored look-up, which the accessors of those fields trigger through LookedUp. That look-up
 * writes through the same setters, so the order in which its state is cleared matters.
 */
#include "Fonts/PdfFontMetrics.h"

#include "Fonts/OutsideFont.h"
#include "Fonts/PdfFont.h"

#include "Fonts/IFont.h"

#include <cmath>

namespace PdfFonts {

CPdfFontMetrics::CPdfFontMetrics(Fonts::IFont* font, std::uint8_t vertical) : Vertical(vertical)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    CFaceNumbers face;
    ReadFaceNumbers(*font, face);
    const std::int32_t upem = face.UnitsPerEm;
    // The sign the face reports is dropped: with 2048 units per em a descent of 512 or -512
    // becomes -250. The ascent is thus never negative and the descent never positive.
    Ascent = ToThousandths(std::abs(face.Ascent), upem);
    Descent = -ToThousandths(std::abs(face.Descent), upem);
    FontBBox = {static_cast<double>(ToThousandths(face.BoxLeft, upem)),
                static_cast<double>(ToThousandths(face.BoxTop, upem)),
                static_cast<double>(ToThousandths(face.BoxRight, upem)),
                static_cast<double>(ToThousandths(face.BoxBottom, upem))};
    std::int32_t flags = (face.FaceFlags & 0x1) ? 0x21 : 0x20;
    if (face.FaceFlags & 0x20000) {
        flags |= 0x40000;
        Bold = 1;
        m_boldStyle = (face.Style & 0x4) ? 1 : 0;
    }
    if (face.FaceFlags & 0x8000) {
        flags |= 0x40;
        Italic = 1;
        m_italicStyle = (face.Style & 0x8) ? 1 : 0;
    }
    // These two bits keep their positions, while the others are translated above: face flags
    // 0x8002 give 0x20, then 0x60, then 0x62.
    flags |= face.FaceFlags & (0x2 | 0x8);
    m_flags = flags;
    // Readers that stand in another font for this one match its heights and stems: what
    // the program gives, else a stem of the weight class's usual width.
    m_capHeight = ToThousandths(face.CapHeight, upem);
    m_xHeight = ToThousandths(face.XHeight, upem);
    const double estimate = EstimateStemWidth(face.Weight);
    m_stemV = face.StemV > 0 ? ToThousandths(face.StemV, upem) : estimate;
    m_stemH = face.StemH > 0 ? ToThousandths(face.StemH, upem) : estimate;
    m_name = GetOutsideFontName(*font);
    m_displayName = m_name;
    m_normalizedName = m_name;
    m_fontAvailable = 1;
}

void CPdfFontMetrics::SetLateNameLookup(unsigned fields, std::function<void(CPdfFontMetrics&)> lookup)
{
    LookedUp(m_lateFields); // an earlier one is made first
    // An empty look-up leaves the mask 0, so LookedUp never calls an empty function.
    m_lateFields = lookup ? fields : 0;
    m_lateLookup = std::move(lookup);
}

void CPdfFontMetrics::LookedUp(unsigned fields) const
{
    if ((m_lateFields & fields) == 0)
        return;
    // Cleared before the call, because the look-up's setters come back here and would otherwise
    // run it again.
    m_lateFields = 0;
    const std::function<void(CPdfFontMetrics&)> lookup = std::move(m_lateLookup);
    m_lateLookup = nullptr;
    // The metrics are made and held as counted objects, never as constants.
    lookup(const_cast<CPdfFontMetrics&>(*this));
}

double CPdfFontMetrics::EstimateStemWidth(std::int32_t weight)
{
    // 88 thousandths at 400 (regular), 166 at 700 (bold); an unknown weight is regular.
    const double w = weight > 0 ? weight : 400.0;
    return std::round(50.0 + (w / 65.0) * (w / 65.0));
}

void CPdfFontMetrics::RepairMetrics(CPdfFontMetrics& metrics, IPdfFont& font)
{
    CFontBox& box = metrics.FontBBox;
    const bool emptyBox = std::abs(box.Left) < Epsilon && std::abs(box.Top) < Epsilon &&
                          std::abs(box.Right) < Epsilon && std::abs(box.Bottom) < Epsilon;
    const bool noAscent = std::abs(metrics.Ascent) < Epsilon;
    const bool noDescent = std::abs(metrics.Descent) < Epsilon;
    // The box is filled before the ascent and descent are tested, since they may be taken from it
    // below. With an empty box, ascent 0 and descent -3000, the box gets 950 and -3000; the ascent
    // becomes 950, but the descent stays at -3000 and goes on to the font's program.
    if (emptyBox) {
        box.Top = noAscent ? DefaultAscent : metrics.Ascent;
        box.Bottom = noDescent ? DefaultDescent : metrics.Descent;
    }
    if (noAscent || metrics.Ascent > Limit)
        metrics.Ascent = std::abs(box.Top);
    if (noDescent || metrics.Descent < -Limit)
        metrics.Descent = -std::abs(box.Bottom);
    if (std::abs(metrics.Ascent) <= Limit && std::abs(metrics.Descent) <= Limit)
        return;
    const Tsl::CPtr<Fonts::IFont> program = font.GetPhysicalFont();
    CFaceNumbers face;
    if (program && ReadFaceNumbers(*program, face)) {
        // Both values are replaced even when one of them was in range, so they come from the same
        // source.
        metrics.Ascent = ToThousandths(std::abs(face.Ascent), face.UnitsPerEm);
        metrics.Descent = -ToThousandths(std::abs(face.Descent), face.UnitsPerEm);
    } else {
        metrics.Ascent = DefaultAscent;
        metrics.Descent = DefaultDescent;
    }
}

} // namespace PdfFonts
