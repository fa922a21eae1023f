// The lexer: every lexeme kind, the keyword table, numbers, strings, names,
// references, comments, positions and inline-image data.
#include "LexemeText.h"
#include "Syntax/PdfSyntaxParser.h"
#include "StringToEnumFastConverter.h"
#include "ValueTestSupport.h"

#include <charconv>
#include <chrono>
#include <gtest/gtest.h>
#include <string>

using namespace Quillon;
using QuillonTest::LexAll;
using QuillonTest::MakeLexer;
using ValueTest::ExpectInternalError;

namespace {

// Feeds small PDF texts to the lexer and compares the lexemes with a one-line text form of them,
// joined by single spaces. Five tables of rows share one parameterised test, which lexes a whole
// input at once. The other tests mostly make a lexer themselves, where more than the text matters:
// positions, the count of skipped tokens, buffer sizes, how long a lexeme lives and the accessors.
// Those tests depend on call order, because GetNextLexeme consumes input and returns null once the
// input is used up.
struct LexCase {
    const char* name;
    // A std::string rather than a C string, because an input may hold NUL bytes; such a row passes
    // the length itself, as the white-space row does with 7.
    std::string input;
    const char* expected;
};

// GoogleTest finds this function by argument-dependent lookup, so it has to stay in the namespace
// of LexCase. Without it a failing row would be shown as the raw bytes of the struct.
void PrintTo(const LexCase& c, std::ostream* os)
{
    *os << c.name;
}

class LexerTable : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTable, GivesTheLexemes)
{
    EXPECT_EQ(LexAll(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

// In the expected text "cmd:" carries the keyword's row number in PdfKeywordTable, so inserting a
// row there shifts these numbers. "undef:" with a word after it is an unknown word, and with
// nothing after it a malformed token. The word null comes out as a reference whose number and
// generation are -1. Spaces, backslashes, control bytes and bytes above 127 inside a lexeme appear
// as \xHH, which keeps them apart from the spaces between lexemes.
const LexCase BasicCases[] = {
    {"Empty", "", ""},
    {"OnlyWhiteSpace", std::string(" \t\r\n\f\0 ", 7), ""},
    {"Brackets", "[ ] { } << >>", "[ ] { } << >>"},
    {"BracketsWithoutSpace", "[]{}<<>>", "[ ] { } << >>"},
    {"TrueFalse", "true false", "bool:1 bool:0"},
    {"NullIsAReference", "null", "ref:-1,-1"},
    {"UndefinedWords", "d0 d1 usecmap begincidrange", "undef:d0 undef:d1 undef:usecmap undef:begincidrange"},
    {"KeywordPrefixIsNoKeyword", "BDCx B tru", "undef:BDCx cmd:82 undef:tru"},
    {"BytesAbove127AreRegular", "\xE9t\xE9", "undef:\\xE9t\\xE9"},
    {"CommentBetweenTokens", "1 %comment\n2", "int:1 int:2"},
    {"CommentWithCR", "1%c\r2", "int:1 int:2"},
    {"CommentsInARow", "%a\n%b\r\n  %c\n3", "int:3"},
    {"CommentAtTheEnd", "1 %comment", "int:1"},
    {"CommentEndsAToken", "abc%x\nxyz", "undef:abc undef:xyz"},
};
// The row name becomes part of the test name, where GoogleTest accepts only letters, digits and
// underscores and wants no duplicates within one suite. "Plain" and "Empty" can still recur in
// other tables, because the prefix, here Basic, differs.
INSTANTIATE_TEST_SUITE_P(Basic, LexerTable, ::testing::ValuesIn(BasicCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A sign inside the digits counts as its code minus that of '0': '-' is 45 - 48 = -3 and '+' is 43
// - 48 = -5. So 3-00 runs 3, 30 - 3 = 27, 270, 2700, and 1.-5 is 1 - 0.3 + 0.05 = 0.75. Integers
// are bounded by 64 bits but reals by a whole part of 10000000000, which is why 99999999999 is
// read and 1.5e11 is not. The exponent 2000000000 is applied, while 20000000000, too large for 32
// bits, is dropped and leaves 1.
const LexCase NumberCases[] = {
    {"Integer", "0 7 -3 +4 0042", "int:0 int:7 int:-3 int:4 int:42"},
    {"Reals", "1.5 -0.25 +3.125 5. .5 -.5", "real:1.5 real:-0.25 real:3.125 real:5 real:0.5 real:-0.5"},
    {"ExactDecimals", "0.1 0.3 1.1 123.456", "real:0.1 real:0.3 real:1.1 real:123.456"},
    {"LoneSignsAndPoint", "- + .", "int:0 int:0 real:0"},
    {"IntegerExponent", "1E5 2e3 3E+2", "int:100000 int:2000 int:300"},
    {"NegativeExponentMakesAReal", "1E-2 5e-1", "real:0.01 real:0.5"},
    {"RealExponent", "1.5E3 2.5e-2", "real:1500 real:0.025"},
    {"NegativeExponentOfIntegerIgnored", "1E5", "int:100000"},
    {"TenToTheTenIsTheLimit", "10000000000 -10000000000 1E10", "int:10000000000 int:-10000000000 int:10000000000"},
    {"IntegersTakeTheWhole64Bits", "99999999999 9223372036854775807 -9223372036854775807 2E10 1E18",
     "int:99999999999 int:9223372036854775807 int:-9223372036854775807 int:20000000000 int:1000000000000000000"},
    // A malformed token leaves an undefined lexeme in its place.
    {"IntegersPast64BitsAreMalformed", "9223372036854775808 7 1E19 8", "undef: int:7 undef: int:8"},
    {"RealsPastTheLimitAreMalformed", "7 12345678901.5 8 1.5e11 9", "int:7 undef: int:8 undef: int:9"},
    {"FractionDoesNotCountTowardsTheLimit", "10000000000.5", "real:10000000000.5"},
    {"HugeExponentOfZero", "0E2000000000 0.0E2000000000 1", "int:0 real:0 int:1"},
    {"HugeExponentOfOneIsMalformed", "1E2000000000 2", "undef: int:2"},
    {"HugeNegativeExponentVanishes", "1E-2000000000 1.0E-400", "real:0 real:0"},
    {"UnreadableExponentIsIgnored", "1E20000000000", "int:1"},
    {"RunOfMinusSignsStaysBounded", std::string(250, '-') + " 1", "undef: int:1"},
    // A sign among the digits counts as the digit its code gives.
    {"SignInsideTheDigits", "3-00 1-2 1+2 1.-5", "int:2700 int:72 int:52 real:0.75"},
    // Such a digit can take the value past either bound; an exponent too.
    {"SignInsideTheDigitsPastTheLowerBound", "0-000000000000000000E1 7 0-0000000000000000000 8",
     "undef: int:7 undef: int:8"},
};
INSTANTIATE_TEST_SUITE_P(Numbers, LexerTable, ::testing::ValuesIn(NumberCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A reference needs a byte after its R that ends the word; at the very end of the input the same
// text stays two integers and a command, so most rows end in a space. The number may reach
// 2147483647 and the generation 65535. Past these bounds the parts come out as separate lexemes
// and no token is lost. 4294967297 is 2^32 + 1 and would turn into object 1 if it were cut to 32
// bits.
const LexCase ReferenceCases[] = {
    {"Reference", "12 0 R ", "ref:12,0"},
    {"ReferenceBeforeDelimiter", "12 0 R/A", "ref:12,0 name:A"},
    {"ReferencesInArray", "[1 0 R 2 5 R]", "[ ref:1,0 ref:2,5 ]"},
    {"ReferenceAtTheVeryEnd", "12 0 R", "int:12 int:0 cmd:29"},
    {"NoSpaceBeforeR", "12 0R ", "int:12 undef:0R"},
    {"RegularByteAfterR", "12 0 Rx ", "int:12 int:0 undef:Rx"},
    {"NoGeneration", "12 R ", "int:12 cmd:29"},
    {"LineEndsAroundGeneration", "7\r\n0\nR\n", "ref:7,0"},
    {"LargestObjectNumber", "2147483647 0 R ", "ref:2147483647,0"},
    {"ObjectNumberPast31Bits", "2147483648 0 R ", "int:2147483648 int:0 cmd:29"},
    {"NoWrapOntoLowNumbers", "4294967297 0 R ", "int:4294967297 int:0 cmd:29"},
    {"LargestGeneration", "1 65535 R ", "ref:1,65535"},
    {"GenerationPast16Bits", "1 65536 R ", "int:1 int:65536 cmd:29"},
    {"GenerationPast32Bits", "1 9999999999 R ", "int:1 int:9999999999 cmd:29"},
    {"NegativeNumberIsNoReference", "-1 0 R ", "int:-1 int:0 cmd:29"},
    {"RealGenerationIsNoReference", "1 0.0 R ", "int:1 real:0 cmd:29"},
};
INSTANTIATE_TEST_SUITE_P(References, LexerTable, ::testing::ValuesIn(ReferenceCases),
                         [](const auto& info) { return std::string(info.param.name); });

// Octal escapes take at most three digits and keep the low eight bits: \777 is 511, which gives
// FF, and \0053 is byte 05 followed by the character 3. An odd hex digit at the end is padded with
// zero, so 4 gives 40, the character @. A string cut off by the end of the input keeps its bytes,
// except that a lone opening parenthesis as the last byte is malformed. After a bad hex digit the
// rest up to the closing bracket is skipped, so lexing resumes at the next token.
const LexCase StringCases[] = {
    {"Plain", "(abc)", "str:abc"},
    {"Empty", "()", "str:"},
    {"Nested", "(a(b)c)", "str:a(b)c"},
    {"EscapedParenthesesKeepTheDepth", "(a\\)b\\(c)", "str:a)b(c"},
    {"LetterEscapes", "(\\n\\r\\t\\b\\f\\(\\)\\\\)", "str:\\x0A\\x0D\\x09\\x08\\x0C()\\x5C"},
    {"Octal", "(\\101\\7\\777\\0053)", "str:A\\x07\\xFF\\x053"},
    {"OctalEndsEarly", "(\\18)", "str:\\x018"},
    {"UnknownEscapeKeepsTheByte", "(\\q\\Q\\1)", "str:qQ\\x01"},
    {"BackslashJoinsLines", "(a\\\nb\\\r\nc\\\rd)", "str:abcd"},
    {"LineEndsBecomeLF", "(a\rb\r\nc\nd)", "str:a\\x0Ab\\x0Ac\\x0Ad"},
    {"CutOffKeepsTheBytes", "(abc", "str:abc"},
    {"CutOffAfterBackslash", "(ab\\", "str:ab"},
    {"OpenParenthesisAtTheEnd", "1 (", "int:1 undef:"},
    {"StrayCloseIsMalformed", "1 ) 2", "int:1 undef: int:2"},
    {"Hex", "<41 42 4>", "str:AB@"},
    {"HexEmpty", "<>", "str:"},
    {"HexMixedCase", "<aBcD>", "str:\\xAB\\xCD"},
    {"HexWhiteSpaceInsidePairs", "<4\n1\t4 2>", "str:AB"},
    {"HexCommentInside", "<41%c\n42>", "str:AB"},
    {"HexBadDigitIsMalformed", "<4G> 7", "undef: int:7"},
    {"HexBadDigitSkipsToTheClose", "<41 zz 42> <43>", "undef: str:C"},
    {"HexCutOff", "<6162", "str:ab"},
    {"HexCutOffInPair", "<616", "str:a`"},
    {"SingleCloseIsMalformed", "1 > 2", "int:1 undef: int:2"},
};
INSTANTIATE_TEST_SUITE_P(Strings, LexerTable, ::testing::ValuesIn(StringCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A # is decoded only when two hex digits follow it; otherwise it stays in the name as written. A
// slash with nothing after it is still a name, the empty one.
const LexCase NameCases[] = {
    {"Plain", "/Type", "name:Type"},
    {"HexEscape", "/A#20B", "name:A\\x20B"},
    {"HexEscapes", "/#41#62", "name:Ab"},
    {"HashWithoutTwoDigits", "/A#2 /B#", "name:A#2 name:B#"},
    {"HashBeforeNonHex", "/A#zz", "name:A#zz"},
    {"LoneSlash", "/ 7", "name: int:7"},
    {"SlashAtTheEnd", "/", "name:"},
    {"NamesInARow", "/A/B", "name:A name:B"},
    {"EndsAtDelimiter", "/A(x)", "name:A str:x"},
};
INSTANTIATE_TEST_SUITE_P(Names, LexerTable, ::testing::ValuesIn(NameCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LexerNames, NoLengthLimit)
{
    EXPECT_EQ(LexAll("/" + std::string(1000, 'n')), "name:" + std::string(1000, 'n'));
}

TEST(LexerNumbers, RealsAreCorrectlyRounded)
{
    // Decimal texts of every length and point position, against the
    // standard conversion.
    std::uint64_t seed = 12345;
    for (int i = 0; i < 3000; ++i) {
        // Unsigned arithmetic wraps modulo 2^64, so the fixed seed gives the same 3000 texts on
        // each run and a failure can be repeated.
        seed = seed * 6364136223846793005ULL + 1442695040888963407ULL;
        std::string digits = std::to_string(seed >> (seed % 40));
        // Keeps 1 to 18 digits; substr takes what there is when the number is shorter.
        digits = digits.substr(0, 1 + (seed >> 7) % 18);
        // The point may fall before the first digit or after the last, so texts such as ".5" and
        // "5." occur too.
        const std::size_t point = (seed >> 13) % (digits.size() + 1);
        std::string text = digits.substr(0, point) + "." + digits.substr(point);
        // Ten digits reach at most 9999999999, still under the bound of 10000000000; eleven could
        // pass it and give a malformed token instead of a number.
        if (point > 10)
            continue; // the whole part would pass the limit
        if ((seed >> 20) % 3 == 0)
            text += "e-" + std::to_string((seed >> 24) % 30);
        double expected = 0;
        std::from_chars(text.data(), text.data() + text.size(), expected);
        Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(text);
        const CPdfLexeme* lexeme = lexer->GetNextLexeme();
        ASSERT_NE(lexeme, nullptr) << text;
        ASSERT_EQ(lexeme->m_kind, LK_FloatNumber) << text;
        // Compared without a tolerance on purpose: a result that is off by one in the last bit has
        // to fail.
        EXPECT_EQ(lexeme->GetFloat(), expected) << text;
    }
}

TEST(LexerTokens, LongestTokenIsOneLexeme)
{
    const std::string word(CPdfSyntaxParser::MaxTokenLength, 'a');
    EXPECT_EQ(LexAll(word), "undef:" + word);
    // The length is allowed here, but the value does not fit 64 bits, so the token is malformed
    // where the word of the same length is not.
    EXPECT_EQ(LexAll(std::string(CPdfSyntaxParser::MaxTokenLength, '1')), "undef:"); // a number past the limit
}

TEST(LexerTokens, OverLongTokenIsOneMalformedLexeme)
{
    // One byte over the limit. The whole run of letters has to be swallowed with the token, or its
    // tail would come out as a second word before the 7.
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(std::string(CPdfSyntaxParser::MaxTokenLength + 1, 'a') + " 7");
    const CPdfLexeme* lexeme = lexer->GetNextLexeme();
    ASSERT_NE(lexeme, nullptr);
    ASSERT_EQ(lexeme->m_kind, LK_Undefined);
    // The kind alone does not tell a malformed token from an unknown word, since both are
    // LK_Undefined. The cast relies on the kind asserted just before.
    EXPECT_TRUE(static_cast<const CPdfUndefinedLexeme*>(lexeme)->IsMalformed());
    lexeme = lexer->GetNextLexeme();
    ASSERT_NE(lexeme, nullptr);
    EXPECT_EQ(QuillonTest::DescribeLexeme(*lexeme), "int:7");
    EXPECT_EQ(lexer->GetSkippedTokenCount(), 1);
    EXPECT_EQ(LexAll(std::string(5000, 'x') + " 7"), "undef: int:7");
    // A word the lexer knows nothing of is no malformed token.
    lexer = MakeLexer("foo");
    lexeme = lexer->GetNextLexeme();
    ASSERT_NE(lexeme, nullptr);
    EXPECT_FALSE(static_cast<const CPdfUndefinedLexeme*>(lexeme)->IsMalformed());
}

TEST(LexerTokens, MalformedTokensAreCounted)
{
    // Four tokens are malformed: the stray ), the stray >, the bad hex string and the real past
    // its limit. 99999999999 is an integer within 64 bits and does not count.
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer("1 ) > <zz> 1.5e11 99999999999 2");
    std::string text;
    while (const CPdfLexeme* lexeme = lexer->GetNextLexeme())
        text += QuillonTest::DescribeLexeme(*lexeme) + " ";
    EXPECT_EQ(text, "int:1 undef: undef: undef: undef: int:99999999999 int:2 ");
    EXPECT_EQ(lexer->GetSkippedTokenCount(), 4);
}

TEST(LexerKeywords, EveryRowGivesItsIdentifier)
{
    const CStringToEnumFastConverter<TPdfKeyword>& keywords =
        CStringToEnumFastConverter<TPdfKeyword>::GetInstance(PdfKeywordTable);
    int rows = 0;
    // A null name ends the table, so the loop needs no length; the row count is checked against
    // KW_Count afterwards.
    for (const TStringToEnumTableEntry* row = PdfKeywordTable; row->name != nullptr; ++row, ++rows) {
        // A keyword's value has to equal its row position, which is what lets the KW_ constants
        // and the "cmd:" numbers stand for each other. A row put in the wrong place fails here.
        EXPECT_EQ(row->value, rows);
        EXPECT_EQ(keywords.StringToEnum(row->name), rows) << row->name;
        std::string expected = "cmd:" + std::to_string(rows);
        if (rows == KW_true)
            expected = "bool:1";
        else if (rows == KW_false)
            expected = "bool:0";
        else if (rows == KW_null)
            expected = "ref:-1,-1";
        // Followed by a name, so that "ID" has inline data to read.
        const std::string input = std::string(row->name) + " /N";
        const std::string lexemes = LexAll(input);
        if (rows == KW_ID)
            EXPECT_EQ(lexemes, "cmd:51") << "inline data without EI ends the data";
        else
            EXPECT_EQ(lexemes, expected + " name:N") << row->name;
    }
    EXPECT_EQ(rows, KW_Count);
    // Quotes and stars belong to the keyword: b* is one command, not b followed by something else.
    EXPECT_EQ(LexAll("' \" T* W* b* B* f*"), "cmd:14 cmd:15 cmd:12 cmd:69 cmd:74 cmd:78 cmd:76");
}

TEST(LexerInlineImage, DataBetweenIDAndEI)
{
    // The line end before EI is not part of the data when it is LF or CR LF. A lone CR or a space
    // there is kept, as the following lines show with \x0D and \x20.
    EXPECT_EQ(LexAll("BI /W 1 ID\nabc\nEI Q"), "cmd:50 name:W int:1 cmd:51 data:abc cmd:52 cmd:81");
    EXPECT_EQ(LexAll("ID\nab\r\nEI "), "cmd:51 data:ab cmd:52");
    EXPECT_EQ(LexAll("ID\nab\rEI "), "cmd:51 data:ab\\x0D cmd:52");
    EXPECT_EQ(LexAll("ID\nab EI "), "cmd:51 data:ab\\x20 cmd:52");
    EXPECT_EQ(LexAll("ID\nabEI"), "cmd:51 data:ab cmd:52");
    EXPECT_EQ(LexAll("ID EI Q"), "cmd:51 data: cmd:52 cmd:81");
    // Only one white-space byte after ID is skipped.
    EXPECT_EQ(LexAll("ID  x\nEI"), "cmd:51 data:\\x20x cmd:52");
}

TEST(LexerInlineImage, EIInsideTheDataStaysData)
{
    EXPECT_EQ(LexAll("ID\nxEI\x01more\nEI Q"), "cmd:51 data:xEI\\x01more cmd:52 cmd:81");
    // Any of PDF's six white-space bytes after EI, a tab or a NUL among
    // them, ends the data when content text follows.
    EXPECT_EQ(LexAll("ID\nxEI\tmore\nEI Q"), "cmd:51 data:x cmd:52 undef:more cmd:52 cmd:81");
    // The length 10 is given because the literal holds a NUL, where a C string would stop before
    // the Q.
    EXPECT_EQ(LexAll(std::string("ID\nxy\nEI\0Q", 10)), "cmd:51 data:xy cmd:52 cmd:81");
    // White space after EI is not enough: the bytes that follow do not look like content text, so
    // the first EI stays data.
    EXPECT_EQ(LexAll("ID\nxEI \x80\x81\x82\nEI Q"), "cmd:51 data:xEI\\x20\\x80\\x81\\x82 cmd:52 cmd:81");
    // The search has to start afresh at the second E; one that gave up on the pair EE would miss
    // the end.
    EXPECT_EQ(LexAll("ID\nEEI\n"), "cmd:51 data:E cmd:52");
    // Without any EI no data lexeme is given at all, and the lexer goes straight to its end.
    EXPECT_EQ(LexAll("ID\nabc"), "cmd:51");
    // Content text after EI, a name with "#" among it, ends the data.
    EXPECT_EQ(LexAll("ID\nab\nEI\n/Z#41Z"), "cmd:51 data:ab cmd:52 name:ZAZ");
}

TEST(LexerInlineImage, LargeDataAcrossManyRefills)
{
    std::string data;
    for (int i = 0; i < 100000; ++i)
        data.push_back(static_cast<char>("E\x01I\xFFZ"[i % 5]));
    // The data is some 390 times as long as the 256 bytes asked for, so the lexeme has to be
    // gathered over many refills.
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer("ID " + data + "\nEI Q", 256);
    ASSERT_EQ(lexer->GetNextLexeme()->GetCommand(), KW_ID);
    const CPdfLexeme* lexeme = lexer->GetNextLexeme();
    ASSERT_EQ(lexeme->m_kind, LK_ByteStream);
    const auto* bytes = static_cast<const CPdfByteStreamLexeme*>(lexeme);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes->GetData()), bytes->GetSize()), data);
    Tsl::CArray<std::uint8_t> copy;
    // The array starts with one element, and the size checked below is that of the data alone, so
    // GetBytes replaces earlier contents for a byte stream. A string refuses an array that is not
    // empty.
    copy.Add(1);
    lexeme->GetBytes(copy);
    EXPECT_EQ(copy.GetSize(), data.size());
    EXPECT_EQ(lexer->GetNextLexeme()->GetCommand(), KW_EI);
}

struct PositionCase {
    const char* input;
    int lexemes; // how many to read
    std::int64_t position;
};

TEST(LexerPosition, AfterAValueAndAfterStream)
{
    // Positions count the bytes consumed from the start. After stream, trailing spaces and one
    // line end are consumed: 6 + 3 + 2 = 11 for three spaces and CR LF. With CR CR LF only the
    // first CR counts as the line end, giving 6 + 1 + 1 = 8.
    const PositionCase cases[] = {
        {"<< /A 1 >> xyz", 4, 10},
        {"stream\r\nDATA", 1, 8},
        {"stream\nDATA", 1, 7},
        {"stream\rDATA", 1, 7},
        {"stream   \r\nDATA", 1, 11},
        {"stream \r\r\nDATA", 1, 8},
        {"12 0 R xyz", 1, 6},
        {"(abc) x", 1, 5},
        {"<41> x", 1, 4},
        {"/Name x", 1, 5},
        {"123", 1, 3},
    };
    for (const PositionCase& c : cases) {
        Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(c.input);
        for (int i = 0; i < c.lexemes; ++i)
            ASSERT_NE(lexer->GetNextLexeme(), nullptr) << c.input;
        EXPECT_EQ(lexer->GetPosition(), c.position) << c.input;
    }
}

TEST(LexerEnd, StreamFollowedBySpacesOnly)
{
    // Skipping the spaces after stream runs into the end of the input without meeting a line end,
    // and must stop there.
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer("stream      ");
    ASSERT_NE(lexer->GetNextLexeme(), nullptr);
    EXPECT_EQ(lexer->GetNextLexeme(), nullptr);
}

TEST(LexerEnd, NullStaysNull)
{
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer("");
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lexer->GetNextLexeme(), nullptr);
    lexer = MakeLexer("1");
    EXPECT_NE(lexer->GetNextLexeme(), nullptr);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(lexer->GetNextLexeme(), nullptr);
}

TEST(LexerLookAhead, BoundedByTheRing)
{
    // The number and its generation stand 600 spaces apart. A ring of 256 bytes cannot see both at
    // once, so the lexer falls back to separate lexemes; 1024 bytes hold the whole text of 606.
    const std::string spaced = "12" + std::string(600, ' ') + "0 R ";
    EXPECT_EQ(LexAll(spaced, 256), "int:12 int:0 cmd:29");
    EXPECT_EQ(LexAll(spaced, 1024), "ref:12,0");
}

TEST(LexerRing, SmallRingReadsEverything)
{
    std::string input;
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        input += "/N" + std::to_string(i) + " (s" + std::to_string(i) + ") " + std::to_string(i) + " 0 R ";
        expected += "name:N" + std::to_string(i) + " str:s" + std::to_string(i) + " ref:" + std::to_string(i) + ",0 ";
    }
    // Drops the trailing space, since LexAll puts spaces only between lexemes.
    expected.pop_back();
    // The longest look-ahead needed here, "1999 0 R" and the byte after it, takes 9 bytes and so
    // fits a ring of 16.
    EXPECT_EQ(LexAll(input, 16), expected);
    EXPECT_EQ(LexAll(input, 2048), expected);
}

TEST(LexerCost, HugeExponentsTakeConstantTime)
{
    std::string input;
    // That makes 6000 numbers; stepping through 2000000000 powers of ten for each would be 12
    // million million steps.
    for (int i = 0; i < 2000; ++i)
        input += "0E2000000000 1E-2000000000 0.0E2000000000 ";
    const auto start = std::chrono::steady_clock::now();
    LexAll(input);
    // Only a guard against a hang: an exponent applied a power of ten at a
    // time would take hours.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(LexerMemory, LexemesOfALongStreamComeFromTwoArenas)
{
    // Well over the arena switch size in total; the lexer must neither fail
    // nor keep every lexeme.
    std::string input;
    const std::string chunk = "(" + std::string(900, 's') + ") /Name 1.5 [ 3 0 R ] ";
    while (input.size() < 4 * CPdfSyntaxParser::ArenaSwitchSize)
        input += chunk;
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(input, 2048);
    std::size_t count = 0;
    const CPdfLexeme* previous = nullptr;
    while (const CPdfLexeme* lexeme = lexer->GetNextLexeme()) {
        // The lexeme before stays readable.
        if (previous != nullptr) {
            // Reading the kind touches the memory of the lexeme returned one call earlier. Only
            // that one is expected to survive, so a caller that needs older lexemes has to copy
            // what it wants from them.
            EXPECT_GE(previous->m_kind, LK_Undefined);
        }
        previous = lexeme;
        ++count;
    }
    // A chunk gives six lexemes: the string, the name, the real, the two brackets and the
    // reference. The input is made of whole chunks, so the division is exact.
    EXPECT_EQ(count, input.size() / chunk.size() * 6);
}

TEST(LexemeAccessors, WrongKindIsAnInternalError)
{
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer("/Name 12 (s)");
    const CPdfLexeme* name = lexer->GetNextLexeme();
    EXPECT_EQ(name->GetName(), Tsl::CString("Name"));
    ExpectInternalError([&] { name->GetInt(); });
    ExpectInternalError([&] { name->GetBool(); });
    ExpectInternalError([&] { name->GetRef(); });
    const CPdfLexeme* integer = lexer->GetNextLexeme();
    EXPECT_EQ(integer->GetInt(), 12);
    const CPdfLexeme* string = lexer->GetNextLexeme();
    Tsl::CArray<std::uint8_t> bytes;
    string->GetBytes(bytes);
    EXPECT_EQ(bytes.GetSize(), 1u);
    // A string's bytes go only into an empty array.
    ExpectInternalError([&] { string->GetBytes(bytes); });
}

TEST(LexemeAccessors, IntegerLow32Bits)
{
    // 4294967297 is 2^32 + 1: GetInt64 gives it whole, while GetInt keeps the low 32 bits, which
    // are 1.
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer("4294967297 -1");
    const CPdfLexeme* large = lexer->GetNextLexeme();
    EXPECT_EQ(large->GetInt64(), 4294967297LL);
    EXPECT_EQ(large->GetInt(), 1);
    EXPECT_EQ(lexer->GetNextLexeme()->GetInt(), -1);
}

TEST(LexemeAccessors, CMapResourceNames)
{
    // The last name begins with a known one, so a comparison of the prefix alone would fail on it.
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer("/CIDInit /ProcSet /CIDSystemInfo /WMode /Other /CIDInitX");
    const TCMapResourceName expected[] = {CRN_CIDInit, CRN_ProcSet, CRN_CIDSystemInfo, CRN_WMode, CRN_None, CRN_None};
    for (TCMapResourceName id : expected) {
        const CPdfLexeme* lexeme = lexer->GetNextLexeme();
        EXPECT_EQ(lexeme->GetNameId(), id);
        EXPECT_EQ(lexeme->GetNameId(), id); // cached
    }
}

TEST(LexerConstruction, NullStreamIsAnInternalError)
{
    // The lexer is built inside the lambda so that the error thrown by the constructor is raised
    // where the helper can catch it.
    ExpectInternalError([] { CPdfSyntaxParser lexer(nullptr, 512); });
}

} // namespace
