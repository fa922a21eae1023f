// The graphic state of high-level items and the clips they are drawn under.
//
// CGraphicState is the plain value record of the whole graphics and text state
// at one point of content: the renderer keeps a stack of them while it reads
// content, the transformer compares them (Compare gives a mask of differing
// fields) while it writes content back.
//
// IGraphicState is the counted state object that every high-level item
// carries; IClipRegion the ordered list of clip paths (IClipPath) under which
// an item is visible. A clip path is either a graphics clip path (a path on
// which content used W or W*, with the matrix then in effect) or a text clip
// path (the text runs of one text object shown in a clipping mode).
//
// Clip regions are shared: records, state objects and the clip storage of a
// content hold the same region object, and nobody changes a shared region in
// place (a changed clip is a new region, or a clone).
//
// Matrices are six doubles a, b, c, d, e, f in PDF's row-vector convention:
// (x, y) maps to (a·x + c·y + e, b·x + d·y + f); A × B applies A first.
#pragma once

#include "Quillon/ContentItems.h"
#include "Quillon/Export.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/TypifiedValues.h"
#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Tsl {
class CArchive;
}

namespace Quillon::AutoTypified {
class IResourceDict;
class ISoftMaskDict;
} // namespace Quillon::AutoTypified

namespace Quillon {

// The archive form of a six-number matrix: version 0, then a .. f as raw
// doubles. Graphic states, clip paths, text runs and the cm and Tm items use it.
QUILLON_API void SerializeMatrix(double* matrix, Tsl::CArchive& archive);
inline void SerializeMatrix(CPdfMatrix& matrix, Tsl::CArchive& archive)
{
    SerializeMatrix(matrix.Elements, archive);
}

} // namespace Quillon

namespace HighlevelContent {

class CExtGStateEntries;
class IClipPath;
class IClipRegion;
class IGraphicState;
class IGraphicsClipPath;
class ITextClipPath;
// Built with the items and text runs of the content model.
class IMarkedContentItems;
class ITextRunsContainer;

// Registered class names.
inline constexpr char16_t GraphicStateClassName[] = u"PdfService.IGraphicState";
inline constexpr char16_t ClipRegionClassName[] = u"Quillon.IClipRegion";
inline constexpr char16_t GraphicsClipPathClassName[] = u"Quillon.GraphicsClipPath";
inline constexpr char16_t TextClipPathClassName[] = u"Quillon.TextClipPath";

// The identity matrix, a new record's and a new object's matrices.
inline constexpr Quillon::CPdfMatrix IdentityMatrix{{1.0, 0.0, 0.0, 1.0, 0.0, 0.0}};

// The line dash: the dash array and the phase.
struct CDashValue {
    Tsl::CArray<double> DashArray;
    double DashPhase = 0.0;
};

// One colour of a state record (stroking or non-stroking).
struct CStateColor {
    // The resources the colour-space name is resolved against; null for a
    // device family set by name and in the transformer's records.
    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> ColorSpaceResources;
    // A device family or the name of a ColorSpace resource.
    Tsl::CString ColorSpaceName{"DeviceRGB"};
    // The components, and the pattern name of an SCN or scn that named one.
    CColorValue ColorValue;
};

// The bits of CGraphicState::Compare.
enum TGraphicStateDifference : std::uint64_t {
    StateDiffMatrix = 0x2,
    StateDiffStrokeColorSpace = 0x4,
    StateDiffFillColorSpace = 0x8,
    StateDiffStrokeColor = 0x10,
    StateDiffFillColor = 0x20,
    StateDiffLineWidth = 0x40,
    StateDiffLineCap = 0x80,
    StateDiffLineJoin = 0x100,
    StateDiffMiterLimit = 0x200,
    StateDiffDash = 0x400,
    StateDiffCharSpacing = 0x800,
    StateDiffWordSpacing = 0x1000,
    StateDiffHorizontalScaling = 0x2000,
    StateDiffLeading = 0x4000,
    StateDiffFontName = 0x8000,
    StateDiffFontSize = 0x10000,
    StateDiffTextRenderingMode = 0x20000,
    StateDiffTextRise = 0x40000,
    StateDiffTextKnockout = 0x80000,
    StateDiffRenderingIntent = 0x400000,
    StateDiffStrokeAdjustment = 0x800000,
    StateDiffBlendMode = 0x1000000,
    StateDiffSoftMask = 0x2000000,
    StateDiffStrokeAlpha = 0x4000000,
    StateDiffFillAlpha = 0x8000000,
    StateDiffAlphaIsShape = 0x10000000,
    StateDiffStrokeOverprint = 0x20000000,
    StateDiffFillOverprint = 0x40000000,
    StateDiffOverprintMode = 0x80000000,
    StateDiffFlatness = 0x1000000000,
    StateDiffSmoothness = 0x2000000000,
    StateDiffOtherExtGStateEntries = 0x4000000000,
};

// The value record of the graphics and text state at one point of content.
// Copies share the clip region, the soft mask and the colour-space resources
// (a reference each), and copy everything else.
class QUILLON_API CGraphicState {
public:
    // Every field at its default; a new empty clip region made by name.
    CGraphicState();
    CGraphicState(const CGraphicState& other);
    CGraphicState& operator=(const CGraphicState& other);
    ~CGraphicState();

    // A colour value from a packed 0x00BBGGRR colour: three components, each
    // channel / 255, and no pattern name.
    static void InitColor(CColorValue& value, std::uint32_t packed);
    // Takes the item's graphics state (matrix, clip region, line and alpha
    // values, soft mask, overprint, flatness, smoothness); the text fields and
    // the colours stay. A null state is an internal error.
    void LoadFrom(IGraphicState* state);
    // The mask of the fields in which this record differs from the other
    // (TGraphicStateDifference); neither record changes.
    std::uint64_t Compare(const CGraphicState& other, double tolerance) const;
    // Same component count, same pattern name, components within 0.001.
    static bool IsSameColor(const CColorValue& a, const CColorValue& b);
    // Both null, or both set with the same dictionary id.
    static bool IsSameColorSpace(Quillon::AutoTypified::IResourceDict* a, Quillon::AutoTypified::IResourceDict* b);
    // Both soft masks null; or the same dictionary id and soft-mask matrices
    // within the tolerance.
    static bool IsSameSoftMask(const CGraphicState& a, const CGraphicState& b, double tolerance);

    // The fields, in declaration order.
    Quillon::CPdfMatrix Matrix = IdentityMatrix;
    Tsl::CPtr<IClipRegion> ClipRegion;
    Tsl::CString RenderingIntent{"RelativeColorimetric"};
    std::int32_t BlendMode = 0;
    Tsl::CPtr<Quillon::AutoTypified::ISoftMaskDict> SoftMask;
    Quillon::CPdfMatrix SoftMaskMatrix = IdentityMatrix;
    bool AlphaIsShape = false;
    std::int32_t OverprintMode = 0;
    double Flatness = 1.0;
    double Smoothness = 0.0;
    CStateColor StrokeColor;
    double StrokeAlpha = 1.0;
    bool StrokeOverprint = false;
    bool StrokeAdjustment = true;
    CStateColor FillColor;
    double FillAlpha = 1.0;
    bool FillOverprint = false;
    double LineWidth = 1.0;
    std::int32_t LineCap = 0;
    std::int32_t LineJoin = 0;
    double MiterLimit = 10.0;
    CDashValue Dash;
    double CharSpacing = 0.0;
    double WordSpacing = 0.0;
    double HorizontalScaling = 100.0;
    double Leading = 0.0;
    Tsl::CString FontName;
    // -1.0: no font size set.
    double FontSize = -1.0;
    std::int32_t TextRenderingMode = 0;
    double TextRise = 0.0;
    bool TextKnockout = true;
    Quillon::CPdfMatrix TextMatrix = IdentityMatrix;
    Quillon::CPdfMatrix TextLineMatrix = IdentityMatrix;
    // The entries of the ExtGStates in effect that no field above holds
    // (transfer functions, halftones, ...); null when there are none.
    Tsl::CPtr<CExtGStateEntries> OtherExtGStateEntries;
};

// The graphic state that every high-level item carries, registered as
// "PdfService.IGraphicState". Getters of references return the stored
// pointer without a new reference unless said; setters of references keep a
// reference to the argument (null accepted); setters store values unchanged.
class QUILLON_API IGraphicState : public virtual Tsl::IObject {
public:
    // Six numbers.
    virtual const double* GetCTM() const = 0;
    virtual void SetCTM(const double* matrix) = 0;
    virtual IClipRegion* GetClipRegion() const = 0;
    virtual void SetClipRegion(IClipRegion* region) = 0;
    virtual double GetLineWidth() const = 0;
    virtual void SetLineWidth(double width) = 0;
    virtual std::int32_t GetLineCap() const = 0;
    virtual void SetLineCap(std::int32_t cap) = 0;
    virtual std::int32_t GetLineJoin() const = 0;
    virtual void SetLineJoin(std::int32_t join) = 0;
    virtual double GetMiterLimit() const = 0;
    virtual void SetMiterLimit(double limit) = 0;
    // Copies the dash array and the phase into the record.
    virtual void GetDashPattern(CDashValue& dash) const = 0;
    virtual void SetDashPattern(const CDashValue& dash) = 0;
    virtual double GetFontSize() const = 0;
    virtual void SetFontSize(double size) = 0;
    virtual Tsl::CString GetRenderingIntent() const = 0;
    virtual void SetRenderingIntent(const Tsl::CString& intent) = 0;
    virtual bool GetStrokeAdjustment() const = 0;
    virtual void SetStrokeAdjustment(bool adjust) = 0;
    virtual std::int32_t GetBlendMode() const = 0;
    virtual void SetBlendMode(std::int32_t mode) = 0;
    // With a new reference for the caller.
    virtual Tsl::CPtr<Quillon::AutoTypified::ISoftMaskDict> GetSoftMask() const = 0;
    virtual void SetSoftMask(Quillon::AutoTypified::ISoftMaskDict* mask) = 0;
    virtual const double* GetSoftMaskMatrix() const = 0;
    virtual void SetSoftMaskMatrix(const double* matrix) = 0;
    virtual double GetStrokeAlpha() const = 0;
    virtual void SetStrokeAlpha(double alpha) = 0;
    virtual double GetFillAlpha() const = 0;
    virtual void SetFillAlpha(double alpha) = 0;
    virtual bool GetAlphaIsShape() const = 0;
    virtual void SetAlphaIsShape(bool alphaIsShape) = 0;
    virtual bool GetStrokeOverprint() const = 0;
    virtual void SetStrokeOverprint(bool overprint) = 0;
    virtual bool GetFillOverprint() const = 0;
    virtual void SetFillOverprint(bool overprint) = 0;
    virtual std::int32_t GetOverprintMode() const = 0;
    virtual void SetOverprintMode(std::int32_t mode) = 0;
    // Reserved; each is an internal error.
    virtual void Reserved1();
    virtual void Reserved2();
    virtual void Reserved3();
    virtual void Reserved4();
    virtual double GetFlatness() const = 0;
    virtual void SetFlatness(double flatness) = 0;
    virtual double GetSmoothness() const = 0;
    virtual void SetSmoothness(double smoothness) = 0;
    // Null when none is set.
    virtual IColor* GetStrokeColor() const = 0;
    virtual void SetStrokeColor(const Tsl::CPtr<IColor>& color) = 0;
    virtual IColor* GetFillColor() const = 0;
    virtual void SetFillColor(const Tsl::CPtr<IColor>& color) = 0;
    // A new object with every value; the clip region and the soft mask are
    // shared, the colours cloned.
    virtual Tsl::CPtr<IGraphicState> Clone() const = 0;

protected:
    ~IGraphicState() override;
};

// Clip path type numbers (IClipPath::GetType).
enum TClipPathType : std::int32_t {
    ClipPathGraphics = 0,
    ClipPathText = 1,
};

// One clipping step of a clip region.
class QUILLON_API IClipPath : public virtual Tsl::IObject {
public:
    virtual std::int32_t GetType() const = 0;
    virtual bool IsEqual(const IClipPath* other, double tolerance) const = 0;
    // The cast to the clip path's own kind; the other cast is an internal error.
    virtual IGraphicsClipPath* AsGraphicsClipPath();
    virtual ITextClipPath* AsTextClipPath();
    virtual Tsl::CPtr<IClipPath> Clone() const = 0;
    // The bounding box on the page as four points: (min x, min y), (max x,
    // min y), (max x, max y), (min x, max y).
    virtual void GetBoundingQuad(Quillon::CPdfQuadrilateral& quad) const = 0;
    // Matrix := matrix × M (six numbers).
    virtual void Transform(const double* matrix) = 0;
    virtual std::int32_t GetHashCode() const = 0;
    // A second key for interning: clip paths with the same hash code and
    // different keys are never compared. Its numbers are taken on a grid of
    // 1/64, so clip paths that are equal within a small tolerance nearly
    // always share it (the rare pair that does not is stored twice).
    virtual std::uint64_t GetInterningKey() const = 0;

protected:
    ~IClipPath() override;
};

// The path of a W or W* with the matrix that maps it to the page and the
// marked content open where the clip was set. Registered
// "Quillon.GraphicsClipPath".
class QUILLON_API IGraphicsClipPath : public virtual IClipPath {
public:
    std::int32_t GetType() const override { return ClipPathGraphics; }
    IGraphicsClipPath* AsGraphicsClipPath() override { return this; }

    // No reference added.
    virtual Quillon::IPathConstruction* GetPath() const = 0;
    // Keeps a reference; null allowed.
    virtual void SetPath(Quillon::IPathConstruction* path) = 0;
    // Six numbers.
    virtual const double* GetMatrix() const = 0;
    virtual void SetMatrix(const double* matrix) = 0;
    // No reference added.
    virtual IMarkedContentItems* GetMarkedContentItems() const = 0;
    // Stores a clone of the argument (null stores null).
    virtual void SetMarkedContentItems(const Tsl::CPtr<IMarkedContentItems>& items) = 0;

protected:
    ~IGraphicsClipPath() override;
};

// The text runs of one text object shown in a clipping mode (4 to 7).
// Registered "Quillon.TextClipPath".
class QUILLON_API ITextClipPath : public virtual IClipPath {
public:
    std::int32_t GetType() const override { return ClipPathText; }
    ITextClipPath* AsTextClipPath() override { return this; }

    // No reference added.
    virtual ITextRunsContainer* GetTextRuns() const = 0;
    // Keeps a reference to the container itself; null allowed.
    virtual void SetTextRuns(ITextRunsContainer* runs) = 0;

protected:
    ~ITextClipPath() override;
};

// The clip paths in effect for an item, outermost (set first) first; the item
// is visible only inside all of them. Registered "Quillon.IClipRegion".
class QUILLON_API IClipRegion : public virtual Quillon::IArray<IClipPath> {
public:
    // GetSize and GetAt (no reference added, no range test) come from IArray.
    // Appends the clip path (null accepted, but no operation expects one).
    virtual void Add(const Tsl::CPtr<IClipPath>& path) = 0;
    // An empty region is an internal error.
    virtual void RemoveLast() = 0;
    virtual bool IsEmpty() const { return GetSize() == 0; }
    // Same size and every clip path equal in order.
    virtual bool IsEqual(const IClipRegion* other, double tolerance) const = 0;
    // A new region with a clone of every clip path.
    virtual Tsl::CPtr<IClipRegion> Clone() const = 0;
    // The intersection of the paths' boxes: left (min x), top (max y), right
    // (max x), bottom (min y); all zero when empty.
    virtual void GetBoundingRect(Quillon::CPdfRect& rect) const = 0;
    // Transforms every clip path (six numbers).
    virtual void Transform(const double* matrix) = 0;
    // The XOR of the clip paths' hash codes.
    virtual std::int32_t GetHashCode() const = 0;
    // The combined interning keys of the clip paths (IClipPath::GetInterningKey).
    virtual std::uint64_t GetInterningKey() const = 0;

protected:
    ~IClipRegion() override;
};

} // namespace HighlevelContent
