// What every outside font and font program answers unless it knows better: its kind, its
// face record, and the tables of an OpenType or TrueType program.
#include "Fonts/IFont.h"

#include <cstring>

namespace Fonts {
namespace {

// Reads big-endian byte by byte, so p needs no alignment, but four bytes have to be readable: 00
// 01 00 00 gives 0x00010000.
std::uint32_t ReadU32(const unsigned char* p) noexcept
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

std::uint16_t ReadU16(const unsigned char* p) noexcept
{
    return static_cast<std::uint16_t>((p[0] << 8) | p[1]);
}

} // namespace

// Tag 0 asks for the whole program. The table is emptied first, so it is empty whenever the answer
// is false.
bool IFontData::GetTable(std::uint32_t tag, Tsl::CArray<unsigned char>& table) const
{
    table.RemoveAll();
    const unsigned char* bytes = GetBytes();
    const std::size_t size = GetSize();
    if (!bytes)
        return false;
    if (tag == 0) {
        table.SetSize(size);
        if (size)
            std::memcpy(table.GetData(), bytes, size);
        return true;
    }
    // The table directory of an sfnt: version, table count, then 16-byte records.
    if (size < 12)
        return false;
    const std::uint32_t count = ReadU16(bytes + 4);
    // The whole directory has to fit before a record is read: 10 tables need 12 + 160 = 172 bytes.
    if (12 + std::size_t(count) * 16 > size)
        return false;
    for (std::uint32_t i = 0; i < count; ++i) {
        const unsigned char* record = bytes + 12 + i * 16;
        if (ReadU32(record) != tag)
            continue;
        const std::size_t offset = ReadU32(record + 8);
        const std::size_t length = ReadU32(record + 12);
        // The length is compared with what is left after the offset, so no sum can overflow: in
        // 1000 bytes, offset 900 leaves 100, and a length of 200 is refused.
        if (offset > size || length > size - offset)
            return false;
        table.SetSize(length);
        if (length)
            std::memcpy(table.GetData(), bytes + offset, length);
        return true;
    }
    return false;
}

// Clears all 256 names, so none of the caller's earlier ones remain, and answers that there is no
// encoding.
bool IFont::GetBuiltInEncoding(std::array<Tsl::CString, 256>& names)
{
    for (Tsl::CString& name : names)
        name = Tsl::CString();
    return false;
}

// The font type decides first and needs no data; otherwise the kind of the program does, a CFF
// program counting as OpenType.
int IFont::GetFontKind()
{
    if (GetFontType() == FT_TYPE1)
        return FK_TYPE1;
    Tsl::CPtr<IFontData> data = GetFontData();
    if (!data)
        return FK_OTHER;
    switch (data->GetDataKind()) {
    case FDK_TRUETYPE:
        return FK_TRUETYPE;
    case FDK_CFF:
        return FK_OPENTYPE;
    case FDK_TYPE1:
        return FK_TYPE1;
    default:
        return FK_OTHER;
    }
}

// By default a glyph's CID is its own index, and -1 outside the font's range.
int IFont::GetGlyphCID(int glyph)
{
    return glyph >= 0 && glyph < GetGlyphCount() ? glyph : -1;
}

bool IFont::GetCIDCollection(Tsl::CString&, Tsl::CString&, int&)
{
    return false;
}

// Flags are only added to metrics.faceFlags, so bits the caller left there stay. Bold starts at
// weight 600: 500 does not set it, 700 does.
void IFont::GetFaceMetrics(CFaceMetrics& metrics)
{
    CFontMetrics font;
    GetFontMetrics(font);
    metrics.weight = font.weight;
    metrics.italicAngle = font.italicAngle;
    metrics.unitsPerEm = font.unitsPerEm;
    metrics.capHeight = font.capHeight;
    metrics.xHeight = font.xHeight;
    metrics.lineGap = font.lineGap;
    metrics.ascent = font.ascent;
    metrics.descent = font.descent;
    metrics.fontBox = font.fontBox;
    if (font.fixedPitch)
        metrics.faceFlags |= FFF_FIXED_PITCH;
    if (font.flags & 64)
        metrics.faceFlags |= FFF_ITALIC;
    if (font.weight >= 600)
        metrics.faceFlags |= FFF_BOLD;
}

} // namespace Fonts
