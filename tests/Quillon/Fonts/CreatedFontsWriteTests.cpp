// Text in several scripts written into a new page through the fonts made for it, saved and
// judged by qpdf, pdffonts and pdftotext; and what a save writes of those fonts.
#include "Documents/PdfDocumentImpl.h"
#include "ErrorTestSupport.h"
#include "Fonts/CompositeFontWriter.h"
#include "Fonts/DescendantFontObject.h"
#include "Fonts/IFontServices.h"
#include "Fonts/IFontSubsetter.h"
#include "Fonts/PdfCreatableFontSet.h"
#include "Fonts/PdfFontClusterWriter.h"
#include "Fonts/PdfFontDescriptor.h"
#include "Fonts/PdfFontStorage.h"
#include "Fonts/PhysicalFont.h"
#include "InstalledFontSupport.h"
#include "Quillon/PdfWarningCallback.h"
#include "RoundTripSupport.h"
#include "Type1ProgramSupport.h"
#include "Typified.CIDFontDict.h"
#include "Typified.CIDSystemInfoDict.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDict.h"
#include "Typified.FontFile3Object.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"
#include "Typified.Type0FontDict.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <sstream>
#include <string_view>

namespace {

namespace AT = Quillon::AutoTypified;
using PdfFonts::CCodeAndFont;
using PdfFonts::CFontRequest;

Tsl::CPtr<Fonts::IFont> InstalledFont(const char16_t* family)
{
    const auto services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    Tsl::CPtr<Fonts::IFont> font;
    services->GetFontCollection(0)->FindFont(font, family, 4, 2);
    return font;
}

bool FamilyInstalled(const char16_t* family)
{
    const Tsl::CPtr<Fonts::IFont> font = InstalledFont(family);
    return font && font->GetFamilyName() == Tsl::CUnicodeString(family);
}

// Hears the warnings of the document and answers 0 (go on).
class CWarnings final : public Quillon::IPdfWarningCallback {
public:
    std::vector<std::string> messages;
    std::int32_t HandleError(std::int32_t, Tsl::CCheckException*) override { return 0; }
    std::int32_t HandleWarning(std::int32_t, const Tsl::CMessage& message) override
    {
        messages.push_back(message.GetId());
        return 0;
    }
    std::int32_t RequestPassword(Tsl::CUnicodeString&) override { return Quillon::PdfPasswordGiveUp; }
};

// A new document whose warnings are heard, with its font storage.
struct CNewDocumentFonts {
    Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    Tsl::CPtr<CWarnings> warnings{new CWarnings()};

    CNewDocumentFonts() { Pdf().SetWarningCallback(warnings.Get()); }

    Quillon::CPdfDocument& Pdf() { return *Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get()); }
    PdfFonts::CPdfFontStorage& Storage()
    {
        return *Tsl::CheckedCast<PdfFonts::CPdfFontStorage>(Pdf().GetFontStorage());
    }
    PdfFonts::CPdfCreatableFontSet& Created() { return Storage().GetCreatableFontSet(); }
};

struct CNewText : ::testing::Test, CNewDocumentFonts {
    RoundTrip::CTempDir dir{"created-fonts"};

    static CFontRequest Request(const char16_t* family, std::int32_t level, std::uint16_t language = 0x409)
    {
        CFontRequest request;
        request.FamilyName = family;
        request.Language = language;
        request.PdfALevel = level;
        return request;
    }
};

// Content ------------------------------------------------------------------------------------------

std::string Hex(const PdfFonts::CFontCode& code)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string text;
    const int bytes = code.TwoByte ? 2 : 1;
    for (int index = bytes - 1; index >= 0; --index) {
        const unsigned value = (code.Value >> (8 * index)) & 0xFF;
        text += digits[value >> 4];
        text += digits[value & 15];
    }
    return text;
}

// One line of text per entry, each run of one font under its own resource name.
class CPageWriter {
public:
    CPageWriter(Quillon::IPdfDocument& document) : m_page(document.CreatePage()) {}

    void Line(const Tsl::CArray<CCodeAndFont>& runs)
    {
        m_content << "BT 40 " << m_y << " Td\n";
        PdfFonts::IPdfFont* current = nullptr;
        for (const CCodeAndFont& run : runs) {
            if (run.Font != current) {
                if (current)
                    m_content << "> Tj\n";
                m_content << "/" << NameOf(run.Font) << " 16 Tf <";
                current = run.Font;
            }
            m_content << Hex(run.Code);
        }
        if (current)
            m_content << "> Tj\n";
        m_content << "ET\n";
        m_y -= 40;
    }

    void Finish()
    {
        const std::string text = m_content.str();
        m_page->AppendNewContents()->Write(text.data(), static_cast<std::int32_t>(text.size()));
    }

private:
    std::string NameOf(PdfFonts::IPdfFont* font)
    {
        auto found = m_names.find(font);
        if (found != m_names.end())
            return found->second;
        const std::string name = "F" + std::to_string(m_names.size() + 1);
        m_page->GetOrCreateResources(false)->SetFontEntry(Tsl::CString(name.c_str()), font->GetFontDictionary());
        m_names[font] = name;
        return name;
    }

    AT::IPageObject* m_page;
    std::ostringstream m_content;
    int m_y = 760;
    std::map<PdfFonts::IPdfFont*, std::string> m_names;
};

// The fonts pdffonts lists: name, type, embedded, subset.
struct TListedFont {
    std::string name;
    std::string type;
    bool embedded = false;
    bool subset = false;
};

std::vector<TListedFont> ListedFonts(const std::filesystem::path& file)
{
    std::vector<TListedFont> fonts;
    const std::string pdffonts = RoundTrip::FindProgram("pdffonts");
    if (pdffonts.empty()) {
        ADD_FAILURE() << "pdffonts is not installed";
        return fonts;
    }
    const RoundTrip::TToolRun run = RoundTrip::RunTool({pdffonts, file.string()}, RoundTrip::ToolSeconds);
    std::istringstream lines(run.out);
    std::string line;
    int row = 0;
    while (std::getline(lines, line)) {
        if (row++ < 2)
            continue; // the heading and its rule
        std::istringstream words(line);
        std::vector<std::string> parts;
        std::string word;
        while (words >> word)
            parts.push_back(word);
        if (parts.size() < 7)
            continue;
        // name type [type...] encoding emb sub uni object ID
        TListedFont font;
        font.name = parts[0];
        font.type = parts[1];
        const std::size_t n = parts.size();
        font.embedded = parts[n - 5] == "yes";
        font.subset = parts[n - 4] == "yes";
        fonts.push_back(font);
    }
    return fonts;
}

struct TScript {
    const char* name;
    const char16_t* family;
    const char16_t* text;    // logical order
    const char16_t* written; // the order on the page, left to right; null for the logical one
    std::uint16_t language;
};

const TScript Scripts[] = {
    {"Latin", u"Liberation Sans", u"Quillon writes fonts", nullptr, 0x409},
    {"Greek", u"Liberation Sans", u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", nullptr, 0x408},
    {"Cyrillic", u"DejaVu Sans", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439", nullptr, 0x419},
    // Right to left: the page shows the last letter first.
    {"Hebrew", u"DejaVu Sans", u"\u05E9\u05DC\u05D5\u05DD", u"\u05DD\u05D5\u05DC\u05E9", 0x40D},
    {"CJK", u"Noto Sans CJK JP", u"\u65E5\u672C\u8A9E", nullptr, 0x411},
};

// Writes one line per script of the table (those whose font is installed) into a new page
// of a new document through the fonts made for a request of the level, saves it and judges
// it: qpdf finds no fault, pdffonts lists the created fonts (embedded and subset, or not
// embedded without PDF/A) and pdftotext gives every line back.
void WriteScripts(const RoundTrip::CTempDir& dir, std::int32_t level)
{
    SCOPED_TRACE("PDF/A level " + std::to_string(level));
    Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    auto& pdf = *Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get());
    auto& storage = *Tsl::CheckedCast<PdfFonts::CPdfFontStorage>(pdf.GetFontStorage());
    CPageWriter page(*document);
    std::vector<std::string> expected;
    for (const TScript& script : Scripts) {
        if (!FamilyInstalled(script.family)) {
            std::cout << "[ SKIPPED  ] " << script.name << ": the font " << Tsl::CUnicodeString(script.family).ToUtf8()
                      << " is not installed\n";
            continue;
        }
        Tsl::CArray<CCodeAndFont> runs;
        storage.FindFonts(script.written ? script.written : script.text,
                          CNewText::Request(script.family, level, script.language), runs);
        for (const CCodeAndFont& run : runs)
            EXPECT_EQ(run.Font->IsEmbedded(), level != 0) << script.name;
        page.Line(runs);
        expected.push_back(Tsl::CUnicodeString(script.text).ToUtf8());
    }
    page.Finish();
    PdfFonts::CPdfCreatableFontSet& created = storage.GetCreatableFontSet();
    EXPECT_TRUE(created.GetUnshownCharacters().IsEmpty());
    const std::filesystem::path path = dir.Path() / ("scripts-" + std::to_string(level) + ".pdf");
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    ASSERT_EQ(RoundTrip::Save(*document, *params, path), "");
    // PDF/A-1 asks for the CIDSet of every embedded composite font, the later levels do not.
    for (std::int32_t index = 0; index < created.GetClusterCount(); ++index)
        EXPECT_EQ(created.GetClusterAt(index)->GetFontDescriptorDict()->HasCIDSet(), level == 2);

    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(path, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    const std::vector<TListedFont> fonts = ListedFonts(path);
    EXPECT_EQ(fonts.size(), static_cast<std::size_t>(created.GetFontCount()));
    for (const TListedFont& font : fonts) {
        EXPECT_EQ(font.embedded, level != 0) << font.name;
        EXPECT_EQ(font.subset, level != 0) << font.name;
        if (level != 0) {
            EXPECT_EQ(font.type, "CID") << font.name;
        }
    }
    const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(path, "");
    ASSERT_TRUE(texts.ok);
    ASSERT_EQ(texts.pages.size(), 1u);
    for (const std::string& line : expected)
        EXPECT_NE(texts.pages[0].find(line), std::string::npos) << line << " not in:\n" << texts.pages[0];
}

// Text in Latin, Greek, Cyrillic and Hebrew (and CJK when a font for it is installed).
TEST_F(CNewText, TextInSeveralScriptsIsWrittenAndReadBack)
{
    ASSERT_TRUE(dir.IsValid());
    for (const std::int32_t level : {PdfFonts::PdfALevel_2b, PdfFonts::PdfALevel_1b, PdfFonts::PdfALevel_None})
        WriteScripts(dir, level);
}

} // namespace

namespace {

using PdfFonts::CPdfFontClusterWriter;

TEST_F(CNewText, ACharacterNoFontShowsIsReportedAndGetsTheFallbackSpace)
{
    Tsl::CArray<CCodeAndFont> runs;
    Storage().FindFonts(u"A\uE123", Request(u"Liberation Sans", 0), runs);
    ASSERT_EQ(runs.GetSize(), 2u);
    EXPECT_EQ(runs[0].Font->CodeToUnicode(runs[0].Code), Tsl::CUnicodeString(u"A"));
    EXPECT_EQ(runs[1].Font->CodeToUnicode(runs[1].Code), Tsl::CUnicodeString(u" "));
    EXPECT_EQ(Created().GetUnshownCharacters(), Tsl::CUnicodeString(u"\uE123"));
    ASSERT_EQ(warnings->messages.size(), 1u);
    EXPECT_EQ(warnings->messages[0], "MSG_QUILLON_CHARACTER_NOT_SHOWN");
    // The fallback is the setting's family, Liberation Sans unless chosen otherwise.
    EXPECT_EQ(Created().GetFallbackFamily(), Tsl::CUnicodeString(u"Liberation Sans"));
    const std::int32_t clusters = Created().GetClusterCount();
    const std::int32_t fonts = Created().GetFontCount();
    // The same again: the same code and font, no new cluster and no new font.
    Tsl::CArray<CCodeAndFont> again;
    Storage().FindFonts(u"\uE123", Request(u"Liberation Sans", 0), again);
    ASSERT_EQ(again.GetSize(), 1u);
    EXPECT_EQ(again[0].Font, runs[1].Font);
    EXPECT_EQ(again[0].Code, runs[1].Code);
    EXPECT_EQ(Created().GetClusterCount(), clusters);
    EXPECT_EQ(Created().GetFontCount(), fonts);
    EXPECT_EQ(warnings->messages.size(), 2u);
    ErrorTest::ExpectInternalError([&] { Created().GetFont(Created().GetFontCount()); });
}

// A character the requested family lacks is shown by an installed font that has it (as
// HarfBuzz reads that font's program), whether the family is installed or not, and the
// characters the family has stay with it; only a character no installed font has is
// reported (the test before).
TEST_F(CNewText, ACharacterTheFamilyLacksIsShownByAnInstalledFontThatHasIt)
{
    struct TCase {
        const char16_t* family;
        const char16_t* text;
        std::size_t ownCharacters; // how many of the first characters the family shows
    };
    const TCase cases[] = {
        {u"DejaVu Sans", u"Ab\u65E5\u672C", 2},
        {u"Quillon Missing Sans", u"\u65E5\u672C\u8A9E", 0},
        // A character the fallback font lacks goes on to a third font.
        {u"DejaVu Sans", u"\u65E5x\u0915\u672C", 0},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(Tsl::CUnicodeString(c.text).ToUtf8());
        Tsl::CArray<CCodeAndFont> runs;
        Storage().FindFonts(c.text, Request(c.family, PdfFonts::PdfALevel_2b), runs);
        const std::u16string text(c.text);
        ASSERT_EQ(runs.GetSize(), text.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_EQ(runs[i].Font->CodeToUnicode(runs[i].Code), Tsl::CUnicodeString(text.substr(i, 1)));
            const Tsl::CPtr<Fonts::IFont> program = runs[i].Font->GetPhysicalFont();
            ASSERT_TRUE(program);
            if (i < c.ownCharacters) {
                EXPECT_EQ(program->GetFamilyName(), Tsl::CUnicodeString(c.family));
            }
            const std::string file = FontTest::InstalledFontFile(program->GetPostScriptName().ToUtf8());
            ASSERT_FALSE(file.empty()) << program->GetPostScriptName().ToUtf8();
            const std::map<int, std::set<int>> shaped = FontTest::HarfBuzzClusters(file, text.substr(i, 1));
            ASSERT_EQ(shaped.size(), 1u) << file;
            EXPECT_EQ(shaped.begin()->second.count(0), 0u) << file << " has no glyph for it";
        }
    }
    EXPECT_TRUE(Created().GetUnshownCharacters().IsEmpty());
    EXPECT_TRUE(warnings->messages.empty());
    // The next character of a family's fallback font is found in the cluster made for the
    // first: no new cluster.
    const std::int32_t clusters = Created().GetClusterCount();
    Tsl::CArray<CCodeAndFont> again;
    Storage().FindFonts(u"\u8A9E", Request(u"DejaVu Sans", PdfFonts::PdfALevel_2b), again);
    ASSERT_EQ(again.GetSize(), 1u);
    EXPECT_EQ(Created().GetClusterCount(), clusters);
}

// A family the host made embedded has the characters it lacks embedded too, in the font
// that has them; a family nobody asked for embedded keeps its fonts outside the file.
TEST_F(CNewText, TheCharactersAnEmbeddedFamilyLacksAreEmbeddedToo)
{
    PdfFonts::CFontDescription description;
    description.FamilyName = u"DejaVu Sans";
    ASSERT_NE(Storage().FindOrCreateFontCluster(description, PdfFonts::PdfALevel_2b), nullptr);
    Tsl::CArray<CCodeAndFont> runs;
    Storage().FindFonts(u"A\u65E5", Request(u"DejaVu Sans", PdfFonts::PdfALevel_None), runs);
    ASSERT_EQ(runs.GetSize(), 2u);
    for (std::size_t i = 0; i < runs.GetSize(); ++i)
        EXPECT_TRUE(runs[i].Font->IsEmbedded()) << i;
    EXPECT_NE(runs[0].Font->GetPhysicalFont()->GetFamilyName(), runs[1].Font->GetPhysicalFont()->GetFamilyName());
    Tsl::CArray<CCodeAndFont> other;
    Storage().FindFonts(u"B\u672C", Request(u"Liberation Sans", PdfFonts::PdfALevel_None), other);
    ASSERT_EQ(other.GetSize(), 2u);
    for (std::size_t i = 0; i < other.GetSize(); ++i)
        EXPECT_FALSE(other[i].Font->IsEmbedded()) << i;
    EXPECT_TRUE(warnings->messages.empty());
}

TEST_F(CNewText, TheFallbackFamilyIsASetting)
{
    if (!FamilyInstalled(u"DejaVu Sans"))
        FAIL() << "DejaVu Sans is not installed";
    Created().SetFallbackFamily(u"DejaVu Sans");
    CCodeAndFont answer;
    Created().FindFont(answer, u"\uE123", Request(u"Liberation Sans", 0));
    ASSERT_TRUE(answer.IsValid());
    EXPECT_EQ(answer.Font->GetPhysicalFont()->GetFamilyName(), Tsl::CUnicodeString(u"DejaVu Sans"));
    Created().SetFallbackFamily(u"");
    EXPECT_EQ(Created().GetFallbackFamily(), Tsl::CUnicodeString(u"Liberation Sans"));
}

TEST_F(CNewText, ClustersAreSharedByKeyAndLevelClass)
{
    CCodeAndFont latin;
    Created().FindFont(latin, u"A", Request(u"Liberation Sans", 0));
    ASSERT_TRUE(latin.IsValid());
    EXPECT_EQ(Created().GetClusterCount(), 1);
    EXPECT_EQ(dynamic_cast<PdfFonts::CPdfFontImpl*>(latin.Font)->GetFontKind(), PdfFonts::FontKind_CreatedSimple);
    CCodeAndFont other;
    Created().FindFont(other, u"B", Request(u"Liberation Sans", 0));
    EXPECT_EQ(other.Font, latin.Font);
    EXPECT_EQ(Created().GetClusterCount(), 1);
    // PDF/A-2b may not use the cluster made without PDF/A, and PDF/A-1b not the PDF/A-2b one.
    Created().FindFont(other, u"A", Request(u"Liberation Sans", 4));
    EXPECT_EQ(Created().GetClusterCount(), 2);
    EXPECT_TRUE(other.Font->IsEmbedded());
    Created().FindFont(other, u"A", Request(u"Liberation Sans", 2));
    EXPECT_EQ(Created().GetClusterCount(), 3);
    // A request without PDF/A may use any.
    Created().FindFont(other, u"A", Request(u"Liberation Sans", 0));
    EXPECT_EQ(Created().GetClusterCount(), 3);
    EXPECT_EQ(Created().GetFontCount(), 3);
    EXPECT_EQ(Created().GetFont(0), latin.Font);
}

// The composite fonts' entries ------------------------------------------------------------------------

Tsl::CPtr<CPdfFontClusterWriter> WrittenCluster(Quillon::CPdfDocument& pdf, std::int32_t level, const char16_t* text,
                                                bool vertical = false)
{
    PdfFonts::CFontKey key{u"Liberation Sans"};
    key.Vertical = vertical;
    Tsl::CPtr<CPdfFontClusterWriter> cluster(new CPdfFontClusterWriter(key, &pdf, InstalledFont(u"Liberation Sans"), level));
    for (const char16_t* at = text; *at; ++at) {
        CCodeAndFont answer;
        cluster->FindCodeForText(answer, Tsl::CUnicodeString(std::u16string(at, at + 1)), 0x409);
        EXPECT_TRUE(answer.IsValid());
    }
    cluster->Write();
    return cluster;
}

Tsl::CPtr<AT::IType0FontDict> Type0Of(CPdfFontClusterWriter& cluster, std::int32_t index)
{
    return cluster.GetAt(index)->GetFontDictionary()->AsType0FontDict();
}

std::string StreamBytes(AT::ITypifiedStream& stream)
{
    std::string bytes(static_cast<std::size_t>(stream.GetLength()), '\0');
    if (!bytes.empty())
        stream.Read(0, bytes.data(), static_cast<std::int32_t>(bytes.size()));
    return bytes;
}

TEST_F(CNewText, AnEmbeddedIdentityFontWritesItsEntries)
{
    auto cluster = WrittenCluster(Pdf(), 4, u"abc");
    ASSERT_EQ(cluster->GetCount(), 1);
    const auto type0 = Type0Of(*cluster, 0);
    EXPECT_EQ(type0->GetSubtype(), Quillon::FontDictSubtype_Type0);
    EXPECT_EQ(type0->GetEncodingAsName(), Quillon::Type0FontDictEncoding_Identity_H);
    const auto cid = type0->GetDescendantFontsAt(0);
    EXPECT_EQ(cid->GetSubtype(), Quillon::CIDFontDictSubtype_CIDFontType2);
    EXPECT_EQ(cid->GetCIDSystemInfo()->GetOrdering(), Tsl::CString("Identity"));
    EXPECT_EQ(cid->GetCIDSystemInfo()->GetRegistry(), Tsl::CString("Adobe"));
    EXPECT_EQ(cid->GetBaseFont(), type0->GetBaseFont());
    EXPECT_EQ(cid->GetBaseFont(), cluster->GetFontDescriptorDict()->GetFontName());
    EXPECT_EQ(cid->GetBaseFont().GetBuffer()[6], '+') << cid->GetBaseFont().GetBuffer();
    // CIDs 1 to 3, each mapped to its glyph in the subset, high byte first.
    const std::string map = StreamBytes(*cid->GetCIDToGIDMapAsStream());
    ASSERT_EQ(map.size(), 8u);
    EXPECT_EQ(map[0], 0);
    EXPECT_EQ(map[1], 0);
    for (std::size_t at = 2; at < 8; at += 2)
        EXPECT_NE((static_cast<unsigned char>(map[at]) << 8) | static_cast<unsigned char>(map[at + 1]), 0u);
    EXPECT_FALSE(cluster->GetFontDescriptorDict()->HasCIDSet()) << "PDF/A-2 has no CIDSet";
    EXPECT_TRUE(type0->HasToUnicode());
}

TEST_F(CNewText, PdfA1WritesTheCIDSetOfTheCluster)
{
    // A stale, longer CIDSet is replaced whole, never overwritten in part.
    PdfFonts::CFontKey key{u"Liberation Sans"};
    Tsl::CPtr<CPdfFontClusterWriter> cluster(new CPdfFontClusterWriter(key, &Pdf(), InstalledFont(u"Liberation Sans"), 2));
    const std::string stale(40, '\xFF');
    cluster->GetFontDescriptorDict()->GetOrCreateCIDSet()->Write(stale.data(), static_cast<std::int32_t>(stale.size()));
    for (const char16_t* text : {u"a", u"b", u"c"}) {
        CCodeAndFont answer;
        cluster->FindCodeForText(answer, text, 0x409);
    }
    cluster->Write();
    const std::string set = StreamBytes(*cluster->GetFontDescriptorDict()->GetCIDSet());
    ASSERT_EQ(set.size(), 1u);
    EXPECT_EQ(static_cast<unsigned char>(set[0]), 0x70u) << "CIDs 1, 2 and 3";
    // More text, another write: the set grows with it.
    CCodeAndFont answer;
    for (const char16_t* text : {u"d", u"e", u"f", u"g", u"h"})
        cluster->FindCodeForText(answer, text, 0x409);
    cluster->Write();
    const std::string grown = StreamBytes(*cluster->GetFontDescriptorDict()->GetCIDSet());
    ASSERT_EQ(grown.size(), 2u);
    EXPECT_EQ(static_cast<unsigned char>(grown[0]), 0x7Fu);
    EXPECT_EQ(static_cast<unsigned char>(grown[1]), 0x80u);
}

TEST_F(CNewText, AVerticalFontIsCodedIdentityV)
{
    auto cluster = WrittenCluster(Pdf(), 0, u"a", true);
    ASSERT_EQ(cluster->GetCount(), 1);
    EXPECT_EQ(Type0Of(*cluster, 0)->GetEncodingAsName(), Quillon::Type0FontDictEncoding_Identity_V);
    // Identity codes are glyphs of the program: a vertical font is embedded even without
    // PDF/A, with the map of its CIDs to the subset's glyphs.
    EXPECT_TRUE(Type0Of(*cluster, 0)->GetDescendantFontsAt(0)->HasCIDToGIDMap());
    EXPECT_TRUE(cluster->GetAt(0)->IsEmbedded());
}

// A glyph of several characters is drawn only from the program: a font that is not
// embedded shows the characters of a ligature one by one, with a simple font's codes.
TEST_F(CNewText, ALigatureGoesOnlyToAnEmbeddedFont)
{
    ASSERT_TRUE(FamilyInstalled(u"DejaVu Serif")) << "DejaVu Serif is missing (scripts/setup.sh installs it)";
    for (const std::int32_t level : {0, 4}) {
        SCOPED_TRACE(level);
        Tsl::CPtr<CPdfFontClusterWriter> cluster(
            new CPdfFontClusterWriter({u"DejaVu Serif"}, &Pdf(), InstalledFont(u"DejaVu Serif"), level));
        CCodeAndFont answer;
        cluster->FindCodeForText(answer, u"ffice", 0x409);
        ASSERT_TRUE(answer.IsValid());
        EXPECT_EQ(answer.Font->IsEmbedded(), level != 0);
        EXPECT_EQ(answer.Code.TwoByte, level != 0);
        Tsl::CUnicodeString shown;
        for (std::int32_t index = 0; index < answer.Font->GetGlyphRecordCount(); ++index)
            if (answer.Font->GetGlyphRecord(index).Code == answer.Code)
                shown = answer.Font->GetGlyphRecord(index).Text;
        if (level == 0)
            EXPECT_EQ(shown.ToUtf8(), "f");
        else
            EXPECT_GE(shown.GetLength(), 2) << "the ligature glyph: " << shown.ToUtf8();
    }
}

// An embedded CFF program is shown by a CIDFontType0 without CIDToGIDMap: every code is the
// CID that selects its glyph (the glyph index of a name-keyed program, the charset's CID of
// a CID-keyed one), and the subset keeps the glyphs at their indexes. The CIDSystemInfo of a
// CID-keyed program is the program's own collection (its ROS); a name-keyed program's CIDs
// are Adobe-Identity-0.
TEST_F(CNewText, AnEmbeddedCffFontCodesEachGlyphByItsCid)
{
    RoundTrip::CTempDir dir{"cid-keyed-font"};
    ASSERT_TRUE(dir.IsValid());
    const std::filesystem::path cidKeyed = dir.Path() / "QuillonCidTest-Regular.otf";
    const std::string python = FontTest::FontToolsPython();
    ASSERT_FALSE(python.empty());
    const RoundTrip::TToolRun made =
        RoundTrip::RunTool({python, std::string(QUILLON_TESTS_DIR) + "/Support/make_cid_keyed_font.py",
                            cidKeyed.string(), "Quillon", "Test", "3"},
                           120.0);
    ASSERT_EQ(made.exitCode, 0) << made.err;
    struct TCase {
        std::string path;
        bool cidKeyed;
        const char* registry;
        const char* ordering;
        std::int64_t supplement;
    };
    const TCase cases[] = {
        {"/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf", false, "Adobe", "Identity", 0},
        {cidKeyed.string(), true, "Quillon", "Test", 3}};
    const auto services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.path);
        Tsl::CPtr<Fonts::IFont> font;
        services->GetFontLoader()->LoadFontFile(font, Tsl::CString(c.path), 0);
        ASSERT_TRUE(font);
        Tsl::CPtr<CPdfFontClusterWriter> cluster(new CPdfFontClusterWriter({u"Cff"}, &Pdf(), font, 4));
        std::map<char16_t, std::uint16_t> codes;
        for (const char16_t character : std::u16string(u"HeHlo")) {
            CCodeAndFont answer;
            cluster->FindCodeForText(answer, Tsl::CUnicodeString(std::u16string(1, character)), 0x409);
            ASSERT_TRUE(answer.IsValid());
            EXPECT_TRUE(answer.Code.TwoByte);
            codes[character] = answer.Code.Value;
        }
        for (const auto& [character, code] : codes) {
            const int glyph = font->GetGlyphIndex(character, 0);
            EXPECT_EQ(code, c.cidKeyed ? 1000 + 7 * character : glyph) << static_cast<char>(character);
        }
        cluster->Write();
        ASSERT_EQ(cluster->GetCount(), 1);
        const auto type0 = Type0Of(*cluster, 0);
        const auto cid = type0->GetDescendantFontsAt(0);
        EXPECT_EQ(cid->GetSubtype(), Quillon::CIDFontDictSubtype_CIDFontType0);
        EXPECT_FALSE(cid->HasCIDToGIDMap());
        const auto info = cid->GetCIDSystemInfo();
        ASSERT_TRUE(info);
        EXPECT_EQ(info->GetRegistry().Std(), c.registry);
        EXPECT_EQ(info->GetOrdering().Std(), c.ordering);
        EXPECT_EQ(info->GetSupplement(), c.supplement);
        const auto descriptor = cluster->GetFontDescriptorDict();
        ASSERT_TRUE(descriptor->HasFontFile3());
        EXPECT_EQ(descriptor->GetFontFile3()->GetSubtype(), Quillon::EmbeddedFontStreamDictSubtype_CIDFontType0C);
        const std::string name = descriptor->GetFontName().Std();
        EXPECT_EQ(name.find('+'), 6u) << name;
        EXPECT_EQ(type0->GetBaseFont().Std(), name + "-Identity-H");
        // The program embedded: a subset smaller than the table, whose glyph of each code is
        // the character's (a bare CID-keyed CFF opens with its CIDs as glyph indexes).
        const std::string program = StreamBytes(*descriptor->GetFontFile3()->GetStream());
        Tsl::CArray<unsigned char> table;
        ASSERT_TRUE(font->GetFontData()->GetTable(Fonts::MakeTableTag("CFF "), table));
        EXPECT_LT(program.size(), table.GetSize());
        Tsl::CPtr<Fonts::IFont> embedded = FontTest::LoadFontProgram(program);
        ASSERT_TRUE(embedded);
        // The subset keeps the collection it is shown with.
        Tsl::CString registry, ordering;
        int supplement = -1;
        EXPECT_EQ(embedded->GetCIDCollection(registry, ordering, supplement), c.cidKeyed);
        if (c.cidKeyed) {
            EXPECT_EQ(registry.Std(), c.registry);
            EXPECT_EQ(ordering.Std(), c.ordering);
            EXPECT_EQ(supplement, c.supplement);
        }
        for (const auto& [character, code] : codes) {
            Fonts::CGlyphMetrics expected, got;
            font->GetGlyphMetrics(font->GetGlyphIndex(character, 0), expected);
            embedded->GetGlyphMetrics(code, got);
            EXPECT_EQ(got.horizontalAdvance, expected.horizontalAdvance) << static_cast<char>(character);
            EXPECT_EQ(got.boxSize.cy, expected.boxSize.cy) << static_cast<char>(character);
            if (!c.cidKeyed) {
                EXPECT_EQ(embedded->GetGlyphName(code), font->GetGlyphName(font->GetGlyphIndex(character, 0)));
            }
        }
    }
}

TEST_F(CNewText, ASecondWriteWithoutNewCodesWritesNothing)
{
    auto cluster = WrittenCluster(Pdf(), 4, u"ab");
    EXPECT_FALSE(cluster->IsDirty());
    const auto toUnicode = Type0Of(*cluster, 0)->GetToUnicode();
    toUnicode->SetLength(0);
    cluster->Write();
    EXPECT_EQ(toUnicode->GetLength(), 0) << "nothing was rewritten";
    CCodeAndFont answer;
    cluster->FindCodeForText(answer, u"c", 0x409);
    EXPECT_TRUE(cluster->IsDirty());
    cluster->Write();
    EXPECT_GT(Type0Of(*cluster, 0)->GetToUnicode()->GetLength(), 0);
}

// A glyph remapping that knows glyphs 10 and 30 only.
class CRemapping final : public Fonts::IGlyphRemapping {
public:
    int GetNewGlyphIndex(int glyph) const override { return glyph == 10 ? 1 : glyph == 30 ? 2 : -1; }
    int GetGlyphCount() const override { return 3; }
};

TEST_F(CNewText, TheGlyphMapWritesZeroForAGlyphTheSubsetLacks)
{
    Tsl::CPtr<PdfFonts::CPdfFontCluster> model(
        new PdfFonts::CPdfFontCluster({u"Liberation Sans"}, InstalledFont(u"Liberation Sans"), 4));
    Tsl::CPtr<PdfFonts::CPdfFontDescriptor> descriptor(new PdfFonts::CPdfFontDescriptor(model.Get(), 2));
    for (const std::int32_t glyph : {10, 20, 30})
        descriptor->AssignCode({u"x", glyph, 500.0, 0});
    std::int32_t unmapped = -1;
    const Tsl::CArray<unsigned char> plain = PdfFonts::CCompositeFontWriter::MakeCIDToGIDMap(*descriptor, nullptr, unmapped);
    EXPECT_EQ(std::string(plain.begin(), plain.end()), std::string("\0\0\0\x0A\0\x14\0\x1E", 8));
    EXPECT_EQ(unmapped, 0);
    Tsl::CPtr<CRemapping> remapping(new CRemapping());
    const Tsl::CArray<unsigned char> mapped =
        PdfFonts::CCompositeFontWriter::MakeCIDToGIDMap(*descriptor, remapping.Get(), unmapped);
    EXPECT_EQ(std::string(mapped.begin(), mapped.end()), std::string("\0\0\0\x01\0\0\0\x02", 8));
    EXPECT_EQ(unmapped, 1);
}

// The token after a key in a line of PDF text ("/Type /Font" gives "/Font"); empty where the
// key is not there.
std::string ValueAfterKey(const std::string& line, const std::string& key)
{
    for (std::size_t at = line.find(key); at != std::string::npos; at = line.find(key, at + 1)) {
        std::size_t from = at + key.size();
        if (from < line.size() && std::isalnum(static_cast<unsigned char>(line[from])))
            continue; // a longer key
        while (from < line.size() && (line[from] == ' ' || line[from] == '\n' || line[from] == '\r'))
            ++from;
        std::size_t to = from < line.size() && line[from] == '/' ? from + 1 : from;
        while (to < line.size() && std::string_view(" \t\r\n/[]<>()").find(line[to]) == std::string_view::npos)
            ++to;
        return line.substr(from, to - from);
    }
    return {};
}

// The descriptors' /ItalicAngle of a file by their /FontName (subset tag left out), as
// MuPDF lists the file's objects.
std::map<std::string, std::string> ItalicAngles(const std::filesystem::path& file)
{
    std::map<std::string, std::string> angles;
    const std::string mutool = RoundTrip::FindProgram("mutool");
    if (mutool.empty()) {
        ADD_FAILURE() << "mutool is not installed";
        return angles;
    }
    const RoundTrip::TToolRun run =
        RoundTrip::RunTool({mutool, "show", "-g", file.string(), "grep"}, RoundTrip::ToolSeconds);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    std::istringstream lines(run.out);
    std::string line;
    while (std::getline(lines, line)) {
        if (ValueAfterKey(line, "/Type") != "/FontDescriptor")
            continue;
        std::string name = ValueAfterKey(line, "/FontName");
        if (name.size() < 2)
            continue;
        name.erase(0, 1);
        if (name.size() > 7 && name[6] == '+')
            name.erase(0, 7);
        const std::string value = ValueAfterKey(line, "/ItalicAngle");
        angles[name] = value.empty() ? "(none)" : value;
    }
    return angles;
}

// The slant of a font program in degrees as fontTools reads it, and the program's PostScript
// name: the post table of an OpenType or TrueType program, the top dictionary of a bare CFF
// program, the font info of a Type 1 program.
const char* const SlantScript = R"(
import sys
from fontTools import cffLib, t1Lib
from fontTools.ttLib import TTFont
for path in sys.argv[1:]:
    if path.endswith('.t1'):
        font = t1Lib.T1Font(path)
        font.parse()
        print(font.font['FontName'], float(font.font['FontInfo'].get('ItalicAngle', 0)))
    elif path.endswith('.cff'):
        cff = cffLib.CFFFontSet()
        cff.decompile(open(path, 'rb'), None)
        print(cff.fontNames[0], float(cff.topDictIndex[0].ItalicAngle))
    else:
        font = TTFont(path)
        print(font['name'].getDebugName(6), float(font['post'].italicAngle))
)";

// A descriptor's /ItalicAngle is the program's own slant in degrees with its fraction (to the
// three decimals a real is written with), for every italic of the installed base-35 families,
// DejaVu Serif Italic, a bare CFF program and a Type 1 program, and 0 for upright ones:
// embedded and not, in files that qpdf and pdffonts accept.
TEST_F(CNewText, TheItalicAngleIsTheProgramsOwnSlant)
{
    const std::string python = FontTest::FontToolsPython();
    ASSERT_FALSE(python.empty());
    std::vector<std::string> paths;
    for (const auto& entry : std::filesystem::directory_iterator("/usr/share/fonts/opentype/urw-base35")) {
        const std::string file = entry.path().filename().string();
        for (const char* slanted : {"Italic", "Oblique", "Ita."})
            if (file.find(slanted) != std::string::npos && entry.path().extension() == ".otf")
                paths.push_back(entry.path().string());
    }
    std::sort(paths.begin(), paths.end());
    EXPECT_EQ(paths.size(), 17u) << "the italics of fonts-urw-base35";
    // The bare CFF program of Times Italic, as fontTools reads it out of its OpenType program.
    const std::string bare = (dir.Path() / "NimbusRoman-Italic.cff").string();
    const RoundTrip::TToolRun extracted =
        RoundTrip::RunTool({python, "-c",
                            "import sys\nfrom fontTools.ttLib import TTFont\n"
                            "open(sys.argv[2], 'wb').write(TTFont(sys.argv[1]).reader['CFF '])",
                            "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Italic.otf", bare},
                           RoundTrip::ToolSeconds);
    ASSERT_EQ(extracted.exitCode, 0) << extracted.err;
    for (const char* other :
         {"/usr/share/fonts/truetype/dejavu/DejaVuSerif-Italic.ttf", "/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf",
          "/usr/share/fonts/opentype/urw-base35/NimbusRoman-Regular.otf",
          "/usr/share/fonts/type1/urw-base35/NimbusRoman-Italic.t1"})
        paths.push_back(other);
    paths.push_back(bare);

    std::vector<std::string> arguments{python, "-c", SlantScript};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    const RoundTrip::TToolRun read = RoundTrip::RunTool(arguments, 120.0);
    ASSERT_EQ(read.exitCode, 0) << read.err;
    std::istringstream slants(read.out);
    std::vector<std::pair<std::string, double>> expected;
    std::string name;
    double slant = 0.0;
    while (slants >> name >> slant)
        expected.emplace_back(name, slant);
    ASSERT_EQ(expected.size(), paths.size()) << read.out;

    const auto services = Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
    for (std::size_t i = 0; i < paths.size(); ++i) {
        for (const std::int32_t level : {0, 4}) {
            SCOPED_TRACE(paths[i] + (level ? ", embedded" : ", not embedded"));
            Tsl::CPtr<Fonts::IFont> font;
            services->GetFontLoader()->LoadFontFile(font, Tsl::CString(paths[i]), 0);
            ASSERT_TRUE(font);
            Tsl::CPtr<Quillon::IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
            auto& pdf = *Tsl::CheckedCast<Quillon::CPdfDocument>(document.Get());
            Tsl::CPtr<CPdfFontClusterWriter> cluster(new CPdfFontClusterWriter({u"Slant"}, &pdf, font, level));
            Tsl::CArray<CCodeAndFont> runs;
            for (const char16_t character : std::u16string(u"Slant")) {
                CCodeAndFont answer;
                cluster->FindCodeForText(answer, Tsl::CUnicodeString(std::u16string(1, character)), 0x409);
                ASSERT_TRUE(answer.IsValid());
                runs.Add(answer);
            }
            cluster->Write();
            CPageWriter page(*document);
            page.Line(runs);
            page.Finish();
            const std::filesystem::path file =
                dir.Path() / ("slant-" + std::to_string(i) + "-" + std::to_string(level) + ".pdf");
            Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
            ASSERT_EQ(RoundTrip::Save(*document, *params, file), "");
            const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(file, "");
            EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
            const std::vector<TListedFont> fonts = ListedFonts(file);
            ASSERT_EQ(fonts.size(), 1u);
            EXPECT_EQ(fonts[0].embedded, level != 0);
            const std::map<std::string, std::string> angles = ItalicAngles(file);
            ASSERT_EQ(angles.count(expected[i].first), 1u) << "no descriptor of " << expected[i].first;
            const std::string& written = angles.at(expected[i].first);
            EXPECT_NEAR(std::stod(written), expected[i].second, 0.0005) << written;
        }
    }
}

// New text outside the BMP ---------------------------------------------------------------------------

bool HasLoneSurrogate(const std::u16string& text)
{
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char16_t unit = text[at];
        if (unit >= 0xD800 && unit <= 0xDBFF && at + 1 < text.size() && text[at + 1] >= 0xDC00 &&
            text[at + 1] <= 0xDFFF)
            ++at;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            return true;
    }
    return false;
}

// Whether a CMap program maps a code to one unit that is a surrogate, "<D800>" to "<DFFF>"
// (a pair is written with eight digits).
bool HasLoneSurrogateDestination(const std::string& program)
{
    for (std::size_t at = program.find("<D"); at != std::string::npos; at = program.find("<D", at + 1)) {
        const std::string unit = program.substr(at + 1, 5);
        if (unit.size() == 5 && unit[4] == '>' && std::string("89ABCDEF").find(unit[1]) != std::string::npos &&
            std::isxdigit(static_cast<unsigned char>(unit[2])) && std::isxdigit(static_cast<unsigned char>(unit[3])))
            return true;
    }
    return false;
}

// A character outside the BMP that no installed font has is one character: the fallback
// space stands in for the pair whole, first, in the middle or last of the text, once for
// each, and no code's text holds half a pair. One the family has is one run of its own.
TEST_F(CNewText, ACharacterOutsideTheBmpThatNoFontHasIsOneFallbackSpace)
{
    const std::u16string clef = u"\U0001D11E";
    const struct {
        std::u16string text;
        std::u16string shown; // the text of each run, one character a run
        std::u16string unshown;
    } cases[] = {
        {u"x" + clef + u"y", u"x y", clef},
        {clef + u"y", u" y", clef},
        {u"x" + clef, u"x ", clef},
        {clef + clef, u"  ", clef + clef},
        // Old Italic, which DejaVu Sans has: its own glyph, the pair whole.
        {u"x\U00010300y", u"x\U00010300y", u""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(Tsl::CUnicodeString(c.text).ToUtf8());
        CNewDocumentFonts fresh;
        Tsl::CArray<CCodeAndFont> runs;
        fresh.Storage().FindFonts(Tsl::CUnicodeString(c.text), Request(u"DejaVu Sans", 0), runs);
        std::u16string shown;
        for (const CCodeAndFont& run : runs) {
            const std::u16string text = run.Font->CodeToUnicode(run.Code).Std();
            EXPECT_FALSE(HasLoneSurrogate(text));
            shown += text;
        }
        EXPECT_EQ(Tsl::CUnicodeString(shown).ToUtf8(), Tsl::CUnicodeString(c.shown).ToUtf8());
        EXPECT_EQ(fresh.Created().GetUnshownCharacters().Std(), c.unshown);
        EXPECT_EQ(fresh.warnings->messages.size(), c.unshown.size() / 2);
        // What the fonts write: no glyph name or ToUnicode of half a pair.
        fresh.Created().WriteCreatedFonts();
        for (std::int32_t index = 0; index < fresh.Created().GetFontCount(); ++index) {
            PdfFonts::IPdfFont* font = fresh.Created().GetFont(index);
            for (std::int32_t record = 0; record < font->GetGlyphRecordCount(); ++record)
                EXPECT_FALSE(HasLoneSurrogate(font->GetGlyphRecord(record).Text.Std()));
            const Tsl::CPtr<AT::ITypifiedStream> cmap = font->GetFontDictionary()->GetToUnicode();
            ASSERT_TRUE(cmap);
            const std::string program = StreamBytes(*cmap);
            EXPECT_FALSE(HasLoneSurrogateDestination(program)) << program;
        }
    }
}

// Vertical text in a Type 1 family -------------------------------------------------------------------

const char* const NimbusSansNarrowType1 = "/usr/share/fonts/type1/urw-base35/NimbusSansNarrow-Regular.t1";

// A Type 1 program is written only as a single-byte font, which is never vertical: vertical
// text in its family is written through the family's program with outlines, in a vertical
// composite font, whether embedding was asked for or not.
TEST_F(CNewText, VerticalTextInAType1FamilyTakesTheFamilysOutlineProgram)
{
    ASSERT_TRUE(std::filesystem::exists(NimbusSansNarrowType1)) << "fonts-urw-base35 is missing";
    for (const std::int32_t level : {0, 4}) {
        SCOPED_TRACE(level);
        CNewDocumentFonts fresh;
        CFontRequest request = Request(u"Nimbus Sans Narrow", level);
        request.Vertical = true;
        Tsl::CArray<CCodeAndFont> runs;
        fresh.Storage().FindFonts(u"Ab\u0416", request, runs);
        ASSERT_EQ(runs.GetSize(), 3u);
        for (const CCodeAndFont& run : runs) {
            ASSERT_TRUE(run.IsValid());
            const Tsl::CPtr<Fonts::IFont> program = run.Font->GetPhysicalFont();
            ASSERT_TRUE(program);
            EXPECT_EQ(program->GetFamilyName().ToUtf8(), "Nimbus Sans Narrow");
            EXPECT_NE(program->GetFontType(), Fonts::FT_TYPE1);
            EXPECT_TRUE(run.Font->GetMetrics()->IsVertical());
            EXPECT_TRUE(run.Code.TwoByte);
        }
        // The host's cluster of the family, made first, is one with outlines as well.
        PdfFonts::CFontDescription description;
        description.FamilyName = u"Nimbus Sans Narrow";
        description.Vertical = true;
        PdfFonts::IPdfFontCluster* cluster = fresh.Storage().FindOrCreateFontCluster(description, 4);
        ASSERT_TRUE(cluster);
        fresh.Created().WriteCreatedFonts();
        EXPECT_TRUE(fresh.warnings->messages.empty());
    }
    // Horizontal text in the same family may keep the Type 1 program.
    CCodeAndFont horizontal;
    Created().FindFont(horizontal, u"A", Request(u"Nimbus Sans Narrow", 0));
    EXPECT_TRUE(horizontal.IsValid());
}

// New text in the Symbol and ZapfDingbats families is shown by the family's own programs,
// whatever its first character, across and down the page, embedded or not: every character
// gets a code of such a font that reads back as the character, and none goes unshown. The
// same document asked again for more text keeps to the family.
TEST_F(CNewText, TheSymbolFamiliesShowTheirTextInTheirOwnPrograms)
{
    const struct {
        const char16_t* family;
        std::u16string text;
        std::u16string more;
        const char* postScriptName;
    } cases[] = {
        {u"Symbol", u"\u03B1\u03B2\u03B3\u2206\u03A9\u221E", u"\u0394\u03BC", "StandardSymbolsPS"},
        {u"Symbol", u"\u03A9\u221E\u03B1\u03B2\u03B3\u2206", u"\u00B5\u2126", "StandardSymbolsPS"},
        {u"AdobeStd#Symbol", u"\u03B1\u03B2\u03B3\u2206\u03A9\u221E", u"\u0394\u03BC", "StandardSymbolsPS"},
        {u"ZapfDingbats", u"\u2713\u2714\u2764\u2794", u"\u2701\u27A1", "D050000L"},
        {u"AdobeStd#ZapfDingbats", u"\u2794\u2713", u"\u2764", "D050000L"},
    };
    for (const auto& c : cases) {
        for (const bool vertical : {false, true}) {
            for (const std::int32_t level : {PdfFonts::PdfALevel_None, PdfFonts::PdfALevel_2b}) {
                SCOPED_TRACE(Tsl::CUnicodeString(c.family).ToUtf8() + (vertical ? " vertical " : " ") +
                             std::to_string(level) + " " + Tsl::CUnicodeString(c.text).ToUtf8());
                CNewDocumentFonts fresh;
                CFontRequest request = Request(c.family, level);
                request.Vertical = vertical;
                for (const std::u16string& text : {c.text, c.more}) {
                    Tsl::CArray<CCodeAndFont> runs;
                    fresh.Storage().FindFonts(text, request, runs);
                    std::u16string read;
                    for (const CCodeAndFont& run : runs) {
                        ASSERT_TRUE(run.IsValid());
                        const Tsl::CPtr<Fonts::IFont> program = run.Font->GetPhysicalFont();
                        ASSERT_TRUE(program);
                        EXPECT_EQ(program->GetPostScriptName().ToUtf8(), c.postScriptName);
                        read += run.Font->CodeToUnicode(run.Code).Std();
                    }
                    EXPECT_EQ(Tsl::CUnicodeString(read).ToUtf8(), Tsl::CUnicodeString(text).ToUtf8());
                }
                EXPECT_TRUE(fresh.Created().GetUnshownCharacters().IsEmpty());
                fresh.Created().WriteCreatedFonts();
                EXPECT_TRUE(fresh.warnings->messages.empty());
            }
        }
    }
}

// A cluster of a Type 1 program under a vertical key is refused with a clear error when it
// is made, before any font of it exists.
TEST_F(CNewText, AVerticalClusterOfAType1ProgramIsRefused)
{
    const Tsl::CPtr<Fonts::IFont> type1 = FontTest::OpenInstalledFont(NimbusSansNarrowType1);
    ASSERT_TRUE(type1) << NimbusSansNarrowType1 << " is missing";
    PdfFonts::CFontKey key{u"Nimbus Sans Narrow"};
    key.Vertical = true;
    for (const std::int32_t level : {0, 4})
        ErrorTest::ExpectCheckError("ERR_QUILLON_FONT_NOT_VERTICAL", [&] {
            Tsl::CPtr<CPdfFontClusterWriter>(new CPdfFontClusterWriter(key, &Pdf(), type1, level));
        });
    key.Vertical = false;
    Tsl::CPtr<CPdfFontClusterWriter> horizontal(new CPdfFontClusterWriter(key, &Pdf(), type1, 0));
    CCodeAndFont answer;
    horizontal->FindCodeForText(answer, u"A", 0x409);
    EXPECT_TRUE(answer.IsValid());
}

// The x of the position vector of each CID a vertical font's /W2 (or, without an entry of
// its own, the default: half the CID's width) gives, against half the CID's width from /W
// (or /DW), in thousandths of an em.
std::map<std::int32_t, std::pair<double, double>> PositionsAndHalfWidths(AT::ICIDFontDict& cid,
                                                                          const std::set<std::int32_t>& cids)
{
    const Tsl::CPtr<Quillon::IDescendantFontObject> descendant = Quillon::CDescendantFontObject::Create(&cid);
    Tsl::CArray<Quillon::IDescendantFontObject::CWidthRecord> widths;
    Tsl::CArray<Quillon::IDescendantFontObject::CWidthRecord> vertical;
    descendant->ReadW(widths);
    descendant->ReadW2(vertical);
    std::map<std::int32_t, std::pair<double, double>> found;
    for (const std::int32_t code : cids) {
        double width = static_cast<double>(descendant->GetDW());
        for (const auto& record : widths)
            if (record.First <= code && code <= record.Last)
                width = record.Width;
        double vx = width / 2;
        for (const auto& record : vertical)
            if (record.First <= code && code <= record.Last)
                vx = record.Vx;
        found[code] = {vx, width / 2};
    }
    return found;
}

// A program without vertical metrics of its own (CFF and TrueType alike) stands each glyph
// of a vertical font centred on the column: the position vector's x is half the glyph's
// width, for the glyphs with a /W2 entry of their own as for the others, embedded or not,
// also after more text is written into the same fonts.
TEST_F(CNewText, AVerticalGlyphOfAProgramWithoutVerticalMetricsStandsCentredOnTheColumn)
{
    for (const char16_t* family : {u"Nimbus Sans Narrow", u"DejaVu Sans"}) {
        for (const std::int32_t level : {0, 4}) {
            SCOPED_TRACE(Tsl::CUnicodeString(family).ToUtf8() + " at level " + std::to_string(level));
            CNewDocumentFonts fresh;
            CFontRequest request = Request(family, level);
            request.Vertical = true;
            std::map<PdfFonts::IPdfFont*, std::set<std::int32_t>> used;
            for (const char16_t* text : {u"AbП\u03A9", u"\u0394\u03A81i"}) {
                Tsl::CArray<CCodeAndFont> runs;
                fresh.Storage().FindFonts(text, request, runs);
                for (const CCodeAndFont& run : runs) {
                    ASSERT_TRUE(run.IsValid());
                    const Tsl::CPtr<Fonts::IFont> program = run.Font->GetPhysicalFont();
                    ASSERT_TRUE(program);
                    ASSERT_FALSE(program->HasVerticalMetrics());
                    used[run.Font].insert(static_cast<std::int32_t>(run.Code.Value));
                }
                fresh.Created().WriteCreatedFonts();
                std::size_t own = 0;
                for (const auto& [font, cids] : used) {
                    const auto type0 = font->GetFontDictionary()->AsType0FontDict();
                    ASSERT_TRUE(type0);
                    const auto cid = type0->GetDescendantFontsAt(0);
                    ASSERT_TRUE(cid);
                    own += cid->HasW2() ? 1 : 0;
                    for (const auto& [code, place] : PositionsAndHalfWidths(*cid, cids))
                        EXPECT_NEAR(place.first, place.second, 1.0) << "CID " << code;
                }
                EXPECT_GT(own, 0u) << "no glyph has a /W2 entry of its own: the case tests nothing";
            }
            EXPECT_TRUE(fresh.warnings->messages.empty());
        }
    }
}

// Vertical CJK text -------------------------------------------------------------------------------

// Vertical text takes the vertical forms of the font, as HarfBuzz shapes it from the top
// down: the ideographic comma, a bracket, the long-vowel mark; a character with no vertical
// form keeps its glyph. Horizontal text keeps the horizontal forms.
TEST_F(CNewText, VerticalCjkTextTakesTheVerticalForms)
{
    const std::string file = FontTest::InstalledFontFile("IPAGothic");
    ASSERT_FALSE(file.empty()) << "IPAGothic is missing (fonts-ipafont-gothic)";
    const std::u16string text = u"\u3001\uFF08\u30FC\u65E5";
    for (const bool vertical : {true, false}) {
        SCOPED_TRACE(vertical);
        PdfFonts::CFontKey key{u"IPAGothic"};
        key.Vertical = vertical;
        Tsl::CPtr<CPdfFontClusterWriter> cluster(
            new CPdfFontClusterWriter(key, &Pdf(), InstalledFont(u"IPAGothic"), 4));
        for (std::size_t at = 0; at < text.size(); ++at) {
            const std::u16string character = text.substr(at, 1);
            CCodeAndFont answer;
            cluster->FindCodeForText(answer, Tsl::CUnicodeString(character), 0x411);
            ASSERT_TRUE(answer.IsValid());
            std::int32_t glyph = -1;
            for (std::int32_t index = 0; index < answer.Font->GetGlyphRecordCount(); ++index)
                if (answer.Font->GetGlyphRecord(index).Code == answer.Code)
                    glyph = static_cast<std::int32_t>(answer.Font->GetGlyphRecord(index).Glyph);
            const std::map<int, std::set<int>> shaped = FontTest::HarfBuzzClusters(file, character, vertical);
            ASSERT_EQ(shaped.size(), 1u);
            EXPECT_EQ(shaped.begin()->second, std::set<int>{glyph}) << at;
            EXPECT_EQ(answer.Font->CodeToUnicode(answer.Code).Std(), character);
        }
    }
    // The forms differ where the font has vertical ones.
    EXPECT_NE(FontTest::HarfBuzzClusters(file, u"\u30FC", true), FontTest::HarfBuzzClusters(file, u"\u30FC", false));
}

// A Type 1 program's slant is its clear text's /ItalicAngle with the fraction, in PFA and PFB
// form; a value that is no number is no slant.
TEST(Type1ProgramSlant, IsTheItalicAngleOfItsFontInfo)
{
    using namespace Type1Test;
    const struct {
        const char* written;
        double slant;
    } cases[] = {{"-7.25", -7.25}, {"-12", -12.0}, {"9.5", 9.5}, {"/Oblique", 0.0}, {"(x)", 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.written);
        CProgram program = Openable(MakeProgram("SlantTest", "StandardEncoding", {{".notdef", SimpleGlyph()}}));
        const std::string begin = "12 dict begin\n";
        program.clear.insert(program.clear.find(begin) + begin.size(), "/FontInfo 2 dict dup begin\n/ItalicAngle " +
                                                                           std::string(c.written) +
                                                                           " def\nend readonly def\n");
        for (const std::string& bytes : {FontFileData(program), Pfb(program)}) {
            const Tsl::CPtr<Fonts::IFont> font = FontTest::LoadFontProgram(bytes);
            ASSERT_TRUE(font);
            Fonts::CFaceMetrics face;
            font->GetFaceMetrics(face);
            EXPECT_EQ(face.italicAngle, c.slant);
        }
    }
}

} // namespace
