// Clip paths (graphics and text) and the clip region that lists them.
#pragma once

#include "Base/EditStamp.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Tsl/Array.h"

#include <optional>

namespace HighlevelContent {

// The matrix and hash helpers that the clip paths share.
namespace ClipMath {
Quillon::CPdfMatrix FromElements(const double* matrix);
// 0 for a zero of either sign, else the high and low halves of the bits XORed.
std::uint32_t HashDouble(double value);
// A number's cell on a grid of 1/64, the part of the interning keys that
// stands for a coordinate (coordinates closer than the grid mostly share it).
std::uint64_t QuantiseForKey(double value);
// Mixes a value into a 64-bit key.
std::uint64_t MixKey(std::uint64_t key, std::uint64_t value);
} // namespace ClipMath

class CGraphicsClipPath : public IGraphicsClipPath, public Quillon::IEditStamped {
public:
    CGraphicsClipPath() = default;

    bool IsEqual(const IClipPath* other, double tolerance) const override;
    Tsl::CPtr<IClipPath> Clone() const override;
    void GetBoundingQuad(Quillon::CPdfQuadrilateral& quad) const override;
    void Transform(const double* matrix) override;
    std::int32_t GetHashCode() const override;
    std::uint64_t GetInterningKey() const override;

    Quillon::IPathConstruction* GetPath() const override { return m_path.Get(); }
    void SetPath(Quillon::IPathConstruction* path) override
    {
        m_path = path;
        Forget();
    }
    const double* GetMatrix() const override { return m_matrix.Elements; }
    void SetMatrix(const double* matrix) override
    {
        m_matrix = ClipMath::FromElements(matrix);
        Forget();
    }
    IMarkedContentItems* GetMarkedContentItems() const override { return m_markedContent.Get(); }
    void SetMarkedContentItems(const Tsl::CPtr<IMarkedContentItems>& items) override;

    void Serialize(Tsl::CArchive& archive) override;

    // The latest change of the clip path or of its path construction.
    std::int64_t GetEditStamp() const noexcept override;

protected:
    ~CGraphicsClipPath() override;

private:
    // The box of the path on the page, measured once for a path and matrix:
    // the storage asks for it, the hash code and the interning key whenever
    // an item under the clip is added.
    const Quillon::CPdfRect& GetRect() const;
    // The largest magnitude of a coordinate of the path in its own space
    // (its points and control points), measured once.
    double GetExtent() const;
    // False when the boxes of the two paths lie farther apart than paths
    // equal within the tolerance can have them: then they differ, and no
    // segment needs to be compared.
    bool MayEqualByBox(const CGraphicsClipPath& other, double tolerance) const;
    // Drops what was measured of the path and matrix.
    void Forget()
    {
        m_edits.Touch();
        m_rect.reset();
        m_extent.reset();
        m_hash.reset();
        m_key.reset();
    }

    Tsl::CPtr<Quillon::IPathConstruction> m_path;
    Quillon::CPdfMatrix m_matrix = IdentityMatrix;
    Tsl::CPtr<IMarkedContentItems> m_markedContent;
    mutable std::optional<Quillon::CPdfRect> m_rect;
    mutable std::optional<double> m_extent;
    mutable std::optional<std::int32_t> m_hash;
    mutable std::optional<std::uint64_t> m_key;
    Quillon::CEditStamp m_edits;
};

class CTextClipPath : public ITextClipPath, public Quillon::IEditStamped {
public:
    CTextClipPath() = default;

    bool IsEqual(const IClipPath* other, double tolerance) const override;
    Tsl::CPtr<IClipPath> Clone() const override;
    void GetBoundingQuad(Quillon::CPdfQuadrilateral& quad) const override;
    void Transform(const double* matrix) override;
    std::int32_t GetHashCode() const override;
    std::uint64_t GetInterningKey() const override;

    ITextRunsContainer* GetTextRuns() const override { return m_runs.Get(); }
    void SetTextRuns(ITextRunsContainer* runs) override;

    void Serialize(Tsl::CArchive& archive) override;

    // The latest change of the clip path or of its runs container.
    std::int64_t GetEditStamp() const noexcept override;

protected:
    ~CTextClipPath() override;

private:
    ITextRunsContainer& GetRunsChecked() const;

    Tsl::CPtr<ITextRunsContainer> m_runs;
    Quillon::CEditStamp m_edits;
};

class CClipRegionImpl : public IClipRegion, public Quillon::IEditStamped {
public:
    CClipRegionImpl() = default;

    std::int32_t GetSize() const override { return static_cast<std::int32_t>(m_paths.GetSize()); }
    IClipPath* GetAt(std::int32_t index) const override;
    void Add(const Tsl::CPtr<IClipPath>& path) override
    {
        m_paths.Add(path);
        m_edits.Touch();
    }
    void RemoveLast() override;
    bool IsEqual(const IClipRegion* other, double tolerance) const override;
    Tsl::CPtr<IClipRegion> Clone() const override;
    void GetBoundingRect(Quillon::CPdfRect& rect) const override;
    void Transform(const double* matrix) override;
    std::int32_t GetHashCode() const override;
    std::uint64_t GetInterningKey() const override;

    void Serialize(Tsl::CArchive& archive) override;

    // The latest change of the region or of one of its clip paths.
    std::int64_t GetEditStamp() const noexcept override;

protected:
    ~CClipRegionImpl() override;

private:
    IClipPath& GetPathChecked(std::size_t index) const;

    Tsl::CArray<Tsl::CPtr<IClipPath>> m_paths;
    Quillon::CEditStamp m_edits;
};

// A copy of the region that owns everything a transformation changes: the
// runs of its text clips too, which a Clone shares (they are copied through
// the region's archive form).
Tsl::CPtr<IClipRegion> DuplicateClipRegion(IClipRegion& region);

} // namespace HighlevelContent
