/*
 * Checks the table of standard fonts from name to index, from index to row, and from index to a
 * loaded font with known advances. The indexes run from 0 to 13, and the same numbering serves all
 * three calls.
 */
#include "Fonts/StandardFontTable.h"

#include "ErrorTestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(StandardFontTable, FindsTheIndexOfANameIgnoringCase)
{
    // Case is ignored, but the whole name must match: a trailing space, a comma style, a mere
    // beginning such as "Times", or an extra byte above ASCII each give -1.
    const std::pair<const char*, int> cases[] = {
        {"Courier", 0},       {"Helvetica-Bold", 5}, {"hELVETICA-bold", 5}, {"Times-Roman", 11},
        {"Symbol", 12},       {"ZapfDingbats", 13},  {"Helvetica,Bold", -1}, {"Arial", -1},
        {"Helvetica ", -1},   {"", -1},              {"Times", -1},          {"ZapfDingbats\xe9", -1},
    };
    for (const auto& [name, index] : cases)
        EXPECT_EQ(PdfFonts::GetStandardFontIndex(name), index) << name;
    EXPECT_EQ(PdfFonts::GetStandardFontRow(5).family, std::u16string(u"AdobeStd#Helvetica"));
    EXPECT_EQ(PdfFonts::GetStandardFontRow(5).style, 1);
    // Index 13 is the last row, so 14 and -1 are the nearest values outside either end.
    ErrorTest::ExpectInternalError([] { PdfFonts::GetStandardFontRow(14); });
    ErrorTest::ExpectInternalError([] { PdfFonts::GetStandardFontRow(-1); });
}

int Advance(Fonts::IFont& font, char16_t character)
{
    Fonts::CGlyphMetrics metrics;
    const int glyph = font.GetGlyphIndex(character, 0);
    // A character the font lacks has a negative index; glyph 0 is measured in its place, so the
    // case fails on its advance.
    font.GetGlyphMetrics(glyph < 0 ? 0 : glyph, metrics);
    return metrics.horizontalAdvance;
}

TEST(StandardFontTable, EveryStandardFontOpensWithItsMetrics)
{
    // Advances of the standard fonts' metrics: space, 'A', and a character of the set.
    struct CCase {
        int index;
        char16_t character;
        int advance;
    };
    const CCase cases[] = {
        {0, u'A', 600},      {1, u'A', 600},      {4, u'A', 667},      {5, u'A', 722},     {7, u' ', 278},
        {8, u'A', 722},      {11, u'A', 722},     {11, u'\u2019', 333}, {12, u'\u03B1', 631},
        // ZapfDingbats: the Dingbats font's scissors (a1, 974), not a Symbol glyph.
        {13, u'\u2701', 974}, {13, u' ', 278},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.index);
        const auto font = PdfFonts::LoadStandardFont(c.index);
        ASSERT_TRUE(font);
        EXPECT_EQ(Advance(*font, c.character), c.advance);
    }
}

} // namespace
