/*
 * Implements an item that shares one low-level path with its clones and works out its bounds from
 * that path and the graphic state on each call, keeping no cached rectangle.
 */
#include "Highlevel/VectorGraphicsItem.h"

#include "Highlevel/MatrixMath.h"
#include "Highlevel/VectorObjectRectCalculator.h"
#include "Quillon/ContentItems.h"
#include "Quillon/HighlevelGraphicState.h"
#include "Tsl/Archive.h"

namespace HighlevelContent {

IVectorGraphicsItem::~IVectorGraphicsItem() = default;

CVectorGraphicsItem::CVectorGraphicsItem(Quillon::IPathConstruction* path) : m_path(path)
{
    TSL_CHECK_INTERNAL(path != nullptr);
}

CVectorGraphicsItem::~CVectorGraphicsItem() = default;

Quillon::CPdfQuadrilateral CVectorGraphicsItem::GetBoundingQuad()
{
    IGraphicState* state = GetGraphicState();
    const Quillon::CPdfMatrix ctm = MatrixMath::FromArray(state->GetCTM());
    Quillon::CPdfRect rect;
    if (m_path) {
        rect = CVectorObjectRectCalculator(m_path.Get(), ctm, state->GetLineWidth()).Calculate();
    } else {
        // The rectangle shrinks to a point: a CTM of 1 0 0 1 50 70 puts all four corners at (50,
        // 70).
        rect.Left = rect.Right = ctm.Elements[4];
        rect.Top = rect.Bottom = ctm.Elements[5];
    }
    return Quillon::CPdfQuadrilateral{{rect.Left, rect.Bottom}, {rect.Right, rect.Bottom}, {rect.Right, rect.Top},
                                      {rect.Left, rect.Top}};
}

bool CVectorGraphicsItem::IsSameAs(IContentItem* other)
{
    if (!other || other->GetType() != ContentItemKind_VectorGraphics)
        return false;
    // Compares identity, not geometry: equal paths in separate objects differ, and an item without
    // a path matches nothing, not even itself.
    return m_path && other->AsVectorGraphics()->GetPath() == m_path.Get();
}

Tsl::CPtr<IContentItem> CVectorGraphicsItem::Clone()
{
    Tsl::CPtr<CVectorGraphicsItem> copy(new CVectorGraphicsItem());
    // Both items now hold the same path object, so IsSameAs is true between them when there is a
    // path.
    copy->m_path = m_path;
    copy->CopyBaseFrom(*this);
    return Tsl::CPtr<IContentItem>(copy.Get());
}

void CVectorGraphicsItem::Serialize(Tsl::CArchive& archive)
{
    int version = 0;
    archive.SerializeVersion(version, 0);
    // The base goes before the path when storing and when reading; changing the order would make
    // stored archives unreadable.
    SerializeBase(archive);
    if (archive.IsStoring())
        archive.WriteObject(m_path.Get());
    else
        m_path = archive.ReadObjectOf<Quillon::IPathConstruction>();
}

} // namespace HighlevelContent
