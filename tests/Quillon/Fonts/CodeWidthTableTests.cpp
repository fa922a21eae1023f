// The widths of a simple font's codes are measured in its font program when first asked
// for, each once, and the glyph records are made when first asked for: the standard fonts
// and a font that takes its widths from the installed font of its name give every code the
// width and the records that measuring all the codes at once gives, in whatever order the
// codes are asked for; the widths measured anew in an embedded program are those of the
// records, whether they were read before or not.
#include "CompositeFontSupport.h"
#include "Fonts/CidFontWidthWriter.h"
#include "Fonts/CodeWidthTable.h"
#include "Fonts/OutsideFont.h"
#include "Fonts/PdfUnicodeTranslator.h"
#include "Fonts/SimpleFont.h"
#include "Fonts/StandardType1Font.h"
#include "Typified.SimpleFontDictImpl.h"
#include "Typified.Type1FontDictImpl.h"
#include "TypifiedTestSupport.h"

#include "Fonts/IFont.h"
#include "Fonts/IFontServices.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <functional>
#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace PdfFonts;
namespace AT = Quillon::AutoTypified;

CFontCode One(int value)
{
    return CFontCode(static_cast<std::uint16_t>(value), false);
}

// Every code its own character, but for the codes below 0x20.
class CLettersTranslator final : public IFontUnicodeTranslator {
public:
    // Empty text keeps a code out of the glyph records even where it has a width, which lets the
    // first test tell the two conditions apart.
    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override
    {
        if (code.Value < 0x20)
            return {};
        Tsl::CUnicodeString text;
        text.Append(static_cast<char16_t>(code.Value));
        return text;
    }
    // The table turns codes into text and not back, so no answer is needed here.
    CFontCode UnicodeToCode(const Tsl::CUnicodeString&) override { return CFontCode::NoCode(); }
};

TEST(CodeWidthTable, MeasuresACodeOnceWhenFirstAskedForAndTheRestForTheRecords)
{
    // The log of the measuring calls, in order. It is declared before the table, which keeps the
    // callback that refers to it, and so outlives it.
    std::vector<int> measured;
    CCodeWidthTable table;
    EXPECT_EQ(table.Get(65), -1.0) << "no width before any is given";
    // Three bands of answers: 0x41 gives 100 + 65 = 165, 0xE0 to 0xEF give 0, and from 0xF0 on -1
    // stands for no width.
    table.MeasureOnFirstNeed([&measured](std::uint8_t code) {
        measured.push_back(code);
        // Codes from 0xF0 on have no width, 0xE0 to 0xEF a width of 0.
        return code >= 0xF0 ? -1.0 : code >= 0xE0 ? 0.0 : 100.0 + code;
    });
    // Handing over the callback measures nothing yet.
    EXPECT_TRUE(measured.empty());
    // An answer of -1 has to be remembered like any other. If it were taken for "not yet
    // measured", 0xFF would be measured again for the records and the total below would be 257.
    EXPECT_EQ(table.Get(0xFF), -1.0);
    EXPECT_EQ(table.Get(65), 165.0);
    EXPECT_EQ(table.Get(0), 100.0);
    EXPECT_EQ(table.Get(65), 165.0);
    // Four questions, three calls: the second one for 65 was answered from the table.
    EXPECT_EQ(measured, (std::vector<int>{0xFF, 65, 0}));

    Tsl::CPtr<CLettersTranslator> translator(new CLettersTranslator());
    // Making the records needs all the widths, so the 253 codes not yet asked for are measured
    // here.
    const Tsl::CArray<CGlyphRecord>& records = table.GetRecords(*translator);
    // Every code measured, each once.
    ASSERT_EQ(measured.size(), 256u);
    // The order of measuring is left open. Sorted, 256 entries that equal 0 to 255 one by one show
    // that none is missing or double.
    std::sort(measured.begin(), measured.end());
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(measured[static_cast<std::size_t>(code)], code);
    // The codes with text and a width above 0: 0x20 to 0xDF, in code order.
    ASSERT_EQ(records.GetSize(), 0xE0u - 0x20u);
    // 0xE0 - 0x20 = 192 records. The codes below 0x20 have no text, and those from 0xE0 on no
    // width above 0, so record i belongs to code 0x20 + i.
    for (std::size_t i = 0; i < records.GetSize(); ++i) {
        const int code = 0x20 + static_cast<int>(i);
        EXPECT_EQ(records[i].Code, One(code));
        EXPECT_EQ(records[i].Width, 100.0 + code);
        // The table knows widths and texts but no glyph, and -1 says so.
        EXPECT_EQ(records[i].Glyph, -1);
        ASSERT_EQ(records[i].Text.GetLength(), 1);
        EXPECT_EQ(records[i].Text[0], static_cast<char16_t>(code));
    }
    // The same address shows that the second call hands out the list already made.
    EXPECT_EQ(&table.GetRecords(*translator), &records);
    EXPECT_EQ(measured.size(), 256u) << "made once";
}

TEST(CodeWidthTable, WidthsSetAreKeptUntilMeasuringTakesOver)
{
    CCodeWidthTable table;
    table.Set(65, 500.0);
    // A width of 0 is a width that was given, unlike the -1 of code 67, but it makes no record;
    // that leaves 65 alone in the list below.
    table.Set(66, 0.0);
    EXPECT_EQ(table.Get(65), 500.0);
    EXPECT_EQ(table.Get(66), 0.0);
    EXPECT_EQ(table.Get(67), -1.0);
    Tsl::CPtr<CLettersTranslator> translator(new CLettersTranslator());
    const Tsl::CArray<CGlyphRecord>& records = table.GetRecords(*translator);
    ASSERT_EQ(records.GetSize(), 1u);
    EXPECT_EQ(records[0].Code, One(65));

    CCodeWidthTable measuredTable;
    measuredTable.Set(65, 500.0);
    measuredTable.MeasureOnFirstNeed([](std::uint8_t) { return 7.0; });
    // The 500 set before is dropped: once measuring is switched on, its answer counts.
    EXPECT_EQ(measuredTable.Get(65), 7.0);
}

// What the font's codes show: every width, then the records.
struct CShownCodes {
    std::vector<double> widths;
    std::vector<CGlyphRecord> records;
};

// The widths as measuring every code at once in the outside font gives them: of the
// glyph of a code's single character, glyph 0 where the font has none; `unmeasured`
// for a glyph that does not measure; -1 for a code without a single character.
CShownCodes MeasuredAtOnce(IPdfFont& font, Fonts::IFont& program, bool thousandths, double unmeasured)
{
    // A second, plain way to the same numbers: no table, no order of asking, each code looked up
    // in the program straight away. The font under test supplies just the text of its codes.
    CShownCodes shown;
    for (int code = 0; code < 256; ++code) {
        const Tsl::CUnicodeString text = font.CodeToUnicode(One(code));
        double width = -1.0;
        // Empty text, and text of several characters, leave the width at -1 without a glyph being
        // looked up.
        if (text.GetLength() == 1) {
            // -1 means that the font has no glyph for the character; glyph 0 is then measured in
            // its place.
            std::int32_t glyph = GetOutsideGlyphIndex(program, text[0]);
            Fonts::CGlyphMetrics metrics;
            // The two callers differ here: a standard font takes 600 for a glyph that does not
            // measure, an installed font -1.
            if (!CPdfFontImpl::GetGlyphMetricsSafe(program, glyph == -1 ? 0 : glyph, metrics))
                width = unmeasured;
            else if (thousandths)
                width = ToThousandths(metrics.horizontalAdvance, metrics.unitsPerEm);
            else
                width = metrics.horizontalAdvance;
        }
        shown.widths.push_back(width);
        // The rule the table keeps for its records: text, and a width above 0.
        if (width > 0.0 && !text.IsEmpty()) {
            CGlyphRecord record;
            record.Text = text;
            record.Code = One(code);
            record.Width = width;
            shown.records.push_back(record);
        }
    }
    return shown;
}

std::vector<CGlyphRecord> Records(IPdfFont& font)
{
    std::vector<CGlyphRecord> records;
    const std::int32_t count = font.GetGlyphRecordCount();
    for (std::int32_t i = 0; i < count; ++i)
        records.push_back(font.GetGlyphRecord(i));
    return records;
}

// The orders a reader may ask in: every code first, then the records; the records first;
// half the codes out of order, the records, then the other half.
enum TOrder { CodesFirst, RecordsFirst, Interleaved };

CShownCodes Shown(IPdfFont& font, TOrder order)
{
    CShownCodes shown;
    // -2 is no answer a font gives here (-1 is "no width"), so a code that was not asked for shows
    // up in the comparison.
    shown.widths.assign(256, -2.0);
    // 97 is prime to 256: every code once, out of order.
    const auto codeAt = [](int step) { return (step * 97 + 13) % 256; };
    // Asks for the steps from `from` up to but not including `to`, so 0 to 128 and 128 to 256
    // together cover each code once. Steps 0, 1, 2 and 3 ask for the codes 13, 110, 207 and 48.
    const auto ask = [&](int from, int to) {
        for (int step = from; step < to; ++step)
            shown.widths[static_cast<std::size_t>(codeAt(step))] = font.GetCodeWidth(One(codeAt(step)));
    };
    switch (order) {
    case CodesFirst:
        // The one order that goes through the codes from 0 upwards.
        for (int code = 0; code < 256; ++code)
            shown.widths[static_cast<std::size_t>(code)] = font.GetCodeWidth(One(code));
        shown.records = Records(font);
        break;
    case RecordsFirst:
        shown.records = Records(font);
        ask(0, 256);
        break;
    case Interleaved:
        ask(0, 128);
        // Made while half the widths are known: the records have to use those and measure the
        // rest, and the codes asked for afterwards must still give the same widths.
        shown.records = Records(font);
        ask(128, 256);
        break;
    }
    return shown;
}

void ExpectSame(const CShownCodes& expected, const CShownCodes& shown)
{
    // The size checks come first because the loops index both lists; a mismatch ends the
    // comparison here.
    ASSERT_EQ(shown.widths.size(), 256u);
    for (int code = 0; code < 256; ++code)
        EXPECT_EQ(shown.widths[static_cast<std::size_t>(code)], expected.widths[static_cast<std::size_t>(code)])
            << "code " << code;
    ASSERT_EQ(shown.records.size(), expected.records.size());
    for (std::size_t i = 0; i < shown.records.size(); ++i) {
        EXPECT_EQ(shown.records[i].Code, expected.records[i].Code) << i;
        EXPECT_EQ(shown.records[i].Text, expected.records[i].Text) << i;
        EXPECT_EQ(shown.records[i].Width, expected.records[i].Width) << i;
        // Compared with -1 itself: these fonts' records name no glyph.
        EXPECT_EQ(shown.records[i].Glyph, -1) << i;
    }
}

// Takes over the constructors of its base, so a test can make it plain or with a font collection
// of its own.
struct CFontsDocument : TypifiedTest::CTypifiedDocument {
    using CTypifiedDocument::CTypifiedDocument;

    Tsl::CPtr<Quillon::CPdfValue> Int(std::int64_t value)
    {
        return Tsl::CPtr<Quillon::CPdfValue>(ValueTest::CValues::Int(value).Get());
    }
};

// A standard font's dictionary, and the font's width of a few codes as its metrics give them.
struct CStandardCase {
    const char* what;
    // A function and not a finished dictionary, because each case gets a new document and its
    // values are made through that document.
    std::function<Tsl::CPtr<Quillon::CPdfDictionary>(CFontsDocument&)> dictionary;
    // Pairs of code and width that tie the reference to fixed numbers. The reference uses the
    // font's own text of each code, so a wrong encoding would otherwise be wrong on both sides and
    // go unnoticed.
    std::vector<std::pair<int, double>> known;
};

// Makes a new font on each call, so widths measured in one font object are not already held by the
// next.
Tsl::CPtr<CStandardFontBase> MakeStandardFont(CFontsDocument& doc, Quillon::CPdfDictionary& dictionary)
{
    Tsl::CPtr<CStandardFontBase> font;
    const Tsl::CPtr<AT::CType1FontDictImpl> type1 = doc.Wrap<AT::CType1FontDictImpl>(&dictionary);
    // The dictionary decides between the two classes, and a pure standard font is built from its
    // name and the font services as well. Both are handed back through their common base.
    if (CPureStandardType1Font::IsPureStandardFont(*type1))
        font = Tsl::CPtr<CStandardFontBase>(
            new CPureStandardType1Font(type1->GetBaseFont(), doc.document->GetFontServices(), type1.Get()));
    else
        font =
            Tsl::CPtr<CStandardFontBase>(new CStandardType1Font(doc.Wrap<AT::CSimpleFontDictImpl>(&dictionary).Get()));
    // Must follow the construction and come before any code is asked for.
    font->Initialize();
    return font;
}

// For each dictionary the expected widths and records are worked out once, then a new font is
// asked in each of the three orders and compared with them.
TEST(StandardFontWidths, EveryCodeAndRecordAsMeasuringEveryCodeAtOnceGives)
{
    // The inner function keeps copies of the two pointers; they point to string literals, which
    // outlive the cases. A null encoding leaves the /Encoding entry out.
    const auto type1 = [](const char* name, const char* encoding = nullptr) {
        return [name, encoding](CFontsDocument& doc) {
            Tsl::CPtr<Quillon::CPdfDictionary> dictionary =
                doc.Dict({{"Type", doc.Name("Font")}, {"Subtype", doc.Name("Type1")}, {"BaseFont", doc.Name(name)}});
            if (encoding)
                dictionary = doc.Dict({{"Type", doc.Name("Font")}, {"Subtype", doc.Name("Type1")},
                                       {"BaseFont", doc.Name(name)}, {"Encoding", doc.Name(encoding)}});
            return dictionary;
        };
    };
    const CStandardCase cases[] = {
        // Code 0 has no character in StandardEncoding; 0x27 is quoteright there.
        {"Helvetica", type1("Helvetica"), {{0, -1.0}, {' ', 278.0}, {'A', 667.0}, {0x27, 222.0}}},
        {"Times-Bold WinAnsi", type1("Times-Bold", "WinAnsiEncoding"), {{'A', 722.0}, {0xE9, 444.0}, {0x95, 350.0}}},
        {"Courier-Oblique MacRoman", type1("Courier-Oblique", "MacRomanEncoding"), {{'A', 600.0}, {0x8E, 600.0}}},
        // The symbolic fonts keep their own encodings: alpha, and the dingbat a1.
        {"Symbol", type1("Symbol", "WinAnsiEncoding"), {{'a', 631.0}, {0, -1.0}}},
        {"ZapfDingbats", type1("ZapfDingbats"), {{0x21, 974.0}, {' ', 278.0}}},
        {"Helvetica-BoldOblique, differences",
         [](CFontsDocument& doc) {
             // A glyph the font lacks (uni4E00 measures as the glyph 0), a code
             // given no character, and a glyph moved to another code.
             const auto encoding =
                 doc.Dict({{"BaseEncoding", doc.Name("WinAnsiEncoding")},
                           {"Differences", doc.Array({doc.Int(65), doc.Name("uni4E00"), doc.Name("Adieresis"),
                                                      doc.Name(".notdef"), doc.Int(200), doc.Name("bullet")})}});
             // A number in /Differences sets the code of the names after it: 65 gets uni4E00, 66
             // Adieresis, 67 .notdef, and 200 bullet. So A has the 278 of glyph 0, B 722, C none
             // and 200 has 350, while D keeps its 722 from the base encoding.
             return doc.Dict({{"Type", doc.Name("Font")}, {"Subtype", doc.Name("Type1")},
                              {"BaseFont", doc.Name("Helvetica-BoldOblique")}, {"Encoding", encoding}});
         },
         {{'A', 278.0}, {'B', 722.0}, {'C', -1.0}, {200, 350.0}, {'D', 722.0}}},
        {"ZapfDingbats, differences over its own encoding",
         [](CFontsDocument& doc) {
             // Without a /BaseEncoding the other codes keep the font's own encoding: 0x21 still
             // shows a1, and 65 now shows it too, both 974 wide.
             const auto encoding = doc.Dict({{"Differences", doc.Array({doc.Int(65), doc.Name("a1")})}});
             return doc.Dict({{"Type", doc.Name("Font")}, {"Subtype", doc.Name("Type1")},
                              {"BaseFont", doc.Name("ZapfDingbats")}, {"Encoding", encoding}});
         },
         {{'A', 974.0}, {0x21, 974.0}}},
        {"Times-Roman as TrueType",
         [](CFontsDocument& doc) {
             // A standard name under another subtype: A has the 722 of Times-Roman here as well.
             return doc.Dict({{"Type", doc.Name("Font")}, {"Subtype", doc.Name("TrueType")},
                              {"BaseFont", doc.Name("Times-Roman")}});
         },
         {{'A', 722.0}}},
    };
    for (const CStandardCase& item : cases) {
        SCOPED_TRACE(item.what);
        CFontsDocument doc;
        const Tsl::CPtr<Quillon::CPdfDictionary> dictionary = item.dictionary(doc);
        const Tsl::CPtr<CStandardFontBase> reference = MakeStandardFont(doc, *dictionary);
        // Advances as they stand, with 600 for a glyph that does not measure. The reference font
        // is not asked for a width, so the expected numbers do not come from the code under test.
        const CShownCodes expected = MeasuredAtOnce(*reference, reference->GetStandardFont(), false, 600.0);
        for (const auto& [code, width] : item.known)
            EXPECT_EQ(expected.widths[static_cast<std::size_t>(code)], width) << "code " << code;
        // Keeps a reference that is nearly empty from agreeing with a font that is too.
        EXPECT_GT(expected.records.size(), 140u);
        for (const TOrder order : {CodesFirst, RecordsFirst, Interleaved}) {
            SCOPED_TRACE(order);
            // A font keeps what it has measured, so each order needs one that has not been asked
            // yet.
            const Tsl::CPtr<CStandardFontBase> font = MakeStandardFont(doc, *dictionary);
            ExpectSame(expected, Shown(*font, order));
        }
    }
}

// An outside font that counts the glyphs it measures.
class CCountingFont final : public Fonts::IFont {
public:
    // Hands each call on to the font it holds; the one call that does more is GetGlyphMetrics.
    explicit CCountingFont(Tsl::CPtr<Fonts::IFont> font) : m_font(std::move(font)) {}

    // Counts calls, not glyphs: the same glyph measured twice counts two.
    int measured = 0;

    Tsl::CUnicodeString GetPostScriptName() override { return m_font->GetPostScriptName(); }
    Tsl::CUnicodeString GetFamilyName() override { return m_font->GetFamilyName(); }
    int GetStyle() override { return m_font->GetStyle(); }
    int GetGlyphCount() override { return m_font->GetGlyphCount(); }
    Tsl::CUnicodeString GetName(int language) override { return m_font->GetName(language); }
    int GetUnitsPerEm() override { return m_font->GetUnitsPerEm(); }
    void GetFontMetrics(Fonts::CFontMetrics& metrics) override { m_font->GetFontMetrics(metrics); }
    bool HasVerticalMetrics() override { return m_font->HasVerticalMetrics(); }
    Tsl::CString GetGlyphName(int glyph) override { return m_font->GetGlyphName(glyph); }
    int GetGlyphIndexByName(const Tsl::CString& name) override { return m_font->GetGlyphIndexByName(name); }
    bool GetBuiltInEncoding(std::array<Tsl::CString, 256>& names) override { return m_font->GetBuiltInEncoding(names); }
    int GetFontType() override { return m_font->GetFontType(); }
    bool HasCharacter(char16_t character) override { return m_font->HasCharacter(character); }
    int GetGlyphIndex(char16_t character, int flags) override { return m_font->GetGlyphIndex(character, flags); }
    void GetGlyphMetrics(int glyph, Fonts::CGlyphMetrics& metrics) override
    {
        // Raised before the call is passed on, so a measurement that throws is counted too.
        ++measured;
        m_font->GetGlyphMetrics(glyph, metrics);
    }
    int GetGlyphIndexForCodePoint(char32_t codePoint) override { return m_font->GetGlyphIndexForCodePoint(codePoint); }
    Tsl::CPtr<Fonts::IFontData> GetFontData() override { return m_font->GetFontData(); }
    int GetFontKind() override { return m_font->GetFontKind(); }
    void GetFaceMetrics(Fonts::CFaceMetrics& metrics) override { m_font->GetFaceMetrics(metrics); }
    int GetGlyphCID(int glyph) override { return m_font->GetGlyphCID(glyph); }
    bool GetCIDCollection(Tsl::CString& registry, Tsl::CString& ordering, int& supplement) override
    {
        return m_font->GetCIDCollection(registry, ordering, supplement);
    }

private:
    // Private, so the object cannot stand on the stack or be deleted directly; it lives by its
    // references.
    ~CCountingFont() override = default;

    Tsl::CPtr<Fonts::IFont> m_font;
};

// The font services' collection, its fonts counting what they measure.
class CCountingCollection final : public Fonts::IFontCollection {
public:
    // Holds a reference to each font it gave out, so the counts can be read whether or not the
    // document still uses the font.
    std::vector<Tsl::CPtr<CCountingFont>> fonts;

    int Measured() const
    {
        // The sum over all fonts given out, since a caller may look for a font more than once and
        // each find gets a counter of its own.
        int count = 0;
        for (const Tsl::CPtr<CCountingFont>& font : fonts)
            count += font->measured;
        return count;
    }

    void FindFont(Tsl::CPtr<Fonts::IFont>& font, const Tsl::CUnicodeString& family, int style, int flags) override
    {
        m_collection->FindFont(font, family, style, flags);
        // A font that was not found stays null for the caller and gets no counter.
        if (!font)
            return;
        fonts.push_back(Tsl::CPtr<CCountingFont>(new CCountingFont(font)));
        // The caller gets the very object kept in the list, so what it measures shows in
        // Measured().
        font = Tsl::CPtr<Fonts::IFont>(fonts.back().Get());
    }

private:
    ~CCountingCollection() override = default;

    Tsl::CPtr<Fonts::IFontCollection> m_collection =
        Tsl::CreateObject<Fonts::IFontServices>(Fonts::FontServicesClassName)->GetFontCollection(0);
};

// The dictionary has neither /Widths nor a /FontDescriptor, so the widths have to come from the
// installed font of the name.
Tsl::CPtr<CSimpleFont> MakeInstalledFont(CFontsDocument& doc, const char* subtype, const char* name)
{
    const auto dictionary =
        doc.Dict({{"Type", doc.Name("Font")}, {"Subtype", doc.Name(subtype)}, {"BaseFont", doc.Name(name)}});
    Tsl::CPtr<CSimpleFont> font(new CSimpleFont(doc.Wrap<AT::CSimpleFontDictImpl>(dictionary.Get()).Get()));
    font->Initialize();
    return font;
}

TEST(SimpleFontWidths, AnInstalledFontMeasuresOnlyTheCodesAskedFor)
{
    Tsl::CPtr<CCountingCollection> collection(new CCountingCollection());
    CFontsDocument doc(collection.Get());
    const Tsl::CPtr<CSimpleFont> font = MakeInstalledFont(doc, "TrueType", "Arial");
    // Shows that the font was looked for in the counting collection; otherwise the counts below
    // would stay at 0 and prove nothing.
    ASSERT_FALSE(collection->fonts.empty());
    // What making the font costs. The later counts are taken from here, so the few glyphs measured
    // on the way do not matter.
    const int made = collection->Measured();
    EXPECT_LT(made, 4) << "the font is made without measuring its codes";
    const double wide = font->GetCodeWidth(One('W'));
    EXPECT_GT(wide, font->GetCodeWidth(One('i')));
    EXPECT_EQ(font->GetCodeWidth(One('W')), wide);
    // Three reads of two codes: W was asked for twice and measured once.
    EXPECT_EQ(collection->Measured(), made + 2) << "each code measured once";
    EXPECT_EQ(font->GetCodeWidth(One(0)), -1.0) << "code 0 has no character";
    // A code without a character is answered without measuring a glyph.
    EXPECT_EQ(collection->Measured(), made + 2);
    // The records measure the other codes that have a character, once.
    const std::int32_t records = font->GetGlyphRecordCount();
    EXPECT_GT(records, 140);
    // Taken once the records exist. Reading them, and the width of each of their codes, must not
    // raise it again.
    const int afterRecords = collection->Measured();
    EXPECT_EQ(font->GetGlyphRecordCount(), records);
    for (std::int32_t i = 0; i < records; ++i) {
        const CGlyphRecord record = font->GetGlyphRecord(i);
        EXPECT_EQ(font->GetCodeWidth(record.Code), record.Width) << i;
    }
    EXPECT_EQ(collection->Measured(), afterRecords);
}

TEST(SimpleFontWidths, AnInstalledFontGivesEveryCodeAndRecordAsMeasuringEveryCodeAtOnceGives)
{
    for (const char* subtype : {"TrueType", "Type1", "MMType1"}) {
        SCOPED_TRACE(subtype);
        Tsl::CPtr<CCountingCollection> collection(new CCountingCollection());
        CFontsDocument doc(collection.Get());
        // Asked for the text of its codes by the reference measurement, not for widths; the fonts
        // compared are new ones.
        const Tsl::CPtr<CSimpleFont> reference = MakeInstalledFont(doc, subtype, "Arial,Bold");
        // The installed font of the name, as the font finds it.
        CFontNameAnswer answer;
        // The same name as in the dictionary, so that the reference is measured in the font the
        // document finds for it.
        ASSERT_TRUE(FindFontByPdfName(doc.document.Get(), Tsl::CString("Arial,Bold"), 0, answer));
        ASSERT_TRUE(answer.Font);
        // Scaled to thousandths of the em, and -1 where a glyph does not measure.
        const CShownCodes expected = MeasuredAtOnce(*reference, *answer.Font, true, -1.0);
        EXPECT_EQ(expected.widths[0], -1.0);
        // Together with code 0 this shows that the reference tells codes with a width from codes
        // without one.
        EXPECT_GT(expected.widths['A'], 0.0);
        for (const TOrder order : {CodesFirst, RecordsFirst, Interleaved}) {
            SCOPED_TRACE(order);
            const Tsl::CPtr<CSimpleFont> font = MakeInstalledFont(doc, subtype, "Arial,Bold");
            ExpectSame(expected, Shown(*font, order));
        }
    }
}

// A TrueType font of /Widths 1 for A to Z over an embedded program (DejaVu Sans).
std::string EmbeddedFontDictionary()
{
    // One entry for each code from /FirstChar to /LastChar: 90 - 65 + 1 = 26. The width 1 is far
    // from what the program's letters have, so a width that was not replaced is easy to see.
    std::string widths;
    for (char letter = 'A'; letter <= 'Z'; ++letter)
        widths += " 1";
    return "<< /Type /Font /Subtype /TrueType /BaseFont /DejaVuSans /Encoding /WinAnsiEncoding /FirstChar 65"
           " /LastChar 90 /Widths [" +
           widths + "] /FontDescriptor 5 0 R >>";
}

// A file whose listed objects are numbered from 4 on: the font is 4, its descriptor 5, the program
// 6. The references inside the texts rely on this order, so an object put in between would break
// them.
struct CEmbeddedFont {
    CompositeFontTest::CFontFile file{{
        EmbeddedFontDictionary(),
        "<< /Type /FontDescriptor /FontName /DejaVuSans /Flags 32 /FontBBox [0 -200 1000 900] /Ascent 900"
        " /Descent -200 /FontFile2 6 0 R >>",
        CompositeFontTest::Stream("", CompositeFontTest::FileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")),
    }};

    // Reads object 4 anew on each call. A font made after a change to the dictionary therefore
    // shows what was written there, not what an earlier font remembers.
    Tsl::CPtr<CSimpleFont> Font() const
    {
        const auto dictionary =
            file.Pdf().GetTypifiedFactory()->CreateTypifiedFromObject<AT::CSimpleFontDictImpl>(file.Object(4).Get());
        Tsl::CPtr<CSimpleFont> font(new CSimpleFont(dictionary.Get()));
        font->Initialize();
        return font;
    }
};

// Runs once with the records made before the widths are measured anew and once without, as widths
// already held by the font must not find their way into the dictionary.
TEST(SimpleFontWidths, WidthsMeasuredAnewInTheProgramAreThoseOfTheRecordsWhetherReadBeforeOrNot)
{
    for (const bool recordsFirst : {false, true}) {
        SCOPED_TRACE(recordsFirst);
        CEmbeddedFont embedded;
        const Tsl::CPtr<CSimpleFont> font = embedded.Font();
        // The program is used through this pointer further down, so the test stops here if the
        // embedded font did not load.
        ASSERT_TRUE(font->GetPhysicalFont());
        if (recordsFirst) {
            // The 26 letters with their width of 1; the codes outside them have width 0 and make
            // no record.
            EXPECT_EQ(font->GetGlyphRecordCount(), 26);
        }
        font->UpdateWidths();
        // A font read anew from the dictionary has the program's widths of the letters.
        const Tsl::CPtr<CSimpleFont> reread = embedded.Font();
        // Belongs to the first font, which has to stay alive while the letters are measured.
        Fonts::IFont& program = *font->GetPhysicalFont();
        for (char16_t letter = u'A'; letter <= u'Z'; ++letter) {
            Fonts::CGlyphMetrics metrics;
            ASSERT_TRUE(CPdfFontImpl::GetGlyphMetricsSafe(program, GetOutsideGlyphIndex(program, letter), metrics));
            // Scaled by the width writer's own function, so that both sides are rounded alike and
            // can be compared exactly.
            const double width = CCidFontWidthWriter::Scale(metrics.horizontalAdvance, metrics.unitsPerEm);
            // Rules out the old width of 1 as a match.
            EXPECT_GT(width, 1.0);
            EXPECT_EQ(reread->GetCodeWidth(One(letter)), width) << static_cast<char>(letter);
        }
        EXPECT_EQ(reread->GetCodeWidth(One('a')), 0.0) << "outside /FirstChar to /LastChar: the missing width";
        // The new widths change no letter into a code without a record, and the codes outside the
        // range still have none.
        EXPECT_EQ(reread->GetGlyphRecordCount(), 26);
    }
}

} // namespace
