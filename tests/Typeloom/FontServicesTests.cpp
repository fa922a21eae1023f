#include "ErrorTestSupport.h"
#include "Fonts/IFontServices.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Registry.h"
#include "Varnet/IPdfFontNameHelper.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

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

TEST(FontServices, EveryServiceIsCreatedByName)
{
    for (const char16_t* name : {Fonts::FontServicesClassName, Fonts::OpenTypeRecovererClassName,
                                 Fonts::BinaryDataReaderFactoryClassName, Varnet::PdfFontNameHelperClassName,
                                 Glyphmere::PostscriptNamesClassName})
        EXPECT_TRUE(Tsl::CreateObject(name)) << std::string(name, name + std::char_traits<char16_t>::length(name));
}

} // namespace
