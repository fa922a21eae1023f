// Text in seven scripts made by the text factory and written into a new page
// by the content transformer, saved and judged by outside programs: qpdf finds no fault, pdffonts lists
// every font embedded and subset, the subsets are smaller than their fonts,
// pdftotext gives the text back and pdftoppm draws every line.
#include "FactoryTestSupport.h"
#include "Fonts/PdfCreatableFontSet.h"
#include "Fonts/PdfFontClusterWriter.h"
#include "PdfFontsListing.h"
#include "PixelTestSupport.h"
#include "Quillon/HighlevelTransformer.h"
#include "Typified.PageObject.h"
#include "Typified.ResourceDict.h"

#include <cstdlib>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

namespace {

using namespace FactoryTest;
namespace AT = Quillon::AutoTypified;

// The rows live in a static array of string literals, so the test can keep plain pointers to them
// in its list of written scripts.
struct TScript {
    const char* name;
    const char16_t* family;
    const char16_t* text; // logical order
    std::uint16_t language;
    // pdftotext gives the line back as it stands; otherwise (shaped scripts)
    // the same characters.
    bool exact;
};

// Row order is the order of the lines down the page. A row whose family is not installed takes no
// line, so the rows after it move up.
const TScript Scripts[] = {
    {"Latin", u"Liberation Sans", u"Quillon writes new text", 0x409, true},
    {"Greek", u"Liberation Sans", u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC", 0x408, true},
    {"Cyrillic", u"DejaVu Sans", u"\u0420\u0443\u0441\u0441\u043A\u0438\u0439", 0x419, true},
    {"Arabic", u"DejaVu Sans", u"\u0633\u0644\u0627\u0645", 0x401, false},
    {"Hebrew", u"DejaVu Sans", u"\u05E9\u05DC\u05D5\u05DD", 0x40D, true},
    {"Devanagari", u"Lohit Devanagari", u"\u0928\u092E\u0938\u094D\u0924\u0947", 0x439, false},
    {"CJK", u"IPAGothic", u"\u65E5\u672C\u8A9E", 0x411, true},
};

// Used twice: to set the text and, in the pixel check, to work out how tall a line's band is. Both
// have to use the same value.
constexpr double FontSize = 18.0;
// Measured in points from the bottom of the page. With all seven scripts the last baseline is 740
// - 6 * 60 = 380, still well inside the page.
constexpr double FirstBaseline = 740.0;
// Has to stay larger than the band searched for ink, which is 1.3 * 18 = 23.4 points tall;
// otherwise the ink of one line could pass for that of its neighbour.
constexpr double LineStep = 60.0;

// Decides by the listing and not by the exit code: a family that is not found leaves its name out
// of the output, which gives false.
bool FamilyInstalled(const char16_t* family)
{
    const std::string name = Tsl::CUnicodeString(family).ToUtf8();
    const RoundTrip::TToolRun run = RoundTrip::RunTool({RoundTrip::FindProgram("fc-list"), name + ":", "family"}, 10.0);
    return run.out.find(name) != std::string::npos;
}

// Counts characters without regard to order, so text that comes back in another order still
// compares equal. Spaces and line feeds are dropped: "a b a" gives a twice and b once.
std::multiset<std::u16string> Characters(const std::u16string& text)
{
    std::multiset<std::u16string> characters;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == u' ' || text[i] == u'\n')
            continue;
        // A character above U+FFFF takes two UTF-16 units and has to be one entry: D83D DE00 is
        // kept as one string of length 2. The bound on i + 1 leaves a high surrogate at the very
        // end as an entry of its own.
        const bool pair = text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size();
        characters.insert(text.substr(i, pair ? 2 : 1));
        // Steps over the low half, which would otherwise be counted again as a character.
        if (pair)
            ++i;
    }
    return characters;
}

// The character of an attribute value of mutool's structured text: a
// character reference, an entity or the character itself.
std::u16string XmlCharacter(const std::string& value)
{
    static const std::map<std::string, char16_t> entities = {
        {"&amp;", u'&'}, {"&lt;", u'<'}, {"&gt;", u'>'}, {"&quot;", u'"'}, {"&apos;", u'\''}};
    const auto entity = entities.find(value);
    if (entity != entities.end())
        return std::u16string(1, entity->second);
    // The length test asks for at least one character between "&#" and ";", so "&#;" falls through
    // and is returned as it stands.
    if (value.rfind("&#", 0) == 0 && value.size() > 3 && value.back() == ';') {
        const bool hex = value[2] == 'x' || value[2] == 'X';
        // Cuts off the prefix and the semicolon: "&#x3b1;" has 7 characters and gives substr(3, 3)
        // = "3b1", while "&#945;" has 6 and gives substr(2, 3) = "945". Both are 0x3B1.
        const unsigned long code = std::stoul(value.substr(hex ? 3 : 2, value.size() - (hex ? 4 : 3)), nullptr, hex ? 16 : 10);
        if (code < 0x10000)
            return std::u16string(1, static_cast<char16_t>(code));
        // Splits the code into a surrogate pair. For 0x1F600 the rest is 0xF600, its upper bits
        // are 0x3D and its lower ten 0x200, giving D83D DE00.
        const unsigned long rest = code - 0x10000;
        return {static_cast<char16_t>(0xD800 + (rest >> 10)), static_cast<char16_t>(0xDC00 + (rest & 0x3FF))};
    }
    return Tsl::CUnicodeString::FromUtf8(value).Std();
}

struct CNewTextPage : CFactoryFixture {
    RoundTrip::CTempDir dir{"factory-new-text"};
};

TEST_F(CNewTextPage, SevenScriptsAreWrittenEmbeddedSubsetAndReadBack)
{
    ASSERT_TRUE(dir.IsValid());
    auto& storage = *Tsl::CheckedCast<PdfFonts::CPdfFontStorage>(Pdf().GetFontStorage());
    AT::IPageObject* page = document->CreatePage();
    ASSERT_NE(page, nullptr);
    auto factory = Tsl::CreateObject<HC::ITextFactory>(HC::TextFactoryClassName);
    factory->SetContent(content.Get());
    auto state = NewState(FontSize);
    std::vector<const TScript*> written;
    // Moves down only after a script is written, so entry k of the written list stands at
    // FirstBaseline - k * LineStep. The pixel check relies on this.
    double baseline = FirstBaseline;
    for (const TScript& script : Scripts) {
        if (!FamilyInstalled(script.family)) {
            std::cout << "[ SKIPPED  ] " << script.name << ": " << Utf8(script.family) << " is not installed\n";
            continue;
        }
        // The host asks for embedded fonts: the family's cluster is made for
        // PDF/A-2b, and the new text's request (which names no PDF/A level)
        // is served by it.
        PdfFonts::CFontDescription description;
        description.FamilyName = script.family;
        ASSERT_NE(storage.FindOrCreateFontCluster(description, PdfFonts::PdfALevel_2b), nullptr);
        Tsl::CArray<HC::ITextRun*> runs;
        factory->CreateTextRuns(script.text, 0, state.Get(), script.language, content->GetSize(),
                                Request(script.family), 0.0, Matrix(1, 0, 0, 1, 40, baseline), false, runs);
        ASSERT_GT(runs.GetSize(), 0u) << script.name;
        for (std::size_t i = 0; i < runs.GetSize(); ++i)
            EXPECT_TRUE(runs[i]->GetFont()->IsEmbedded()) << script.name;
        written.push_back(&script);
        baseline -= LineStep;
    }
    // Missing families are only skipped, but with none installed the checks below would have
    // nothing to test.
    ASSERT_FALSE(written.empty());
    // The transformer writes the runs into the page.
    auto transformer = Tsl::CreateObject<HC::IContentTransformer>(HC::ContentTransformerClassName);
    transformer->WriteToPage(content.Get(), Tsl::CPtr<AT::IPageObject>(page), true);
    EXPECT_TRUE(storage.GetCreatableFontSet().GetUnshownCharacters().IsEmpty());
    const std::filesystem::path path = dir.Path() / "scripts.pdf";
    Tsl::CPtr<Quillon::IPdfSavingParams> params = RoundTrip::NewSavingParams();
    ASSERT_EQ(RoundTrip::Save(*document, *params, path), "");

    const RoundTrip::TQpdfCheck check = RoundTrip::QpdfCheck(path, "");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;

    // pdffonts: every font embedded and subset.
    const RoundTrip::TToolRun fonts = RoundTrip::RunTool({RoundTrip::FindProgram("pdffonts"), path.string()}, 30.0);
    const auto rows = QuillonTest::PdfFontsRows(fonts.out);
    // Compared with the storage's own count, so a font left out of the file, or listed more often
    // than it was made, shows up.
    EXPECT_EQ(rows.size(), static_cast<std::size_t>(storage.GetCreatableFontSet().GetFontCount())) << fonts.out;
    for (const auto& row : rows) {
        ASSERT_GE(row.size(), 7u) << fonts.out;
        // Columns are counted from the end because a type such as "CID TrueType" contains a space
        // and shifts those after it. The last five are emb, sub, uni and the two numbers of the
        // object ID.
        const std::size_t n = row.size();
        EXPECT_EQ(row[n - 5], "yes") << "not embedded: " << row[0];
        EXPECT_EQ(row[n - 4], "yes") << "not subset: " << row[0];
        // A subset's name carries a tag and a plus sign before the font's name.
        EXPECT_NE(row[0].find('+'), std::string::npos) << row[0];
    }

    // Every program smaller than the font it was cut from.
    const std::string sizes = RoundTrip::RunTool({RoundTrip::Python(),
                                                  std::string(QUILLON_TESTS_DIR) +
                                                      "/Quillon/Highlevel/embedded_font_sizes.py",
                                                  RoundTrip::Qpdf(), path.string()},
                                                 60.0)
                                  .out;
    std::istringstream lines(sizes);
    std::size_t programs = 0;
    // Each record is a name, a tab, two sizes and a line end. Reading up to the tab keeps names
    // with spaces whole.
    for (std::string name; std::getline(lines, name, '\t');) {
        long program = 0, source = 0;
        lines >> program >> source;
        // Takes the line end, which would otherwise become the start of the next name.
        lines.ignore(1);
        ++programs;
        EXPECT_GT(program, 0) << name;
        EXPECT_GT(source, 0) << name << ": no installed font of that name";
        EXPECT_LT(program, source) << name;
    }
    // With no records the loop above would pass without checking anything.
    EXPECT_GT(programs, 0u) << sizes;

    // pdftotext: the text back, in logical order where the script is not
    // shaped, else the same characters.
    const RoundTrip::TPageTexts texts = RoundTrip::PageTexts(path, "");
    ASSERT_TRUE(texts.ok);
    ASSERT_EQ(texts.pages.size(), 1u);
    const std::u16string got = Tsl::CUnicodeString::FromUtf8(texts.pages[0]).Std();
    const std::multiset<std::u16string> gotCharacters = Characters(got);
    for (const TScript* script : written) {
        SCOPED_TRACE(script->name);
        const std::u16string text(script->text);
        if (script->exact) {
            EXPECT_NE(got.find(text), std::u16string::npos) << texts.pages[0];
        } else {
            // At least as many, not exactly as many, since the other lines of the page can hold
            // the same characters.
            for (const std::u16string& character : Characters(text))
                EXPECT_GE(gotCharacters.count(character), Characters(text).count(character)) << texts.pages[0];
        }
    }

    if (std::getenv("QUILLON_FACTORY_SHOW"))
        std::cout << fonts.out << sizes << texts.pages[0] << "\n";
    // mutool's structured text: every character drawn from the subsets.
    const RoundTrip::TToolRun stext = RoundTrip::RunTool(
        {PixelTest::Mutool(), "draw", "-q", "-F", "stext", "-o", "-", path.string(), "1"}, 60.0);
    std::multiset<std::u16string> drawnCharacters;
    // The leading space keeps longer attribute names that end in c from matching. The pattern is
    // four characters long, so the value starts at at + 4.
    for (std::size_t at = stext.out.find(" c=\""); at != std::string::npos; at = stext.out.find(" c=\"", at + 1)) {
        const std::size_t end = stext.out.find('"', at + 4);
        if (end == std::string::npos)
            break;
        drawnCharacters.insert(XmlCharacter(stext.out.substr(at + 4, end - at - 4)));
    }
    for (const TScript* script : written)
        for (const std::u16string& character : Characters(script->text))
            EXPECT_GE(drawnCharacters.count(character), 1u) << script->name << " in mutool's text";

    // pdftoppm: ink on the band of every line.
    const RoundTrip::TToolRun drawn =
        RoundTrip::RunTool({PixelTest::PdfToPpm(), "-r", "36", "-f", "1", "-l", "1", path.string()}, 60.0);
    const PixelTest::TPpmHeader header = PixelTest::ReadPpmHeader(drawn.out);
    ASSERT_GT(header.width, 0);
    // Pixels per point, for a page 792 points tall: at 36 dpi the picture is 396 pixels high and
    // the scale is 0.5.
    const double scale = header.height / 792.0;
    for (std::size_t line = 0; line < written.size(); ++line) {
        const double y = FirstBaseline - LineStep * static_cast<double>(line);
        // Picture rows count from the top and baselines from the bottom, hence 792 - y. The first
        // line, at scale 0.5, is searched from row (52 - 18) * 0.5 = 17 to row (52 + 5.4) * 0.5,
        // cut to 28, which leaves room for descenders.
        const int top = static_cast<int>((792.0 - y - FontSize) * scale);
        const int bottom = static_cast<int>((792.0 - y + FontSize * 0.3) * scale);
        int ink = 0;
        for (int row = std::max(0, top); row <= bottom && row < header.height; ++row)
            for (int column = 0; column < header.width; ++column)
                if (PixelTest::PixelAt(drawn.out, column, row).r < 128)
                    ++ink;
        EXPECT_GT(ink, 0) << written[line]->name << " draws nothing";
    }
}

} // namespace
