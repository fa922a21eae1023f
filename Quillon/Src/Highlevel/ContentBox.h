// An upright box as left, bottom, right, top: the extent of items, glyphs and
// clips while the high-level content measures them.
#pragma once

#include "Quillon/TypifiedValues.h"

#include <algorithm>

namespace HighlevelContent {

struct CContentBox {
    double Left = 0.0;
    double Bottom = 0.0;
    double Right = 0.0;
    double Top = 0.0;

    // The box of the four points: the least and greatest x and y.
    static CContentBox Of(const Quillon::CPdfQuadrilateral& quad)
    {
        CContentBox box{quad.P1.X, quad.P1.Y, quad.P1.X, quad.P1.Y};
        for (const Quillon::CPdfPoint& p : {quad.P2, quad.P3, quad.P4}) {
            box.Left = std::min(box.Left, p.X);
            box.Right = std::max(box.Right, p.X);
            box.Bottom = std::min(box.Bottom, p.Y);
            box.Top = std::max(box.Top, p.Y);
        }
        return box;
    }

    // The smallest box holding both; an empty box adds nothing, and two empty
    // boxes unite to the zero box.
    static CContentBox Unite(const CContentBox& a, const CContentBox& b)
    {
        if (a.IsEmpty() && b.IsEmpty())
            return CContentBox();
        if (a.IsEmpty())
            return b;
        if (b.IsEmpty())
            return a;
        return CContentBox{std::min(a.Left, b.Left), std::min(a.Bottom, b.Bottom), std::max(a.Right, b.Right),
                           std::max(a.Top, b.Top)};
    }

    // Only a box degenerate in both directions is empty.
    bool IsEmpty() const noexcept { return !(Left < Right) && !(Bottom < Top); }
};

} // namespace HighlevelContent
