// Makes the table of the standard fonts (Src/StandardFont.h): for each standard
// program installed in the standard-font folder, what its FreeType face
// answers, asked through the same face the font services open, with the
// stamps of its files. A program whose answers the table cannot give exactly
// (a number out of the table's range, a name lookup or an encoding the table
// would answer otherwise) is left out, and is then read as before.
//
// Usage: make-standard-font-table OUTPUT.cpp [FOLDER]
#include "FontServices.h"
#include "FreeTypeFont.h"
#include "StandardFont.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <limits>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Typeloom::CFreeTypeFont;
using Typeloom::CStandardFaceNumbers;
using Typeloom::CStandardFileStamp;

// A name as FreeType gave it: the bytes of its Latin-1 text.
std::string Latin1(const Tsl::CUnicodeString& text)
{
    std::string bytes;
    // The cast drops the upper byte, so Describe first checks with IsLatin1 that there is none to
    // lose.
    for (const char16_t c : text.Std())
        bytes.push_back(static_cast<char>(c));
    return bytes;
}

bool IsLatin1(const Tsl::CUnicodeString& text)
{
    // A zero is refused as well, because the names are written as C strings and would end at it.
    return std::all_of(text.Std().begin(), text.Std().end(), [](char16_t c) { return c != 0 && c <= 0xFF; });
}

// A C++ string literal of the bytes.
std::string Literal(const std::string& bytes)
{
    std::string text = "\"";
    for (const char c : bytes) {
        const unsigned char b = static_cast<unsigned char>(c);
        // The question mark is escaped so that no trigraph can arise in the generated source.
        if (b >= 0x20 && b < 0x7F && c != '"' && c != '\\' && c != '?') {
            text.push_back(c);
        } else {
            char escape[8];
            // Always three digits, the most an octal escape takes, so that a digit after it stays
            // a character: byte 0xE9 followed by "1" is written \3511.
            std::snprintf(escape, sizeof escape, "\\%03o", b);
            text += escape;
        }
    }
    return text + "\"";
}

std::string Stamp(const CStandardFileStamp& stamp)
{
    // The values stand in the order of the fields of CStandardFileStamp. A file that does not
    // exist is written as {-1, 0, 0}.
    return "{" + std::to_string(stamp.size) + ", " + std::to_string(stamp.seconds) + ", " +
           std::to_string(stamp.nanoseconds) + "}";
}

bool FitsShort(std::int64_t value)
{
    // The value comes in as 64 bits, so that a number such as 40000 is seen as too large here
    // rather than wrapped when CStandardGlyph stores it in 16.
    return value >= std::numeric_limits<std::int16_t>::min() && value <= std::numeric_limits<std::int16_t>::max();
}

bool SameMetrics(const Fonts::CFontMetrics& a, const Fonts::CFontMetrics& b)
{
    return a == b;
}

// A record of metrics every field of which differs from what a face gives.
Fonts::CFontMetrics FilledMetrics()
{
    // Fields the face leaves alone keep the filler, which shows whether the table leaves them
    // alone too. The positive cap height and x-height also test the case where the caller's own
    // values are kept.
    Fonts::CFontMetrics m;
    m.weight = m.glyphCount = m.unitsPerEm = m.ascent = m.descent = m.lineGap = m.capHeight = m.xHeight = 7777;
    m.averageWidth = m.maxAdvanceWidth = m.underlinePosition = m.underlineThickness = 7777;
    m.fontBox = {7777, 7777, 7777, 7777};
    m.strikeoutPosition = m.strikeoutSize = m.fixedPitch = m.serif = m.script = m.subscriptOffset =
        m.superscriptOffset = 7777;
    m.subscriptSize = {7777, 7777};
    m.superscriptSize = {7777, 7777};
    m.flags = m.reserved = m.firstReserved = m.secondReserved = m.stemV = m.stemH = 7777;
    m.italicAngle = 77.0;
    return m;
}

// The records alike but for their face flags, which the caller compares itself.
bool SameFace(Fonts::CFaceMetrics a, Fonts::CFaceMetrics b)
{
    // The records are taken by value, so clearing the flags changes only these copies.
    a.faceFlags = b.faceFlags = 0;
    return a == b;
}

// The arrays and the record of one program, or why it is left out.
struct CEntry {
    std::string arrays;
    std::string record;
    // Empty for a program that goes into the table. When it is set, the other two strings are
    // still empty.
    std::string omitted;
};

// Asks the opened face everything CStandardFont will later be asked, and writes the answers as C++
// source. Each group of answers is checked against what the table would give, and the first
// disagreement returns an entry with the reason. `index` is the suffix that keeps the array names
// of different programs apart.
CEntry Describe(const std::string& folder, const std::string& file, int index)
{
    CEntry entry;
    const std::string path = folder + "/" + file;
    const CStandardFileStamp programStamp = Typeloom::ReadFileStamp(path + ".t1");
    const CStandardFileStamp metricsStamp = Typeloom::ReadFileStamp(path + ".afm");
    // Only the program file is required at this point; a missing metrics file is recorded in its
    // stamp by the size -1.
    if (programStamp.size < 0) {
        entry.omitted = "not installed";
        return entry;
    }
    // The program is opened as the font services open it.
    Tsl::CPtr<Fonts::IFont> opened;
    try {
        opened = Typeloom::OpenFontFile(path + ".t1", path + ".afm");
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        entry.omitted = "it cannot be read, or FreeType does not read it";
        return entry;
    }
    // The stamps are taken before the files are read: a file changed meanwhile
    // has a stamp the table does not give.
    if (!(Typeloom::ReadFileStamp(path + ".t1") == programStamp) ||
        !(Typeloom::ReadFileStamp(path + ".afm") == metricsStamp)) {
        entry.omitted = "it changed while it was read";
        return entry;
    }
    // The mapped code points and the CID collection are asked of the FreeType class. `font` only
    // borrows the face, which `opened` keeps alive until the return.
    auto* font = dynamic_cast<CFreeTypeFont*>(opened.Get());
    if (!font) {
        entry.omitted = "it is no FreeType face";
        return entry;
    }
    const Tsl::CPtr<Fonts::IFontData> data = font->GetFontData();
    if (font->GetFontType() != Fonts::FT_TYPE1 || !data || data->GetDataKind() != Fonts::FDK_TYPE1) {
        entry.omitted = "it is no Type 1 program";
        return entry;
    }
    // CStandardFont::GetName ignores the language and has one full name to give, so a program
    // whose name differs between these languages cannot be served.
    const Tsl::CUnicodeString fullName = font->GetName(0x409);
    if (!(font->GetName(0) == fullName) || !(font->GetName(0x407) == fullName) ||
        !IsLatin1(font->GetPostScriptName()) || !IsLatin1(font->GetFamilyName()) || !IsLatin1(fullName)) {
        entry.omitted = "its names are not those of a Type 1 program";
        return entry;
    }
    Tsl::CString registry, ordering;
    int supplement = 0;
    // The record has no place for a registry, ordering and supplement.
    if (font->GetCIDCollection(registry, ordering, supplement)) {
        entry.omitted = "it is CID-keyed";
        return entry;
    }

    // The face's numbers: what it gives for a record of zeros, checked against what it
    // gives for a record filled otherwise.
    Fonts::CFontMetrics zeros;
    // The cap height and x-height must start at zero here: ApplyStandardFaceNumbers replaces them
    // only when they are 0 or less, so another start could hide the face's own values.
    font->GetFontMetrics(zeros);
    // The values are matched to the fields by position, and nearly all have the same type. Two
    // that are swapped would still compile; the comparison below would then find the difference.
    const CStandardFaceNumbers numbers{zeros.weight,
                                       zeros.italicAngle,
                                       zeros.glyphCount,
                                       zeros.unitsPerEm,
                                       zeros.ascent,
                                       zeros.descent,
                                       zeros.lineGap,
                                       zeros.capHeight,
                                       zeros.xHeight,
                                       zeros.maxAdvanceWidth,
                                       zeros.underlinePosition,
                                       zeros.underlineThickness,
                                       zeros.fontBox.left,
                                       zeros.fontBox.top,
                                       zeros.fontBox.right,
                                       zeros.fontBox.bottom,
                                       zeros.fixedPitch,
                                       zeros.stemV,
                                       zeros.stemH,
                                       zeros.flags,
                                       zeros.serif,
                                       zeros.script};
    // Each starting record is filled twice, by the face and from the numbers, and the results must
    // be equal in every field that the comparison covers.
    for (Fonts::CFontMetrics given : {Fonts::CFontMetrics(), FilledMetrics()}) {
        Fonts::CFontMetrics expected = given;
        font->GetFontMetrics(expected);
        Typeloom::ApplyStandardFaceNumbers(numbers, given);
        if (!SameMetrics(given, expected)) {
            entry.omitted = "its metrics are not those of a Type 1 face";
            return entry;
        }
    }
    const int glyphCount = font->GetGlyphCount();
    // The upper bound lets every glyph index fit the 16-bit arrays for names, characters and
    // encoding.
    if (glyphCount != numbers.glyphCount || glyphCount <= 0 || glyphCount > 0xFFFF ||
        font->GetUnitsPerEm() != numbers.unitsPerEm) {
        entry.omitted = "it has more glyphs than the table holds";
        return entry;
    }
    Fonts::CFaceMetrics face;
    Fonts::CFaceMetrics ofMetrics;
    font->GetFaceMetrics(face);
    // The qualified call passes by the face's override and gives the base class's answer, with
    // which CStandardFont::GetFaceMetrics also begins.
    font->Fonts::IFont::GetFaceMetrics(ofMetrics);
    // Flags can only be added later, never taken away. Base flags 0011 with face flags 0111 are
    // accepted and 0100 is stored; a base flag the face lacks leaves the program out.
    if (!SameFace(face, ofMetrics) || (ofMetrics.faceFlags & ~face.faceFlags) != 0) {
        entry.omitted = "its face record is not that of its metrics";
        return entry;
    }
    const std::int32_t faceFlags = face.faceFlags & ~ofMetrics.faceFlags;

    const std::string n = std::to_string(index);
    std::ostringstream arrays;

    // Glyph metrics.
    arrays << "constexpr CStandardGlyph Glyphs" << n << "[] = {\n";
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        Fonts::CGlyphMetrics m;
        bool readable = true;
        try {
            font->GetGlyphMetrics(glyph, m);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            readable = false;
            // The failed call may have filled part of the record. Cleared, it passes the range
            // test and is written as zeros with `readable` 0, on which CStandardFont raises its
            // own check error.
            m = Fonts::CGlyphMetrics();
        }
        const std::int64_t values[] = {m.boxSize.cx,          m.boxSize.cy,        m.horizontalBearing.x,
                                       m.horizontalBearing.y, m.verticalBearing.x, m.verticalBearing.y,
                                       m.horizontalAdvance,   m.verticalAdvance};
        // A side bearing or unit size that differs from the value CStandardFont would derive
        // leaves out the whole program, not just the glyph.
        if (!std::all_of(std::begin(values), std::end(values), FitsShort) ||
            (readable && (m.unitsPerEm != numbers.unitsPerEm || m.leftSideBearing != m.horizontalBearing.x ||
                          m.topSideBearing != m.verticalBearing.y))) {
            entry.omitted = "a glyph's metrics are out of the table's range";
            return entry;
        }
        arrays << "    {";
        // The order of `values` is that of the fields of CStandardGlyph, with `readable` last.
        for (const std::int64_t value : values)
            arrays << value << ", ";
        arrays << (readable ? 1 : 0) << "},\n";
    }
    arrays << "};\n";

    // Glyph names, and the first glyph of each.
    std::vector<std::string> names(static_cast<std::size_t>(glyphCount));
    std::map<std::string, int> firstByName;
    bool glyphNames = false;
    for (int glyph = 0; glyph < glyphCount; ++glyph) {
        names[glyph] = font->GetGlyphName(glyph).Std();
        glyphNames = glyphNames || !names[glyph].empty();
        // emplace keeps the entry already there, so of two glyphs with one name, say 3 and 9, the
        // name stands for 3. Unnamed glyphs stay out of the map.
        if (!names[glyph].empty())
            firstByName.emplace(names[glyph], glyph);
    }
    for (const auto& [name, glyph] : firstByName) {
        // Glyph 0 is expected as -1 because CStandardFont::GetGlyphIndexByName gives that for it.
        if (font->GetGlyphIndexByName(Tsl::CString(name)) != (glyph == 0 ? -1 : glyph)) {
            entry.omitted = "its glyphs are found by name otherwise";
            return entry;
        }
    }
    arrays << "constexpr char Names" << n << "[] =";
    std::vector<std::uint32_t> starts;
    std::uint32_t at = 0;
    for (const std::string& name : names) {
        // Each start counts the closing zeros before it: the names "A", "" and "BC" start at 0, 2
        // and 3. An unnamed glyph thus still has a start, and it points at an empty string.
        starts.push_back(at);
        at += static_cast<std::uint32_t>(name.size() + 1);
        arrays << "\n    " << Literal(name) << " \"\\0\"";
    }
    arrays << ";\n";
    arrays << "constexpr std::uint32_t NameStarts" << n << "[] = {";
    for (std::size_t i = 0; i < starts.size(); ++i)
        arrays << (i % 16 == 0 ? "\n    " : " ") << starts[i] << ",";
    arrays << "\n};\n";
    arrays << "constexpr std::uint16_t ByName" << n << "[] = {";
    std::size_t column = 0;
    // The map runs in the byte order of the names, the order in which CStandardFont searches this
    // array.
    for (const auto& [name, glyph] : firstByName)
        arrays << (column++ % 16 == 0 ? "\n    " : " ") << glyph << ",";
    // C++ allows no array without elements, so an empty list gets a filler. The count written in
    // the record is then 0, and the filler is not read.
    arrays << (firstByName.empty() ? "0" : "") << "\n};\n";

    // Characters, checked against the face's answer for every one of the first three planes.
    const std::vector<std::pair<char32_t, int>> mapped = font->GetMappedCodePoints();
    for (const auto& [codePoint, glyph] : mapped) {
        // A mapping to glyph 0 is refused, as is one to a glyph beyond the count or one that the
        // face's own lookup contradicts.
        if (glyph <= 0 || glyph >= glyphCount || font->GetGlyphIndexForCodePoint(codePoint) != glyph) {
            entry.omitted = "its characters are mapped otherwise";
            return entry;
        }
    }
    std::size_t next = 0;
    for (char32_t codePoint = 0; codePoint < 0x30000; ++codePoint) {
        // `next` only moves forward, which works while the list ascends by code point, as the
        // table's binary search needs too. An entry out of order within these planes is passed
        // over, so -1 is expected where the face gives a glyph, and the program is left out.
        while (next < mapped.size() && mapped[next].first < codePoint)
            ++next;
        const int expected = next < mapped.size() && mapped[next].first == codePoint ? mapped[next].second : -1;
        if (font->GetGlyphIndexForCodePoint(codePoint) != expected) {
            entry.omitted = "its characters are mapped otherwise";
            return entry;
        }
    }
    arrays << "constexpr CStandardCodePoint CodePoints" << n << "[] = {";
    // std::hex stays in force on the stream, so decimal is restored before the glyph and all the
    // numbers that follow.
    for (std::size_t i = 0; i < mapped.size(); ++i)
        arrays << (i % 8 == 0 ? "\n    " : " ") << "{0x" << std::hex << static_cast<std::uint32_t>(mapped[i].first)
               << std::dec << ", " << mapped[i].second << "},";
    arrays << (mapped.empty() ? "{0, 0}" : "") << "\n};\n";

    // The program's own encoding, by the first glyph of each name.
    std::array<Tsl::CString, 256> encodingNames;
    const bool encoding = font->GetBuiltInEncoding(encodingNames);
    arrays << "constexpr std::uint16_t Encoding" << n << "[256] = {";
    for (std::size_t code = 0; code < encodingNames.size(); ++code) {
        const std::string& name = encodingNames[code].Std();
        const auto found = firstByName.find(name);
        // The table keeps a glyph for each code and turns it back into a name later. With a
        // repeated name the first glyph serves as well as another, since the name read back is the
        // same.
        const int glyph = name.empty() || found == firstByName.end() ? 0 : found->second;
        // Glyph 0 means "no name" in the table, so an empty name and glyph 0 must go together. A
        // name carried by glyph 0, or by no glyph at all, would be read back as empty.
        if ((glyph == 0) != name.empty()) {
            entry.omitted = "its encoding names a glyph the table cannot give";
            return entry;
        }
        arrays << (code % 16 == 0 ? "\n    " : " ") << glyph << ",";
    }
    arrays << "\n};\n";

    std::ostringstream record;
    char angle[40];
    // Seventeen significant digits bring a double back exactly from its text. A whole angle is
    // printed without a point, as 0, and still initialises the field.
    std::snprintf(angle, sizeof angle, "%.17g", numbers.italicAngle);
    // The fields follow the order of CStandardFontRecord, with the braces of the nested stamps and
    // numbers; a field added there needs its value at the same place here.
    record << "    {" << Literal(file) << ", " << Stamp(programStamp) << ", " << Stamp(metricsStamp) << ",\n     "
           << Literal(Latin1(font->GetPostScriptName())) << ", " << Literal(Latin1(font->GetFamilyName())) << ", "
           << Literal(Latin1(fullName)) << ", " << font->GetStyle() << ", " << font->GetFontType() << ", "
           << (font->HasVerticalMetrics() ? "true" : "false") << ",\n     {" << numbers.weight << ", " << angle << ", "
           << numbers.glyphCount << ", " << numbers.unitsPerEm << ", " << numbers.ascent << ", " << numbers.descent
           << ", " << numbers.lineGap << ", " << numbers.capHeight << ", " << numbers.xHeight << ", "
           << numbers.maxAdvanceWidth << ", " << numbers.underlinePosition << ", " << numbers.underlineThickness << ", "
           << numbers.boxLeft << ", " << numbers.boxTop << ", " << numbers.boxRight << ", " << numbers.boxBottom << ", "
           << numbers.fixedPitch << ", " << numbers.stemV << ", " << numbers.stemH << ", " << numbers.flags << ", "
           << numbers.serif << ", " << numbers.script << "},\n     " << faceFlags << ", Glyphs" << n << ", "
           << (glyphNames ? "true" : "false") << ", Names" << n << ", NameStarts" << n << ", ByName" << n << ", "
           << firstByName.size() << ", CodePoints" << n << ", " << mapped.size() << ", "
           << (encoding ? "true" : "false") << ", Encoding" << n << "},\n";
    entry.arrays = arrays.str();
    entry.record = record.str();
    return entry;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2 || argc > 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.cpp [FOLDER]\n", argv[0]);
        return 2;
    }
    const std::string output = argv[1];
    const std::string folder = argc > 2 ? argv[2] : Typeloom::DefaultStandardFontFolder;

    // Families may name the same file. The set takes each file once and in a fixed order, so the
    // order of the table does not depend on that of the families.
    std::set<std::string> files;
    for (const Typeloom::CStandardFamily& family : Typeloom::StandardFamilies)
        files.insert(std::begin(family.files), std::end(family.files));
    std::string arrays;
    std::string records;
    std::size_t count = 0;
    for (const std::string& file : files) {
        // The count of programs kept so far is the index, so one left out gives its number to the
        // next and the array names run without gaps.
        const CEntry entry = Describe(folder, file, static_cast<int>(count));
        if (!entry.omitted.empty()) {
            // Leaving a program out is no failure: the reason is printed, the others are still
            // written and the exit status is not changed by it.
            std::fprintf(stderr, "standard font %s left out of the table: %s\n", file.c_str(), entry.omitted.c_str());
            continue;
        }
        arrays += entry.arrays;
        records += entry.record;
        ++count;
    }

    // The table is written beside the output and renamed at the end, so a failed write leaves an
    // earlier table as it was.
    const std::string temporary = output + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        // With no program kept, one empty record stands in, since an array must have an element.
        // The count of 0 keeps FindStandardFontRecord from looking at it.
        out << "// Made by make-standard-font-table from the standard fonts in " << folder << ".\n"
            << "#include \"StandardFont.h\"\n\nnamespace Typeloom {\nnamespace {\n\n"
            << arrays << "\n} // namespace\n\n"
            << "extern const CStandardFontRecord StandardFontRecords[] = {\n"
            << (count == 0 ? "    {},\n" : records) << "};\n"
            << "extern const std::size_t StandardFontRecordCount = " << count << ";\n\n} // namespace Typeloom\n";
        // Flushing brings out errors still waiting in the buffer, such as a full disk, and the
        // stream also remembers a failure of any earlier write.
        if (!out.flush()) {
            std::fprintf(stderr, "%s cannot be written\n", temporary.c_str());
            return 1;
        }
    }
    // The block above has ended, so the stream is closed before its file takes the final name.
    if (std::rename(temporary.c_str(), output.c_str()) != 0) {
        std::fprintf(stderr, "%s cannot be written\n", output.c_str());
        return 1;
    }
    return 0;
}
