// The quick scan of an object's text for its references agrees with the scan
// over the lexer wherever it answers, and leaves every other text to it.
#include "Documents/PdfDocumentImpl.h"
#include "LexemeText.h"
#include "Objects/ObjectIdSet.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "PdfTextBuilder.h"
#include "SaveTestSupport.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Syntax/PdfLexeme.h"
#include "Syntax/PdfLexemeStack.h"
#include "Syntax/PdfQuickObjectReader.h"
#include "Syntax/PdfQuickReferenceScanner.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Typified.FileTrailerDict.h"
#include "Typified/TypifiedItem.h"
#include "ValueTestSupport.h"
#include "Writer/PdfStoredDocument.h"

#include <cmath>
#include <cstdio>
#include <gtest/gtest.h>
#include <set>
#include <string>
#include <vector>

using namespace Quillon;

namespace {

// The object number in the header of the texts made here. The quick scan is passed the number and
// generation it should find, so the texts and those arguments have to agree on it.
constexpr std::int32_t Number = 7;

// The object's text as a file holds it.
std::string ObjectText(const std::string& value)
{
    return std::to_string(Number) + " 0 obj " + value + " endobj\n";
}

// Turns a scan into one comparable string, so that a failed comparison prints both reference
// lists. "[1 0 R 2 0 R]" gives "value: 1 0 R 2 0 R". The leading word keeps an object with a value
// but no references apart from one without a value.
std::string Describe(const CPdfReferenceScan& scan)
{
    std::string text = scan.hasValue ? "value:" : "none:";
    for (const auto& [number, generation] : scan.references)
        text += " " + std::to_string(number) + " " + std::to_string(generation) + " R";
    return text;
}

// The scan over the lexer, past the header as the object's locator reads it;
// false when it leaves the object to a load.
bool LexerScan(CDocument* document, const std::string& text, CPdfReferenceScan& scan)
{
    const Tsl::CPtr<CPdfSyntaxParser> lexer = QuillonTest::MakeLexer(text, 512);
    // Drops "7", "0" and "obj". This must happen before the supplier is set over the lexer, so
    // that the parser's first lexeme is the start of the value.
    for (int i = 0; i < 3; ++i)
        lexer->GetNextLexeme();
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    // Peek leaves the lexeme in the supplier, so the parser below still gets it as its first.
    const CPdfLexeme* next = supplier.Peek(1);
    if (next && next->m_kind == LK_Command && next->GetCommand() == KW_endobj)
        return false;
    CGeneralObjectsParser parser(document, &supplier);
    return parser.ScanObject(scan);
}

struct TScanCase {
    const char* name;
    std::string value;
    // Whether the quick scan answers; when it does, as the lexer's scan.
    bool quick;
};

const std::vector<TScanCase>& ScanCases()
{
    // Made once and walked by two tests: the first takes every case, the second those marked
    // quick. Several cases come in pairs on either side of a limit: generation 65535 is answered
    // and 70000 is not; object number 2147483647 is answered and 2147483648 is not. The same
    // 2147483648 is accepted where a key follows it, since there it is a plain integer and names
    // no object.
    static const std::vector<TScanCase> cases = {
        {"a plain dictionary", "<</Type /Page /Parent 2 0 R /Contents [4 0 R 5 0 R] /Rotate 90>>", true},
        {"nested arrays and dictionaries", "<</A [[1 0 R] [<</B 2 0 R /C [3 0 R << >> []]>>]] /D <</E <</F 4 1 R>>>>>>",
         true},
        {"a lone reference", "12 3 R", true},
        {"numbers around references", "[1 2 3 0 R 4 -5 6.5 .5 -.25 +7 8 0 R 9]", true},
        {"signed numbers before R", "[+1 0 R -0 0 R 2 0 R]", true},
        {"a sign in the generation", "[+1 -0 R]", false},
        {"a generation past 16 bits", "[1 70000 R]", false},
        {"the largest generation", "[1 65535 R]", true},
        {"an object number past 31 bits", "[2147483648 0 R]", false},
        {"the largest object number", "[2147483647 0 R]", true},
        {"R glued to a word", "[1 0 Rx 2 0 R]", false},
        {"R before a delimiter", "[1 0 R/Name 2 0 R(s)3 0 R]", true},
        {"line ends and tabs in a reference", "[1\r\n0\tR 2\f0\nR]", true},
        {"a comment between the parts", "[1 % note\n0 R]", false},
        {"comments between values", "<</A 1 0 R % a comment ]>> 9 0 R\n/B 2 0 R>>", true},
        {"a comment at the end of a line with CR", "[1 0 R %c\r2 0 R]", true},
        {"names with escapes", "<</A#42 1 0 R /#41 2 0 R /C#2F 3 0 R /D#zz 4 0 R /E# 5 0 R>>", true},
        {"a key written two ways", "<</AB 1 0 R /A#42 2 0 R>>", false},
        {"a key given twice", "<</A 1 0 R /A 2 0 R>>", false},
        {"a zero byte in a key", "<</A#00 1 0 R>>", false},
        {"a zero byte in a name value", "[/A#00B 1 0 R]", false},
        {"strings with escaped and nested parentheses",
         "[(a \\) 9 0 R) (b (c (d) 9 0 R) e) (\\\\) 1 0 R (\\(()) 2 0 R]", true},
        {"strings with line ends and octal escapes", "[(x\\\r\ny\\101\\12) 1 0 R (\r\n) 2 0 R]", true},
        {"hex strings", "[<41 42 4> 1 0 R <> 2 0 R <\n0a\tFF\n> 3 0 R]", true},
        {"a comment in a hex string", "[<41%c\n42> 1 0 R]", false},
        {"a bad hex digit", "[<4G> 1 0 R]", false},
        {"a skipped key", "<</Pg 1 0 R /Kids [2 0 R] /K <</Pg [3 0 R] /Obj 4 0 R>>>>", true},
        {"booleans and null", "[true 1 0 R false null 2 0 R]", true},
        {"a keyword in an array", "[1 0 R R 2 0 R]", false},
        {"a keyword in a value", "<</A endobj /B 1 0 R>>", false},
        {"an unknown word", "[abc 1 0 R]", false},
        {"an unbalanced dictionary", "<</A 1 0 R", false},
        {"a dictionary closing an array", "[1 0 R>>", false},
        {"an array closing a dictionary", "<</A [1 0 R>>]", false},
        {"a key without a value", "<</A 1 0 R /B>>", false},
        {"a value in key position", "<</A 1 0 R 5 /B 2 0 R>>", false},
        {"a stray parenthesis", "[1 0 R ) 2 0 R]", false},
        {"a single >", "[1 0 R > 2 0 R]", false},
        {"an unterminated string", "[1 0 R (abc", false},
        {"braces", "[{1 0 R}]", false},
        {"an exponent", "[1e5 1 0 R]", false},
        {"a sign inside a number", "[1-2 1 0 R]", false},
        {"a lone sign", "[- 0 R]", false},
        {"a point alone", "[. 1 0 R]", false},
        {"a long real", "[12345678901.5 1 0 R]", false},
        {"an empty object", "", false},
        {"a plain number", "42", true},
        {"a name", "/Name", true},
        {"a stream dictionary", "<</Length 3 0 R /Filter /FlateDecode>> stream\nxyz\nendstream", true},
        // Flat dictionaries: names, unsigned integers, references and arrays
        // of them.
        {"a flat structure element", "<< /Type /StructElem /S /P /P 4 0 R /Pg 10 0 R /K 0 >>", true},
        {"a flat dictionary with arrays, names glued", "<</K [0 1 2] /Kids [3 0 R 4 0 R]/S/P/N 7>>", true},
        {"a flat reference over line ends", "<</A 1\r\n0\nR /B 2 /Pg 3 0 R>>", true},
        {"a flat integer before a key", "<</A 1 /B 2 0 R/C 3>>", true},
        {"flat integers of many digits", "<</A 1234567890 0 R /B 12345678901 /C 123456789 0 R>>", true},
        {"flat integers of 18 digits", "<</A 123456789012345678 /B 2 0 R /C 999999999999999999>>", true},
        {"a flat integer of 19 digits", "<</A 1234567890123456789 /B 2 0 R>>", false},
        {"a flat object number past 31 bits", "<</A 2147483648 0 R>>", false},
        {"a flat integer past 31 bits before a key", "<</A 2147483648 /B 2147483647 0 R>>", true},
        {"two integers in a flat dictionary", "<</A 1 2 /B 3>>", false},
        {"a flat generation past 16 bits", "<</A 1 70000 R>>", false},
        {"a flat reference with a gap past the look-ahead", "<</A 1" + std::string(300, ' ') + "0 R>>", false},
        {"a flat key given twice", "<</A 1 /B 2 /A 3>>", false},
        {"a flat dictionary with a comment", "<</A 1 0 R %c\n/B 2>>", true},
        {"a flat dictionary with a real", "<</A 1 0 R /B 2.5 /C 3 0 R>>", true},
    };
    return cases;
}

TEST(QuickReferenceScanner, AgreesWithTheLexersScanOrLeavesTheText)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    // One scanner serves all the cases in turn, so anything it keeps from one text, such as a
    // dictionary it gave up on half way, would show in the next.
    CPdfQuickReferenceScanner quick;
    for (const TScanCase& c : ScanCases()) {
        SCOPED_TRACE(c.name);
        const std::string text = ObjectText(c.value);
        CPdfReferenceScan lexed;
        // Both scans have to skip the same key. With different lists, the case with /Pg entries
        // would differ by the references under them and say nothing about the scanners.
        lexed.skippedKeys = {"Pg"};
        const bool lexedDecided = LexerScan(document.Get(), text, lexed);
        CPdfReferenceScan scan;
        scan.skippedKeys = {"Pg"};
        const TQuickScanResult result = quick.ScanObject(text.data(), text.size(), Number, 0, scan);
        // Checked in both directions: a text that the quick scan stops answering fails here, and
        // so does one it newly begins to answer. The flag in the table has to follow such a
        // change.
        EXPECT_EQ(result == TQuickScanResult::Found, c.quick);
        if (result != TQuickScanResult::Found)
            continue;
        // An answer from the quick scan is allowed just where the lexer's scan decides too. If
        // that one gave up, its result is no measure for the comparison below, so the test ends
        // here.
        ASSERT_TRUE(lexedDecided);
        EXPECT_EQ(Describe(scan), Describe(lexed));
    }
}

// Cut anywhere (the end of what was read of the file), the text gives the
// same references or asks for more: a reference split across the border is
// never taken for a number.
TEST(QuickReferenceScanner, TextCutAnywhereGivesTheSameReferencesOrAsksForMore)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickReferenceScanner quick;
    for (const TScanCase& c : ScanCases()) {
        if (!c.quick)
            continue;
        SCOPED_TRACE(c.name);
        const std::string text = ObjectText(c.value);
        CPdfReferenceScan whole;
        whole.skippedKeys = {"Pg"};
        // The whole text has to be answered before it can serve as the measure for its cuts.
        ASSERT_EQ(quick.ScanObject(text.data(), text.size(), Number, 0, whole), TQuickScanResult::Found);
        const std::string expected = Describe(whole);
        // Takes each proper prefix, the empty one included. For "12 3 R", a cut after "12" or
        // after "12 3" could pass for a plain number; it has to be Truncated. A cut that loses
        // just the final line end may already be Found, but with the same references.
        for (std::size_t size = 0; size < text.size(); ++size) {
            // The prefix is copied, so the bytes beyond the cut are not the rest of the object,
            // and a scan that read past its size would not find them there.
            const std::string cut = text.substr(0, size);
            CPdfReferenceScan scan;
            scan.skippedKeys = {"Pg"};
            const TQuickScanResult result = quick.ScanObject(cut.data(), cut.size(), Number, 0, scan);
            if (result == TQuickScanResult::Found)
                EXPECT_EQ(Describe(scan), expected) << size;
            else
                EXPECT_EQ(result, TQuickScanResult::Truncated) << size;
        }
    }
}

TEST(QuickReferenceScanner, HeadersOtherThanThePlainOneAreLeftToTheLexer)
{
    // Each input departs from "7 0 obj" plus a value in one way: another number, another
    // generation, a space in front, a longer word than obj, an R before obj, a signed number, and
    // finally a plain header with no value after it.
    const std::string inputs[] = {
        "8 0 obj [1 0 R] endobj",   "7 1 obj [1 0 R] endobj",  " 7 0 obj [1 0 R] endobj", "7 0 objx [1 0 R] endobj",
        "7 0 R obj [1 0 R] endobj", "+7 0 obj [1 0 R] endobj", "7 0 obj endobj\n",
    };
    CPdfQuickReferenceScanner quick;
    for (const std::string& input : inputs) {
        SCOPED_TRACE(input);
        CPdfReferenceScan scan;
        // The answer must be Undecided and not Truncated, since more bytes would not change the
        // header. No reference may have been noted on the way, although six of the inputs hold "1
        // 0 R".
        EXPECT_EQ(quick.ScanObject(input.data(), input.size(), Number, 0, scan), TQuickScanResult::Undecided);
        EXPECT_TRUE(scan.references.empty());
    }
}

// Where the lexer's look-ahead stops short of "g R", it reads a number: the
// quick scan, which sees further, leaves such a text to it.
TEST(QuickReferenceScanner, AReferenceTheLexerCannotSeeWholeIsLeftToIt)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickReferenceScanner quick;
    // The test does not fix which gaps are answered. It asks that an answer match the lexer's, and
    // that a refusal be Undecided: the text is complete, so Truncated would ask for bytes that do
    // not exist.
    for (const std::size_t spaces : {255u, 300u, 600u}) {
        SCOPED_TRACE(spaces);
        const std::string text = ObjectText("[1" + std::string(spaces, ' ') + "0 R 2 0 R]");
        CPdfReferenceScan scan;
        const TQuickScanResult result = quick.ScanObject(text.data(), text.size(), Number, 0, scan);
        CPdfReferenceScan lexed;
        const bool decided = LexerScan(document.Get(), text, lexed);
        if (result == TQuickScanResult::Found) {
            ASSERT_TRUE(decided);
            EXPECT_EQ(Describe(scan), Describe(lexed));
        } else {
            EXPECT_EQ(result, TQuickScanResult::Undecided);
        }
    }
}

TEST(QuickReferenceScanner, DeepNestingIsLeftToTheLexer)
{
    // The limit is inclusive: as many open arrays as the default read limit allows are still
    // scanned, and one more is left to the lexer. Taking the depth from the constant keeps the
    // test in step with it.
    const std::size_t depth = CPdfReadLimits::DefaultMaxNestingDepth;
    CPdfQuickReferenceScanner quick;
    const std::string inside = ObjectText(std::string(depth, '[') + "1 0 R" + std::string(depth, ']'));
    CPdfReferenceScan scan;
    EXPECT_EQ(quick.ScanObject(inside.data(), inside.size(), Number, 0, scan), TQuickScanResult::Found);
    const std::string past = ObjectText(std::string(depth + 1, '[') + "1 0 R" + std::string(depth + 1, ']'));
    // The scan still holds what the first call put there; that does no harm, as this call is
    // judged by its result alone.
    EXPECT_EQ(quick.ScanObject(past.data(), past.size(), Number, 0, scan), TQuickScanResult::Undecided);
}

// A file whose objects hold every kind of text above, walked as a save walks
// it (each object scanned in place of being loaded) and as a walk that loads
// every object: both reach the same objects.
CPdfDictionary* TrailerOf(const SaveTest::TReadBack& read)
{
    // The walk starts from a dictionary, while the document hands out its trailer as a typified
    // item, so the dictionary is taken out of it here.
    return Tsl::CheckedCast<AutoTypified::CTypifiedItem>(read.Pdf().GetTrailer())->GetDictionary();
}

std::set<std::int32_t> ReachedNumbers(const SaveTest::TReadBack& read, bool scanning)
{
    CObjectIdSet ids;
    Tsl::CArray<std::int64_t> empty;
    // The last argument picks the kind of walk: a pointer to an array, even an empty one, for the
    // walk that scans, and null for the one that loads.
    FindUsedObjects(&read.Pdf(), TrailerOf(read), ids, scanning ? &empty : nullptr);
    std::set<std::int32_t> numbers;
    CPdfObjectsManager& manager = read.Pdf().GetObjectsManager();
    // Unique ids are resolved through the manager of the document they came from. The two walks
    // run over two separate documents, so their results are compared by object number, which the
    // file itself fixes.
    ids.ForEach([&](std::int64_t id) { numbers.insert(manager.GetObjectByUniqueId(id)->GetObjectNumber()); });
    return numbers;
}

TEST(QuickReferenceScanner, AWalkThatScansReachesWhatAWalkThatLoadsReaches)
{
    QuillonTest::CPdfTextBuilder pdf;
    // An array longer than the first read of an object.
    std::string many;
    // Each turn adds 6 bytes, 2400 in all, and names object 3 again and again, so the length grows
    // while the set of reached objects does not.
    for (int i = 0; i < 400; ++i)
        many += " 3 0 R";
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R /Extra [10 0 R]>>");
    // Object 90 is named nowhere but under /Pg, and the last loop of the test expects it not to be
    // reached.
    pdf.Object(2, "<</Type /Pages /Count 1 /Kids [3 0 R] /Many [" + many + " ] /Pg 90 0 R>>");
    // The escape in the key /F#31 stands in front of the reference to object 5, the sole way to
    // objects 5 to 8 and on to 11.
    pdf.Object(3, "<</Type /Page /Parent 2 0 R /Contents 4 0 R /Resources <</Font <</F#31 5 0 R>>>>>>");
    // The text "91 0 R" is stream data here, which a walk must not read as a reference.
    pdf.Stream(4, "", "BT (91 0 R) Tj ET");
    // The escaped parenthesis and the nested pair both leave the string open, so 92 and 93 are
    // text. The string ends just before /Next, whose reference to object 6 does count.
    pdf.Object(5, "<</Type /Font /Name (a \\) 92 0 R (b) 93 0 R) /Next 6 0 R>>");
    // The comment hides 94 and ends at the line end, after which 8 0 R counts again.
    pdf.Object(6, "[<41 42> 7 0 R % 94 0 R\n 8 0 R]");
    pdf.Object(7, "<</A 9 0 R /A 95 0 R>>"); // left to the lexer: a key given twice
    pdf.Object(8, "[1 0 R R 11 0 R]");       // left to the lexer: a keyword
    pdf.Object(9, "null");
    // A line end and 400 spaces part the 12 from its "0 R". This is the one place that names
    // object 12, and it is expected to be reached.
    pdf.Object(10, "[12\n" + std::string(400, ' ') + "0 R 13 0 R]");
    // The objects that must stay unreached exist in the file like the others, so their absence
    // from the result comes from the walk and not from a missing object.
    for (int number : {11, 12, 13, 90, 91, 92, 93, 94, 95})
        pdf.Object(number, "<</N " + std::to_string(number) + ">>");
    pdf.Table("/Size 96 /Root 1 0 R").StartXref();

    // The file is read twice because a walk that loads objects changes what its document holds;
    // each walk starts from a document the other has not touched.
    const SaveTest::TReadBack scanned = SaveTest::ReadBack(pdf.Text());
    const SaveTest::TReadBack loaded = SaveTest::ReadBack(pdf.Text());
    ASSERT_TRUE(scanned.document && loaded.document);
    const std::set<std::int32_t> reached = ReachedNumbers(scanned, true);
    EXPECT_EQ(reached, ReachedNumbers(loaded, false));
    // Objects 9 and 95 are in neither list: they are the two values of the key given twice in
    // object 7. For them the test asks no more than that both walks agree.
    for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 12, 13})
        EXPECT_EQ(reached.count(number), 1u) << number;
    for (int number : {90, 91, 92, 93, 94})
        EXPECT_EQ(reached.count(number), 0u) << number;
}

// The quick read of values -------------------------------------------------------------------------

// The whole value: every real by its exact bits, names and strings byte by
// byte, and whether a name is marked as read.
std::string Exact(CPdfValue* value, CDocument* document)
{
    // A missing value and a null object are different results and get different words.
    if (!value)
        return "none";
    switch (value->GetType()) {
    case PdfValueNull:
        return "null";
    case PdfValueBool:
        return value->AsBool()->GetValue() ? "true" : "false";
    case PdfValueInt:
        return std::to_string(value->AsInt()->GetValue());
    case PdfValueFloat: {
        char text[64];
        // The %a form writes a real in hexadecimal without rounding, so 0.5 becomes 0x1p-1 and
        // -0.0 keeps its sign. A decimal form of few digits could make two different reals look
        // equal.
        std::snprintf(text, sizeof text, "%a", value->AsFloat()->GetValue());
        return text;
    }
    case PdfValueName: {
        const std::string name = value->AsName()->GetName().Std();
        return "/" + QuillonTest::EscapeBytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size()) +
               (value->AsName()->IsAsRead() ? "" : "(made)");
    }
    case PdfValueString: {
        CByteArray bytes;
        value->AsString()->GetBytes(bytes);
        // The strings <41> and (A) hold the same byte; the trailing h is what tells them apart
        // here.
        return "(" + QuillonTest::EscapeBytes(bytes.GetData(), bytes.GetSize()) + ")" +
               (value->AsString()->IsHexForm() ? "h" : "");
    }
    case PdfValueArray: {
        std::string text = "[";
        for (std::int32_t i = 0; i < value->AsArray()->GetSize(); ++i)
            text += " " + Exact(value->AsArray()->GetAt(i), document);
        return text + " ]";
    }
    case PdfValueDictionary: {
        CPdfDictionary* dictionary = value->AsDictionary();
        std::string text = "<<";
        Tsl::CString key;
        // Entries are written in the dictionary's own index order, so two readers that stored the
        // same entries in a different order would not compare equal.
        for (std::int32_t i = 0; i < dictionary->GetCount(); ++i) {
            dictionary->GetKeyAt(key, i);
            text += " /" + key.Std() + " " + Exact(dictionary->GetValueAt(i), document);
        }
        return text + " >>";
    }
    case PdfValueObjRef:
        // A reference is written as its numbers and not followed, so objects that refer to each
        // other cannot make this recurse without end. The document passed in must be the one the
        // value was read into, since the numbers are looked up through it.
        return std::to_string(value->AsObjRef()->GetObjectNumber(document)) + " " +
               std::to_string(value->AsObjRef()->GetGeneration(document)) + " R";
    default:
        return "?";
    }
}

// What a load takes from the object's text, through either reader.
struct TLoaded {
    std::string value;
    // Both positions count from the start of the text. A dataStart left at -1 means that no stream
    // keyword was taken after the value.
    std::int64_t valueEnd = -1;
    std::int64_t dataStart = -1;
};

// A stream part needs more than this after the value, as the locator asks.
constexpr std::int64_t MinStreamTail = 16;

// As the object's locator reads it over the lexer; false when the text is
// left to its own handling (an empty object).
bool LexerLoad(CDocument* document, const std::string& text, TLoaded& loaded)
{
    const Tsl::CPtr<CPdfSyntaxParser> lexer = QuillonTest::MakeLexer(text, 512);
    for (int i = 0; i < 3; ++i)
        lexer->GetNextLexeme();
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    const CPdfLexeme* next = supplier.Peek(1);
    if (next && next->m_kind == LK_Command && next->GetCommand() == KW_endobj)
        return false;
    CGeneralObjectsParser parser(document, &supplier);
    Tsl::CPtr<CPdfValue> value;
    parser.ReadObject(value);
    loaded.value = Exact(value.Get(), document);
    // This is where the lexer stands, not always the last byte of the value: after a lone integer
    // the parser has to look further to rule out a reference. The quick reader must report the
    // same position, look-ahead included.
    loaded.valueEnd = lexer->GetPosition();
    // A lexeme still held by the supplier means the lexer has already gone past the value, so its
    // position could no longer mark the start of a stream's data. The keyword is then not read.
    if (static_cast<std::int64_t>(text.size()) - loaded.valueEnd > MinStreamTail && !supplier.HasLookAhead()) {
        const CPdfLexeme* keyword = supplier.Next();
        if (keyword && keyword->m_kind == LK_Command && keyword->GetCommand() == KW_stream)
            loaded.dataStart = lexer->GetPosition();
    }
    return true;
}

TQuickScanResult QuickLoad(CDocument* document, CPdfQuickObjectReader& reader, const std::string& text,
                           std::size_t size, TLoaded& loaded)
{
    CPdfQuickObjectReader::CObject object;
    // Two lengths go in: the bytes at hand and the full length of the text. For a cut text they
    // differ, which lets the reader tell that a stream keyword may still follow beyond the bytes
    // it has. The text itself is not copied, so the bytes after the cut are still there in memory.
    const TQuickScanResult result = reader.ReadObject(text.data(), size, document, document->GetValueCreator(),
                                                      static_cast<std::int64_t>(text.size()), MinStreamTail, object);
    // The other results leave the loaded record at its defaults, so callers must look at the
    // result before they compare it.
    if (result == TQuickScanResult::Found) {
        EXPECT_EQ(object.number, Number);
        EXPECT_EQ(object.generation, 0);
        loaded.value = Exact(object.value.Get(), document);
        loaded.valueEnd = object.valueEnd;
        loaded.dataStart = object.dataStart;
    }
    return result;
}

struct TReadCase {
    const char* name;
    // The object's text after its header.
    std::string text;
    bool quick;
};

const std::vector<TReadCase>& ReadCases()
{
    // The entries marked quick are also cut at every length by the second test that uses this
    // table. The dictionaries near the end start with entries the flat read can take and then meet
    // a real, a string, a comment or a nested dictionary, so that giving up happens after some
    // values were already made. The last one has 34 keys, K0 to K33.
    static const std::vector<TReadCase> cases = {
        {"a page", "<</Type /Page /Parent 2 0 R /MediaBox [0 0 612.5 792] /Contents [4 0 R 5 0 R]>>\nendobj\n", true},
        {"numbers", "[1 -2 +3 -0 0.5 -.25 +7. 123456789.123456 3.14159265358979 -0.0]\nendobj\n", true},
        {"a real of many digits", "[3.141592653589793]\nendobj\n", false},
        {"an integer of many digits", "[1234567890123456789]\nendobj\n", false},
        {"names", "<</A#42 /C#2F /D#zz /E# /F /#20 /\xE9 /G>>\nendobj\n", true},
        {"strings", "[(a (b) c) () (\n) <414 2> <> < 0A\tff >]\nendobj\n", true},
        {"a string with an escape", "[(a\\)b)]\nendobj\n", false},
        {"a string with a CR", "[(a\rb)]\nendobj\n", false},
        {"booleans and null", "<</A true /B false /C null /D [null]>>\nendobj\n", true},
        {"nested values", "<</A [[] [<< >>] <</B [1 0 R]>>] /C <</D <</E 2 3 R>>>>>>\nendobj\n", true},
        {"a comment after the dictionary", "<</A 1>>% note\n  %more\n endobj\n", true},
        {"a comment after a hex string", "<41>% note\nendobj\n", true},
        {"a comment after an array", "[1]% note\nendobj\n", true},
        {"a lone reference", "12 0 R\nendobj\n", true},
        {"a lone integer", "4096\nendobj\n", true},
        {"a lone name", "/Name endobj\n", true},
        {"a stream after LF", "<</Length 3>>\nstream\nabc\nendstream\nendobj\n", true},
        {"a stream after CR LF", "<</Length 3>> stream\r\nabc\r\nendstream\r\nendobj\r\n", true},
        {"a stream after CR", "<</Length 3>>\rstream\rabc\rendstream\rendobj\r", true},
        {"a stream after spaces", "<</Length 3>>\nstream   \nabc\nendstream\nendobj\n", true},
        {"a stream keyword run on", "<</Length 3>>\nstreamx\nabc\nendstream\nendobj\n", true},
        {"a stream with an indirect length", "<</Length 8 0 R /Filter /FlateDecode>>\nstream\nabc\nendstream endobj",
         true},
        {"a short tail", "<</A 1>> stream\nab", true},
        {"a key given twice", "<</A 1 /A 2>>\nendobj\n", false},
        {"a keyword in an array", "[1 R 2]\nendobj\n", false},
        {"a key without a value", "<</A 1 /B>>\nendobj\n", false},
        {"an unterminated dictionary", "<</A 1\nendobj\n", false},
        {"a malformed real", "[1.2.3]\nendobj\n", false},
        {"an empty object", "endobj\n", false},
        // Dictionaries read flat in one pass, and those the flat read gives
        // up on part way, which the token by token read takes from the start.
        {"a flat structure element", "<< /Type /StructElem /S /P /P 4 0 R /Pg 10 0 R /K 0 >>\nendobj\n", true},
        {"a flat dictionary with arrays, names glued", "<</K [0 1 2] /Kids [3 0 R 4 0 R]/S/P/N 7 /E []>>\nendobj\n",
         true},
        {"a flat reference over line ends", "<</A 1\r\n0\nR /B 2 /Pg 3 0 R>>endobj\n", true},
        {"flat integers of many digits", "<</A 1234567890 0 R /B 12345678901 /C 999999999999999999>>\nendobj\n",
         true},
        {"a flat stream dictionary", "<</Length 3 /Filter /FlateDecode>>\nstream\nabc\nendstream\nendobj\n", true},
        {"an empty flat dictionary", "<<>>\nendobj\n", true},
        {"a flat key given twice", "<</A 1 /B [2 3] /A 3>>\nendobj\n", false},
        {"a real after flat entries", "<</A 1 /B [1 0 R 2] /C 2.5>>\nendobj\n", true},
        {"a real in an array after flat entries", "<</A /N /B [1 2 0 R 2.5]>>\nendobj\n", true},
        {"a string after flat entries", "<</A 1 0 R /B (s)>>\nendobj\n", true},
        {"a dictionary after flat entries", "<</A 1 /B <</C 2>> /D 3>>\nendobj\n", true},
        {"a comment in a flat dictionary", "<</A 1 %c\n/B 2>>\nendobj\n", true},
        {"a name with an escape among flat entries", "<</A /B#20C /D 1>>\nendobj\n", true},
        {"a signed integer among flat entries", "<</A -1 /B 2>>\nendobj\n", true},
        {"many flat keys",
         "<</K0 0 /K1 1 /K2 2 /K3 3 /K4 4 /K5 5 /K6 6 /K7 7 /K8 8 /K9 9 /K10 10 /K11 11 /K12 12 /K13 13 /K14 14 "
         "/K15 15 /K16 16 /K17 17 /K18 18 /K19 19 /K20 20 /K21 21 /K22 22 /K23 23 /K24 24 /K25 25 /K26 26 /K27 27 "
         "/K28 28 /K29 29 /K30 30 /K31 31 /K32 32 /K33 33>>\nendobj\n",
         true},
    };
    return cases;
}

TEST(QuickObjectReader, ReadsWhatTheParserReadsOrLeavesTheText)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    // The same reader goes through all the cases, refused ones among them, so that a value left
    // over from an abandoned read would show up in a later one.
    CPdfQuickObjectReader reader;
    for (const TReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.name);
        const std::string text = std::to_string(Number) + " 0 obj\n" + c.text;
        TLoaded quick;
        const TQuickScanResult result = QuickLoad(document.Get(), reader, text, text.size(), quick);
        EXPECT_EQ(result == TQuickScanResult::Found, c.quick);
        if (result != TQuickScanResult::Found)
            continue;
        TLoaded lexed;
        ASSERT_TRUE(LexerLoad(document.Get(), text, lexed));
        EXPECT_EQ(quick.value, lexed.value);
        // The positions can be compared directly, as both readers are given the same text with its
        // header at offset 0.
        EXPECT_EQ(quick.valueEnd, lexed.valueEnd);
        EXPECT_EQ(quick.dataStart, lexed.dataStart);
    }
}

TEST(QuickObjectReader, TextCutAnywhereReadsTheSameOrAsksForMore)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickObjectReader reader;
    for (const TReadCase& c : ReadCases()) {
        if (!c.quick)
            continue;
        SCOPED_TRACE(c.name);
        const std::string text = std::to_string(Number) + " 0 obj\n" + c.text;
        TLoaded whole;
        ASSERT_EQ(QuickLoad(document.Get(), reader, text, text.size(), whole), TQuickScanResult::Found);
        // The value alone is not enough here. For a stream, a cut in the middle of the keyword
        // must ask for more; answering with the dictionary and a dataStart of -1 would turn the
        // stream into a plain dictionary.
        for (std::size_t size = 0; size < text.size(); ++size) {
            TLoaded cut;
            const TQuickScanResult result = QuickLoad(document.Get(), reader, text, size, cut);
            if (result != TQuickScanResult::Found) {
                EXPECT_EQ(result, TQuickScanResult::Truncated) << size;
                continue;
            }
            EXPECT_EQ(cut.value, whole.value) << size;
            EXPECT_EQ(cut.valueEnd, whole.valueEnd) << size;
            EXPECT_EQ(cut.dataStart, whole.dataStart) << size;
        }
    }
}

// Objects of a file loaded through their locators, by the quick reader where
// it answers and by the parser elsewhere, hold what the parser alone reads.
TEST(QuickObjectReader, ObjectsLoadedFromAFileHoldWhatTheParserReads)
{
    QuillonTest::CPdfTextBuilder pdf;
    std::string many;
    // Makes an array of 1000 values, a real and a string in turn, from " 0.5 (s0)" to " 499.5
    // (s499)": about 6 KB for one object.
    for (int i = 0; i < 500; ++i)
        many += " " + std::to_string(i) + ".5 (s" + std::to_string(i) + ")";
    pdf.Object(1, "<</Type /Catalog /Pages 2 0 R>>");
    pdf.Object(2, "<</Type /Pages /Count 0 /Kids []>>");
    pdf.Object(3, "[" + many + "]");
    // The escape in this string and the key given twice in object 6 are forms the table above
    // marks as not read quickly, so these two objects cover the way through the parser.
    pdf.Object(4, "<</A (x\\)y) /B 1 0 R>>");
    pdf.Stream(5, " /Filter /ASCIIHexDecode", "616263>");
    pdf.Object(6, "<</A 1 /A 2>>");
    // A comment and a CR LF surround the keyword, and /Length leads to object 6, which is a
    // dictionary and not a number. The object must still come out with a stream.
    pdf.Object(7, "<</Length 6 0 R>>%c\nstream\r\nxyz\nendstream");
    pdf.Table("/Size 8 /Root 1 0 R").StartXref();
    const SaveTest::TReadBack read = SaveTest::ReadBack(pdf.Text());
    ASSERT_TRUE(read.document);
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    for (std::int32_t number = 3; number <= 7; ++number) {
        SCOPED_TRACE(number);
        // This is the helper of SaveTest, which cuts the object out of the finished file, and not
        // the one above that builds a text. The piece has to begin with the object's header, since
        // LexerLoad drops three lexemes.
        const std::string text = SaveTest::ObjectText(pdf.Text(), number);
        TLoaded lexed;
        ASSERT_TRUE(LexerLoad(document.Get(), text, lexed));
        Tsl::CPtr<CPdfObject> object = read.Pdf().GetObjectsManager().GetObject(number, 0);
        ASSERT_TRUE(object);
        // Each side is written out through its own document. References compare equal because
        // Exact prints their object numbers, which are the same in both.
        EXPECT_EQ(Exact(object->GetValue().Get(), &read.Pdf()), lexed.value);
        EXPECT_EQ(object->GetStream() != nullptr, lexed.dataStart >= 0);
    }
}

// The value of the object the text holds whole, read into the document.
Tsl::CPtr<CPdfValue> ReadWhole(CPdfQuickObjectReader& reader, const std::string& text, CDocument* into)
{
    // A failed read is reported here but does not stop the test, as a fatal assertion cannot be
    // used in a function that returns a value. The callers therefore check the pointer before they
    // go into it.
    CPdfQuickObjectReader::CObject object;
    EXPECT_EQ(reader.ReadObject(text.data(), text.size(), into, into->GetValueCreator(),
                                static_cast<std::int64_t>(text.size()), MinStreamTail, object),
              TQuickScanResult::Found);
    return object.value;
}

// Reals and references are never changed once made: a read hands out the
// cell it made for the same content lately, within an object and between
// objects, and keeps apart what differs.
TEST(QuickObjectReader, RepeatedRealsAndReferencesShareTheirCells)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickObjectReader reader;
    const std::string text =
        std::to_string(Number) + " 0 obj\n[0.5 0.5 -0.0 0.0 1 0 R 1 0 R 1 1 R 2 0 R 0.25]\nendobj\n";
    const auto read = [&](CDocument* into) { return ReadWhole(reader, text, into); };
    Tsl::CPtr<CPdfValue> first = read(document.Get());
    ASSERT_TRUE(first);
    // The array belongs to the value that first holds. That pointer has to live to the end of the
    // test, since the addresses of its elements are compared with those of later reads.
    const CPdfArray& array = *first->AsArray();
    ASSERT_EQ(array.GetSize(), 9);
    EXPECT_EQ(array.GetAt(0), array.GetAt(1));
    // The two zeros are equal as numbers, so a cell looked up by plain comparison would serve both
    // and lose the sign. The sign bits checked below show that each kept its own.
    EXPECT_NE(array.GetAt(2), array.GetAt(3));
    EXPECT_TRUE(std::signbit(array.GetAt(2)->AsFloat()->GetValue()));
    EXPECT_FALSE(std::signbit(array.GetAt(3)->AsFloat()->GetValue()));
    EXPECT_EQ(array.GetAt(4), array.GetAt(5));
    // A reference is the same just when number and generation both match: 1 1 R differs from 1 0 R
    // in the generation, 2 0 R in the number.
    EXPECT_NE(array.GetAt(4), array.GetAt(6));
    EXPECT_NE(array.GetAt(4), array.GetAt(7));
    EXPECT_EQ(array.GetAt(4)->AsObjRef()->GetObjectNumber(document.Get()), 1);
    EXPECT_EQ(array.GetAt(6)->AsObjRef()->GetGeneration(document.Get()), 1);
    EXPECT_EQ(array.GetAt(7)->AsObjRef()->GetObjectNumber(document.Get()), 2);
    EXPECT_EQ(array.GetAt(8)->AsFloat()->GetValue(), 0.25);

    // The next object of the document takes the same cells.
    Tsl::CPtr<CPdfValue> again = read(document.Get());
    EXPECT_EQ(again->AsArray()->GetAt(0), array.GetAt(0));
    EXPECT_EQ(again->AsArray()->GetAt(4), array.GetAt(4));

    // Another document's reference to the same number names that
    // document's object: a cell of its own, its own target.
    Tsl::CPtr<ValueTest::CTestDocument> other = ValueTest::MakeDocument();
    Tsl::CPtr<CPdfValue> elsewhere = read(other.Get());
    const CPdfObjRef& reference = *elsewhere->AsArray()->GetAt(4)->AsObjRef();
    EXPECT_NE(&reference, array.GetAt(4));
    EXPECT_NE(reference.GetTargetId(), array.GetAt(4)->AsObjRef()->GetTargetId());
    EXPECT_EQ(reference.GetObjectNumber(other.Get()), 1);
    // The real is compared by value alone: whether two documents share the cell of a real is left
    // open, unlike for references.
    EXPECT_EQ(elsewhere->AsArray()->GetAt(0)->AsFloat()->GetValue(), 0.5);
}

// A dictionary is made once its entries are read, yet takes its id before
// theirs, as the parser's does: the ids follow the dictionaries' openings in
// the text. Its entries, of any count, are those of the text, and an entry
// added after the read (one more than the room made, or many) keeps them.
TEST(QuickObjectReader, DictionariesTakeTheirIdsInTheOrderTheyOpen)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickObjectReader reader;
    const std::string text = std::to_string(Number) +
                             " 0 obj\n<</A <</B <<>> /C 1>> /D [<</E 2>>] /F <</G 3 /H 4 /I 5>>>>\nendobj\n";
    Tsl::CPtr<CPdfValue> read = ReadWhole(reader, text, document.Get());
    ASSERT_TRUE(read);
    CPdfDictionary& outer = *read->AsDictionary();
    CPdfDictionary& a = *outer.Lookup("A")->AsDictionary();
    CPdfDictionary& b = *a.Lookup("B")->AsDictionary();
    CPdfDictionary& e = *outer.Lookup("D")->AsArray()->GetAt(0)->AsDictionary();
    CPdfDictionary& f = *outer.Lookup("F")->AsDictionary();
    // Listed in the order in which the dictionaries open in the text: the outer one, A, B inside
    // A, the one in the array of D, then F. B closes before A does, so ids given out on closing
    // would fail the loop below. Gaps between the ids are allowed here.
    const std::vector<std::int64_t> ids = {outer.Get(), a.Get(), b.Get(), e.Get(), f.Get()};
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_LT(ids[i - 1], ids[i]) << i;
    EXPECT_EQ(outer.GetCount(), 3);
    EXPECT_EQ(b.GetCount(), 0);
    EXPECT_EQ(f.GetCount(), 3);
    struct CAdded {
        CPdfDictionary* dictionary;
        int added;
    };
    // The rounds build on each other. B goes from 0 entries to 1 and then to 4; F goes from 3 to 4
    // and then to 44.
    for (const CAdded& grown : {CAdded{&b, 1}, CAdded{&b, 3}, CAdded{&f, 1}, CAdded{&f, 40}}) {
        const std::int32_t before = grown.dictionary->GetCount();
        // Naming the new key after the count keeps it from meeting an earlier one. In the last
        // round before is 4, so the keys run from N4 to N43 with the values 0 to 39, which is why
        // N43 is expected to hold 39.
        for (int i = 0; i < grown.added; ++i)
            grown.dictionary->SetAt(Tsl::CString("N" + std::to_string(before + i)), CPdfInt::Create(i).Get());
        EXPECT_EQ(grown.dictionary->GetCount(), before + grown.added);
    }
    EXPECT_EQ(f.LookupInteger("G")->GetValue(), 3);
    EXPECT_EQ(f.LookupInteger("I")->GetValue(), 5);
    EXPECT_EQ(f.LookupInteger("N43")->GetValue(), 39);
    // With 44 entries the dictionary has gone over to its hashed form, and the entries read from
    // the text, G and I, have to survive that change.
    EXPECT_TRUE(f.IsHashTable());
    EXPECT_EQ(b.LookupInteger("N0")->GetValue(), 0);
    EXPECT_EQ(b.LookupInteger("N3")->GetValue(), 2);
}

// A dictionary read flat takes one id, in its turn, and so does one the flat
// read gave up on part way: the values that read made take none.
TEST(QuickObjectReader, FlatDictionariesTakeOneIdInTheirTurn)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickObjectReader reader;
    const auto read = [&](const std::string& value) {
        Tsl::CPtr<CPdfValue> made = ReadWhole(reader, std::to_string(Number) + " 0 obj\n" + value + "\nendobj\n",
                                              document.Get());
        EXPECT_TRUE(made && made->GetType() == PdfValueDictionary) << value;
        return made && made->GetType() == PdfValueDictionary ? made->AsDictionary()->Get() : 0;
    };
    // A braced list is evaluated from left to right, so the five reads happen in the order
    // written. The second gives up on the flat read inside an array and the third at its last
    // entry, each because of a real.
    const std::vector<std::int64_t> ids = {read("<</A 1 /B [2 0 R 3] /C /N>>"), read("<</A 1 /B [2 0 R 3.5]>>"),
                                           read("<</A 1 /B 2 0 R /C 2.5>>"), read("<< >>"), read("<</S /P /K 0>>")};
    for (std::size_t i = 1; i < ids.size(); ++i)
        EXPECT_EQ(ids[i], ids[i - 1] + 1) << i;
}

// A document holds the same few names in most of its dictionaries: a name
// read is the cell of the same bytes read lately in that document, marked
// as read and shared, so that no holder can change it for the others. A
// name longer than the inline bytes, and every name of another document,
// is a cell of its own; names that differ in any byte stay apart.
TEST(QuickObjectReader, RepeatedNamesAreOneSharedCellPerDocument)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickObjectReader reader;
    // In /P#61ge the escape stands for the letter a, so its bytes are those of Page. Pagf differs
    // from it in the last byte, and Pag is a shorter beginning of it. The long name has 16 bytes
    // and is given twice, to show that equal bytes alone do not make it shared.
    const std::string text =
        std::to_string(Number) +
        " 0 obj\n<< /Type /Page /Kind /Page /Escaped /P#61ge /Other /A /Long "
        "/ABCDEFGHIJKLMNOP /Again /ABCDEFGHIJKLMNOP /List [/Page /Pagf /Pag /DeviceRGB] >>\nendobj\n";
    const auto read = [&](CDocument* into) { return ReadWhole(reader, text, into); };
    const auto name = [](const CPdfValue* dictionary, const char* key) {
        return dictionary->AsDictionary()->LookupName(Tsl::CString(key));
    };
    Tsl::CPtr<CPdfValue> first = read(document.Get());
    ASSERT_TRUE(first);
    const CPdfName* page = name(first.Get(), "Type");
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->IsName("Page"));
    EXPECT_TRUE(page->IsShared());
    EXPECT_TRUE(page->IsAsRead());
    EXPECT_EQ(name(first.Get(), "Kind"), page);
    const CPdfArray& list = *first->AsDictionary()->Lookup(Tsl::CString("List"))->AsArray();
    EXPECT_EQ(list.GetAt(0), page);
    EXPECT_NE(list.GetAt(1), page);
    EXPECT_NE(list.GetAt(2), page);
    EXPECT_TRUE(list.GetAt(1)->AsName()->IsName("Pagf"));
    EXPECT_TRUE(list.GetAt(2)->AsName()->IsName("Pag"));
    EXPECT_TRUE(list.GetAt(3)->AsName()->IsName("DeviceRGB"));
    // Sharing goes by the decoded bytes: the escaped spelling gives the same cell as the plain
    // one.
    EXPECT_EQ(name(first.Get(), "Escaped"), page);
    EXPECT_TRUE(name(first.Get(), "Other")->IsName("A"));
    const CPdfName* longName = name(first.Get(), "Long");
    EXPECT_TRUE(longName->IsName("ABCDEFGHIJKLMNOP"));
    EXPECT_NE(longName, name(first.Get(), "Again"));
    // A name can be marked as read without being shared; the long one has a single holder and is
    // still as the file gave it.
    EXPECT_FALSE(longName->IsShared());
    EXPECT_TRUE(longName->IsAsRead());

    // The next object takes the same cells; another document its own.
    Tsl::CPtr<CPdfValue> again = read(document.Get());
    EXPECT_EQ(name(again.Get(), "Type"), page);
    Tsl::CPtr<ValueTest::CTestDocument> other = ValueTest::MakeDocument();
    Tsl::CPtr<CPdfValue> elsewhere = read(other.Get());
    EXPECT_NE(name(elsewhere.Get(), "Type"), page);
    // A name knows the creator it was made by, so a cell handed across documents would carry the
    // wrong one.
    EXPECT_EQ(name(elsewhere.Get(), "Type")->GetCreator(), &other->GetValueCreator());

    // A shared name is never changed in place; a copy is a name of its own.
    ValueTest::ExpectInternalError([&] { const_cast<CPdfName*>(page)->SetName(Tsl::CString("Pages")); });
    EXPECT_TRUE(page->IsName("Page"));
    Tsl::CPtr<CPdfValue> copy;
    // The copy goes to the same document's creator and is still a cell of its own, not the shared
    // one again, so renaming it leaves Page as it was.
    page->Clone(copy, &document->GetValueCreator());
    EXPECT_FALSE(copy->AsName()->IsShared());
    copy->AsName()->SetName(Tsl::CString("Pages"));
    EXPECT_TRUE(page->IsName("Page"));
}

// The quick reader and the parser take their reals, references and names
// from the same cells, so that the objects of a file hold one of each
// however they are read.
TEST(QuickObjectReader, TheParserTakesTheSameCells)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickObjectReader reader;
    const std::string text = std::to_string(Number) + " 0 obj\n[0.75 3 0 R /Pattern]\nendobj\n";
    Tsl::CPtr<CPdfValue> quick = ReadWhole(reader, text, document.Get());
    ASSERT_TRUE(quick);
    // This text has no object header, so the parser can start at the array without dropping
    // lexemes. It is given the document and not the reader, so what the two share cannot depend on
    // the reader being passed along.
    CPdfLexemesBufferedSupplier supplier(QuillonTest::MakeLexer("[0.75 3 0 R /Pattern]").Get());
    CGeneralObjectsParser parser(document.Get(), &supplier);
    Tsl::CPtr<CPdfValue> parsed;
    parser.ReadObject(parsed);
    ASSERT_TRUE(parsed && parsed->GetType() == PdfValueArray);
    ASSERT_EQ(parsed->AsArray()->GetSize(), 3);
    for (std::int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(parsed->AsArray()->GetAt(i), quick->AsArray()->GetAt(i)) << i;
}

// Names falling to the same slot of the read names replace each other there
// and every read keeps its own bytes.
TEST(QuickObjectReader, ManyDistinctNamesEachKeepTheirBytes)
{
    Tsl::CPtr<ValueTest::CTestDocument> document = ValueTest::MakeDocument();
    CPdfQuickObjectReader reader;
    std::string text = std::to_string(Number) + " 0 obj\n[";
    // With i % 9000 the names N0 to N8999 come twice and N0 to N1999 a third time. Names are thus
    // asked for again after thousands of others have passed through the slots.
    constexpr int Count = 20000;
    for (int i = 0; i < Count; ++i)
        text += "/N" + std::to_string(i % 9000) + " ";
    text += "]\nendobj\n";
    Tsl::CPtr<CPdfValue> value = ReadWhole(reader, text, document.Get());
    ASSERT_TRUE(value);
    const CPdfArray& array = *value->AsArray();
    ASSERT_EQ(array.GetSize(), Count);
    // Bytes are compared and not addresses, since a name pushed out of its slot is made anew when
    // it returns. The fatal form stops at the first mismatch in place of reporting up to 20000 of
    // them.
    for (int i = 0; i < Count; ++i)
        ASSERT_TRUE(array.GetAt(i)->AsName()->IsName(("N" + std::to_string(i % 9000)).c_str())) << i;
}

} // namespace
