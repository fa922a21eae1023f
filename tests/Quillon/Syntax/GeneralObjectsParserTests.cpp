// The parser of PDF values over the lexer: one value per call, tolerant of
// what gives no value, bounded nesting.
#include "Syntax/GeneralObjectsParser.h"
#include "FileReaderTestSupport.h"
#include "LexemeText.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "PdfTextBuilder.h"
#include "SaveTestSupport.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Base/QuillonMessages.h"
#include "ValueTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <gtest/gtest.h>
#include <string>

using namespace Quillon;

namespace {

// Runs the general parser over short texts and checks its values, warnings and errors, mostly by
// printing each value back as text with Describe and comparing strings. ParseAll drives the table
// of plain cases, and ParseWarning adds a callback whose answer lets a read go on or makes it
// fail. In both, a lexer feeds a buffered supplier, and the parser takes its lexemes from that
// supplier, so a test can go on reading where a value ended. The scan tests compare ScanObject
// with a real read of the same text, and the identity tests compare pointers, since equal text
// can't show that a cell is shared.
std::string Describe(CPdfValue* value, CDocument* document)
{
    // A missing value prints as "none" and a PDF null as "null", so the tables can tell a token
    // that gave nothing from a null that was read.
    if (value == nullptr)
        return "none";
    char number[64];
    switch (value->GetType()) {
    case PdfValueNull:
        return "null";
    case PdfValueBool:
        return value->AsBool()->GetValue() ? "true" : "false";
    case PdfValueInt:
        return std::to_string(value->AsInt()->GetValue());
    case PdfValueFloat:
        // The "r" keeps a real apart from an integer with the same digits: the real 5 prints as
        // "5r", the integer as "5". Fifteen significant digits hide binary rounding, so 1.472
        // comes back as written.
        std::snprintf(number, sizeof(number), "%.15g", value->AsFloat()->GetValue());
        return std::string(number) + "r";
    case PdfValueName:
        return "/" + value->AsName()->GetName().Std();
    case PdfValueString: {
        Quillon::CByteArray bytes;
        value->AsString()->GetBytes(bytes);
        // Bytes are escaped rather than printed raw. The "h" shows the hex form flag, and the
        // table expects none after <414243>, so a parser that set the flag would fail there.
        return "(" + QuillonTest::EscapeBytes(bytes.GetData(), bytes.GetSize()) + ")" +
               (value->AsString()->IsHexForm() ? "h" : "");
    }
    case PdfValueArray: {
        std::string text = "[";
        CPdfArray* array = value->AsArray();
        for (std::int32_t i = 0; i < array->GetSize(); ++i)
            text += (i ? " " : "") + Describe(array->GetAt(i), document);
        return text + "]";
    }
    case PdfValueDictionary: {
        std::string text = "<<";
        CPdfDictionary* dictionary = value->AsDictionary();
        for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
            Tsl::CString key;
            dictionary->GetKeyAt(key, i);
            // Pairs print in the order the dictionary indexes them, so the expected texts fix that
            // order as well as the content.
            text += (i ? " /" : "/") + key.Std() + " " + Describe(dictionary->GetValueAt(i), document);
        }
        return text + ">>";
    }
    case PdfValueObjRef: {
        // Number and generation are asked for through the document, so the caller has to pass the
        // one the value was read with.
        CPdfObjRef* reference = value->AsObjRef();
        return std::to_string(reference->GetObjectNumber(document)) + " " +
               std::to_string(reference->GetGeneration(document)) + " R";
    }
    default:
        return "?";
    }
}

// Reads values until the data ends (at most `limit`).
std::string ParseAll(std::string_view input, int limit = 100)
{
    // The value pointer is used again for each read, and "<</A 1>> endobj" must end in "none", so
    // ReadObject has to clear an old value when it finds no new one.
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer(input).Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    std::string text;
    Tsl::CPtr<CPdfValue> value;
    for (int i = 0; i < limit; ++i) {
        parser.ReadObject(value);
        // A null value alone doesn't end the loop, because a stray "]" gives one too. The data has
        // ended when there is no current lexeme either, which is why "] >> } 7" prints three times
        // "none" and then 7.
        if (value.IsNull() && parser.GetCurrentLexeme() == nullptr)
            break;
        if (!text.empty())
            text.push_back(' ');
        text += Describe(value.Get(), document.Get());
    }
    return text;
}

std::string Repeated(const std::string& text, int count)
{
    std::string repeated;
    for (int i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

// One row of the table: the input and the text ParseAll must give for it. The strings are
// std::string because some rows build theirs by repetition.
struct ParseCase {
    const char* name;
    std::string input;
    std::string expected;
};

// GoogleTest finds this overload by argument lookup and prints the row's name, instead of a dump
// of the object's bytes.
void PrintTo(const ParseCase& c, std::ostream* os)
{
    *os << c.name;
}

class ParserTable : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParserTable, GivesTheValues)
{
    EXPECT_EQ(ParseAll(GetParam().input), GetParam().expected) << "input: " << GetParam().input;
}

// The expected texts of the long rows are cut by one character to drop the space after the last
// element. "1 0.5r 2 0 R " has 13 characters, so 1000 of them after "[" make 13001, and substr
// keeps 13000. In the same way 1500 of them after "[[" make 19502, cut to 19501. In ManyEntries
// the 5000 equal keys collapse into one /K.
const ParseCase Cases[] = {
    {"Scalars", "1 -2.5 true false /N (s) <41>", "1 -2.5r true false /N (s) (A)"},
    {"NullWord", "null", "null"},
    {"Reference", "12 0 R ", "12 0 R"},
    {"ReferenceThenValue", "12 0 R 5", "12 0 R 5"},
    {"Array", "[1 2 3]", "[1 2 3]"},
    {"EmptyArray", "[]", "[]"},
    {"ArrayOpenAtTheEnd", "[", "[]"},
    {"ArrayWithNull", "[1 null 2]", "[1 null 2]"},
    {"ArraySkipsKeywords", "[1 foo 2 obj >> } { 3]", "[1 2 3]"},
    {"ArrayMissingClose", "[1 2", "[1 2]"},
    {"NestedArrays", "[[1] [[2]] []]", "[[1] [[2]] []]"},
    {"ArrayOfReferences", "[1 0 R 2 0 R]", "[1 0 R 2 0 R]"},
    {"Dictionary", "<</Type /Page /Count 3>>", "<</Type /Page /Count 3>>"},
    {"EmptyDictionary", "<<>>", "<<>>"},
    {"DictionaryOpenAtTheEnd", "<<", "<<>>"},
    {"LaterKeyWins", "<</A 1 /A 2>>", "<</A 2>>"},
    {"LastKeyWithoutValueDropped", "<</A 1 /B>>", "<</A 1>>"},
    {"IntegerInKeyPosition", "<<1 /A 2>>", "<</A 2>>"},
    {"KeywordDropsItsKey", "<</A endobj /B 2>>", "<</B 2>>"},
    {"NullValueIsStored", "<</A null /B 1>>", "<</A null /B 1>>"},
    {"DictionaryMissingClose", "<</A 1 /B [2", "<</A 1 /B [2]>>"},
    {"NestedDictionary", "<</R <</F 1 0 R>> /K [<<>>]>>", "<</R <</F 1 0 R>> /K [<<>>]>>"},
    {"HexStringFormFlagClear", "<414243>", "(ABC)"},
    {"StrayClosersGiveNothing", "] >> } 7", "none none none 7"},
    {"KeywordGivesNothing", "obj 1", "none 1"},
    {"StopsAfterOneValue", "<</A 1>> endobj", "<</A 1>> none"},
    {"InlineImageDictionaryKeys", "/W 8 /H 8 /CS /G ID", "/W 8 /H 8 /CS /G none"},
    // A malformed token drops its one entry; the pairs after it stay pairs.
    {"LargeIntegerIsAValue", "<</Producer (x) /Big 99999999999 /Title (T) /Author (A)>>",
     "<</Producer (x) /Big 99999999999 /Title (T) /Author (A)>>"},
    {"HugeLengthKeepsTheFilter", "<</Length 9223372036854775807 /Filter /FlateDecode>>",
     "<</Length 9223372036854775807 /Filter /FlateDecode>>"},
    {"IntegerPast64BitsDropsItsKey", "<</P (x) /Big 9223372036854775808 /Title (T) /Author (A)>>",
     "<</P (x) /Title (T) /Author (A)>>"},
    {"RealPastTheLimitDropsItsKey", "<</P (x) /Big 1.5e11 /Title (T) /Author (A)>>", "<</P (x) /Title (T) /Author (A)>>"},
    {"BadHexDigitDropsItsKey", "<</P (x) /Big <4G> /Title (T) /Author (A)>>", "<</P (x) /Title (T) /Author (A)>>"},
    {"StrayCloseDropsItsKey", "<</P (x) /Big ) /Title (T) /Author (A)>>", "<</P (x) /Title (T) /Author (A)>>"},
    {"OverLongTokenDropsItsKey", "<</P (x) /Big " + std::string(300, '9') + " /Title (T) /Author (A)>>",
     "<</P (x) /Title (T) /Author (A)>>"},
    {"MalformedTokenInKeyPosition", "<</A 1 1.5e11 /B 2 /C 3>>", "<</A 1 /B 2 /C 3>>"},
    {"MalformedTokenInAnArray", "[1 1.5e11 2] 3", "[1 2] 3"},
    // The elements of nested arrays and dictionaries wait side by side until
    // their own container closes; what gives no value is skipped at any depth.
    {"NestedContainersSkipWhatGivesNoValue", "[1 [2 foo [3 obj] 4] } <</A [5 endobj 6] /B [7 [8] ]>> 9]",
     "[1 [2 [3] 4] <</A [5 6] /B [7 [8]]>> 9]"},
    {"DictionaryInAnArrayMissingItsClose", "[1 <</A [2 3", "[1 <</A [2 3]>>]"},
    {"ManyElements", "[" + Repeated("1 0.5 2 0 R ", 1000) + "]",
     ("[" + Repeated("1 0.5r 2 0 R ", 1000)).substr(0, 13000) + "]"},
    // Past the room the stacks keep once the outermost container closes,
    // and the reads after it.
    {"MoreElementsThanTheStacksKeepRoomFor", "[[" + Repeated("1 0.5 2 0 R ", 1500) + "]] [1 [2]] <</A [3]>>",
     ("[[" + Repeated("1 0.5r 2 0 R ", 1500)).substr(0, 19501) + "]] [1 [2]] <</A [3]>>"},
    {"ManyEntries", "<<" + Repeated("/K 1 ", 5000) + "/L [" + Repeated("0.5 ", 5000) + "]>> <</A 1>>",
     "<</K 1 /L [" + Repeated("0.5r ", 5000).substr(0, 24999) + "]>> <</A 1>>"},
};
// The row's name becomes part of the test's name, so it must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Values, ParserTable, ::testing::ValuesIn(Cases),
                         [](const auto& info) { return std::string(info.param.name); });

// The values of the text read with a document whose callback answers as
// given; the warnings it heard.
std::string ParseWarning(const std::string& input, std::int32_t answer, std::vector<std::string>& warnings,
                         Tsl::CPtr<CPdfValue>* first = nullptr)
{
    // A fresh document for each call, so no warning or name cell carries over from an earlier one.
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
    callback->warningAnswer = answer;
    document->SetWarningCallback(callback.Get());
    CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer(input).Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    Tsl::CPtr<CPdfValue> value;
    // A raised error is caught here and comes back as text in place of the value. Callers compare
    // its first 24 characters, the length of "ERR_QUILLON_INVALID_FILE", and so leave out whatever
    // follows the code.
    const std::string error = QuillonTest::CheckErrorOf([&] { parser.ReadObject(value); });
    // The list is replaced, not added to, so one vector can serve several calls in a row and holds
    // the warnings of the latest.
    warnings = callback->warnings;
    if (first)
        *first = value;
    return error == "none" ? Describe(value.Get(), document.Get()) : error;
}

// Names read are the document's shared cells, as the quick reader's are,
// the damaged ones too: a name with a zero byte keeps it, apart from the name
// it would be cut to, and an empty name is a name.
TEST(GeneralObjectsParser, RepeatedNamesAreOneSharedCellPerDocument)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    // "#61" is the letter a, so the first two names are equal once decoded though their spelling
    // differs. The others are a name with a zero byte, its cut form, two empty names, a prefix of
    // the first name, and a name of 17 letters given twice.
    CPdfLexemesBufferedSupplier supplier(
        QuillonTest::MakeLexer("[/Page /P#61ge /A#00 /A / / /Pag /ABCDEFGHIJKLMNOPQ /ABCDEFGHIJKLMNOPQ]").Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    Tsl::CPtr<CPdfValue> value;
    parser.ReadObject(value);
    // The checks below use array indices and AsName without looking first, so a wrong type or size
    // must stop the test here.
    ASSERT_TRUE(value && value->GetType() == PdfValueArray);
    const CPdfArray& array = *value->AsArray();
    ASSERT_EQ(array.GetSize(), 9);
    const auto at = [&](std::int32_t i) { return array.GetAt(i)->AsName(); };
    // Comparing pointers is the point: two cells with equal content would pass a comparison of
    // names and still not be shared.
    EXPECT_EQ(at(0), at(1));
    EXPECT_TRUE(at(0)->IsShared());
    EXPECT_TRUE(at(0)->IsAsRead());
    // The length is given because a literal alone would end at the zero byte and compare as "A".
    EXPECT_EQ(at(2)->GetNameBytes().ToString(), std::string("A\0", 2));
    EXPECT_NE(at(2), at(3));
    EXPECT_TRUE(at(3)->IsName("A"));
    EXPECT_EQ(at(4), at(5));
    EXPECT_TRUE(at(4)->IsName(""));
    EXPECT_TRUE(at(6)->IsName("Pag"));
    EXPECT_NE(at(6), at(0));
    // Sharing doesn't reach names of this length: both 17-letter names read correctly, but each
    // has its own cell and isn't marked as shared.
    EXPECT_NE(at(7), at(8));
    EXPECT_FALSE(at(7)->IsShared());
    EXPECT_TRUE(at(8)->IsName("ABCDEFGHIJKLMNOPQ"));
}

TEST(GeneralObjectsParser, AMalformedTokenIsAWarningTheHostMayTurnIntoAnError)
{
    std::vector<std::string> warnings;
    // With the answer 0 the read goes on and drops /A together with its bad value, so /B still
    // pairs with 2.
    EXPECT_EQ(ParseWarning("<</A 1.5e11 /B 2>>", 0, warnings), "<</B 2>>");
    EXPECT_EQ(warnings, std::vector<std::string>{"MSG_QUILLON_MALFORMED_TOKEN"});
    // With the answer 1 the same input fails as a damaged file instead of giving a shorter
    // dictionary.
    EXPECT_EQ(ParseWarning("<</A 1.5e11 /B 2>>", 1, warnings).substr(0, 24), "ERR_QUILLON_INVALID_FILE");
    // Words the syntax allows are no damage.
    EXPECT_EQ(ParseWarning("<</A foo /B 2>>", 1, warnings), "<</B 2>>");
    EXPECT_TRUE(warnings.empty());
}

// A sign among the digits of a number keeps the value the digits give (each
// sign counts as the digit its code gives), with a warning.
TEST(GeneralObjectsParser, ASignAmongTheDigitsIsAWarningTheHostMayTurnIntoAnError)
{
    // The codes of "-" and "+" lie 3 and 5 below that of "0", so they count as the digits -3 and
    // -5. "1-2" is (1*10 - 3)*10 + 2 = 72, "1+2" is (1*10 - 5)*10 + 2 = 52, and "1.5-2" is 1.5 -
    // 0.03 + 0.002 = 1.472. A sign in front of a number or after the E is ordinary and must not
    // warn.
    const struct {
        const char* input;
        const char* value;
        bool warned;
    } cases[] = {
        {"[0 0 3-00 300]", "[0 0 2700 300]", true},
        {"1-2", "72", true},
        {"1.5-2", "1.472r", true},
        {"1-2 0 R ", "72 0 R", true},
        {"<</A 1+2>>", "<</A 52>>", true},
        {"[-5 +5 1E+2 1E-2 -.5]", "[-5 5 100 0.01r -0.5r]", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.input);
        std::vector<std::string> warnings;
        EXPECT_EQ(ParseWarning(c.input, 0, warnings), c.value);
        EXPECT_EQ(warnings,
                  c.warned ? std::vector<std::string>{"MSG_QUILLON_MALFORMED_TOKEN"} : std::vector<std::string>{});
        // The cut to 24 characters also applies to the row without a warning. Its expected text
        // has 22 characters and stays whole; a longer one would never match.
        EXPECT_EQ(ParseWarning(c.input, 1, warnings).substr(0, 24), c.warned ? "ERR_QUILLON_INVALID_FILE" : c.value);
    }
}

TEST(GeneralObjectsParser, ANameWithAZeroByteKeepsItsBytesWithAWarning)
{
    std::vector<std::string> warnings;
    Tsl::CPtr<CPdfValue> value;
    // The length 8 counts the slash, the seven bytes of the name and the zero among them; without
    // it the expected string would stop after "/Foo".
    EXPECT_EQ(ParseWarning("/Foo#00Bar", 0, warnings, &value), std::string("/Foo\0Bar", 8));
    EXPECT_EQ(warnings, std::vector<std::string>{"MSG_QUILLON_NAME_WITH_ZERO_BYTE"});
    ASSERT_TRUE(value);
    EXPECT_TRUE(value->AsName()->IsAsRead());
    // Written out again, the zero byte returns to its #00 form, so the name survives a round trip.
    EXPECT_EQ(value->AsName()->ToText(), "/Foo#00Bar");
    EXPECT_EQ(ParseWarning("/Foo#00Bar", 1, warnings).substr(0, 24), "ERR_QUILLON_INVALID_FILE");
    // A key keeps its bytes too, with the same warning: cut at the zero byte
    // it would be another key, or replace one the dictionary already has.
    EXPECT_EQ(ParseWarning("<</K#00ey 1>>", 0, warnings), std::string("<</K\0ey 1>>", 11));
    EXPECT_EQ(warnings, std::vector<std::string>{"MSG_QUILLON_NAME_WITH_ZERO_BYTE"});
    // The case where cutting would lose data: both keys would be /Ke, the later value would win,
    // and the dictionary would print as "<</Ke 2>>".
    EXPECT_EQ(ParseWarning("<</Ke#00y 1 /Ke 2>>", 0, warnings), std::string("<</Ke\0y 1 /Ke 2>>", 17));
    EXPECT_EQ(ParseWarning("<</K#00ey 1>>", 1, warnings).substr(0, 24), "ERR_QUILLON_INVALID_FILE");
    EXPECT_EQ(ParseWarning("/Plain", 0, warnings), "/Plain");
    EXPECT_TRUE(warnings.empty());
}

TEST(GeneralObjectsParser, LeavesTheNextLexemeUnread)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    Tsl::CPtr<CPdfSyntaxParser> lexer = QuillonTest::MakeLexer("<</Length 4>>\nstream\r\nDATA");
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    Tsl::CPtr<CPdfValue> value;
    parser.ReadObject(value);
    EXPECT_EQ(Describe(value.Get(), document.Get()), "<</Length 4>>");
    // The parser must not swallow the word after the dictionary, because a caller needs to see
    // "stream" to know that data follows.
    const CPdfLexeme* next = supplier.Next();
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(next->GetCommand(), KW_stream);
    // The dictionary takes 13 bytes, the line feed 1, "stream" 6 and its line end 2, which makes
    // 22, the offset of the D in DATA. If the lexer ran further ahead, a caller could not take the
    // stream's data from this position.
    EXPECT_EQ(lexer->GetPosition(), 22);
}

TEST(GeneralObjectsParser, EndOfData)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer("  ").Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    Tsl::CPtr<CPdfValue> value;
    parser.ReadObject(value);
    // Blank data gives no value and no lexeme. ParseAll relies on this pair to stop.
    EXPECT_TRUE(value.IsNull());
    EXPECT_EQ(parser.GetCurrentLexeme(), nullptr);
}

TEST(GeneralObjectsParser, ReferencesBindToTheDocument)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    // Object 12 exists and 13 doesn't, so one array shows both a reference that resolves and one
    // that can't.
    Tsl::CPtr<CPdfInt> target = CPdfInt::Create(42);
    document->Objects().AddObject(12, target.Get());
    CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer("[12 0 R 13 0 R]").Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    Tsl::CPtr<CPdfValue> value;
    parser.ReadObject(value);
    CPdfArray* array = value->AsArray();
    ASSERT_EQ(array->GetSize(), 2);
    Tsl::CPtr<CPdfValue> resolved;
    array->GetAt(0)->Resolve(resolved, document.Get());
    // The same cell must come back, not an equal copy.
    EXPECT_EQ(resolved.Get(), target.Get());
    // The pointer still holds object 12 here, so a null result also shows that a failed lookup
    // clears it.
    array->GetAt(1)->Resolve(resolved, document.Get());
    EXPECT_TRUE(resolved.IsNull());
}

TEST(GeneralObjectsParser, NestingWithinTheLimit)
{
    const int depth = CPdfReadLimits::DefaultMaxNestingDepth;
    const std::string input = std::string(depth, '[') + std::string(depth, ']');
    // Arrays with a single element print without spaces, so the text read back is as long as the
    // input, twice the depth. An array lost at the limit would make it shorter.
    EXPECT_EQ(ParseAll(input).size(), input.size());
}

TEST(GeneralObjectsParser, NestingPastTheLimitIsAFileError)
{
    for (const char* open : {"[", "<</A "}) {
        std::string input;
        // The loop runs to the limit inclusive, which opens one container more than allowed. The
        // missing closers aren't the cause of the error, since the table shows that open
        // containers are accepted at the end of the data.
        for (int i = 0; i <= CPdfReadLimits::DefaultMaxNestingDepth; ++i)
            input += open;
        ValueTest::ExpectCheckError([&] { ParseAll(input); }, ERR_QUILLON_INVALID_FILE);
    }
    // Far deeper input fails the same way, without exhausting the stack.
    ValueTest::ExpectCheckError([] { ParseAll(std::string(1000000, '[')); }, ERR_QUILLON_INVALID_FILE);
}

TEST(GeneralObjectsParser, LimitComesFromTheReader)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer("[[[1]]] [[[[1]]]]").Get());
    CPdfReadLimits limits;
    // A limit of 3 lets "[[[1]]]" through and stops "[[[[1]]]]", far below the default, so the
    // error shows that the limits passed in are the ones used.
    limits.maxNestingDepth = 3;
    CGeneralObjectsParser parser(document.Get(), &supplier, limits);
    Tsl::CPtr<CPdfValue> value;
    parser.ReadObject(value);
    EXPECT_EQ(Describe(value.Get(), document.Get()), "[[[1]]]");
    ValueTest::ExpectCheckError([&] { parser.ReadObject(value); }, ERR_QUILLON_INVALID_FILE);
}

// A scan finds the references a read would make, outside the skipped key, or
// gives up where only a read can tell; whatever follows the value is read
// the same after either.
std::string ReferencesOf(CPdfValue* value, CDocument* document, const std::string& skipped)
{
    // No value gives "none", while a value without references gives an empty text; the scan test
    // needs the two kept apart.
    if (value == nullptr)
        return "none";
    std::string text;
    // Containers are walked with an explicit stack, so the references turn up in no useful order.
    std::vector<CPdfValue*> stack{value};
    std::vector<std::string> found;
    while (!stack.empty()) {
        CPdfValue* top = stack.back();
        stack.pop_back();
        if (top->GetType() == PdfValueObjRef) {
            found.push_back(Describe(top, document));
        } else if (top->GetType() == PdfValueArray) {
            for (std::int32_t i = 0; i < top->AsArray()->GetSize(); ++i)
                stack.push_back(top->AsArray()->GetAt(i));
        } else if (top->GetType() == PdfValueDictionary) {
            CPdfDictionary* dictionary = top->AsDictionary();
            for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
                Tsl::CString key;
                dictionary->GetKeyAt(key, i);
                // The skipped key hides its whole value, in dictionaries at any depth, and leaves
                // the other entries alone.
                if (key.Std() != skipped)
                    stack.push_back(dictionary->GetValueAt(i));
            }
        }
    }
    // Sorting makes the result comparable with the scan's, which has an order of its own. Equal
    // references are kept, so finding one twice where the other side finds it once is a
    // difference.
    std::sort(found.begin(), found.end());
    for (const std::string& reference : found)
        text += reference + ";";
    return text;
}

struct ScanCase {
    const char* name;
    std::string input;
    bool scanned; // false: the scan leaves it to a read
};

TEST(GeneralObjectsParser, ScanFindsTheReferencesOfARead)
{
    const ScanCase cases[] = {
        {"plain", "<</A 1 0 R /B [2 0 R 3 1 R] /C << /D 4 0 R >> >>", true},
        {"skipped key at any depth", "<</Pg 5 0 R /K [<</Pg 6 0 R /Obj 7 0 R>>]>>", true},
        {"null and references out of range", "[null 1 -1 R -3 0 R 8 0 R]", true},
        {"key without a value drops nothing else", "<</A 1 0 R /B>>", true},
        {"value that is no value drops its key", "<</A endobj /B 2 0 R>>", true},
        {"reference in key position is dropped", "<<9 0 R /A 1 0 R>>", true},
        {"array in key position is dropped", "<<[9 0 R] /A 1 0 R>>", true},
        {"unclosed dictionary", "<</A 1 0 R /B [2 0 R", true},
        {"strings and comments hide nothing", "<</A (1 0 R) /B <20> %3 0 R\n /C 4 0 R>>", true},
        {"no value", "endobj", true},
        {"a key given twice", "<</A 1 0 R /A 2 0 R>>", false},
        {"a zero byte in a key", "<</A#00 1 0 R>>", false},
        {"a zero byte in a name", "[/A#00B 1 0 R]", false},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The trailing 77 shows where the value ended. After a closed value the next read must
        // give 77; in the unclosed dictionary 77 falls into the open array, and the next read
        // gives "none" on both sides.
        const std::string input = c.input + " 77";
        Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
        std::string read;
        std::string afterRead;
        {
            // The read comes first, with its own lexer and supplier, and gives the expected
            // results. The scan below starts again from the first byte of the same text.
            CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer(input).Get());
            CGeneralObjectsParser parser(document.Get(), &supplier);
            Tsl::CPtr<CPdfValue> value;
            parser.ReadObject(value);
            read = ReferencesOf(value.Get(), document.Get(), "Pg");
            parser.ReadObject(value);
            afterRead = Describe(value.Get(), document.Get());
        }
        CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer(input).Get());
        CGeneralObjectsParser parser(document.Get(), &supplier);
        CPdfReferenceScan scan;
        // This must be the key passed to ReferencesOf above, or the two lists would differ for /Pg
        // entries.
        scan.skippedKeys = {"Pg"};
        const bool scanned = parser.ScanObject(scan);
        EXPECT_EQ(scanned, c.scanned);
        // When the scan gives up, its references aren't looked at: the answer false is all that is
        // checked.
        if (!scanned)
            continue;
        std::vector<std::string> found;
        for (const auto& [number, generation] : scan.references)
            found.push_back(std::to_string(number) + " " + std::to_string(generation) + " R");
        std::sort(found.begin(), found.end());
        std::string text;
        for (const std::string& reference : found)
            text += reference + ";";
        // A read without a value has no references to compare, so for "endobj" the check rests on
        // hasValue in the next line.
        EXPECT_EQ(read == "none" ? "none" : text, read);
        EXPECT_EQ(scan.hasValue, read != "none");
        Tsl::CPtr<CPdfValue> value;
        // Reading on with the same parser shows that the scan used up exactly the lexemes a read
        // would have.
        parser.ReadObject(value);
        EXPECT_EQ(Describe(value.Get(), document.Get()), afterRead);
    }
}

TEST(GeneralObjectsParser, ScanLeavesDeepNestingAndDictionariesOfManyKeysToARead)
{
    std::string manyKeys = "<<";
    // The 100 keys all differ, so it's their number that makes the scan give up, not a repeated
    // key.
    for (int key = 0; key < 100; ++key)
        manyKeys += " /K" + std::to_string(key) + " 1 0 R";
    const std::string inputs[] = {
        std::string(CPdfReadLimits::DefaultMaxNestingDepth + 1, '[') + "1 0 R",
        manyKeys + ">>",
    };
    for (const std::string& input : inputs) {
        Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
        CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer(input).Get());
        CGeneralObjectsParser parser(document.Get(), &supplier);
        CPdfReferenceScan scan;
        // Nesting past the limit must come back as false here and not as an error; raising the
        // error is left to the read.
        EXPECT_FALSE(parser.ScanObject(scan));
    }
}

// Reals and references are never changed once made: the objects read out of
// an object stream hand out the cell made for the same content lately, within
// an object and between objects, around what gives no value, and keep apart
// what differs.
TEST(GeneralObjectsParser, RepeatedRealsAndReferencesOfAnObjectStreamShareTheirCells)
{
    QuillonTest::CPdfTextBuilder pdf("1.5");
    pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    pdf.Object(2, "<< /Type /Pages /Kids [] /Count 0 >>");
    // Positions matter below. In object 4 the reals are at 0 to 3 and 8 and the references at 4 to
    // 7. In object 5 "foo" and "obj" give no value, so /C holds 0.25 at 0 and "2 0 R" at 1.
    pdf.ObjectStream(3, {{4, "[0.5 0.5 -0.0 0.0 1 0 R 1 0 R 1 1 R 2 0 R 0.25]"},
                         {5, "<</A 0.5 /B 1 0 R /C [foo 0.25 obj 2 0 R] /D -0.0>>"}});
    // The entries marked 'c' place objects 4 and 5 in stream 3 at index 0 and 1, so both are read
    // out of the same object stream.
    pdf.XrefStream(6, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4, 'c', 3, 0}, {5, 'c', 3, 1}, {6}});
    pdf.StartXref();
    const SaveTest::TReadBack read = SaveTest::ReadBack(pdf.Text());
    ASSERT_TRUE(read.document);
    CDocument* document = &read.Pdf();
    // Object 4 is read first and its value kept, so its cells are there for object 5 to take.
    const Tsl::CPtr<CPdfValue> first = read.Value(4);
    const Tsl::CPtr<CPdfValue> second = read.Value(5);
    ASSERT_TRUE(first && second);
    EXPECT_EQ(Describe(first.Get(), document), "[0.5r 0.5r -0r 0r 1 0 R 1 0 R 1 1 R 2 0 R 0.25r]");
    EXPECT_EQ(Describe(second.Get(), document), "<</A 0.5r /B 1 0 R /C [0.25r 2 0 R] /D -0r>>");
    // The same content is one cell; -0.0 is no 0.0, nor another generation
    // or number the same reference.
    const CPdfArray& array = *first->AsArray();
    const struct {
        std::int32_t one;
        std::int32_t other;
        bool shared;
    } pairs[] = {{0, 1, true}, {2, 3, false}, {4, 5, true}, {4, 6, false}, {4, 7, false}, {0, 8, false}};
    // -0.0 and 0.0 compare equal as numbers, so a lookup by plain equality would merge them and
    // lose the sign. The pairs {4, 6} and {4, 7} change the generation and the number in turn.
    for (const auto& pair : pairs)
        EXPECT_EQ(array.GetAt(pair.one) == array.GetAt(pair.other), pair.shared) << pair.one << " " << pair.other;

    // The next object of the stream takes the same cells.
    const CPdfDictionary& dictionary = *second->AsDictionary();
    EXPECT_EQ(dictionary.GetValueAt(0), array.GetAt(0));
    EXPECT_EQ(dictionary.GetValueAt(1), array.GetAt(4));
    EXPECT_EQ(dictionary.GetValueAt(2)->AsArray()->GetAt(0), array.GetAt(8));
    EXPECT_EQ(dictionary.GetValueAt(2)->AsArray()->GetAt(1), array.GetAt(7));
    EXPECT_EQ(dictionary.GetValueAt(3), array.GetAt(2));

    // Another document's reference to the same number names that document's
    // object: a cell of its own, its own target.
    const SaveTest::TReadBack other = SaveTest::ReadBack(pdf.Text());
    ASSERT_TRUE(other.document);
    const Tsl::CPtr<CPdfValue> elsewhere = other.Value(4);
    ASSERT_TRUE(elsewhere);
    const CPdfObjRef& reference = *elsewhere->AsArray()->GetAt(4)->AsObjRef();
    EXPECT_NE(&reference, array.GetAt(4));
    EXPECT_NE(reference.GetTargetId(), array.GetAt(4)->AsObjRef()->GetTargetId());
    EXPECT_EQ(reference.GetObjectNumber(&other.Pdf()), 1);
    EXPECT_EQ(Describe(elsewhere.Get(), &other.Pdf()), Describe(first.Get(), document));
}

TEST(GeneralObjectsParser, NullDocumentIsAnInternalError)
{
    CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer("1").Get());
    // The supplier is a working one, so the null document is what fails, in the constructor and
    // before anything is read.
    ValueTest::ExpectInternalError([&] { CGeneralObjectsParser parser(nullptr, &supplier); });
}

} // namespace
