// The graphic state object of high-level items, its clone and archive form.
#include "Highlevel/GraphicStateImpl.h"

#include "Content/ContentItemsImpl.h"
#include "Highlevel/ClipPathImpl.h"
#include "Highlevel/ExtGStateEntries.h"
#include "Typified.SoftMaskDict.h"
#include "Tsl/Archive.h"
#include "Values/PdfEntities.h"

#include <algorithm>

namespace HighlevelContent {

namespace {

void CopyMatrix(Quillon::CPdfMatrix& target, const double* matrix)
{
    // Null is refused before the target is touched, so a failing setter leaves the old matrix and
    // the edit stamp as they were.
    TSL_CHECK_INTERNAL(matrix != nullptr);
    std::copy_n(matrix, Quillon::CPdfMatrix::ElementCount, target.Elements);
}

// Version 1 adds the fill overprint flag and the overprint mode after the
// fields of version 0, which an object read from a version-0 archive keeps at
// false and 0.
// 1: the fill overprint and the overprint mode; 2: the ExtGState entries
// that no field holds.
constexpr int GraphicStateArchiveVersion = 2;

// Version 0, a 4-byte count, the elements, the phase.
void SerializeDash(Tsl::CArchive& archive, CDashValue& dash)
{
    int version = 0;
    // The dash has a version of its own, apart from that of the surrounding graphic state.
    archive.SerializeVersion(version, 0);
    Quillon::ContentArchive::SerializeDoubles(archive, dash.DashArray);
    if (archive.IsStoring())
        archive << dash.DashPhase;
    else
        archive >> dash.DashPhase;
}

} // namespace

// A new state has its own empty region, made directly and not looked up by name. Colours, soft
// mask and other entries start as null.
CGraphicStateImpl::CGraphicStateImpl() : m_clipRegion(Tsl::MakeObject<CClipRegionImpl>()) {}

CGraphicStateImpl::~CGraphicStateImpl() = default;

void CGraphicStateImpl::SetCTM(const double* matrix)
{
    CopyMatrix(m_matrix, matrix);
    // The stamp is taken after the value is in place, as in the other setters.
    m_edits.Touch();
}

Tsl::CPtr<Quillon::AutoTypified::ISoftMaskDict> CGraphicStateImpl::GetSoftMask() const
{
    return m_softMask;
}

void CGraphicStateImpl::SetSoftMask(Quillon::AutoTypified::ISoftMaskDict* mask)
{
    // The state shares the mask dictionary with the caller; null takes the mask away.
    m_softMask = mask;
    m_edits.Touch();
}

void CGraphicStateImpl::SetSoftMaskMatrix(const double* matrix)
{
    CopyMatrix(m_softMaskMatrix, matrix);
    m_edits.Touch();
}

// Builds the copy through its setters, so the clone takes edit stamps of its own. The parts behind
// pointers are treated differently: region, mask and other entries are shared, colours are
// duplicated. A field added to the class needs a line here, or clones fall back to its default
// without notice.
Tsl::CPtr<IGraphicState> CGraphicStateImpl::Clone() const
{
    Tsl::CPtr<CGraphicStateImpl> made(new CGraphicStateImpl());
    // Done while the pointer still has the concrete type, since IGraphicState does not offer this
    // setter. Sharing the set is enough because sets do not change once made.
    made->SetOtherExtGStateEntries(m_otherEntries.Get());
    Tsl::CPtr<IGraphicState> clone(made);
    clone->SetCTM(m_matrix.Elements);
    // Both states now refer to one region object, so an edit inside it reaches both; giving the
    // clone another region does not affect this state.
    clone->SetClipRegion(m_clipRegion.Get());
    clone->SetLineWidth(m_lineWidth);
    clone->SetLineCap(m_lineCap);
    clone->SetLineJoin(m_lineJoin);
    clone->SetMiterLimit(m_miterLimit);
    clone->SetDashPattern(m_dash);
    clone->SetFontSize(m_fontSize);
    clone->SetRenderingIntent(m_renderingIntent);
    clone->SetStrokeAdjustment(m_strokeAdjustment);
    clone->SetBlendMode(m_blendMode);
    clone->SetSoftMask(m_softMask.Get());
    clone->SetSoftMaskMatrix(m_softMaskMatrix.Elements);
    clone->SetStrokeAlpha(m_strokeAlpha);
    clone->SetFillAlpha(m_fillAlpha);
    clone->SetAlphaIsShape(m_alphaIsShape);
    clone->SetStrokeOverprint(m_strokeOverprint);
    clone->SetFillOverprint(m_fillOverprint);
    clone->SetOverprintMode(m_overprintMode);
    clone->SetFlatness(m_flatness);
    clone->SetSmoothness(m_smoothness);
    // Each colour is cloned so that editing it in one state leaves the other alone. A null colour
    // stays null.
    clone->SetStrokeColor(m_strokeColor ? m_strokeColor->Clone() : Tsl::CPtr<IColor>());
    clone->SetFillColor(m_fillColor ? m_fillColor->Clone() : Tsl::CPtr<IColor>());
    return clone;
}

// Stores or loads the state in one fixed sequence. The branches for storing and loading must name
// the same fields in the same order, since nothing in the stream marks which field comes next.
// Newer fields stand at the end, behind everything version 0 holds.
void CGraphicStateImpl::Serialize(Tsl::CArchive& archive)
{
    int version = GraphicStateArchiveVersion;
    // When loading, version becomes the one the archive was written with, and the checks further
    // down use it to decide which trailing fields to read.
    archive.SerializeVersion(version, GraphicStateArchiveVersion);
    Quillon::SerializeMatrix(m_matrix, archive);
    if (archive.IsStoring()) {
        archive.WriteObject(m_clipRegion.Get());
        archive << m_lineWidth;
        archive.WriteSmallValue(m_lineCap);
        archive.WriteSmallValue(m_lineJoin);
        archive << m_miterLimit;
    } else {
        // Replaces the region made by the constructor.
        m_clipRegion = archive.ReadObjectOf<IClipRegion>();
        archive >> m_lineWidth;
        m_lineCap = static_cast<std::int32_t>(archive.ReadSmallValue());
        m_lineJoin = static_cast<std::int32_t>(archive.ReadSmallValue());
        archive >> m_miterLimit;
    }
    SerializeDash(archive, m_dash);
    if (archive.IsStoring()) {
        archive << m_fontSize << m_renderingIntent << m_strokeAdjustment;
        archive.WriteSmallValue(m_blendMode);
        archive.WriteObject(m_softMask.Get());
    } else {
        archive >> m_fontSize >> m_renderingIntent >> m_strokeAdjustment;
        m_blendMode = static_cast<std::int32_t>(archive.ReadSmallValue());
        m_softMask = archive.ReadObjectOf<Quillon::AutoTypified::ISoftMaskDict>();
    }
    Quillon::SerializeMatrix(m_softMaskMatrix, archive);
    if (archive.IsStoring()) {
        archive << m_strokeAlpha << m_fillAlpha << m_alphaIsShape << m_strokeOverprint << m_flatness
                << m_smoothness;
        archive.WriteObject(m_strokeColor.Get());
        archive.WriteObject(m_fillColor.Get());
        archive << m_fillOverprint;
        archive.WriteSmallValue(m_overprintMode);
        // Stands for an absent set, so null is stored as a count of 0. On loading, the empty list
        // gives null again through FromEntries.
        const std::vector<CExtGStateEntries::CEntry> none;
        const std::vector<CExtGStateEntries::CEntry>& entries = m_otherEntries ? m_otherEntries->GetEntries() : none;
        archive << static_cast<std::int32_t>(entries.size());
        for (const CExtGStateEntries::CEntry& entry : entries) {
            archive << entry.Key;
            archive.WriteObject(entry.Value.Get());
        }
    } else {
        archive >> m_strokeAlpha >> m_fillAlpha >> m_alphaIsShape >> m_strokeOverprint >> m_flatness >>
            m_smoothness;
        m_strokeColor = archive.ReadObjectOf<IColor>();
        m_fillColor = archive.ReadObjectOf<IColor>();
        // Set before the version check, so that loading a version-0 archive into an object already
        // in use does not keep its old values.
        m_fillOverprint = false;
        m_overprintMode = 0;
        if (version >= 1) {
            archive >> m_fillOverprint;
            m_overprintMode = static_cast<std::int32_t>(archive.ReadSmallValue());
        }
        // Cleared for the same reason: archives of versions 0 and 1 carry no entries.
        m_otherEntries = nullptr;
        if (version >= 2) {
            std::int32_t count = 0;
            archive >> count;
            // The count is signed in the archive, so a negative one is refused as an archive
            // error.
            if (count < 0)
                archive.GenerateArchiveError();
            std::vector<CExtGStateEntries::CEntry> entries;
            for (std::int32_t i = 0; i < count; ++i) {
                // Checked in each round, and no space is reserved from the count, so a count far
                // larger than the data fails at the first entry with nothing left to read.
                archive.CheckRemaining(1);
                CExtGStateEntries::CEntry entry;
                archive >> entry.Key;
                archive >> entry.Value;
                // Every entry holds a value.
                if (!entry.Value)
                    archive.GenerateArchiveError();
                entries.push_back(std::move(entry));
            }
            // Passing the list through FromEntries restores the rules of a set whatever the
            // archive held: modelled keys and null values are dropped and repeated keys are
            // merged.
            m_otherEntries = CExtGStateEntries::FromEntries(entries);
        }
    }
}

// Ties each class to the name it is looked up by, so this has to run before one of them is
// requested by name.
void RegisterGraphicStateClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CGraphicStateImpl>(GraphicStateClassName, type);
    Tsl::RegisterClass<CClipRegionImpl>(ClipRegionClassName, type);
    Tsl::RegisterClass<CGraphicsClipPath>(GraphicsClipPathClassName, type);
    Tsl::RegisterClass<CTextClipPath>(TextClipPathClassName, type);
}

} // namespace HighlevelContent
