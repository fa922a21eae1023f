/*
 * Checks the text a PDF or FDF serializer writes by comparing whole outputs byte for byte. A
 * fixture builds a serializer over an in-memory stream from a document, saving parameters and
 * options, and hands the written text back to the tests. They cover layout, escaping, encryption,
 * reference renumbering, cross-reference data, signature gaps and the order of calls the
 * serializer accepts. For a full object that order is header, value or stream, then footer, while
 * in object stream mode a value may be written at once. The last test writes complete small files
 * and has qpdf judge them.
 */
#include "Writer/CommonFile.h"
#include "Objects/ObjectIdSet.h"
#include "Objects/PdfObject.h"
#include "Writer/Encryptor.h"
#include "Base/QuillonMessages.h"
#include "ErrorTestSupport.h"
#include "Values/PdfOutputPrecisionParams.h"
#include "Documents/PdfSavingParams.h"
#include "StreamTestSupport.h"
#include "Tsl/MemoryFile.h"
#include "ValueTestSupport.h"
#include "WriterTestSupport.h"

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Quillon::CCommonFile;
using Quillon::CPdfValue;
using ValueTest::CValues;
using Value = Tsl::CPtr<CPdfValue>;

// These are the values SetLineEnd takes. The value 2 is refused when a serializer is built, as a
// later test shows.
constexpr std::int32_t LineEndCrLf = 0;
constexpr std::int32_t LineEndLf = 1;

// Each call of Make replaces both the serializer and its output, so the helpers report on the
// latest serializer alone. The saving parameters are shared by all calls within a test, so an
// adaptive precision or line length set once stays in force for later calls.
class Serializer : public ::testing::Test {
protected:
    // The precision mode sits in one shared instance, so it is set back to fixed after each test.
    // Otherwise a test that turned adaptive precision on could change the numbers the next one
    // sees.
    ~Serializer() override
    {
        Quillon::CPdfOutputPrecisionParams::GetInstance()->SetMode(Quillon::CPdfOutputPrecisionParams::ModeFixed);
    }

    // Tests fill this by position, as in {3} or {2, LineEndCrLf}, so the layout style and the line
    // end must stay the first two fields, in this order.
    struct COptions {
        std::int32_t style = 3;
        std::int32_t lineEnd = LineEndLf;
        Quillon::IStringEncryptor* encryptor = nullptr;
        Quillon::IRenumberingInfo* renumbering = nullptr;
        bool objectStreamMode = false;
        bool fdf = false;
    };

    // The parameters must be set before the serializer is made, because it checks the line end
    // while it is being built. The returned reference belongs to m_file and is good until the next
    // call, unless the test holds a pointer of its own.
    CCommonFile& Make(const COptions& options)
    {
        m_params->SetLayoutLevel(options.style);
        m_params->SetLineEnd(options.lineEnd);
        // A fresh stream for each serializer means that offsets start at 0 and equal indexes into
        // Text().
        m_output = new WriterTest::CMemoryWriteStream();
        if (options.fdf)
            m_file = new Quillon::CFdfFile(m_document.Get(), m_params.Get(), options.renumbering, m_output.Get(),
                                           options.encryptor, options.objectStreamMode, m_scratch.Get());
        else
            m_file = new Quillon::CPdfFile(m_document.Get(), m_params.Get(), options.renumbering, m_output.Get(),
                                           options.encryptor, options.objectStreamMode, m_scratch.Get());
        return *m_file;
    }
    CCommonFile& Make(std::int32_t style = 3) { return Make(COptions{style}); }

    // Object 1 0 holding the value, between objects.
    std::string ObjectText(const COptions& options, CPdfValue* value)
    {
        CCommonFile& file = Make(options);
        // A new serializer accepts no object header until it is told that it stands between
        // objects. WriteHeader leads to the same state, but would put the header lines in front of
        // the text.
        file.ResumeBetweenObjects();
        // The header returns the offset at which the object starts, which is 0 here because
        // nothing stands before it.
        EXPECT_EQ(file.WriteObjectHeader(1, 0), 0);
        file.WriteObjectValue(value);
        // The footer returns the position after "endobj", so it must match the length of
        // everything written so far.
        const std::int64_t end = file.WriteObjectFooter();
        EXPECT_EQ(end, static_cast<std::int64_t>(Text().size()));
        return Text();
    }
    std::string ObjectText(std::int32_t style, CPdfValue* value) { return ObjectText(COptions{style}, value); }

    // The text of a value as an object stream holds it, without its line end.
    std::string ValueText(CPdfValue* value) { return ValueText(value, COptions()); }
    // The options are taken by value because object stream mode is switched on here whatever the
    // caller chose. That mode lets a value be written straight after Make, with no header around
    // it.
    std::string ValueText(CPdfValue* value, COptions options)
    {
        options.objectStreamMode = true;
        Make(options).WriteObjectValue(value);
        // Copied, since Text() refers into the output and the line end is to be cut off. Just the
        // '\n' goes: with CR LF line ends a '\r' may be left, which the caller has to remove.
        std::string text = Text();
        if (!text.empty() && text.back() == '\n')
            text.pop_back();
        return text;
    }

    const std::string& Text() const { return m_output->GetText(); }

    // The target need not exist when the reference is made. Whether "2 0 R" or "null" is written
    // depends on the document at the time of writing, so tests that expect a number add the object
    // first.
    Value Reference(std::int32_t number, std::int32_t generation = 0)
    {
        Tsl::CPtr<Quillon::CPdfObjRef> reference;
        Quillon::CPdfObjRef::CreateForNumber(reference, number, generation, m_document.Get());
        // The returned pointer takes hold of the reference before the local one lets go of it.
        return Value(reference.Get());
    }

    // The order of these members matters: m_values is built from this document's creator, so the
    // document must come first. As members are destroyed in reverse, the serializer at the end
    // goes before the output, parameters and documents it was given.
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    // Stands for the writer's own objects. A reference to an object in here is written with that
    // object's own number, beside those into m_document.
    Tsl::CPtr<ValueTest::CTestDocument> m_scratch = ValueTest::MakeDocument();
    CValues m_values{m_document->Creator()};
    Tsl::CPtr<Quillon::IPdfSavingParams> m_params =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    Tsl::CPtr<WriterTest::CMemoryWriteStream> m_output;
    Tsl::CPtr<CCommonFile> m_file;
};

TEST_F(Serializer, TheFiveLayoutStyles)
{
    // Without an object 2 the reference in Pages would be written as null.
    m_document->Objects().AddObject(2, m_values.Dictionary().Get());
    // A is added last on purpose: styles 0 and 1 keep the order of insertion, while styles 2 to 4
    // put it before Pages, after the leading Type.
    const Value catalog =
        m_values.Dictionary({{"Type", m_values.Name("Catalog")},
                             {"Pages", Reference(2)},
                             {"A", m_values.Array({CValues::Int(1), m_values.Name("A"), CValues::Real(2.5)})}});
    // Indexed by style. 0 puts everything on one line, 1 gives header, value and footer their own
    // lines, 2 gives each entry a line, 3 indents the entries by a tab, and 4 also spreads the
    // array over lines, one tab deeper.
    const std::string expected[] = {
        "1 0 obj <</Type/Catalog/Pages 2 0 R/A[1/A 2.5]>>endobj",
        "1 0 obj\n<</Type/Catalog/Pages 2 0 R/A[1/A 2.5]>>\nendobj",
        "1 0 obj\n<<\n/Type /Catalog\n/A [1 /A 2.5]\n/Pages 2 0 R\n>>\nendobj",
        "1 0 obj\n<<\n\t/Type /Catalog\n\t/A [1 /A 2.5]\n\t/Pages 2 0 R\n>>\nendobj",
        "1 0 obj\n<<\n\t/Type /Catalog\n\t/A \n\t[\n\t\t1\n\t\t/A\n\t\t2.5\n\t]\n\t/Pages 2 0 R\n>>\nendobj",
    };
    for (std::int32_t style = 0; style < 5; ++style)
        EXPECT_EQ(ObjectText(style, catalog.Get()), expected[style]) << "style " << style;
}

// The separator between two objects comes with the second header and not with the first footer, so
// the text begins with "1 0 obj" and ends with "endobj" and nothing after it.
TEST_F(Serializer, ObjectsFollowEachOtherByTheirStyle)
{
    const Value one = CValues::Int(1);
    for (const auto& [style, expected] :
         {std::pair{0, "1 0 obj 1 endobj 2 0 obj 1 endobj"}, std::pair{1, "1 0 obj\n1\nendobj\n2 0 obj\n1\nendobj"}}) {
        CCommonFile& file = Make(style);
        file.ResumeBetweenObjects();
        for (const std::int32_t number : {1, 2}) {
            file.WriteObjectHeader(number, 0);
            file.WriteObjectValue(one.Get());
            file.WriteObjectFooter();
        }
        EXPECT_EQ(Text(), expected) << "style " << style;
    }
}

// Every line end of the layout becomes two bytes here, those after the header and before "endobj"
// included.
TEST_F(Serializer, CrLfLineEnds)
{
    const Value dictionary = m_values.Dictionary({{"Type", m_values.Name("Catalog")}});
    EXPECT_EQ(ObjectText(COptions{3, LineEndCrLf}, dictionary.Get()),
              "1 0 obj\r\n<<\r\n\t/Type /Catalog\r\n>>\r\nendobj");
}

// Type, Length and Filter belong to the key order and lead in that order. Alpha and Zeta do not,
// and follow sorted by bytes, although Zeta was added before Alpha.
TEST_F(Serializer, KeysOfTheKeyOrderComeFirstInStylesTwoToFour)
{
    const Value dictionary = m_values.Dictionary({{"Filter", m_values.Name("F")},
                                                  {"Zeta", CValues::Int(1)},
                                                  {"Length", CValues::Int(2)},
                                                  {"Alpha", CValues::Int(3)},
                                                  {"Type", m_values.Name("T")}});
    EXPECT_EQ(ValueText(dictionary.Get(), {3}), "<<\n\t/Type /T\n\t/Length 2\n\t/Filter /F\n\t/Alpha 3\n\t/Zeta 1\n>>");
    // The compact styles do not sort at all: the keys come out as they were added.
    EXPECT_EQ(ValueText(dictionary.Get(), {1}), "<</Filter/F/Zeta 1/Length 2/Alpha 3/Type/T>>");
    EXPECT_EQ(ValueText(dictionary.Get(), {0}), "<</Filter/F/Zeta 1/Length 2/Alpha 3/Type/T>>");
}

// A dictionary of more entries than a few is sorted as a short one is: the
// keys of the key order by that order, then the others by their bytes.
TEST_F(Serializer, ALongDictionaryIsSortedAsAShortOne)
{
    std::vector<std::pair<std::string, Value>> entries;
    const char* const keys[] = {"Zeta", "Info", "Kappa", "Length", "Beta", "Type", "Mu", "S", "Alpha", "Pg",
                                "Omega", "Filter", "Eta", "K", "Delta", "P", "Gamma", "Root", "Iota", "ID"};
    // Each value is the length of its key, for instance 5 for Kappa, so a sort that moved keys
    // without their values would show in the text.
    for (const char* key : keys)
        entries.emplace_back(key, CValues::Int(static_cast<std::int64_t>(std::strlen(key))));
    // The first six are Zeta, Info, Kappa, Length, Beta and Type, a mix of keys inside and outside
    // the key order.
    std::vector<std::pair<std::string, Value>> few(entries.begin(), entries.begin() + 6);
    struct CCase {
        std::vector<std::pair<std::string, Value>>* entries;
        std::string text;
    };
    // Info shows the two groups at work: by bytes it would come after Beta, but as a key of the
    // key order it precedes it. Alpha to Zeta then follow by bytes in the long case.
    const CCase cases[] = {
        {&few, "<<\n/Type 4\n/Length 6\n/Info 4\n/Beta 4\n/Kappa 5\n/Zeta 4\n>>"},
        {&entries, "<<\n/Type 4\n/Length 6\n/Filter 6\n/S 1\n/P 1\n/Pg 2\n/K 1\n/ID 2\n/Root 4\n/Info 4\n"
                   "/Alpha 5\n/Beta 4\n/Delta 5\n/Eta 3\n/Gamma 5\n/Iota 4\n/Kappa 5\n/Mu 2\n/Omega 5\n/Zeta 4\n>>"},
    };
    for (const CCase& c : cases) {
        Tsl::CPtr<Quillon::CPdfDictionary> dictionary;
        m_document->Creator().CreateDictionary(dictionary);
        for (const auto& [key, value] : *c.entries)
            dictionary->SetAt(Tsl::CString(key.c_str()), value.Get());
        EXPECT_EQ(ValueText(dictionary.Get(), {2}), c.text);
    }
}

// Names are written as they are but for the delimiters and bytes outside
// the printable range, which are escaped, short or long.
TEST_F(Serializer, NamesOfAnyLengthAreEscapedWhereTheyMustBe)
{
    const std::string longName(200, 'n');
    struct CCase {
        std::string name;
        std::string text;
    };
    // An escape is '#' and two hexadecimal digits: the space becomes #20, '#' itself #23 and the
    // parentheses #28 and #29. '#' has to be escaped too, or a reader would take it for the start
    // of an escape. The lengths 127 and 128 show that nothing is cut or refused there.
    const CCase cases[] = {
        {"Plain", "/Plain"},
        {"A B#(C)", "/A#20B#23#28C#29"},
        {longName, "/" + longName},
        {longName + "/", "/" + longName + "#2F"},
        {std::string(127, 'x'), "/" + std::string(127, 'x')},
        {std::string(128, 'x'), "/" + std::string(128, 'x')},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(ValueText(m_values.Name(c.name).Get()), c.text);
        // As a key, on a line short enough to hold the entry.
        if (c.text.size() > 100)
            continue;
        // The same escaping must hold for keys. The space before the 1 is needed even in a compact
        // style, as the digit would otherwise become part of the name.
        const Value dictionary = m_values.Dictionary({{c.name.c_str(), CValues::Int(1)}});
        EXPECT_EQ(ValueText(dictionary.Get(), {1}), "<<" + c.text + " 1>>");
    }
}

// In style 2 a key stands at the start of its line with a space after it,
// whatever the line ends, the key's bytes or what came before: a line the
// last value filled has ended already, and no empty line follows it.
TEST_F(Serializer, EachKeyStartsALineOfItsOwnInStyleTwo)
{
    const std::string longString(130, 'x');
    // Long enough to fill a line by itself, so that the value after it has to move to the next
    // one.
    const std::string longKey(128, 'k');
    struct CCase {
        Value dictionary;
        std::int32_t lineEnd;
        std::string text;
    };
    // The long values cover both ways a line can end, by layout and by being full. After the
    // 130-byte string the line is full, yet exactly one line end stands before /B, with LF and
    // with CR LF alike.
    const CCase cases[] = {
        {m_values.Dictionary({{"A", CValues::Int(1)}, {"B", m_values.Name("N")}}), LineEndLf, "<<\n/A 1\n/B /N\n>>"},
        {m_values.Dictionary({{"A", CValues::Int(1)}, {"B", m_values.Name("N")}}), LineEndCrLf,
         "<<\r\n/A 1\r\n/B /N\r\n>>"},
        {m_values.Dictionary({{"A B", CValues::Int(1)}, {"C#", CValues::Int(2)}}), LineEndLf,
         "<<\n/A#20B 1\n/C#23 2\n>>"},
        {m_values.Dictionary({{longKey.c_str(), CValues::Int(1)}, {"A", CValues::Int(2)}}), LineEndLf,
         // A value after a full line starts the next one.
         "<<\n/A 2\n/" + longKey + " \n1\n>>"},
        // A dictionary opens on a line of its own, after the key's space.
        {m_values.Dictionary({{"D", m_values.Dictionary({{"E", CValues::Int(1)}})}, {"G", CValues::Int(2)}}), LineEndLf,
         "<<\n/D \n<<\n/E 1\n>>\n/G 2\n>>"},
        {m_values.Dictionary({{"A", m_values.Array({m_values.String(longString)})}, {"B", CValues::Int(1)}}),
         LineEndLf, "<<\n/A [(" + longString + ")]\n/B 1\n>>"},
        {m_values.Dictionary({{"A", m_values.Array({m_values.String(longString)})}, {"B", CValues::Int(1)}}),
         LineEndCrLf, "<<\r\n/A [(" + longString + ")]\r\n/B 1\r\n>>"},
    };
    for (const CCase& c : cases) {
        COptions options{2, c.lineEnd};
        std::string text = ValueText(c.dictionary.Get(), options);
        // ValueText took off the '\n' of a CR LF pair, so the '\r' left at the end goes here.
        if (c.lineEnd == LineEndCrLf && !text.empty() && text.back() == '\r')
            text.pop_back();
        EXPECT_EQ(text, c.text);
    }
}

// Styles 0 and 1 put a space just where two tokens would run together. "1/A" needs none because
// '/' starts a new token, but "/A 2" does, since "/A2" would be another name. An empty array stays
// "[]" in style 3, while an empty dictionary there still breaks between its brackets.
TEST_F(Serializer, ArraysAndEmptyContainers)
{
    const Value array = m_values.Array({CValues::Int(1), m_values.Name("A"), CValues::Int(2)});
    EXPECT_EQ(ValueText(array.Get(), {0}), "[1/A 2]");
    EXPECT_EQ(ValueText(array.Get(), {1}), "[1/A 2]");
    EXPECT_EQ(ValueText(array.Get(), {2}), "[1 /A 2]");
    EXPECT_EQ(ValueText(array.Get(), {3}), "[1 /A 2]");
    EXPECT_EQ(ValueText(m_values.Array().Get(), {3}), "[]");
    EXPECT_EQ(ValueText(m_values.Dictionary().Get(), {1}), "<<>>");
    EXPECT_EQ(ValueText(m_values.Dictionary().Get(), {3}), "<<\n>>");

    COptions options;
    options.objectStreamMode = true;
    Make(options);
    // Must follow Make, as the setting belongs to the serializer and not to the parameters. It
    // puts a space after each '[', which makes the empty inner array "[ ]", while the 4 after ']'
    // gets none.
    m_file->SetArraySpacing(true);
    m_file->WriteObjectValue(m_values.Array({m_values.Array(), CValues::Int(4)}).Get());
    // Read without ValueText, so the line end that closes a value in object stream mode is still
    // there.
    EXPECT_EQ(Text(), "[ [ ]4]\n");
}

TEST_F(Serializer, ScalarValues)
{
    struct CCase {
        Value value;
        const char* text;
    };
    // Integers keep their full 64 bits. Real numbers are written without an exponent, which PDF
    // does not allow, with nine decimals for 1/3, and lose trailing zeros and a bare point, so
    // -2.0 becomes "-2". An empty name is still a name, written as a lone '/'.
    const CCase cases[] = {
        {CValues::Null(), "null"},
        {CValues::Bool(true), "true"},
        {CValues::Bool(false), "false"},
        {CValues::Int(-42), "-42"},
        {CValues::Int(INT64_MAX), "9223372036854775807"},
        {CValues::Real(1.0 / 3.0), "0.333333333"},
        {CValues::Real(123.456), "123.456"},
        {CValues::Real(0.000001), "0.000001"},
        {CValues::Real(-2.0), "-2"},
        {m_values.Name("Name"), "/Name"},
        {m_values.Name("A B#(x)"), "/A#20B#23#28x#29"},
        {m_values.Name(""), "/"},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(ValueText(c.value.Get()), c.text);
}

// A zero byte cannot stand in a name a host makes; a name read from a file
// with "#00" is written back as it was read.
TEST_F(Serializer, ANameReadWithAZeroByteIsWrittenAsItWasRead)
{
    // The length is given because a plain C string would end at the zero byte: "Foo", the zero and
    // "Bar" make 7 bytes.
    const Tsl::CPtr<Quillon::CPdfName> name = m_values.Name(std::string_view("Foo\0Bar", 7));
    ValueTest::ExpectCheckError([&] { ValueText(name.Get()); }, Quillon::ERR_QUILLON_INVALID_FILE);
    // The mark is what turns the refusal above into an escape. It belongs to the name object, and
    // SetName further down takes it away again.
    name->MarkAsRead();
    EXPECT_EQ(ValueText(name.Get()), "/Foo#00Bar");
    // A name the host sets anew is the host's again.
    name->SetName(Tsl::CString(std::string("A\0B", 3)));
    ValueTest::ExpectCheckError([&] { ValueText(name.Get()); }, Quillon::ERR_QUILLON_INVALID_FILE);
}

TEST_F(Serializer, AdaptivePrecisionFollowsTheMagnitude)
{
    // Has to be set before ValueText, which builds the serializer that reads it.
    m_params->SetAdaptivePrecision(true);
    // Fewer decimals are kept as numbers grow: four for 0.3333, two for 123.46. A value too small
    // for the decimals it gets, such as 0.000001, becomes plain 0.
    EXPECT_EQ(ValueText(CValues::Real(1.0 / 3.0).Get()), "0.3333");
    EXPECT_EQ(ValueText(CValues::Real(123.456).Get()), "123.46");
    EXPECT_EQ(ValueText(CValues::Real(0.000001).Get()), "0");
    // Each serializer takes the mode from its own parameters.
    m_params->SetAdaptivePrecision(false);
    EXPECT_EQ(ValueText(CValues::Real(1.0 / 3.0).Get()), "0.333333333");
}

// A serializer keeps the precision its own parameters gave when another
// one, such as that of an object stream, is made while it writes.
TEST_F(Serializer, EachSerializerKeepsItsOwnPrecision)
{
    m_params->SetAdaptivePrecision(true);
    COptions options;
    options.objectStreamMode = true;
    CCommonFile& adaptive = Make(options);
    const Tsl::CPtr<WriterTest::CMemoryWriteStream> adaptiveOutput = m_output;
    const Tsl::CPtr<CCommonFile> keep(&adaptive);
    // A second set of parameters, left at its default of fixed precision, so that the two
    // serializers disagree.
    const Tsl::CPtr<Quillon::IPdfSavingParams> fixedParams =
        Tsl::CreateObject<Quillon::IPdfSavingParams>(Quillon::PdfSavingParamsClassName);
    const Tsl::CPtr<WriterTest::CMemoryWriteStream> fixedOutput = new WriterTest::CMemoryWriteStream();
    // Built after the adaptive one and used before it. If the mode were held in one place for
    // both, the adaptive serializer would now write nine decimals.
    const Tsl::CPtr<CCommonFile> fixed(new Quillon::CPdfFile(m_document.Get(), fixedParams.Get(), nullptr,
                                                             fixedOutput.Get(), nullptr, true, m_scratch.Get()));
    fixed->WriteObjectValue(CValues::Real(1.0 / 3.0).Get());
    adaptive.WriteObjectValue(CValues::Real(1.0 / 3.0).Get());
    EXPECT_EQ(fixedOutput->GetText().substr(0, 11), "0.333333333");
    EXPECT_EQ(adaptiveOutput->GetText().substr(0, 6), "0.3333");
    // Needed beside the check above, because "0.333333333" also begins with "0.3333" and would
    // pass that one.
    EXPECT_EQ(adaptiveOutput->GetText().find("0.333333333"), std::string::npos) << adaptiveOutput->GetText();
}

TEST_F(Serializer, StringsAndTheirEscapes)
{
    struct CCase {
        std::string bytes;
        bool hex;
        std::string text;
    };
    // In literal form the parentheses, the backslash and both line end characters are escaped. A
    // raw '\r' would be read back as '\n', since PDF readers treat any line end in a literal
    // string as one '\n'. Tabs and bytes above 127 are written as they are.
    const CCase cases[] = {
        {"Hi", true, "<4869>"},
        {std::string("\x00\xAB", 2), true, "<00AB>"},
        {"a\nb", false, "(a\\nb)"},
        {"a\rb", false, "(a\\rb)"},
        {"(x)\\", false, "(\\(x\\)\\\\)"},
        {"\xFF\t", false, "(\xFF\t)"},
        {"", false, "()"},
        {"", true, "<>"},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(ValueText(m_values.String(c.bytes, c.hex).Get()), c.text) << c.text;
}

TEST_F(Serializer, HexStringsOfEveryByteAndLengthAboutTheShortBound)
{
    // Strings up to the short bound are written from the stack, longer ones
    // through the encoder: both give two upper-case digits a byte.
    const std::size_t bound = CCommonFile::ShortHexStringLength;
    // One below, at and one above the bound catch a wrong comparison where the two ways of writing
    // meet. The longer ones go through the encoder for certain.
    for (const std::size_t length : {std::size_t{1}, std::size_t{39}, bound - 1, bound, bound + 1, std::size_t{256}, 3 * bound}) {
        SCOPED_TRACE(length);
        std::string bytes;
        std::string expected = "<";
        for (std::size_t i = 0; i < length; ++i) {
            // 97 is odd, so i * 97 runs through all 256 byte values before it repeats, and the
            // string of 256 bytes holds each value once. Adding the length makes the strings start
            // differently: for length 1 the byte is 1 and the text "<01>".
            const auto byte = static_cast<unsigned char>((i * 97 + length) % 256);
            bytes.push_back(static_cast<char>(byte));
            constexpr char Digits[] = "0123456789ABCDEF";
            expected.push_back(Digits[byte >> 4]);
            expected.push_back(Digits[byte & 0x0F]);
        }
        expected.push_back('>');
        EXPECT_EQ(ValueText(m_values.String(bytes, true).Get()), expected);
    }
    std::string every;
    for (int b = 0; b < 256; ++b)
        every.push_back(static_cast<char>(b));
    // Together with the tail taken below, this sends the lowest and the highest byte values
    // through the short way. Both substrings rely on the bound being at most 256.
    const std::string low = every.substr(0, bound);
    std::string text = ValueText(m_values.String(low, true).Get());
    // Two digits for each byte and the two angle brackets.
    ASSERT_EQ(text.size(), 2 * low.size() + 2);
    EXPECT_EQ(text.substr(0, 7), "<000102");
    text = ValueText(m_values.String(every.substr(256 - bound), true).Get());
    EXPECT_EQ(text.substr(text.size() - 7), "FDFEFF>");
}

TEST_F(Serializer, EncryptedStringsAreWrittenLiterally)
{
    // Adds one to each byte, so the expected cipher text can be worked out by hand: "Hi" becomes
    // "Ij".
    WriterTest::CShiftingEncryptor encryptor;
    COptions options;
    options.encryptor = &encryptor;
    // The string asks for hexadecimal form, but with an encryptor present it is written in literal
    // form.
    EXPECT_EQ(ValueText(m_values.String("Hi", true).Get(), options), "(Ij)");
    // The cipher text is escaped like any literal string.
    EXPECT_EQ(ValueText(m_values.String("'[", false).Get(), options), "(\\(\\\\)");

    // The encryptor of a save passes strings unencrypted while no object is set.
    const std::uint8_t key[] = {1, 2, 3, 4, 5};
    Quillon::CEncryptor real(key, false, 2);
    options.encryptor = &real;
    EXPECT_EQ(ValueText(m_values.String("Hi", true).Get(), options), "(Hi)");
    real.SetObject(3, 0);
    EXPECT_NE(ValueText(m_values.String("Hi", true).Get(), options), "(Hi)");
}

TEST_F(Serializer, ReferencesAreRenumberedOrWrittenAsNull)
{
    // Each reference in the array meets a different case: 2 exists, 3 exists with generation 4 and
    // is renumbered, 5 is deleted and 7 was never added.
    m_document->Objects().AddObject(2, CValues::Int(0).Get());
    m_document->Objects().AddObject(3, CValues::Int(0).Get(), 4);
    Quillon::CPdfObject* deleted = m_document->Objects().AddObject(5, CValues::Int(0).Get());
    deleted->SetDeleted(true);
    Tsl::CPtr<Quillon::CPdfObject> scratchObject(m_scratch->Objects().AddObject(50, CValues::Int(0).Get()));
    Tsl::CPtr<Quillon::CPdfObjRef> toScratch;
    Quillon::CPdfObjRef::CreateForObject(toScratch, scratchObject.Get());

    WriterTest::CRenumbering renumbering;
    // Changes the number alone. The generation stays that of the object, so 3 4 R is written as 9
    // 4 R.
    renumbering.Set(3, 9);
    COptions options;
    options.renumbering = &renumbering;
    const Value array =
        m_values.Array({Reference(2), Reference(3, 4), Reference(5), Reference(7), Value(toScratch.Get())});
    // The deleted and the absent target both give null. The last reference points into the scratch
    // document and keeps its number 50.
    EXPECT_EQ(ValueText(array.Get(), options), "[2 0 R 9 4 R null null 50 0 R]");
}

// One serializer writes references to a target again and again: each time
// as the target stands then, after an object is made for it, it is deleted,
// it takes a new number, the written set leaves it out or it moves to the
// writer's own objects.
TEST_F(Serializer, AReferenceWrittenAgainFollowsItsTarget)
{
    Quillon::CPdfObject* two = m_document->Objects().AddObject(2, CValues::Int(0).Get());
    WriterTest::CRenumbering renumbering;
    COptions options;
    options.renumbering = &renumbering;
    options.objectStreamMode = true;
    CCommonFile& file = Make(options);
    // Returns what this one call added, without its line end, because the serializer and its
    // output stay the same throughout. Making a new serializer for each step would hide anything
    // it remembers about earlier references.
    const auto write = [&](std::initializer_list<Value> references) {
        const std::size_t before = Text().size();
        file.WriteObjectValue(m_values.Array(references).Get());
        std::string text = Text().substr(before);
        text.pop_back();
        return text;
    };
    EXPECT_EQ(write({Reference(2), Reference(7), Reference(2)}), "[2 0 R null 2 0 R]");
    // Object 7 was written as null a moment ago, so a serializer that kept that answer would fail
    // the next line.
    m_document->Objects().AddObject(7, CValues::Int(0).Get());
    EXPECT_EQ(write({Reference(7), Reference(2)}), "[7 0 R 2 0 R]");
    renumbering.Set(2, 12);
    EXPECT_EQ(write({Reference(2), Reference(7)}), "[12 0 R 7 0 R]");
    // Deletion outweighs renumbering: 2 is still mapped to 12, yet null is written.
    two->SetDeleted(true);
    EXPECT_EQ(write({Reference(2), Reference(7)}), "[null 7 0 R]");
    two->SetDeleted(false);
    // Holds the unique id of object 2 and nothing else, so 7 turns to null although it exists.
    // Passing nullptr afterwards lifts the restriction again.
    Quillon::CObjectIdSet written;
    written.Add(two->GetUniqueId());
    file.SetWrittenObjects(&written);
    EXPECT_EQ(write({Reference(2), Reference(7)}), "[12 0 R null]");
    file.SetWrittenObjects(nullptr);
    // Many targets in turn, each written twice.
    std::string expected = "[";
    std::vector<Value> many;
    // Forty targets and eighty references, enough for a serializer that remembers a limited number
    // of targets to have to replace some. None of them is renumbered, so each keeps its own
    // number.
    for (std::int32_t number = 20; number < 60; ++number) {
        m_document->Objects().AddObject(number, CValues::Int(0).Get());
        many.push_back(Reference(number));
        many.push_back(Reference(number));
        const std::string text = std::to_string(number) + " 0 R";
        expected += (number == 20 ? "" : " ") + text + " " + text;
    }
    Tsl::CPtr<Quillon::CPdfArray> array = m_values.Array();
    for (const Value& reference : many)
        array->Add(reference.Get());
    const std::size_t before = Text().size();
    file.WriteObjectValue(array.Get());
    // Full lines break where a space would go.
    std::string text;
    // Undoes the line breaks so that the text can be compared as one line. A '\n' that took the
    // place of a space becomes a space, and one that follows a space is dropped. The first
    // character is '[', so text is never empty when back() is called.
    for (const char c : Text().substr(before)) {
        if (c != '\n')
            text += c;
        else if (text.back() != ' ')
            text += ' ';
    }
    // The line end that closes the value was also turned into a space, hence the one after the
    // bracket.
    EXPECT_EQ(text, expected + "] ");
}

TEST_F(Serializer, LongLinesBreakWhereASpaceWouldGo)
{
    m_params->SetLineLength(80);
    Tsl::CPtr<Quillon::CPdfArray> array = m_values.Array();
    for (int i = 0; i < 100; ++i)
        array->Add(CValues::Int(1000 + i).Get());
    const std::string text = ValueText(array.Get(), {3});
    std::istringstream lines(text);
    std::string line;
    int count = 0;
    while (std::getline(lines, line)) {
        ++count;
        // A line may run past the limit by the number that reaches it, and each number here has
        // four digits.
        EXPECT_LE(line.size(), 80u + 4u) << line;
        // A break replaces the space and does not come before it, so no line starts with one.
        EXPECT_NE(line.front(), ' ');
    }
    // One hundred numbers of four digits with their separators come to about 500 bytes, which
    // needs at least six lines of 84.
    EXPECT_GT(count, 5);
    EXPECT_EQ(text.find("  "), std::string::npos);
    // A string is never split, whatever its length.
    const std::string longBytes(200, 'x');
    // The limit of 80 still holds for this serializer, as the parameters are the same ones.
    EXPECT_EQ(ValueText(m_values.String(longBytes).Get(), {3}), "(" + longBytes + ")");
}

TEST_F(Serializer, HeaderLines)
{
    Make(3).WriteHeader(1, 4);
    // The second line is a comment of four bytes above 127, the customary sign to other programs
    // that the file holds binary data.
    EXPECT_EQ(Text(), "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n");
    // Objects can follow the header directly, without a call of ResumeBetweenObjects.
    EXPECT_EQ(m_file->GetState(), CCommonFile::StateBetweenObjects);
    COptions fdf;
    fdf.fdf = true;
    fdf.lineEnd = LineEndCrLf;
    Make(fdf).WriteHeader(1, 2);
    EXPECT_EQ(Text(), "%FDF-1.2\r\n%\xE2\xE3\xCF\xD3\r\n");
    Make(3).WriteHeader(2, 0);
    EXPECT_EQ(Text(), "%PDF-2.0\n%\xE2\xE3\xCF\xD3\n");
    // Versions just outside the accepted ones are refused: 2.1, 1.8, a negative minor version and
    // major version 0. The names are captured by copies of their own because C++17 does not let a
    // lambda capture structured bindings directly.
    for (const auto& [major, minor] : {std::pair{2, 1}, std::pair{1, 8}, std::pair{1, -1}, std::pair{0, 7}})
        ErrorTest::ExpectInternalError([&, major = major, minor = minor] { Make(3).WriteHeader(major, minor); });
    Make(3).WriteHeader(1, 7);
    // The header may be written once. After it the serializer stands between objects, where
    // another header is refused.
    ErrorTest::ExpectInternalError([&] { m_file->WriteHeader(1, 7); });
}

TEST_F(Serializer, StreamFrames)
{
    // The dictionary is written as given: Length stays 3 even in the case with no data, so keeping
    // it right is up to the caller.
    const Value dictionary = m_values.Dictionary({{"Length", CValues::Int(3)}});
    // The line end before "endstream" appears when there is data and is left out when there is
    // none. In style 0 the line ends around the data remain although everything else shares one
    // line, since PDF requires one after the keyword "stream".
    for (const auto& [style, data, expected] :
         {std::tuple{3, "", "1 0 obj\n<<\n\t/Length 3\n>>\nstream\nendstream\nendobj"},
          std::tuple{3, "abc", "1 0 obj\n<<\n\t/Length 3\n>>\nstream\nabc\nendstream\nendobj"},
          std::tuple{0, "abc", "1 0 obj <</Length 3>>stream\nabc\nendstream endobj"}}) {
        CCommonFile& file = Make(style);
        file.ResumeBetweenObjects();
        file.WriteObjectHeader(1, 0);
        WriterTest::CTextStreamData stream(data);
        // Takes the place of WriteObjectValue between header and footer, and returns the position
        // reached after "endstream".
        const std::int64_t end = file.WriteDictionaryAndStream(dictionary->AsDictionary(), stream);
        EXPECT_EQ(end, static_cast<std::int64_t>(Text().size()));
        file.WriteObjectFooter();
        EXPECT_EQ(Text(), expected);
    }
}

TEST_F(Serializer, StreamDataIsCopiedInChunks)
{
    const std::string data(10000, 'z');
    CCommonFile& file = Make(3);
    file.ResumeBetweenObjects();
    file.WriteObjectHeader(1, 0);
    WriterTest::CTextStreamData stream(data);
    file.WriteDictionaryAndStream(m_values.Dictionary()->AsDictionary(), stream);
    // The data passes through in pieces of 4096 bytes: 4096 + 4096 + 1808 = 10000. The last read
    // asks for just what is left.
    EXPECT_EQ(stream.GetReads(), (std::vector<std::int32_t>{4096, 4096, 1808}));
    EXPECT_NE(Text().find("stream\n" + data + "\nendstream"), std::string::npos);
}

TEST_F(Serializer, StreamDataOfAnObject)
{
    Tsl::CMemoryFile file(std::vector<unsigned char>{'q', ' ', 'Q'});
    Quillon::CPdfObject* object = m_document->Objects().AddObject(1, m_values.Dictionary().Get());
    // The stream takes 3 bytes of the memory file from offset 0. Its dictionary is empty, and the
    // output shows that no Length is added to it.
    Quillon::IPdfObjectStream* stream = object->CreateStream(&file, 0, 3);
    CCommonFile& serializer = Make(1);
    serializer.ResumeBetweenObjects();
    serializer.WriteObjectHeader(1, 0);
    serializer.WriteDictionaryAndStream(object->GetValue()->AsDictionary(), *stream);
    serializer.WriteObjectFooter();
    EXPECT_EQ(Text(), "1 0 obj\n<<>>\nstream\nq Q\nendstream\nendobj");
}

TEST_F(Serializer, StatesAreChecked)
{
    const Value one = CValues::Int(1);
    CCommonFile& file = Make(3);
    // A new serializer stands in neither place where a header may come, so even a valid number is
    // refused.
    ErrorTest::ExpectInternalError([&] { file.WriteObjectHeader(1, 0); });
    file.ResumeBetweenObjects();
    ErrorTest::ExpectInternalError([&] { file.WriteObjectValue(one.Get()); });
    ErrorTest::ExpectInternalError([&] { file.WriteObjectFooter(); });
    // The state is right here, so these two fail for their arguments: object numbers start at 1
    // and generations at 0.
    ErrorTest::ExpectInternalError([&] { file.WriteObjectHeader(0, 0); });
    ErrorTest::ExpectInternalError([&] { file.WriteObjectHeader(1, -1); });
    file.WriteObjectHeader(1, 0);
    ErrorTest::ExpectInternalError([&] { file.WriteStartXref(0); });
    ErrorTest::ExpectInternalError([&] { file.WriteXrefTable(); });
    file.WriteObjectValue(one.Get());
    EXPECT_EQ(file.GetState(), CCommonFile::StateAfterValue);
    file.WriteObjectFooter();
    EXPECT_EQ(file.GetState(), CCommonFile::StateBetweenObjects);
    // An offset of -1 leaves out "startxref" and its number, and just the end-of-file mark is
    // written.
    file.WriteStartXref(-1);
    EXPECT_EQ(file.GetState(), CCommonFile::StateAfterEndOfFile);
    // A new revision starts on a line of its own.
    file.WriteObjectHeader(2, 0);
    // The whole text also proves that none of the refused calls above wrote anything or moved the
    // state.
    EXPECT_EQ(Text(), "1 0 obj\n1\nendobj\n%%EOF\n2 0 obj\n");
    // Object 2 is still open at this point.
    ErrorTest::ExpectInternalError([&] { file.Seek(0, 0); });
    ErrorTest::ExpectInternalError([&] { file.Write(nullptr, 1); });
}

TEST_F(Serializer, TheSavingParametersAreCheckedWhenTheSerializerIsBuilt)
{
    m_params->SetLineEnd(2);
    m_output = new WriterTest::CMemoryWriteStream();
    // The constructor is what must throw. Should it not, the pointer takes the object so that the
    // failing test does not leak it.
    ErrorTest::ExpectInternalError([&] {
        Quillon::CPdfFile* file = new Quillon::CPdfFile(m_document.Get(), m_params.Get(), nullptr, m_output.Get(),
                                                        nullptr, false, m_scratch.Get());
        Tsl::CPtr<CCommonFile> held(file);
    });
    // A layout style is only checked where it decides something.
    COptions options;
    // One past the last style. The constructor lets it pass, and the header throws because it
    // needs the style to choose what follows "obj".
    options.style = 5;
    CCommonFile& file = Make(options);
    file.ResumeBetweenObjects();
    ErrorTest::ExpectInternalError([&] { file.WriteObjectHeader(1, 0); });
}

TEST_F(Serializer, CrossReferenceRows)
{
    Make(3);
    m_file->ResumeBetweenObjects();
    EXPECT_EQ(m_file->WriteXrefTable(), 0);
    m_file->WriteXrefSubsection(0, 2);
    // Entry 0 heads the list of free entries, by the PDF rules with generation 65535.
    m_file->WriteXrefEntry(0, 65535, false);
    m_file->WriteXrefEntry(17, 0, true);
    // Each row takes exactly 20 bytes, as readers find an entry by multiplying: 10 digits, a
    // space, 5 digits, a space, the letter and a two-byte end. With LF the end is a space and
    // '\n', with CR LF the pair itself.
    EXPECT_EQ(Text(), "xref\n0 2\n0000000000 65535 f \n0000000017 00000 n \n");

    Make(COptions{3, LineEndCrLf});
    // The largest offset and generation that fit their 10 and 5 digits. One more of either would
    // need another digit and break the row size, so it is refused below.
    m_file->WriteXrefEntry(9999999999, 99999, true);
    EXPECT_EQ(Text(), "9999999999 99999 n\r\n");
    ErrorTest::ExpectInternalError([&] { m_file->WriteXrefEntry(10000000000, 0, true); });
    ErrorTest::ExpectInternalError([&] { m_file->WriteXrefEntry(1, 100000, true); });
    ErrorTest::ExpectInternalError([&] { m_file->WriteXrefEntry(-1, 0, true); });
}

TEST_F(Serializer, TrailersAndTheEndOfARevision)
{
    // Both objects must be there, or Root and Info would be written as null.
    m_document->Objects().AddObject(1, m_values.Dictionary().Get());
    m_document->Objects().AddObject(2, m_values.Dictionary().Get());
    const Value id = m_values.Array({m_values.String("ab", true), m_values.String("ab", true)});
    Make(3);
    m_file->ResumeBetweenObjects();
    const std::int64_t start =
        m_file->WriteTrailer(3, Reference(1).Get(), Reference(2).Get(), id.Get(), nullptr, 100, false);
    // Eight is the length of "trailer\n", so without a placeholder the call returns where the
    // dictionary starts.
    EXPECT_EQ(start, 8);
    m_file->WriteStartXref(1234);
    EXPECT_EQ(Text(), "trailer\n<<\n\t/Size 3\n\t/Prev 100\n\t/ID [<6162><6162>]\n\t/Root 1 0 R\n\t/Info 2 0 "
                      "R\n>>\nstartxref\n1234\n%%EOF");

    Make(1);
    m_file->ResumeBetweenObjects();
    // A null argument or a previous offset of -1 leaves its entry out, so Size and Root are all
    // that is left here.
    m_file->WriteTrailer(3, Reference(1).Get(), nullptr, nullptr, nullptr, -1, false);
    m_file->WriteStartXref(-1);
    EXPECT_EQ(Text(), "trailer<</Size 3/Root 1 0 R>>\n%%EOF");

    ErrorTest::ExpectInternalError([&] { m_file->WriteTrailer(0, nullptr, nullptr, nullptr, nullptr, -1, false); });
    ErrorTest::ExpectInternalError([&] { m_file->WriteTrailer(1, nullptr, nullptr, nullptr, nullptr, 0, false); });
}

TEST_F(Serializer, APreviousOffsetPlaceholderIsWrittenOverLater)
{
    Make(3);
    m_file->ResumeBetweenObjects();
    // With the last argument true, Prev is written with ten digits that stand for a number not
    // known yet, and the call returns the offset of the first one instead of the start of the
    // dictionary.
    const std::int64_t digits = m_file->WriteTrailer(4, nullptr, nullptr, nullptr, nullptr, -1, true);
    EXPECT_EQ(Text().substr(static_cast<std::size_t>(digits), 10), "1111111111");
    const std::int64_t end = m_file->GetPosition();
    m_file->Seek(digits, false);
    // The number is filled up with spaces to all ten places, here 4 digits and 6 spaces. Anything
    // shorter would leave old digits standing behind it and change the number.
    m_file->WritePaddedNumber(1234);
    EXPECT_EQ(Text(), "trailer\n<<\n\t/Size 4\n\t/Prev 1234      \n>>");
    EXPECT_EQ(m_file->GetPosition(), digits + 10);
    // Goes back to the end, so that later output does not run over the trailer. After this seek
    // WriteLineEnd adds nothing, and the length stays as it was.
    m_file->Seek(end, true);
    m_file->WriteLineEnd(false);
    EXPECT_EQ(static_cast<std::int64_t>(Text().size()), end);
    // Eleven digits do not fit the ten places and would overwrite what follows.
    ErrorTest::ExpectInternalError([&] { m_file->WritePaddedNumber(12345678901); });
    ErrorTest::ExpectInternalError([&] { m_file->Seek(-1, true); });
}

TEST_F(Serializer, ReservedRoomStandsAtTheStartOfALine)
{
    Make(3);
    m_file->ResumeBetweenObjects();
    m_file->WriteXrefTable();
    // Room for two rows of 20 bytes, which gives the 40 spaces below.
    m_file->WriteSpaces(2 * CCommonFile::XrefEntrySize, true);
    // The trailer follows the room without an empty line.
    m_file->WriteTrailer(1, nullptr, nullptr, nullptr, nullptr, -1, false);
    EXPECT_EQ(Text(), "xref\n" + std::string(40, ' ') + "trailer\n<<\n\t/Size 1\n>>");
    ErrorTest::ExpectInternalError([&] { m_file->WriteSpaces(0, false); });
}

TEST_F(Serializer, SignatureDictionariesLeaveGapsForTheSigner)
{
    const std::string zeros(8192, '\0');
    // Contents and ByteRange stand in the middle on purpose. The serializer moves both behind the
    // other entries, whatever order they were given in.
    Tsl::CPtr<Quillon::CPdfDictionary> signature = m_values.Dictionary(
        {{"Type", m_values.Name("Sig")},
         {"Contents", m_values.String(zeros)},
         {"ByteRange", m_values.Array({CValues::Int(0), CValues::Int(0), CValues::Int(0), CValues::Int(0)})},
         {"Filter", m_values.Name("Adobe.PPKLite")}});
    signature->SetWriteAsSignature(true);
    WriterTest::CShiftingEncryptor encryptor;
    COptions options;
    // Present to show that Contents escapes it: with every byte shifted by one, the zeros would
    // come out as "01".
    options.encryptor = &encryptor;
    const std::string text = ObjectText(options, signature.Get());

    // Two pairs of offsets: the start and end of the digits of Contents, then the start and end of
    // the room inside the ByteRange brackets.
    const Tsl::CArray<std::int64_t>& positions = m_file->GetSignaturePositions();
    ASSERT_EQ(positions.GetSize(), 4u);
    const std::size_t contents = text.find("/Contents <");
    ASSERT_NE(contents, std::string::npos);
    // "/Contents <" has 11 characters, so the first offset is that of the first digit. The 8192
    // bytes make 16384 digits, and the second offset is that of the closing '>'.
    EXPECT_EQ(positions[0], static_cast<std::int64_t>(contents + 11));
    EXPECT_EQ(positions[1], positions[0] + 16384);
    EXPECT_EQ(text[static_cast<std::size_t>(positions[1])], '>');
    // Contents is hexadecimal and unencrypted: zero bytes stay zero digits.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(positions[0]), 16384), std::string(16384, '0'));
    EXPECT_EQ(positions[3] - positions[2], 40);
    // Starts one byte early and takes 42, to include both brackets around the 40 spaces.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(positions[2] - 1), 42), "[" + std::string(40, ' ') + "]");
    EXPECT_EQ(text.substr(0, contents), "1 0 obj\n<<\n\t/Type /Sig\n\t/Filter /Adobe.PPKLite\n\t");
    // ByteRange is the last entry, so just the closing of the dictionary and of the object
    // follows.
    EXPECT_EQ(text.substr(static_cast<std::size_t>(positions[3])), "]\n>>\nendobj");

    // The dictionary's ByteRange now holds the four offsets.
    Quillon::CPdfArray* range = signature->Lookup("ByteRange")->AsArray();
    ASSERT_EQ(range->GetSize(), 4);
    for (std::int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(range->GetAt(i)->AsInt()->GetValue(), positions[static_cast<std::size_t>(i)]);
}

// Keeps only what is written after the last seek, so that an output far
// beyond 2 GiB costs nothing.
class CFarWriteStream final : public Image::IWriteStream {
public:
    void Write(const void* buffer, std::int64_t count) override
    {
        m_text.append(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    }
    bool CanSeek() const override { return true; }
    // Takes the offset at its word and reports it as the new position, which lets the serializer
    // count from there without any data before it.
    std::int64_t Seek(std::int64_t offset, int) override
    {
        m_text.clear();
        return offset;
    }
    const std::string& Text() const { return m_text; }

private:
    // Private, so that an instance cannot stand on the stack and has to be held by a counted
    // pointer.
    ~CFarWriteStream() override = default;
    std::string m_text;
};

TEST_F(Serializer, ASignatureWhoseGapsLieBeyondTwoGibibytesIsRefusedBeforeTheyAreWritten)
{
    struct CCase {
        std::int64_t start;
        bool refused;
    };
    // The signer gets the offsets as 32-bit numbers; the dictionary takes
    // about 100 bytes beyond its Contents.
    const std::int64_t last = CCommonFile::MaxSignatureOffset;
    // Contents takes 128 digits here, so with the other 100 bytes the dictionary ends some 230
    // bytes after its start. That fits 400 below the limit but not 150 below it. The last case
    // lies beyond 32 bits altogether, where a shortened offset would look small.
    const CCase cases[] = {{last - 400, false}, {last - 150, true}, {last - 40, true}, {last + 1, true},
                           {std::int64_t{1} << 33, true}};
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.start);
        Tsl::CPtr<Quillon::CPdfDictionary> signature = m_values.Dictionary(
            {{"Type", m_values.Name("Sig")},
             {"Contents", m_values.String(std::string(64, '\0'))},
             {"ByteRange", m_values.Array({CValues::Int(0), CValues::Int(0), CValues::Int(0), CValues::Int(0)})}});
        signature->SetWriteAsSignature(true);
        Tsl::CPtr<CFarWriteStream> output(new CFarWriteStream());
        m_params->SetLayoutLevel(1);
        Tsl::CPtr<CCommonFile> file(new Quillon::CPdfFile(m_document.Get(), m_params.Get(), nullptr, output.Get(),
                                                          nullptr, false, m_scratch.Get()));
        // Moves the serializer's position to the start of the case before anything is written.
        file->Seek(c.start, true);
        file->ResumeBetweenObjects();
        file->WriteObjectHeader(1, 0);
        // Stays empty if nothing is thrown, which is what the accepted case expects.
        std::string error;
        try {
            file->WriteObjectValue(signature.Get());
        } catch (Tsl::CException* e) {
            Tsl::CExceptionHolder holder(e);
            // The exception is caught by its base class, so its kind has to be asked for. Any
            // other kind gives a text that matches neither expectation and fails the test.
            auto* check = dynamic_cast<Tsl::CCheckException*>(e);
            error = check ? check->GetError().GetId() : "another kind of error";
        }
        if (!c.refused) {
            EXPECT_EQ(error, "");
            ASSERT_EQ(file->GetSignaturePositions().GetSize(), 4u);
            EXPECT_LE(file->GetSignaturePositions()[3], last);
            continue;
        }
        EXPECT_EQ(error, "ERR_QUILLON_FEATURE_NOT_IMPLEMENTED");
        // No gap was left for a signer, and the dictionary's ByteRange is as it was.
        EXPECT_EQ(output->Text().find("/ByteRange"), std::string::npos) << output->Text();
        EXPECT_TRUE(file->GetSignaturePositions().IsEmpty());
        // The third number is still the 0 it was made with. A refused save must not leave offsets
        // behind in the document.
        EXPECT_EQ(signature->Lookup("ByteRange")->AsArray()->GetAt(2)->AsInt()->GetValue(), 0);
    }
}

TEST_F(Serializer, KeepingAnObjectUncompressedDoesNotMakeItASignature)
{
    Tsl::CPtr<Quillon::CPdfDictionary> dictionary = m_values.Dictionary({{"Type", m_values.Name("Annot")}});
    dictionary->SetKeepUncompressed(true);
    EXPECT_EQ(ObjectText(1, dictionary.Get()), "1 0 obj\n<</Type/Annot>>\nendobj");
    EXPECT_TRUE(m_file->GetSignaturePositions().IsEmpty());

    // A dictionary marked as a signature must have what the signer fills.
    Tsl::CPtr<Quillon::CPdfDictionary> incomplete = m_values.Dictionary({{"Contents", m_values.String("x")}});
    incomplete->SetWriteAsSignature(true);
    ErrorTest::ExpectInternalError([&] { ObjectText(1, incomplete.Get()); });
}

// A tiny complete file: header, a catalog, a page tree with one page, its
// content stream, an information dictionary with strings and names that need
// escapes, a classic cross-reference table and the trailer.
void WriteSmallFile(CCommonFile& file, CValues& values, ValueTest::CTestDocument& document)
{
    const std::string content = "BT /F1 12 Tf 72 712 Td (Hello) Tj ET\n";
    // References are made by number before their targets exist. That works as long as the objects
    // are in the document before the first value is written.
    auto reference = [&](std::int32_t number) {
        Tsl::CPtr<Quillon::CPdfObjRef> ref;
        Quillon::CPdfObjRef::CreateForNumber(ref, number, 0, &document);
        return Value(ref.Get());
    };
    // The place in this list decides the object number: the first is 1, the stream dictionary 4,
    // the information dictionary 5 and the font 6. The references above and below use these
    // numbers, so a new object belongs at the end.
    std::vector<Value> objects = {
        values.Dictionary({{"Type", values.Name("Catalog")}, {"Pages", reference(2)}}),
        values.Dictionary(
            {{"Type", values.Name("Pages")}, {"Kids", values.Array({reference(3)})}, {"Count", CValues::Int(1)}}),
        values.Dictionary(
            {{"Type", values.Name("Page")},
             {"Parent", reference(2)},
             {"MediaBox", values.Array({CValues::Int(0), CValues::Int(0), CValues::Real(612.5), CValues::Int(792)})},
             {"Resources", values.Dictionary({{"Font", values.Dictionary({{"F1", reference(6)}})}})},
             {"Contents", reference(4)}}),
        values.Dictionary({{"Length", CValues::Int(static_cast<std::int64_t>(content.size()))}}),
        values.Dictionary({{"Title", values.String("A (title) \\ with\nescapes")},
                           {"Subject", values.String("\xFE\xFF\x00H\x00i", true)},
                           {"Keywords", values.Name("Odd name #1 (x)")}}),
        values.Dictionary(
            {{"Type", values.Name("Font")}, {"Subtype", values.Name("Type1")}, {"BaseFont", values.Name("Helvetica")}}),
    };
    for (std::size_t i = 0; i < objects.size(); ++i)
        document.Objects().AddObject(static_cast<std::int32_t>(i + 1), objects[i].Get());

    file.WriteHeader(1, 4);
    std::vector<std::int64_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        const auto number = static_cast<std::int32_t>(i + 1);
        // The returned offset goes into the cross-reference row of the same object, so the rows
        // must later be written in this order.
        offsets.push_back(file.WriteObjectHeader(number, 0));
        if (number == 4) {
            WriterTest::CTextStreamData data(content);
            file.WriteDictionaryAndStream(objects[i]->AsDictionary(), data);
        } else {
            file.WriteObjectValue(objects[i].Get());
        }
        file.WriteObjectFooter();
    }
    const std::int64_t xref = file.WriteXrefTable();
    // One row more than there are objects, for the free entry 0: six objects give seven rows. Size
    // in the trailer is the same number.
    file.WriteXrefSubsection(0, static_cast<std::int32_t>(objects.size() + 1));
    file.WriteXrefEntry(0, 65535, false);
    for (const std::int64_t offset : offsets)
        file.WriteXrefEntry(offset, 0, true);
    const Value id = values.Array({values.String("0123456789abcdef", true), values.String("0123456789abcdef", true)});
    file.WriteTrailer(static_cast<std::int32_t>(objects.size() + 1), reference(1).Get(), reference(5).Get(), id.Get(),
                      nullptr, -1, false);
    // Takes the offset at which "xref" starts, which is where a reader begins.
    file.WriteStartXref(xref);
}

TEST_F(Serializer, FilesItWritesPassQpdfCheck)
{
    for (const auto& [style, lineEnd] :
         {std::pair{0, LineEndLf}, std::pair{1, LineEndCrLf}, std::pair{3, LineEndLf}, std::pair{4, LineEndCrLf}}) {
        // Each round adds objects 1 to 6, so it needs an empty document. The fixture's m_values
        // was made from the first document's creator, hence the values made here from the new one.
        m_document = ValueTest::MakeDocument();
        CValues values(m_document->Creator());
        CCommonFile& file = Make(COptions{style, lineEnd});
        WriteSmallFile(file, values, *m_document);

        const std::string path = ::testing::TempDir() + "quillon-serializer-" + std::to_string(style) + ".pdf";
        {
            std::ofstream out(path, std::ios::binary);
            out << Text();
        }
        // Needs qpdf on the search path. Its error output is joined to the normal one, as the
        // checks below look for warnings too.
        const StreamTest::Bytes output = StreamTest::RunCommand("qpdf --check '" + path + "' 2>&1");
        const std::string report = StreamTest::ToText(output);
        EXPECT_NE(report.find("No syntax or stream encoding errors found"), std::string::npos) << report;
        EXPECT_EQ(report.find("WARNING"), std::string::npos) << report;
        std::remove(path.c_str());
    }
}

} // namespace
