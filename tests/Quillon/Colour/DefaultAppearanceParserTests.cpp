// The default-appearance parser: a DA string read into its record and a
// record written back as a string.
#include "ErrorTestSupport.h"
#include "Quillon/DefaultAppearanceParser.h"
#include "RoundTripSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using Quillon::CDefaultAppearanceInfo;
using Quillon::IDefaultAppearanceParser;

Tsl::CPtr<IDefaultAppearanceParser> NewParser()
{
    return Tsl::CreateObject<IDefaultAppearanceParser>(Quillon::DefaultAppearanceParserClassName);
}

struct TParserWithDocument {
    TParserWithDocument() : document(RoundTrip::Services().CreateDocument(nullptr)), parser(NewParser())
    {
        parser->SetDocument(document.Get());
    }
    CDefaultAppearanceInfo Parse(const char* text, CDefaultAppearanceInfo info = Defaults())
    {
        parser->Parse(Tsl::CUnicodeString::FromAscii(text), info);
        return info;
    }
    // Defaults a test can tell from anything a string sets.
    static CDefaultAppearanceInfo Defaults()
    {
        CDefaultAppearanceInfo info;
        info.FontName = u"Default";
        info.FontSize = -7;
        info.CharSpacing = -3;
        info.Color = 0x00ABCDEF;
        return info;
    }

    Tsl::CPtr<Quillon::IPdfDocument> document;
    Tsl::CPtr<IDefaultAppearanceParser> parser;
};

std::string Written(const CDefaultAppearanceInfo& info)
{
    Tsl::CUnicodeString text;
    NewParser()->Write(info, text);
    return text.ToUtf8();
}

TEST(CDefaultAppearanceParser, AFontAndGrayLeaveTheSpacingAsTheCallerSetIt)
{
    TParserWithDocument test;
    const CDefaultAppearanceInfo info = test.Parse("/Helv 12 Tf 0 g");
    EXPECT_EQ(info.FontName, Tsl::CUnicodeString(u"Helv"));
    EXPECT_EQ(info.FontSize, 12.0);
    EXPECT_EQ(info.Color, 0u);
    EXPECT_EQ(info.CharSpacing, -3.0);
}

struct TColourCase {
    const char* text;
    std::uint32_t colour;
};

// Red in the low byte; the last colour operator wins, stroking or not; a
// gray level is the same in all three bytes; operators inside a text object
// are not read.
TEST(CDefaultAppearanceParser, ColoursAreTheirRgbValues)
{
    const TColourCase cases[] = {
        {"1 0 0 rg", 0x000000FFu},
        {"0 0 1 rg", 0x00FF0000u},
        {"0 g 1 0 0 rg", 0x000000FFu},
        {"1 0 0 rg 0 G", 0x00000000u},
        {"0.5 g", 0x00808080u},
        {"0.2 0.4 0.6 RG", 0x00996633u},
        {"/Helv 0 Tf 1 g", 0x00FFFFFFu},
        {"BT 1 g ET", 0x00ABCDEFu},
        {"", 0x00ABCDEFu},
        // Operands of the wrong kind: the operator is passed over.
        {"/X 0 0 rg", 0x00ABCDEFu},
        {"0 0 rg", 0x00ABCDEFu},
    };
    TParserWithDocument test;
    for (const TColourCase& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(test.Parse(c.text).Color, c.colour);
    }
}

TEST(CDefaultAppearanceParser, CmykColoursConvertThroughTheDeviceSpace)
{
    TParserWithDocument test;
    EXPECT_EQ(test.Parse("0 0 0 0 k").Color, 0x00FFFFFFu);
    EXPECT_EQ(test.Parse("0 0 0 1 K").Color, 0x00000000u);
    // Cyan has no red and full blue and green.
    const std::uint32_t cyan = test.Parse("1 0 0 0 k").Color;
    EXPECT_LT(cyan & 0xFF, 0x40u);
    EXPECT_GT((cyan >> 16) & 0xFF, 0xA0u);
}

TEST(CDefaultAppearanceParser, ATextObjectLeavesTheFontUntouched)
{
    TParserWithDocument test;
    const CDefaultAppearanceInfo info = test.Parse("BT /Helv 12 Tf ET");
    EXPECT_EQ(info.FontName, Tsl::CUnicodeString(u"Default"));
    EXPECT_EQ(info.FontSize, -7.0);
}

TEST(CDefaultAppearanceParser, TheLastOperatorOfEachKindWins)
{
    TParserWithDocument test;
    const CDefaultAppearanceInfo info = test.Parse("/F1 8 Tf 2 Tc /F2 9.5 Tf 0.25 Tc");
    EXPECT_EQ(info.FontName, Tsl::CUnicodeString(u"F2"));
    EXPECT_EQ(info.FontSize, 9.5);
    EXPECT_EQ(info.CharSpacing, 0.25);
}

// Damage in the string is passed over: what reads is taken, the rest keeps
// the caller's values.
TEST(CDefaultAppearanceParser, DamagedTextGivesWhatReads)
{
    TParserWithDocument test;
    const char* const texts[] = {"/Helv Tf", "12 Tf", "/Helv 12 Tf) 0 g (", "<< /A 1 >> Tf 1 g", "[ 0 g", "/Helv 1e999 Tf",
                                 "%comment\n/Helv 12 Tf"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_NO_THROW(test.Parse(text));
    }
    EXPECT_EQ(test.Parse("/Helv Tf 1 g").Color, 0x00FFFFFFu);
    EXPECT_EQ(test.Parse("/Helv Tf 1 g").FontName, Tsl::CUnicodeString(u"Default"));
    EXPECT_EQ(test.Parse("%comment\n/Helv 12 Tf").FontName, Tsl::CUnicodeString(u"Helv"));
}

// The content writer ends each operator with its separator.
TEST(CDefaultAppearanceParser, WritingGivesTheOperatorsTheRecordNeeds)
{
    CDefaultAppearanceInfo info;
    EXPECT_EQ(Written(info), "0 0 0 rg ");
    info.Color = 0x00FF0000;
    EXPECT_EQ(Written(info), "0 0 1 rg ");
    info.FontName = u"Helv";
    info.FontSize = 12;
    info.CharSpacing = 0.5;
    info.Color = 0x000000FF;
    EXPECT_EQ(Written(info), "/Helv 12 Tf 0.5 Tc 1 0 0 rg ");
}

// Every byte of a colour survives writing and parsing again, as do font
// names with bytes that are no ASCII.
TEST(CDefaultAppearanceParser, WrittenRecordsParseBackEqual)
{
    TParserWithDocument test;
    for (std::uint32_t level = 0; level < 256; ++level) {
        CDefaultAppearanceInfo info;
        info.FontName = u"F\u00E9 1";
        info.FontSize = 7.25;
        info.Color = level | ((255 - level) << 8) | (((level * 7) & 0xFF) << 16);
        Tsl::CUnicodeString text;
        test.parser->Write(info, text);
        CDefaultAppearanceInfo back;
        test.parser->Parse(text, back);
        EXPECT_EQ(back.Color, info.Color) << text.ToUtf8();
        EXPECT_EQ(back.FontName, info.FontName) << text.ToUtf8();
        EXPECT_EQ(back.FontSize, info.FontSize);
    }
}

TEST(CDefaultAppearanceParser, ParsingWithoutADocumentIsAnInternalError)
{
    Tsl::CPtr<IDefaultAppearanceParser> parser = NewParser();
    CDefaultAppearanceInfo info;
    ErrorTest::ExpectInternalError([&] { parser->Parse(Tsl::CUnicodeString(u"0 g"), info); });
    // Writing needs none.
    Tsl::CUnicodeString text;
    parser->Write(info, text);
    EXPECT_EQ(text.ToUtf8(), "0 0 0 rg ");
}

} // namespace
