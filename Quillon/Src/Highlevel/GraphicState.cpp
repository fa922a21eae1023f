// The graphic state record, its comparison, and the bodies the graphic-state
// and clip interfaces carry themselves.
#include "Quillon/HighlevelGraphicState.h"

#include "Content/ContentItemsImpl.h"
#include "Highlevel/ClipPathImpl.h"
#include "Highlevel/ExtGStateEntries.h"
#include "Highlevel/GraphicStateImpl.h"

#include "Typified.ResourceDict.h"
#include "Typified.SoftMaskDict.h"
#include "Tsl/Archive.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <cmath>

namespace Quillon {

// The form of the content's cm and Tm items.
void SerializeMatrix(double* matrix, Tsl::CArchive& archive)
{
    // Serves both directions of the archive, so the array must hold six readable and writable
    // elements, and null is an internal error.
    TSL_CHECK_INTERNAL(matrix != nullptr);
    CPdfMatrix value;
    std::copy_n(matrix, CPdfMatrix::ElementCount, value.Elements);
    ContentArchive::SerializeMatrix(archive, value);
    // When loading, this hands the values read back to the caller's array; when storing, the array
    // gets its own values again.
    std::copy_n(value.Elements, CPdfMatrix::ElementCount, matrix);
}

} // namespace Quillon

namespace HighlevelContent {

IGraphicState::~IGraphicState() = default;
IClipPath::~IClipPath() = default;
IGraphicsClipPath::~IGraphicsClipPath() = default;
ITextClipPath::~ITextClipPath() = default;
IClipRegion::~IClipRegion() = default;

void IGraphicState::Reserved1() { TSL_INTERNAL_ERROR(); }
void IGraphicState::Reserved2() { TSL_INTERNAL_ERROR(); }
void IGraphicState::Reserved3() { TSL_INTERNAL_ERROR(); }
void IGraphicState::Reserved4() { TSL_INTERNAL_ERROR(); }

// A clip path answers these only for its own kind through an override. The base versions end in an
// internal error instead of returning null, so a caller has to know the kind before asking.
IGraphicsClipPath* IClipPath::AsGraphicsClipPath() { TSL_INTERNAL_ERROR(); }
ITextClipPath* IClipPath::AsTextClipPath() { TSL_INTERNAL_ERROR(); }

namespace {

// Reals differ at the tolerance or more, and always when the difference is
// not a number.
bool Differs(double a, double b, double tolerance)
{
    // The bound itself counts as a difference: with a tolerance of 0.5, 2.0 against 1.5 differs. A
    // tolerance of 0 would therefore make even equal values differ. Two equal infinities also
    // differ, as their difference is not a number.
    const double difference = std::fabs(a - b);
    return std::isnan(difference) || difference >= tolerance;
}

// The dash test is strict, and a difference that is not a number does not
// count.
bool DashDiffers(double a, double b, double tolerance)
{
    // Here 2.0 against 1.5 at a tolerance of 0.5 is still the same, unlike in Differs.
    return std::fabs(a - b) > tolerance;
}

bool MatrixDiffers(const Quillon::CPdfMatrix& a, const Quillon::CPdfMatrix& b, double tolerance)
{
    // One element is enough. The same tolerance applies to the scaling elements and to the
    // translation, although a small change of scale moves distant points much further than an
    // equal change of translation.
    for (int i = 0; i < Quillon::CPdfMatrix::ElementCount; ++i) {
        if (Differs(a.Elements[i], b.Elements[i], tolerance))
            return true;
    }
    return false;
}

bool IsSameDash(const CDashValue& a, const CDashValue& b, double tolerance)
{
    // The sizes are compared before the loop, which indexes both arrays by the size of the first.
    if (DashDiffers(a.DashPhase, b.DashPhase, tolerance) || a.DashArray.GetSize() != b.DashArray.GetSize())
        return false;
    for (std::size_t i = 0; i < a.DashArray.GetSize(); ++i) {
        if (DashDiffers(a.DashArray[i], b.DashArray[i], tolerance))
            return false;
    }
    return true;
}

// The colour-space bit and the colour bit of one colour.
std::uint64_t CompareColor(const CStateColor& a, const CStateColor& b, std::uint64_t spaceBit, std::uint64_t colorBit)
{
    std::uint64_t result = 0;
    if (!CGraphicState::IsSameColorSpace(a.ColorSpaceResources.Get(), b.ColorSpaceResources.Get()))
        result |= spaceBit;
    // Another colour space gives the components another meaning, so a changed name also marks the
    // colour itself, even when the numbers agree. A change in the resources alone marks the space
    // only.
    if (a.ColorSpaceName != b.ColorSpaceName)
        result |= spaceBit | colorBit;
    if (!CGraphicState::IsSameColor(a.ColorValue, b.ColorValue))
        result |= colorBit;
    return result;
}

} // namespace

// The region is the library's own class, made directly: every state made
// (three for each form the transformer writes) would otherwise look it up by
// its registered name.
CGraphicState::CGraphicState() : ClipRegion(Tsl::MakeObject<CClipRegionImpl>())
{
    // Both colours start as three zero components without a pattern name.
    InitColor(StrokeColor.ColorValue, 0);
    InitColor(FillColor.ColorValue, 0);
}

// Memberwise copies: the clip region, soft mask and ExtGState entries are shared with the source
// record, not duplicated.
CGraphicState::CGraphicState(const CGraphicState& other) = default;
CGraphicState& CGraphicState::operator=(const CGraphicState& other) = default;
CGraphicState::~CGraphicState() = default;

void CGraphicState::InitColor(CColorValue& value, std::uint32_t packed)
{
    value.Components.RemoveAll();
    value.Components.Reserve(3);
    // The lowest byte becomes the first component: 0x804020 gives 32/255, 64/255 and 128/255,
    // about 0.125, 0.251 and 0.502. The top byte is ignored. Old components are removed first, so
    // a record can be reused.
    value.Components.Add((packed & 0xFF) / 255.0);
    value.Components.Add(((packed >> 8) & 0xFF) / 255.0);
    value.Components.Add(((packed >> 16) & 0xFF) / 255.0);
    value.PatternName = Tsl::CString();
}

// Fills the record from a state object, which must not be null. Colours and text parameters are
// not taken over and keep what the record held before, so a reused record carries them along.
void CGraphicState::LoadFrom(IGraphicState* state)
{
    TSL_CHECK_INTERNAL(state != nullptr);
    std::copy_n(state->GetCTM(), Quillon::CPdfMatrix::ElementCount, Matrix.Elements);
    // The region is taken by reference; a later change inside it shows in the record and in the
    // state object alike.
    ClipRegion = state->GetClipRegion();
    LineWidth = state->GetLineWidth();
    LineCap = state->GetLineCap();
    LineJoin = state->GetLineJoin();
    MiterLimit = state->GetMiterLimit();
    state->GetDashPattern(Dash);
    RenderingIntent = state->GetRenderingIntent();
    StrokeAdjustment = state->GetStrokeAdjustment();
    BlendMode = state->GetBlendMode();
    SoftMask = state->GetSoftMask();
    std::copy_n(state->GetSoftMaskMatrix(), Quillon::CPdfMatrix::ElementCount, SoftMaskMatrix.Elements);
    StrokeAlpha = state->GetStrokeAlpha();
    FillAlpha = state->GetFillAlpha();
    AlphaIsShape = state->GetAlphaIsShape();
    StrokeOverprint = state->GetStrokeOverprint();
    FillOverprint = state->GetFillOverprint();
    OverprintMode = state->GetOverprintMode();
    Flatness = state->GetFlatness();
    Smoothness = state->GetSmoothness();
    // The interface has no access to these entries, so they come only from the library's own state
    // class. For another implementation the field is cleared, which keeps entries of an earlier
    // load from staying behind.
    auto* own = dynamic_cast<CGraphicStateImpl*>(state);
    OtherExtGStateEntries = own ? own->GetOtherExtGStateEntries() : nullptr;
}

// Answers a mask with one bit for each parameter that differs, 0 when none does. The clip region
// is not part of it, so 0 does not mean that both records clip alike. The order of the operands
// matters for the rendering intent: this record is the one in effect, the other the one wanted.
std::uint64_t CGraphicState::Compare(const CGraphicState& other, double tolerance) const
{
    std::uint64_t result = 0;
    const auto set = [&result](bool differs, std::uint64_t bit) {
        if (differs)
            result |= bit;
    };
    set(MatrixDiffers(Matrix, other.Matrix, tolerance), StateDiffMatrix);
    // One colour can set two bits at once, so the result is merged directly instead of going
    // through the lambda.
    result |= CompareColor(StrokeColor, other.StrokeColor, StateDiffStrokeColorSpace, StateDiffStrokeColor);
    result |= CompareColor(FillColor, other.FillColor, StateDiffFillColorSpace, StateDiffFillColor);
    set(Differs(LineWidth, other.LineWidth, tolerance), StateDiffLineWidth);
    set(LineCap != other.LineCap, StateDiffLineCap);
    set(LineJoin != other.LineJoin, StateDiffLineJoin);
    set(Differs(MiterLimit, other.MiterLimit, tolerance), StateDiffMiterLimit);
    set(!IsSameDash(Dash, other.Dash, tolerance), StateDiffDash);
    set(Differs(CharSpacing, other.CharSpacing, tolerance), StateDiffCharSpacing);
    set(Differs(WordSpacing, other.WordSpacing, tolerance), StateDiffWordSpacing);
    set(Differs(HorizontalScaling, other.HorizontalScaling, tolerance), StateDiffHorizontalScaling);
    set(Differs(Leading, other.Leading, tolerance), StateDiffLeading);
    set(FontName != other.FontName, StateDiffFontName);
    set(Differs(FontSize, other.FontSize, tolerance), StateDiffFontSize);
    set(TextRenderingMode != other.TextRenderingMode, StateDiffTextRenderingMode);
    set(Differs(TextRise, other.TextRise, tolerance), StateDiffTextRise);
    set(TextKnockout != other.TextKnockout, StateDiffTextKnockout);
    // An item's empty intent cannot be written as ri, so it never differs.
    set(other.RenderingIntent.GetLength() != 0 && RenderingIntent != other.RenderingIntent,
        StateDiffRenderingIntent);
    set(StrokeAdjustment != other.StrokeAdjustment, StateDiffStrokeAdjustment);
    set(BlendMode != other.BlendMode, StateDiffBlendMode);
    set(!IsSameSoftMask(*this, other, tolerance), StateDiffSoftMask);
    set(Differs(StrokeAlpha, other.StrokeAlpha, tolerance), StateDiffStrokeAlpha);
    set(Differs(FillAlpha, other.FillAlpha, tolerance), StateDiffFillAlpha);
    set(AlphaIsShape != other.AlphaIsShape, StateDiffAlphaIsShape);
    set(StrokeOverprint != other.StrokeOverprint, StateDiffStrokeOverprint);
    set(FillOverprint != other.FillOverprint, StateDiffFillOverprint);
    set(OverprintMode != other.OverprintMode, StateDiffOverprintMode);
    set(Differs(Flatness, other.Flatness, tolerance), StateDiffFlatness);
    set(Differs(Smoothness, other.Smoothness, tolerance), StateDiffSmoothness);
    set(!CExtGStateEntries::IsSame(OtherExtGStateEntries.Get(), other.OtherExtGStateEntries.Get()),
        StateDiffOtherExtGStateEntries);
    return result;
}

bool CGraphicState::IsSameColor(const CColorValue& a, const CColorValue& b)
{
    if (a.Components.GetSize() != b.Components.GetSize() || a.PatternName != b.PatternName)
        return false;
    for (std::size_t i = 0; i < a.Components.GetSize(); ++i) {
        // The fixed bound is finer than one step of an 8-bit component, 1/255 or about 0.0039, so
        // neighbouring 8-bit values stay distinct. The negated form makes a component that is not
        // a number count as different.
        if (!(std::fabs(a.Components[i] - b.Components[i]) < 0.001))
            return false;
    }
    return true;
}

bool CGraphicState::IsSameColorSpace(Quillon::AutoTypified::IResourceDict* a, Quillon::AutoTypified::IResourceDict* b)
{
    // Resources are told apart by id, not by content: two dictionaries with equal entries but
    // different ids are different. Two absent ones are the same, one absent and one present are
    // not.
    if (a && b)
        return a->GetUniqueId() == b->GetUniqueId();
    return !a && !b;
}

bool CGraphicState::IsSameSoftMask(const CGraphicState& a, const CGraphicState& b, double tolerance)
{
    // Without a mask the matrix has no effect, so two states without one are the same whatever
    // their matrices hold.
    if (!a.SoftMask || !b.SoftMask)
        return !a.SoftMask && !b.SoftMask;
    if (a.SoftMask->GetUniqueId() != b.SoftMask->GetUniqueId())
        return false;
    for (int i = 0; i < Quillon::CPdfMatrix::ElementCount; ++i) {
        // A difference equal to the tolerance, or one that is not a number, makes the masks
        // different, in line with Differs.
        if (!(std::fabs(a.SoftMaskMatrix.Elements[i] - b.SoftMaskMatrix.Elements[i]) < tolerance))
            return false;
    }
    return true;
}

} // namespace HighlevelContent
