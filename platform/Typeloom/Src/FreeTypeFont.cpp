/*
 * Wraps one font program, held in memory, as a FreeType face and answers questions about its
 * names, metrics, glyphs and character mapping. Open checks the bytes, makes a FreeType library
 * and face for this font alone, attaches AFM metrics if given, and selects a charmap; every later
 * lookup builds on that choice. Characters go through the charmap first and then through a map
 * built from glyph names on first need. Public methods take a recursive lock, because they call
 * one another and share the face's single glyph slot and current charmap. The private helpers
 * GlyphTop, BuildNameMap and MapsCodes take no lock of their own and rely on the caller's.
 */
#include "FreeTypeFont.h"

#include "Glyphmere/IPostscriptNames.h"
#include "PostscriptNames.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include FT_TRUETYPE_IDS_H

namespace Fonts {
const Tsl::CError ERR_FONT_INVALID("ERR_TYPELOOM_INVALID_FONT");
}

namespace Typeloom {
namespace {

// A face whose em is given as 0 is read with the usual Type 1 em.
constexpr int DefaultUnitsPerEm = 1000;

// The font program handed out by GetFontData. GetBytes points into m_data, so a caller keeps this
// object alive while it reads the bytes.
class CFontData : public Fonts::IFontData {
public:
    CFontData(const Tsl::CArray<unsigned char>& data, Tsl::CString format, int kind)
        : m_data(data), m_format(std::move(format)), m_kind(kind)
    {
    }
    std::size_t GetSize() const override { return m_data.GetSize(); }
    const unsigned char* GetBytes() const override { return m_data.GetData(); }
    Tsl::CString GetFormat() const override { return m_format; }
    int GetDataKind() const override { return m_kind; }

protected:
    ~CFontData() override = default;

private:
    Tsl::CArray<unsigned char> m_data;
    Tsl::CString m_format;
    int m_kind;
};

// Raises the invalid-font check and does not return, so callers go on without testing again. The
// text names the step that failed.
[[noreturn]] void InvalidFont(const char16_t* what) { Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, what); }

// The /ItalicAngle of a Type 1 program's clear-text part (before eexec; a PFB program's first
// segment), with its fraction, which FreeType's font info drops.
bool ReadClearTextItalicAngle(const Tsl::CArray<unsigned char>& data, double& angle)
{
    // A view over the caller's bytes: nothing is copied, and the searches below are bounded by its
    // size because the data has no terminating zero.
    std::string_view text(reinterpret_cast<const char*>(data.GetData()), data.GetSize());
    // A PFB segment starts with 0x80, a type byte (1 for text) and a four-byte length, low byte
    // first: D2 04 00 00 is 1234. The casts to unsigned char keep bytes above 0x7F from being
    // sign-extended into the length.
    if (text.size() >= 6 && static_cast<unsigned char>(text[0]) == 0x80 && text[1] == 1) {
        const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(text[2])) |
                                   static_cast<std::size_t>(static_cast<unsigned char>(text[3])) << 8 |
                                   static_cast<std::size_t>(static_cast<unsigned char>(text[4])) << 16 |
                                   static_cast<std::size_t>(static_cast<unsigned char>(text[5])) << 24;
        // A length beyond the end of the data is harmless here, since substr cuts it to what is
        // left.
        text = text.substr(6, length);
    }
    // Without "eexec" the find gives npos and the whole text is kept. Cutting here keeps the key
    // from being matched by chance in the encrypted part.
    text = text.substr(0, text.find("eexec"));
    const std::string_view key = "/ItalicAngle";
    const std::size_t found = text.find(key);
    if (found == std::string_view::npos)
        return false;
    std::size_t at = found + key.size();
    // from_chars skips no white space itself, so the blanks after the key are passed over first.
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
        ++at;
    double value = 0.0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    // Text that is no number, or an angle steeper than 90 degrees either way, counts as no angle,
    // and the caller's value stays untouched.
    if (error != std::errc() || end == text.data() + at || !std::isfinite(value) || std::abs(value) > 90.0)
        return false;
    angle = value;
    return true;
}

// An AFM file's bytes without its kerning data (the lines from StartKernData to
// EndKernData): nothing asks a face for kerning, and reading the pairs costs FreeType
// far more than the rest of the file.
std::string MetricsWithoutKerning(const Tsl::CArray<unsigned char>& bytes)
{
    const std::string_view text(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    // Finds the key only where it begins a line, so the same word inside a comment line of the AFM
    // file is passed over.
    const auto lineStart = [&text](std::string_view key, std::size_t from) {
        for (std::size_t at = text.find(key, from); at != std::string_view::npos; at = text.find(key, at + 1))
            if (at == 0 || text[at - 1] == '\n' || text[at - 1] == '\r')
                return at;
        return std::string_view::npos;
    };
    const std::size_t start = lineStart("StartKernData", 0);
    if (start == std::string_view::npos)
        return std::string(text);
    // With no EndKernData line, everything from StartKernData on is dropped. Otherwise the text
    // resumes at the first line with content after it: "A\nStartKernData\nKPX ...\nEndKernData\nB"
    // becomes "A\nB".
    const std::size_t end = lineStart("EndKernData", start);
    const std::size_t next = end == std::string_view::npos ? end : text.find_first_of("\r\n", end);
    const std::size_t rest = next == std::string_view::npos ? next : text.find_first_not_of("\r\n", next);
    std::string kept(text.substr(0, start));
    if (rest != std::string_view::npos)
        kept += text.substr(rest);
    return kept;
}

// The design classes of the standard fonts, by the family part of their PostScript names (the
// URW programs' and the names they stand in for): the classes a program that does not say its
// own has (a Type 1 program has no word for it, and the URW OpenType programs leave theirs 0).
struct CDesignClass {
    // Compared whole with the part of a PostScript name before its hyphen, so "Times" matches
    // "Times-Bold" but not "TimesNewRoman-Bold".
    const char* family;
    bool serif;
    bool script;
};
constexpr CDesignClass StandardDesignClasses[] = {
    {"NimbusRoman", true, false},  {"Times", true, false},   {"P052", true, false},
    {"Palatino", true, false},     {"C059", true, false},    {"NewCenturySchlbk", true, false},
    {"URWBookman", true, false},   {"Bookman", true, false}, {"Z003", false, true},
    {"ZapfChancery", false, true},
};

// The serif and script words of a face: the OS/2 table's PANOSE family and serif style, else
// its family class; where the program says nothing, the class of its standard font.
void ReadDesignClass(const TT_OS2* os2, const char* postScriptName, Fonts::CFontMetrics& metrics)
{
    // -1 means the program has not said. The two words are settled separately, so one may come
    // from the table and the other from the name.
    int serif = -1;
    int script = -1;
    // FreeType marks an absent OS/2 table with version 0xFFFF, whose other fields mean nothing.
    if (os2 && os2->version != 0xFFFF) {
        const int family = os2->panose[0];
        const int serifStyle = os2->panose[1];
        // PANOSE gives the serif style this meaning only for Latin text, family 2. Style 11, for
        // example, gives serif 0, while styles outside 2 to 13 leave the question to the name.
        if (family == 2 && serifStyle >= 2 && serifStyle <= 13)
            serif = serifStyle <= 10 ? 1 : 0;
        if (family >= 2 && family <= 5)
            script = family == 3 ? 1 : 0;
        const int familyClass = (os2->sFamilyClass >> 8) & 0xFF;
        // The family class is asked only when PANOSE is unset. It sits in the high byte of
        // sFamilyClass: 0x0A00 gives class 10, so script 1 and serif 0.
        if (family == 0 && familyClass != 0) {
            serif = (familyClass >= 1 && familyClass <= 5) || familyClass == 7 ? 1 : 0;
            script = familyClass == 10 ? 1 : 0;
        }
    }
    if (serif < 0 || script < 0) {
        const std::string_view name = postScriptName ? postScriptName : "";
        // A name without a hyphen is taken whole: find gives npos, and min brings that down to the
        // name's length.
        const std::string_view family = name.substr(0, std::min(name.find('-'), name.size()));
        const CDesignClass* known = nullptr;
        for (const CDesignClass& row : StandardDesignClasses)
            if (family == row.family)
                known = &row;
        // A family not in the table settles as 0, so neither word leaves here as -1.
        if (serif < 0)
            serif = known && known->serif ? 1 : 0;
        if (script < 0)
            script = known && known->script ? 1 : 0;
    }
    metrics.serif = serif;
    metrics.script = script;
}

} // namespace

// Widens each byte to the UTF-16 unit of the same value; null gives an empty string. The cast to
// unsigned char matters: byte 0xE9 must become U+00E9, where a signed char would give U+FFE9.
Tsl::CUnicodeString FromLatin1(const char* text)
{
    std::u16string result;
    for (const char* p = text ? text : ""; *p; ++p)
        result.push_back(static_cast<unsigned char>(*p));
    return Tsl::CUnicodeString(std::move(result));
}

// Builds a ready font or raises the invalid-font check; it never returns a half-open one. With
// `tolerant`, a TrueType or OpenType program is accepted without its first glyph being tried.
// `metrics` may be empty, which leaves the program's own widths.
Tsl::CPtr<CFreeTypeFont> CFreeTypeFont::Open(Tsl::CArray<unsigned char> data, const Tsl::CArray<unsigned char>& metrics,
                                             bool tolerant)
{
    if (data.GetSize() == 0 || data.GetSize() > MaxFontProgramSize)
        InvalidFont(u"size");
    Tsl::CPtr<CFreeTypeFont> font(new CFreeTypeFont());
    // The font takes the bytes before the face is made, because FT_New_Memory_Face does not copy
    // them: FreeType reads from this buffer for as long as the face lives.
    font->m_data = std::move(data);
    const CFreeType* ft = font->m_ft = FreeType();
    if (!ft)
        InvalidFont(u"library");
    if (ft->FT_Init_FreeType(&font->m_library) != 0)
        InvalidFont(u"library");
    if (ft->FT_New_Memory_Face(font->m_library, font->m_data.GetData(), static_cast<FT_Long>(font->m_data.GetSize()), 0,
                           &font->m_face) != 0)
        InvalidFont(u"face");
    FT_Face face = font->m_face;
    if (face->num_glyphs <= 0)
        InvalidFont(u"glyphs");
    // The result of the attach is not looked at, so metrics that FreeType rejects do not keep the
    // font from opening.
    if (metrics.GetSize() > 0) {
        const std::string kept = MetricsWithoutKerning(metrics);
        FT_Open_Args source = {};
        source.flags = FT_OPEN_MEMORY;
        source.memory_base = reinterpret_cast<const FT_Byte*>(kept.data());
        source.memory_size = static_cast<FT_Long>(kept.size());
        ft->FT_Attach_Stream(face, &source); // read whole within the call
    }
    if (!tolerant && FT_IS_SFNT(face)) {
        // A TrueType or OpenType program must at least give its first glyph.
        if (ft->FT_Load_Glyph(face, 0, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0)
            InvalidFont(u"glyph 0");
    }
    // The symbol map is tried only when there is no Unicode map. The charmap selected here stays
    // the face's current one, and FT_Get_Char_Index reads through it, so code that switches it has
    // to put it back.
    font->m_hasUnicodeMap = ft->FT_Select_Charmap(face, FT_ENCODING_UNICODE) == 0;
    if (!font->m_hasUnicodeMap)
        font->m_hasSymbolMap = ft->FT_Select_Charmap(face, FT_ENCODING_MS_SYMBOL) == 0;
    return font;
}

// The face goes before its library, since FT_Done_FreeType also frees the faces still open in it.
// The tests cover a font whose Open stopped before one or the other was made.
CFreeTypeFont::~CFreeTypeFont()
{
    if (m_face)
        m_ft->FT_Done_Face(m_face);
    if (m_library)
        m_ft->FT_Done_FreeType(m_library);
}

Tsl::CUnicodeString CFreeTypeFont::GetPostScriptName()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    return FromLatin1(m_ft->FT_Get_Postscript_Name(m_face));
}

Tsl::CUnicodeString CFreeTypeFont::GetFamilyName()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    return FromLatin1(m_face->family_name);
}

// Bold is 1 and italic 2, so a bold italic face gives 3.
int CFreeTypeFont::GetStyle()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    int style = 0;
    if (m_face->style_flags & FT_STYLE_FLAG_BOLD)
        style |= 1;
    if (m_face->style_flags & FT_STYLE_FLAG_ITALIC)
        style |= 2;
    return style;
}

int CFreeTypeFont::GetGlyphCount()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    return static_cast<int>(m_face->num_glyphs);
}

// Tries three sources in turn: the full name in the sfnt name table for exactly this Microsoft
// language id, the full name in the PostScript font info, and last the family name with the style
// added. "Regular" is left out, so the family "Foo" gives "Foo" or "Foo Bold".
Tsl::CUnicodeString CFreeTypeFont::GetName(int language)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const FT_UInt count = m_ft->FT_Get_Sfnt_Name_Count(m_face);
    for (FT_UInt i = 0; i < count; ++i) {
        FT_SfntName name;
        if (m_ft->FT_Get_Sfnt_Name(m_face, i, &name) != 0 || name.name_id != TT_NAME_ID_FULL_NAME)
            continue;
        if (name.platform_id == TT_PLATFORM_MICROSOFT && name.language_id == static_cast<FT_UShort>(language)) {
            std::u16string text;
            // Microsoft name records are UTF-16 with the high byte first: 00 41 is 'A'. Writing
            // the bound as at + 1 < length drops an odd last byte and also copes with an empty
            // record, where length - 1 would wrap around.
            for (FT_UInt at = 0; at + 1 < name.string_len; at += 2)
                text.push_back(static_cast<char16_t>((name.string[at] << 8) | name.string[at + 1]));
            return Tsl::CUnicodeString(std::move(text));
        }
    }
    PS_FontInfoRec info;
    if (m_ft->FT_Get_PS_Font_Info(m_face, &info) == 0 && info.full_name)
        return FromLatin1(info.full_name);
    Tsl::CUnicodeString name = GetFamilyName();
    if (m_face->style_name && std::strcmp(m_face->style_name, "Regular") != 0) {
        name.Std() += u' ';
        name.Std() += FromLatin1(m_face->style_name).Std();
    }
    return name;
}

int CFreeTypeFont::GetUnitsPerEm()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    return m_face->units_per_EM > 0 ? m_face->units_per_EM : DefaultUnitsPerEm;
}

// Starts from the face's general values, then lets the OS/2 table replace or add to them where
// there is one. The serif and script words, the slant and the two heights come next; the flags
// come last because they are put together from the earlier results.
void CFreeTypeFont::GetFontMetrics(Fonts::CFontMetrics& metrics)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    metrics.glyphCount = static_cast<std::int32_t>(m_face->num_glyphs);
    metrics.unitsPerEm = GetUnitsPerEm();
    metrics.ascent = m_face->ascender;
    metrics.descent = m_face->descender;
    // The descender is negative below the baseline, so adding it takes its depth away: height
    // 1200, ascender 900 and descender -200 leave a gap of 100.
    metrics.lineGap = m_face->height - m_face->ascender + m_face->descender;
    // The box is given as left, top, right, bottom, so yMax comes before yMin.
    metrics.fontBox = {static_cast<std::int32_t>(m_face->bbox.xMin), static_cast<std::int32_t>(m_face->bbox.yMax),
                       static_cast<std::int32_t>(m_face->bbox.xMax), static_cast<std::int32_t>(m_face->bbox.yMin)};
    metrics.maxAdvanceWidth = m_face->max_advance_width;
    metrics.underlinePosition = m_face->underline_position;
    metrics.underlineThickness = m_face->underline_thickness;
    metrics.weight = (m_face->style_flags & FT_STYLE_FLAG_BOLD) ? 700 : 400;
    metrics.fixedPitch = FT_IS_FIXED_WIDTH(m_face) ? 1 : 0;
    if (const auto* os2 = static_cast<const TT_OS2*>(m_ft->FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2))) {
        metrics.weight = os2->usWeightClass;
        metrics.averageWidth = os2->xAvgCharWidth;
        metrics.strikeoutPosition = os2->yStrikeoutPosition;
        metrics.strikeoutSize = os2->yStrikeoutSize;
        metrics.subscriptSize = {os2->ySubscriptXSize, os2->ySubscriptYSize};
        metrics.subscriptOffset = os2->ySubscriptYOffset;
        metrics.superscriptSize = {os2->ySuperscriptXSize, os2->ySuperscriptYSize};
        metrics.superscriptOffset = os2->ySuperscriptYOffset;
        // Only versions from 2 on hold these two heights. For older tables they are measured
        // further down from the glyphs of H and x.
        if (os2->version >= 2 && os2->version != 0xFFFF) {
            metrics.capHeight = os2->sCapHeight;
            metrics.xHeight = os2->sxHeight;
        }
    }
    ReadDesignClass(static_cast<const TT_OS2*>(m_ft->FT_Get_Sfnt_Table(m_face, FT_SFNT_OS2)),
                    m_ft->FT_Get_Postscript_Name(m_face), metrics);
    // The slant in degrees with its fraction: the post table's 16.16 number where the
    // program has one; else the font info, 16.16 as well in a CFF program and whole degrees
    // in a Type 1 program, whose clear text gives the fraction.
    PS_FontInfoRec info;
    if (const auto* post = static_cast<const TT_Postscript*>(m_ft->FT_Get_Sfnt_Table(m_face, FT_SFNT_POST))) {
        metrics.italicAngle = static_cast<double>(post->italicAngle) / 65536.0;
    } else if (m_ft->FT_Get_PS_Font_Info(m_face, &info) == 0) {
        const char* format = m_ft->FT_Get_Font_Format(m_face);
        const bool fixed = format && std::strcmp(format, "CFF") == 0;
        // A CFF angle of -786432 is -12 degrees once divided by 65536; a Type 1 angle is in
        // degrees already.
        metrics.italicAngle = static_cast<double>(info.italic_angle) / (fixed ? 65536.0 : 1.0);
        double clearText = 0.0;
        // The clear text is trusted only when its whole part agrees with the font info: -15.5
        // refines -15, but would not replace -12.
        if (format && std::strcmp(format, "Type 1") == 0 && ReadClearTextItalicAngle(m_data, clearText) &&
            std::trunc(clearText) == metrics.italicAngle)
            metrics.italicAngle = clearText;
    }
    // A program without the OS/2 heights has them in its glyphs.
    if (metrics.capHeight <= 0)
        metrics.capHeight = GlyphTop(u'H');
    if (metrics.xHeight <= 0)
        metrics.xHeight = GlyphTop(u'x');
    // FreeType keeps StdHW as the standard width and StdVW as the standard height.
    PS_PrivateRec privateDict;
    if (m_ft->FT_Get_PS_Font_Private(m_face, &privateDict) == 0) {
        metrics.stemV = privateDict.standard_height[0];
        metrics.stemH = privateDict.standard_width[0];
    }
    int flags = 0;
    if (metrics.fixedPitch)
        flags |= 1;
    if (metrics.serif)
        flags |= 2;
    if (metrics.script)
        flags |= 8;
    // A face without a Unicode map gets 4, one with it 32, never both. An upright serif face with
    // a Unicode map ends with 2 + 32 = 34, and its italic with 98.
    flags |= (m_hasUnicodeMap && !m_hasSymbolMap) ? 32 : 4;
    if (m_face->style_flags & FT_STYLE_FLAG_ITALIC)
        flags |= 64;
    metrics.flags = flags;
}

// The height of a character's top above the baseline in font units, or 0 when the face lacks the
// character, cannot load it, or has no outline for it. The caller must hold the lock: the result
// is read from the glyph slot, which the next load overwrites.
std::int32_t CFreeTypeFont::GlyphTop(char16_t character)
{
    const int glyph = GetGlyphIndexForCodePoint(character);
    if (glyph <= 0 || m_ft->FT_Load_Glyph(m_face, static_cast<FT_UInt>(glyph),
                                    FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM) != 0)
        return 0;
    const FT_Glyph_Metrics& m = m_face->glyph->metrics;
    return m.height > 0 ? static_cast<std::int32_t>(m.horiBearingY) : 0;
}

// Only a CID-keyed program has CIDs apart from its glyph indices; for others, or when the lookup
// fails, the index itself is the answer. An index out of range gives -1.
int CFreeTypeFont::GetGlyphCID(int glyph)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (glyph < 0 || glyph >= m_face->num_glyphs)
        return -1;
    FT_Bool cidKeyed = 0;
    FT_UInt cid = 0;
    if (m_ft->FT_Get_CID_Is_Internally_CID_Keyed(m_face, &cidKeyed) == 0 && cidKeyed &&
        m_ft->FT_Get_CID_From_Glyph_Index(m_face, static_cast<FT_UInt>(glyph), &cid) == 0)
        return static_cast<int>(cid);
    return glyph;
}

// The three outputs are written only on success. A program that is not CID-keyed returns false and
// leaves them as they were.
bool CFreeTypeFont::GetCIDCollection(Tsl::CString& registry, Tsl::CString& ordering, int& supplement)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    FT_Bool cidKeyed = 0;
    const char* ownRegistry = nullptr;
    const char* ownOrdering = nullptr;
    FT_Int ownSupplement = 0;
    if (m_ft->FT_Get_CID_Is_Internally_CID_Keyed(m_face, &cidKeyed) != 0 || !cidKeyed ||
        m_ft->FT_Get_CID_Registry_Ordering_Supplement(m_face, &ownRegistry, &ownOrdering, &ownSupplement) != 0 ||
        !ownRegistry || !ownOrdering)
        return false;
    registry = Tsl::CString(ownRegistry);
    ordering = Tsl::CString(ownOrdering);
    supplement = static_cast<int>(ownSupplement);
    return true;
}

bool CFreeTypeFont::HasVerticalMetrics()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    return FT_HAS_VERTICAL(m_face) != 0;
}

Tsl::CString CFreeTypeFont::GetGlyphName(int glyph)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!FT_HAS_GLYPH_NAMES(m_face) || glyph < 0 || glyph >= m_face->num_glyphs)
        return {};
    // FreeType cuts a longer name to fit and ends it with a zero, so at most 127 characters come
    // back.
    char name[128] = {};
    if (m_ft->FT_Get_Glyph_Name(m_face, static_cast<FT_UInt>(glyph), name, sizeof name) != 0)
        return {};
    return Tsl::CString(name);
}

int CFreeTypeFont::GetGlyphIndexByName(const Tsl::CString& name)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (!FT_HAS_GLYPH_NAMES(m_face) || name.Std().empty())
        return -1;
    const FT_UInt glyph = m_ft->FT_Get_Name_Index(m_face, name.c_str());
    // FreeType answers 0 for an unknown name, so glyph 0 cannot be told from a miss and its own
    // name gives -1 too.
    return glyph == 0 ? -1 : static_cast<int>(glyph);
}

// Clears all 256 names first, so codes without a glyph stay empty and no earlier content survives
// a false return. True means at least one code got a name.
bool CFreeTypeFont::GetBuiltInEncoding(std::array<Tsl::CString, 256>& names)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    for (Tsl::CString& name : names)
        name = Tsl::CString();
    // Type 1 and name-keyed CFF programs carry an encoding of their own, which FreeType
    // gives as an Adobe charmap; a TrueType cmap is no such encoding.
    const char* format = m_ft->FT_Get_Font_Format(m_face);
    if (!format || (std::strcmp(format, "Type 1") != 0 && std::strcmp(format, "CFF") != 0) ||
        !FT_HAS_GLYPH_NAMES(m_face))
        return false;
    FT_CharMap encoding = nullptr;
    // Stops at the first Adobe charmap, in the face's own order.
    for (FT_Int i = 0; i < m_face->num_charmaps && !encoding; ++i) {
        const FT_Encoding kind = m_face->charmaps[i]->encoding;
        if (kind == FT_ENCODING_ADOBE_CUSTOM || kind == FT_ENCODING_ADOBE_STANDARD ||
            kind == FT_ENCODING_ADOBE_EXPERT || kind == FT_ENCODING_ADOBE_LATIN_1)
            encoding = m_face->charmaps[i];
    }
    if (!encoding)
        return false;
    // The face's charmap is put back: every other lookup goes through it.
    const FT_CharMap previous = m_face->charmap;
    if (m_ft->FT_Set_Charmap(m_face, encoding) != 0)
        return false;
    bool any = false;
    for (FT_ULong code = 0; code < 256; ++code) {
        const FT_UInt glyph = m_ft->FT_Get_Char_Index(m_face, code);
        if (glyph == 0)
            continue;
        // Looks the name up by glyph index, so the charmap switched above does not affect it.
        names[code] = GetGlyphName(static_cast<int>(glyph));
        any = any || !names[code].Std().empty();
    }
    if (previous)
        m_ft->FT_Set_Charmap(m_face, previous);
    return any;
}

// Only a bare Type 1 or CFF program counts as Type 1. CFF outlines inside an OpenType file are an
// sfnt and give FT_OUTLINE.
int CFreeTypeFont::GetFontType()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const char* format = m_ft->FT_Get_Font_Format(m_face);
    return format && (std::strcmp(format, "Type 1") == 0 || std::strcmp(format, "CFF") == 0) && !FT_IS_SFNT(m_face)
               ? Fonts::FT_TYPE1
               : Fonts::FT_OUTLINE;
}

namespace {

// The second characters FreeType gives a few names of Type 1 programs besides the glyph list's
// (Omega is the ohm sign there, and the Greek capital omega here): where no other glyph has
// that character, the named glyph shows it.
struct CSecondCharacter {
    const char* name;
    char32_t character;
};
constexpr CSecondCharacter SecondCharacters[] = {
    {"Delta", 0x0394},        {"Omega", 0x03A9},        {"fraction", 0x2215},       {"hyphen", 0x00AD},
    {"macron", 0x02C9},       {"mu", 0x03BC},           {"periodcentered", 0x2219}, {"space", 0x00A0},
    {"Tcommaaccent", 0x021A}, {"tcommaaccent", 0x021B},
};

// The text a glyph name stands for: the glyph list's, else the dingbats font's.
Tsl::CUnicodeString NameText(CPostscriptNames& names, const Tsl::CString& name)
{
    const Tsl::CUnicodeString text = names.GetUnicodeText(name);
    return text.IsEmpty() ? names.GetDingbatText(name) : text;
}

} // namespace

// Fills the map from characters to glyphs by glyph name. It runs once, under the caller's lock.
void CFreeTypeFont::BuildNameMap()
{
    // Set before the work, so a face without glyph names is not tried again at every lookup.
    m_nameMapBuilt = true;
    if (!FT_HAS_GLYPH_NAMES(m_face))
        return;
    Tsl::CPtr<CPostscriptNames> names(new CPostscriptNames());
    // Starts at 1 because glyph 0 is the missing glyph and must not be found as a character.
    for (FT_Long glyph = 1; glyph < m_face->num_glyphs; ++glyph) {
        // A font without a Unicode map may be the dingbats font: its names count too.
        const Tsl::CUnicodeString text = NameText(*names, GetGlyphName(static_cast<int>(glyph)));
        // Names that stand for several UTF-16 units, such as a ligature's letters, are left out.
        // emplace keeps the first entry, so of two glyphs for one character the lower index wins.
        if (text.GetLength() == 1 && text[0] != 0)
            m_nameMap.emplace(static_cast<char32_t>(text[0]), static_cast<int>(glyph));
    }
    // Added after the names proper: emplace does nothing where a glyph already has the character,
    // so a second meaning never displaces a first.
    for (const CSecondCharacter& second : SecondCharacters) {
        const int glyph = GetGlyphIndexByName(Tsl::CString(second.name));
        if (glyph > 0)
            m_nameMap.emplace(second.character, glyph);
    }
}

// Tells whether the Unicode charmap of an sfnt face really maps codes, not characters, by checking
// the names of the glyphs it gives for the 52 basic Latin letters. If so, lookups leave the
// charmap aside and go by glyph names. The verdict is worked out once and kept.
bool CFreeTypeFont::MapsCodes()
{
    if (m_codeMapChecked)
        return m_mapsCodes;
    m_codeMapChecked = true;
    if (!m_hasUnicodeMap || !FT_IS_SFNT(m_face) || !FT_HAS_GLYPH_NAMES(m_face))
        return false;
    // The letters' glyphs, by their names: the letters themselves, or other characters.
    Tsl::CPtr<CPostscriptNames> names(new CPostscriptNames());
    int same = 0, other = 0;
    for (const char32_t first : {U'A', U'a'}) {
        for (char32_t letter = first; letter < first + 26; ++letter) {
            const FT_UInt glyph = m_ft->FT_Get_Char_Index(m_face, letter);
            const Tsl::CUnicodeString text =
                glyph == 0 ? Tsl::CUnicodeString() : NameText(*names, GetGlyphName(static_cast<int>(glyph)));
            // A letter without a glyph, or with a glyph whose name says nothing, counts for
            // neither side.
            if (text.IsEmpty())
                continue;
            if (text.GetLength() == 1 && text[0] == letter)
                ++same;
            else
                ++other;
        }
    }
    // Both conditions guard small or mixed fonts: 52 mismatches and no match give true, but 10
    // mismatches alone, or 26 against 26, leave the charmap in use.
    m_mapsCodes = other > same && other >= 26;
    return m_mapsCodes;
}

// Returns a glyph index above 0, or -1 when neither the charmap nor the glyph names know the
// character; the missing glyph's 0 is not returned.
int CFreeTypeFont::GetGlyphIndexForCodePoint(char32_t codePoint)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    FT_UInt glyph = 0;
    if (m_hasUnicodeMap) {
        if (!MapsCodes())
            glyph = m_ft->FT_Get_Char_Index(m_face, codePoint);
    } else if (m_hasSymbolMap) {
        glyph = m_ft->FT_Get_Char_Index(m_face, codePoint);
        // Symbol fonts often keep their one-byte codes in the private area, so 0x41 is tried again
        // as 0xF041.
        if (glyph == 0 && codePoint <= 0xFF)
            glyph = m_ft->FT_Get_Char_Index(m_face, 0xF000 + codePoint);
    }
    // The names also serve a face with a good Unicode map when that map lacks the character.
    if (glyph == 0) {
        if (!m_nameMapBuilt)
            BuildNameMap();
        const auto found = m_nameMap.find(codePoint);
        if (found != m_nameMap.end())
            return found->second;
        return -1;
    }
    return static_cast<int>(glyph);
}

// Lists the characters GetGlyphIndexForCodePoint can find, in ascending order and each once. The
// sources are added in the same order of preference as there, charmap first and names last, and
// emplace lets the earlier one stand.
std::vector<std::pair<char32_t, int>> CFreeTypeFont::GetMappedCodePoints()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    std::map<char32_t, int> mapped;
    if ((m_hasUnicodeMap && !MapsCodes()) || m_hasSymbolMap) {
        FT_UInt glyph = 0;
        // A glyph of 0 marks the end of the charmap, or an empty one.
        for (FT_ULong code = m_ft->FT_Get_First_Char(m_face, &glyph); glyph != 0;
             code = m_ft->FT_Get_Next_Char(m_face, code, &glyph))
            mapped.emplace(static_cast<char32_t>(code), static_cast<int>(glyph));
    }
    if (m_hasSymbolMap) {
        // A symbol font's codes of one byte are also read in the private area.
        for (char32_t code = 0; code <= 0xFF; ++code) {
            const auto found = mapped.find(0xF000 + code);
            if (found != mapped.end())
                mapped.emplace(code, found->second);
        }
    }
    if (!m_nameMapBuilt)
        BuildNameMap();
    for (const auto& [codePoint, glyph] : m_nameMap)
        mapped.emplace(codePoint, glyph);
    return {mapped.begin(), mapped.end()};
}

// Ignores the second argument. It takes a single UTF-16 unit, so a character beyond U+FFFF has to
// go to GetGlyphIndexForCodePoint as a whole code point.
int CFreeTypeFont::GetGlyphIndex(char16_t character, int) { return GetGlyphIndexForCodePoint(character); }

bool CFreeTypeFont::HasCharacter(char16_t character) { return GetGlyphIndex(character, 0) > 0; }

// Gives a glyph's measures in font units, unscaled and unhinted. Unlike the lookups that answer
// -1, an index out of range or a glyph that will not load raises the invalid-font check.
void CFreeTypeFont::GetGlyphMetrics(int glyph, Fonts::CGlyphMetrics& metrics)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    if (glyph < 0 || glyph >= m_face->num_glyphs)
        InvalidFont(u"glyph index");
    if (m_ft->FT_Load_Glyph(m_face, static_cast<FT_UInt>(glyph), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING |
                                                              FT_LOAD_IGNORE_TRANSFORM) != 0)
        InvalidFont(u"glyph");
    const FT_Glyph_Metrics& m = m_face->glyph->metrics;
    metrics.unitsPerEm = GetUnitsPerEm();
    metrics.boxSize = {static_cast<std::int32_t>(m.width), static_cast<std::int32_t>(m.height)};
    metrics.horizontalBearing = {static_cast<std::int32_t>(m.horiBearingX), static_cast<std::int32_t>(m.horiBearingY)};
    // A face without vertical metrics stands each glyph centred in its cell
    // down the column: across, on the column's axis; along, with half the
    // room the glyph leaves of its vertical advance above it. FreeType makes
    // the bearings up so for a TrueType program and leaves them 0 for a CFF
    // or Type 1 one, so both are made here for every such face (a face
    // without a vertical advance keeps its bearing 0).
    const bool vertical = FT_HAS_VERTICAL(m_face);
    // With bearing 50 and advance 600, the glyph's left edge lies at 50 - 300 = -250 from the
    // column's axis.
    const FT_Pos verticalX = vertical ? m.vertBearingX : m.horiBearingX - m.horiAdvance / 2;
    // With a vertical advance of 1000 and a height of 700, 150 units are left above the glyph.
    const FT_Pos verticalY = vertical || m.vertAdvance <= 0 ? m.vertBearingY : (m.vertAdvance - m.height) / 2;
    metrics.verticalBearing = {static_cast<std::int32_t>(verticalX), static_cast<std::int32_t>(verticalY)};
    metrics.horizontalAdvance = static_cast<std::int32_t>(m.horiAdvance);
    metrics.verticalAdvance = static_cast<std::int32_t>(m.vertAdvance);
    metrics.leftSideBearing = static_cast<std::int32_t>(m.horiBearingX);
    metrics.topSideBearing = static_cast<std::int32_t>(verticalY);
}

void CFreeTypeFont::GetFaceMetrics(Fonts::CFaceMetrics& metrics)
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    // The base class fills the metrics first; the licence bits below are then added to its flags.
    Fonts::IFont::GetFaceMetrics(metrics);
    // The licence bits of the OS/2 table: restricted (2 alone) and bitmap-only embedding.
    const FT_UShort fsType = m_ft->FT_Get_FSType_Flags(m_face);
    // The low four bits must be exactly 2: 0x0002 sets the flag, while 0x0006, which also grants a
    // looser right, does not.
    if ((fsType & 0x000F) == FT_FSTYPE_RESTRICTED_LICENSE_EMBEDDING)
        metrics.faceFlags |= Fonts::FFF_EMBEDDING_RESTRICTED;
    if (fsType & FT_FSTYPE_BITMAP_EMBEDDING_ONLY)
        metrics.faceFlags |= Fonts::FFF_BITMAP_EMBEDDING_ONLY;
}

// The program's bytes with their format, for embedding; null for formats other than Type 1, CFF
// and TrueType. The object is made on the first call and shared by later ones.
Tsl::CPtr<Fonts::IFontData> CFreeTypeFont::GetFontData()
{
    const std::lock_guard<std::recursive_mutex> guard(m_lock);
    const char* format = m_ft->FT_Get_Font_Format(m_face);
    const Tsl::CString name(format ? format : "");
    int kind = Fonts::FDK_TRUETYPE;
    if (name.Std() == "Type 1")
        kind = Fonts::FDK_TYPE1;
    else if (name.Std() == "CFF")
        kind = Fonts::FDK_CFF;
    else if (name.Std() != "TrueType")
        return nullptr; // other formats are not embedded
    if (!m_fontData)
        m_fontData = Tsl::CPtr<Fonts::IFontData>(new CFontData(m_data, name, kind));
    return m_fontData;
}

} // namespace Typeloom
