// The limits of reading one file.
//
// Every reader (and every parser it makes) takes its limits from one record,
// so that a host can tighten them per document and nothing depends on
// process-wide counters.
#pragma once

#include <cstdint>

namespace Quillon {

struct CPdfReadLimits {
    // Arrays and dictionaries nested deeper than this are damage: no real
    // file comes near it, and it keeps the recursive parser far from the end
    // of its stack.
    static constexpr int DefaultMaxNestingDepth = 512;
    // The decoded rows of one cross-reference stream, and the decoded data
    // of one object stream that a repair looks into. Ten million objects
    // take about 70 MB of rows; more than this is a decompression bomb.
    static constexpr std::int64_t DefaultMaxStructureStreamBytes = 256 * 1024 * 1024;
    // The decoded data of a stream read as a string value (an annotation's
    // rich text): more than this is no string of any real file.
    static constexpr std::int64_t DefaultMaxStringStreamBytes = 16 * 1024 * 1024;
    // Objects in one object stream: its /N is read before any data.
    static constexpr std::int64_t DefaultMaxObjectsInObjectStream = 1000000;
    // Rows of cross-reference data of one file, all sections together, and
    // the objects a repair takes from object streams. Each costs the reader
    // a record, while a compressed stream needs less than a byte of the file
    // for one: without a bound a file of a few kilobytes claims billions.
    // Readers of the format have long stopped at 2^23 - 1 objects.
    static constexpr std::int64_t DefaultMaxXrefRows = std::int64_t{1} << 23;
    // Loads of objects that wait on one another: a stream's /Length or an
    // object stream held in another object each load one more object while
    // the first is being read. A file can chain them without end; beyond this
    // depth the innermost load is taken as damage. Counted per thread, since
    // it guards the thread's stack.
    static constexpr int MaxNestedObjectLoads = 64;
    // Decoded object-stream data held in memory per document while the
    // objects of the streams are read (the stream read last is always held).
    static constexpr std::int64_t MaxHeldObjectStreamBytes = 64 * 1024 * 1024;

    int maxNestingDepth = DefaultMaxNestingDepth;
    std::int64_t maxStructureStreamBytes = DefaultMaxStructureStreamBytes;
    std::int64_t maxObjectsInObjectStream = DefaultMaxObjectsInObjectStream;
    std::int64_t maxXrefRows = DefaultMaxXrefRows;
};

} // namespace Quillon
