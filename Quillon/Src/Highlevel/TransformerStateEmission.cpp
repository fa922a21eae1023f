// The graphics-state emission of the content transformer: the item state is
// loaded from an item, compared with the state in effect at the end of the
// target content, and exactly the operators that differ are written.
#include "Colour/ColorSpacePattern.h"
#include "Colour/ColorSpaceStorage.h"
#include "Documents/PdfDocumentImpl.h"
#include "Fonts/PdfFont.h"
#include "Highlevel/ExtGStateEntries.h"
#include "Highlevel/HighlevelContentTransformer.h"
#include "Highlevel/TextRenderer.h"
#include "Highlevel/TextRun.h"
#include "Highlevel/MatrixMath.h"
#include "Quillon/HighlevelColors.h"
#include "Typified.FontDict.h"
#include "Typified.GraphicsStateParameterDict.h"
#include "Typified.PatternDict.h"
#include "Typified.ResourceDict.h"
#include "Typified.SoftMaskDict.h"
#include "Typified.Type1FormDict.h"
#include "Typified.Type1PatternDict.h"
#include "Typified.Type2PatternDict.h"
#include "Typified/TypifiedItem.h"

#include <cmath>

namespace HighlevelContent {

namespace M = MatrixMath;

namespace {

constexpr double StateTolerance = 1e-6;

constexpr std::uint64_t GeneralStateBits = StateDiffStrokeColorSpace | StateDiffFillColorSpace | StateDiffStrokeColor |
                                           StateDiffFillColor | StateDiffLineWidth | StateDiffLineCap |
                                           StateDiffLineJoin | StateDiffMiterLimit | StateDiffDash |
                                           StateDiffRenderingIntent | StateDiffFlatness;

// Flatness is written with i by the general group: a change of flatness
// alone makes no ExtGState.
constexpr std::uint64_t ExtGStateBits = StateDiffTextKnockout | StateDiffStrokeAdjustment | StateDiffBlendMode |
                                        StateDiffSoftMask | StateDiffStrokeAlpha | StateDiffFillAlpha |
                                        StateDiffAlphaIsShape | StateDiffStrokeOverprint | StateDiffFillOverprint |
                                        StateDiffOverprintMode | StateDiffSmoothness |
                                        StateDiffOtherExtGStateEntries;

constexpr std::uint64_t TextStateBits = StateDiffCharSpacing | StateDiffWordSpacing | StateDiffHorizontalScaling |
                                        StateDiffLeading | StateDiffFontName | StateDiffFontSize |
                                        StateDiffTextRenderingMode | StateDiffTextRise;

constexpr char DeviceGrayName[] = "DeviceGray";
constexpr char DeviceRGBName[] = "DeviceRGB";
constexpr char DeviceCMYKName[] = "DeviceCMYK";
constexpr char PatternName[] = "Pattern";

// The text fields of a record that only text runs set.
void CopyTextFields(const CGraphicState& from, CGraphicState& to)
{
    to.CharSpacing = from.CharSpacing;
    to.WordSpacing = from.WordSpacing;
    to.HorizontalScaling = from.HorizontalScaling;
    to.Leading = from.Leading;
    to.FontName = from.FontName;
    to.FontSize = from.FontSize;
    to.TextRenderingMode = from.TextRenderingMode;
    to.TextRise = from.TextRise;
    to.TextKnockout = from.TextKnockout;
}

// The inverse of a matrix; a singular one is the internal error of the
// matrix inverse.
Quillon::CPdfMatrix Inverse(const Quillon::CPdfMatrix& matrix)
{
    Quillon::CPdfMatrix inverse;
    TSL_CHECK_INTERNAL(M::Invert(matrix, inverse));
    return inverse;
}

// The number of components of a family whose colour carries none.
std::int32_t DefaultComponentCount(std::int32_t family)
{
    switch (family) {
    case ColorFamily_DeviceGray:
    case ColorFamily_CalGray:
    case ColorFamily_Indexed:
    case ColorFamily_Separation:
        return 1;
    case ColorFamily_DeviceRGB:
    case ColorFamily_CalRGB:
    case ColorFamily_Lab:
        return 3;
    case ColorFamily_DeviceCMYK:
        return 4;
    default:
        return 0;
    }
}

// The SMask of an ExtGState for the state's soft mask: None when it has none.
void SetSoftMask(Quillon::AutoTypified::IGraphicsStateParameterDict* gs, const CGraphicState& state)
{
    TSL_CHECK_INTERNAL(gs != nullptr);
    if (!state.SoftMask) {
        gs->SetSMaskName(Quillon::GraphicsStateParameterDictSMask_None);
        return;
    }
    // The item's soft-mask matrix is the CTM at the gs that set the mask,
    // relative to the item's own CTM (the renderer keeps mask CTM x CTM⁻¹).
    // Here gs runs at the item's CTM, so the group form is given the matrix
    // Matrix x soft-mask matrix, which maps it where it was. An identity
    // matrix means the mask was set at this CTM: the dictionary serves as it is.
    if (M::NearlyEqual(state.SoftMaskMatrix, Quillon::CPdfMatrix{{1, 0, 0, 1, 0, 0}}, StateTolerance)) {
        gs->SetSMaskDict(state.SoftMask.Get());
        return;
    }
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> group = state.SoftMask->GetG();
    if (!group) {
        gs->SetSMaskDict(state.SoftMask.Get());
        return;
    }
    Tsl::CPtr<Quillon::AutoTypified::ISoftMaskDict> mask;
    state.SoftMask->Clone(mask);
    TSL_CHECK_INTERNAL(mask != nullptr);
    Tsl::CPtr<Quillon::AutoTypified::IType1FormDict> form;
    group->Clone(form);
    TSL_CHECK_INTERNAL(form != nullptr);
    form->SetMatrix(M::Multiply(group->GetMatrix(), state.SoftMaskMatrix));
    mask->SetG(form.Get());
    gs->SetSMaskDict(mask.Get());
}

// Whether the set gives the key or the other key of its parameter.
bool GivesParameter(const CExtGStateEntries* entries, const char* key, const char* otherKey)
{
    return entries && (entries->Find(Tsl::CString(key)) || (otherKey && entries->Find(Tsl::CString(otherKey))));
}

// The entries that no field holds: those the item wants that differ from
// the ones in effect, and the device's defaults for the parameters in effect
// that it wants no more. A key of no known meaning has no default: the Q of
// the level opened before the gs that set it ends it (EmitStateChanges).
void SetOtherEntries(Quillon::AutoTypified::IGraphicsStateParameterDict& gs, const CExtGStateEntries* inEffect,
                     const CExtGStateEntries* wanted)
{
    auto* item = dynamic_cast<Quillon::AutoTypified::CTypifiedItem*>(&gs);
    TSL_CHECK_INTERNAL(item != nullptr);
    if (wanted) {
        for (const CExtGStateEntries::CEntry& entry : wanted->GetEntries()) {
            const Quillon::CPdfValue* before = inEffect ? inEffect->Find(entry.Key) : nullptr;
            if (before && entry.Value->IsEqual(before))
                continue;
            // A direct array or dictionary belongs to the dictionary it came
            // from: the new one gets a copy.
            Tsl::CPtr<Quillon::CPdfValue> value = entry.Value;
            if (value->GetType() == Quillon::PdfValueArray || value->GetType() == Quillon::PdfValueDictionary)
                entry.Value->Clone(value, item->GetValueOwner());
            item->SetValue(entry.Key, value.Get());
        }
    }
    if (!inEffect)
        return;
    const auto dropped = [&](const char* key, const char* otherKey) {
        return GivesParameter(inEffect, key, otherKey) && !GivesParameter(wanted, key, otherKey);
    };
    if (dropped("TR", "TR2")) {
        gs.SetTRName(Quillon::GraphicsStateParameterDictTR_Identity);
        gs.SetTR2Name(Quillon::GraphicsStateParameterDictTR2_Default);
    }
    if (dropped("BG", "BG2"))
        gs.SetBG2Name(Quillon::GraphicsStateParameterDictBG2_Default);
    if (dropped("UCR", "UCR2"))
        gs.SetUCR2Name(Quillon::GraphicsStateParameterDictUCR2_Default);
    if (dropped("HT", nullptr))
        gs.SetHTName(Quillon::GraphicsStateParameterDictHT_Default);
}

} // namespace

void CContentTransformerImpl::LoadItemState(IContentItem* item)
{
    TSL_CHECK_INTERNAL(item != nullptr);
    IGraphicState* state = item->GetGraphicState();
    TSL_CHECK_INTERNAL(state != nullptr);
    const std::int32_t kind = item->GetType();
    if (kind == ContentItemKind_Watermark)
        m_itemState = CGraphicState();
    m_itemState.LoadFrom(state);

    IColor* stroke = state->GetStrokeColor();
    IColor* fill = state->GetFillColor();
    Tsl::CPtr<IColor> black;
    if (!stroke || !fill) {
        Quillon::CPdfDocument* document = GetDocument();
        TSL_CHECK_INTERNAL(document != nullptr);
        IColorSpaceStorage* storage = document->GetColorSpaceStorage();
        TSL_CHECK_INTERNAL(storage != nullptr);
        black = storage->GetDeviceRGB()->CreateRgbColor(0);
    }
    LoadColor(stroke ? stroke : black.Get(), m_itemState.StrokeColor);
    LoadColor(fill ? fill : black.Get(), m_itemState.FillColor);

    // Only text runs carry text state: every other item keeps the text state
    // in effect (KeepTextStateInEffect, once its clips are settled).
    if (kind != ContentItemKind_TextRun)
        return;
    ITextRun* run = item->AsTextRun();
    TSL_CHECK_INTERNAL(run != nullptr);
    PdfFonts::IPdfFont* font = run->GetFont();
    TSL_CHECK_INTERNAL(font != nullptr);
    const Quillon::CPdfMatrix matrix = run->GetMatrix();
    m_itemState.TextMatrix = matrix;
    m_itemState.TextLineMatrix = matrix;
    m_itemState.TextKnockout = run->GetKnockout();
    m_itemState.TextRenderingMode = run->GetRenderingMode();
    m_itemState.FontName = m_nameCreator->AddFont(font);
    m_itemState.FontSize = state->GetFontSize();
    // A horizontal run's scaling lies in its matrix and is written there; a
    // vertical run's is written as Tz (the text run writer takes it out of
    // the matrix), since readers shift vertical glyphs by their position
    // vectors without it.
    auto* own = dynamic_cast<CTextRun*>(run);
    m_itemState.HorizontalScaling = own && PdfFonts::IsVerticalFont(font) ? own->GetHorizontalScaling() : 100.0;
}

// An item other than a text run keeps the text state in effect, so that no
// text object is opened for it (a watermark's fresh record would otherwise
// ask for a Tf without font).
void CContentTransformerImpl::KeepTextStateInEffect()
{
    CopyTextFields(m_stateInEffect, m_itemState);
}

void CContentTransformerImpl::TakeFontPaintedIn(const CGraphicState& paintedIn)
{
    if (paintedIn.FontName.IsEmpty() || paintedIn.FontSize < 0.0)
        return;
    // A name the resources do not hold as a font (one an ExtGState's Font
    // entry set) cannot be written.
    Tsl::CPtr<Quillon::AutoTypified::IFontDict> font = m_resources->GetFontEntry(paintedIn.FontName);
    if (!font)
        return;
    // The font in effect may be the same one under the name the writer gave
    // it: only its size is set then.
    Tsl::CPtr<Quillon::AutoTypified::IFontDict> inEffect =
        m_stateInEffect.FontName.IsEmpty() ? nullptr : m_resources->GetFontEntry(m_stateInEffect.FontName);
    const bool same = inEffect && inEffect->GetUniqueId() == font->GetUniqueId();
    m_itemState.FontName = same ? m_stateInEffect.FontName : paintedIn.FontName;
    m_itemState.FontSize = paintedIn.FontSize;
}

void CContentTransformerImpl::LoadColor(IColor* color, CStateColor& target)
{
    TSL_CHECK_INTERNAL(color != nullptr);
    IColorSpace* space = color->GetColorSpace();
    TSL_CHECK_INTERNAL(space != nullptr);
    target.ColorSpaceResources = nullptr;
    Quillon::AutoTypified::IColourSpace* value = space->GetColourSpaceValue();
    if (value) {
        target.ColorValue = color->GetColorValue();
        auto found = m_colorSpaceNames.find(space);
        if (found == m_colorSpaceNames.end()) {
            const Tsl::CString name = m_nameCreator->CreateName(Quillon::ResourceNameColorSpace);
            m_resources->SetColorSpaceEntry(name, value);
            found = m_colorSpaceNames.emplace(space, ShareEqualEntry("ColorSpace", name)).first;
        }
        target.ColorSpaceName = found->second;
        return;
    }
    switch (space->GetFamily()) {
    case ColorFamily_DeviceGray:
        target.ColorSpaceName = Tsl::CString(DeviceGrayName);
        target.ColorValue = color->GetColorValue();
        break;
    case ColorFamily_DeviceRGB:
        target.ColorSpaceName = Tsl::CString(DeviceRGBName);
        target.ColorValue = color->GetColorValue();
        break;
    case ColorFamily_DeviceCMYK:
        target.ColorSpaceName = Tsl::CString(DeviceCMYKName);
        target.ColorValue = color->GetColorValue();
        break;
    case ColorFamily_Pattern: {
        auto* patternColor = dynamic_cast<IColorPattern*>(color);
        TSL_CHECK_INTERNAL(patternColor != nullptr);
        Tsl::CPtr<Quillon::AutoTypified::IPatternDict> pattern = patternColor->GetPattern();
        TSL_CHECK_INTERNAL(pattern != nullptr);
        if (auto* concrete = dynamic_cast<CColorPattern*>(color)) {
            // The pattern space is measured from the page; the content written
            // here paints in the space of the form it goes into.
            Quillon::CPdfMatrix space = concrete->GetPatternSpace();
            Quillon::CPdfMatrix inverse;
            if (M::Invert(m_patternBase, inverse))
                space = M::Multiply(space, inverse);
            pattern = MovePattern(pattern.Get(), space);
        }
        target.ColorSpaceName = Tsl::CString(PatternName);
        target.ColorValue = CColorValue();
        // An uncoloured tiling pattern paints in the components, given in
        // the underlying space of the [/Pattern base] entry that named the
        // space: that entry is named in the target's resources.
        const CColorValue components = color->GetColorValue();
        auto* patternSpace = dynamic_cast<CColorSpacePattern*>(space);
        Quillon::AutoTypified::IColourSpace* entry = patternSpace ? patternSpace->GetPatternValue() : nullptr;
        if (!components.Components.IsEmpty() && entry) {
            auto found = m_colorSpaceNames.find(space);
            if (found == m_colorSpaceNames.end()) {
                const Tsl::CString name = m_nameCreator->CreateName(Quillon::ResourceNameColorSpace);
                m_resources->SetColorSpaceEntry(name, entry);
                found = m_colorSpaceNames.emplace(space, ShareEqualEntry("ColorSpace", name)).first;
            }
            target.ColorSpaceName = found->second;
            target.ColorValue.Components = components.Components;
        }
        target.ColorValue.PatternName = m_nameCreator->AddPattern(pattern.Get());
        break;
    }
    default:
        TSL_INTERNAL_ERROR();
    }
}

Tsl::CPtr<Quillon::AutoTypified::IPatternDict>
CContentTransformerImpl::MovePattern(Quillon::AutoTypified::IPatternDict* pattern, const Quillon::CPdfMatrix& space)
{
    TSL_CHECK_INTERNAL(pattern != nullptr);
    const Quillon::CPdfMatrix identity{{1, 0, 0, 1, 0, 0}};
    if (M::NearlyEqual(space, identity, StateTolerance))
        return Tsl::CPtr<Quillon::AutoTypified::IPatternDict>(pattern);
    for (const CMovedPattern& moved : m_movedPatterns) {
        if (moved.Original->IsEqual(pattern) && M::NearlyEqual(moved.Space, space, StateTolerance))
            return moved.Copy;
    }
    // The copy's Matrix is the pattern's followed by the form's space; the
    // file's pattern stays as it is.
    Tsl::CPtr<Quillon::AutoTypified::IPatternDict> copy;
    if (Tsl::CPtr<Quillon::AutoTypified::IType1PatternDict> tiling = pattern->AsType1Pattern()) {
        Tsl::CPtr<Quillon::AutoTypified::IType1PatternDict> made;
        tiling->Clone(made);
        TSL_CHECK_INTERNAL(made != nullptr);
        const Quillon::CPdfMatrix matrix = tiling->HasMatrix() ? tiling->GetMatrix() : identity;
        made->SetMatrix(M::Multiply(matrix, space));
        copy = made;
    } else if (Tsl::CPtr<Quillon::AutoTypified::IType2PatternDict> shading = pattern->AsType2Pattern()) {
        Tsl::CPtr<Quillon::AutoTypified::IType2PatternDict> made;
        shading->Clone(made);
        TSL_CHECK_INTERNAL(made != nullptr);
        Quillon::CPdfMatrix matrix = identity;
        if (shading->GetMatrixCount() == 6) {
            for (std::int32_t i = 0; i < 6; ++i)
                matrix.Elements[i] = shading->GetMatrixAt(i);
        }
        const Quillon::CPdfMatrix result = M::Multiply(matrix, space);
        made->ClearMatrix();
        for (double element : result.Elements)
            made->AddMatrix(element);
        copy = made;
    } else {
        return Tsl::CPtr<Quillon::AutoTypified::IPatternDict>(pattern);
    }
    m_movedPatterns.push_back(CMovedPattern{Tsl::CPtr<Quillon::AutoTypified::IPatternDict>(pattern), space, copy});
    return copy;
}

void CContentTransformerImpl::EmitStateChanges(IMarkedContentItems* markedContent)
{
    Tsl::CPtr<IMarkedContentItems> none;
    if (!markedContent) {
        // An item made without marked content stands outside every sequence.
        none = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
        markedContent = none.Get();
    }
    ReturnToSavedMatrix(markedContent);
    ReturnToSavedExtGStateEntries(markedContent, m_itemState.OtherExtGStateEntries.Get());
    SyncMarkedContent(markedContent);
    const std::uint64_t mask = m_stateInEffect.Compare(m_itemState, StateTolerance);
    // Entries that no gs can end are put in effect inside a level of their
    // own, opened before the item's state changes, which a Q closes where
    // an item does not have them. A text run that would go into the open
    // text object ends it first: no q may stand inside one.
    if ((mask & StateDiffOtherExtGStateEntries) && m_pendingTextClip.empty() && !m_writingTextClip &&
        !CExtGStateEntries::CanBecome(m_itemState.OtherExtGStateEntries.Get(),
                                      m_stateInEffect.OtherExtGStateEntries.Get())) {
        if (m_itemIsText && GetOpenTextObject()) {
            EndOpenTextObject(markedContent);
            SyncMarkedContent(markedContent);
        }
        OpenMatrixLevel();
    }
    EmitConcatenateMatrix(mask);
    EmitGeneralState(mask);
    EmitExtGState(mask);
    EmitTextState(mask);

    const Quillon::CPdfMatrix textMatrix = m_stateInEffect.TextMatrix;
    const Quillon::CPdfMatrix textLineMatrix = m_stateInEffect.TextLineMatrix;
    const Tsl::CString intent = m_stateInEffect.RenderingIntent;
    m_stateInEffect = m_itemState;
    m_stateInEffect.TextMatrix = textMatrix;
    m_stateInEffect.TextLineMatrix = textLineMatrix;
    // An item without an intent (none can be written) leaves the intent in
    // effect as it is.
    if (m_itemState.RenderingIntent.IsEmpty())
        m_stateInEffect.RenderingIntent = intent;
}

void CContentTransformerImpl::EmitConcatenateMatrix(std::uint64_t mask)
{
    if (!(mask & StateDiffMatrix))
        return;
    const Quillon::CPdfMatrix change = M::Multiply(m_itemState.Matrix, Inverse(m_stateInEffect.Matrix));
    // The cm ends the open text object: the sequences open in it, which the
    // item shares, leave it.
    LiftMarkedContent(m_openMarkedContent.size());
    // A cm that turns or scales opens a matrix level: a later item back at
    // the CTM before it, or moved from it, returns there with Q. Glyphs of a
    // text clip not yet closed must stay before any such Q.
    if (m_pendingTextClip.empty() && !m_writingTextClip &&
        !M::NearlyEqual(change, M::MakeMatrix(1, 0, 0, 1, change.Elements[4], change.Elements[5]), StateTolerance))
        OpenMatrixLevel();
    m_targetContent->AddConcatenateMatrix(change);
}

void CContentTransformerImpl::OpenMatrixLevel()
{
    CMatrixLevel level;
    level.startIndex = m_targetContent->GetSize();
    level.savedState = m_stateInEffect;
    level.opened = MarkOpenMarkedContent();
    level.clipDepth = m_clipLevels.size();
    m_matrixLevels.push_back(std::move(level));
}

void CContentTransformerImpl::EmitGeneralState(std::uint64_t mask)
{
    if (!(mask & GeneralStateBits))
        return;
    Quillon::ITextContent* open = GetOpenTextObject();
    Quillon::ITextContent* textIfText = m_itemIsText ? open : nullptr;
    const CGraphicState& state = m_itemState;
    // The operators go through the same operations of the text object and of
    // the content.
    auto general = [&](auto& target) {
        if (mask & StateDiffLineWidth)
            target.AddLineWidth(state.LineWidth);
        if (mask & StateDiffLineCap)
            target.AddLineCap(state.LineCap);
        if (mask & StateDiffLineJoin)
            target.AddLineJoin(state.LineJoin);
        if (mask & StateDiffMiterLimit)
            target.AddMiterLimit(state.MiterLimit);
        if (mask & StateDiffDash)
            target.AddDashPattern(state.Dash.DashArray, state.Dash.DashPhase);
        if ((mask & StateDiffRenderingIntent) && !state.RenderingIntent.IsEmpty())
            target.AddRenderingIntent(state.RenderingIntent);
        if (mask & StateDiffFlatness)
            target.AddFlatness(state.Flatness);
    };
    auto space = [&](const Tsl::CString& name, bool stroke) {
        if (textIfText)
            textIfText->AddColorSpace(name, stroke);
        else
            m_targetContent->AddColorSpace(name, stroke);
    };
    if (mask & StateDiffStrokeColorSpace)
        space(state.StrokeColor.ColorSpaceName, true);
    if (mask & StateDiffStrokeColor)
        EmitColor(state.StrokeColor.ColorSpaceName, state.StrokeColor.ColorValue, true);
    if (mask & StateDiffFillColorSpace)
        space(state.FillColor.ColorSpaceName, false);
    if (mask & StateDiffFillColor)
        EmitColor(state.FillColor.ColorSpaceName, state.FillColor.ColorValue, false);
    if (textIfText)
        general(*textIfText);
    else
        general(*m_targetContent);
}

void CContentTransformerImpl::EmitColor(const Tsl::CString& colorSpaceName, const CColorValue& value, bool stroke)
{
    std::int32_t family = -1;
    if (Tsl::CPtr<Quillon::AutoTypified::IColourSpace> entry = m_resources->GetColorSpaceEntry(colorSpaceName))
        family = static_cast<std::int32_t>(entry->GetFamily());
    else if (colorSpaceName == Tsl::CString(DeviceGrayName))
        family = ColorFamily_DeviceGray;
    else if (colorSpaceName == Tsl::CString(DeviceRGBName))
        family = ColorFamily_DeviceRGB;
    else if (colorSpaceName == Tsl::CString(DeviceCMYKName))
        family = ColorFamily_DeviceCMYK;
    else if (colorSpaceName == Tsl::CString(PatternName))
        family = ColorFamily_Pattern;
    if (family == -1)
        return;
    TSL_CHECK_INTERNAL(family >= ColorFamily_DeviceGray && family <= ColorFamily_DeviceN);

    Tsl::CArray<double> components = value.Components;
    if (components.IsEmpty() && value.PatternName.IsEmpty()) {
        for (std::int32_t i = 0; i < DefaultComponentCount(family); ++i)
            components.Add(0.0);
    }
    const std::size_t count = components.GetSize();
    auto color = [&](auto& target) {
        switch (family) {
        case ColorFamily_DeviceGray:
            TSL_CHECK_INTERNAL(count >= 1);
            target.AddGrayColor(components[0], stroke);
            break;
        case ColorFamily_DeviceRGB:
            TSL_CHECK_INTERNAL(count == 3);
            target.AddRgbColor(components[0], components[1], components[2], stroke);
            break;
        case ColorFamily_DeviceCMYK:
            TSL_CHECK_INTERNAL(count == 4);
            target.AddCmykColor(components[0], components[1], components[2], components[3], stroke);
            break;
        case ColorFamily_CalGray:
        case ColorFamily_CalRGB:
        case ColorFamily_Lab:
        case ColorFamily_Indexed:
            target.AddColorSC(components, stroke);
            break;
        default:
            target.AddColorSCN(components, value.PatternName, stroke);
            break;
        }
    };
    if (Quillon::ITextContent* open = GetOpenTextObject())
        color(*open);
    else
        color(*m_targetContent);
}

void CContentTransformerImpl::EmitExtGState(std::uint64_t mask)
{
    if (!(mask & ExtGStateBits))
        return;
    const CGraphicState& state = m_itemState;
    const Tsl::CString fresh = m_nameCreator->CreateName(Quillon::ResourceNameExtGState);
    Tsl::CPtr<Quillon::AutoTypified::IGraphicsStateParameterDict> gs = m_resources->CreateExtGStateEntry(fresh);
    TSL_CHECK_INTERNAL(gs != nullptr);
    if (mask & StateDiffTextKnockout)
        gs->SetTK(state.TextKnockout);
    if (mask & StateDiffStrokeAdjustment)
        gs->SetSA(state.StrokeAdjustment);
    if (mask & StateDiffBlendMode) {
        gs->ClearBM();
        // A mode of no name is written as Normal.
        const bool named =
            state.BlendMode >= Quillon::BlendMode_Normal && state.BlendMode <= Quillon::BlendMode_Luminosity;
        gs->AppendBM(named ? static_cast<Quillon::TBlendMode>(state.BlendMode) : Quillon::BlendMode_Normal);
    }
    if (mask & StateDiffSoftMask)
        SetSoftMask(gs.Get(), state);
    if (mask & StateDiffStrokeAlpha)
        gs->SetCA(state.StrokeAlpha);
    if (mask & StateDiffFillAlpha)
        gs->Setca(state.FillAlpha);
    if (mask & StateDiffAlphaIsShape)
        gs->SetAIS(state.AlphaIsShape);
    if (mask & StateDiffStrokeOverprint)
        gs->SetOP(state.StrokeOverprint);
    if (mask & StateDiffFillOverprint)
        gs->Setop(state.FillOverprint);
    if (mask & StateDiffOverprintMode)
        gs->SetOPM(state.OverprintMode);
    if (mask & StateDiffSmoothness)
        gs->SetSM(state.Smoothness);
    if (mask & StateDiffOtherExtGStateEntries)
        SetOtherEntries(*gs, m_stateInEffect.OtherExtGStateEntries.Get(), state.OtherExtGStateEntries.Get());
    // An equal dictionary the resources hold already serves.
    const Tsl::CString name = ShareEqualEntry("ExtGState", fresh);
    Quillon::ITextContent* open = m_itemIsText ? GetOpenTextObject() : nullptr;
    if (open)
        open->AddExtGState(name);
    else
        m_targetContent->AddExtGState(name);
}

void CContentTransformerImpl::EmitTextState(std::uint64_t mask)
{
    if (!(mask & TextStateBits))
        return;
    Quillon::ITextContent* text = GetOrOpenTextObject();
    TSL_CHECK_INTERNAL(text != nullptr);
    const CGraphicState& state = m_itemState;
    if (mask & StateDiffCharSpacing)
        text->AddCharSpacing(state.CharSpacing);
    if (mask & StateDiffWordSpacing)
        text->AddWordSpacing(state.WordSpacing);
    if (mask & StateDiffHorizontalScaling)
        text->AddHorzScaling(state.HorizontalScaling);
    if (mask & StateDiffLeading)
        text->AddLeading(state.Leading);
    if ((mask & (StateDiffFontName | StateDiffFontSize)) && !state.FontName.IsEmpty())
        text->AddFont(state.FontName, state.FontSize);
    if (mask & StateDiffTextRenderingMode)
        text->AddRenderMode(state.TextRenderingMode);
    if (mask & StateDiffTextRise)
        text->AddTextRise(state.TextRise);
}

} // namespace HighlevelContent
