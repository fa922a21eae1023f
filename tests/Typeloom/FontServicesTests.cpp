#include "ErrorTestSupport.h"
#include "Fonts/IFontServices.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Registry.h"
#include "Varnet/IPdfFontNameHelper.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr char StandardFolder[] = "/usr/share/fonts/type1/urw-base35/";

Tsl::CPtr<Fonts::IFontServices> Services()
{
    return Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName);
}

Tsl::CPtr<Fonts::IFont> StandardFont(const char16_t* family, int style)
{
    Tsl::CPtr<Fonts::IFont> font;
    Services()->GetFontCollection(1)->FindFont(font, family, style, 2);
    return font;
}

// The advance widths of an AFM file by glyph name: the outside record of the metrics.
std::map<std::string, int> AfmWidths(const std::string& file)
{
    std::ifstream in(std::string(StandardFolder) + file + ".afm");
    std::map<std::string, int> widths;
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("C ", 0) != 0)
            continue;
        const auto wx = line.find("WX "), n = line.find(" N ");
        if (wx == std::string::npos || n == std::string::npos)
            continue;
        std::istringstream name(line.substr(n + 3));
        std::string glyph;
        name >> glyph;
        widths[glyph] = std::stoi(line.substr(wx + 3));
    }
    return widths;
}

int Advance(Fonts::IFont& font, int glyph)
{
    Fonts::CGlyphMetrics metrics;
    font.GetGlyphMetrics(glyph, metrics);
    EXPECT_EQ(metrics.unitsPerEm, 1000);
    return metrics.horizontalAdvance;
}

struct CStandardCase {
    const char16_t* family;
    int style;
    const char* file;
};

TEST(FontServices, StandardFontsHaveTheAdvancesOfTheirMetricsFiles)
{
    const CStandardCase cases[] = {
        {u"AdobeStd#Courier", 0, "NimbusMonoPS-Regular"},    {u"AdobeStd#Courier", 3, "NimbusMonoPS-BoldItalic"},
        {u"AdobeStd#Helvetica", 0, "NimbusSans-Regular"},    {u"AdobeStd#Helvetica", 1, "NimbusSans-Bold"},
        {u"AdobeStd#Helvetica", 2, "NimbusSans-Italic"},     {u"AdobeStd#Times", 0, "NimbusRoman-Regular"},
        {u"AdobeStd#Times", 3, "NimbusRoman-BoldItalic"},    {u"AdobeStd#Symbol", 0, "StandardSymbolsPS"},
        {u"AdobeStd#ZapfDingbats", 0, "D050000L"},
    };
    for (const CStandardCase& c : cases) {
        SCOPED_TRACE(c.file);
        const auto font = StandardFont(c.family, c.style);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->GetFontType(), Fonts::FT_TYPE1);
        const auto widths = AfmWidths(c.file);
        ASSERT_GT(widths.size(), 90u);
        int checked = 0;
        for (const auto& [name, width] : widths) {
            const int glyph = font->GetGlyphIndexByName(name.c_str());
            if (glyph < 0)
                continue;
            EXPECT_EQ(Advance(*font, glyph), width) << name;
            ++checked;
        }
        EXPECT_GE(checked + 1, static_cast<int>(widths.size())); // .notdef is glyph 0
    }
}

TEST(FontServices, StandardFontsMapCharactersToGlyphs)
{
    const auto helvetica = StandardFont(u"AdobeStd#Helvetica", 1);
    EXPECT_EQ(Advance(*helvetica, helvetica->GetGlyphIndex(u'A', 0)), 722);
    EXPECT_EQ(Advance(*helvetica, helvetica->GetGlyphIndex(u'!', 0)), 333);
    EXPECT_EQ(helvetica->GetGlyphIndex(u'\u4E00', 0), -1);
    const auto symbol = StandardFont(u"AdobeStd#Symbol", 0);
    EXPECT_GT(symbol->GetGlyphIndex(u'\u03B1', 0), 0); // alpha
    // The dingbats come from the Dingbats font: a1 (U+2701) is 974 wide there.
    const auto dingbats = StandardFont(u"AdobeStd#ZapfDingbats", 0);
    const int scissors = dingbats->GetGlyphIndex(u'\u2701', 0);
    ASSERT_GT(scissors, 0);
    EXPECT_EQ(Advance(*dingbats, scissors), 974);
    EXPECT_EQ(symbol->GetGlyphIndex(u'\u2701', 0), -1);
}

TEST(FontServices, UnknownFamiliesGiveNoFont)
{
    EXPECT_FALSE(StandardFont(u"AdobeStd#Palatino", 0));
    EXPECT_FALSE(StandardFont(u"No Such Family Anywhere", 0));
    const auto dejavu = StandardFont(u"DejaVu Sans", 0);
    ASSERT_TRUE(dejavu);
    EXPECT_EQ(dejavu->GetFamilyName().Std(), u"DejaVu Sans");
    EXPECT_EQ(dejavu->GetFontType(), Fonts::FT_OUTLINE);
    ASSERT_TRUE(dejavu->GetFontData());
    EXPECT_EQ(dejavu->GetFontData()->GetDataKind(), Fonts::FDK_TRUETYPE);
}

// A collection answers a family it has been asked for before with the font
// it found then (and a family it has none of with none again); another
// collection finds its own.
TEST(FontServices, ACollectionAnswersAFamilyAgainWithTheFontItFound)
{
    const auto collection = Services()->GetFontCollection(0);
    Tsl::CPtr<Fonts::IFont> first, again, bold, missing, standard, standardAgain;
    collection->FindFont(first, u"DejaVu Sans", 0, 2);
    collection->FindFont(again, u"DejaVu Sans", 0, 2);
    collection->FindFont(bold, u"DejaVu Sans", Fonts::FS_BOLD, 2);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), again.Get());
    ASSERT_TRUE(bold);
    EXPECT_NE(bold.Get(), first.Get());
    collection->FindFont(missing, u"No Such Family Anywhere", 0, 2);
    EXPECT_FALSE(missing);
    collection->FindFont(missing, u"No Such Family Anywhere", 0, 2);
    EXPECT_FALSE(missing);
    collection->FindFont(standard, u"AdobeStd#Times", 0, 2);
    collection->FindFont(standardAgain, u"AdobeStd#Times", 0, 2);
    ASSERT_TRUE(standard);
    EXPECT_EQ(standard.Get(), standardAgain.Get());
    Tsl::CPtr<Fonts::IFont> other;
    Services()->GetFontCollection(0)->FindFont(other, u"DejaVu Sans", 0, 2);
    ASSERT_TRUE(other);
    EXPECT_NE(other.Get(), first.Get());
    EXPECT_EQ(other->GetPostScriptName(), first->GetPostScriptName());
}

// The standard programs are read once in the process: every collection of
// every services object answers a standard family with the same font, and a
// program that cannot be read is an error each time it is asked for.
TEST(FontServices, EveryCollectionSharesTheStandardPrograms)
{
    const auto first = StandardFont(u"AdobeStd#Helvetica", 0);
    const auto second = StandardFont(u"AdobeStd#Helvetica", 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(first.Get(), second.Get());
    const auto bold = StandardFont(u"AdobeStd#Helvetica", Fonts::FS_BOLD);
    ASSERT_TRUE(bold);
    EXPECT_NE(bold.Get(), first.Get());

    const char* folder = std::getenv("TYPELOOM_STANDARD_FONT_DIR");
    const std::string saved = folder ? folder : "";
    setenv("TYPELOOM_STANDARD_FONT_DIR", "/nonexistent-standard-fonts", 1);
    for (int attempt = 0; attempt < 2; ++attempt) {
        Tsl::CPtr<Fonts::IFont> font;
        ErrorTest::ExpectCheckError(Tsl::ERR_FILE.GetId(),
                                    [&] { Services()->GetFontCollection(1)->FindFont(font, u"AdobeStd#Times", 0, 2); });
    }
    if (folder)
        setenv("TYPELOOM_STANDARD_FONT_DIR", saved.c_str(), 1);
    else
        unsetenv("TYPELOOM_STANDARD_FONT_DIR");
    EXPECT_TRUE(StandardFont(u"AdobeStd#Times", 0));
}

// A font shared by documents on several threads answers each of them as it
// answers one thread alone: the glyphs of every character, their metrics and
// the font's metrics, asked for at once from eight threads.
TEST(FontServices, ASharedFontAnswersThreadsAtOnceAsItAnswersOne)
{
    struct CAnswers {
        std::vector<int> glyphs;
        std::vector<int> advances;
        std::vector<std::string> names;
        int ascent = 0;
        int capHeight = 0;
        bool operator==(const CAnswers& other) const
        {
            return glyphs == other.glyphs && advances == other.advances && names == other.names &&
                   ascent == other.ascent && capHeight == other.capHeight;
        }
    };
    const auto ask = [](Fonts::IFont& font) {
        CAnswers answers;
        for (char16_t c = 0x20; c < 0x250; ++c) {
            const int glyph = font.GetGlyphIndex(c, 0);
            answers.glyphs.push_back(glyph);
            Fonts::CGlyphMetrics metrics;
            if (glyph > 0)
                font.GetGlyphMetrics(glyph, metrics);
            answers.advances.push_back(glyph > 0 ? metrics.horizontalAdvance : -1);
            answers.names.push_back(glyph > 0 ? font.GetGlyphName(glyph).Std() : std::string());
        }
        Fonts::CFontMetrics metrics;
        font.GetFontMetrics(metrics);
        answers.ascent = metrics.ascent;
        answers.capHeight = metrics.capHeight;
        return answers;
    };
    for (const char16_t* family : {u"AdobeStd#Times", u"AdobeStd#Symbol"}) {
        const auto font = StandardFont(family, 0);
        ASSERT_TRUE(font);
        const CAnswers alone = ask(*font);
        std::vector<CAnswers> answers(8);
        std::vector<std::thread> threads;
        for (CAnswers& answer : answers)
            threads.emplace_back([&answer, &font, &ask] {
                for (int round = 0; round < 3; ++round)
                    answer = ask(*font);
            });
        for (std::thread& thread : threads)
            thread.join();
        for (const CAnswers& answer : answers)
            EXPECT_TRUE(answer == alone);
    }
}

TEST(FontServices, TheDefaultFontIsInstalled)
{
    Tsl::CPtr<Fonts::IFont> font;
    Services()->GetDefaultFontProvider()->GetDefaultFont(font, 0, 1);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetStyle() & 1, 1);
    EXPECT_FALSE(font->GetName(0x409).Std().empty());
}

Tsl::CArray<unsigned char> Bytes(const std::string& text)
{
    Tsl::CArray<unsigned char> data;
    for (char c : text)
        data.Add(static_cast<unsigned char>(c));
    return data;
}

TEST(FontServices, TheLoaderOpensProgramsAndRefusesOtherBytes)
{
    const auto services = Services();
    const auto dejavu = StandardFont(u"DejaVu Sans", 0);
    const auto data = dejavu->GetFontData();
    Tsl::CArray<unsigned char> program;
    for (std::size_t i = 0; i < data->GetSize(); ++i)
        program.Add(data->GetBytes()[i]);
    Tsl::CPtr<Fonts::IFont> font;
    services->GetFontLoader()->LoadFont(font, program, u"DejaVuSans", 0);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->GetGlyphIndex(u'A', 0), dejavu->GetGlyphIndex(u'A', 0));
    Fonts::CGlyphMetrics metrics;
    ErrorTest::ExpectCheckError("ERR_TYPELOOM_INVALID_FONT", [&] { font->GetGlyphMetrics(font->GetGlyphCount(), metrics); });
    try {
        font->GetGlyphMetrics(-1, metrics);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    }

    for (const std::string& bad : {std::string(), std::string("not a font"), std::string("\0\1\0\0garbage", 12),
                                   std::string("%!PS-AdobeFont-1.0: X\n")}) {
        Tsl::CPtr<Fonts::IFont> none;
        bool refused = false;
        try {
            services->GetFontLoader()->LoadFont(none, Bytes(bad), u"", 0);
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            refused = true;
        }
        EXPECT_TRUE(refused) << bad.size();
        EXPECT_FALSE(services->GetFontLoader()->IsFontProgram(Bytes(bad)));
    }
    // A truncated program is refused or opened, never a crash.
    Tsl::CArray<unsigned char> cut;
    for (std::size_t i = 0; i < program.GetSize() / 3; ++i)
        cut.Add(program.GetData()[i]);
    try {
        Tsl::CPtr<Fonts::IFont> partial;
        services->GetFontLoader()->LoadFontTolerant(partial, cut, u"", 0);
        for (int glyph = 0; glyph < partial->GetGlyphCount(); glyph += 7) {
            try {
                partial->GetGlyphMetrics(glyph, metrics);
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
            }
        }
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    }
}

TEST(FontServices, TheRecovererPassesOnAReadableProgramAndRefusesOthers)
{
    const auto factory = Tsl::CreateObject<Fonts::IStreamsFactory>(Fonts::BinaryDataReaderFactoryClassName);
    const auto recoverer = Tsl::CreateObject<Fonts::IOpenTypeRecoverer>(Fonts::OpenTypeRecovererClassName);
    const auto data = StandardFont(u"DejaVu Sans", 0)->GetFontData();
    Tsl::CArray<unsigned char> program;
    for (std::size_t i = 0; i < data->GetSize(); ++i)
        program.Add(data->GetBytes()[i]);
    Tsl::CPtr<Fonts::IBinaryDataReader> reader;
    factory->CreateReader(reader, program);
    Tsl::CArray<unsigned char> out;
    Tsl::CPtr<Fonts::IBinaryDataWriter> writer;
    factory->CreateWriter(writer, out);
    recoverer->Recover(*reader, 0, *writer);
    EXPECT_EQ(out.GetSize(), program.GetSize());

    factory->CreateReader(reader, Bytes("junk"));
    Tsl::CArray<unsigned char> none;
    factory->CreateWriter(writer, none);
    ErrorTest::ExpectCheckError("ERR_TYPELOOM_INVALID_FONT", [&] { recoverer->RecoverWithGlyphMap(*reader, 0, {}, *writer); });
    EXPECT_EQ(none.GetSize(), 0u);
}

// What the recoverer writes for a program, or the check error it raises ("" when none).
struct CRecovered {
    std::string error;
    std::vector<unsigned char> program;
};

CRecovered Recover(const std::vector<unsigned char>& program, const Tsl::CArray<std::pair<int, int>>* glyphMap)
{
    const auto factory = Tsl::CreateObject<Fonts::IStreamsFactory>(Fonts::BinaryDataReaderFactoryClassName);
    const auto recoverer = Tsl::CreateObject<Fonts::IOpenTypeRecoverer>(Fonts::OpenTypeRecovererClassName);
    Tsl::CArray<unsigned char> bytes;
    bytes.Append(program.data(), program.size());
    Tsl::CPtr<Fonts::IBinaryDataReader> reader;
    factory->CreateReader(reader, bytes);
    Tsl::CArray<unsigned char> out;
    Tsl::CPtr<Fonts::IBinaryDataWriter> writer;
    factory->CreateWriter(writer, out);
    CRecovered recovered;
    try {
        if (glyphMap)
            recoverer->RecoverWithGlyphMap(*reader, 0, *glyphMap, *writer);
        else
            recoverer->Recover(*reader, 0, *writer);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        recovered.error = e->GetError().GetId();
    }
    writer = nullptr;
    recovered.program.assign(out.GetData(), out.GetData() + out.GetSize());
    return recovered;
}

std::uint32_t Big32(const std::vector<unsigned char>& data, std::size_t at)
{
    return (std::uint32_t(data[at]) << 24) | (std::uint32_t(data[at + 1]) << 16) | (std::uint32_t(data[at + 2]) << 8) |
           data[at + 3];
}

void PutBig32(std::vector<unsigned char>& data, std::size_t at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        data[at + static_cast<std::size_t>(i)] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

std::uint32_t TagOf(const char* tag)
{
    return (std::uint32_t(static_cast<unsigned char>(tag[0])) << 24) |
           (std::uint32_t(static_cast<unsigned char>(tag[1])) << 16) |
           (std::uint32_t(static_cast<unsigned char>(tag[2])) << 8) | static_cast<unsigned char>(tag[3]);
}

// The table directory of a program: tag to {offset, length}.
std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> Directory(const std::vector<unsigned char>& data)
{
    std::map<std::uint32_t, std::pair<std::uint32_t, std::uint32_t>> tables;
    const std::size_t count = (std::size_t(data[4]) << 8) | data[5];
    for (std::size_t i = 0; i < count && 12 + 16 * i + 16 <= data.size(); ++i)
        tables[Big32(data, 12 + 16 * i)] = {Big32(data, 12 + 16 * i + 8), Big32(data, 12 + 16 * i + 12)};
    return tables;
}

// The record index of a table in the directory.
std::size_t RecordOf(const std::vector<unsigned char>& data, const char* tag)
{
    const std::size_t count = (std::size_t(data[4]) << 8) | data[5];
    for (std::size_t i = 0; i < count; ++i)
        if (Big32(data, 12 + 16 * i) == TagOf(tag))
            return 12 + 16 * i;
    ADD_FAILURE() << "no table " << tag;
    return 12;
}

// A sound directory: as many records as it counts, each table inside the data, tags in
// order, each checksum the sum of its table's words, and the whole program summing to the
// magic number with the head table's adjustment.
void ExpectSoundDirectory(const std::vector<unsigned char>& data)
{
    ASSERT_GE(data.size(), 12u);
    const std::size_t count = (std::size_t(data[4]) << 8) | data[5];
    ASSERT_LE(12 + 16 * count, data.size());
    std::uint32_t previous = 0, whole = 0;
    for (std::size_t at = 0; at < data.size(); at += 4) {
        std::vector<unsigned char> word(4, 0);
        std::copy(data.begin() + static_cast<std::ptrdiff_t>(at),
                  data.begin() + static_cast<std::ptrdiff_t>(std::min(data.size(), at + 4)), word.begin());
        whole += Big32(word, 0);
    }
    EXPECT_EQ(whole, 0xB1B0AFBAu);
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t record = 12 + 16 * i;
        const std::uint32_t tag = Big32(data, record);
        const std::uint32_t offset = Big32(data, record + 8);
        const std::uint32_t length = Big32(data, record + 12);
        EXPECT_GT(tag, previous);
        previous = tag;
        ASSERT_LE(std::uint64_t{offset} + length, data.size());
        std::uint32_t sum = 0;
        for (std::uint32_t at = 0; at < length; at += 4) {
            std::vector<unsigned char> word(4, 0);
            for (std::uint32_t k = 0; k < 4 && at + k < length; ++k)
                word[k] = data[offset + at + k];
            if (tag == TagOf("head") && at == 8)
                continue; // the adjustment counts as 0
            sum += Big32(word, 0);
        }
        EXPECT_EQ(Big32(data, record + 4), sum) << std::hex << tag;
    }
}

// A damaged OpenType program gets a sound table directory of the tables that are there: a
// table outside the data dropped, a table cut short by the end of the data kept as far as
// it goes, a second record of a tag dropped; a glyph count below the glyph map's glyphs is
// raised to what the location table holds. A program without the tables of its glyphs
// cannot be repaired, and nothing is written.
TEST(FontServices, TheRecovererRebuildsADamagedTableDirectory)
{
    std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf", std::ios::binary);
    const std::vector<unsigned char> sound((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(sound.size(), 1000u) << "fonts-dejavu-core is missing";
    const auto soundTables = Directory(sound);
    const std::uint32_t glyphCount = (std::uint32_t(sound[soundTables.at(TagOf("maxp")).first + 4]) << 8) |
                                     sound[soundTables.at(TagOf("maxp")).first + 5];
    const Tsl::CArray<std::pair<int, int>> map{{1, 1}, {2, static_cast<int>(glyphCount) - 1}};

    struct TCase {
        const char* what;
        std::function<void(std::vector<unsigned char>&)> damage;
        const Tsl::CArray<std::pair<int, int>>* glyphMap;
        std::string error;
        std::vector<const char*> dropped;
    };
    const TCase cases[] = {
        {"a table outside the data",
         [](std::vector<unsigned char>& p) { PutBig32(p, RecordOf(p, "FFTM") + 8, 0x7FFFFF00); },
         nullptr, "", {"FFTM"}},
        {"a table running past the end",
         [](std::vector<unsigned char>& p) { PutBig32(p, RecordOf(p, "name") + 12, 0x7FFFFF00); },
         nullptr, "", {}},
        {"a second record of a tag",
         [](std::vector<unsigned char>& p) { PutBig32(p, RecordOf(p, "prep"), TagOf("cmap")); },
         nullptr, "", {"prep"}},
        {"a glyph count below the map's glyphs",
         [](std::vector<unsigned char>& p) {
             const std::size_t maxp = Big32(p, RecordOf(p, "maxp") + 8);
             p[maxp + 4] = 0;
             p[maxp + 5] = 3;
         },
         &map, "", {}},
        {"no head table", [](std::vector<unsigned char>& p) { PutBig32(p, RecordOf(p, "head"), TagOf("hexd")); },
         nullptr, "ERR_TYPELOOM_INVALID_FONT", {}},
        {"no glyph table", [](std::vector<unsigned char>& p) { PutBig32(p, RecordOf(p, "glyf") + 8, 0x7FFFFF00); },
         &map, "ERR_TYPELOOM_INVALID_FONT", {}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<unsigned char> damaged = sound;
        c.damage(damaged);
        const CRecovered recovered = Recover(damaged, c.glyphMap);
        EXPECT_EQ(recovered.error, c.error);
        if (!c.error.empty()) {
            EXPECT_TRUE(recovered.program.empty());
            continue;
        }
        ExpectSoundDirectory(recovered.program);
        const auto tables = Directory(recovered.program);
        for (const auto& [tag, place] : soundTables) {
            const bool dropped = std::any_of(c.dropped.begin(), c.dropped.end(),
                                             [tag = tag](const char* name) { return TagOf(name) == tag; });
            EXPECT_EQ(tables.count(tag), dropped ? 0u : 1u) << std::hex << tag;
            // The tables kept hold the bytes they held.
            if (!dropped && tables.count(tag) && tag != TagOf("head") && tag != TagOf("maxp")) {
                const auto [offset, length] = tables.at(tag);
                ASSERT_LE(std::uint64_t{place.first} + length, sound.size());
                EXPECT_TRUE(std::equal(recovered.program.begin() + offset, recovered.program.begin() + offset + length,
                                       sound.begin() + place.first))
                    << std::hex << tag;
            }
        }
        const std::size_t maxp = tables.at(TagOf("maxp")).first;
        EXPECT_EQ((std::uint32_t(recovered.program[maxp + 4]) << 8) | recovered.program[maxp + 5], glyphCount);
        // The font services open it, strictly, with its glyphs.
        Tsl::CArray<unsigned char> bytes;
        bytes.Append(recovered.program.data(), recovered.program.size());
        Tsl::CPtr<Fonts::IFont> font;
        Services()->GetFontLoader()->LoadFont(font, bytes, Tsl::CUnicodeString(u"repaired"), 0);
        ASSERT_TRUE(font);
        EXPECT_GT(font->GetGlyphIndex(u'A', 0), 0);
        EXPECT_EQ(font->GetGlyphCount(), static_cast<int>(glyphCount));
    }
    // A sound program is passed on as it is, with a map or without; so is a program that has
    // no table directory but that the services read (a Type 1 program).
    EXPECT_EQ(Recover(sound, &map).program, sound);
    std::ifstream type1In(std::string(StandardFolder) + "NimbusSans-Regular.t1", std::ios::binary);
    const std::vector<unsigned char> type1((std::istreambuf_iterator<char>(type1In)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(type1.empty());
    EXPECT_EQ(Recover(type1, nullptr).program, type1);
}

struct CHelperCase {
    const char* pdfName;
    const char16_t* family;
    int styleFlags;
};

TEST(FontServices, TheNameHelperFindsTheFamilyOfAPdfName)
{
    const auto helper = Tsl::CreateObject<Varnet::IPdfFontNameHelper>(Varnet::PdfFontNameHelperClassName);
    helper->SetFontCollection(Services()->GetFontCollection(0).Get());
    const CHelperCase cases[] = {
        {"Helvetica", u"Nimbus Sans", 0},
        {"Helvetica-BoldOblique", u"Nimbus Sans", Varnet::FNS_BOLD | Varnet::FNS_ITALIC},
        {"ABCDEF+Arial,Bold", u"Liberation Sans", Varnet::FNS_BOLD},
        {"ArialMT", u"Liberation Sans", 0},
        {"Times-Roman", u"Nimbus Roman", 0},
        {"DejaVuSans-Bold", u"DejaVuSans", Varnet::FNS_BOLD},
    };
    for (const CHelperCase& c : cases) {
        Varnet::CFontNameRecord answer;
        helper->FindFont(answer, c.pdfName, 0, 0, {});
        EXPECT_EQ(answer.name.Std(), c.family) << c.pdfName;
        EXPECT_EQ(answer.styleFlags, c.styleFlags) << c.pdfName;
        EXPECT_TRUE(answer.font) << c.pdfName;
    }
    Varnet::CFontNameRecord answer;
    helper->FindFont(answer, "Helvetica", 0, 0, {});
    EXPECT_TRUE(answer.exactMatch);
    helper->FindFont(answer, "QqqNoSuchFont", 0, 0, {});
    EXPECT_FALSE(answer.exactMatch);
    helper->FindFont(answer, "", 0, 0, {});
    EXPECT_FALSE(answer.font);
}

// Asked with a text, the helper answers a font that has the text's first character: the
// family's own while it has it, else the installed font nearest to it that has it (of
// another family, so no exact match), the same again when asked again; a character no
// installed font has leaves the family's font.
TEST(FontServices, TheNameHelperAnswersAFontWithTheTextsFirstCharacter)
{
    const auto helper = Tsl::CreateObject<Varnet::IPdfFontNameHelper>(Varnet::PdfFontNameHelperClassName);
    helper->SetFontCollection(Services()->GetFontCollection(0).Get());
    Varnet::CFontNameRecord own;
    helper->FindFont(own, "Arial", 0, 0, u"Ab");
    ASSERT_TRUE(own.font);
    EXPECT_TRUE(own.exactMatch);
    EXPECT_EQ(own.font->GetFamilyName(), Tsl::CUnicodeString(u"Liberation Sans"));
    Varnet::CFontNameRecord other;
    helper->FindFont(other, "Arial", 0, 0, u"\u65E5\u672C");
    ASSERT_TRUE(other.font);
    EXPECT_FALSE(other.exactMatch);
    EXPECT_GT(other.font->GetGlyphIndexForCodePoint(0x65E5), 0);
    EXPECT_EQ(other.secondName, other.font->GetPostScriptName());
    Varnet::CFontNameRecord again;
    helper->FindFont(again, "Arial", 0, 0, u"\u65E5");
    EXPECT_EQ(again.font, other.font);
    Varnet::CFontNameRecord none;
    helper->FindFont(none, "Arial", 0, 0, u"\uE123");
    ASSERT_TRUE(none.font);
    EXPECT_EQ(none.font->GetFamilyName(), Tsl::CUnicodeString(u"Liberation Sans"));
    EXPECT_TRUE(none.exactMatch);
}

Tsl::CPtr<Fonts::IFont> OpenFile(const std::string& path)
{
    Tsl::CPtr<Fonts::IFont> font;
    Services()->GetFontLoader()->LoadFontFile(font, Tsl::CString(path), 0);
    return font;
}

constexpr char OpenTypeFolder[] = "/usr/share/fonts/opentype/urw-base35/";

// The OpenType programs of the Symbol and ZapfDingbats families map the codes of their
// encodings (the letter a to alpha, to a dingbat): a character is found there by the names
// of the glyphs, as in their Type 1 programs (with FreeType's second characters of /Omega,
// /Delta and /mu), and a letter has no glyph. The map of a text font still serves.
TEST(FontServices, ASymbolFontsMapOfCodesGivesWayToItsGlyphNames)
{
    const struct {
        const char* file;
        std::vector<std::pair<char32_t, const char*>> named; // a character, its glyph's name
    } cases[] = {
        {"StandardSymbolsPS",
         {{0x03B1, "alpha"},
          {0x03A9, "Omega"},
          {0x2126, "Omega"},
          {0x0394, "Delta"},
          {0x2206, "Delta"},
          {0x03BC, "mu"},
          {0x00B5, "mu"},
          {0x221E, "infinity"},
          {U' ', "space"},
          {U'!', "exclam"},
          {0x2200, "universal"},
          {U'a', nullptr},
          {U'A', nullptr},
          {U'W', nullptr}}},
        {"D050000L",
         {{0x2713, "a19"},
          {0x2714, "a20"},
          {0x2764, "a104"},
          {0x2794, "a160"},
          {U' ', "space"},
          {U'a', nullptr},
          {U'!', nullptr}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string openType = std::string(OpenTypeFolder) + c.file + ".otf";
        const std::string type1 = std::string(StandardFolder) + c.file + ".t1";
        const Tsl::CPtr<Fonts::IFont> outline = OpenFile(openType);
        const Tsl::CPtr<Fonts::IFont> program = OpenFile(type1);
        ASSERT_TRUE(outline && program);
        for (const auto& [character, name] : c.named) {
            SCOPED_TRACE(static_cast<int>(character));
            const int glyph = outline->GetGlyphIndexForCodePoint(character);
            if (!name) {
                EXPECT_EQ(glyph, -1);
                EXPECT_FALSE(outline->HasCharacter(static_cast<char16_t>(character)));
                continue;
            }
            EXPECT_EQ(glyph, outline->GetGlyphIndexByName(Tsl::CString(name)));
            EXPECT_EQ(outline->GetGlyphIndex(static_cast<char16_t>(character), 0), glyph);
            EXPECT_EQ(program->GetGlyphName(program->GetGlyphIndexForCodePoint(character)).Std(), name);
        }
    }
    // A text font's map.
    const Tsl::CPtr<Fonts::IFont> sans = OpenFile(std::string(OpenTypeFolder) + "NimbusSans-Regular.otf");
    ASSERT_TRUE(sans);
    EXPECT_EQ(sans->GetGlyphName(sans->GetGlyphIndexForCodePoint(U'a')).Std(), "a");
    EXPECT_EQ(sans->GetGlyphName(sans->GetGlyphIndexForCodePoint(0x03A9)).Std(), "uni03A9");
}

// Asked for the Symbol or the ZapfDingbats family with a text, the name helper answers the
// family's own program whatever the text's first character.
TEST(FontServices, TheNameHelperAnswersTheSymbolFamiliesWithTheirOwnPrograms)
{
    const auto helper = Tsl::CreateObject<Varnet::IPdfFontNameHelper>(Varnet::PdfFontNameHelperClassName);
    helper->SetFontCollection(Services()->GetFontCollection(0).Get());
    const struct {
        const char* pdfName;
        const char16_t* text;
        const char16_t* family;
    } cases[] = {
        {"Symbol", u"\u03B1\u03B2\u03B3\u2206\u03A9\u221E", u"Standard Symbols PS"},
        {"Symbol", u"\u03A9\u221E\u03B1\u03B2\u03B3\u2206", u"Standard Symbols PS"},
        {"Symbol", u"\u0394\u03BC", u"Standard Symbols PS"},
        {"ZapfDingbats", u"\u2713\u2714\u2764\u2794", u"D050000L"},
        {"ZapfDingbats", u"\u2794\u2713", u"D050000L"},
    };
    for (const auto& c : cases) {
        Varnet::CFontNameRecord answer;
        helper->FindFont(answer, c.pdfName, 0, 0, c.text);
        ASSERT_TRUE(answer.font) << c.pdfName;
        EXPECT_EQ(answer.font->GetFamilyName(), Tsl::CUnicodeString(c.family)) << c.pdfName;
        EXPECT_TRUE(answer.exactMatch) << c.pdfName;
        for (const char16_t* p = c.text; *p; ++p)
            EXPECT_GT(answer.font->GetGlyphIndexForCodePoint(*p), 0) << static_cast<int>(*p);
    }
}

// A face says whether its design is serif or script: by its OS/2 table where that says so,
// else by the class of the standard font it is (the URW programs say nothing of it). The
// flags the face implies carry both words, and the standard-font table answers as the face.
TEST(FontServices, AFaceSaysItsSerifAndScriptClasses)
{
    const struct {
        std::string path;
        int serif;
        int script;
    } cases[] = {
        {std::string(StandardFolder) + "NimbusRoman-Regular.t1", 1, 0},
        {std::string(OpenTypeFolder) + "NimbusRoman-Regular.otf", 1, 0},
        {std::string(StandardFolder) + "NimbusRoman-BoldItalic.t1", 1, 0},
        {std::string(StandardFolder) + "C059-Roman.t1", 1, 0},
        {std::string(StandardFolder) + "P052-Roman.t1", 1, 0},
        {std::string(StandardFolder) + "URWBookman-Light.t1", 1, 0},
        {std::string(StandardFolder) + "Z003-MediumItalic.t1", 0, 1},
        {std::string(OpenTypeFolder) + "Z003-MediumItalic.otf", 0, 1},
        {std::string(StandardFolder) + "NimbusSans-Regular.t1", 0, 0},
        {std::string(StandardFolder) + "NimbusMonoPS-Regular.t1", 0, 0},
        {std::string(StandardFolder) + "StandardSymbolsPS.t1", 0, 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", 1, 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const Tsl::CPtr<Fonts::IFont> font = OpenFile(c.path);
        ASSERT_TRUE(font);
        // Whatever the caller's record held.
        for (const int preset : {0, 1}) {
            Fonts::CFontMetrics metrics;
            metrics.serif = metrics.script = preset;
            font->GetFontMetrics(metrics);
            EXPECT_EQ(metrics.serif, c.serif);
            EXPECT_EQ(metrics.script, c.script);
            EXPECT_EQ((metrics.flags & 2) != 0, c.serif == 1);
            EXPECT_EQ((metrics.flags & 8) != 0, c.script == 1);
        }
    }
    const struct {
        const char16_t* family;
        int style;
        int flags;
    } standard[] = {
        {u"AdobeStd#Times", 0, 2 | 32},   {u"AdobeStd#Times", 2, 2 | 32 | 64}, {u"AdobeStd#Helvetica", 0, 32},
        {u"AdobeStd#Courier", 0, 1 | 32},
        // The services call a program nonsymbolic (32) when its glyphs map to
        // Unicode and it has no symbol map, which FreeType gives Symbol too:
        // its glyph names (alpha, summation) are Unicode characters. That is
        // the services' word only, and no /Flags a document gets: those are
        // written from the face flags (PdfFontMetrics), not from these.
        {u"AdobeStd#Symbol", 0, 32},
    };
    for (const auto& c : standard) {
        const Tsl::CPtr<Fonts::IFont> font = StandardFont(c.family, c.style);
        ASSERT_TRUE(font);
        Fonts::CFontMetrics metrics;
        font->GetFontMetrics(metrics);
        EXPECT_EQ(metrics.flags, c.flags) << Tsl::CUnicodeString(c.family).ToUtf8() << " " << c.style;
    }
}

TEST(FontServices, EveryServiceIsCreatedByName)
{
    for (const char16_t* name : {Fonts::FontServicesClassName, Fonts::OpenTypeRecovererClassName,
                                 Fonts::BinaryDataReaderFactoryClassName, Varnet::PdfFontNameHelperClassName,
                                 Glyphmere::PostscriptNamesClassName})
        EXPECT_TRUE(Tsl::CreateObject(name)) << std::string(name, name + std::char_traits<char16_t>::length(name));
}

} // namespace
