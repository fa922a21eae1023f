// The font base over a font of test: cutting shown bytes into codes for a
// kind with two-byte codes, metrics made from an outside font, and the
// units per em an outside font may report.
#include "ErrorTestSupport.h"
#include "Fonts/OutsideFont.h"
#include "Fonts/PdfFontImpl.h"
#include "Typified.EmbeddedFontStreamDict.h"
#include "Typified.FontDescriptorDict.h"
#include "Typified.FontDictImpl.h"
#include "TypifiedTestSupport.h"

#include "Fonts/IFont.h"
#include "Fonts/IFontServices.h"

#include <gtest/gtest.h>
#include <map>

namespace {

using namespace PdfFonts;

// Answers the codes of its table, one- and two-byte alike.
class CTableTranslator final : public IFontUnicodeTranslator {
public:
    // The width is part of the key, so 0x43 as one byte and 0x0043 as two bytes are different
    // entries.
    std::map<std::pair<std::uint16_t, bool>, Tsl::CUnicodeString> texts;
    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override
    {
        const auto found = texts.find({code.Value, code.TwoByte});
        // An empty string is the answer for "no text", and the splitting tests rely on it for
        // codes left out of the table.
        return found == texts.end() ? Tsl::CUnicodeString() : found->second;
    }
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override
    {
        // A linear search in key order, so if two codes share a text the lower value wins, and at
        // equal values the one-byte code comes before the two-byte one.
        for (const auto& [code, value] : texts)
            if (value == text)
                return CFontCode(code.first, code.second);
        return CFontCode::NoCode();
    }
};

// A font of the kind given over the translator.
class CTestFont final : public CPdfFontImpl {
public:
    // Only the kind and the translator vary between tests; the other overrides give fixed answers,
    // so differences in splitting come from these two.
    CTestFont(Quillon::AutoTypified::IFontDict* dictionary, std::int32_t kind, Tsl::CPtr<IFontUnicodeTranslator> translator)
        : CPdfFontImpl(dictionary), m_kind(kind), m_translator(std::move(translator))
    {
    }
    double GetCodeWidth(CFontCode) override { return 500.0; }
    std::int32_t GetGlyphRecordCount() override { return 0; }
    CGlyphRecord GetGlyphRecord(std::int32_t) override { return {}; }
    bool IsEmbedded() override { return false; }
    std::int32_t GetFontKind() override { return m_kind; }
    // Hands out the same translator on every call, so the font sees the table exactly as the
    // fixture filled it.
    Tsl::CPtr<IFontUnicodeTranslator> CreateUnicodeTranslator() override { return m_translator; }
    void LoadWidths() override {}
    Tsl::CPtr<IPdfFontMetrics> CreateMetrics() override { return Tsl::CPtr<IPdfFontMetrics>(new CPdfFontMetrics()); }
    Tsl::CPtr<Quillon::AutoTypified::IEmbeddedFontStreamDict> GetEmbeddedFontStream() override { return nullptr; }

private:
    std::int32_t m_kind;
    Tsl::CPtr<IFontUnicodeTranslator> m_translator;
};

// Builds fonts over a dictionary of the test document, each with a fresh translator that knows
// just two codes: 0x4142 in two bytes and 0x43 in one.
struct CSplitFixture : TypifiedTest::CTypifiedDocument {
    Tsl::CPtr<CTestFont> Font(std::int32_t kind)
    {
        Tsl::CPtr<CTableTranslator> translator(new CTableTranslator());
        translator->texts[{0x4142, true}] = u"x";
        translator->texts[{0x43, false}] = u"c";
        Tsl::CPtr<Quillon::AutoTypified::CFontDictImpl> dictionary =
            Wrap<Quillon::AutoTypified::CFontDictImpl>(Dict().Get());
        Tsl::CPtr<CTestFont> font(new CTestFont(dictionary.Get(), kind, translator));
        // Called once construction is complete, when virtual calls reach the overrides of
        // CTestFont; from within the base constructor they would not.
        font->Initialize();
        return font;
    }
};

TEST(PdfFontImpl, SplitToCodesByKind)
{
    CSplitFixture doc;
    Tsl::CPtr<CTestFont> composite = doc.Font(FontKind_Composite);
    // The one array serves several calls. Its size is checked after each, which shows that
    // SplitToCodes replaces the old contents and does not append.
    Tsl::CArray<CFontCode> codes;
    // 41 has no text, 41 42 has: one two-byte code.
    EXPECT_TRUE(composite->SplitToCodes(Tsl::CArray<unsigned char>{0x41, 0x42}, codes));
    ASSERT_EQ(codes.GetSize(), 1u);
    // The first byte is the high one: 0x41 and 0x42 give 0x4142.
    EXPECT_EQ(codes[0], CFontCode(0x4142, true));
    // Neither 44 nor 44 45 has text: still one two-byte code, and false.
    EXPECT_FALSE(composite->SplitToCodes(Tsl::CArray<unsigned char>{0x44, 0x45}, codes));
    ASSERT_EQ(codes.GetSize(), 1u);
    EXPECT_EQ(codes[0], CFontCode(0x4445, true));
    // A one-byte code with text stays one byte; an odd last byte is one byte.
    EXPECT_FALSE(composite->SplitToCodes(Tsl::CArray<unsigned char>{0x43, 0x41, 0x42, 0x46}, codes));
    // 43 has text alone and is taken as one byte, 41 has none and joins 42, and 46 has no partner
    // left. The result is false because 46 has no text, although the two codes before it do.
    ASSERT_EQ(codes.GetSize(), 3u);
    EXPECT_EQ(codes[0], CFontCode(0x43, false));
    EXPECT_EQ(codes[1], CFontCode(0x4142, true));
    EXPECT_EQ(codes[2], CFontCode(0x46, false));

    Tsl::CPtr<CTestFont> created = doc.Font(FontKind_CreatedComposite);
    EXPECT_TRUE(created->SplitToCodes(Tsl::CArray<unsigned char>{0x41, 0x42}, codes));
    EXPECT_EQ(codes.GetSize(), 1u);

    // These kinds never pair bytes: 41 42 43 gives three codes even though 4142 is in the table.
    // The result is false since 41 and 42 have no text as single bytes, while 43 has.
    for (std::int32_t kind : {FontKind_Simple, FontKind_Type3, FontKind_StandardType1, FontKind_CreatedSimple}) {
        Tsl::CPtr<CTestFont> simple = doc.Font(kind);
        EXPECT_FALSE(simple->SplitToCodes(Tsl::CArray<unsigned char>{0x41, 0x42, 0x43}, codes)) << kind;
        EXPECT_EQ(codes.GetSize(), 3u) << kind;
    }
}

TEST(PdfFontImpl, FontInfoAndDescriptorOfAFontWithoutOne)
{
    CSplitFixture doc;
    Tsl::CPtr<CTestFont> font = doc.Font(FontKind_Simple);
    EXPECT_TRUE(font->IsUsable());
    EXPECT_FALSE(font->GetFontDescriptor());
    EXPECT_TRUE(font->GetFontName().IsEmpty());
    const CFontInfo info = font->GetFontInfo();
    EXPECT_FALSE(info.Bold || info.Italic || info.Vertical);
    EXPECT_EQ(font->GetPhysicalFont().Get(), nullptr);
    EXPECT_NE(font->GetFontDictionary(), nullptr);
    // CreateMetrics of the test font returns a default object with no ascent set, so 950 does not
    // come from the font.
    EXPECT_EQ(font->GetMetrics()->GetAscent(), 950) << "empty metrics are mended";
    // The constructor of CTestFont has an empty body and nothing is called afterwards, so the
    // error for a null dictionary is raised during base construction.
    ErrorTest::ExpectInternalError([] { Tsl::CPtr<CTestFont> none(new CTestFont(nullptr, 0, nullptr)); });
}

// An outside font with the numbers given.
class CFakeFont final : public Fonts::IFont {
public:
    // Set directly by the tests and copied out whole by GetFontMetrics; glyph works the same way
    // for GetGlyphMetrics, whatever glyph index is asked for.
    Fonts::CFontMetrics face;
    Fonts::CGlyphMetrics glyph;
    int style = 0;

    Tsl::CUnicodeString GetPostScriptName() override { return u"Fake"; }
    Tsl::CUnicodeString GetFamilyName() override { return u"Fake"; }
    int GetStyle() override { return style; }
    int GetGlyphCount() override { return 1; }
    Tsl::CUnicodeString GetName(int) override { return u"Fake Font"; }
    int GetUnitsPerEm() override { return face.unitsPerEm; }
    void GetFontMetrics(Fonts::CFontMetrics& metrics) override { metrics = face; }
    bool HasVerticalMetrics() override { return false; }
    Tsl::CString GetGlyphName(int) override { return {}; }
    int GetGlyphIndexByName(const Tsl::CString&) override { return -1; }
    int GetFontType() override { return 0; }
    bool HasCharacter(char16_t) override { return true; }
    int GetGlyphIndex(char16_t, int) override { return 1; }
    void GetGlyphMetrics(int, Fonts::CGlyphMetrics& metrics) override { metrics = glyph; }
    int GetGlyphIndexForCodePoint(char32_t) override { return 1; }
    Tsl::CPtr<Fonts::IFontData> GetFontData() override { return nullptr; }
};

TEST(PdfFontMetrics, FromAnOutsideFont)
{
    Tsl::CPtr<CFakeFont> font(new CFakeFont());
    font->face.unitsPerEm = 2048;
    font->face.ascent = 1854;
    font->face.descent = -434;
    // The order is left, top, right, bottom, as the checks on the converted box show: 2000 becomes
    // Top and -500 becomes Bottom.
    font->face.fontBox = {-100, 2000, 2100, -500};
    font->face.weight = 700;
    font->face.italicAngle = -12;
    font->style = Fonts::FS_BOLD | Fonts::FS_ITALIC;
    Tsl::CPtr<CPdfFontMetrics> metrics(new CPdfFontMetrics(font.Get(), 1));
    // Values are scaled to 1000 units per em and cut toward zero, not rounded: 1854 * 1000 / 2048
    // is 905.27 and gives 905.
    EXPECT_EQ(metrics->GetAscent(), 905);
    // Negative values show the cut: -434 * 1000 / 2048 is -211.9 and gives -211, where rounding or
    // flooring would give -212. The left edge, -48.8, becomes -48 in the same way.
    EXPECT_EQ(metrics->GetDescent(), -211);
    EXPECT_EQ(metrics->GetFontBBox().Left, -48);
    EXPECT_EQ(metrics->GetFontBBox().Top, 976);
    EXPECT_EQ(metrics->GetFontBBox().Bottom, -244);
    // Bold and italic add 0x40000 and 0x40 to the 0x20 that the plain face below has too.
    EXPECT_EQ(metrics->GetFlags(), 0x40060);
    EXPECT_EQ(metrics->IsBold(), 1);
    EXPECT_EQ(metrics->IsItalic(), 1);
    EXPECT_EQ(metrics->IsBoldStyle(), 1);
    EXPECT_EQ(metrics->IsItalicStyle(), 1);
    // Vertical comes from the constructor's second argument, 1 here, since the fake font itself
    // answers false to HasVerticalMetrics.
    EXPECT_EQ(metrics->IsVertical(), 1);
    EXPECT_EQ(metrics->IsFontAvailable(), 1);
    // Taken from GetName, not from the PostScript or family name, which are both "Fake".
    EXPECT_EQ(metrics->GetName(), Tsl::CUnicodeString(u"Fake Font"));
    EXPECT_EQ(metrics->GetNormalizedName(), Tsl::CUnicodeString(u"Fake Font"));
    // The type code stays at its initial -1 and is not filled from GetFontType, which returns 0.
    EXPECT_EQ(metrics->GetTypeCode(), -1);

    // A plain fixed-pitch face that says 0 units per em is read at 1000.
    Tsl::CPtr<CFakeFont> plain(new CFakeFont());
    plain->face.unitsPerEm = 0;
    plain->face.ascent = 800;
    plain->face.descent = -200;
    plain->face.fixedPitch = 1;
    plain->face.weight = 400;
    Tsl::CPtr<CPdfFontMetrics> read(new CPdfFontMetrics(plain.Get(), 0));
    EXPECT_EQ(read->GetAscent(), 800);
    EXPECT_EQ(read->GetDescent(), -200);
    // 0x20 as above plus 0x01 for the fixed pitch; weight 400 with no style bits adds nothing for
    // bold or italic.
    EXPECT_EQ(read->GetFlags(), 0x21);
    EXPECT_EQ(read->IsBold(), 0);

    Fonts::CGlyphMetrics glyph;
    plain->glyph.unitsPerEm = 0;
    plain->glyph.horizontalAdvance = 600;
    ASSERT_TRUE(CPdfFontImpl::GetGlyphMetricsSafe(*plain, 1, glyph));
    EXPECT_EQ(ToThousandths(glyph.horizontalAdvance, glyph.unitsPerEm), 600) << "units per em 0 read as 1000";
    // The conversion itself reads 0 units as 1000, so 600 * 1000 / 1000 stays 600 and no division
    // by zero takes place.
    EXPECT_EQ(ToThousandths(600, 0), 600);
    // Cut toward zero again: -1001 * 1000 / 2048 is -488.8 and gives -488.
    EXPECT_EQ(ToThousandths(-1001, 2048), -488);

    ErrorTest::ExpectInternalError([] { Tsl::CPtr<CPdfFontMetrics> none(new CPdfFontMetrics(nullptr, 0)); });
}

// Setters keep values as given, with no clamping: the negative missing width of -7 comes back
// unchanged.
TEST(PdfFontMetrics, SettersStoreAndGettersCopy)
{
    Tsl::CPtr<CPdfFontMetrics> metrics(new CPdfFontMetrics());
    EXPECT_EQ(metrics->GetTypeCode(), -1);
    // The default matrix scales by 1/1000, matching the thousandths in which the metrics are kept.
    EXPECT_EQ(metrics->GetFontMatrix().Elements[0], 0.001);
    metrics->SetExtraMetric1(1.5);
    metrics->SetExtraMetric2(2.5);
    metrics->SetExtraMetric3(3.5);
    metrics->SetMissingWidth(-7);
    metrics->SetStyle(0x18);
    metrics->SetFontAvailable(1);
    metrics->SetItalicStyle(1);
    metrics->SetBoldStyle(1);
    metrics->SetTypeCode(4);
    metrics->SetName(u"N");
    metrics->SetDisplayName(u"D");
    metrics->SetNormalizedName(u"M");
    EXPECT_EQ(metrics->GetExtraMetric1(), 1.5);
    EXPECT_EQ(metrics->GetExtraMetric2(), 2.5);
    EXPECT_EQ(metrics->GetExtraMetric3(), 3.5);
    EXPECT_EQ(metrics->GetMissingWidth(), -7);
    EXPECT_EQ(metrics->GetStyle(), 0x18);
    EXPECT_EQ(metrics->GetTypeCode(), 4);
    // Each of the three flags reads back as 1, so the sum is 3 only if all were stored.
    EXPECT_EQ(metrics->IsFontAvailable() + metrics->IsItalicStyle() + metrics->IsBoldStyle(), 3);
    Tsl::CUnicodeString name = metrics->GetName();
    // Changes the caller's string only; the next GetName must still give "N", so callers may edit
    // what they receive without touching the metrics.
    name.Append(u'x');
    EXPECT_EQ(metrics->GetName(), Tsl::CUnicodeString(u"N"));
    EXPECT_EQ(metrics->GetDisplayName(), Tsl::CUnicodeString(u"D"));
    EXPECT_EQ(metrics->GetNormalizedName(), Tsl::CUnicodeString(u"M"));
}

} // namespace
