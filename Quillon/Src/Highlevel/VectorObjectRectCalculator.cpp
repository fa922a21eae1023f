/*
 * Maps every point of a path through the matrix and grows one rectangle around the results.
 * Calculate resets the state, feeds the points of each item to AddPoint, then widens the rectangle
 * if the path's painting operator strokes. The running rectangle and the has-point flag are
 * members that AddPoint updates, so the points must all be added before the stroke margin is
 * applied.
 */
#include "Highlevel/VectorObjectRectCalculator.h"

#include "Quillon/ContentItems.h"

#include <algorithm>
#include <cmath>

namespace HighlevelContent {

bool IsStrokingPainting(int painting) noexcept
{
    switch (painting) {
    case Quillon::PaintStroke:
    case Quillon::PaintCloseStroke:
    case Quillon::PaintFillStroke:
    case Quillon::PaintFillStrokeEvenOdd:
    case Quillon::PaintCloseFillStroke:
    case Quillon::PaintCloseFillStrokeEvenOdd:
        return true;
    default:
        return false;
    }
}

CVectorObjectRectCalculator::CVectorObjectRectCalculator(const Quillon::IPathConstruction* path,
                                                         const Quillon::CPdfMatrix& matrix, double lineWidth)
    : m_path(path), m_matrix(matrix), m_lineWidth(lineWidth)
{
    TSL_CHECK_INTERNAL(path != nullptr);
}

// Uses x' = a*x + c*y + e and y' = b*x + d*y + f. The minimum and maximum are taken after the
// mapping, so a matrix that flips y still gives Top >= Bottom.
void CVectorObjectRectCalculator::AddPoint(double x, double y)
{
    const double* m = m_matrix.Elements;
    const double px = m[0] * x + m[2] * y + m[4];
    const double py = m[1] * x + m[3] * y + m[5];
    // The first point replaces the rectangle outright. Merging it with the default rectangle could
    // pull in a point that the path never touches.
    if (!m_hasPoint) {
        m_rect.Left = m_rect.Right = px;
        m_rect.Top = m_rect.Bottom = py;
        m_hasPoint = true;
        return;
    }
    m_rect.Left = std::min(m_rect.Left, px);
    m_rect.Right = std::max(m_rect.Right, px);
    m_rect.Top = std::max(m_rect.Top, py);
    m_rect.Bottom = std::min(m_rect.Bottom, py);
}

Quillon::CPdfRect CVectorObjectRectCalculator::Calculate()
{
    // Clearing the state here lets Calculate run again without keeping bounds from the previous
    // run.
    m_hasPoint = false;
    m_rect = Quillon::CPdfRect();
    const std::int32_t size = m_path->GetSize();
    for (std::int32_t i = 0; i < size; ++i) {
        Quillon::IPathConstructionItem* item = m_path->GetAt(i);
        TSL_CHECK_INTERNAL(item != nullptr);
        switch (item->GetPathItemType()) {
        case Quillon::PathRectangle: {
            double x = 0.0, y = 0.0, width = 0.0, height = 0.0;
            item->AsRectangle()->GetRectangle(x, y, width, height);
            // All four corners are needed: under a rotation or skew any of them can be the extreme
            // one, and a negative width or height needs no special case.
            AddPoint(x, y);
            AddPoint(x + width, y);
            AddPoint(x, y + height);
            AddPoint(x + width, y + height);
            break;
        }
        case Quillon::PathMoveTo:
            AddPoint(item->AsCurrentPoint()->GetPoint());
            break;
        case Quillon::PathLineTo:
            AddPoint(item->AsLineTo()->GetPoint());
            break;
        case Quillon::PathCurveC: {
            Quillon::IPathCubicBezierC* curve = item->AsCubicBezierC();
            AddPoint(curve->GetPoint1());
            AddPoint(curve->GetPoint2());
            AddPoint(curve->GetPoint3());
            break;
        }
        // This curve form stores two points because its first control point is the current point,
        // which the preceding item has already added.
        case Quillon::PathCurveV: {
            Quillon::IPathCubicBezierV* curve = item->AsCubicBezierV();
            AddPoint(curve->GetPoint1());
            AddPoint(curve->GetPoint2());
            break;
        }
        case Quillon::PathCurveY: {
            Quillon::IPathCubicBezierY* curve = item->AsCubicBezierY();
            AddPoint(curve->GetPoint1());
            AddPoint(curve->GetPoint2());
            break;
        }
        case Quillon::PathCloseSubpath:
        case Quillon::PathClipNonZero:
        case Quillon::PathClipEvenOdd:
            break;
        default:
            TSL_INTERNAL_ERROR();
        }
    }
    // A path without points collapses to the image of the user-space origin, which is the matrix
    // translation. The stroke step below still applies to it.
    if (!m_hasPoint) {
        m_rect.Left = m_rect.Right = m_matrix.Elements[4];
        m_rect.Top = m_rect.Bottom = m_matrix.Elements[5];
    }
    if (IsStrokingPainting(m_path->GetPaintingOperator()) && std::isfinite(m_lineWidth) && m_lineWidth > 0.0) {
        const double* m = m_matrix.Elements;
        const double half = std::abs(m_lineWidth) * 0.5;
        // With matrix (2 0 0 3 0 0) and width 4, half is 2, so hx = 4 and hy = 6.
        const double hx = half * std::hypot(m[0], m[2]);
        const double hy = half * std::hypot(m[1], m[3]);
        // Both margins must be finite, or neither is applied; an overflow on one axis leaves the
        // whole rectangle unwidened.
        if (std::isfinite(hx) && std::isfinite(hy)) {
            m_rect.Left -= hx;
            m_rect.Right += hx;
            m_rect.Bottom -= hy;
            m_rect.Top += hy;
        }
    }
    return m_rect;
}

} // namespace HighlevelContent
