/*
 * Tests how an object is read from its place in the file: the header at or near an offset, the
 * value after it, and the stream part that may follow. Each test builds a PDF text, opens it
 * through CFileDocument with cross-reference items that are right or wrong on purpose, and looks
 * at values, stream data and file spans. Some tests make a CPdfObjectMoniker by hand, whose last
 * argument decides whether a wrong offset is searched around or is an error. The closing tests let
 * content go and read it back, from the temporary store or from the file.
 */
#include "ObjectFileTestSupport.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectStream.h"
#include "StreamTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using ObjectFileTest::AtOffset;
using ObjectFileTest::CFileDocument;
using QuillonTest::CPdfTextBuilder;
using StreamTest::ErrorOf;

// Returns "(none)" when there is no stream part, which keeps it apart from an empty stream. The
// text is cut to the number of bytes actually read, so a short read shows as a shorter string and
// not as trailing zeros.
std::string Data(CPdfObject& object)
{
    IPdfObjectStream* stream = object.GetStream();
    if (!stream)
        return "(none)";
    std::string data(static_cast<std::size_t>(stream->GetLength()), '\0');
    data.resize(static_cast<std::size_t>(stream->Read(0, data.data(), static_cast<std::int32_t>(data.size()))));
    return data;
}

// -1 stands for an entry that the lookup does not find, so tests use values of 0 and above.
std::int64_t IntegerAt(CPdfObject& object, const char* key)
{
    CPdfInt* value = object.GetValue()->AsDictionary()->LookupInteger(key);
    return value ? value->GetValue() : -1;
}

TEST(PdfObjectMoniker, AnExactLocatorReadsTheObjectAtItsOffset)
{
    CPdfTextBuilder pdf;
    pdf.Object(12, "<< /Kind 7 /Name (x) >>");
    CFileDocument file(pdf, {AtOffset(12, pdf.OffsetOf(12))});
    Tsl::CPtr<CPdfObject> object = file.Object(12);
    ASSERT_TRUE(object);
    EXPECT_EQ(IntegerAt(*object, "Kind"), 7);
    EXPECT_EQ(object->GetStream(), nullptr);
    EXPECT_FALSE(object->IsFake());
    std::int64_t start = 0, end = 0;
    object->GetFileSpan(start, end);
    // Offsets in the items count from the PDF header, while file spans count from the start of the
    // file, so HeaderOffset is added.
    EXPECT_EQ(start, pdf.HeaderOffset() + pdf.OffsetOf(12));
    // The end of the span is inclusive: it is the position of the last '>', so the two characters
    // from end - 1 on close the dictionary.
    EXPECT_EQ(pdf.Text().substr(static_cast<std::size_t>(end) - 1, 2), ">>");
}

TEST(PdfObjectMoniker, AWrongOffsetIsSearchedAround)
{
    CPdfTextBuilder pdf("1.7", "junk before the header ");
    // The blanks give a wrong offset room: 200 bytes before object 12, or 200 after its start, no
    // other object's header is near.
    pdf.Raw(std::string(300, ' '));
    pdf.Object(12, "<< /Kind 12 >>");
    pdf.Raw(std::string(300, ' '));
    pdf.Object(120, "<< /Kind 120 >>");
    for (const std::int64_t shift : {5, -5, 200, -200}) {
        // The two objects are shifted in opposite directions, so each pass tries an offset that is
        // too high and one that is too low.
        CFileDocument file(pdf, {AtOffset(12, pdf.OffsetOf(12) + shift), AtOffset(120, pdf.OffsetOf(120) - shift)});
        EXPECT_EQ(IntegerAt(*file.Object(12), "Kind"), 12) << shift;
        EXPECT_EQ(IntegerAt(*file.Object(120), "Kind"), 120) << shift;
    }
    // The whole number must match: object 2 is not the end of object 12.
    CFileDocument file(pdf, {});
    const std::int64_t at = pdf.HeaderOffset() + pdf.OffsetOf(12);
    EXPECT_EQ(CPdfObjectMoniker::FindObjectHeaderNear(file.File(), at, 2, 0), -1);
    // The generation has to match too: the file holds 12 0, not 12 1.
    EXPECT_EQ(CPdfObjectMoniker::FindObjectHeaderNear(file.File(), at, 12, 1), -1);
    // The search also looks backwards: from three bytes into the header it returns the position
    // where the header starts.
    EXPECT_EQ(CPdfObjectMoniker::FindObjectHeaderNear(file.File(), at + 3, 12, 0), at);
    // Made with false, the locator treats its offset as a hint. When no header of object 2 is
    // found nearby, it gives a fake object with an empty dictionary instead of an error.
    Tsl::CPtr<IPdfObjectMoniker> locator(new CPdfObjectMoniker(&file.File(), at, 2, 0, false));
    Tsl::CPtr<CPdfObjectImpl> content = locator->Load(&file.Document());
    EXPECT_TRUE(content->IsFake());
    EXPECT_EQ(content->GetValue()->AsDictionary()->GetCount(), 0);
}

TEST(PdfObjectMoniker, AHeaderFollowedByEndobjGivesAnEmptyDictionary)
{
    CPdfTextBuilder pdf;
    pdf.Raw("5 0 obj\nendobj\n");
    CFileDocument file(pdf, {AtOffset(5, 9)});
    Tsl::CPtr<CPdfObject> object = file.Object(5);
    ASSERT_EQ(object->GetValue()->GetType(), PdfValueDictionary);
    EXPECT_EQ(object->GetValue()->AsDictionary()->GetCount(), 0);
}

// Stream lengths as the file gives them, and as the repair finds them.
TEST(PdfObjectMoniker, StreamDataEndsWhereItsLengthOrItsEndstreamSays)
{
    // The data is 17 bytes long. Its tokens can be lexed, so a wrong length can be repaired by
    // ending the data after the last token, the S.
    const std::string data = "0 0 m 100 100 l S";
    struct CCase {
        const char* label;
        std::string dictionary;
        std::string expected;
    };
    // With a filter the bytes cannot be lexed as tokens, so the data runs up to the endstream
    // keyword and keeps the line feed before it. The case where /Length refers to object 1 itself
    // must not load that object again without end, and 44 is a number that no item lists.
    const std::vector<CCase> cases = {
        {"right length", "<< /Length 17 >>", data},
        {"length in another object", "<< /Length 9 0 R >>", data},
        {"length too short, lexed to the last token", "<< /Length 3 >>", data},
        {"length too long, lexed", "<< /Length 40 >>", data},
        {"no length", "<< >>", data},
        {"length of the wrong kind", "<< /Length /Seventeen >>", data},
        {"length too short, encoded data scanned", "<< /Length 3 /Filter /AHx >>", data + "\n"},
        {"length that is the object being read", "<< /Length 1 0 R >>", data},
        {"length in an object whose number is missing", "<< /Length 44 0 R >>", data},
    };
    for (const CCase& c : cases) {
        CPdfTextBuilder pdf;
        pdf.Object(1, c.dictionary + "\nstream\n" + data + "\nendstream");
        // Holds the length for the case that refers to 9 0 R; the other cases do not use it.
        pdf.Object(9, "17");
        CFileDocument file(pdf, {AtOffset(1, pdf.OffsetOf(1)), AtOffset(9, pdf.OffsetOf(9))});
        Tsl::CPtr<CPdfObject> object = file.Object(1);
        EXPECT_EQ(Data(*object), c.expected) << c.label;
        EXPECT_EQ(object->GetStream()->GetLevel(),
                  c.dictionary.find("Filter") == std::string::npos ? PdfStreamDecoded : PdfStreamEncoded)
            << c.label;
        std::int64_t start = 0, end = 0;
        object->GetFileSpan(start, end);
        // The span's end is the last byte of the data, so the piece of the expected size that ends
        // there must be the data itself, also after a length was repaired.
        EXPECT_EQ(pdf.Text().substr(static_cast<std::size_t>(end) + 1 - c.expected.size(), c.expected.size()),
                  c.expected)
            << c.label;
    }
}

// The stream part is found by the lexeme that follows the value, wherever
// the keyword stands after white space and comments.
TEST(PdfObjectMoniker, TheKeywordAfterTheValueStartsTheStreamPart)
{
    struct CCase {
        const char* label;
        std::string between;
        std::string after;
        const char* expected;
    };
    // In the endobj case the word stream appears later, inside a comment, and must not be taken
    // for the keyword; "streams" shows that the whole word has to match and not just its
    // beginning.
    const std::vector<CCase> cases = {
        {"line feed", "\n", "stream\nabc\nendstream", "abc"},
        {"carriage return and line feed", " ", "stream\r\nabc\nendstream", "abc"},
        {"far after the value", std::string(40, ' ') + "\n", "stream\nabc\nendstream", "abc"},
        {"after a comment", "\n% so the stream follows\n", "stream\nabc\nendstream", "abc"},
        {"endobj", "\n", "endobj\n% a stream of words to pass the tail\n", "(none)"},
        {"another word", "\n", "streams\nabc\nendstream", "(none)"},
    };
    for (const CCase& c : cases) {
        CPdfTextBuilder pdf;
        pdf.Raw("1 0 obj\n<< /Length 3 >>" + c.between + c.after + "\n");
        CFileDocument file(pdf, {AtOffset(1, 9)});
        EXPECT_EQ(Data(*file.Object(1)), c.expected) << c.label;
    }
}

TEST(PdfObjectMoniker, AValueNearTheEndOfTheFileHasNoStream)
{
    CPdfTextBuilder pdf;
    // The text breaks off after three data bytes, with neither endstream nor endobj. The object
    // still loads, as a value without a stream part, and raises no error.
    pdf.Raw("1 0 obj\n<< /Length 3 >>\nstream\nabc");
    CFileDocument file(pdf, {AtOffset(1, 9)});
    EXPECT_EQ(file.Object(1)->GetStream(), nullptr);
}

// Streams whose lengths lie in other streams, one after another: the loads
// nest only so deep, and every object still loads.
TEST(PdfObjectMoniker, LengthsThatChainThroughManyObjectsLoad)
{
    // The /Length of object 1 refers to object 2, that of 2 to object 3, and so on up to object
    // 300, which has the direct length 4. The object referred to is itself a stream with a
    // dictionary as its value, so no integer comes from it and the data must be found by its end.
    constexpr std::int32_t Count = 300;
    CPdfTextBuilder pdf;
    std::vector<Quillon::CXrefItem> items;
    for (std::int32_t number = 1; number <= Count; ++number) {
        const std::string length = number < Count ? std::to_string(number + 1) + " 0 R" : "4";
        pdf.Object(number, "<< /Length " + length + " >>\nstream\ndata\nendstream");
        items.push_back(AtOffset(number, pdf.OffsetOf(number)));
    }
    CFileDocument file(pdf, items);
    // Starting at number 1 makes the first request meet the whole chain while nothing is loaded
    // yet.
    for (std::int32_t number = 1; number <= Count; ++number)
        EXPECT_EQ(Data(*file.Object(number)), "data") << number;
}

TEST(PdfObjectMoniker, DamageAtAnExactOffsetIsAFileErrorAndTheObjectStaysToLoad)
{
    CPdfTextBuilder pdf;
    pdf.Raw("1 0 obj\n<< >>\nendobj\n");
    CFileDocument file(pdf, {});
    // Neither offset is the start of "1 0 obj": 2 lies inside the PDF header. The locator is made
    // with true, so the nearby header is not searched for.
    for (const std::int64_t at : {pdf.HeaderOffset() + 12, pdf.HeaderOffset() + 2}) {
        Tsl::CPtr<CPdfObject> object(new CPdfObject(
            &file.Document(), Tsl::CPtr<IPdfObjectMoniker>(new CPdfObjectMoniker(&file.File(), at, 1, 0, true)), 1, 0));
        // The second attempt must fail like the first: a failed load leaves no half-read or empty
        // value that a later call would return.
        for (int attempt = 0; attempt < 2; ++attempt)
            EXPECT_EQ(ErrorOf([&] { object->GetValue(); }), "ERR_QUILLON_INVALID_FILE");
    }
}

// The header of another object at the offset is not this object's: the
// locator does not take on its number and value.
TEST(PdfObjectMoniker, AnExactOffsetThatHoldsAnotherObjectIsAFileError)
{
    CPdfTextBuilder pdf;
    pdf.Object(1, "<< /Kind 1 >>");
    CFileDocument file(pdf, {});
    const std::int64_t at = pdf.HeaderOffset() + pdf.OffsetOf(1);
    Tsl::CPtr<CPdfObject> object(new CPdfObject(
        &file.Document(), Tsl::CPtr<IPdfObjectMoniker>(new CPdfObjectMoniker(&file.File(), at, 2, 0, true)), 2, 0));
    EXPECT_EQ(ErrorOf([&] { object->GetValue(); }), "ERR_QUILLON_INVALID_FILE");
    // The number stays the one the object was made with, although the file has object 1 at that
    // place.
    EXPECT_EQ(object->GetObjectNumber(), 2);
}

TEST(PdfObjectMoniker, UnloadedFileObjectsReadBackEqual)
{
    CPdfTextBuilder pdf;
    pdf.Object(3, "<< /Array [1 2 (three) /Four 5 0 R] /Length 5 >>\nstream\nhello\nendstream");
    pdf.Object(5, "[/Nested << /Deep true >>]");
    CFileDocument file(pdf, {AtOffset(3, pdf.OffsetOf(3)), AtOffset(5, pdf.OffsetOf(5))});
    for (const std::int32_t number : {3, 5}) {
        Tsl::CPtr<CPdfObject> object = file.Object(number);
        Tsl::CPtr<CPdfValue> before;
        // A separate copy, since Unload lets the object's own value go; the stream data is copied
        // into a string for the same reason.
        file.Document().Creator().CloneValue(before, object->GetValue().Get());
        const std::string data = Data(*object);
        // The second round unloads an object that has already been read back once, so storing and
        // reading must work repeatedly.
        for (int round = 0; round < 2; ++round) {
            object->Unload();
            EXPECT_TRUE(object->IsSerialized());
            EXPECT_TRUE(object->GetValue()->IsEqual(before.Get())) << number;
            EXPECT_EQ(Data(*object), data);
        }
    }
}

// An object of the document's own file keeps only where it lies: let go, it
// is read again from there, deleted or not, at an exact offset, near a wrong
// one, or inside an object stream; taken from the temporary store it is no
// longer the file's to read again.
TEST(PdfObjectMoniker, ObjectsOfTheSourceFileAreReadAgainFromTheirPlace)
{
    CPdfTextBuilder pdf("1.7", "junk before the header ");
    pdf.Object(3, "<< /Kind 3 /Length 5 >>\nstream\nhello\nendstream");
    // Object 4 is listed 40 bytes too early, which falls inside these 100 blanks, so it has to be
    // found by searching near the offset.
    pdf.Raw(std::string(100, ' '));
    pdf.Object(4, "<< /Kind 4 >>");
    pdf.ObjectStream(6, {{7, "<< /Kind 7 >>"}, {8, "[8 (eight)]"}});
    CFileDocument file(pdf,
                       {AtOffset(3, pdf.OffsetOf(3)), AtOffset(4, pdf.OffsetOf(4) - 40), AtOffset(6, pdf.OffsetOf(6)),
                        ObjectFileTest::InStream(7, 6, 0), ObjectFileTest::InStream(8, 6, 1)});
    // One number for each kind of place: 3 at an exact offset, 4 near a wrong one, 7 and 8 inside
    // object stream 6.
    for (const std::int32_t number : {3, 4, 7, 8}) {
        Tsl::CPtr<CPdfObject> object = file.Object(number);
        ASSERT_TRUE(object) << number;
        // Looking an object up does not read its content; the first GetValue below does.
        EXPECT_FALSE(object->IsLoaded()) << number;
        Tsl::CPtr<CPdfValue> before;
        file.Document().Creator().CloneValue(before, object->GetValue().Get());
        const std::string data = Data(*object);
        // Ends with false, so the object is no longer deleted when the steps after the loop and
        // the last two lookups use it.
        for (const bool deleted : {false, true, false}) {
            object->SetDeleted(deleted);
            EXPECT_TRUE(object->DropFileContent()) << number;
            EXPECT_FALSE(object->IsLoaded()) << number;
            EXPECT_TRUE(object->GetValue()->IsEqual(before.Get())) << number;
            EXPECT_EQ(Data(*object), data) << number;
            // The search near the wrong offset of object 4 must succeed again after each drop; a
            // failed one would give a fake object with an empty dictionary.
            EXPECT_FALSE(object->IsFake()) << number;
        }
        EXPECT_EQ(object->GetObjectNumber(), number);
        // From here on the content comes back from the temporary store. DropFileContent then
        // answers false and leaves the object loaded, because it could not be read again from the
        // file.
        object->Unload();
        EXPECT_TRUE(object->GetValue()->IsEqual(before.Get())) << number;
        EXPECT_FALSE(object->DropFileContent()) << number;
        EXPECT_TRUE(object->IsLoaded()) << number;
    }
    // Looked up anew by number, the objects still give their content after all the dropping and
    // unloading.
    EXPECT_EQ(IntegerAt(*file.Object(4), "Kind"), 4);
    EXPECT_EQ(Data(*file.Object(3)), "hello");
}

} // namespace
