// Readers of what the font dictionaries' arrays say, over their typed
// classes: the widths of a CIDFont's /W array as runs, the codes and glyph
// names of a /Differences array, and the one descendant of a Type 0 font.
//
// Each reader is bounded by the elements the array holds: a run is kept as
// its first and last CID, never expanded, so [0 2147483647 500] is one run
// of 2^31 CIDs read in one step. Elements of another kind are skipped, never
// an error. Readers change nothing.
#pragma once

#include "EncodingArray.h"
#include "GlyphMetricsArray.h"

#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <vector>

namespace Quillon::AutoTypified {

class ICIDFontDict;
class IType0FontDict;

// CIDs first to last (inclusive) have the width.
struct TWidthRun {
    std::int64_t first = 0;
    std::int64_t last = 0;
    double width = 0.0;
};

// The runs of a /W array: "c [w1 w2 ...]" gives one run per width, "c1 c2 w"
// one run for the range. A run that is cut short, a range whose last CID is
// before its first, a negative CID and elements of another kind are skipped
// (the reading goes on at the next integer).
QUILLON_API std::vector<TWidthRun> ReadWidthRuns(const IGlyphMetricsArray& widths);

// The width of a CID, from the last run that holds it; false when none does
// (the caller then takes the font's default width).
QUILLON_API bool FindWidth(const std::vector<TWidthRun>& runs, std::int64_t cid, double& width);

// A code of a /Differences array and the glyph name it is given.
struct TDifference {
    std::int32_t code = 0;
    Tsl::CString name;
};

// The codes and names of a /Differences array, in array order: an integer
// gives the code of the name after it, each further name takes the next
// code; names before the first integer start at code 0. Codes outside
// 0..255 give no difference (their names are passed over until the next
// integer); elements that are neither an integer nor a
// name are skipped.
QUILLON_API std::vector<TDifference> ReadDifferences(const IEncodingArray& differences);

// The descendant CIDFont of a Type 0 font: its /DescendantFonts must hold
// exactly one font dictionary; any other count, or an element that is not
// a dictionary, reads as no descendant (null). The element is wrapped as it
// stands: a direct dictionary stays direct.
QUILLON_API Tsl::CPtr<ICIDFontDict> GetDescendantFont(IType0FontDict& font);

} // namespace Quillon::AutoTypified
