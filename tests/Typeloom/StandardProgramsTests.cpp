// The table of the standard fonts answers every call as the FreeType face of the same files
// does, and serves a program only while its files are those it was made of.
#include "EnvironmentTestSupport.h"
#include "FontServices.h"
#include "Fonts/IFontServices.h"
#include "StandardFont.h"
#include "Tsl/Registry.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <set>
#include <string>
#include <unistd.h>

namespace {

constexpr char StandardFolder[] = "/usr/share/fonts/type1/urw-base35/";

std::set<std::string> StandardFiles()
{
    std::set<std::string> files;
    for (const Typeloom::CStandardFamily& family : Typeloom::StandardFamilies)
        files.insert(std::begin(family.files), std::end(family.files));
    return files;
}

// The glyph's metrics, or whether the call was refused.
struct CGlyphAnswer {
    bool refused = false;
    Fonts::CGlyphMetrics metrics;
};

CGlyphAnswer GlyphAnswer(Fonts::IFont& font, int glyph)
{
    CGlyphAnswer answer;
    answer.metrics.reserved = 55; // the calls leave it as the caller filled it
    try {
        font.GetGlyphMetrics(glyph, answer.metrics);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        answer.refused = e->GetError() == Fonts::ERR_FONT_INVALID;
    }
    return answer;
}

void ExpectSameGlyph(Fonts::IFont& table, Fonts::IFont& face, int glyph)
{
    const CGlyphAnswer ours = GlyphAnswer(table, glyph);
    const CGlyphAnswer theirs = GlyphAnswer(face, glyph);
    ASSERT_EQ(ours.refused, theirs.refused) << glyph;
    const Fonts::CGlyphMetrics& a = ours.metrics;
    const Fonts::CGlyphMetrics& b = theirs.metrics;
    EXPECT_TRUE(a == b)
        << "glyph " << glyph;
}

// The record's fields, as text, for the message of a record that differs.
std::string Printed(const Fonts::CFontMetrics& m)
{
    std::string text;
    for (const double value : {double(m.weight),
                               m.italicAngle,
                               double(m.glyphCount),
                               double(m.unitsPerEm),
                               double(m.ascent),
                               double(m.descent),
                               double(m.lineGap),
                               double(m.capHeight),
                               double(m.xHeight),
                               double(m.averageWidth),
                               double(m.maxAdvanceWidth),
                               double(m.underlinePosition),
                               double(m.underlineThickness),
                               double(m.fontBox.left),
                               double(m.fontBox.top),
                               double(m.fontBox.right),
                               double(m.fontBox.bottom),
                               double(m.strikeoutPosition),
                               double(m.strikeoutSize),
                               double(m.fixedPitch),
                               double(m.serif),
                               double(m.script),
                               double(m.subscriptSize.x),
                               double(m.subscriptSize.y),
                               double(m.subscriptOffset),
                               double(m.superscriptSize.x),
                               double(m.superscriptSize.y),
                               double(m.superscriptOffset),
                               double(m.flags),
                               double(m.reserved),
                               double(m.firstReserved),
                               double(m.secondReserved),
                               double(m.stemV),
                               double(m.stemH)})
        text += std::to_string(value) + " ";
    return text;
}

std::string Printed(const Fonts::CFaceMetrics& m)
{
    std::string text;
    for (const double value :
         {double(m.faceFlags), double(m.weight), m.italicAngle, double(m.unitsPerEm), double(m.capHeight),
          double(m.xHeight), double(m.lineGap), double(m.ascent), double(m.descent), double(m.fontBox.left),
          double(m.fontBox.top), double(m.fontBox.right), double(m.fontBox.bottom)})
        text += std::to_string(value) + " ";
    return text;
}

// Records as a caller may hand them in: empty, or filled with what the font does not say.
std::vector<Fonts::CFontMetrics> GivenMetrics()
{
    Fonts::CFontMetrics filled;
    filled.capHeight = 700;
    filled.xHeight = 500;
    filled.serif = 1;
    filled.script = 1;
    filled.averageWidth = 321;
    filled.strikeoutSize = 50;
    filled.reserved = 9;
    filled.weight = 100;
    filled.flags = 0x40000;
    filled.italicAngle = -3.5;
    Fonts::CFontMetrics negative;
    negative.capHeight = -1;
    negative.xHeight = -20;
    return {Fonts::CFontMetrics(), filled, negative};
}

// The whole of what the table answers for every installed standard program, against the
// FreeType face of the same two files: names, metrics of the face and of every glyph, every
// glyph name both ways, the encoding, the first three planes of characters and a sample of
// the rest, and the program's bytes.
TEST(StandardPrograms, EveryAnswerIsThatOfTheProgramsFace)
{
    int installed = 0;
    for (const std::string& file : StandardFiles()) {
        SCOPED_TRACE(file);
        const std::string path = StandardFolder + file;
        if (!std::filesystem::exists(path + ".t1"))
            continue;
        ++installed;
        const Typeloom::CStandardFontRecord* record = Typeloom::FindStandardFontRecord(path);
        ASSERT_TRUE(record) << "the build's table has no record of an installed standard program";
        const Tsl::CPtr<Fonts::IFont> table(new Typeloom::CStandardFont(*record, path));
        // The face the font services open for a program the table does not have.
        const Tsl::CPtr<Fonts::IFont> face = Typeloom::OpenFontFile(path + ".t1", path + ".afm");

        EXPECT_EQ(table->GetPostScriptName(), face->GetPostScriptName());
        EXPECT_EQ(table->GetFamilyName(), face->GetFamilyName());
        for (const int language : {0x409, 0, 0x407, 0x411})
            EXPECT_EQ(table->GetName(language), face->GetName(language));
        EXPECT_EQ(table->GetStyle(), face->GetStyle());
        EXPECT_EQ(table->GetUnitsPerEm(), face->GetUnitsPerEm());
        EXPECT_EQ(table->HasVerticalMetrics(), face->HasVerticalMetrics());
        EXPECT_EQ(table->GetFontType(), face->GetFontType());
        EXPECT_EQ(table->GetFontKind(), face->GetFontKind());
        for (const Fonts::CFontMetrics& given : GivenMetrics()) {
            Fonts::CFontMetrics ours = given;
            Fonts::CFontMetrics theirs = given;
            table->GetFontMetrics(ours);
            face->GetFontMetrics(theirs);
            EXPECT_TRUE(ours == theirs) << Printed(ours) << "against " << Printed(theirs);
        }
        Fonts::CFaceMetrics ourFace, theirFace;
        table->GetFaceMetrics(ourFace);
        face->GetFaceMetrics(theirFace);
        EXPECT_TRUE(ourFace == theirFace) << Printed(ourFace) << "against " << Printed(theirFace);
        Tsl::CString registry, ordering;
        int supplement = 0;
        EXPECT_FALSE(table->GetCIDCollection(registry, ordering, supplement));

        const int count = face->GetGlyphCount();
        ASSERT_EQ(table->GetGlyphCount(), count);
        for (int glyph = -1; glyph <= count; ++glyph) {
            ExpectSameGlyph(*table, *face, glyph);
            const Tsl::CString name = face->GetGlyphName(glyph);
            EXPECT_EQ(table->GetGlyphName(glyph), name) << glyph;
            EXPECT_EQ(table->GetGlyphIndexByName(name), face->GetGlyphIndexByName(name)) << glyph;
            EXPECT_EQ(table->GetGlyphCID(glyph), face->GetGlyphCID(glyph)) << glyph;
        }
        for (const char* name : {"", "nosuchglyph", ".notdef", "A.sc", "a ", "uni0041", "space"}) {
            EXPECT_EQ(table->GetGlyphIndexByName(Tsl::CString(name)), face->GetGlyphIndexByName(Tsl::CString(name)))
                << name;
        }

        std::array<Tsl::CString, 256> ourEncoding, theirEncoding;
        ourEncoding.fill(Tsl::CString("stale"));
        EXPECT_EQ(table->GetBuiltInEncoding(ourEncoding), face->GetBuiltInEncoding(theirEncoding));
        EXPECT_TRUE(ourEncoding == theirEncoding);

        int differing = 0;
        const auto compare = [&](char32_t codePoint) {
            differing += table->GetGlyphIndexForCodePoint(codePoint) != face->GetGlyphIndexForCodePoint(codePoint);
        };
        for (char32_t codePoint = 0; codePoint < 0x30000; ++codePoint)
            compare(codePoint);
        for (char32_t codePoint = 0x30000; codePoint <= 0x10FFFF; codePoint += 97)
            compare(codePoint);
        for (const char32_t codePoint : {char32_t(0x10FFFF), char32_t(0x110000), char32_t(0xFFFFFFFF)})
            compare(codePoint);
        EXPECT_EQ(differing, 0);
        for (const char16_t character : {u' ', u'A', u'\u00e9', u'\u2022', u'\uf041', u'\uffff', u'\0'}) {
            EXPECT_EQ(table->GetGlyphIndex(character, 0), face->GetGlyphIndex(character, 0));
            EXPECT_EQ(table->HasCharacter(character), face->HasCharacter(character));
        }

        const Tsl::CPtr<Fonts::IFontData> ourData = table->GetFontData();
        const Tsl::CPtr<Fonts::IFontData> theirData = face->GetFontData();
        ASSERT_TRUE(ourData && theirData);
        EXPECT_EQ(ourData->GetDataKind(), theirData->GetDataKind());
        EXPECT_EQ(ourData->GetFormat(), theirData->GetFormat());
        ASSERT_EQ(ourData->GetSize(), theirData->GetSize());
        EXPECT_TRUE(std::equal(ourData->GetBytes(), ourData->GetBytes() + ourData->GetSize(), theirData->GetBytes()));
    }
    if (installed > 0) {
        EXPECT_EQ(Typeloom::StandardFontRecordCount, static_cast<std::size_t>(installed));
    }
}

// A copy of the Helvetica files in a folder of its own, with the times of change of the
// originals; a folder of its own for each copy, as the font services read a standard
// program once in the process, by its path.
class CStampedCopy {
public:
    CStampedCopy()
        : m_folder(std::filesystem::temp_directory_path() /
                   ("typeloom-table-" + std::to_string(getpid()) + "-" + std::to_string(++s_copies)))
    {
        std::filesystem::create_directories(m_folder);
        for (const char* extension : {".t1", ".afm"}) {
            const std::string from = std::string(StandardFolder) + "NimbusSans-Regular" + extension;
            const std::filesystem::path to = m_folder / (std::string("NimbusSans-Regular") + extension);
            std::filesystem::copy_file(from, to);
            std::filesystem::last_write_time(to, std::filesystem::last_write_time(from));
        }
    }
    ~CStampedCopy()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CStampedCopy(const CStampedCopy&) = delete;
    CStampedCopy& operator=(const CStampedCopy&) = delete;

    std::string Folder() const { return m_folder.string(); }
    std::filesystem::path File(const char* extension) const
    {
        return m_folder / (std::string("NimbusSans-Regular") + extension);
    }

private:
    static inline int s_copies = 0;
    std::filesystem::path m_folder;
};

// Writes the metrics file again with the descender changed, at the same size.
void ChangeDescender(const std::filesystem::path& metrics)
{
    std::string text;
    {
        std::ifstream in(metrics, std::ios::binary);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const std::size_t at = text.find("\nDescender 0\n");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 13, "\nDescender 7\n");
    std::ofstream(metrics, std::ios::binary | std::ios::trunc) << text;
}

// What the services answer for the descent of Helvetica from the folder, and whether the
// table answered.
std::pair<int, bool> Descent(const std::string& folder)
{
    const EnvironmentTest::CVariable variable("TYPELOOM_STANDARD_FONT_DIR", folder.c_str());
    Tsl::CPtr<Fonts::IFont> font;
    Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)
        ->GetFontCollection(1)
        ->FindFont(font, u"AdobeStd#Helvetica", 0, 2);
    if (!font)
        return {-1, false};
    Fonts::CFontMetrics metrics;
    font->GetFontMetrics(metrics);
    return {metrics.descent, dynamic_cast<Typeloom::CStandardFont*>(font.Get()) != nullptr};
}

// Files with the stamps the table was made of are answered from it; a metrics file or a
// program changed since (at the same size), or a metrics file gone, is read by FreeType
// and what it now says is answered (the metrics file's descender is 0, the program's own
// -299).
TEST(StandardPrograms, AProgramChangedSinceTheTableWasMadeIsReadAgain)
{
    if (!std::filesystem::exists(std::string(StandardFolder) + "NimbusSans-Regular.t1"))
        GTEST_SKIP() << "the standard fonts are not installed";
    {
        const CStampedCopy same;
        EXPECT_EQ(Descent(same.Folder()), std::make_pair(0, true));
    }
    {
        const CStampedCopy changed;
        ChangeDescender(changed.File(".afm"));
        EXPECT_EQ(Descent(changed.Folder()), std::make_pair(7, false));
    }
    {
        const CStampedCopy touched;
        std::filesystem::last_write_time(touched.File(".t1"), std::filesystem::file_time_type::clock::now());
        EXPECT_EQ(Descent(touched.Folder()), std::make_pair(0, false));
    }
    {
        const CStampedCopy gone;
        std::filesystem::remove(gone.File(".afm"));
        EXPECT_EQ(Descent(gone.Folder()), std::make_pair(-299, false)); // the program's own
    }
    {
        // A file that is no longer a file but a folder of that name.
        const CStampedCopy replaced;
        std::filesystem::remove(replaced.File(".afm"));
        std::filesystem::create_directory(replaced.File(".afm"));
        EXPECT_EQ(Descent(replaced.Folder()), std::make_pair(-299, false));
    }
}

} // namespace
