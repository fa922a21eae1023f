// The text-layout services over the fonts the library creates: runs by bidirectional
// level, their visual order, shaping and placing with HarfBuzz over Liberation Sans,
// fonts kept per size, width and writing mode, and the exact rounding of what the engine
// receives.
#include "ErrorTestSupport.h"
#include "Fonts/IFontServices.h"
#include "Fonts/IGlyphsCreator.h"
#include "Fonts/PFBFileParser.h"
#include "Fonts/PdfFontStorage.h"
#include "InstalledFontSupport.h"
#include "RoundTripSupport.h"
#include "TextRenderingSupport/RenderingUniscribe.h"
#include "Tsl/Registry.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>

namespace {

using namespace Quillon;
using namespace TextRendering;

// Runs the layout steps over real fonts installed on the machine and takes most expected glyph
// numbers and widths from those same fonts instead of fixed values. Text is split into runs by
// Itemize, a run becomes glyphs and clusters in Shape, and Place turns those glyphs into advances
// that CPtoX and XtoCP use to go between characters and positions. Shape and Place need a
// rendering font from GetOrCreateFont first. A missing Liberation Sans fails the tests that open
// it, except the Hebrew one, which is skipped.
const char* const LiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

using FontTest::OpenInstalledFont;

// Gives a test an object of its own, so its store of fonts starts empty; the checks on
// GetFontCount rely on that.
Tsl::CPtr<CRenderingUniscribe> Uniscribe()
{
    return Tsl::CPtr<CRenderingUniscribe>(new CRenderingUniscribe());
}

TEST(RenderingUniscribe, TheClassesAreCreatedByTheirRegisteredNames)
{
    for (const char16_t* name : {PdfRenderingUniscribeClassName, TextLayout::BidiOrderHelperClassName,
                                 Fonts::GlyphsCreatorClassName, PFBFileParserClassName})
        EXPECT_TRUE(Tsl::CreateObject(Tsl::CUnicodeString(name))) << Tsl::CUnicodeString(name).ToUtf8();
    Tsl::CPtr<IPdfRenderingUniscribe> uniscribe =
        Tsl::CreateObject<IPdfRenderingUniscribe>(PdfRenderingUniscribeClassName);
    ASSERT_TRUE(uniscribe);
    // A null storage is refused when it is set, not later when a font is asked for.
    ErrorTest::ExpectInternalError([&] { uniscribe->SetFontStorage(nullptr, 0); });
}

TEST(RenderingUniscribe, ItemizeStartsARunAtEveryLevelChange)
{
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    Tsl::CArray<CScriptItem> items;
    Tsl::CArray<std::uint8_t> attributes;
    // The levels of the five characters are 0 0 1 1 0, so runs start at 0, 2 and 4. A fourth item
    // closes the list at 5, the text length, which lets a caller take the end of a run from the
    // start of the next. The right-to-left run has bit 10 set in Analysis and its level in State.
    uniscribe->Itemize(Tsl::CUnicodeString(u"ab\u05D0\u05D1c"), items, attributes, 0);
    ASSERT_EQ(items.GetSize(), 4u);
    const struct {
        std::int32_t first;
        std::uint16_t analysis;
        std::uint16_t state;
    } expected[] = {{0, 0, 0}, {2, 1u << 10, 1}, {4, 0, 0}, {5, 0, 0}};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(items[i].FirstCharacter, expected[i].first) << i;
        EXPECT_EQ(items[i].Analysis, expected[i].analysis) << i;
        EXPECT_EQ(items[i].State, expected[i].state) << i;
    }
    // Empty text still gives the closing item, now at 0, and the attributes of the earlier call
    // must not be left in the array.
    uniscribe->Itemize(Tsl::CUnicodeString(), items, attributes, 0);
    ASSERT_EQ(items.GetSize(), 1u);
    EXPECT_EQ(items[0].FirstCharacter, 0);
    EXPECT_EQ(items[0].Analysis, 0);
    EXPECT_TRUE(attributes.IsEmpty());
}

TEST(RenderingUniscribe, LogicalAttributesMarkBreaksWhiteSpaceAndWordStops)
{
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    Tsl::CArray<CScriptItem> items;
    Tsl::CArray<std::uint8_t> attributes;
    uniscribe->Itemize(Tsl::CUnicodeString(u"a b\u00ADc1,\u00ACd"), items, attributes, 0);
    ASSERT_EQ(attributes.GetSize(), 9u);
    // LA_SOFT_BREAK stands on the character that may begin a line, not on the one before it: the
    // letters after the space, the soft hyphen and the not sign carry it. Here the characters that
    // are not letters are the ones with LA_WORD_STOP.
    const std::uint8_t expected[] = {
        LA_SOFT_BREAK | LA_CHARACTER_STOP,                 // a, first
        LA_WHITE_SPACE | LA_CHARACTER_STOP | LA_WORD_STOP, // space
        LA_SOFT_BREAK | LA_CHARACTER_STOP,                 // b after a space
        LA_CHARACTER_STOP | LA_WORD_STOP,                  // soft hyphen
        LA_SOFT_BREAK | LA_CHARACTER_STOP,                 // c after the soft hyphen
        LA_CHARACTER_STOP | LA_WORD_STOP,                  // a digit
        LA_CHARACTER_STOP | LA_WORD_STOP,                  // a comma
        LA_CHARACTER_STOP | LA_WORD_STOP,                  // the not sign
        LA_SOFT_BREAK | LA_CHARACTER_STOP,                 // d after it
    };
    for (std::size_t i = 0; i < 9; ++i)
        EXPECT_EQ(attributes[i], expected[i]) << i;
}

TEST(RenderingUniscribe, LayoutGivesEachRunItsVisualPosition)
{
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    Tsl::CArray<std::int32_t> positions;
    // The input holds one level per run in reading order, and the result at an index is the visual
    // place of that run, not the run found at that place.
    uniscribe->Layout(Tsl::CArray<std::uint8_t>{0, 1, 0}, positions);
    EXPECT_EQ(positions, (Tsl::CArray<std::int32_t>{0, 1, 2}));
    uniscribe->Layout(Tsl::CArray<std::uint8_t>{1, 1, 1}, positions);
    EXPECT_EQ(positions, (Tsl::CArray<std::int32_t>{2, 1, 0}));
    // Reversing from the highest level down leaves run 2 alone first, then swaps runs 1 and 2, so
    // the visual order is 0 2 1 3: run 1 stands at place 2 and run 2 at place 1.
    uniscribe->Layout(Tsl::CArray<std::uint8_t>{0, 1, 2, 0}, positions);
    EXPECT_EQ(positions, (Tsl::CArray<std::int32_t>{0, 2, 1, 3}));
}

TEST(RenderingFont, NumbersAreRoundedOnceWithHalvesUp)
{
    EXPECT_EQ(RoundRational(5, 2), 3);
    // Halves go towards plus infinity, not away from zero: -2.5 gives -2, while 2.5 gives 3.
    EXPECT_EQ(RoundRational(-5, 2), -2);
    EXPECT_EQ(RoundRational(7, 3), 2);
    EXPECT_EQ(RoundRational(-7, 3), -2);
    // A zero denominator gives 0 instead of a division by zero.
    EXPECT_EQ(RoundRational(1, 0), 0);
    const CExactScale scale{12, 2048};
    // 1854 * 12 / 2048 is about 10.86. Multiplying before the single rounding matters, because
    // rounding the factor 12 / 2048 first would lose the value.
    EXPECT_EQ(scale.Apply(1854), 11); // 10.86
    EXPECT_EQ(scale.Apply(1024), 6);
}

TEST(RenderingFont, FontsAreKeptPerSizeWidthAndWritingModeAndVerticalOnesAreHalfAnEmUpAndDown)
{
    Tsl::CPtr<Fonts::IFont> font = OpenInstalledFont(LiberationSans);
    if (!font)
        FAIL() << LiberationSans << " is missing";
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    // The arguments after the font are the size, the width in thousandths and the writing mode.
    // The raw pointer belongs to an entry kept by uniscribe, so comparing pointers shows whether
    // an entry was reused.
    CRenderingFont* a = uniscribe->GetOrCreateFont(font.Get(), 2048, 1000, false);
    EXPECT_EQ(uniscribe->GetOrCreateFont(font.Get(), 2048, 1000, false), a);
    EXPECT_NE(uniscribe->GetOrCreateFont(font.Get(), 1024, 1000, false), a);
    EXPECT_NE(uniscribe->GetOrCreateFont(font.Get(), 2048, 500, false), a);
    CRenderingFont* vertical = uniscribe->GetOrCreateFont(font.Get(), 2048, 1000, true);
    EXPECT_NE(vertical, a);
    // Four different combinations were asked for; the repeated first one added nothing.
    EXPECT_EQ(uniscribe->GetFontCount(), 4u);
    Fonts::CFaceMetrics face;
    font->GetFaceMetrics(face);
    EXPECT_EQ(a->GetEmHeight(), 2048); // a size of the em in font units
    // At this size one font unit is one layout unit, so the metrics of the face can be compared
    // unscaled. Ascent and descent are both given as positive numbers, whatever sign the face
    // uses.
    EXPECT_EQ(a->GetAscent(), std::abs(face.ascent));
    EXPECT_EQ(a->GetDescent(), std::abs(face.descent));
    EXPECT_EQ(a->GetLeading(), 0);
    // A vertical font ignores the metrics of the face and takes half of its size on either side:
    // 2048 / 2 = 1024.
    EXPECT_EQ(vertical->GetAscent(), 1024);
    EXPECT_EQ(vertical->GetDescent(), 1024);
    // Half the normal width halves the em across: 2048 * 500 / 1000 = 1024.
    EXPECT_EQ(uniscribe->GetOrCreateFont(font.Get(), 2048, 500, false)->GetEmWidth(), 1024);
    EXPECT_EQ(a->GetGlyphIndex(u'A'), font->GetGlyphIndex(u'A', 0));
}

TEST(RenderingUniscribe, ShapeAndPlaceOverLiberationSans)
{
    Tsl::CPtr<Fonts::IFont> font = OpenInstalledFont(LiberationSans);
    if (!font)
        FAIL() << LiberationSans << " is missing";
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    CRenderingFont* rendering = uniscribe->GetOrCreateFont(font.Get(), 2048, 1000, false); // font units
    Tsl::CArray<std::uint16_t> glyphs, attributes, clusters;
    uniscribe->Shape(rendering, Tsl::CUnicodeString(u"AVe\u0301"), 0, glyphs, attributes, clusters);
    // Only a lower bound, because the e and its accent may become one combined glyph or stay two,
    // depending on the font.
    ASSERT_GE(glyphs.GetSize(), 3u);
    EXPECT_EQ(glyphs[0], font->GetGlyphIndex(u'A', 0));
    EXPECT_EQ(glyphs[1], font->GetGlyphIndex(u'V', 0));
    // There is one cluster entry per character, four here, however many glyphs come out; an entry
    // is the index of the glyph that starts the character's cluster.
    ASSERT_EQ(clusters.GetSize(), 4u);
    EXPECT_EQ(clusters[0], 0);
    EXPECT_EQ(clusters[1], 1);
    EXPECT_EQ(clusters[2], clusters[3]); // e and its accent: one cluster
    for (const std::uint16_t a : attributes)
        EXPECT_TRUE(a & VA_CLUSTER_START);

    Tsl::CArray<CGlyphOffset> offsets;
    Tsl::CArray<std::int32_t> advances;
    CABCWidths run;
    // A glyph placed alone has no neighbour to be kerned with, so its advance must equal both its
    // own ABC sum and the advance stored in the font.
    Tsl::CArray<std::uint16_t> one{glyphs[0]}, oneAttributes{attributes[0]};
    uniscribe->Place(rendering, 0, one, oneAttributes, offsets, advances, run);
    CABCWidths abc;
    uniscribe->GetGlyphABCWidth(rendering, glyphs[0], abc);
    ASSERT_EQ(advances.GetSize(), 1u);
    EXPECT_EQ(advances[0], abc.a + abc.b + abc.c);
    Fonts::CGlyphMetrics metrics;
    font->GetGlyphMetrics(glyphs[0], metrics);
    EXPECT_EQ(advances[0], metrics.horizontalAdvance);

    Tsl::CArray<std::uint16_t> two{glyphs[0], glyphs[1]}, twoAttributes{attributes[0], attributes[1]};
    uniscribe->Place(rendering, 0, two, twoAttributes, offsets, advances, run);
    ASSERT_EQ(advances.GetSize(), 2u);
    // Kerning between A and V may change an advance, so the total of the run is compared with the
    // placed advances and not with the widths in the font.
    EXPECT_EQ(run.a + run.b + run.c, advances[0] + advances[1]);
    EXPECT_EQ(uniscribe->CPtoX(0, false, clusters, 0, advances, 0), 0);
    EXPECT_EQ(uniscribe->CPtoX(1, false, clusters, 0, advances, 0), advances[0]);
    // One unit past the first advance already lies in the second glyph, so the position maps back
    // to character 1.
    EXPECT_EQ(uniscribe->XtoCP(advances[0] + 1, false, clusters, 0, advances, 0), 1);

    // Placing nothing is allowed, and it has to clear the two advances left from the call before.
    uniscribe->Place(rendering, 0, Tsl::CArray<std::uint16_t>(), Tsl::CArray<std::uint16_t>(), offsets, advances, run);
    EXPECT_TRUE(advances.IsEmpty());
    // Glyphs and attributes are parallel arrays, so one glyph with no attribute is refused.
    ErrorTest::ExpectInternalError(
        [&] { uniscribe->Place(rendering, 0, one, Tsl::CArray<std::uint16_t>(), offsets, advances, run); });
}

TEST(RenderingUniscribe, ARightToLeftRunIsWrittenInReverse)
{
    Tsl::CPtr<Fonts::IFont> font = OpenInstalledFont(LiberationSans);
    // Without a Hebrew glyph the expected indices below would mean nothing, so the test is skipped
    // and not failed.
    if (!font || font->GetGlyphIndex(u'\u05D0', 0) <= 0)
        GTEST_SKIP() << "no Hebrew in " << LiberationSans;
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    CRenderingFont* rendering = uniscribe->GetOrCreateFont(font.Get(), 1000, 1000, false);
    Tsl::CArray<std::uint16_t> glyphs, attributes, clusters;
    // The value 1u << 10 is the bit Itemize sets in Analysis for a right-to-left run.
    uniscribe->Shape(rendering, Tsl::CUnicodeString(u"\u05D0\u05D1\u05D2"), 1u << 10, glyphs, attributes, clusters);
    ASSERT_EQ(glyphs.GetSize(), 3u);
    // Glyphs come in visual order from left to right, so the last character's glyph is first. The
    // clusters stay in reading order: character 0 points at glyph 2.
    EXPECT_EQ(glyphs[0], font->GetGlyphIndex(u'\u05D2', 0));
    EXPECT_EQ(glyphs[2], font->GetGlyphIndex(u'\u05D0', 0));
    EXPECT_EQ(clusters, (Tsl::CArray<std::uint16_t>{2, 1, 0}));
}

// A run that starts with a vowel sign (its consonant in the run before) is shaped as the
// sign HarfBuzz gives it in its syllable, one glyph, with no dotted circle before it.
TEST(RenderingUniscribe, ARunThatStartsWithAVowelSignShapesTheSignAlone)
{
    const char* const lohit = "/usr/share/fonts/truetype/lohit-devanagari/Lohit-Devanagari.ttf";
    Tsl::CPtr<Fonts::IFont> font = OpenInstalledFont(lohit);
    ASSERT_TRUE(font) << lohit << " is missing (fonts-lohit-deva)";
    // Shapes the consonant together with its sign and collects the glyphs by character index, so
    // key 1 holds those of the sign. The assertion that follows makes sure the key exists before
    // at(1) is used.
    const std::map<int, std::set<int>> syllable = FontTest::HarfBuzzClusters(lohit, u"\u0924\u0947");
    ASSERT_EQ(syllable.count(1), 1u);
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    CRenderingFont* rendering = uniscribe->GetOrCreateFont(font.Get(), 1000, 1000, false);
    Tsl::CArray<std::uint16_t> glyphs, attributes, clusters;
    uniscribe->Shape(rendering, Tsl::CUnicodeString(u"\u0947"), 0, glyphs, attributes, clusters);
    // An inserted dotted circle would make this two glyphs.
    ASSERT_EQ(glyphs.GetSize(), 1u);
    EXPECT_EQ(syllable.at(1).count(glyphs[0]), 1u) << glyphs[0];
    EXPECT_EQ(clusters, (Tsl::CArray<std::uint16_t>{0}));
}

// A fixed style that ignores its arguments, so that repeated requests with it describe the same
// font; the width of 1000 is the normal one, and the size of 12 is what the scale is applied to.
class CStyle final : public ITextStyle {
public:
    Tsl::CUnicodeString GetFamilyName(std::int32_t) override { return Tsl::CUnicodeString(u"Liberation Sans"); }
    bool IsItalic() override { return false; }
    bool IsBold(std::int32_t) override { return false; }
    std::int32_t GetSize(std::int32_t) override { return 12; }
    std::int32_t GetWidth(std::int32_t) override { return 1000; }
};

// The font of a style comes from the document's created fonts: the same font for the same
// style and scale, or, while created fonts are not in this build, the not-implemented error.
TEST(RenderingUniscribe, GetFontAsksTheDocumentsFontStorage)
{
    Tsl::CPtr<IPdfDocument> document = RoundTrip::Services().CreateDocument(nullptr);
    PdfFonts::IPdfFontStorage* storage = document->GetFontStorage();
    ASSERT_NE(storage, nullptr);
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    uniscribe->SetFontStorage(storage, 0);
    Tsl::CPtr<CStyle> style(new CStyle());
    Tsl::CPtr<TextRendering::IFont> first, second;
    try {
        uniscribe->GetFont(first, style.Get(), 0, false, 0, CScale{100, 1});
        uniscribe->GetFont(second, style.Get(), 0, false, 0, CScale{100, 1});
        EXPECT_EQ(first.Get(), second.Get());
        // The size of 12 times the scale 100 / 1 gives 1200.
        EXPECT_EQ(first->GetEmHeight(), 1200);
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_EQ(std::string(e->GetError().GetId()), "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
        // A request that failed must not leave an entry among the kept fonts.
        EXPECT_EQ(uniscribe->GetFontCount(), 0u);
    }
}

TEST(RenderingUniscribe, MisuseIsAnInternalError)
{
    Tsl::CPtr<CRenderingUniscribe> uniscribe = Uniscribe();
    Tsl::CPtr<TextRendering::IFont> none;
    ErrorTest::ExpectInternalError([&] { uniscribe->GetFont(none, nullptr, 0, false, 0, CScale{}); });
    Tsl::CArray<std::uint16_t> glyphs, attributes, clusters;
    ErrorTest::ExpectInternalError(
        [&] { uniscribe->Shape(nullptr, Tsl::CUnicodeString(u"a"), 0, glyphs, attributes, clusters); });
    // Here the font constructor itself refuses the null font, without going through
    // GetOrCreateFont.
    ErrorTest::ExpectInternalError([] { Tsl::CPtr<CRenderingFont> f(new CRenderingFont(nullptr, 10, 1000, false)); });
}

} // namespace
