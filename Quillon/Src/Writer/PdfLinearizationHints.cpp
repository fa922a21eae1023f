/*
 * Builds the hint tables of a linearized file in two passes over the same table writers. The first
 * pass, Reserve, knows only the counts and shared ids, so it writes into a scratch buffer to learn
 * how much room the tables can need and where each one starts. The second pass, Write, runs when
 * lengths and offsets are known, packs them into as few bits as their spread allows and pads each
 * table to its reserved end. Page counts, object counts, shared ids and the presence of outlines
 * must therefore stay the same between the two calls.
 */
#include "Writer/PdfLinearizationHints.h"

#include "Base/QuillonMessages.h"
#include "Tsl/Exception.h"

#include <algorithm>
#include <limits>

namespace Quillon {

namespace {

constexpr std::int32_t BitsPerByte = 8;
constexpr std::int32_t WideField = 32;
constexpr std::int32_t NarrowField = 16;
constexpr std::uint64_t MaxFieldValue = std::numeric_limits<std::uint32_t>::max();

[[noreturn]] void TooLarge()
{
    Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED,
                       Tsl::CUnicodeString::FromUtf8("hint table values beyond 32 bits"));
}

// Gate for the signed numbers of the hint data: a negative one is an internal error, one above
// 4294967295 is refused as not implemented. Differences taken from two gated values fit 32 bits
// too.
std::uint64_t Field(std::int64_t value)
{
    if (value < 0)
        TSL_INTERNAL_ERROR();
    if (static_cast<std::uint64_t>(value) > MaxFieldValue)
        TooLarge();
    return static_cast<std::uint64_t>(value);
}

// Appends numbers of any width up to 32 bits, most significant bit first.
class CBitWriter {
public:
    explicit CBitWriter(CByteArray& out) : m_out(out) {}

    void Put(std::uint64_t value, std::int32_t bits)
    {
        // At the full 32 bits the value itself is not checked, so callers must have bounded it
        // beforehand. A width of 0 accepts only the value 0 and writes nothing.
        if (bits < 0 || bits > WideField || (bits < WideField && (value >> bits) != 0))
            TSL_INTERNAL_ERROR();
        // Bits gather in m_byte and reach the output when eight are there. From an empty byte,
        // Put(5, 3) leaves 101 pending; Align then adds five zeros and the byte 0xA0 goes out.
        for (std::int32_t bit = bits - 1; bit >= 0; --bit) {
            m_byte = static_cast<std::uint8_t>((m_byte << 1) | ((value >> bit) & 1));
            if (++m_used == BitsPerByte) {
                m_out.Add(m_byte);
                m_byte = 0;
                m_used = 0;
            }
        }
    }
    // Fills the current byte with zero bits.
    void Align()
    {
        if (m_used != 0)
            Put(0, BitsPerByte - m_used);
    }
    // Counts whole bytes only, so pending bits are missing from it until Align has run. Each table
    // ends on a byte boundary, which makes the size exact between tables.
    std::int64_t GetSize() const noexcept { return static_cast<std::int64_t>(m_out.GetSize()); }

private:
    CByteArray& m_out;
    std::uint8_t m_byte = 0;
    std::int32_t m_used = 0;
};

// The least value and the bits of the greatest difference to it.
struct TRange {
    std::uint64_t least = 0;
    std::int32_t bits = 0;
};

template <class TGet> TRange RangeOf(std::size_t count, TGet get)
{
    TRange range;
    // With no values, least would otherwise keep its 64-bit starting maximum, which no field can
    // hold.
    if (count == 0)
        return range;
    std::uint64_t least = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t greatest = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint64_t value = get(i);
        least = std::min(least, value);
        greatest = std::max(greatest, value);
    }
    range.least = least;
    // The values 100, 104 and 107 give least 100 and a greatest difference of 7, so each is stored
    // in 3 bits as 0, 4 and 7.
    range.bits = CPdfLinearizationHints::GetBitWidth(greatest - least);
    return range;
}

// With `measured` false the lengths and offsets are not known yet: they are
// taken at full width and written as 0.
void WritePageTable(const TPdfLinearizationHintData& data, bool measured, CBitWriter& out)
{
    const Tsl::CArray<TPdfPageHint>& pages = data.pages;
    const std::size_t count = pages.GetSize();
    // Object counts are read in both passes, so this column has the same width in each.
    const TRange objects = RangeOf(count, [&](std::size_t i) { return Field(pages[i].objects); });
    TRange length{0, WideField};
    TRange contentOffset{0, WideField};
    TRange contentLength{0, WideField};
    if (measured) {
        length = RangeOf(count, [&](std::size_t i) { return Field(pages[i].length); });
        contentOffset = RangeOf(count, [&](std::size_t i) { return Field(pages[i].contentOffset); });
        contentLength = RangeOf(count, [&](std::size_t i) { return Field(pages[i].contentLength); });
    }
    // Share counts and ids are stored as they are, not as differences, so their widths come from
    // the greatest value: at most 3 shared ids on a page gives 2 bits for each count.
    std::uint64_t mostShared = 0;
    std::uint64_t greatestId = 0;
    for (const TPdfPageHint& page : pages) {
        mostShared = std::max<std::uint64_t>(mostShared, page.sharedIds.GetSize());
        for (const std::int32_t id : page.sharedIds)
            greatestId = std::max(greatestId, Field(id));
    }
    const std::int32_t sharedBits = CPdfLinearizationHints::GetBitWidth(mostShared);
    const std::int32_t idBits = CPdfLinearizationHints::GetBitWidth(greatestId);

    // The header is five 32-bit and eight 16-bit fields, 36 bytes in either pass, so the columns
    // after it start on a byte boundary.
    out.Put(objects.least, WideField);
    out.Put(measured ? Field(data.firstPageOffset) : 0, WideField);
    out.Put(static_cast<std::uint64_t>(objects.bits), NarrowField);
    out.Put(length.least, WideField);
    out.Put(static_cast<std::uint64_t>(length.bits), NarrowField);
    out.Put(contentOffset.least, WideField);
    out.Put(static_cast<std::uint64_t>(contentOffset.bits), NarrowField);
    out.Put(contentLength.least, WideField);
    out.Put(static_cast<std::uint64_t>(contentLength.bits), NarrowField);
    out.Put(static_cast<std::uint64_t>(sharedBits), NarrowField);
    out.Put(static_cast<std::uint64_t>(idBits), NarrowField);
    // Shared objects are not placed within their pages: no numerators.
    out.Put(0, NarrowField);
    out.Put(CPdfLinearizationHints::FractionDenominator, NarrowField);

    // Writes one value for each page, then aligns once for the whole column: ten pages at 3 bits
    // take 30 bits, padded to 4 bytes.
    const auto column = [&](std::int32_t bits, auto value) {
        for (const TPdfPageHint& page : pages)
            out.Put(value(page), bits);
        out.Align();
    };
    column(objects.bits, [&](const TPdfPageHint& page) { return Field(page.objects) - objects.least; });
    column(length.bits, [&](const TPdfPageHint& page) { return measured ? Field(page.length) - length.least : 0; });
    column(sharedBits, [&](const TPdfPageHint& page) { return static_cast<std::uint64_t>(page.sharedIds.GetSize()); });
    // The ids of all pages run on without padding between pages; only the counts in the column
    // before tell where one page's ids end.
    for (const TPdfPageHint& page : pages) {
        for (const std::int32_t id : page.sharedIds)
            out.Put(Field(id), idBits);
    }
    out.Align();
    column(contentOffset.bits, [&](const TPdfPageHint& page) {
        return measured ? Field(page.contentOffset) - contentOffset.least : 0;
    });
    column(contentLength.bits, [&](const TPdfPageHint& page) {
        return measured ? Field(page.contentLength) - contentLength.least : 0;
    });
}

void WriteSharedTable(const TPdfLinearizationHintData& data, bool measured, CBitWriter& out)
{
    const Tsl::CArray<std::int64_t>& lengths = data.sharedLengths;
    const std::size_t count = lengths.GetSize();
    if (data.firstPageEntries < 0 || static_cast<std::size_t>(data.firstPageEntries) > count)
        TSL_INTERNAL_ERROR();
    TRange length{0, WideField};
    if (measured)
        length = RangeOf(count, [&](std::size_t i) { return Field(lengths[i]); });
    // Entries from firstPageEntries on lie outside the first page's part. When there are none, as
    // with 4 entries of which 4 are the first page's, the number and offset are written as 0.
    const bool hasShared = static_cast<std::size_t>(data.firstPageEntries) < count;
    out.Put(measured && hasShared ? Field(data.firstSharedNumber) : 0, WideField);
    out.Put(measured && hasShared ? Field(data.firstSharedOffset) : 0, WideField);
    out.Put(Field(data.firstPageEntries), WideField);
    out.Put(Field(static_cast<std::int64_t>(count)), WideField);
    // Every group is one object: no bits for the count of its objects.
    out.Put(0, NarrowField);
    out.Put(length.least, WideField);
    out.Put(static_cast<std::uint64_t>(length.bits), NarrowField);
    for (const std::int64_t entry : lengths)
        out.Put(measured ? Field(entry) - length.least : 0, length.bits);
    out.Align();
    // No group carries an MD5 signature.
    for (std::size_t i = 0; i < count; ++i)
        out.Put(0, 1);
    // The flags take one bit for each entry, so 9 entries fill 2 bytes.
    out.Align();
}

// Four 32-bit fields, so this table takes 16 bytes in both passes and needs no alignment.
void WriteOutlineTable(const TPdfLinearizationHintData& data, bool measured, CBitWriter& out)
{
    out.Put(measured ? Field(data.outlineNumber) : 0, WideField);
    out.Put(measured ? Field(data.outlineOffset) : 0, WideField);
    out.Put(Field(data.outlineObjects), WideField);
    out.Put(measured ? Field(data.outlineLength) : 0, WideField);
}

// Pads the data to the end of a table's room.
void PadTo(CBitWriter& out, std::int64_t end)
{
    // A table that outgrew its room would shift those after it away from the offsets already
    // reserved, so it is refused.
    if (out.GetSize() > end)
        TooLarge();
    while (out.GetSize() < end)
        out.Put(0, BitsPerByte);
}

} // namespace

// Gives 0 for 0, 1 for 1, 3 for 7 and 4 for 8. A column whose values are all equal thus takes no
// bits at all.
std::int32_t CPdfLinearizationHints::GetBitWidth(std::uint64_t value) noexcept
{
    std::int32_t bits = 0;
    for (; value != 0; value >>= 1)
        ++bits;
    return bits;
}

// The room is an upper bound, because no measured column can be wider than the 32 bits taken here.
// Without outlines, outlineOffset equals size.
CPdfLinearizationHints::TRoom CPdfLinearizationHints::Reserve(const TPdfLinearizationHintData& data)
{
    CByteArray scratch;
    CBitWriter out(scratch);
    TRoom room;
    WritePageTable(data, false, out);
    room.sharedOffset = out.GetSize();
    WriteSharedTable(data, false, out);
    room.outlineOffset = out.GetSize();
    if (data.hasOutlines)
        WriteOutlineTable(data, false, out);
    room.size = out.GetSize();
    return room;
}

// Replaces what bytes held and ends with exactly room.size bytes. The room must come from Reserve
// on the same data; a refusal midway leaves bytes partly filled.
void CPdfLinearizationHints::Write(const TPdfLinearizationHintData& data, const TRoom& room, CByteArray& bytes)
{
    bytes.RemoveAll();
    bytes.Reserve(static_cast<std::size_t>(room.size));
    CBitWriter out(bytes);
    WritePageTable(data, true, out);
    PadTo(out, room.sharedOffset);
    WriteSharedTable(data, true, out);
    PadTo(out, room.outlineOffset);
    if (data.hasOutlines)
        WriteOutlineTable(data, true, out);
    PadTo(out, room.size);
}

} // namespace Quillon
