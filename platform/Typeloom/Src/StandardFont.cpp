/*
 * Answers a font's queries from a constant record chosen by file name and file stamps. Names,
 * metrics and flags are read straight from the record, and lookups by glyph name or code point are
 * binary searches that depend on the order in which its arrays were written. Those answers need no
 * lock, since the record does not change. Asking for the font data is the exception: it opens the
 * real program under the mutex and keeps it for later calls.
 */
#include "StandardFont.h"

#include "FontServices.h"
#include "FreeTypeFont.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace Typeloom {

const CStandardFontRecord* FindStandardFontRecord(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    // The name is what follows the last slash, or the whole path when there is none: "fonts/abc"
    // gives "abc".
    const std::string_view file =
        slash == std::string::npos ? std::string_view(path) : std::string_view(path).substr(slash + 1);
    for (std::size_t i = 0; i < StandardFontRecordCount; ++i) {
        const CStandardFontRecord& record = StandardFontRecords[i];
        // The first record of that name decides. If either stamp differs the answer is null, and
        // no later record is tried. A metrics file that is missing matches a record that was made
        // without one.
        if (file == record.file)
            return ReadFileStamp(path + ".t1") == record.program && ReadFileStamp(path + ".afm") == record.metrics
                       ? &record
                       : nullptr;
    }
    return nullptr;
}

CStandardFont::CStandardFont(const CStandardFontRecord& record, std::string path)
    : m_record(record), m_path(std::move(path))
{
}

Tsl::CUnicodeString CStandardFont::GetPostScriptName()
{
    return FromLatin1(m_record.postScriptName);
}

Tsl::CUnicodeString CStandardFont::GetFamilyName()
{
    return FromLatin1(m_record.familyName);
}

int CStandardFont::GetStyle()
{
    return m_record.style;
}

int CStandardFont::GetGlyphCount()
{
    return m_record.numbers.glyphCount;
}

Tsl::CUnicodeString CStandardFont::GetName(int)
{
    return FromLatin1(m_record.fullName);
}

int CStandardFont::GetUnitsPerEm()
{
    return m_record.numbers.unitsPerEm;
}

void CStandardFont::GetFontMetrics(Fonts::CFontMetrics& metrics)
{
    ApplyStandardFaceNumbers(m_record.numbers, metrics);
}

bool CStandardFont::HasVerticalMetrics()
{
    return m_record.verticalMetrics;
}

Tsl::CString CStandardFont::GetGlyphName(int glyph)
{
    if (!m_record.glyphNames || glyph < 0 || glyph >= m_record.numbers.glyphCount)
        return {};
    return Tsl::CString(m_record.names + m_record.nameStarts[glyph]);
}

int CStandardFont::GetGlyphIndexByName(const Tsl::CString& name)
{
    // -1 stands for a font without glyph names too, so a caller cannot tell that from a name not
    // found.
    if (!m_record.glyphNames || name.Std().empty())
        return -1;
    const std::uint16_t* first = m_record.glyphsByName;
    const std::uint16_t* last = first + m_record.namedGlyphCount;
    // The array holds glyph numbers, not names, so each comparison goes through `nameStarts` to
    // the text. The order is that of the names' bytes.
    const auto nameOf = [this](std::uint16_t glyph) {
        return std::string_view(m_record.names + m_record.nameStarts[glyph]);
    };
    const std::string_view wanted(name.Std());
    const std::uint16_t* found = std::lower_bound(
        first, last, wanted, [&nameOf](std::uint16_t glyph, std::string_view text) { return nameOf(glyph) < text; });
    // Glyph 0 is the one a program gives for a name it lacks.
    return found != last && nameOf(*found) == wanted && *found != 0 ? *found : -1;
}

bool CStandardFont::GetBuiltInEncoding(std::array<Tsl::CString, 256>& names)
{
    for (std::size_t code = 0; code < names.size(); ++code) {
        // Every slot of `names` is overwritten, also when the answer is false: a code without a
        // glyph gets an empty name, and nothing the caller left there survives.
        const std::uint16_t glyph = m_record.encoding ? m_record.encodingGlyphs[code] : 0;
        names[code] = glyph != 0 ? GetGlyphName(glyph) : Tsl::CString();
    }
    return m_record.encoding;
}

int CStandardFont::GetFontType()
{
    return m_record.fontType;
}

bool CStandardFont::HasCharacter(char16_t character)
{
    return GetGlyphIndexForCodePoint(character) > 0;
}

int CStandardFont::GetGlyphIndex(char16_t character, int)
{
    // The flags have no effect. One UTF-16 unit is looked up as it stands, so a character beyond
    // 0xFFFF must go through GetGlyphIndexForCodePoint.
    return GetGlyphIndexForCodePoint(character);
}

void CStandardFont::GetGlyphMetrics(int glyph, Fonts::CGlyphMetrics& metrics)
{
    // The range is checked before the array is indexed; GetGlyphName answers the same case with an
    // empty name instead of a check error.
    if (glyph < 0 || glyph >= m_record.numbers.glyphCount)
        Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"glyph index");
    const CStandardGlyph& g = m_record.glyphs[glyph];
    if (!g.readable)
        Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"glyph");
    metrics.unitsPerEm = m_record.numbers.unitsPerEm;
    metrics.boxSize = {g.width, g.height};
    metrics.horizontalBearing = {g.horizontalX, g.horizontalY};
    metrics.verticalBearing = {g.verticalX, g.verticalY};
    metrics.horizontalAdvance = g.horizontalAdvance;
    metrics.verticalAdvance = g.verticalAdvance;
    // The table stores no side bearings of its own: they repeat the bearings' x and y, and the
    // table's maker leaves out a font where they differ.
    metrics.leftSideBearing = g.horizontalX;
    metrics.topSideBearing = g.verticalY;
}

int CStandardFont::GetGlyphIndexForCodePoint(char32_t codePoint)
{
    const CStandardCodePoint* first = m_record.codePoints;
    const CStandardCodePoint* last = first + m_record.codePointCount;
    const CStandardCodePoint* found =
        std::lower_bound(first, last, codePoint,
                         [](const CStandardCodePoint& entry, char32_t value) { return entry.codePoint < value; });
    return found != last && found->codePoint == codePoint ? found->glyph : -1;
}

Tsl::CPtr<Fonts::IFontData> CStandardFont::GetFontData()
{
    // The lock is held while the program is opened, so callers arriving together open it once. If
    // opening throws, `m_program` stays null and the next call tries again.
    const std::lock_guard<std::mutex> guard(m_lock);
    if (!m_program)
        m_program = OpenFontFile(m_path + ".t1", m_path + ".afm");
    return m_program->GetFontData();
}

void CStandardFont::GetFaceMetrics(Fonts::CFaceMetrics& metrics)
{
    // The base class fills the record first; the program's own flags are then added to what it
    // wrote.
    Fonts::IFont::GetFaceMetrics(metrics);
    metrics.faceFlags |= m_record.faceFlags;
}

} // namespace Typeloom
