/*
 * Turns a code and an offset along a baseline into boxes, origins, advances and matrices. Each
 * geometry call takes a fresh frame from the run, so later changes of its font, font size, matrix
 * or CTM show at once. The offset counts in units of the font size and is added in glyph space,
 * before the matrices apply. Quads, origins and page sizes go through the CTM; advances and the
 * glyph matrix stop before it. A run must be set before text or geometry is asked for, and moves
 * write only the offset.
 */
#include "Highlevel/RenderedGlyph.h"

#include "Fonts/PdfFont.h"
#include "Highlevel/TextRenderer.h"
#include "Highlevel/TextRun.h"
#include "Highlevel/MatrixMath.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Tsl/Archive.h"

#include <algorithm>
#include <cmath>

namespace HighlevelContent {

namespace M = MatrixMath;

IRenderedGlyph::~IRenderedGlyph() = default;

namespace {

// What a glyph's geometry is computed from.
struct CGlyphFrame {
    PdfFonts::IPdfFont* Font = nullptr;
    bool Vertical = false;
    double FontSize = 0.0;
    Quillon::CPdfMatrix RunMatrix;
    Quillon::CPdfMatrix Ctm;
    // The glyph box in glyph space, and its extents.
    Quillon::CPdfQuadrilateral Box;
    double Width = 0.0;
    double Height = 0.0;

    // [fs 0 0 fs 0 0] x M.
    Quillon::CPdfMatrix UserMatrix() const
    {
        // Points are row vectors, so the font size scales first and the run matrix places the
        // result. At size 12 with an identity run matrix the glyph-space point (0.5, 0) lands at
        // (6, 0).
        return M::Multiply(M::MakeMatrix(FontSize, 0.0, 0.0, FontSize, 0.0, 0.0), RunMatrix);
    }
    // [fs 0 0 fs 0 0] x M x C.
    Quillon::CPdfMatrix PageMatrix() const { return M::Multiply(UserMatrix(), Ctm); }
};

// The run must have a font with metrics and a graphic state. The extents are taken over all four
// corners, because a font matrix that turns or mirrors the box leaves no fixed corner leftmost or
// lowest.
CGlyphFrame GetFrame(ITextRun* run, PdfFonts::CFontCode code)
{
    TSL_CHECK_INTERNAL(run != nullptr);
    CGlyphFrame frame;
    frame.Font = run->GetFont();
    TSL_CHECK_INTERNAL(frame.Font != nullptr);
    TSL_CHECK_INTERNAL(frame.Font->GetMetrics() != nullptr);
    frame.Vertical = PdfFonts::IsVerticalFont(frame.Font);
    IGraphicState* state = run->GetGraphicState();
    frame.FontSize = state->GetFontSize();
    frame.RunMatrix = run->GetMatrix();
    frame.Ctm = M::FromArray(state->GetCTM());
    frame.Box = PdfFonts::GetGlyphBox(frame.Font, code, frame.Vertical);
    const double xs[4] = {frame.Box.P1.X, frame.Box.P2.X, frame.Box.P3.X, frame.Box.P4.X};
    const double ys[4] = {frame.Box.P1.Y, frame.Box.P2.Y, frame.Box.P3.Y, frame.Box.P4.Y};
    frame.Width = *std::max_element(xs, xs + 4) - *std::min_element(xs, xs + 4);
    frame.Height = *std::max_element(ys, ys + 4) - *std::min_element(ys, ys + 4);
    TSL_CHECK_INTERNAL(std::isfinite(frame.Width) && std::isfinite(frame.Height));
    return frame;
}

} // namespace

CRenderedGlyph::CRenderedGlyph(PdfFonts::CFontCode code, double offset) : m_code(code), m_offset(offset)
{
    TSL_CHECK_INTERNAL(code.IsValid());
}

CRenderedGlyph::~CRenderedGlyph() = default;

Tsl::CUnicodeString CRenderedGlyph::GetText()
{
    TSL_CHECK_INTERNAL(m_run != nullptr);
    PdfFonts::IPdfFont* font = m_run->GetFont();
    TSL_CHECK_INTERNAL(font != nullptr);
    Tsl::CUnicodeString text = font->CodeToUnicode(m_code);
    // A code without a Unicode value still gives one character, so the text of a shown glyph is
    // never empty.
    if (text.IsEmpty())
        return Tsl::CUnicodeString(u"^");
    return text;
}

// The offset is added to the corners before the matrix, so it is scaled and turned with them: at
// size 12 with identity matrices an offset of 1.5 shifts the quad by 18. The corner order of the
// glyph box is kept.
Quillon::CPdfQuadrilateral CRenderedGlyph::GetBoundingQuad()
{
    const CGlyphFrame frame = GetFrame(m_run, m_code);
    const Quillon::CPdfMatrix page = frame.PageMatrix();
    const double px = frame.Vertical ? 0.0 : m_offset;
    const double py = frame.Vertical ? m_offset : 0.0;
    const Quillon::CPdfPoint* corners[4] = {&frame.Box.P1, &frame.Box.P2, &frame.Box.P3, &frame.Box.P4};
    Quillon::CPdfQuadrilateral quad;
    Quillon::CPdfPoint* out[4] = {&quad.P1, &quad.P2, &quad.P3, &quad.P4};
    for (int i = 0; i < 4; ++i)
        *out[i] = M::Apply(page, corners[i]->X + px, corners[i]->Y + py);
    return quad;
}

// Gives font units: neither the font units matrix nor the font size or run matrix is applied. The
// extent along the baseline comes from the code's width, the other one from the font box, which
// does not depend on the code.
void CRenderedGlyph::GetSize(double& width, double& height)
{
    TSL_CHECK_INTERNAL(m_run != nullptr);
    PdfFonts::IPdfFont* font = m_run->GetFont();
    TSL_CHECK_INTERNAL(font != nullptr);
    PdfFonts::IPdfFontMetrics* metrics = font->GetMetrics();
    TSL_CHECK_INTERNAL(metrics != nullptr);
    const PdfFonts::CFontBox& box = metrics->GetFontBBox();
    const double codeWidth = PdfFonts::GetClampedCodeWidth(font, m_code);
    if (metrics->IsVertical()) {
        width = std::abs(box.Right - box.Left);
        height = codeWidth;
    } else {
        width = codeWidth;
        height = std::abs(box.Top - box.Bottom);
    }
}

// Maps the two extents as one vector, so the translation elements stay out. Under a quarter turn
// [0 1 -1 0] extents of 0.5 by 0.9 come out as 0.9 by 0.5.
void CRenderedGlyph::GetPageSize(double& width, double& height)
{
    const CGlyphFrame frame = GetFrame(m_run, m_code);
    const Quillon::CPdfMatrix g = frame.PageMatrix();
    width = std::abs(g.Elements[0] * frame.Width + g.Elements[2] * frame.Height);
    height = std::abs(g.Elements[1] * frame.Width + g.Elements[3] * frame.Height);
}

// The glyph's own extent along the baseline, before the CTM. Character spacing, word spacing and
// adjustments are not in it, so it does not by itself give the offset of the next glyph. Vertical
// text runs down, hence the minus signs.
Quillon::CPdfPoint CRenderedGlyph::GetAdvance()
{
    const CGlyphFrame frame = GetFrame(m_run, m_code);
    const Quillon::CPdfMatrix s = frame.UserMatrix();
    if (frame.Vertical)
        return Quillon::CPdfPoint{-frame.Height * s.Elements[2], -frame.Height * s.Elements[3]};
    return Quillon::CPdfPoint{frame.Width * s.Elements[0], frame.Width * s.Elements[1]};
}

Quillon::CPdfPoint CRenderedGlyph::GetOrigin()
{
    const CGlyphFrame frame = GetFrame(m_run, m_code);
    return frame.Vertical ? M::Apply(frame.PageMatrix(), 0.0, m_offset) : M::Apply(frame.PageMatrix(), m_offset, 0.0);
}

Quillon::CPdfMatrix CRenderedGlyph::GetMatrix()
{
    const CGlyphFrame frame = GetFrame(m_run, m_code);
    // The shift stands left of the font size in the product, so that the offset is scaled by it;
    // on the right it would count in unscaled units and disagree with GetOrigin.
    const Quillon::CPdfMatrix place =
        frame.Vertical ? M::MakeMatrix(1.0, 0.0, 0.0, 1.0, 0.0, m_offset) : M::MakeMatrix(1.0, 0.0, 0.0, 1.0, m_offset, 0.0);
    return M::Multiply(place, frame.UserMatrix());
}

// Takes a page-space vector, carries it back to glyph space and keeps only the part along the
// baseline, so a glyph cannot leave its line.
void CRenderedGlyph::MoveByVector(double dx, double dy)
{
    const CGlyphFrame frame = GetFrame(m_run, m_code);
    const Quillon::CPdfMatrix g = frame.PageMatrix();
    const double det = M::Determinant(g);
    // A glyph drawn flat (a singular font size, run matrix or CTM from the
    // file) has no baseline to move along: it stays where it is.
    if (det == 0.0 || !std::isfinite(det))
        return;
    const double* e = g.Elements;
    // The inverse of the 2 x 2 part of g applied to the vector. With g scaling by 10, det is 100
    // and the vector (5, 3) gives x = 0.5 and y = 0.3; a horizontal font adds 0.5 to the offset
    // and drops the 0.3.
    const double x = (e[3] * dx - e[2] * dy) / det;
    const double y = (-e[1] * dx + e[0] * dy) / det;
    const double along = frame.Vertical ? y : x;
    // A non-finite offset would spoil every later geometry result of the glyph, so such a move is
    // dropped and the run is not marked.
    if (std::isfinite(along)) {
        m_offset += along;
        MarkRunEdited();
    }
}

void CRenderedGlyph::MarkRunEdited() noexcept
{
    if (auto* run = CoreOf(m_run))
        run->MarkEdited();
}

// The distance is in page units along the page's x axis, or its y axis for a vertical font;
// MoveByVector divides out the font size and the matrices.
void CRenderedGlyph::MoveByDistance(double distance)
{
    TSL_CHECK_INTERNAL(m_run != nullptr && m_run->GetFont() != nullptr);
    if (PdfFonts::IsVerticalFont(m_run->GetFont()))
        MoveByVector(0.0, distance);
    else
        MoveByVector(distance, 0.0);
}

// Cheap comparisons come first. Fonts are compared by identity, numbers within Tolerance; runs and
// graphic states that differ as objects may still match by their values.
bool CRenderedGlyph::IsSameAs(IRenderedGlyph* other)
{
    if (!other)
        return false;
    if (other == this)
        return true;
    if (!(m_code == other->GetCode()) || !M::NearlyEqual(m_offset, other->GetOffset(), Tolerance))
        return false;
    ITextRun* run = m_run;
    ITextRun* otherRun = other->GetTextRun();
    // Without a run there is no position to compare: two glyphs without runs match on code and
    // offset, one with and one without never do.
    if (!run || !otherRun)
        return run == otherRun;
    if (run == otherRun)
        return true;
    if (run->GetFont() != otherRun->GetFont())
        return false;
    if (!M::NearlyEqual(run->GetMatrix(), otherRun->GetMatrix(), Tolerance))
        return false;
    // Under another horizontal scaling a vertical font's glyph stands
    // elsewhere though the matrix is the same.
    const auto scaling = [](ITextRun* of) {
        // A run of another class has no scaling to ask for and counts as 100 percent.
        auto* own = dynamic_cast<CTextRun*>(of);
        return own ? own->GetHorizontalScaling() : 100.0;
    };
    if (!M::NearlyEqual(scaling(run), scaling(otherRun), Tolerance))
        return false;
    IGraphicState* state = run->GetGraphicState();
    IGraphicState* otherState = otherRun->GetGraphicState();
    if (state == otherState)
        return true;
    if (!M::NearlyEqual(state->GetFontSize(), otherState->GetFontSize(), Tolerance))
        return false;
    return M::NearlyEqual(M::FromArray(state->GetCTM()), M::FromArray(otherState->GetCTM()), Tolerance);
}

IRenderedGlyph* CRenderedGlyph::Duplicate()
{
    TSL_CHECK_INTERNAL(m_run != nullptr);
    return m_run->AddGlyph(m_code, m_offset);
}

void CRenderedGlyph::Serialize(Tsl::CArchive& archive)
{
    // Version 1 holds codes of up to four bytes: a 32-bit value and the
    // byte count of a long code after the two-byte flag.
    int version = 1;
    archive.SerializeVersion(version, 1);
    // The run is set again by the run that reads its glyphs: the archive
    // holds no reference to it.
    std::uint32_t runReference = 0;
    if (archive.IsStoring()) {
        // The order and widths of these fields are the format: a change here needs the same change
        // in the reading branch and a new version.
        archive << m_code.Value << m_code.TwoByte << m_code.LongByteCount << m_offset << runReference << m_reserved;
    } else {
        PdfFonts::CFontCode code;
        double offset = 0.0;
        bool reserved = false;
        if (version >= 1) {
            std::uint8_t longByteCount = 0;
            archive >> code.Value >> code.TwoByte >> longByteCount;
            // Only 3 and 4 mark a long code; another count from the file is read as none.
            code.LongByteCount = longByteCount == 3 || longByteCount == 4 ? longByteCount : 0;
        } else {
            std::uint16_t value = 0;
            archive >> value >> code.TwoByte;
            code.Value = value;
        }
        archive >> offset >> runReference >> reserved;
        // The members are set only after all fields are read, so an exception midway leaves the
        // glyph as it was.
        m_code = code;
        m_offset = offset;
        m_reserved = reserved;
        m_run = nullptr;
    }
}

} // namespace HighlevelContent
