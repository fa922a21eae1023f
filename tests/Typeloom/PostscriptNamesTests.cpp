/*
 * Checks the glyph name service through its interface in both directions: from a name to one value
 * or to a whole text, and from a value back to a name. Each test gets the service through Names()
 * and compares its answers with literals. A name or value without an answer must give 0 or empty
 * text.
 */
#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>

namespace {

Tsl::CPtr<Glyphmere::IPostscriptNames> Names()
{
    return Tsl::CreateObject<Glyphmere::IPostscriptNames>(Glyphmere::PostscriptNamesClassName);
}

struct CNameCase {
    const char* name;
    int unicode;
};

TEST(PostscriptNames, GivesTheValueOfAGlyphName)
{
    // Zero means no single value: f_f and uni00410042 stand for two characters, uni004 and
    // uni0041a lack groups of four hex digits, uniD800 is a surrogate, u110000 lies past 0x10FFFF,
    // and uni00e9 has lower-case digits. A suffix from the dot on is ignored, so A.sc gives 0x41.
    const CNameCase cases[] = {
        {"A", 0x41},
        {"space", 0x20},
        {"Aacute", 0xC1},
        {"eacute", 0xE9},
        {"Euro", 0x20AC},
        {"quotedblleft", 0x201C},
        {"fi", 0xFB01},
        {"afii10017", 0x410},
        {"uni0041", 0x41},
        {"uni20AC", 0x20AC},
        {"u00E9", 0xE9},
        {"A.sc", 0x41},
        {"a1", 0},
        {"a191", 0},
        {"Delta", 0x2206},
        {"Aacutesmall", 0xF7E1},
        {"", 0},
        {".notdef", 0},
        {"nosuchglyph", 0},
        {"uni004", 0},
        {"uni0041a", 0},
        {"uniD800", 0},
        {"u110000", 0},
        {"uni00410042", 0},
        {"f_f", 0},
        {"g123", 0},
        {"uni00e9", 0},
    };
    const auto names = Names();
    for (const CNameCase& c : cases)
        EXPECT_EQ(names->GetUnicode(c.name), c.unicode) << c.name;
}

TEST(PostscriptNames, TheDingbatNamesAreApart)
{
    // a1 to a191 mean dingbats in the ZapfDingbats font only: the glyph list leaves them out.
    const auto names = Names();
    EXPECT_EQ(names->GetDingbatText("a1").Std(), u"\u2701");
    EXPECT_EQ(names->GetDingbatText("a191").Std(), u"\u27BE");
    EXPECT_EQ(names->GetDingbatText("a65.alt").Std(), u"\u2746");
    EXPECT_EQ(names->GetDingbatText("A").Std(), u"");
    EXPECT_EQ(names->GetDingbatText("a999").Std(), u"");
    EXPECT_EQ(names->GetUnicodeText("a1").Std(), u"");
}

TEST(PostscriptNames, GivesTheWholeTextOfLigaturesAndSequences)
{
    const auto names = Names();
    EXPECT_EQ(names->GetUnicodeText("f_f").Std(), u"ff");
    EXPECT_EQ(names->GetUnicodeText("f_f_i.liga").Std(), u"ffi");
    EXPECT_EQ(names->GetUnicodeText("uni00410042").Std(), u"AB");
    // A value above 0xFFFF takes two UTF-16 units, here D83D DE00.
    EXPECT_EQ(names->GetUnicodeText("u1F600").Std(), u"\U0001F600");
    EXPECT_EQ(names->GetUnicodeText("nosuch_name").Std(), u"");
    // An unknown name of any length, here 100000 letters, must end in empty text.
    EXPECT_EQ(names->GetUnicodeText(Tsl::CString(std::string(100000, 'a'))).Std(), u"");
}

TEST(PostscriptNames, NamesAValue)
{
    const auto names = Names();
    EXPECT_EQ(names->GetGlyphName(0x41).Std(), "A");
    EXPECT_EQ(names->GetGlyphName(0xE9).Std(), "eacute");
    EXPECT_EQ(names->GetGlyphName(0x20AC).Std(), "Euro");
    // Without a listed name the value is spelled in hex: uni with four digits, or u above 0xFFFF.
    EXPECT_EQ(names->GetGlyphName(0x4E00).Std(), "uni4E00");
    EXPECT_EQ(names->GetGlyphName(0x1F600).Std(), "u1F600");
    EXPECT_EQ(names->GetGlyphName(0).Std(), "");
    EXPECT_EQ(names->GetGlyphName(0x110000).Std(), "");
    // Every name given reads back as its value.
    for (int value : {0x20, 0x41, 0xE9, 0x2206, 0x4E00, 0xFB01})
        EXPECT_EQ(names->GetUnicode(names->GetGlyphName(value)), value) << value;
}

} // namespace
