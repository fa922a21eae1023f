// The code tables, the code-table and /Encoding translators, the chain of
// translators and the WinAnsi code lookup.
#include "ErrorTestSupport.h"
#include "Fonts/CodeTables.h"
#include "Fonts/PdfEncodingUnicodeTranslator.h"
#include "Fonts/PdfUnicodeTranslator.h"
#include "Fonts/StandardCodePageUnicodeTranslator.h"
#include "Typified.EncodingDictImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace PdfFonts;
using namespace TypifiedTest;
using ErrorTest::ExpectInternalError;

// The length is given explicitly, so U(0) is a string of one unit with the value 0 and not an
// empty string. The translator tests rely on that difference.
Tsl::CUnicodeString U(char16_t c)
{
    return Tsl::CUnicodeString(&c, 1);
}

// For failure messages: control characters and lone units show up as hex numbers where printed
// text would hide them.
std::string Hex(const Tsl::CUnicodeString& text)
{
    std::string out;
    for (std::size_t i = 0; i < text.GetLength(); ++i)
        out += Tsl::Str(text[i], 16).Std() + " ";
    return out;
}

// A one-byte code. The parameter is wider than a byte so that a test can also pass a value such as
// 0x141.
CFontCode One(std::uint16_t value)
{
    return CFontCode(value, false);
}

// Spot checks of single entries, then counts over whole stretches. An entry of 0 means that the
// table has no character for that code.
TEST(CodeTables, TellingEntriesAndCounts)
{
    struct TRow {
        const char* table;
        const std::uint16_t* values;
        int code;
        std::uint16_t unicode;
    };
    // The rows pick entries where the tables are easily mixed up: 0x27 is a right quotation mark,
    // U+2019, in the Standard table, and 0x80 is the euro sign in WinAnsi but undefined in
    // Standard.
    const TRow rows[] = {
        {"WinAnsi", WinAnsiCodeTable, 0x05, 0x0005},   {"WinAnsi", WinAnsiCodeTable, 0x7F, 0x2022},
        {"WinAnsi", WinAnsiCodeTable, 0x81, 0x2022},   {"WinAnsi", WinAnsiCodeTable, 0x9D, 0x2022},
        {"WinAnsi", WinAnsiCodeTable, 0xA0, 0x0020},   {"WinAnsi", WinAnsiCodeTable, 0xAD, 0x002D},
        {"WinAnsi", WinAnsiCodeTable, 0x80, 0x20AC},   {"WinAnsi", WinAnsiCodeTable, 0x83, 0x0192},
        {"WinAnsi", WinAnsiCodeTable, 0xE9, 0x00E9},   {"MacRoman", MacRomanCodeTable, 0x7F, 0x007F},
        {"MacRoman", MacRomanCodeTable, 0xCA, 0x0020}, {"MacRoman", MacRomanCodeTable, 0xDB, 0x00A4},
        {"MacRoman", MacRomanCodeTable, 0xAD, 0},      {"MacRoman", MacRomanCodeTable, 0xF0, 0},
        {"MacRoman", MacRomanCodeTable, 0x8E, 0x00E9}, {"MacExpert", MacExpertCodeTable, 0x20, 0x0020},
        {"MacExpert", MacExpertCodeTable, 0x21, 0xF721}, {"MacExpert", MacExpertCodeTable, 0x30, 0xF730},
        {"MacExpert", MacExpertCodeTable, 0x61, 0xF761}, {"Standard", StandardCodeTable, 0x27, 0x2019},
        {"Standard", StandardCodeTable, 0x60, 0x2018}, {"Standard", StandardCodeTable, 0xA4, 0x2044},
        {"Standard", StandardCodeTable, 0xA9, 0x0027}, {"Standard", StandardCodeTable, 0xC1, 0x0060},
        {"Standard", StandardCodeTable, 0xE1, 0x00C6}, {"Standard", StandardCodeTable, 0xF5, 0x0131},
        {"Standard", StandardCodeTable, 0x80, 0},      {"Symbol", SymbolCodeTable, 0x20, 0x00A0},
        {"Symbol", SymbolCodeTable, 0x22, 0x2200},     {"Symbol", SymbolCodeTable, 0x41, 0x0391},
        {"Symbol", SymbolCodeTable, 0x60, 0xF8E5},     {"Symbol", SymbolCodeTable, 0xA0, 0x20AC},
        {"Symbol", SymbolCodeTable, 0xD2, 0xF6DA},     {"Symbol", SymbolCodeTable, 0xE2, 0xF8E8},
        {"Symbol", SymbolCodeTable, 0xF0, 0},          {"ZapfDingbats", ZapfDingbatsCodeTable, 0x20, 0x00A0},
        {"ZapfDingbats", ZapfDingbatsCodeTable, 0x21, 0x2701}, {"ZapfDingbats", ZapfDingbatsCodeTable, 0x7E, 0x275E},
        {"ZapfDingbats", ZapfDingbatsCodeTable, 0x80, 0xF8D7}, {"ZapfDingbats", ZapfDingbatsCodeTable, 0x8D, 0xF8E4},
        {"ZapfDingbats", ZapfDingbatsCodeTable, 0xA1, 0x2761}, {"ZapfDingbats", ZapfDingbatsCodeTable, 0xFE, 0x27BE},
        {"ZapfDingbats", ZapfDingbatsCodeTable, 0x8E, 0},
    };
    for (const TRow& row : rows)
        EXPECT_EQ(row.values[row.code], row.unicode) << row.table << " " << row.code;

    // Counts the codes with a character, both ends included; each comparison adds 1 or 0.
    const auto defined = [](const std::uint16_t* table, int from, int to) {
        int n = 0;
        for (int code = from; code <= to; ++code)
            n += table[code] != 0;
        return n;
    };
    // The totals notice a dropped or added entry that none of the rows above names.
    EXPECT_EQ(defined(StandardCodeTable, 0, 255), 149);
    EXPECT_EQ(defined(MacExpertCodeTable, 0, 255), 196);
    EXPECT_EQ(defined(StandardCodeTable, 0, 0x1F), 0);
    EXPECT_EQ(defined(SymbolCodeTable, 0x7F, 0x9F), 0);
    EXPECT_EQ(defined(ZapfDingbatsCodeTable, 0x8E, 0xA0), 0);
    // Neither count can be negative, so a sum of 0 means that both entries are empty.
    EXPECT_EQ(defined(ZapfDingbatsCodeTable, 0xFF, 0xFF) + defined(SymbolCodeTable, 0xFF, 0xFF), 0);
}

TEST(CodeTables, WinAnsiAgreesWithCodePage1252)
{
    // Every code the code page defines, through the base library's code page
    // 0, except the few the font tables show otherwise.
    for (int code = 0x20; code < 256; ++code) {
        // For these six codes the table shows a bullet, whatever the conversion would give, so
        // they are checked against U+2022 directly.
        if (code == 0x7F || code == 0x81 || code == 0x8D || code == 0x8F || code == 0x90 || code == 0x9D) {
            EXPECT_EQ(WinAnsiCodeTable[code], 0x2022) << code;
            continue;
        }
        // The table holds a plain space and a hyphen at these two codes, and the rows of the test
        // above check that.
        if (code == 0xA0 || code == 0xAD)
            continue;
        // A string of one byte goes through the library's conversion, which makes the expected
        // value independent of the table under test.
        const Tsl::CUnicodeString expected = Tsl::CString(std::string(1, static_cast<char>(code))).ToUnicode(0);
        ASSERT_EQ(expected.GetLength(), 1u);
        EXPECT_EQ(WinAnsiCodeTable[code], expected[0]) << code;
    }
}

// Several codes of the table can show the same character; the search returns the lowest one, and
// -1 when there is none.
TEST(FindWinAnsiCode, LowestCodeOfACharacter)
{
    // The space stands at 0x20 and again at 0xA0; the lower code wins.
    EXPECT_EQ(FindWinAnsiCode(0x0020), 0x20);
    EXPECT_EQ(FindWinAnsiCode(0x002D), 0x2D);
    // The bullet stands at 0x7F, 0x81 and 0x95, among others. The answer is 0x7F, even for a text
    // that was first read from code 0x95.
    EXPECT_EQ(FindWinAnsiCode(0x2022), 0x7F);
    EXPECT_EQ(FindWinAnsiCode(0x20AC), 0x80);
    // Code 0xA0 shows U+0020 in this table, so no entry holds U+00A0 itself and the search fails.
    EXPECT_EQ(FindWinAnsiCode(0x00A0), -1);
    EXPECT_EQ(FindWinAnsiCode(0x4E00), -1);
}

// Code to text is a plain look into the table; text to code searches it from below. The two
// directions are therefore not inverse to each other wherever a character occurs twice.
TEST(StandardCodePageUnicodeTranslator, BothDirections)
{
    Tsl::CPtr<IFontUnicodeTranslator> winAnsi = Tsl::MakeObject<CStandardCodePageUnicodeTranslator>(WinAnsiCodeTable);
    EXPECT_EQ(winAnsi->CodeToUnicode(One(0x95)), U(0x2022));
    EXPECT_EQ(winAnsi->CodeToUnicode(One(0x81)), U(0x2022));
    EXPECT_EQ(winAnsi->CodeToUnicode(One(0xA0)), U(' '));
    // 0x141 without its high byte is 0x41.
    EXPECT_EQ(winAnsi->CodeToUnicode(One(0x141)), U('A')) << "a one-byte code uses its low byte";
    // 0x95 gave this same bullet above, but the way back ends at 0x7F, the first code that holds
    // it.
    EXPECT_EQ(winAnsi->UnicodeToCode(U(0x2022)), One(0x7F));
    EXPECT_EQ(winAnsi->UnicodeToCode(U(' ')), One(0x20));
    EXPECT_EQ(winAnsi->UnicodeToCode(U(0x00A0)), CFontCode::NoCode());

    Tsl::CPtr<IFontUnicodeTranslator> standard = Tsl::MakeObject<CStandardCodePageUnicodeTranslator>(StandardCodeTable);
    EXPECT_EQ(standard->CodeToUnicode(One(0x27)), U(0x2019));
    // The entry is 0, and that is reported as an empty text and not as a string with a zero in it.
    EXPECT_TRUE(standard->CodeToUnicode(One(0x80)).IsEmpty());
    // The way back has no such exception: U(0) is one unit with the value 0, and the search finds
    // it like any other value.
    EXPECT_EQ(standard->UnicodeToCode(U(0)), One(0)) << "the lowest code whose entry is 0";
    // These tables describe one-byte codes. The two-byte code 0x0041 gets no answer although entry
    // 0x41 exists.
    EXPECT_TRUE(standard->CodeToUnicode(CFontCode(0x41, true)).IsEmpty());
    // Only a text of exactly one unit can match an entry; longer ones and the empty one give
    // NoCode().
    EXPECT_EQ(standard->UnicodeToCode(u"AB"), CFontCode::NoCode());
    EXPECT_EQ(standard->UnicodeToCode(Tsl::CUnicodeString()), CFontCode::NoCode());
    // A missing table is caught on construction, not at the first lookup.
    ExpectInternalError([] { Tsl::MakeObject<CStandardCodePageUnicodeTranslator>(nullptr); });
}

// A translator that answers one code and one text.
class CFixedTranslator final : public IFontUnicodeTranslator {
public:
    // Anything else gets an empty text or NoCode(), the two answers that make a chain go on to its
    // next member.
    CFixedTranslator(CFontCode code, const char16_t* text) : m_code(code), m_text(text) {}
    Tsl::CUnicodeString CodeToUnicode(CFontCode code) override { return code == m_code ? m_text : Tsl::CUnicodeString(); }
    CFontCode UnicodeToCode(const Tsl::CUnicodeString& text) override
    {
        return text == m_text ? m_code : CFontCode::NoCode();
    }

private:
    CFontCode m_code;
    Tsl::CUnicodeString m_text;
};

// The chain asks its members in the order they were added and takes the first real answer, in both
// directions.
TEST(ChainUnicodeTranslator, AsksItsMembersInOrder)
{
    Tsl::CPtr<CChainUnicodeTranslator> chain = Tsl::MakeObject<CChainUnicodeTranslator>();
    // An empty chain answers as a member without an entry would: empty text and no code.
    EXPECT_TRUE(chain->CodeToUnicode(One(0x41)).IsEmpty());
    EXPECT_EQ(chain->UnicodeToCode(u"A"), CFontCode::NoCode());

    // Placed in front of the table, this member hides the 'A' that WinAnsi has at 0x41.
    chain->Add(Tsl::MakeObject<CFixedTranslator>(One(0x41), u"x"));
    chain->Add(Tsl::MakeObject<CStandardCodePageUnicodeTranslator>(WinAnsiCodeTable));
    EXPECT_EQ(chain->CodeToUnicode(One(0x41)), Tsl::CUnicodeString(u"x"));
    EXPECT_EQ(chain->CodeToUnicode(One(0x42)), Tsl::CUnicodeString(u"B")) << "the second member answers";
    EXPECT_EQ(chain->UnicodeToCode(u"x"), One(0x41));
    // The first member returns NoCode() for "B", so the search goes on to the table.
    EXPECT_EQ(chain->UnicodeToCode(u"B"), One(0x42));

    // A two-byte 0xFFFF is a code, so the first member's answer stands.
    Tsl::CPtr<CChainUnicodeTranslator> twoByte = Tsl::MakeObject<CChainUnicodeTranslator>();
    // Both members know "y". If the chain mistook the value 0xFFFF for a missing code, the second
    // member's 0x01 would come out.
    twoByte->Add(Tsl::MakeObject<CFixedTranslator>(CFontCode(0xFFFF, true), u"y"));
    twoByte->Add(Tsl::MakeObject<CFixedTranslator>(One(0x01), u"y"));
    EXPECT_EQ(twoByte->UnicodeToCode(u"y"), CFontCode(0xFFFF, true));

    ExpectInternalError([&] { chain->Add(nullptr); });
}

// Builds /Encoding dictionaries and translators over them. The two Translator() overloads differ
// only in the implicit base, which stands in where the dictionary names no encoding.
struct CEncodingFixture : CTypifiedDocument {
    Tsl::CPtr<CPdfEncodingWithDifferenceUnicodeTranslator> Translator(Quillon::CPdfDictionary* dictionary,
                                                                       std::int32_t base)
    {
        Tsl::CPtr<Quillon::AutoTypified::CEncodingDictImpl> encoding =
            Wrap<Quillon::AutoTypified::CEncodingDictImpl>(dictionary);
        return Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(encoding.Get(), base);
    }
    Tsl::CPtr<CPdfEncodingWithDifferenceUnicodeTranslator>
    Translator(Quillon::CPdfDictionary* dictionary, std::int32_t base, const CImplicitEncodingBase& implicitBase)
    {
        Tsl::CPtr<Quillon::AutoTypified::CEncodingDictImpl> encoding =
            Wrap<Quillon::AutoTypified::CEncodingDictImpl>(dictionary);
        return Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(encoding.Get(), base, implicitBase);
    }
    // Converts to the general value pointer so that numbers can stand beside names in one array
    // list.
    Tsl::CPtr<Quillon::CPdfValue> Int(std::int64_t value) { return Tsl::CPtr<Quillon::CPdfValue>(values.Int(value).Get()); }
};

TEST(EncodingWithDifferenceTranslator, DifferencesOverWinAnsi)
{
    CEncodingFixture doc;
    // An integer sets the code and every name after it takes the next one: 32 is space, 33 is A,
    // then 65 starts again with B.
    Tsl::CPtr<Quillon::CPdfDictionary> dictionary = doc.Dict(
        {{"Differences", doc.Array({doc.Int(32), doc.Name("space"), doc.Name("A"), doc.Int(65), doc.Name("B")})}});
    // The dictionary's text from before, compared at the end to show that reading leaves the
    // document alone.
    const std::string before = doc.Text(dictionary.Get());
    Tsl::CPtr<IFontUnicodeTranslator> translator =
        doc.Translator(dictionary.Get(), CPdfEncodingWithDifferenceUnicodeTranslator::NoBaseEncoding);
    EXPECT_EQ(translator->CodeToUnicode(One(32)), U(' '));
    EXPECT_EQ(translator->CodeToUnicode(One(33)), U('A'));
    EXPECT_EQ(translator->CodeToUnicode(One(65)), U('B'));
    // Code 66 is not in the array, so its 'B' comes from WinAnsi, the base used when the
    // dictionary names none.
    EXPECT_EQ(translator->CodeToUnicode(One(66)), U('B'));
    // This translator answers with the highest code, unlike the plain table translator, which
    // gives the lowest: the space stands at 32 and 0xA0, and 'B' at 65 and 66. 'A' is left only at
    // 33, since 65 was renamed to B.
    EXPECT_EQ(translator->UnicodeToCode(U(' ')), One(0xA0));
    EXPECT_EQ(translator->UnicodeToCode(U('A')), One(0x21));
    EXPECT_EQ(translator->UnicodeToCode(U('B')), One(0x42));
    EXPECT_EQ(translator->UnicodeToCode(u"AB"), CFontCode::NoCode());
    EXPECT_TRUE(translator->CodeToUnicode(CFontCode(65, true)).IsEmpty());
    EXPECT_EQ(doc.Text(dictionary.Get()), before) << "building the translator changes nothing";
}

TEST(EncodingWithDifferenceTranslator, BaseEncodings)
{
    CEncodingFixture doc;
    // A dictionary's own /BaseEncoding wins; without one WinAnsi is used,
    // whatever the caller passed.
    Tsl::CPtr<Quillon::CPdfDictionary> mac = doc.Dict({{"BaseEncoding", doc.Name("MacRomanEncoding")}});
    // The caller's base is ignored here. 0x8E is e with acute accent in MacRoman and another
    // letter in WinAnsi, so the result shows which table was used.
    EXPECT_EQ(doc.Translator(mac.Get(), 2)->CodeToUnicode(One(0x8E)), U(0x00E9));
    Tsl::CPtr<Quillon::CPdfDictionary> expert = doc.Dict({{"BaseEncoding", doc.Name("MacExpertEncoding")}});
    EXPECT_EQ(doc.Translator(expert.Get(), 0)->CodeToUnicode(One(0x61)), U(0xF761));
    Tsl::CPtr<Quillon::CPdfDictionary> bare = doc.Dict();
    // Code 0x80 is the euro sign in WinAnsi, which identifies the base used for an empty
    // dictionary.
    EXPECT_EQ(doc.Translator(bare.Get(), 0)->CodeToUnicode(One(0x80)), U(0x20AC));
    EXPECT_EQ(doc.Text(bare.Get()), "<<>>") << "no empty /Differences is stored";

    // Without a dictionary the base argument does count. MacRoman has a space at 0xCA.
    Tsl::CPtr<IFontUnicodeTranslator> byName = Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(
        nullptr, CPdfEncodingWithDifferenceUnicodeTranslator::MacRomanBase);
    EXPECT_EQ(byName->CodeToUnicode(One(0xCA)), U(' '));
    // Neither a dictionary nor a base leaves nothing to translate with, which is an internal
    // error. The overload with an implicit base accepts a null dictionary, as a later test shows.
    ExpectInternalError([] {
        Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(
            nullptr, CPdfEncodingWithDifferenceUnicodeTranslator::NoBaseEncoding);
    });
}

TEST(EncodingWithDifferenceTranslator, NamesBeforeTheFirstIntegerStartAtCodeZero)
{
    CEncodingFixture doc;
    Tsl::CPtr<Quillon::CPdfDictionary> dictionary =
        doc.Dict({{"Differences", doc.Array({doc.Name("Adieresis"), doc.Name("Euro"), doc.Int(65), doc.Name("B")})}});
    // The two leading names take codes 0 and 1. The integer 65 then sets the position anew, just
    // as it would after any other run.
    Tsl::CPtr<IFontUnicodeTranslator> translator = doc.Translator(dictionary.Get(), 2);
    EXPECT_EQ(translator->CodeToUnicode(One(0)), U(0x00C4));
    EXPECT_EQ(translator->CodeToUnicode(One(1)), U(0x20AC));
    EXPECT_EQ(translator->CodeToUnicode(One(65)), U('B'));
    EXPECT_EQ(translator->CodeToUnicode(One(2)), U(2)) << "the codes after the names keep the base";
}

TEST(EncodingWithDifferenceTranslator, GlyphNamesOfSeveralUnitsAndCodesSpelledInTheName)
{
    // Each row: the /Differences names from code 1 on, then the code to ask,
    // whether the font is the dingbats font, and the text readers give.
    struct TRow {
        std::vector<const char*> names;
        // The array starts at 1, so the first name belongs to code 1 and the second to code 2.
        std::uint16_t code;
        bool dingbats;
        std::u16string text;
    };
    // The number in names such as G41 is read as hex or decimal for the font as a whole: g3A
    // contains a hex letter, so G41 is 0x41, 'A'. In the row with g51 no such letter occurs, so 51
    // is decimal and gives '3'. The row for uni0041.sc shows that the part after the dot is
    // dropped.
    const TRow rows[] = {
        {{"f_f"}, 1, false, u"ff"},
        {{"f_f_i"}, 1, false, u"ffi"},
        {{"T_h"}, 1, false, u"Th"},
        {{"uni00410042"}, 1, false, u"AB"},
        {{"u1D400"}, 1, false, u"\U0001D400"},
        {{"uni0041.sc"}, 1, false, u"A"},
        {{"G41", "g3A"}, 1, false, u"A"}, // a hex letter in one name: the font spells codes in hex
        {{"G41", "g3A"}, 2, false, u":"},
        {{"a65"}, 1, false, u"A"}, // outside the dingbats font, a<N> is code N
        {{"g51", "cid7"}, 1, false, u"3"},
        {{"cid7"}, 1, false, u"\x01"}, // three letters before the digits: no code, the base character
        {{"a1"}, 1, true, u"\u2701"},  // in the dingbats font, its own names
        {{"a65"}, 1, true, u"\u2746"},
        {{"nosuchglyph"}, 1, false, u"\x01"}, // unknown: the base character
    };
    for (const TRow& row : rows) {
        SCOPED_TRACE(std::string(row.names[0]) + " code " + std::to_string(row.code));
        CEncodingFixture doc;
        Tsl::CPtr<Quillon::CPdfDictionary> dictionary =
            doc.Dict({{"Differences", row.names.size() == 1
                                          ? doc.Array({doc.Int(1), doc.Name(row.names[0])})
                                          : doc.Array({doc.Int(1), doc.Name(row.names[0]), doc.Name(row.names[1])})}});
        CImplicitEncodingBase implicitBase;
        // Only the dingbats flag is set and no table is given, so an unknown name at code 1 falls
        // back to the base character U+0001.
        implicitBase.Dingbats = row.dingbats;
        Tsl::CPtr<IFontUnicodeTranslator> translator = doc.Translator(dictionary.Get(), -1, implicitBase);
        EXPECT_EQ(translator->CodeToUnicode(One(row.code)).Std(), row.text);
        if (!row.text.empty()) {
            // The code found may differ from the one asked: 'A' at code 1 also stands at 65 in the
            // base. What has to hold is that the code found gives the same text again, so texts
            // are compared and not codes.
            const CFontCode back = translator->UnicodeToCode(Tsl::CUnicodeString(row.text));
            EXPECT_EQ(translator->CodeToUnicode(back).Std(), row.text) << "and back";
        }
    }
}

TEST(EncodingWithDifferenceTranslator, TheImplicitBaseServesWhereNoneIsNamed)
{
    CEncodingFixture doc;
    // StandardEncoding under /Differences without /BaseEncoding.
    Tsl::CPtr<Quillon::CPdfDictionary> dictionary =
        doc.Dict({{"Differences", doc.Array({doc.Int(65), doc.Name("Euro")})}});
    CImplicitEncodingBase standard;
    // Code 0x27 tells the bases apart: U+2019 in the Standard table, a straight apostrophe in
    // WinAnsi.
    standard.Table = StandardCodeTable;
    Tsl::CPtr<IFontUnicodeTranslator> translator = doc.Translator(dictionary.Get(), -1, standard);
    EXPECT_EQ(translator->CodeToUnicode(One(0x27)), U(0x2019));
    EXPECT_EQ(translator->CodeToUnicode(One(65)), U(0x20AC));
    // A named /BaseEncoding wins over the implicit one.
    Tsl::CPtr<Quillon::CPdfDictionary> named = doc.Dict({{"BaseEncoding", doc.Name("WinAnsiEncoding")}});
    EXPECT_EQ(doc.Translator(named.Get(), -1, standard)->CodeToUnicode(One(0x27)), U('\''));
    // A program's own glyph names over the table, /Differences over both.
    CCodeNames programNames;
    programNames[0x30] = Tsl::CString("A");
    programNames[0x43] = Tsl::CString("nosuchglyph");
    CImplicitEncodingBase program;
    program.Table = StandardCodeTable;
    // A pointer to the local array above, which is declared before the translators and so outlives
    // them.
    program.Names = &programNames;
    Tsl::CPtr<IFontUnicodeTranslator> fromProgram = doc.Translator(dictionary.Get(), -1, program);
    EXPECT_EQ(fromProgram->CodeToUnicode(One(0x30)), U('A'));
    // Three layers meet here: /Differences names code 65, and that beats both the program's names
    // and the table.
    EXPECT_EQ(fromProgram->CodeToUnicode(One(65)), U(0x20AC));
    // The Standard table would give 'B' for 0x42. As soon as names are supplied, a code without
    // one stays empty and the table does not fill it in.
    EXPECT_TRUE(fromProgram->CodeToUnicode(One(0x42)).IsEmpty()) << "the program's encoding is the whole base";
    EXPECT_EQ(fromProgram->CodeToUnicode(One(0x43)), U('C')) << "a name no reader knows stands for its code";
    // 'A' is found at 0x30 alone, because 65 now shows the euro sign.
    EXPECT_EQ(fromProgram->UnicodeToCode(U('A')), One(0x30));
    // Without a dictionary, the implicit base alone.
    Tsl::CPtr<IFontUnicodeTranslator> alone =
        Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(nullptr, -1, program);
    EXPECT_EQ(alone->CodeToUnicode(One(0x30)), U('A'));
    // The same rule without a dictionary: the names leave 0x60 empty, while the table by itself,
    // tested next, has U+2018 there.
    EXPECT_TRUE(alone->CodeToUnicode(One(0x60)).IsEmpty());
    Tsl::CPtr<IFontUnicodeTranslator> standardAlone =
        Tsl::MakeObject<CPdfEncodingWithDifferenceUnicodeTranslator>(nullptr, -1, standard);
    EXPECT_EQ(standardAlone->CodeToUnicode(One(0x60)), U(0x2018));
}

TEST(EncodingWithDifferenceTranslator, OddDifferencesAreReadSoundly)
{
    CEncodingFixture doc;
    // An element of another kind is passed over without taking a code; an
    // unknown glyph name leaves the base character; codes beyond 255 and
    // below 0 give nothing.
    Tsl::CPtr<Quillon::CPdfDictionary> dictionary = doc.Dict(
        {{"Differences",
          doc.Array({doc.Int(65), doc.Name("Euro"), Tsl::CPtr<Quillon::CPdfValue>(doc.values.String("x").Get()),
                     doc.Name("uni0416"), doc.Dict(), doc.Name("nosuchglyphname"), doc.Int(255), doc.Name("a"),
                     doc.Name("b"), doc.Int(-1), doc.Name("c"), doc.Int(300), doc.Name("d")})}});
    // Traced through the array: Euro takes 65, the string is skipped, uni0416 takes 66, the
    // dictionary is skipped, and the unknown name uses up 67 without changing it. Then a takes
    // 255, b would be 256, c stands at -1 and d at 300, and these last three are dropped.
    Tsl::CPtr<IFontUnicodeTranslator> translator = doc.Translator(dictionary.Get(), 2);
    EXPECT_EQ(translator->CodeToUnicode(One(65)), U(0x20AC));
    EXPECT_EQ(translator->CodeToUnicode(One(66)), U(0x0416)) << "the string took no code";
    EXPECT_EQ(translator->CodeToUnicode(One(67)), U('C')) << "an unknown name keeps the base character";
    EXPECT_EQ(translator->CodeToUnicode(One(255)), U('a'));
    // Code 256 cut down to a byte is 0. If b wrapped around in that way, its letter would show up
    // here.
    EXPECT_EQ(translator->CodeToUnicode(One(0)), Tsl::CUnicodeString()) << Hex(translator->CodeToUnicode(One(0)));
    EXPECT_EQ(translator->CodeToUnicode(One(1)), U(1)) << "the name after -1 takes no code";
}

} // namespace
