// The standard fonts, answered from a table the build makes of FreeType's own
// answers for the installed programs (Tools/MakeStandardFontTable.cpp): a
// page in the standard fonts is measured without FreeType parsing a Type 1
// program and its AFM file in every process, nor FreeType being loaded. The
// table serves a program only while its files are the ones the table was made
// of (their sizes and times of change); the program itself is opened only when
// a caller asks for its data, to draw or embed it.
#pragma once

#include "Fonts/IFont.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <sys/stat.h>

namespace Typeloom {

// A file as the table saw it: its size and time of change; a size of -1 for a
// file that did not exist.
struct CStandardFileStamp {
    std::int64_t size = -1;
    std::int64_t seconds = 0;
    std::int64_t nanoseconds = 0;
};

inline bool operator==(const CStandardFileStamp& a, const CStandardFileStamp& b)
{
    return a.size == b.size && (a.size < 0 || (a.seconds == b.seconds && a.nanoseconds == b.nanoseconds));
}

// The stamp of the file at the path; a size of -1 when there is no such file.
inline CStandardFileStamp ReadFileStamp(const std::string& path)
{
    CStandardFileStamp stamp;
    struct stat status = {};
    if (stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode)) {
        stamp.size = static_cast<std::int64_t>(status.st_size);
        stamp.seconds = static_cast<std::int64_t>(status.st_mtim.tv_sec);
        stamp.nanoseconds = static_cast<std::int64_t>(status.st_mtim.tv_nsec);
    }
    return stamp;
}

// One glyph's metrics in font units (IFont::GetGlyphMetrics), `readable` 0
// for a glyph whose outline FreeType cannot load.
struct CStandardGlyph {
    std::int16_t width, height;
    std::int16_t horizontalX, horizontalY; // the horizontal bearing
    std::int16_t verticalX, verticalY;     // the vertical bearing
    std::int16_t horizontalAdvance, verticalAdvance;
    std::int16_t readable;
};

// A character the font maps, with its glyph (IFont::GetGlyphIndexForCodePoint).
struct CStandardCodePoint {
    std::uint32_t codePoint;
    std::uint16_t glyph;
};

// What IFont::GetFontMetrics gives of a Type 1 program; the rest of the record
// it leaves as the caller filled it.
struct CStandardFaceNumbers {
    std::int32_t weight;
    double italicAngle;
    std::int32_t glyphCount;
    std::int32_t unitsPerEm;
    std::int32_t ascent;
    std::int32_t descent;
    std::int32_t lineGap;
    std::int32_t capHeight; // given where the caller's record has none (0 or less)
    std::int32_t xHeight;   // likewise
    std::int32_t maxAdvanceWidth;
    std::int32_t underlinePosition;
    std::int32_t underlineThickness;
    std::int32_t boxLeft, boxTop, boxRight, boxBottom;
    std::int32_t fixedPitch;
    std::int32_t stemV;
    std::int32_t stemH;
    std::int32_t flags;
    std::int32_t serif;
    std::int32_t script;
};

// The record's metrics as a Type 1 face gives them.
inline void ApplyStandardFaceNumbers(const CStandardFaceNumbers& numbers, Fonts::CFontMetrics& metrics)
{
    metrics.glyphCount = numbers.glyphCount;
    metrics.unitsPerEm = numbers.unitsPerEm;
    metrics.ascent = numbers.ascent;
    metrics.descent = numbers.descent;
    metrics.lineGap = numbers.lineGap;
    metrics.fontBox = {numbers.boxLeft, numbers.boxTop, numbers.boxRight, numbers.boxBottom};
    metrics.maxAdvanceWidth = numbers.maxAdvanceWidth;
    metrics.underlinePosition = numbers.underlinePosition;
    metrics.underlineThickness = numbers.underlineThickness;
    metrics.weight = numbers.weight;
    metrics.fixedPitch = numbers.fixedPitch;
    metrics.italicAngle = numbers.italicAngle;
    if (metrics.capHeight <= 0)
        metrics.capHeight = numbers.capHeight;
    if (metrics.xHeight <= 0)
        metrics.xHeight = numbers.xHeight;
    metrics.stemV = numbers.stemV;
    metrics.stemH = numbers.stemH;
    metrics.serif = numbers.serif;
    metrics.script = numbers.script;
    metrics.flags = numbers.flags;
}

// One standard program: what its face answers, and the files it was read from.
struct CStandardFontRecord {
    const char* file; // the file name without its extension (".t1", ".afm")
    CStandardFileStamp program;
    CStandardFileStamp metrics;
    const char* postScriptName;
    const char* familyName;
    const char* fullName; // the name in every language: a Type 1 program has one
    std::int32_t style;
    std::int32_t fontType;
    bool verticalMetrics;
    CStandardFaceNumbers numbers;
    std::int32_t faceFlags;               // the face flags the program adds to those of its metrics
    const CStandardGlyph* glyphs;         // numbers.glyphCount of them
    bool glyphNames;                      // whether the program names its glyphs
    const char* names;                    // the glyphs' names, each ended by a zero
    const std::uint32_t* nameStarts;      // where each glyph's name starts in `names`
    const std::uint16_t* glyphsByName;    // the first glyph of each name, in the order of the names
    std::int32_t namedGlyphCount;         // how many of them
    const CStandardCodePoint* codePoints; // in the order of the code points
    std::int32_t codePointCount;
    bool encoding;                       // whether the program has an encoding of its own
    const std::uint16_t* encodingGlyphs; // its glyph by code, 0 for none (256 of them)
};

// The table the build made: the records of the programs it found.
extern const CStandardFontRecord StandardFontRecords[];
extern const std::size_t StandardFontRecordCount;

// The record of the program at the path (without its extension) while its files
// are those the table was made of; null otherwise.
const CStandardFontRecord* FindStandardFontRecord(const std::string& path);

class CStandardFont : public Fonts::IFont {
public:
    // `path` names the program's files, without their extensions.
    CStandardFont(const CStandardFontRecord& record, std::string path);

    Tsl::CUnicodeString GetPostScriptName() override;
    Tsl::CUnicodeString GetFamilyName() override;
    int GetStyle() override;
    int GetGlyphCount() override;
    Tsl::CUnicodeString GetName(int language) override;
    int GetUnitsPerEm() override;
    void GetFontMetrics(Fonts::CFontMetrics& metrics) override;
    bool HasVerticalMetrics() override;
    Tsl::CString GetGlyphName(int glyph) override;
    int GetGlyphIndexByName(const Tsl::CString& name) override;
    bool GetBuiltInEncoding(std::array<Tsl::CString, 256>& names) override;
    int GetFontType() override;
    bool HasCharacter(char16_t character) override;
    int GetGlyphIndex(char16_t character, int flags) override;
    void GetGlyphMetrics(int glyph, Fonts::CGlyphMetrics& metrics) override;
    int GetGlyphIndexForCodePoint(char32_t codePoint) override;
    Tsl::CPtr<Fonts::IFontData> GetFontData() override;
    void GetFaceMetrics(Fonts::CFaceMetrics& metrics) override;

protected:
    ~CStandardFont() override = default;

private:
    const CStandardFontRecord& m_record;
    const std::string m_path;
    std::mutex m_lock; // over the program, opened at the first need
    Tsl::CPtr<Fonts::IFont> m_program;
};

} // namespace Typeloom
