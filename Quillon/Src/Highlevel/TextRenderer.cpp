/*
 * Splits the strings of a text item into codes and gives each valid code a glyph with its offset
 * along the text line, while a copy of the text matrix moves on. The font helpers above it supply
 * the glyph boxes, from which the advances are measured, and CRenderedGlyph uses them too, so
 * placement and later geometry agree. Numbers from the file that are not finite are replaced or
 * skipped, so that one bad value does not spread to the glyphs after it. RenderText leaves the end
 * position in m_matrix; m_state is only read.
 */
#include "Highlevel/TextRenderer.h"

#include "Fonts/PdfFont.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/MatrixMath.h"
#include "Quillon/ContentItems.h"
#include "Typified.Type3FontDictImpl.h"

#include <algorithm>
#include <cmath>
#include <typeinfo>

namespace PdfFonts {

namespace M = HighlevelContent::MatrixMath;

namespace {

// Bounds the font size and the scaling in percent, both of which become divisors in the glyph
// offsets.
constexpr double SmallestScale = 0.0001;

double Finite(double value) noexcept { return std::isfinite(value) ? value : 0.0; }

bool IsFinite(const Quillon::CPdfMatrix& m) noexcept
{
    for (double e : m.Elements)
        if (!std::isfinite(e))
            return false;
    return true;
}

} // namespace

// A finite Type 3 font matrix wins, then a finite matrix of the metrics, then 1/1000, which makes
// a width of 500 units 0.5 in glyph space.
Quillon::CPdfMatrix GetFontUnitsMatrix(IPdfFont* font)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    // Asked for every glyph, several times: the one class of a Type 3
    // dictionary is told by its type, which costs less than a cast that
    // fails for every other font.
    Quillon::AutoTypified::IFontDict* dictionary = font->GetFontDictionary();
    if (dictionary && typeid(*dictionary) == typeid(Quillon::AutoTypified::CType3FontDictImpl)) {
        const Quillon::CPdfMatrix matrix =
            static_cast<Quillon::AutoTypified::CType3FontDictImpl*>(dictionary)->GetFontMatrix();
        if (IsFinite(matrix))
            return matrix;
    }
    Quillon::CPdfMatrix result = M::MakeMatrix(0.001, 0.0, 0.0, 0.001, 0.0, 0.0);
    if (IPdfFontMetrics* metrics = font->GetMetrics()) {
        Quillon::CPdfMatrix matrix;
        for (int i = 0; i < 6; ++i)
            matrix.Elements[i] = metrics->GetFontMatrix().Elements[i];
        if (IsFinite(matrix))
            result = matrix;
    }
    return result;
}

bool IsVerticalFont(IPdfFont* font)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    IPdfFontMetrics* metrics = font->GetMetrics();
    return metrics && metrics->IsVertical() != 0;
}

// Zero, negative and non-finite widths all become 0, so the box of a glyph is never turned inside
// out by its width.
double GetClampedCodeWidth(IPdfFont* font, CFontCode code)
{
    TSL_CHECK_INTERNAL(font != nullptr);
    const double width = font->GetCodeWidth(code);
    return std::isfinite(width) && width > 0.0 ? width : 0.0;
}

// The corners run lower left, lower right, upper right, upper left, as seen before the font units
// matrix. With width 500, ascent 700, descent -200 and the 1/1000 matrix the box spans (0, -0.2)
// to (0.5, 0.7).
Quillon::CPdfQuadrilateral GetGlyphBox(IPdfFont* font, CFontCode code, bool vertical)
{
    const double width = GetClampedCodeWidth(font, code);
    double ascent = 0.0, descent = 0.0, boxWidth = 0.0;
    if (IPdfFontMetrics* metrics = font->GetMetrics()) {
        ascent = Finite(metrics->GetAscent());
        descent = Finite(metrics->GetDescent());
        const CFontBox& box = metrics->GetFontBBox();
        boxWidth = Finite(std::abs(box.Right - box.Left));
    }
    double x0 = 0.0, x1 = width, yLow = descent, yHigh = ascent;
    // Vertical glyphs are centred on the line and hang down from it, with the code's width as
    // their height.
    if (vertical) {
        x0 = -boxWidth / 2.0;
        x1 = boxWidth / 2.0;
        yLow = -width;
        yHigh = 0.0;
    }
    const Quillon::CPdfMatrix units = GetFontUnitsMatrix(font);
    return Quillon::CPdfQuadrilateral{M::Apply(units, x0, yLow), M::Apply(units, x1, yLow), M::Apply(units, x1, yHigh),
                                      M::Apply(units, x0, yHigh)};
}

void CPdfTextRenderer::RenderText(Quillon::ITextContentString* item,
                                  Tsl::CArray<Tsl::CPtr<HighlevelContent::IRenderedGlyph>>& glyphs)
{
    TSL_CHECK_INTERNAL(item != nullptr);
    TSL_CHECK_INTERNAL(glyphs.IsEmpty());
    // Set before the early return, so an item that cannot be shown leaves the text matrix unmoved.
    m_matrix = m_state.TextMatrix;
    const double fontSize = m_state.FontSize;
    const double scaling = m_state.HorizontalScaling;
    if (!std::isfinite(fontSize) || !std::isfinite(scaling) || std::abs(fontSize) < SmallestScale ||
        std::abs(scaling) < SmallestScale)
        return;
    const double th = scaling / 100.0;
    const double tc = Finite(m_state.CharSpacing);
    const double tw = Finite(m_state.WordSpacing);
    const bool vertical = IsVerticalFont(m_font);

    Quillon::CPdfMatrix tm = m_state.TextMatrix;
    // Where the text matrix stands on the text line, in text space: Tm is a
    // translation of the line matrix. A line matrix that cannot be inverted
    // measures from the renderer's start.
    double lineX = 0.0, lineY = 0.0;
    Quillon::CPdfMatrix inverseLine;
    if (M::Invert(m_state.TextLineMatrix, inverseLine)) {
        const Quillon::CPdfMatrix along = M::Multiply(tm, inverseLine);
        lineX = Finite(along.Elements[4]);
        lineY = Finite(along.Elements[5]);
    }

    // What the last glyph shown adds to the advance after it.
    bool havePrevious = false;
    double previousWidth = 0.0, previousHeight = 0.0;
    bool previousIsSpace = false;
    double pendingAdjustment = Finite(item->GetLeadingAdjustment());

    // Moves past the previous glyph and the pending adjustment. It runs before the next glyph is
    // placed, because the adjustment that follows a string is known only after its last glyph.
    // Before the first glyph only the leading adjustment counts.
    auto advance = [&]() {
        const double spacing = havePrevious ? tc : 0.0;
        const double words = havePrevious && previousIsSpace ? tw : 0.0;
        double tx = 0.0, ty = 0.0;
        if (vertical)
            ty = (-previousHeight - pendingAdjustment / 1000.0) * fontSize + spacing + words;
        else
            tx = ((previousWidth - pendingAdjustment / 1000.0) * fontSize + spacing + words) * th;
        // One overflowing step is left out; otherwise tm and all later offsets would stay
        // non-finite.
        if (!std::isfinite(tx) || !std::isfinite(ty))
            tx = ty = 0.0;
        const double* e = tm.Elements;
        // Only the translation changes, by the step taken through the matrix; lineX and lineY add
        // up the same step in text space.
        tm.Elements[4] = e[0] * tx + e[2] * ty + e[4];
        tm.Elements[5] = e[1] * tx + e[3] * ty + e[5];
        lineX += tx;
        lineY += ty;
        pendingAdjustment = 0.0;
    };

    const std::int32_t count = item->GetCount();
    Tsl::CArray<std::uint8_t> bytes;
    Tsl::CArray<CFontCode> codes;
    for (std::int32_t i = 0; i < count; ++i) {
        bytes.RemoveAll();
        codes.RemoveAll();
        item->GetString(i, bytes);
        if (!bytes.IsEmpty())
            m_font->SplitToCodes(bytes, codes);
        for (std::size_t k = 0; k < codes.GetSize(); ++k) {
            const CFontCode code = codes[k];
            // The glyph constructor refuses such a code; skipping it here also leaves the advance
            // untouched.
            if (!code.IsValid())
                continue;
            advance();
            // Divides out what the glyph's matrices multiply in again: a lineX of 8.4 at size 12
            // and 100 percent gives offset 0.7.
            const double offset = vertical ? lineY / fontSize : lineX / (fontSize * th);
            const Quillon::CPdfQuadrilateral box = GetGlyphBox(m_font, code, vertical);
            const double xs[4] = {box.P1.X, box.P2.X, box.P3.X, box.P4.X};
            const double ys[4] = {box.P1.Y, box.P2.Y, box.P3.Y, box.P4.Y};
            previousWidth = Finite(*std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4));
            previousHeight = Finite(*std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4));
            // Word spacing belongs to the single-byte code 32, whatever glyph the font shows for
            // it; a two-byte 32 gets none.
            previousIsSpace = !code.TwoByte && code.Value == 32;
            havePrevious = true;
            glyphs.Add(Tsl::CPtr<HighlevelContent::IRenderedGlyph>(
                new HighlevelContent::CRenderedGlyph(code, Finite(offset))));
        }
        // Added rather than set, so the adjustments around a string without valid codes add up
        // until the next glyph.
        pendingAdjustment += Finite(item->GetAdjustment(i));
    }
    // The adjustments after the last glyph move the text matrix too, also
    // those of an array that holds only numbers.
    if (count > 0 || pendingAdjustment != 0.0)
        advance();
    m_matrix = tm;
}

} // namespace PdfFonts
