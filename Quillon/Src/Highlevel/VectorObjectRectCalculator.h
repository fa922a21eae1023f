// Bounds of a path construction under a matrix, widened for a stroke.
#pragma once

#include "Quillon/TypifiedValues.h"

namespace Quillon {
class IPathConstruction;
}

namespace HighlevelContent {

// A short-lived calculator made on the stack for one computation. Curves are
// bounded by their control polygons. A stroking painting operator widens the
// rectangle by half the line width carried through the matrix: a round pen of
// that width in user space covers sqrt(a*a + c*c) * w / 2 along x and
// sqrt(b*b + d*d) * w / 2 along y of the target space. The result is always
// normalised (Left <= Right, Bottom <= Top).
class CVectorObjectRectCalculator {
public:
    // A null path is an internal error.
    CVectorObjectRectCalculator(const Quillon::IPathConstruction* path, const Quillon::CPdfMatrix& matrix,
                                double lineWidth);

    // (left, top, right, bottom), top being the greater y.
    Quillon::CPdfRect Calculate();

private:
    void AddPoint(double x, double y);
    void AddPoint(const Quillon::CPdfPoint& point) { AddPoint(point.X, point.Y); }

    const Quillon::IPathConstruction* m_path;
    Quillon::CPdfMatrix m_matrix;
    double m_lineWidth;
    Quillon::CPdfRect m_rect;
    bool m_hasPoint = false;
};

// Whether a painting code strokes the path (S, s, B, B*, b, b*).
bool IsStrokingPainting(int painting) noexcept;

} // namespace HighlevelContent
