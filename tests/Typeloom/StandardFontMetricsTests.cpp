// What the standard fonts take from their AFM files: the face-wide numbers of the file's
// header, as FreeType reads the whole file, and the glyphs of the program.
#include "EnvironmentTestSupport.h"
#include "Fonts/IFontServices.h"
#include "Tsl/Registry.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

namespace {

constexpr char StandardFolder[] = "/usr/share/fonts/type1/urw-base35/";

Tsl::CPtr<Fonts::IFont> StandardFont(const char16_t* family, int style)
{
    Tsl::CPtr<Fonts::IFont> font;
    Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)->GetFontCollection(1)->FindFont(font, family,
                                                                                                      style, 2);
    return font;
}

// A FreeType face of a program with a whole AFM file attached, as a reader of both files
// takes them.
class CReferenceFace {
public:
    CReferenceFace(const std::string& program, const std::string& metrics)
    {
        if (FT_Init_FreeType(&m_library) == 0 && FT_New_Face(m_library, program.c_str(), 0, &m_face) == 0)
            m_attached = FT_Attach_File(m_face, metrics.c_str()) == 0;
    }
    ~CReferenceFace()
    {
        if (m_face)
            FT_Done_Face(m_face);
        if (m_library)
            FT_Done_FreeType(m_library);
    }
    CReferenceFace(const CReferenceFace&) = delete;
    CReferenceFace& operator=(const CReferenceFace&) = delete;

    FT_Face Face() const { return m_face; }
    bool Attached() const { return m_attached; }

private:
    FT_Library m_library = nullptr;
    FT_Face m_face = nullptr;
    bool m_attached = false;
};

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct CStandardCase {
    const char16_t* family;
    int style;
    const char* file;
};

// Every glyph's box, bearings and advances and the face's ascent, descent and box are those
// of the face that read the whole metrics file.
TEST(StandardFontMetrics, StandardFontsAnswerAsTheirProgramWithTheWholeMetricsFile)
{
    const CStandardCase cases[] = {
        {u"AdobeStd#Courier", 0, "NimbusMonoPS-Regular"},
        {u"AdobeStd#Helvetica", 1, "NimbusSans-Bold"},
        {u"AdobeStd#Times", 3, "NimbusRoman-BoldItalic"},
        {u"AdobeStd#Symbol", 0, "StandardSymbolsPS"},
        {u"AdobeStd#ZapfDingbats", 0, "D050000L"},
    };
    for (const CStandardCase& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string base = std::string(StandardFolder) + c.file;
        const CReferenceFace reference(base + ".t1", base + ".afm");
        ASSERT_TRUE(reference.Attached());
        const FT_Face face = reference.Face();
        const auto font = StandardFont(c.family, c.style);
        ASSERT_TRUE(font);
        Fonts::CFontMetrics metrics;
        font->GetFontMetrics(metrics);
        EXPECT_EQ(metrics.ascent, face->ascender);
        EXPECT_EQ(metrics.descent, face->descender);
        EXPECT_EQ(metrics.lineGap, face->height - face->ascender + face->descender);
        EXPECT_EQ(metrics.fontBox.left, face->bbox.xMin);
        EXPECT_EQ(metrics.fontBox.top, face->bbox.yMax);
        EXPECT_EQ(metrics.fontBox.right, face->bbox.xMax);
        EXPECT_EQ(metrics.fontBox.bottom, face->bbox.yMin);
        EXPECT_EQ(metrics.maxAdvanceWidth, face->max_advance_width);
        EXPECT_EQ(metrics.underlinePosition, face->underline_position);
        ASSERT_EQ(font->GetGlyphCount(), face->num_glyphs);
        for (int glyph = 0; glyph < face->num_glyphs; ++glyph) {
            Fonts::CGlyphMetrics ours;
            font->GetGlyphMetrics(glyph, ours);
            ASSERT_EQ(FT_Load_Glyph(face, static_cast<FT_UInt>(glyph),
                                    FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_IGNORE_TRANSFORM),
                      0);
            const FT_Glyph_Metrics& theirs = face->glyph->metrics;
            EXPECT_EQ(ours.horizontalAdvance, theirs.horiAdvance) << glyph;
            EXPECT_EQ(ours.verticalAdvance, theirs.vertAdvance) << glyph;
            EXPECT_EQ(ours.boxSize.cx, theirs.width) << glyph;
            EXPECT_EQ(ours.boxSize.cy, theirs.height) << glyph;
            EXPECT_EQ(ours.horizontalBearing.x, theirs.horiBearingX) << glyph;
            EXPECT_EQ(ours.horizontalBearing.y, theirs.horiBearingY) << glyph;
        }
    }
}

// A copy of the Helvetica files in a folder of its own, the metrics file changed by `edit`.
// A folder of its own for each copy: the font services read a standard program once in
// the process, by its path.
class CStandardFolderCopy {
public:
    explicit CStandardFolderCopy(std::string metrics)
        : m_folder(std::filesystem::temp_directory_path() /
                   ("typeloom-afm-" + std::to_string(getpid()) + "-" + std::to_string(++s_copies)))
    {
        std::filesystem::create_directories(m_folder);
        std::filesystem::copy_file(std::string(StandardFolder) + "NimbusSans-Regular.t1",
                                   m_folder / "NimbusSans-Regular.t1",
                                   std::filesystem::copy_options::overwrite_existing);
        std::ofstream(m_folder / "NimbusSans-Regular.afm", std::ios::binary) << metrics;
    }
    ~CStandardFolderCopy()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
    }
    CStandardFolderCopy(const CStandardFolderCopy&) = delete;
    CStandardFolderCopy& operator=(const CStandardFolderCopy&) = delete;

    std::string Folder() const { return m_folder.string(); }

private:
    static inline int s_copies = 0;
    std::filesystem::path m_folder;
};

std::string Replaced(std::string text, const std::string& from, const std::string& to)
{
    const std::size_t at = text.find(from);
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

// The kerning pairs of a metrics file are no part of what the font answers: a file whose
// kerning data cannot be read, or that ends inside it, still gives the header's ascent and
// descent (0 in these files, where the program alone says 1075 and -299), as the whole
// file does; and a file of other line ends reads as one of newlines.
TEST(StandardFontMetrics, TheMetricsFileHeaderHoldsWhateverItsKerningData)
{
    const std::string whole = ReadAll(std::string(StandardFolder) + "NimbusSans-Regular.afm");
    ASSERT_NE(whole.find("\nStartKernPairs "), std::string::npos);
    ASSERT_NE(whole.find("\nDescender 0\n"), std::string::npos);
    std::string crlf;
    for (char c : whole) {
        if (c == '\n')
            crlf += '\r';
        crlf += c;
    }
    struct CCase {
        const char* name;
        std::string metrics;
        int ascent;
        int descent;
    } cases[] = {
        {"whole", whole, 0, 0},
        {"kerning pairs beyond any memory",
         Replaced(whole, "\nStartKernPairs ", "\nStartKernPairs 99999999\nComment "), 0, 0},
        {"ends inside the kerning data", whole.substr(0, whole.find("\nEndKernData")), 0, 0},
        {"carriage returns", crlf, 0, 0},
        {"no metrics file", std::string(), 1075, -299},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        const CStandardFolderCopy copy(c.metrics);
        if (c.metrics.empty())
            std::filesystem::remove(copy.Folder() + "/NimbusSans-Regular.afm");
        const EnvironmentTest::CVariable folder("TYPELOOM_STANDARD_FONT_DIR", copy.Folder().c_str());
        const auto font = StandardFont(u"AdobeStd#Helvetica", 0);
        ASSERT_TRUE(font);
        Fonts::CFontMetrics metrics;
        font->GetFontMetrics(metrics);
        EXPECT_EQ(metrics.ascent, c.ascent);
        EXPECT_EQ(metrics.descent, c.descent);
        EXPECT_EQ(metrics.fontBox.top, 1075);
        Fonts::CGlyphMetrics a;
        font->GetGlyphMetrics(font->GetGlyphIndex(u'A', 0), a);
        EXPECT_EQ(a.horizontalAdvance, 667);
    }
}

} // namespace
