/*
 * Measures, edits, copies and archives a run of glyphs that share one font and one matrix. Size,
 * skew and direction are read from the run matrix multiplied by the CTM of the graphics state, and
 * the setters for size and slant work back from the same measures. Glyphs enter through TakeGlyph
 * alone, which makes each one name this run; DetachGlyphs takes that name back when the run ends
 * or is read anew. Serialize uses one body for storing and loading, so the order of its steps is
 * the archive's format.
 */
#include "Highlevel/TextRun.h"

#include "Fonts/PdfFont.h"
#include "Fonts/PdfFontHandle.h"
#include "Highlevel/ContentBox.h"
#include "Highlevel/RenderedGlyph.h"
#include "Highlevel/TextRenderer.h"
#include "Highlevel/MatrixMath.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Tsl/Archive.h"
#include "Tsl/HandleTable.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace HighlevelContent {

namespace M = MatrixMath;

ITextRun::~ITextRun() = default;

namespace {

constexpr double OneDegree = 0.017453292519943295;
// Leans an upright axis by atan(1/6), about 9.5 degrees when both axes are equally long, well past
// the one degree IsItalic asks for.
constexpr double SlantShear = 1.0 / 6.0;
constexpr double BoldTestFactor = 1.0 / 64.0;
// Twice the tested factor, so a width just set passes IsBold despite rounding: at a visible size
// of 32 SetBold sets 1.0, and IsBold accepts 0.5 or more.
constexpr double BoldWidthFactor = 1.0 / 32.0;
constexpr double SmallestScale = 1e-07;
// The smallest horizontal scaling (percent) a run carries; the text renderer
// shows no glyph under a smaller one.
constexpr double SmallestHorizontalScaling = 1e-04;

CRenderedGlyph* AsOwnGlyph(IRenderedGlyph* glyph)
{
    auto* own = dynamic_cast<CRenderedGlyph*>(glyph);
    TSL_CHECK_INTERNAL(own != nullptr);
    return own;
}

} // namespace

void WriteFontHandle(Tsl::CArchive& archive, PdfFonts::IPdfFont* font)
{
    auto* holder = dynamic_cast<PdfFonts::CPdfFontArchiveHandle*>(font);
    archive.WriteHandle(holder ? holder->GetArchiveHandle(*font) : 0);
}

PdfFonts::IPdfFont* ReadFontHandle(Tsl::CArchive& archive)
{
    Tsl::IObject* object = archive.ReadHandle();
    if (!object)
        return nullptr;
    auto* font = dynamic_cast<PdfFonts::IPdfFont*>(object);
    if (!font)
        archive.GenerateArchiveError();
    return font;
}

CTextRun::CTextRun() = default;

CTextRun::CTextRun(PdfFonts::IPdfFont* font, const Quillon::CPdfMatrix& matrix, std::int32_t renderingMode,
                   bool knockout, Tsl::CArray<Tsl::CPtr<IRenderedGlyph>>& glyphs)
    : m_font(font), m_matrix(matrix), m_renderingMode(renderingMode), m_knockout(knockout)
{
    m_glyphs.reserve(glyphs.GetSize());
    for (std::size_t i = 0; i < glyphs.GetSize(); ++i) {
        TSL_CHECK_INTERNAL(glyphs[i] != nullptr);
        TakeGlyph(glyphs[i]);
    }
    glyphs.RemoveAll();
}

CTextRun::~CTextRun() { DetachGlyphs(); }

void CTextRun::SetHorizontalScaling(double scaling)
{
    // The magnitude is tested, so a negative scaling is kept: -50 stays -50, while 0.00001 and NaN
    // become 100.
    m_horizontalScaling = std::isfinite(scaling) && std::abs(scaling) >= SmallestHorizontalScaling ? scaling : 100.0;
    MarkEdited();
}

// Casts for itself instead of calling AsOwnGlyph, because an error raised by that check could not
// leave a noexcept function.
void CTextRun::DetachGlyphs() noexcept
{
    // A glyph that someone else still holds no longer names a run that is
    // gone.
    for (Tsl::CPtr<IRenderedGlyph>& glyph : m_glyphs)
        if (auto* own = dynamic_cast<CRenderedGlyph*>(glyph.Get()))
            own->SetTextRun(nullptr);
    m_glyphs.clear();
}

void CTextRun::TakeGlyph(Tsl::CPtr<IRenderedGlyph> glyph)
{
    AsOwnGlyph(glyph.Get())->SetTextRun(this);
    m_glyphs.push_back(std::move(glyph));
    MarkEdited();
}

IRenderedGlyph* CTextRun::GetGlyph(std::int32_t index)
{
    TSL_CHECK_INTERNAL(index >= 0 && index < GetGlyphCount());
    return m_glyphs[static_cast<std::size_t>(index)].Get();
}

IRenderedGlyph* CTextRun::AddGlyph(PdfFonts::CFontCode code, double offset)
{
    Tsl::CPtr<IRenderedGlyph> glyph(new CRenderedGlyph(code, offset));
    // Read before the move, which leaves the local pointer empty. The caller gets a borrowed
    // pointer, good for as long as the run or another holder keeps the glyph.
    IRenderedGlyph* result = glyph.Get();
    TakeGlyph(std::move(glyph));
    return result;
}

Tsl::CUnicodeString CTextRun::GetText()
{
    Tsl::CUnicodeString text;
    if (m_glyphs.empty())
        return text;
    for (const Tsl::CPtr<IRenderedGlyph>& glyph : m_glyphs)
        text += glyph->GetText();
    return text;
}

void CTextRun::GetPageAxes(double& ux, double& uy, double& vx, double& vy)
{
    const Quillon::CPdfMatrix r = M::Multiply(m_matrix, M::FromArray(GetGraphicState()->GetCTM()));
    ux = r.Elements[0];
    uy = r.Elements[1];
    vx = r.Elements[2];
    vy = r.Elements[3];
}

double CTextRun::GetVisibleFontSize()
{
    double ux, uy, vx, vy;
    GetPageAxes(ux, uy, vx, vy);
    const double uu = ux * ux + uy * uy;
    double h = 0.0;
    if (uu > 0.0 && std::isfinite(uu)) {
        // Takes from v its part along u, which leaves the height at a right angle to the baseline,
        // a measure that a slant does not change: u = (1, 0) and v = (0.5, 2) give t = 0.5 and h =
        // 2, so font size 12 shows as 24.
        const double t = (ux * vx + uy * vy) / uu;
        h = std::hypot(vx - t * ux, vy - t * uy);
    } else {
        h = std::hypot(vx, vy);
    }
    const double size = GetGraphicState()->GetFontSize() * h;
    return std::isfinite(size) ? size : 0.0;
}

void CTextRun::SetVisibleFontSize(double size)
{
    IGraphicState* state = GetGraphicState();
    const double current = GetVisibleFontSize();
    const double fontSize = state->GetFontSize();
    // The visible size is linear in the font size: scale by the ratio. A run
    // drawn flat (visible size 0) has no font size that shows it.
    if (current == 0.0 || fontSize == 0.0 || !std::isfinite(size))
        return;
    const double scaled = fontSize * (size / current);
    if (std::isfinite(scaled))
        state->SetFontSize(scaled);
}

// The skew is how far the angle between the axes falls short of 90 degrees, in radians: u = (1, 0)
// and v = (1/6, 1) give a cosine of about 0.164 and a skew of about 0.165. Squaring the dot
// product drops its sign, so a lean to either side counts alike.
double CTextRun::GetSkew()
{
    double ux, uy, vx, vy;
    GetPageAxes(ux, uy, vx, vy);
    const double uu = ux * ux + uy * uy;
    const double vv = vx * vx + vy * vy;
    const double product = uu * vv;
    // The negated test catches NaN too. An axis of length 0 makes no angle, and the run counts as
    // upright.
    if (!(product > 0.0) || !std::isfinite(product))
        return 0.0;
    const double dot = ux * vx + uy * vy;
    // Rounding can push the quotient just past 1, where acos gives NaN.
    const double cosine = std::min(1.0, std::sqrt(dot * dot / product));
    return std::numbers::pi / 2.0 - std::acos(cosine);
}

bool CTextRun::IsItalic() { return GetSkew() >= OneDegree; }

void CTextRun::SetItalic(bool on)
{
    if (IsItalic() == on)
        return;
    const bool vertical = m_font && PdfFonts::IsVerticalFont(m_font);
    Quillon::CPdfMatrix shear = M::Identity();
    if (on) {
        if (vertical)
            shear.Elements[1] = -SlantShear;
        else
            shear.Elements[2] = SlantShear;
    } else {
        // The shear that makes the axes upright again, in the slant's own
        // direction: the baseline axis stays, the other loses its part along it.
        double ux, uy, vx, vy;
        GetPageAxes(ux, uy, vx, vy);
        const double dot = ux * vx + uy * vy;
        if (vertical) {
            const double vv = vx * vx + vy * vy;
            if (!(vv > 0.0))
                return;
            shear.Elements[1] = -dot / vv;
        } else {
            const double uu = ux * ux + uy * uy;
            if (!(uu > 0.0))
                return;
            // With u = (2, 0) and v = (1, 3) the factor is -2 / 4 = -0.5, and v becomes (0, 3).
            // Factors found on the page axes fit the run matrix because the shear is applied
            // before the matrix and the CTM.
            shear.Elements[2] = -dot / uu;
        }
    }
    m_matrix = M::Multiply(shear, m_matrix);
    MarkEdited();
}

bool CTextRun::IsBold()
{
    return m_renderingMode == 2 && GetGraphicState()->GetLineWidth() >= GetVisibleFontSize() * BoldTestFactor;
}

void CTextRun::SetBold(bool on)
{
    if (IsBold() == on)
        return;
    IGraphicState* state = GetGraphicState();
    if (!on) {
        // The mode stays 2: a width of 0 is enough to fail the test in IsBold at any visible size
        // above 0.
        state->SetLineWidth(0.0);
        return;
    }
    state->SetLineWidth(GetVisibleFontSize() * BoldWidthFactor);
    m_renderingMode = 2;
    MarkEdited();
    IColor* fill = state->GetFillColor();
    IColor* stroke = state->GetStrokeColor();
    // The outline takes the fill colour, or the thickened glyphs would show an edge of another
    // colour.
    if (fill && (!stroke || !stroke->IsEqual(fill)))
        state->SetStrokeColor(Tsl::CPtr<IColor>(fill));
}

void CTextRun::NormalizeMatrix()
{
    // The scale moves from the matrix to the font size, leaving their product unchanged: 12 0 0 12
    // has determinant 144 and scale 12, so it becomes 1 0 0 1 and a font size of 1 becomes 12.
    // Elements 4 and 5 place the run and are not divided.
    const double scale = std::sqrt(std::abs(M::Determinant(m_matrix)));
    // A flat matrix has no scale to move: it stays as it is.
    if (!(scale > SmallestScale) || !std::isfinite(scale) || scale == 1.0)
        return;
    for (int i = 0; i < 4; ++i)
        m_matrix.Elements[i] /= scale;
    // The size changes in a state of the run's own: another item may hold
    // the one it has.
    Tsl::CPtr<IGraphicState> state = GetGraphicState()->Clone();
    state->SetFontSize(state->GetFontSize() * scale);
    SetGraphicState(state.Get());
}

Quillon::CPdfPoint CTextRun::GetDirection()
{
    const bool vertical = m_font && PdfFonts::IsVerticalFont(m_font);
    const Quillon::CPdfMatrix r = M::Multiply(m_matrix, M::FromArray(GetGraphicState()->GetCTM()));
    const Quillon::CPdfPoint w = vertical ? M::ApplyLinear(r, 0.0, -1.0) : M::ApplyLinear(r, 1.0, 0.0);
    const double length = std::hypot(w.X, w.Y);
    // A flat matrix from the file has no direction of its own: the run is
    // taken as running along the page's x axis (down for vertical text).
    if (!(length > 0.0) || !std::isfinite(length))
        return vertical ? Quillon::CPdfPoint{0.0, -1.0} : Quillon::CPdfPoint{1.0, 0.0};
    return Quillon::CPdfPoint{w.X / length, w.Y / length};
}

double CTextRun::GetAngle()
{
    const Quillon::CPdfPoint d = GetDirection();
    return std::atan2(d.Y, d.X);
}

// Computed anew at each call; m_quad keeps the last result, which is what Serialize stores.
// Without glyphs, a font or metrics the result is the default quadrilateral.
Quillon::CPdfQuadrilateral CTextRun::GetBoundingQuad()
{
    if (m_glyphs.empty() || !m_font || !m_font->GetMetrics()) {
        m_quad = Quillon::CPdfQuadrilateral();
        return m_quad;
    }
    const Quillon::CPdfPoint d = GetDirection();
    // The glyphs' boxes upright in the run's direction.
    auto turn = [&](const Quillon::CPdfPoint& p) {
        // Turns a point by minus the run's angle, and back turns it forth again; they undo each
        // other only because d has length 1. For d = (0, 1) the point (3, 5) becomes (5, -3) and
        // returns as (3, 5).
        return Quillon::CPdfPoint{p.X * d.X + p.Y * d.Y, -p.X * d.Y + p.Y * d.X};
    };
    CContentBox total;
    for (const Tsl::CPtr<IRenderedGlyph>& glyph : m_glyphs) {
        const Quillon::CPdfQuadrilateral quad = glyph->GetBoundingQuad();
        total = CContentBox::Unite(total, CContentBox::Of(Quillon::CPdfQuadrilateral{turn(quad.P1), turn(quad.P2),
                                                                                     turn(quad.P3), turn(quad.P4)}));
    }
    auto back = [&](double x, double y) { return Quillon::CPdfPoint{x * d.X - y * d.Y, x * d.Y + y * d.X}; };
    m_quad = Quillon::CPdfQuadrilateral{back(total.Left, total.Bottom), back(total.Right, total.Bottom),
                                        back(total.Right, total.Top), back(total.Left, total.Top)};
    return m_quad;
}

// The glyphs are compared in order through their own IsSameAs. The run's matrix, mode and knockout
// flag are not compared here, and two empty runs are the same.
bool CTextRun::IsSameAs(IContentItem* other)
{
    if (!other || other->GetType() != ContentItemKind_TextRun)
        return false;
    ITextRun* run = other->AsTextRun();
    if (run->GetGlyphCount() != GetGlyphCount())
        return false;
    for (std::int32_t i = 0; i < GetGlyphCount(); ++i)
        if (!m_glyphs[static_cast<std::size_t>(i)]->IsSameAs(run->GetGlyph(i)))
            return false;
    return true;
}

Tsl::CPtr<CTextRun> CTextRun::MakeCopyWithoutGlyphs()
{
    Tsl::CPtr<CTextRun> copy(new CTextRun());
    copy->m_font = m_font;
    copy->m_matrix = m_matrix;
    copy->m_renderingMode = m_renderingMode;
    copy->m_knockout = m_knockout;
    copy->m_horizontalScaling = m_horizontalScaling;
    copy->CopyBaseFrom(*this);
    return copy;
}

Tsl::CPtr<IContentItem> CTextRun::Clone()
{
    Tsl::CPtr<CTextRun> copy = MakeCopyWithoutGlyphs();
    copy->m_glyphs.reserve(m_glyphs.size());
    // Glyphs are made anew from code and offset: a glyph names one run, so a shared one would end
    // up naming the copy.
    for (const Tsl::CPtr<IRenderedGlyph>& glyph : m_glyphs)
        copy->AddGlyph(glyph->GetCode(), glyph->GetOffset());
    return Tsl::CPtr<IContentItem>(copy.Get());
}

void CTextRun::SplitToGlyphRuns(Tsl::CArray<Tsl::CPtr<ITextRun>>& runs)
{
    for (const Tsl::CPtr<IRenderedGlyph>& glyph : m_glyphs) {
        Tsl::CPtr<CTextRun> copy = MakeCopyWithoutGlyphs();
        // The offset is kept along with the run matrix, so the glyph stands where it stood in the
        // whole run, which itself stays unchanged.
        copy->AddGlyph(glyph->GetCode(), glyph->GetOffset());
        runs.Add(Tsl::CPtr<ITextRun>(copy.Get()));
    }
}

void CTextRun::Serialize(Tsl::CArchive& archive)
{
    // Version 1 holds the horizontal scaling of a vertical font's run after
    // the knockout flag.
    int version = 1;
    archive.SerializeVersion(version, 1);
    SerializeBase(archive);
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(m_glyphs.size());
        for (const Tsl::CPtr<IRenderedGlyph>& glyph : m_glyphs)
            archive.WriteObject(glyph.Get());
    } else {
        std::int32_t count = 0;
        archive >> count;
        if (count < 0)
            archive.GenerateArchiveError();
        DetachGlyphs();
        // No memory is reserved for the count, as a damaged archive may claim far more glyphs than
        // it holds; the check in the loop stops at its end.
        for (std::int32_t i = 0; i < count; ++i) {
            // Every glyph's form holds at least its class name's length.
            archive.CheckRemaining(1);
            Tsl::CPtr<CRenderedGlyph> glyph = archive.ReadObjectOf<CRenderedGlyph>();
            if (!glyph)
                archive.GenerateArchiveError();
            TakeGlyph(Tsl::CPtr<IRenderedGlyph>(glyph.Get()));
        }
    }
    int quadVersion = 0;
    archive.SerializeVersion(quadVersion, 0);
    double* coordinates[8] = {&m_quad.P1.X, &m_quad.P1.Y, &m_quad.P2.X, &m_quad.P2.Y,
                              &m_quad.P3.X, &m_quad.P3.Y, &m_quad.P4.X, &m_quad.P4.Y};
    for (double* value : coordinates) {
        if (archive.IsStoring())
            archive << *value;
        else
            archive >> *value;
    }
    if (archive.IsStoring())
        WriteFontHandle(archive, m_font);
    else
        m_font = ReadFontHandle(archive);
    Quillon::SerializeMatrix(m_matrix, archive);
    if (archive.IsStoring()) {
        archive.WriteSmallValue(m_renderingMode);
        archive << m_knockout;
    } else {
        m_renderingMode = static_cast<std::int32_t>(archive.ReadSmallValue());
        archive >> m_knockout;
    }
    if (archive.IsStoring()) {
        archive << m_horizontalScaling;
    } else {
        double scaling = 100.0;
        if (version >= 1)
            archive >> scaling;
        // Goes through the setter so that an unusable stored value falls back to 100. An archive
        // of version 0 has no value here and keeps the 100 set above.
        SetHorizontalScaling(scaling);
    }
}

} // namespace HighlevelContent
