// Turns one text-showing operation (Tj, ', " or TJ) into rendered glyphs
// placed along the text line, and gives the text matrix that follows the
// shown text.
#pragma once

#include "Quillon/TypifiedValues.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"

namespace Quillon {
class ITextContentString;
}

namespace HighlevelContent {
class IRenderedGlyph;
}

namespace PdfFonts {

class IPdfFont;
struct CFontCode;

// The text state a renderer reads: font size, horizontal scaling (percent),
// character and word spacing, rise, text matrix and text line matrix.
struct CTextRenderState {
    double FontSize = 0.0;
    double HorizontalScaling = 100.0;
    double CharSpacing = 0.0;
    double WordSpacing = 0.0;
    double TextRise = 0.0;
    Quillon::CPdfMatrix TextMatrix{{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}};
    Quillon::CPdfMatrix TextLineMatrix{{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}};
};

// One renderer per text-showing item: constructed, RenderText called once,
// GetMatrix read.
//
// The positioning is the standard's: each glyph advances the text matrix by
// (w0 - Tj / 1000) * fs + Tc + Tw, times Th horizontally, after it is shown,
// where w0 is its width mapped through the font matrix (a Type 3 font's
// own), Tc the character spacing, Tw the word spacing for the one-byte code
// 32 only, and Tj the sum of the TJ numbers that stand between it and the next
// glyph. A code without a usable width advances by 0. Each glyph's offset is
// its distance from the start of the text line in units of the scaled font
// size. File values never raise an internal error: a singular text or line
// matrix, a zero font size or scaling, or numbers that are not finite give
// no glyphs or offsets measured from the renderer's start.
class CPdfTextRenderer {
public:
    // Any record with the text-state fields of CTextRenderState (the graphic
    // state record of the content model has them); both must be non-null.
    template <class TState>
    CPdfTextRenderer(const TState* state, IPdfFont* font) : m_font(font)
    {
        TSL_CHECK_INTERNAL(state != nullptr && font != nullptr);
        m_state.FontSize = state->FontSize;
        m_state.HorizontalScaling = state->HorizontalScaling;
        m_state.CharSpacing = state->CharSpacing;
        m_state.WordSpacing = state->WordSpacing;
        m_state.TextRise = state->TextRise;
        m_state.TextMatrix = state->TextMatrix;
        m_state.TextLineMatrix = state->TextLineMatrix;
        m_matrix = m_state.TextMatrix;
    }

    // Appends one glyph per code shown to the (empty) array and sets the
    // result matrix.
    void RenderText(Quillon::ITextContentString* item, Tsl::CArray<Tsl::CPtr<HighlevelContent::IRenderedGlyph>>& glyphs);

    // The text matrix after the shown text (the state's before RenderText).
    const Quillon::CPdfMatrix& GetMatrix() const noexcept { return m_matrix; }

private:
    CTextRenderState m_state;
    IPdfFont* m_font;
    Quillon::CPdfMatrix m_matrix;
};

// The matrix that maps a font's own units to glyph space: a Type 3 font's
// FontMatrix, else the metrics' matrix; 0.001 0 0 0.001 0 0 without metrics.
Quillon::CPdfMatrix GetFontUnitsMatrix(IPdfFont* font);

// The glyph box of a code in glyph space, the four corners (left, bottom),
// (right, bottom), (right, top), (left, top) of the box in font units mapped
// by the font-units matrix. The code's width is clamped to 0 when the font
// gives none (negative or not finite).
Quillon::CPdfQuadrilateral GetGlyphBox(IPdfFont* font, CFontCode code, bool vertical);

// The code's width in font units, 0 when the font gives none.
double GetClampedCodeWidth(IPdfFont* font, CFontCode code);

// Whether the font writes vertically (its metrics say so).
bool IsVerticalFont(IPdfFont* font);

} // namespace PdfFonts
