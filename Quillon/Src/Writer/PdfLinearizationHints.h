// The hint tables of a linearised file: the page offset hint table, the
// shared object hint table and, when the file has outlines of their own, the
// outline hint table, packed bit by bit as readers of linearised files expect
// them. Each header field gives the width in bits of one item of the entries
// that follow it, and the entries use exactly that width; the items of one
// kind for all entries stand together and start on a byte boundary.
//
// The tables are made twice for one file. Before the file is written only
// the counts are known, so the room of each table is reserved with lengths
// and offsets taken at their widest (32 bits); after the file is written the
// tables are made with the widths the measured values need, each padded with
// zero bits to the room it was given, so that the hint stream keeps its
// length and the offsets of its tables.
#pragma once

#include "Base/PdfTypes.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"

#include <cstdint>

namespace Quillon {

// What the tables say of one page.
struct QUILLON_API TPdfPageHint {
    // The objects of the page's own part of the file, the page object first.
    std::int32_t objects = 0;
    // The bytes of that part.
    std::int64_t length = 0;
    // The page's first content stream inside its own part, relative to the
    // page object, and its length; 0 and 0 when it has none there.
    std::int64_t contentOffset = 0;
    std::int64_t contentLength = 0;
    // Indexes in the shared object hint table of the objects the page uses
    // that other parts of the file hold; none for the first page.
    Tsl::CArray<std::int32_t> sharedIds;
};

// Everything the hint tables hold. Offsets are those a reader sees once it
// takes the hint stream out of the file.
struct QUILLON_API TPdfLinearizationHintData {
    Tsl::CArray<TPdfPageHint> pages;
    std::int64_t firstPageOffset = 0;
    // The first entries of the shared object hint table are the objects of
    // the first page's part, one each; the others are the objects that
    // several later pages use, one each, numbered from firstSharedNumber on.
    std::int32_t firstPageEntries = 0;
    std::int32_t firstSharedNumber = 0;
    std::int64_t firstSharedOffset = 0;
    // The length of every entry of the shared object hint table, in order.
    Tsl::CArray<std::int64_t> sharedLengths;
    // The outline hint table: the first object of the outlines, their
    // offset, count and length.
    bool hasOutlines = false;
    std::int32_t outlineNumber = 0;
    std::int64_t outlineOffset = 0;
    std::int32_t outlineObjects = 0;
    std::int64_t outlineLength = 0;
};

class QUILLON_API CPdfLinearizationHints {
public:
    // The room of the three tables: the page offset hint table from byte 0,
    // the shared object hint table from `sharedOffset` (the stream's S), the
    // outline hint table from `outlineOffset` (its O), and the whole data.
    struct TRoom {
        std::int64_t sharedOffset = 0;
        std::int64_t outlineOffset = 0;
        std::int64_t size = 0;
    };

    // Header fields of 32 bits hold every value of a table.
    static constexpr std::int32_t MaxFieldBits = 32;
    static constexpr std::int32_t FractionDenominator = 4;

    // The room the tables need with the counts of `data` and every length
    // and offset taken as 32 bits wide.
    static TRoom Reserve(const TPdfLinearizationHintData& data);
    // The tables with the widths the values need, each padded to its room.
    // A value beyond 32 bits, or a table beyond its room, cannot be written:
    // ERR_QUILLON_FEATURE_NOT_IMPLEMENTED.
    static void Write(const TPdfLinearizationHintData& data, const TRoom& room, CByteArray& out);
    // Bits that hold every number from 0 to the value; 0 for 0.
    static std::int32_t GetBitWidth(std::uint64_t value) noexcept;
};

} // namespace Quillon
