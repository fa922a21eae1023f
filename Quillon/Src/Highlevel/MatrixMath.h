// Matrix arithmetic of PDF matrices, for every high-level item: [a b c d e f] in PDF's
// row-vector convention, (x, y) -> (a*x + c*y + e, b*x + d*y + f); Multiply(A,
// B) applies A first.
#pragma once

#include "Quillon/TypifiedValues.h"

#include <cmath>

namespace HighlevelContent::MatrixMath {

inline Quillon::CPdfMatrix MakeMatrix(double a, double b, double c, double d, double e, double f)
{
    return Quillon::CPdfMatrix{{a, b, c, d, e, f}};
}

inline Quillon::CPdfMatrix Identity() { return MakeMatrix(1.0, 0.0, 0.0, 1.0, 0.0, 0.0); }

inline Quillon::CPdfMatrix FromArray(const double* m)
{
    return m ? MakeMatrix(m[0], m[1], m[2], m[3], m[4], m[5]) : Identity();
}

inline Quillon::CPdfMatrix Multiply(const Quillon::CPdfMatrix& first, const Quillon::CPdfMatrix& second)
{
    const double* p = first.Elements;
    const double* q = second.Elements;
    return MakeMatrix(p[0] * q[0] + p[1] * q[2], p[0] * q[1] + p[1] * q[3], p[2] * q[0] + p[3] * q[2],
                      p[2] * q[1] + p[3] * q[3], p[4] * q[0] + p[5] * q[2] + q[4], p[4] * q[1] + p[5] * q[3] + q[5]);
}

inline Quillon::CPdfPoint Apply(const Quillon::CPdfMatrix& m, double x, double y)
{
    const double* e = m.Elements;
    return Quillon::CPdfPoint{e[0] * x + e[2] * y + e[4], e[1] * x + e[3] * y + e[5]};
}

// The linear part only (a vector).
inline Quillon::CPdfPoint ApplyLinear(const Quillon::CPdfMatrix& m, double x, double y)
{
    const double* e = m.Elements;
    return Quillon::CPdfPoint{e[0] * x + e[2] * y, e[1] * x + e[3] * y};
}

inline double Determinant(const Quillon::CPdfMatrix& m) { return m.Elements[0] * m.Elements[3] - m.Elements[1] * m.Elements[2]; }

// False (and the matrix untouched) when the matrix cannot be inverted.
inline bool Invert(const Quillon::CPdfMatrix& m, Quillon::CPdfMatrix& inverse)
{
    const double det = Determinant(m);
    if (det == 0.0 || !std::isfinite(det))
        return false;
    const double* e = m.Elements;
    const double a = e[3] / det, b = -e[1] / det, c = -e[2] / det, d = e[0] / det;
    const double tx = -(e[4] * a + e[5] * c);
    const double ty = -(e[4] * b + e[5] * d);
    if (!std::isfinite(a) || !std::isfinite(b) || !std::isfinite(c) || !std::isfinite(d) || !std::isfinite(tx) ||
        !std::isfinite(ty))
        return false;
    inverse = MakeMatrix(a, b, c, d, tx, ty);
    return true;
}

inline bool NearlyEqual(double a, double b, double tolerance) { return std::abs(a - b) < tolerance || a == b; }

inline bool NearlyEqual(const Quillon::CPdfMatrix& a, const Quillon::CPdfMatrix& b, double tolerance)
{
    for (int i = 0; i < Quillon::CPdfMatrix::ElementCount; ++i)
        if (!NearlyEqual(a.Elements[i], b.Elements[i], tolerance))
            return false;
    return true;
}

} // namespace HighlevelContent::MatrixMath
