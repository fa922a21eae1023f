/*
 * Tests objects that are stored inside object streams. AddObjectStream writes such a stream into a
 * PDF built in memory and collects the matching cross-reference items; CFileDocument then opens
 * that text, and the tests ask it for objects by number. They cover loading and reloading,
 * disagreement between the stream's header and the cross-reference items, damaged headers and
 * offsets, and data that cannot be decoded. The last test loads large streams and limits the bytes
 * read from the file.
 */
#include "EncodeTestSupport.h"
#include "ObjectFileTestSupport.h"
#include "Objects/PdfCompressedObjectsCollection.h"
#include "StreamTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using ObjectFileTest::AtOffset;
using ObjectFileTest::CFileDocument;
using ObjectFileTest::InStream;
using QuillonTest::CPdfTextBuilder;
using StreamTest::ErrorOf;

// An object stream of the values, numbered from `first`, its data Flate
// encoded; the entries of its objects are appended to the items.
void AddObjectStream(CPdfTextBuilder& pdf, std::vector<CXrefItem>& items, std::int32_t streamNumber, std::int32_t first,
                     const std::vector<std::string>& values, const std::string& extraEntries = "")
{
    // The header is a run of "number offset" pairs, with offsets counted from the start of the
    // bodies. With first 10, a value of 26 characters and then one of 14, it reads "10 0 11 27 12
    // 42 ", since a line feed follows each value.
    std::string header;
    std::string bodies;
    for (std::size_t i = 0; i < values.size(); ++i) {
        // The offset is the length of the bodies before this value is added, so the header must be
        // extended first.
        header += std::to_string(first + static_cast<std::int32_t>(i)) + " " + std::to_string(bodies.size()) + " ";
        bodies += values[i] + "\n";
    }
    // /First is where the bodies begin in the decoded data, which is the header's length with its
    // last space: 17 for the example above.
    pdf.Stream(streamNumber,
               "/Type /ObjStm /Filter /FlateDecode /N " + std::to_string(values.size()) + " /First " +
                   std::to_string(header.size()) + extraEntries,
               EncodeTest::Flate(header + bodies));
    for (std::size_t i = 0; i < values.size(); ++i)
        items.push_back(InStream(first + static_cast<std::int32_t>(i), streamNumber, static_cast<std::int32_t>(i)));
}

// Tests append the item of the stream after those of its objects, for example 10, 11, 12, 1; this
// puts the list in order of object number.
std::vector<CXrefItem> Sorted(std::vector<CXrefItem> items)
{
    std::sort(items.begin(), items.end(), [](const CXrefItem& a, const CXrefItem& b) { return a.number < b.number; });
    return items;
}

TEST(PdfCompressedObjectMoniker, ObjectsOfAnObjectStreamLoadOnFirstUseAndAfterUnloading)
{
    CPdfTextBuilder pdf;
    std::vector<CXrefItem> items;
    AddObjectStream(pdf, items, 1, 10, {"<< /Type /Page /Count 3 >>", "[1 2 3 (four)]", "42"});
    items.push_back(AtOffset(1, pdf.OffsetOf(1)));
    CFileDocument file(pdf, Sorted(items));
    Tsl::CPtr<CPdfObject> page = file.Object(10);
    Tsl::CPtr<CPdfObject> array = file.Object(11);
    Tsl::CPtr<CPdfObject> number = file.Object(12);
    ASSERT_TRUE(page && array && number);
    EXPECT_EQ(page->GetValue()->AsDictionary()->LookupInteger("Count")->GetValue(), 3);
    EXPECT_EQ(array->GetValue()->AsArray()->GetSize(), 4);
    EXPECT_EQ(number->GetValue()->AsInt()->GetValue(), 42);
    // An object inside an object stream has no generation of its own in the file; it is always 0.
    EXPECT_EQ(page->GetGeneration(), 0);
    for (CPdfObject* object : {page.Get(), array.Get(), number.Get()}) {
        Tsl::CPtr<CPdfValue> before;
        // The clone is taken before Unload, so the value that is read back is compared with a
        // separate copy and not with itself.
        file.Document().Creator().CloneValue(before, object->GetValue().Get());
        object->Unload();
        EXPECT_TRUE(object->IsSerialized());
        EXPECT_TRUE(object->GetValue()->IsEqual(before.Get()));
    }
}

// The header of the object stream names the objects; the entry that led
// there only says where to look.
TEST(PdfCompressedObjectMoniker, TheStreamsHeaderDecidesTheNumber)
{
    CPdfTextBuilder pdf;
    std::vector<CXrefItem> items;
    AddObjectStream(pdf, items, 1, 7, {"(seven)"});
    // The item now claims object 99 at index 0, while the stream's header names object 7 there. 99
    // is therefore not found, and 7 is, though no item lists it.
    items.back().number = 99;
    items.push_back(AtOffset(1, pdf.OffsetOf(1)));
    CFileDocument file(pdf, Sorted(items));
    EXPECT_FALSE(file.Object(99));
    ASSERT_TRUE(file.Object(7));
    EXPECT_EQ(file.Object(7)->GetValue()->GetType(), PdfValueString);
}

TEST(PdfCompressedObjectMoniker, DamagedObjectStreamsAreFileErrors)
{
    struct CCase {
        const char* label;
        std::string entries;
        std::string data;
    };
    // The sound form of the data is "5 0 6 2 " (8 bytes, hence /First 8) and then "1 2": object 5
    // at offset 0 is 1, and object 6 at offset 2 is 2. Each case breaks one thing. /N 3 needs six
    // integers but meets a string after four, and the header with -2 is 9 bytes long, hence its
    // /First 9.
    const std::vector<CCase> cases = {
        {"no First", "/Type /ObjStm /N 2", "5 0 6 2 1 2"},
        {"First of the wrong kind", "/Type /ObjStm /N 2 /First (8)", "5 0 6 2 1 2"},
        {"no N", "/Type /ObjStm /First 8", "5 0 6 2 1 2"},
        {"N beyond every bound", "/Type /ObjStm /N 2000000000 /First 8", "5 0 6 2 1 2"},
        {"N beyond the data", "/Type /ObjStm /N 4 /First 8", "5 0 6 2 1 2"},
        {"a header shorter than N", "/Type /ObjStm /N 3 /First 8", "5 0 6 2 (x)"},
        {"a pair that is no pair", "/Type /ObjStm /N 2 /First 8", "5 0 /x 2 1 2"},
        {"a negative offset", "/Type /ObjStm /N 2 /First 9", "5 0 6 -2 1 2"},
    };
    for (const CCase& c : cases) {
        CPdfTextBuilder pdf;
        pdf.Stream(1, c.entries, c.data);
        CFileDocument file(pdf, {AtOffset(1, pdf.OffsetOf(1)), InStream(5, 1, 0), InStream(6, 1, 1)});
        // A broken header fails the lookup itself, before there is an object to ask for a value.
        EXPECT_EQ(ErrorOf([&] { file.Object(5); }), "ERR_QUILLON_INVALID_FILE") << c.label;
        // Later objects of the stream meet the same header.
        EXPECT_EQ(ErrorOf([&] { file.Object(6); }), "ERR_QUILLON_INVALID_FILE") << c.label;
    }
}

// Offsets whose sum with First passes every bound are file errors of the
// objects they place, checked before the sum is made.
TEST(PdfCompressedObjectMoniker, OffsetsNearTheTopOf64BitsAreFileErrors)
{
    struct CCase {
        const char* label;
        std::string entries;
        std::string data;
    };
    // The largest 64-bit value ends in 5807. In the first case adding 2000 to a First that ends in
    // 5000 passes it, while object 5 at offset 0 lies far beyond the data without any overflow. In
    // the second, 8 plus the offset ending in 5800 is one too many.
    const std::vector<CCase> cases = {
        {"a First near 2^63", "/Type /ObjStm /N 2 /First 9223372036854775000", "5 0 6 2000 1 2"},
        {"offsets near 2^63", "/Type /ObjStm /N 2 /First 8", "5 9223372036854775807 6 9223372036854775800 (x)"},
    };
    for (const CCase& c : cases) {
        CPdfTextBuilder pdf;
        pdf.Stream(1, c.entries, c.data);
        CFileDocument file(pdf, {AtOffset(1, pdf.OffsetOf(1)), InStream(5, 1, 0), InStream(6, 1, 1)});
        for (const std::int32_t number : {5, 6}) {
            // The header can be read here, so the object is found; the error comes when its value
            // is loaded from the impossible place.
            const Tsl::CPtr<CPdfObject> object = file.Object(number);
            ASSERT_TRUE(object) << c.label;
            EXPECT_EQ(ErrorOf([&] { object->GetValue(); }), "ERR_QUILLON_INVALID_FILE") << c.label << " " << number;
        }
    }
}

TEST(PdfCompressedObjectMoniker, AStreamThatCannotBeDecodedHoldsNoObjects)
{
    CPdfTextBuilder pdf;
    pdf.Stream(1, "/Type /ObjStm /N 1 /First 4 /Filter /DCTDecode", "5 0 (five)");
    CFileDocument file(pdf, {AtOffset(1, pdf.OffsetOf(1)), InStream(5, 1, 0)});
    // The filter is one for images, so the header cannot be read from it and the lookup fails. The
    // collection still exists afterwards with a count of 0, while number 2, which is no object of
    // the file, gives null.
    EXPECT_EQ(ErrorOf([&] { file.Object(5); }), "ERR_QUILLON_INVALID_FILE");
    CPdfCompressedObjectsCollection* header = file.Manager().GetCompressedObjectsCollection(1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->GetCount(), 0);
    EXPECT_EQ(file.Manager().GetCompressedObjectsCollection(2), nullptr);
}

// The data of an object stream is decoded once while its objects load, so
// that loading every object reads each stream's bytes from the file about
// once, however many objects it holds.
TEST(PdfCompressedObjectMoniker, LoadingEveryObjectReadsEachStreamAboutOnce)
{
    for (const std::int32_t perStream : {1000, 10000}) {
        SCOPED_TRACE(perStream);
        constexpr std::int32_t streams = 10;
        CPdfTextBuilder pdf;
        std::vector<CXrefItem> items;
        std::vector<std::string> values(static_cast<std::size_t>(perStream));
        for (std::int32_t s = 0; s < streams; ++s) {
            // The streams take numbers 1 to 10 and their objects follow without gaps: with 1000
            // per stream, stream 1 holds 11 to 1010 and stream 2 starts at 1011.
            const std::int32_t first = 1 + streams + s * perStream;
            for (std::int32_t i = 0; i < perStream; ++i)
                values[static_cast<std::size_t>(i)] =
                    "<< /Index " + std::to_string(first + i) + " /Kids [" + std::to_string(i) + " 0 R] >>";
            AddObjectStream(pdf, items, 1 + s, first, values);
            items.push_back(AtOffset(1 + s, pdf.OffsetOf(1 + s)));
        }
        CFileDocument file(pdf, Sorted(items));
        // Taken after the file is opened, so what opening reads is left out of the measure.
        const std::int64_t before = file.File().BytesRead();
        Tsl::CArray<Tsl::CPtr<IPdfObject>> objects;
        file.Manager().GetAllObjects(objects);
        std::int64_t sum = 0;
        for (const Tsl::CPtr<IPdfObject>& object : objects) {
            Tsl::CPtr<CPdfValue> value = Tsl::CheckedCast<CPdfObject>(object)->GetValue();
            // The list also holds the object streams themselves, whose dictionaries have no
            // /Index; they are skipped here but counted in the size below.
            if (value->GetType() == PdfValueDictionary && value->AsDictionary()->LookupInteger("Index"))
                sum += value->AsDictionary()->LookupInteger("Index")->GetValue();
        }
        const std::int64_t last = streams + static_cast<std::int64_t>(streams) * perStream;
        // Each /Index equals its object number, so the sum runs from 11 to last. With 1000 per
        // stream, last is 10010 and the sum (10010 * 10011 - 10 * 11) / 2 = 50105000. A missing or
        // misplaced object would change it.
        EXPECT_EQ(sum, (last * (last + 1) - streams * (streams + 1LL)) / 2);
        EXPECT_EQ(objects.GetSize(), static_cast<std::size_t>(streams + streams * perStream));
        // A decode per object would read a stream's bytes once per object it
        // holds: a thousand times the text and more.
        const std::int64_t read = file.File().BytesRead() - before;
        const auto text = static_cast<std::int64_t>(pdf.Text().size());
        RecordProperty("BytesReadPerTextByte", std::to_string(static_cast<double>(read) / text));
        // The lower bound shows that the counter really measured the loading; without it a count
        // of 0 would pass the upper bound.
        EXPECT_GE(read, text / 2);
        EXPECT_LE(read, 3 * text);
    }
}

} // namespace
