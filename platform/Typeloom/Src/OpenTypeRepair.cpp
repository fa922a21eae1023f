/*
 * Checks the table directory of an OpenType program held in memory and gives back a program whose
 * directory fits its data. RepairOpenType reads the records into a list, dropping or shortening
 * those that do not fit, and notes any departure in one flag. If nothing departed, the caller gets
 * a plain copy; otherwise the kept tables are laid out anew with fresh padding, search fields and
 * checksums. A program that lacks the tables needed for glyphs ends in a check error.
 */
#include "OpenTypeRepair.h"

#include "Fonts/IFont.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Typeloom {
namespace {

constexpr std::size_t HeaderSize = 12;
constexpr std::size_t RecordSize = 16;
constexpr std::uint32_t ChecksumMagic = 0xB1B0AFBA;
// Byte places within the head and maxp tables. The minimum sizes cover every read and write made
// at these places.
constexpr std::size_t HeadAdjustmentAt = 8;
constexpr std::size_t HeadLocaFormatAt = 50;
constexpr std::size_t HeadMinimumSize = 54;
constexpr std::size_t MaxpGlyphCountAt = 4;
constexpr std::size_t MaxpMinimumSize = 6;

// Takes exactly four characters, so a shorter tag carries its space, as in "CFF ".
constexpr std::uint32_t Tag(const char (&tag)[5]) { return Fonts::MakeTableTag(tag); }

std::uint32_t Read32(const unsigned char* at)
{
    return (std::uint32_t(at[0]) << 24) | (std::uint32_t(at[1]) << 16) | (std::uint32_t(at[2]) << 8) | at[3];
}

std::uint16_t Read16(const unsigned char* at) { return static_cast<std::uint16_t>((at[0] << 8) | at[1]); }

void Put32(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 24);
    at[1] = static_cast<unsigned char>(value >> 16);
    at[2] = static_cast<unsigned char>(value >> 8);
    at[3] = static_cast<unsigned char>(value);
}

void Put16(unsigned char* at, std::uint32_t value)
{
    at[0] = static_cast<unsigned char>(value >> 8);
    at[1] = static_cast<unsigned char>(value);
}

// The sum of the big-endian 32-bit words of the bytes, the last one padded with zeros.
std::uint32_t Checksum(const unsigned char* bytes, std::size_t length)
{
    // The sum wraps modulo 2^32, which the head adjustment relies on. Six bytes count as two
    // words, the second ending in two zero bytes.
    std::uint32_t sum = 0;
    for (std::size_t at = 0; at < length; at += 4) {
        unsigned char word[4] = {};
        std::copy(bytes + at, bytes + std::min(length, at + 4), word);
        sum += Read32(word);
    }
    return sum;
}

[[noreturn]] void CannotRepair(const char16_t* what) { Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, what); }

struct CTableRecord {
    std::uint32_t tag = 0;
    std::size_t offset = 0;
    std::size_t length = 0;
};

// The pointer leads into the vector, so it holds only until the vector grows or is sorted.
const CTableRecord* FindTable(const std::vector<CTableRecord>& tables, std::uint32_t tag)
{
    const auto found =
        std::find_if(tables.begin(), tables.end(), [tag](const CTableRecord& table) { return table.tag == tag; });
    return found == tables.end() ? nullptr : &*found;
}

Tsl::CArray<unsigned char> Copy(const unsigned char* bytes, std::size_t size)
{
    Tsl::CArray<unsigned char> copy;
    copy.SetSize(size);
    std::copy(bytes, bytes + size, copy.GetData());
    return copy;
}

} // namespace

bool IsOpenTypeProgram(const unsigned char* bytes, std::size_t size)
{
    if (size < HeaderSize)
        return false;
    const std::uint32_t version = Read32(bytes);
    return version == 0x00010000 || version == Tag("true") || version == Tag("OTTO");
}

Tsl::CArray<unsigned char> RepairOpenType(const unsigned char* bytes, std::size_t size,
                                          const Tsl::CArray<std::pair<int, int>>* glyphMap)
{
    // Also ensures at least HeaderSize bytes, so the subtraction below cannot wrap.
    if (!IsOpenTypeProgram(bytes, size))
        CannotRepair(u"no OpenType program");
    const std::size_t declared = Read16(bytes + 4);
    // The records the data holds; tables may start where a cut directory would end.
    const std::size_t records = std::min(declared, (size - HeaderSize) / RecordSize);
    const std::size_t directoryEnd = HeaderSize + RecordSize * records;
    bool sound = records == declared && records > 0;
    std::vector<CTableRecord> tables;
    for (std::size_t i = 0; i < records; ++i) {
        const unsigned char* record = bytes + HeaderSize + RecordSize * i;
        // The stored checksum, at record + 4, is passed over: a wrong one alone does not cause a
        // rebuild.
        CTableRecord table{Read32(record), Read32(record + 8), Read32(record + 12)};
        // Of records with the same tag the first one kept wins. The test of the offset against the
        // size also keeps the subtraction below from wrapping.
        if (table.offset < directoryEnd || table.offset >= size || table.length == 0 || FindTable(tables, table.tag)) {
            sound = false;
            continue;
        }
        if (table.length > size - table.offset) {
            sound = false;
            table.length = size - table.offset;
        }
        tables.push_back(table);
    }
    const CTableRecord* head = FindTable(tables, Tag("head"));
    const CTableRecord* maxp = FindTable(tables, Tag("maxp"));
    const CTableRecord* glyf = FindTable(tables, Tag("glyf"));
    const CTableRecord* loca = FindTable(tables, Tag("loca"));
    const bool outlines = (glyf && loca) || FindTable(tables, Tag("CFF ")) || FindTable(tables, Tag("CFF2"));
    // Tested on the lengths after shortening, so the fixed places read and written below lie
    // within the data.
    if (!head || head->length < HeadMinimumSize || !maxp || maxp->length < MaxpMinimumSize || !outlines)
        CannotRepair(u"a program without the tables of its glyphs");

    // The glyphs the map names, where the glyph count leaves some out and the location
    // table holds more.
    std::uint32_t glyphCount = Read16(bytes + maxp->offset + MaxpGlyphCountAt);
    if (glyphMap && glyphMap->GetSize() != 0 && glyf && loca) {
        int highest = 0;
        for (const auto& pair : *glyphMap)
            highest = std::max(highest, pair.second);
        // A zero format means two-byte entries, any other value four-byte ones.
        const bool longOffsets = Read16(bytes + head->offset + HeadLocaFormatAt) != 0;
        const std::size_t located = loca->length / (longOffsets ? 4 : 2);
        // The location table has one entry more than there are glyphs, and the count must fit 16
        // bits. With 2004 bytes of four-byte entries, 501 are located and 500 glyphs held; if maxp
        // says 300 and the map names glyph 420, the count becomes 500.
        const std::size_t held = std::min<std::size_t>(located > 0 ? located - 1 : 0, 0xFFFF);
        if (glyphCount <= static_cast<std::uint32_t>(highest) && held > glyphCount) {
            glyphCount = static_cast<std::uint32_t>(held);
            sound = false;
        }
    }
    if (sound)
        return Copy(bytes, size);

    // Directory records go in tag order. The pointers found above lead to other records after
    // this, so they are not used again.
    std::sort(tables.begin(), tables.end(),
              [](const CTableRecord& a, const CTableRecord& b) { return a.tag < b.tag; });
    const std::size_t count = tables.size();
    std::size_t total = HeaderSize + RecordSize * count;
    for (const CTableRecord& table : tables)
        total += (table.length + 3) & ~std::size_t{3};
    // Zero-filled, so the padding after each table needs no writing.
    std::vector<unsigned char> out(total, 0);
    Put32(out.data(), Read32(bytes));
    std::uint32_t selector = 0;
    // Finds the largest power of two not above the count. Ten tables give selector 3, search range
    // 128 and a remainder of 160 - 128 = 32.
    while ((std::size_t{2} << selector) <= count)
        ++selector;
    const std::uint32_t searchRange = (1u << selector) * RecordSize;
    Put16(out.data() + 4, static_cast<std::uint32_t>(count));
    Put16(out.data() + 6, searchRange);
    Put16(out.data() + 8, selector);
    Put16(out.data() + 10, static_cast<std::uint32_t>(count * RecordSize - searchRange));
    std::size_t at = HeaderSize + RecordSize * count;
    std::size_t headAt = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const CTableRecord& table = tables[i];
        unsigned char* copy = out.data() + at;
        std::copy(bytes + table.offset, bytes + table.offset + table.length, copy);
        if (table.tag == Tag("head")) {
            // The adjustment must be zero while both the table's checksum and the whole program's
            // are taken.
            Put32(copy + HeadAdjustmentAt, 0);
            headAt = at;
        } else if (table.tag == Tag("maxp")) {
            Put16(copy + MaxpGlyphCountAt, glyphCount);
        }
        unsigned char* record = out.data() + HeaderSize + RecordSize * i;
        Put32(record, table.tag);
        Put32(record + 4, Checksum(copy, table.length));
        Put32(record + 8, static_cast<std::uint32_t>(at));
        Put32(record + 12, static_cast<std::uint32_t>(table.length));
        at += (table.length + 3) & ~std::size_t{3};
    }
    // Comes last, once every other byte is in place: the words of the finished program then add up
    // to ChecksumMagic. The head table was required above, so headAt has been set.
    Put32(out.data() + headAt + HeadAdjustmentAt, ChecksumMagic - Checksum(out.data(), out.size()));
    return Copy(out.data(), out.size());
}

} // namespace Typeloom
