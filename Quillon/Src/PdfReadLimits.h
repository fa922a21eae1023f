// The limits of reading one file.
//
// Every reader (and every parser it makes) takes its limits from one record,
// so that a host can tighten them per document and nothing depends on
// process-wide counters.
#pragma once

namespace Quillon {

struct CPdfReadLimits {
    // Arrays and dictionaries nested deeper than this are damage: no real
    // file comes near it, and it keeps the recursive parser far from the end
    // of its stack.
    static constexpr int DefaultMaxNestingDepth = 512;

    int maxNestingDepth = DefaultMaxNestingDepth;
};

} // namespace Quillon
