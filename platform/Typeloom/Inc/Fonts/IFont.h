// An outside font: a font program opened by the font services.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <array>
#include <cstdint>

namespace Fonts {

// The check error of a font program that cannot be read, or of a glyph it lacks.
extern const Tsl::CError ERR_FONT_INVALID;

struct CSize {
    // Every field alike.
    bool operator==(const CSize&) const = default;
    std::int32_t cx = 0;
    std::int32_t cy = 0;
};
struct CPoint {
    // Every field alike.
    bool operator==(const CPoint&) const = default;
    std::int32_t x = 0;
    std::int32_t y = 0;
};
struct CRect {
    // Every field alike.
    bool operator==(const CRect&) const = default;
    std::int32_t left = 0;
    std::int32_t top = 0;
    std::int32_t right = 0;
    std::int32_t bottom = 0;
};

// Metrics of one glyph, in font units.
struct CGlyphMetrics {
    // Every field alike.
    bool operator==(const CGlyphMetrics&) const = default;
    std::int32_t unitsPerEm = 1;
    CSize boxSize;            // size of the glyph's box; a null size is an empty glyph
    CPoint horizontalBearing; // left and top of the box from the horizontal origin
    CPoint verticalBearing;   // left and top of the box from the vertical origin
    std::int32_t horizontalAdvance = 0;
    std::int32_t verticalAdvance = 0;
    std::int32_t leftSideBearing = 0;
    std::int32_t topSideBearing = 0;
    std::int16_t reserved = 0;
};

// Font-wide metrics, in font units.
struct CFontMetrics {
    // Every field alike.
    bool operator==(const CFontMetrics&) const = default;
    std::int32_t weight = 0;      // 100 to 900, 400 regular, 700 bold
    double italicAngle = 0.0;     // degrees, counter-clockwise from the vertical
    std::int32_t glyphCount = 0;
    std::int32_t unitsPerEm = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0; // negative below the baseline
    std::int32_t lineGap = 0;
    std::int32_t capHeight = 0; // the top of H where the program gives no cap height
    std::int32_t xHeight = 0;   // the top of x where the program gives no x-height
    std::int32_t averageWidth = 0;
    std::int32_t maxAdvanceWidth = 0;
    std::int32_t underlinePosition = 0;
    std::int32_t underlineThickness = 0;
    CRect fontBox; // left, top (the highest y), right, bottom (the lowest y)
    std::int32_t strikeoutPosition = 0;
    std::int32_t strikeoutSize = 0;
    std::int32_t fixedPitch = 0; // 1 for a font whose glyphs all have one advance
    std::int32_t serif = 0;      // 1 for a serif design: the program's word, else its standard font's class
    std::int32_t script = 0;     // 1 for a script design, told alike
    CPoint subscriptSize;
    std::int32_t subscriptOffset = 0;
    CPoint superscriptSize;
    std::int32_t superscriptOffset = 0;
    std::int32_t flags = 0;    // font-descriptor flags the font implies (fixed pitch 1, symbolic 4, ...)
    std::int32_t reserved = 0;
    std::int32_t firstReserved = -1;
    std::int32_t secondReserved = -1;
    std::int32_t stemV = 0; // dominant vertical stem width (StdVW); 0 when the program gives none
    std::int32_t stemH = 0; // dominant horizontal stem width (StdHW); 0 when the program gives none
};

// Kinds of a font's program data (IFontData::GetDataKind).
enum TFontDataKind : int {
    FDK_TRUETYPE = 0, // TrueType outlines: written with a /CIDToGIDMap
    FDK_CFF = 1,      // CFF outlines, bare or in OpenType: a CIDFontType0 when embedded
    FDK_TYPE1 = 2,    // a Type 1 program
};

// Face-wide numbers and flags, in font units: what IFont::GetFaceMetrics fills. The record
// starts as the initialiser leaves it; a font fills what it knows.
struct CFaceMetrics {
    // Every field alike.
    bool operator==(const CFaceMetrics&) const = default;
    std::int32_t faceFlags = 0; // FFF_... bits
    std::int32_t weight = 400;
    double italicAngle = 0.0; // degrees, counter-clockwise from the vertical
    std::int32_t unitsPerEm = 1000;
    std::int32_t capHeight = 0;
    std::int32_t xHeight = 0;
    std::int32_t lineGap = 0;
    std::int32_t ascent = 0;
    std::int32_t descent = 0; // negative below the baseline
    CRect fontBox;
};

// Face flags of CFaceMetrics.
enum TFaceFlags : std::int32_t {
    FFF_FIXED_PITCH = 0x1,
    FFF_ITALIC = 0x8000,
    FFF_BOLD = 0x20000,
    FFF_EMBEDDING_RESTRICTED = 0x200000, // the licence forbids embedding
    FFF_BITMAP_EMBEDDING_ONLY = 0x400000, // only bitmaps may be embedded
    FFF_NO_EMBEDDING = 0x600000,
};

// Kinds of font (IFont::GetFontKind).
enum TFontKind : int {
    FK_TRUETYPE = 0,   // a TrueType or OpenType program with TrueType outlines
    FK_STANDARD = 1,   // a standard font whose program is never embedded
    FK_TYPE1 = 2,      // a Type 1 program
    FK_OPENTYPE = 3,   // an OpenType program with CFF outlines
    FK_OTHER = 4,      // any other program the services read
};

// The table tag of four characters, as it stands in a program's table directory.
constexpr std::uint32_t MakeTableTag(const char (&tag)[5]) noexcept
{
    return (std::uint32_t(static_cast<unsigned char>(tag[0])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(tag[1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(tag[2])) << 8) | std::uint32_t(static_cast<unsigned char>(tag[3]));
}

// Font types (IFont::GetFontType).
enum TFontType : int {
    FT_OUTLINE = 0, // TrueType or OpenType: any encoding
    FT_TYPE1 = 1,   // Type 1: single-byte encodings only
};

class IFontData : public virtual Tsl::IObject {
public:
    virtual std::size_t GetSize() const = 0;
    virtual const unsigned char* GetBytes() const = 0;
    // The format the program is in, as the face reports it ("TrueType", "Type 1", "CFF").
    virtual Tsl::CString GetFormat() const = 0;
    virtual int GetDataKind() const = 0;
    // The table of an OpenType or TrueType program by its tag (MakeTableTag), or the whole
    // program for the tag 0; false, with the table emptied, when the program has none.
    virtual bool GetTable(std::uint32_t tag, Tsl::CArray<unsigned char>& table) const;

protected:
    ~IFontData() override = default;
};

class IFont : public virtual Tsl::IObject {
public:
    virtual Tsl::CUnicodeString GetPostScriptName() = 0;
    virtual Tsl::CUnicodeString GetFamilyName() = 0;
    // Bold 1 + italic 2.
    virtual int GetStyle() = 0;
    virtual int GetGlyphCount() = 0;
    // The full name in a language (0x409 English); the family name when the font has none.
    virtual Tsl::CUnicodeString GetName(int language) = 0;
    virtual int GetUnitsPerEm() = 0;
    virtual void GetFontMetrics(CFontMetrics& metrics) = 0;
    virtual bool HasVerticalMetrics() = 0;
    // The glyph's name, empty when the font has no glyph names.
    virtual Tsl::CString GetGlyphName(int glyph) = 0;
    // The glyph of a name, -1 when there is none.
    virtual int GetGlyphIndexByName(const Tsl::CString& name) = 0;
    // The glyph names of the program's own encoding by code (empty where a code has none):
    // the encoding a Type 1 or CFF program carries. False, with every name empty, for a
    // program that has none (TrueType, CID-keyed CFF).
    virtual bool GetBuiltInEncoding(std::array<Tsl::CString, 256>& names);
    virtual int GetFontType() = 0;
    // Whether the font maps the character to a glyph other than 0.
    virtual bool HasCharacter(char16_t character) = 0;
    // The glyph of a character, -1 when the font has none; `flags` is 0.
    virtual int GetGlyphIndex(char16_t character, int flags) = 0;
    // Fills the record; a check error for a glyph the font lacks or cannot read.
    virtual void GetGlyphMetrics(int glyph, CGlyphMetrics& metrics) = 0;
    // The glyph of a full Unicode value, -1 when there is none.
    virtual int GetGlyphIndexForCodePoint(char32_t codePoint) = 0;
    // The program, or null when the font has none that can be embedded.
    virtual Tsl::CPtr<IFontData> GetFontData() = 0;
    // The kind of font (TFontKind); by default from the font type and the program's data.
    virtual int GetFontKind();
    // Fills the face record; by default from GetFontMetrics, with no embedding flags.
    virtual void GetFaceMetrics(CFaceMetrics& metrics);
    // The CID of a glyph in a CID-keyed program's charset; the glyph index itself in any
    // other program, -1 for a glyph the font does not have.
    virtual int GetGlyphCID(int glyph);
    // The character collection of a CID-keyed program (the ROS of its CFF top dictionary):
    // false, with the outputs unchanged, for any other program.
    virtual bool GetCIDCollection(Tsl::CString& registry, Tsl::CString& ordering, int& supplement);

protected:
    ~IFont() override = default;
};

} // namespace Fonts
