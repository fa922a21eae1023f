// Typed access by key: every value kind, references and damaged values,
// sub-dictionaries made on demand, arrays and single values under array keys,
// colours, quadrilaterals and enumerated names.
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Base/QuillonMessages.h"
#include "PdfTextBuilder.h"
#include "RoundTripSupport.h"
#include "SaveTestSupport.h"
#include "Tsl/MemoryFile.h"
#include "TypifiedTestSupport.h"
#include "Typified.DocumentInformationDict.h"
#include "Typified.FileTrailerDict.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

// The underlying type is fixed and no enumerators are declared, so any 32-bit value may be cast to
// it. The tests use this to pass 7 and -1, which have no row in the table below.
enum TTestFit : std::int32_t {};
// Rows pair a name with its number, and the null name ends the table. A lookup without a match
// answers -1, so no row may use -1 as its number.
const TStringToEnumTableEntry FitTable[] = {{"XYZ", 0}, {"Fit", 1}, {"FitH", 2}, {nullptr, 0}};

// The test framework builds a new fixture for each test, so entries put into the dictionary and
// objects added to the document do not carry over. The document base is built before the members,
// which lets the constructor use its value helpers to make the item.
class TypifiedItemAccess : public ::testing::Test, public CTypifiedDocument {
protected:
    TypifiedItemAccess() : item(Wrap<CPlainDict>(values.Dictionary().Get())) {}
    CPdfDictionary& Dict() { return *item->GetDictionary(); }
    // Writes to the dictionary directly instead of through a typed setter. That lets a test store
    // what it wants to see rejected, such as a string that is not valid UTF-8.
    void Put(const char* key, const Tsl::CPtr<CPdfValue>& value) { Dict().SetAt(key, value.Get()); }
    // Builds a reference with generation 0 and adds no object for it. The number must be one that
    // no object in the test has; the callers take 97 to 99, above the numbers they give to
    // AddObject.
    Tsl::CPtr<CPdfObjRef> Dangling(std::int32_t number)
    {
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForNumber(reference, number, 0, document.Get());
        return reference;
    }

    Tsl::CPtr<CPlainDict> item;
};

TEST_F(TypifiedItemAccess, ReferencesAreFollowedAndDamageGivesNothing)
{
    auto& v = values;
    // 12 0 R -> 13 0 R -> 5
    CPdfObject* thirteen = AddObject(13, v.Int(5).Get());
    // The chain is built from its far end, since a reference can be made only to an object that
    // exists already.
    CPdfObject* twelve = AddObject(12, RefTo(thirteen).Get());
    // 14 and 15 refer to each other.
    CPdfObject* fourteen = AddObject(14, nullptr);
    CPdfObject* fifteen = AddObject(15, RefTo(fourteen).Get());
    // The cycle can be closed only now: object 14 was added without a value because object 15 did
    // not exist yet.
    fourteen->SetValue(RefTo(fifteen).Get());
    Put("Chain", RefTo(twelve));
    Put("Cycle", RefTo(fourteen));
    Put("Dangling", Dangling(99));
    Put("Name", v.Name("N"));

    struct CCase {
        const char* key;
        bool has;
        std::int32_t kind;
        bool isInteger;
    };
    // Having a key and having a value are separate questions. The cycle and the dangling reference
    // are present as keys, yet their kind is null because following them ends at no value. Only
    // the missing key gives false for both.
    const CCase cases[] = {
        {"Chain", true, PdfValueInt, true},      {"Cycle", true, PdfValueNull, false},
        {"Dangling", true, PdfValueNull, false}, {"Name", true, PdfValueName, false},
        {"Absent", false, PdfValueNull, false},
    };
    for (const CCase& c : cases) {
        EXPECT_EQ(item->HasKey(c.key), c.has) << c.key;
        EXPECT_EQ(item->GetValueKind(c.key), c.kind) << c.key;
        // The start value differs from the 5 at the end of the chain, so a getter that fails but
        // still writes its output would be noticed.
        std::int64_t value = -1;
        EXPECT_EQ(item->GetInteger(c.key, value), c.isInteger) << c.key;
        if (!c.isInteger) {
            EXPECT_EQ(value, -1) << c.key; // the output is left alone
        }
        bool flag = false;
        EXPECT_FALSE(item->GetBool(c.key, flag)) << c.key;
        // A single value counts as an array of one, so the integer behind the chain and the name
        // both give 1. Whatever resolves to null gives 0, whether or not the key exists.
        EXPECT_EQ(item->GetArraySize(c.key), c.kind == PdfValueNull ? 0 : 1) << c.key;
    }
    // Three depths of reading the same entry: GetValue and GetReference stop at the stored 12 0 R,
    // while collapsing goes on to the last reference, 13 0 R, and not to the 5 it leads to.
    EXPECT_TRUE(item->GetValue("Chain")->IsEqual(RefTo(twelve).Get()));
    EXPECT_TRUE(item->GetReference("Chain")->IsEqual(RefTo(twelve).Get()));
    EXPECT_TRUE(item->GetValueCollapsingReferences("Chain")->IsEqual(RefTo(thirteen).Get()));
    EXPECT_FALSE(item->GetReference("Name"));
}

TEST_F(TypifiedItemAccess, EveryPlainKindRoundTrips)
{
    item->SetBool("B", true);
    item->SetInteger("I", -42);
    item->SetNumber("N", 2.5);
    item->SetName("Nm", "FlateDecode");
    item->SetTextString("T", Tsl::CUnicodeString(u"caf\u00E9"));
    item->SetAsciiString("A", "ascii");
    // A zero byte and two bytes at the upper ends of the 7-bit and 8-bit ranges: the value has to
    // keep its length and must not be cut at the zero or changed as text.
    CByteArray bytes;
    for (unsigned char b : {0x00, 0x7F, 0xFF})
        bytes.Add(b);
    item->SetByteString("By", bytes);
    item->SetUri("U", Tsl::CUnicodeString(u"http://example.com/find?q=a&n=2#top"));
    item->SetUtf8String("U8", Tsl::CUnicodeString(u"\u4E2D"));
    CPdfMatrix matrix{{1, 2, 3, 4, 5, 6}};
    item->SetMatrix("M", matrix);

    bool b = false;
    ASSERT_TRUE(item->GetBool("B", b));
    EXPECT_TRUE(b);
    std::int64_t i = 0;
    ASSERT_TRUE(item->GetInteger("I", i));
    EXPECT_EQ(i, -42);
    double n = 0;
    ASSERT_TRUE(item->GetNumber("N", n));
    EXPECT_EQ(n, 2.5);
    Tsl::CString name;
    ASSERT_TRUE(item->GetName("Nm", name));
    EXPECT_EQ(name.Std(), "FlateDecode");
    Tsl::CUnicodeString text;
    ASSERT_TRUE(item->GetTextString("T", text));
    EXPECT_EQ(text.Std(), u"caf\u00E9");
    Tsl::CString ascii;
    ASSERT_TRUE(item->GetAsciiString("A", ascii));
    EXPECT_EQ(ascii.Std(), "ascii");
    CByteArray readBytes;
    ASSERT_TRUE(item->GetByteString("By", readBytes));
    ASSERT_EQ(readBytes.GetSize(), 3u);
    EXPECT_EQ(readBytes[2], 0xFF);
    // The form follows from the setter used: SetByteString marks its string as hexadecimal,
    // SetAsciiString does not.
    EXPECT_TRUE(item->GetValue("By")->AsString()->IsHexForm());
    EXPECT_FALSE(item->GetValue("A")->AsString()->IsHexForm());
    // Reading the URI as plain ASCII shows the stored bytes before any unescaping. The delimiters
    // ?, =, & and # went in as they are, without percent escapes.
    Tsl::CString stored;
    ASSERT_TRUE(item->GetAsciiString("U", stored));
    EXPECT_EQ(stored.Std(), "http://example.com/find?q=a&n=2#top");
    Tsl::CUnicodeString uri;
    ASSERT_TRUE(item->GetUri("U", uri));
    EXPECT_EQ(uri.Std(), u"http://example.com/find?q=a&n=2#top");
    Tsl::CString utf8Bytes;
    ASSERT_TRUE(item->GetAsciiString("U8", utf8Bytes));
    // The stored string starts with the UTF-8 byte order mark EF BB BF, followed by E4 B8 AD for
    // U+4E2D. GetUtf8String takes the mark off again, so the text read back is one character.
    EXPECT_EQ(utf8Bytes.Std(), "\xEF\xBB\xBF\xE4\xB8\xAD");
    Tsl::CUnicodeString utf8;
    ASSERT_TRUE(item->GetUtf8String("U8", utf8));
    EXPECT_EQ(utf8.Std(), u"\u4E2D");
    CPdfMatrix readMatrix;
    ASSERT_TRUE(item->GetMatrix("M", readMatrix));
    EXPECT_EQ(readMatrix.Elements[5], 6);

    // Values of the wrong kind give false.
    EXPECT_FALSE(item->GetInteger("N", i));
    // Strings and names do not stand in for each other, in either direction, even when their
    // characters would fit.
    EXPECT_FALSE(item->GetName("T", name));
    EXPECT_FALSE(item->GetTextString("Nm", text));
    EXPECT_FALSE(item->GetMatrix("I", readMatrix));
    // C3 opens a two-byte UTF-8 sequence and the second byte is absent, so the whole string is
    // refused and not read in part.
    Put("BadUtf8", values.String("\xC3"));
    EXPECT_FALSE(item->GetUtf8String("BadUtf8", utf8));
    // G is no hexadecimal digit, so %G1 is not an escape and the read fails instead of passing the
    // text through.
    Put("BadUri", values.String("%G1"));
    EXPECT_FALSE(item->GetUri("BadUri", uri));
}

TEST_F(TypifiedItemAccess, AUriReadAndWrittenBackIsTheSameUri)
{
    // The samples mix spellings that escaping afresh could change: lower-case hexadecimal digits,
    // an escaped tilde, a bare space, and escaped delimiters beside bare ones.
    for (const char* stored : {"http://example.com/find?q=a%26b&n=%3D2#top", "a%2fb?x=%c3%a9", "%7euser/x y",
                               "mailto:a@b.org?subject=%23%25%26"}) {
        SCOPED_TRACE(stored);
        Put("U", values.String(stored));
        Tsl::CUnicodeString uri;
        ASSERT_TRUE(item->GetUri("U", uri));
        // Setting the text just read must leave the stored bytes exactly as they were. A %2f, for
        // instance, may not come back as %2F or as a plain slash.
        item->SetUri("U", uri);
        Tsl::CString bytes;
        ASSERT_TRUE(item->GetAsciiString("U", bytes));
        EXPECT_EQ(bytes.Std(), stored);
        // Another text is written anew, its escaped delimiters kept.
        item->SetUri("U", uri + Tsl::CUnicodeString(u"&z"));
        ASSERT_TRUE(item->GetUri("U", uri));
        ASSERT_TRUE(item->GetAsciiString("U", bytes));
        // The added & is a delimiter and has to be stored bare, so the bytes end in the two
        // characters &z.
        EXPECT_EQ(bytes.Std().rfind("&z"), bytes.GetLength() - 2);
        // An %26 may appear only where the sample had one. The second and third samples have none,
        // so escaping the added & would show up here; the first and last must not lose theirs.
        EXPECT_EQ(bytes.Std().find("%26") != std::string::npos, std::string(stored).find("%26") != std::string::npos);
    }
}

// A string given as a stream reads as the stream's decoded data; a stream
// that does not decode gives nothing, never its encoded bytes.
TEST(TypifiedStreamStrings, AStreamThatDoesNotDecodeIsNoValue)
{
    // The last field is text to look for in the saved file. The case without a filter has no
    // filter name to find, so it holds the stream's data instead.
    struct CCase {
        const char* name;
        std::string entries;
        bool readable;
        const char* filter; // as the save writes it
    };
    // (Damaged Flate data is salvaged as far as it goes, as qpdf does.)
    const CCase cases[] = {
        {"no filter", "", true, "D:20200102030405Z"},
        {"a filter not decoded", " /Filter /DCTDecode", false, "/DCTDecode"},
        {"an unknown filter", " /Filter /NoSuchDecode", false, "/NoSuchDecode"},
        {"a bad hexadecimal digit", " /Filter /ASCIIHexDecode", false, "/ASCIIHexDecode"},
        {"a bad hexadecimal digit before Flate", " /Filter [/ASCIIHexDecode /FlateDecode]", false, "/ASCIIHexDecode"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        QuillonTest::CPdfTextBuilder builder;
        // Object 4 serves two readers, as the date in the information dictionary and as the lookup
        // table of the Indexed colour space. The data starts with D, a hexadecimal digit, then a
        // colon, which is none, so ASCIIHexDecode fails at the second character. In the two-filter
        // case the Flate step therefore gets no input.
        builder.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .Object(2, "<< /Type /Pages /Kids [] /Count 0 >>")
            .Object(3, "<< /CreationDate 4 0 R /CS [/Indexed /DeviceGray 3 4 0 R] >>")
            .Stream(4, c.entries, "D:20200102030405Z")
            .Table("/Size 5 /Root 1 0 R /Info 3 0 R")
            .StartXref();
        Tsl::CPtr<Tsl::CMemoryFile> file(new Tsl::CMemoryFile());
        file->Write(builder.Text().data(), static_cast<std::int64_t>(builder.Text().size()));
        Tsl::CPtr<Quillon::IPdfParsingParams> params =
            Tsl::CreateObject<Quillon::IPdfParsingParams>(Quillon::PdfParsingParamsClassName);
        Tsl::CPtr<IPdfDocument> document =
            RoundTrip::Services().OpenDocument(file.Get(), params.Get(), nullptr, nullptr, nullptr, nullptr, nullptr);
        ASSERT_TRUE(document);
        Tsl::CPtr<IDocumentInformationDict> info = document->GetTrailer()->GetInfo();
        ASSERT_TRUE(info);
        // The trailer hands out an interface for the information dictionary, while the generic
        // access by key belongs to CTypifiedItem.
        const auto* item = dynamic_cast<const CTypifiedItem*>(info.Get());
        ASSERT_NE(item, nullptr);
        CByteArray bytes;
        EXPECT_EQ(item->GetByteString("CreationDate", bytes), c.readable);
        // After a failed read the output is still empty, so a caller cannot take the encoded bytes
        // for the value.
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.readable ? "D:20200102030405Z" : "");
        Tsl::CPtr<IColourSpace> space;
        // The colour space itself is found in every case. A lookup stream that cannot be decoded
        // matters only when GetIndexed asks for the table.
        ASSERT_TRUE(item->GetColourSpace("CS", space));
        Tsl::CPtr<IColourSpace> base;
        std::int32_t highest = -1;
        CByteArray lookup;
        EXPECT_EQ(space->GetIndexed(base, highest, lookup), c.readable);
        // The table comes back whole. A highest index of 3 over DeviceGray needs 4 bytes, but all
        // 17 bytes of the stream are returned.
        EXPECT_EQ(std::string(lookup.begin(), lookup.end()), c.readable ? "D:20200102030405Z" : "");
        // The reads left the stream as the file has it.
        Tsl::CPtr<IPdfSavingParams> saving = SaveTest::NewParams();
        // With compression off, the unfiltered stream is saved as plain text and its date can be
        // searched for in the output.
        saving->SetCompressStreams(false);
        const std::string saved = SaveTest::Save(Tsl::CheckedCast<CPdfDocument>(document.Get()), saving.Get());
        EXPECT_NE(saved.find(c.filter), std::string::npos) << saved;
    }
}

TEST_F(TypifiedItemAccess, SettersReplaceAReferenceWithoutTouchingItsObject)
{
    CPdfObject* target = AddObject(20, values.Int(1).Get());
    Put("R", RefTo(target));
    // The setter replaces the entry under the key and does not write through the reference. Other
    // users of object 20 go on seeing 1.
    item->SetInteger("R", 2);
    EXPECT_EQ(item->GetValue("R")->GetType(), PdfValueInt);
    EXPECT_EQ(target->GetValue()->AsInt()->GetValue(), 1);
    item->SetValue("R", nullptr);
    EXPECT_FALSE(item->HasKey("R"));
}

TEST_F(TypifiedItemAccess, RgbColoursAreClampedBytes)
{
    auto& v = values;
    struct CCase {
        Tsl::CPtr<CPdfValue> value;
        bool valid;
        std::uint32_t colour;
    };
    // Red sits in the lowest byte, then green, then blue. For 1, 0.5, 0 the bytes are FF, 80 (0.5
    // * 255 = 127.5, rounded to 128) and 00, which gives 0x000080FF. Likewise 0.2, 0.4, 0.6 give
    // 33, 66, 99. Components outside 0 to 1 are clamped and a null counts as 0, but a name or a
    // missing third component makes the whole colour invalid.
    const CCase cases[] = {
        {v.Array({v.Int(1), v.Real(0.5), v.Int(0)}), true, 0x000080FF},
        {v.Array({v.Real(1.2), v.Real(-0.3), v.Null()}), true, 0x000000FF},
        {v.Array({v.Real(0.2), v.Real(0.4), v.Real(0.6)}), true, 0x00996633},
        {v.Array({v.Int(1), v.Int(0)}), false, 0},
        {v.Array({v.Int(1), v.Int(0), v.Name("x")}), false, 0},
        {v.Int(1), false, 0},
        {nullptr, false, 0},
    };
    for (const CCase& c : cases) {
        Put("C", c.value);
        // A start value with its top byte set can never equal a colour from the table, so it shows
        // whether a failed read wrote to the output.
        std::uint32_t colour = 0xDEADBEEF;
        EXPECT_EQ(item->GetRgbColour("C", colour), c.valid);
        EXPECT_EQ(colour, c.valid ? c.colour : 0xDEADBEEF);
    }
    item->SetRgbColour("C", 0x000080FF);
    const CPdfArray* written = item->GetArray("C");
    ASSERT_NE(written, nullptr);
    EXPECT_EQ(written->GetNumberAt(0), 1.0);
    // The byte 80 is written as 128/255, about 0.502, and not as the 0.5 that may have produced
    // it. Read again, it gives 128 once more, so the byte value is stable.
    EXPECT_DOUBLE_EQ(written->GetNumberAt(1), 128 / 255.0);
    EXPECT_EQ(written->GetNumberAt(2), 0.0);
}

TEST_F(TypifiedItemAccess, QuadrilateralsInBothOrders)
{
    auto& v = values;
    Tsl::CPtr<CPdfArray> quads = v.Array();
    for (int i = 1; i <= 8; ++i)
        quads->Add(v.Int(i).Get());
    Put("QuadPoints", quads);
    CPdfQuadrilateral q;
    // The numbers 1 to 8 make the pairs (1,2), (3,4), (5,6), (7,8). GetQuadPoints takes the third
    // pair as P4 and the fourth as P3; the array-order variant takes them as they come, so P3 and
    // P4 trade places between the two.
    ASSERT_TRUE(item->GetQuadPoints("QuadPoints", 0, q));
    EXPECT_EQ(q.P1.X, 1);
    EXPECT_EQ(q.P2.Y, 4);
    EXPECT_EQ(q.P3.X, 7);
    EXPECT_EQ(q.P3.Y, 8);
    EXPECT_EQ(q.P4.X, 5);
    ASSERT_TRUE(item->GetQuadPointsInArrayOrder("QuadPoints", 0, q));
    EXPECT_EQ(q.P3.X, 5);
    EXPECT_EQ(q.P4.Y, 8);
    // The index counts quadrilaterals and not numbers. Eight numbers hold just one, so index 1 is
    // already out of range and, like a negative one, gives false.
    EXPECT_FALSE(item->GetQuadPoints("QuadPoints", 1, q));
    EXPECT_FALSE(item->GetQuadPoints("QuadPoints", -1, q));

    // P3 and P4 are given out of numeric order so that SetQuadPoints, which swaps them on writing,
    // stores 10 to 17 in sequence.
    CPdfQuadrilateral front{{10, 11}, {12, 13}, {16, 17}, {14, 15}};
    // Despite its name the setter inserts: the array grows from 8 numbers to 16 and the old
    // quadrilateral is kept behind the new one.
    item->SetQuadPoints("QuadPoints", 0, front);
    ASSERT_EQ(item->GetArraySize("QuadPoints"), 16);
    EXPECT_EQ(item->GetArray("QuadPoints")->GetNumberAt(4), 14); // p4 comes before p3
    ASSERT_TRUE(item->GetQuadPoints("QuadPoints", 1, q));
    EXPECT_EQ(q.P1.X, 1); // the earlier one moved to index 1
    // Index 2 equals the count, so this appends and leaves three quadrilaterals. The index 4 tried
    // below lies beyond that count and is an internal error, not a request to fill the gap.
    item->SetQuadPointsInArrayOrder("QuadPoints", 2, front);
    EXPECT_EQ(item->GetArraySize("QuadPoints"), 24);
    ExpectInternalError([&] { item->SetQuadPoints("QuadPoints", 4, front); });
}

TEST_F(TypifiedItemAccess, SingleValuesUnderArrayKeys)
{
    CPdfObject* stream = AddObject(30, values.Dictionary().Get());
    Put("Contents", RefTo(stream));
    EXPECT_EQ(item->GetArraySize("Contents"), 1);
    EXPECT_TRUE(item->GetArrayElement("Contents", 0)->IsEqual(RefTo(stream).Get()));
    EXPECT_FALSE(item->GetArrayElement("Contents", 1));
    // Appending to a single value first makes it the only element of a new array. The old
    // reference goes in unresolved, ahead of the new one.
    item->AppendArrayElement("Contents", RefTo(AddObject(31, values.Dictionary().Get())).Get());
    ASSERT_EQ(item->GetArraySize("Contents"), 2);
    EXPECT_EQ(item->GetArrayElement("Contents", 0)->GetType(), PdfValueObjRef); // a reference stays one

    Put("Filter", values.Name("FlateDecode"));
    Tsl::CString name;
    ASSERT_TRUE(item->GetNameAt("Filter", 0, name));
    EXPECT_EQ(name.Std(), "FlateDecode");
    // Inserting works on a single name in the same way: the name becomes an element and is then
    // pushed to index 1.
    item->InsertName("Filter", 0, "New");
    ASSERT_TRUE(item->GetNameAt("Filter", 1, name));
    EXPECT_EQ(name.Std(), "FlateDecode");
    ASSERT_TRUE(item->GetNameAt("Filter", 0, name));
    EXPECT_EQ(name.Std(), "New");

    // An absent key counts as an empty array, so index 0 is the one valid place to insert and the
    // array is made on the way.
    item->InsertInteger("Fresh", 0, 7);
    EXPECT_EQ(item->GetArraySize("Fresh"), 1);
    item->InsertInteger("Fresh", 1, 8); // the count appends
    std::int64_t last = 0;
    ASSERT_TRUE(item->GetIntegerAt("Fresh", 1, last));
    EXPECT_EQ(last, 8);
    // The array has two elements, so 2 would still append, while 3 and -1 are errors of the
    // caller.
    ExpectInternalError([&] { item->InsertInteger("Fresh", 3, 9); });
    ExpectInternalError([&] { item->InsertInteger("Fresh", -1, 9); });

    // A dangling reference under an array key is replaced by the new array.
    Put("Gone", Dangling(98));
    item->AppendArrayElement("Gone", values.Int(1).Get());
    EXPECT_EQ(item->GetArraySize("Gone"), 1);
}

TEST_F(TypifiedItemAccess, ArraysThroughReferencesChangeWhereTheyAre)
{
    CPdfObject* held = AddObject(40, values.Array({values.Int(1), values.Int(2)}).Get());
    Put("Kids", RefTo(held));
    // The array is changed inside object 40 and the key keeps its reference, so everyone who
    // refers to that object sees the new element. Writing a changed copy under the key would split
    // the two.
    item->AppendArrayElement("Kids", values.Int(3).Get());
    EXPECT_EQ(held->GetValue()->AsArray()->GetSize(), 3);
    EXPECT_EQ(item->GetValue("Kids")->GetType(), PdfValueObjRef);
    item->RemoveArrayElement("Kids", 0);
    EXPECT_EQ(held->GetValue()->AsArray()->GetSize(), 2);
    // Clearing an array empties it in place and keeps both the key and the reference. A single
    // value has no array to empty, so clearing it below removes the key, and an absent key is not
    // created.
    item->ClearArray("Kids");
    EXPECT_EQ(held->GetValue()->AsArray()->GetSize(), 0);
    EXPECT_TRUE(item->HasKey("Kids"));

    Put("Single", values.Name("A"));
    item->ClearArray("Single");
    EXPECT_FALSE(item->HasKey("Single"));
    item->ClearArray("Absent");
    EXPECT_FALSE(item->HasKey("Absent"));

    item->AppendArrayElement("Elements", values.Dictionary().Get());
    item->MakeArrayElementIndirect("Elements", 0);
    EXPECT_EQ(item->GetArrayElement("Elements", 0)->GetType(), PdfValueObjRef);
    Tsl::CPtr<CPdfValue> before = item->GetArrayElement("Elements", 0);
    // A second call finds a reference already there and does nothing. The same value instance is
    // still in the array, so no further object was wrapped around it.
    item->MakeArrayElementIndirect("Elements", 0);
    EXPECT_EQ(item->GetArrayElement("Elements", 0).Get(), before.Get());
    ExpectInternalError([&] { item->MakeArrayElementIndirect("Elements", 1); });
}

TEST_F(TypifiedItemAccess, SubDictionariesMadeOnDemand)
{
    Tsl::CPtr<CPdfValue> made = item->CreateDictionary("Ind", true);
    ASSERT_EQ(made->GetType(), PdfValueObjRef);
    // Taken after the first dictionary was made and before the second request, so any object made
    // by the second would raise it.
    const std::int32_t highest = document->GetObjectsManager().GetMaxObjectNumber();
    CPdfDictionary* dictionary = item->GetOrCreateDictionary("Ind", true);
    EXPECT_EQ(document->GetObjectsManager().GetMaxObjectNumber(), highest); // nothing new
    Tsl::CPtr<CPdfValue> resolved;
    made->Resolve(resolved, document.Get());
    // The caller gets the very dictionary that the object holds, so changes made through the
    // pointer reach the document.
    EXPECT_EQ(dictionary, resolved.Get());

    // A direct dictionary moves into a new object when asked indirect.
    Tsl::CPtr<CPdfDictionary> direct = values.Dictionary({{"X", values.Int(1)}});
    Put("Dir", direct);
    Tsl::CPtr<CPdfValue> moved = item->GetOrCreateValue("Dir", true);
    ASSERT_EQ(moved->GetType(), PdfValueObjRef);
    moved->Resolve(resolved, document.Get());
    // The same instance now sits in the new object. Pointers taken to the dictionary before the
    // move still refer to live content.
    EXPECT_EQ(resolved.Get(), direct.Get());

    // A dangling reference gives way to one to a new empty object.
    Put("Lost", Dangling(97));
    // No indirect value was asked for, yet the result is a reference: what stood under the key was
    // one, and it is replaced in kind.
    Tsl::CPtr<CPdfValue> replaced = item->GetOrCreateValue("Lost", false);
    ASSERT_EQ(replaced->GetType(), PdfValueObjRef);
    Tsl::CPtr<CPdfObject> fresh;
    replaced->AsObjRef()->GetObject(fresh, document.Get());
    EXPECT_TRUE(fresh);

    // A value of another kind is the file error, and stays.
    Put("Wrong", values.Int(3));
    ValueTest::ExpectCheckError([&] { item->GetOrCreateDictionary("Wrong", false); }, ERR_QUILLON_INVALID_FILE);
    ValueTest::ExpectCheckError([&] { item->GetOrCreateDictionary("Wrong", true); }, ERR_QUILLON_INVALID_FILE);
    EXPECT_EQ(item->GetValue("Wrong")->GetType(), PdfValueInt);
    // An object that holds null takes the dictionary.
    CPdfObject* empty = AddObject(61, values.Null());
    // The entry refers to an object that exists but holds null. That object is filled in place, so
    // the reference stays valid and no second object is needed.
    Put("Empty", RefTo(empty));
    ASSERT_NE(item->GetOrCreateDictionary("Empty", true), nullptr);
    EXPECT_EQ(empty->GetValue()->GetType(), PdfValueDictionary);
    EXPECT_EQ(item->GetValue("Empty")->GetType(), PdfValueObjRef);
    Put("Other", values.Int(3));
    // GetOrCreateValue takes a present value of any kind as it is. Only GetOrCreateDictionary
    // insists on a dictionary.
    EXPECT_EQ(item->GetOrCreateValue("Other", false)->GetType(), PdfValueInt);
}

TEST_F(TypifiedItemAccess, IndirectObjectsUnderKeys)
{
    // A direct value is no object, and a read makes none.
    Put("Dict", values.Dictionary({{"A", values.Int(1)}}));
    EXPECT_FALSE(item->GetIndirectObject("Dict"));
    EXPECT_EQ(item->GetValue("Dict")->GetType(), PdfValueDictionary); // the key keeps its dictionary
    EXPECT_FALSE(item->GetIndirectObject("Absent"));
    // Get-or-create moves the direct value into the new object.
    Tsl::CPtr<IPdfObject> moved = item->GetOrCreateIndirectObject("Dict");
    ASSERT_TRUE(moved);
    EXPECT_EQ(item->GetValue("Dict")->GetType(), PdfValueObjRef);
    EXPECT_EQ(item->GetIndirectObject("Dict").Get(), moved.Get());
    // GetValueKind looks through the reference, so the kind is still a dictionary although the
    // entry itself has become a reference.
    EXPECT_EQ(item->GetValueKind("Dict"), PdfValueDictionary);
    Tsl::CPtr<IPdfObject> made = item->GetOrCreateIndirectObject("Obj");
    ASSERT_TRUE(made);
    EXPECT_EQ(item->GetIndirectObject("Obj").Get(), made.Get());
    // A set of null removes the key, whatever its kind.
    item->SetIndirectObject("Obj", nullptr);
    EXPECT_FALSE(item->HasKey("Obj"));
    Put("Stream", values.Int(1));
    item->SetStream("Stream", nullptr);
    EXPECT_FALSE(item->HasKey("Stream"));
    Put("Colour", values.Name("DeviceRGB"));
    item->SetColourSpace("Colour", nullptr);
    EXPECT_FALSE(item->HasKey("Colour"));
    Put("Dash", values.Int(1));
    item->SetDashPattern("Dash", nullptr);
    EXPECT_FALSE(item->HasKey("Dash"));
}

TEST_F(TypifiedItemAccess, ItemsAsValues)
{
    Tsl::CPtr<CPageDict> direct = Wrap<CPageDict>(values.Dictionary().Get());
    item->SetItem("Direct", direct.Get());
    EXPECT_EQ(item->GetValue("Direct").Get(), direct->GetDictionary()); // shared, not copied
    // This item wraps a dictionary held by an object, unlike the first one, so setting it stores a
    // reference to that object instead of the dictionary.
    Tsl::CPtr<CPageDict> indirect = WrapObject<CPageDict>(AddObject(50, values.Dictionary().Get()));
    item->SetItem("Indirect", indirect.Get());
    EXPECT_TRUE(item->GetValue("Indirect")->IsEqual(indirect->GetPdfValue().Get()));
    // The last argument asks for an indirect element, so even an item over a direct dictionary
    // ends up in the list as a reference.
    item->AppendItem("List", direct.Get(), true);
    EXPECT_EQ(item->GetArrayElement("List", 0)->GetType(), PdfValueObjRef);
    item->InsertItem("List", 0, indirect.Get());
    EXPECT_EQ(item->GetArraySize("List"), 2);
    item->SetItem("Direct", nullptr);
    EXPECT_FALSE(item->HasKey("Direct"));
}

TEST_F(TypifiedItemAccess, StreamsUnderKeys)
{
    Tsl::CPtr<ITypifiedStream> stream;
    // A stream in a PDF file has to be an indirect object, so the absent key receives a reference
    // to a new one.
    item->GetOrCreateStream("Data", stream);
    ASSERT_TRUE(stream);
    stream->Write("abc", 3);
    EXPECT_EQ(item->GetValue("Data")->GetType(), PdfValueObjRef);
    CByteArray bytes;
    ASSERT_TRUE(item->GetByteString("Data", bytes));
    EXPECT_EQ(bytes.GetSize(), 3u);
    Tsl::CPtr<ITypifiedStream> again;
    ASSERT_TRUE(item->GetStreamValue("Data", again));
    // The objects are compared and not the wrappers, since two reads need not return the same
    // wrapper for one stream.
    EXPECT_EQ(again->GetObject().Get(), stream->GetObject().Get());
    // Copying a stream to another key copies the reference only. Both keys then lead to one
    // object, and data written through either is seen by both.
    item->SetStream("Copy", stream.Get());
    EXPECT_TRUE(item->GetValue("Copy")->IsEqual(item->GetValue("Data").Get()));
    Put("Number", values.Int(1));
    EXPECT_FALSE(item->GetStreamValue("Number", again));
}

TEST_F(TypifiedItemAccess, EnumeratedNames)
{
    Put("Fit", values.Name("FitH"));
    EXPECT_EQ(item->GetEnum<TTestFit>("Fit", FitTable), 2);
    // Names are matched with regard to case, and a string with the right characters is still no
    // name. Both give -1, the same answer as for an absent key.
    Put("Fit", values.Name("fith"));
    EXPECT_EQ(item->GetEnum<TTestFit>("Fit", FitTable), -1);
    Put("Fit", values.String("FitH"));
    EXPECT_EQ(item->GetEnum<TTestFit>("Fit", FitTable), -1);
    EXPECT_EQ(item->GetEnum<TTestFit>("Absent", FitTable), -1);

    item->SetEnum("Fit", FitTable, static_cast<TTestFit>(1));
    EXPECT_EQ(NameAt(Dict(), "Fit"), "Fit");
    // A value without a row is an internal error, and the entry stays.
    ExpectInternalError([&] { item->SetEnum("Fit", FitTable, static_cast<TTestFit>(7)); });
    EXPECT_EQ(NameAt(Dict(), "Fit"), "Fit");
    // The value is checked before the array is made, so a failed insert leaves no empty array
    // behind under the key.
    ExpectInternalError([&] { item->InsertEnum("Fits", 0, FitTable, static_cast<TTestFit>(-1)); });
    EXPECT_FALSE(item->HasKey("Fits"));
    item->InsertEnum("Fits", 0, FitTable, static_cast<TTestFit>(0));
    EXPECT_EQ(item->GetEnumAt<TTestFit>("Fits", 0, FitTable), 0);
}

TEST_F(TypifiedItemAccess, AnObjectThatHoldsNoDictionary)
{
    // A file may give an object of another kind where a dictionary belongs.
    CPdfObject* number = AddObject(60, values.Int(4).Get());
    Tsl::CPtr<ITypifiedItem> typified;
    // The class is registered before the factory is asked for it by name.
    RegisterTestClasses();
    Factory()->CreateTypified(typified, u"Typified.TestPlainDict", number);
    CTypifiedItem* odd = Tsl::CheckedCast<CTypifiedItem>(typified.Get());
    EXPECT_FALSE(odd->HasKey("A"));
    std::int64_t value = 0;
    EXPECT_FALSE(odd->GetInteger("A", value));
    EXPECT_EQ(odd->GetArraySize("A"), 0);
    // Reading and removing treat the odd object as an empty dictionary, so neither fails. Setting
    // needs a real dictionary to write to; it raises the file error and does not replace the
    // number.
    odd->RemoveKey("A");
    ValueTest::ExpectCheckError([&] { odd->SetInteger("A", 1); }, ERR_QUILLON_INVALID_FILE);
    EXPECT_EQ(number->GetValue()->GetType(), PdfValueInt);
}

} // namespace
