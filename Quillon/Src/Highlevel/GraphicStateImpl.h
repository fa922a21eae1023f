// The graphic state object of high-level items.
#pragma once

#include "Base/EditStamp.h"
#include "Highlevel/ExtGStateEntries.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Tsl/Registry.h"

namespace HighlevelContent {

// Holds the graphics parameters of high-level items behind IGraphicState. Setters store the value
// as given, without a range check, and then touch the edit stamp, even when the value is the same
// as before. Comparing stamps therefore shows that a setter ran, not that something really
// changed. A new setter has to touch the stamp too, or its edits go unnoticed.
class CGraphicStateImpl : public IGraphicState, public Quillon::IEditStamped {
public:
    CGraphicStateImpl();

    // Points into this object: it is valid only as long as the state lives, and a later SetCTM
    // changes what it shows. Copy the elements to keep them.
    const double* GetCTM() const override { return m_matrix.Elements; }
    void SetCTM(const double* matrix) override;
    // Hands out the region itself without a new reference. Changing the region through this
    // pointer does not touch this state's stamp; only SetClipRegion does.
    IClipRegion* GetClipRegion() const override { return m_clipRegion.Get(); }
    // Shares the region with the caller and releases the one held before. Null is accepted here,
    // so GetClipRegion can then answer null.
    void SetClipRegion(IClipRegion* region) override
    {
        m_clipRegion = region;
        m_edits.Touch();
    }
    double GetLineWidth() const override { return m_lineWidth; }
    void SetLineWidth(double width) override
    {
        m_lineWidth = width;
        m_edits.Touch();
    }
    std::int32_t GetLineCap() const override { return m_lineCap; }
    void SetLineCap(std::int32_t cap) override
    {
        m_lineCap = cap;
        m_edits.Touch();
    }
    std::int32_t GetLineJoin() const override { return m_lineJoin; }
    void SetLineJoin(std::int32_t join) override
    {
        m_lineJoin = join;
        m_edits.Touch();
    }
    double GetMiterLimit() const override { return m_miterLimit; }
    void SetMiterLimit(double limit) override
    {
        m_miterLimit = limit;
        m_edits.Touch();
    }
    // Copies the whole dash into the caller's value, so editing that value has no effect until it
    // is given back through SetDashPattern.
    void GetDashPattern(CDashValue& dash) const override { dash = m_dash; }
    void SetDashPattern(const CDashValue& dash) override
    {
        m_dash = dash;
        m_edits.Touch();
    }
    double GetFontSize() const override { return m_fontSize; }
    void SetFontSize(double size) override
    {
        m_fontSize = size;
        m_edits.Touch();
    }
    Tsl::CString GetRenderingIntent() const override { return m_renderingIntent; }
    void SetRenderingIntent(const Tsl::CString& intent) override
    {
        m_renderingIntent = intent;
        m_edits.Touch();
    }
    bool GetStrokeAdjustment() const override { return m_strokeAdjustment; }
    void SetStrokeAdjustment(bool adjust) override
    {
        m_strokeAdjustment = adjust;
        m_edits.Touch();
    }
    std::int32_t GetBlendMode() const override { return m_blendMode; }
    void SetBlendMode(std::int32_t mode) override
    {
        m_blendMode = mode;
        m_edits.Touch();
    }
    // Returns a counted pointer, unlike the getters for the clip region and the colours, so the
    // mask stays alive for the caller even if the state drops it.
    Tsl::CPtr<Quillon::AutoTypified::ISoftMaskDict> GetSoftMask() const override;
    void SetSoftMask(Quillon::AutoTypified::ISoftMaskDict* mask) override;
    // Has a meaning only together with a soft mask; it is kept, cloned and archived even while
    // there is none.
    const double* GetSoftMaskMatrix() const override { return m_softMaskMatrix.Elements; }
    void SetSoftMaskMatrix(const double* matrix) override;
    double GetStrokeAlpha() const override { return m_strokeAlpha; }
    void SetStrokeAlpha(double alpha) override
    {
        m_strokeAlpha = alpha;
        m_edits.Touch();
    }
    double GetFillAlpha() const override { return m_fillAlpha; }
    void SetFillAlpha(double alpha) override
    {
        m_fillAlpha = alpha;
        m_edits.Touch();
    }
    bool GetAlphaIsShape() const override { return m_alphaIsShape; }
    void SetAlphaIsShape(bool alphaIsShape) override
    {
        m_alphaIsShape = alphaIsShape;
        m_edits.Touch();
    }
    bool GetStrokeOverprint() const override { return m_strokeOverprint; }
    void SetStrokeOverprint(bool overprint) override
    {
        m_strokeOverprint = overprint;
        m_edits.Touch();
    }
    bool GetFillOverprint() const override { return m_fillOverprint; }
    void SetFillOverprint(bool overprint) override
    {
        m_fillOverprint = overprint;
        m_edits.Touch();
    }
    std::int32_t GetOverprintMode() const override { return m_overprintMode; }
    void SetOverprintMode(std::int32_t mode) override
    {
        m_overprintMode = mode;
        m_edits.Touch();
    }
    double GetFlatness() const override { return m_flatness; }
    void SetFlatness(double flatness) override
    {
        m_flatness = flatness;
        m_edits.Touch();
    }
    double GetSmoothness() const override { return m_smoothness; }
    void SetSmoothness(double smoothness) override
    {
        m_smoothness = smoothness;
        m_edits.Touch();
    }
    // Null until a colour is set, and also after null was given to the setter. The pointer carries
    // no reference of its own, so the next SetStrokeColor may end the object behind it.
    IColor* GetStrokeColor() const override { return m_strokeColor.Get(); }
    // Keeps the given object, not a copy. A caller that goes on changing the colour changes this
    // state too, without a new stamp; Clone avoids that by duplicating it.
    void SetStrokeColor(const Tsl::CPtr<IColor>& color) override
    {
        m_strokeColor = color;
        m_edits.Touch();
    }
    IColor* GetFillColor() const override { return m_fillColor.Get(); }
    void SetFillColor(const Tsl::CPtr<IColor>& color) override
    {
        m_fillColor = color;
        m_edits.Touch();
    }
    Tsl::CPtr<IGraphicState> Clone() const override;

    // The ExtGState entries in effect that no other value holds (shared);
    // not part of the archive form.
    CExtGStateEntries* GetOtherExtGStateEntries() const noexcept { return m_otherEntries.Get(); }
    // Null means that no such entries are in effect. Changing an entry means passing a new set, as
    // the current one may be shared with other states and records.
    void SetOtherExtGStateEntries(CExtGStateEntries* entries)
    {
        m_otherEntries = entries;
        m_edits.Touch();
    }

    // One method for both directions; the archive decides whether it stores or loads.
    void Serialize(Tsl::CArchive& archive) override;

    // Every setter takes a new stamp.
    std::int64_t GetEditStamp() const noexcept override { return m_edits.Get(); }

protected:
    // Protected, so code outside the class hierarchy can neither delete a state nor put one on the
    // stack; its life ends with the last counted reference.
    ~CGraphicStateImpl() override;

private:
    // The defaults from here on describe a state nobody has set up. Loading an archive overwrites
    // them, while a clone receives the source's values.
    Quillon::CPdfMatrix m_matrix = IdentityMatrix;
    Tsl::CPtr<IClipRegion> m_clipRegion;
    double m_lineWidth = 1.0;
    std::int32_t m_lineCap = 0;
    std::int32_t m_lineJoin = 0;
    // A limit of 10 cuts a mitred corner to a bevel once its angle falls below about 11.5 degrees,
    // as 1/sin(5.74°) is about 10.
    double m_miterLimit = 10.0;
    CDashValue m_dash;
    double m_fontSize = -1.0;
    Tsl::CString m_renderingIntent{"RelativeColorimetric"};
    bool m_strokeAdjustment = true;
    std::int32_t m_blendMode = 0;
    Tsl::CPtr<Quillon::AutoTypified::ISoftMaskDict> m_softMask;
    Quillon::CPdfMatrix m_softMaskMatrix = IdentityMatrix;
    double m_strokeAlpha = 1.0;
    double m_fillAlpha = 1.0;
    bool m_alphaIsShape = false;
    bool m_strokeOverprint = false;
    bool m_fillOverprint = false;
    std::int32_t m_overprintMode = 0;
    double m_flatness = 1.0;
    double m_smoothness = 0.0;
    Tsl::CPtr<IColor> m_strokeColor;
    Tsl::CPtr<IColor> m_fillColor;
    // Null when no such entries are in effect; otherwise a set that clones and records may share.
    Tsl::CPtr<CExtGStateEntries> m_otherEntries;
    // Moves on with every setter call and is neither cloned nor archived, as it belongs to this
    // object alone.
    Quillon::CEditStamp m_edits;
};

// Registers the graphic state, the clip region and the two clip paths by name.
QUILLON_API void RegisterGraphicStateClasses(Tsl::CRegistrationType type);

} // namespace HighlevelContent
