// The vector graphics item, kind 16: one painted path of the low-level
// content under the item's graphic state.
#pragma once

#include "Highlevel/HighlevelContentItemsImpl.h"
#include "Quillon/HighlevelTextRuns.h"

namespace HighlevelContent {

class CVectorGraphicsItem final : public CContentItem<IVectorGraphicsItem> {
public:
    // No path: for archive reading.
    CVectorGraphicsItem() = default;
    // Holds the path (shared, not copied); null is an internal error.
    explicit CVectorGraphicsItem(Quillon::IPathConstruction* path);
    ~CVectorGraphicsItem() override;

    std::int32_t GetType() override { return ContentItemKind_VectorGraphics; }
    // The path's bounds under the CTM, widened for a stroke by the line width
    // carried through the CTM; an item without path gives the CTM's origin.
    Quillon::CPdfQuadrilateral GetBoundingQuad() override;
    // Another vector item over the very same path object.
    bool IsSameAs(IContentItem* other) override;
    Tsl::CPtr<IContentItem> Clone() override;
    IVectorGraphicsItem* AsVectorGraphics() override { return this; }

    Quillon::IPathConstruction* GetPath() override { return m_path.Get(); }
    Quillon::IPathConstruction* GetPathConstruction() override { return m_path.Get(); }

    void Serialize(Tsl::CArchive& archive) override;
    std::int64_t GetHeldEditStamp() const noexcept override { return Quillon::EditStampOf(m_path.Get()); }

private:
    Tsl::CPtr<Quillon::IPathConstruction> m_path;
};

} // namespace HighlevelContent
