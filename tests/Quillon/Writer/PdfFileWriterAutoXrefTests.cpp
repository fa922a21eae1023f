// Object streams, cross-reference streams and classic tables as the full
// save writes them.
#include "Writer/PdfFileWriterAuto.h"
#include "Base/QuillonMessages.h"
#include "SaveTestSupport.h"

#include <algorithm>
#include <array>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using PageTreeTest::CPageTreeDocument;
using SaveTest::ObjectText;
using SaveTest::OnePageWith;
using SaveTest::ReadableParams;

// The objects of the file's object streams, in file order: per stream its
// object number, N, First and data.
struct TObjectStream {
    std::int32_t number;
    std::int64_t n;
    // Offset in data of the first value; the bytes before it are the header of number and offset
    // pairs.
    std::int64_t first;
    std::string data;
};

// Works on the raw text of the file, so the stream dictionaries must be written with
// "/Type/ObjStm" unspaced. The data comes back as stored, so the tests that read it save without
// compression. A file without object streams gives an empty vector.
std::vector<TObjectStream> ObjectStreams(const std::string& file)
{
    std::vector<TObjectStream> streams;
    for (std::size_t at = file.find("/Type/ObjStm"); at != std::string::npos; at = file.find("/Type/ObjStm", at + 1)) {
        const std::size_t header = file.rfind(" 0 obj", at);
        // If no newline precedes the header, rfind gives npos and adding 1 wraps to 0, the start
        // of the file.
        const std::size_t line = file.rfind('\n', header) + 1;
        // The 6 is the length of "endobj", which is kept in the text. Objects inside an object
        // stream have no endobj of their own, so the first one found after the type closes the
        // stream object, as long as the data doesn't contain that word.
        const std::string object = file.substr(line, file.find("endobj", at) + 6 - line);
        streams.push_back({std::stoi(file.substr(line, header - line)), SaveTest::NumberAfter(object, "/N "),
                           SaveTest::NumberAfter(object, "/First "), SaveTest::StreamData(object)});
    }
    return streams;
}

// The rows of the file's cross-reference stream, decoded with its W.
struct TXrefStream {
    // Text of the object from its number up to the word "stream", as written in the file.
    std::string dictionary;
    std::int64_t offset = -1;
    std::int32_t number = -1;
    // Byte widths of the three fields of a row, in the order of the /W array.
    std::vector<std::int64_t> w;
    // Type and two more fields: 0 is a free number, 1 an object at the offset in the second field,
    // 2 an object in the object stream named by the second field, at the index in the third. The
    // position in the vector is the object number only while the stream has no /Index, so that its
    // rows count from 0.
    std::vector<std::array<std::uint64_t, 3>> rows;
};

// Expects startxref to lead to a cross-reference stream, not a classic table. The rows make sense
// only when the stream is stored without a filter; on a compressed save the dictionary, offset,
// number and widths are still good.
TXrefStream XrefStream(const std::string& file)
{
    TXrefStream xref;
    // Taken from the last startxref, the one a reader starts from.
    xref.offset = SaveTest::NumberAfter(file.substr(file.rfind("startxref")), "startxref");
    const std::size_t at = static_cast<std::size_t>(xref.offset);
    // Reads the number at the very offset startxref gives, so a wrong offset makes stoi throw or
    // gives a wrong number rather than passing unseen.
    xref.number = std::stoi(file.substr(at, file.find(' ', at) - at));
    const std::string object = file.substr(at, file.find("endobj", at) + 6 - at);
    xref.dictionary = object.substr(0, object.find("stream"));
    const std::size_t w = xref.dictionary.find("/W[");
    std::size_t end = xref.dictionary.find(']', w);
    // Skips the three characters of "/W[" and stops before the bracket, so "/W[1 2 1]" leaves "1 2
    // 1" to be split at the spaces.
    std::string widths = xref.dictionary.substr(w + 3, end - w - 3);
    for (std::size_t start = 0; start < widths.size();) {
        std::size_t space = widths.find(' ', start);
        if (space == std::string::npos)
            space = widths.size();
        xref.w.push_back(std::stoll(widths.substr(start, space - start)));
        start = space + 1;
    }
    const std::string data = SaveTest::StreamData(object);
    const std::size_t rowSize = static_cast<std::size_t>(xref.w[0] + xref.w[1] + xref.w[2]);
    // Takes whole rows; leftover bytes shorter than a row are dropped, so a wrong length shows up
    // in the row count the tests compare.
    for (std::size_t row = 0; row + rowSize <= data.size(); row += rowSize) {
        // A type field of width 0 means type 1 by the PDF format, hence the starting value. With a
        // nonzero width it must start at 0, as the bytes are accumulated onto it.
        std::array<std::uint64_t, 3> fields{xref.w[0] == 0 ? 1u : 0u, 0, 0};
        std::size_t byte = row;
        for (int field = 0; field < 3; ++field) {
            // Fields are stored high byte first: the bytes 01 02 give 1 * 256 + 2 = 258. The cast
            // to unsigned char keeps bytes from 0x80 up from turning negative.
            for (std::int64_t i = 0; i < xref.w[static_cast<std::size_t>(field)]; ++i)
                fields[static_cast<std::size_t>(field)] =
                    fields[static_cast<std::size_t>(field)] * 256 + static_cast<unsigned char>(data[byte++]);
        }
        xref.rows.push_back(fields);
    }
    return xref;
}

TEST(PdfFileWriterAutoXref, AnObjectStreamListsEachObjectWithTheOffsetOfItsValue)
{
    // The entries refer to 7, 8 and 12, leaving gaps in the numbering, so a header that listed
    // positions instead of object numbers would be caught.
    std::map<std::int32_t, std::string> objects = OnePageWith("/A 7 0 R /B 8 0 R /C 12 0 R");
    objects[7] = "(seven)";
    objects[8] = "[8 /eight]";
    objects[12] = "<< /Twelve 12 >>";
    CPageTreeDocument document(objects);
    const std::string file = SaveTest::Save(document.Get(), ReadableParams().Get());
    const std::vector<TObjectStream> streams = ObjectStreams(file);
    ASSERT_EQ(streams.size(), 1u);
    const TObjectStream& stream = streams[0];
    // Three objects come from OnePageWith, three are added here.
    EXPECT_EQ(stream.n, 6);
    // "number offset" pairs, one to a line, then the values.
    const std::string header = stream.data.substr(0, static_cast<std::size_t>(stream.first));
    std::vector<std::pair<std::int32_t, std::int64_t>> pairs;
    // Cuts the header at its newlines. The assertion on the newline also stops the loop from
    // running on with npos should the last pair lack its line end.
    for (std::size_t start = 0; start < header.size();) {
        const std::size_t space = header.find(' ', start);
        const std::size_t line = header.find('\n', start);
        ASSERT_NE(line, std::string::npos);
        pairs.emplace_back(std::stoi(header.substr(start, space - start)),
                           std::stoll(header.substr(space + 1, line - space - 1)));
        start = line + 1;
    }
    ASSERT_EQ(pairs.size(), 6u);
    // Offsets count from First, not from the start of the data, so the first object has offset 0.
    EXPECT_EQ(pairs[0], (std::pair<std::int32_t, std::int64_t>{1, 0}));
    EXPECT_EQ(pairs[3].first, 7);
    EXPECT_EQ(pairs[4].first, 8);
    EXPECT_EQ(pairs[5].first, 12);
    const std::string bodies = stream.data.substr(static_cast<std::size_t>(stream.first));
    EXPECT_EQ(bodies.substr(static_cast<std::size_t>(pairs[3].second), 7), "(seven)");
    EXPECT_EQ(bodies.substr(static_cast<std::size_t>(pairs[4].second), 10), "[8 /eight]");
    // In a readable save a dictionary breaks the line after its opening brackets, unlike the array
    // above, which stays on one line.
    EXPECT_EQ(bodies.substr(static_cast<std::size_t>(pairs[5].second), 4), "<<\n/");
    SaveTest::ExpectQpdfClean(file);
}

// Numbers 1 to 301 are in use without a gap: three from OnePageWith, the list in 4 and the strings
// 5 to 301. A stream takes 200 objects, so the second gets the remaining 101.
TEST(PdfFileWriterAutoXref, ThreeHundredObjectsFillTwoObjectStreamsInOrder)
{
    std::map<std::int32_t, std::string> objects = OnePageWith("/List 4 0 R");
    std::string list = "[";
    for (std::int32_t number = 5; number < 302; ++number) {
        objects[number] = "(object " + std::to_string(number) + ")";
        list += std::to_string(number) + " 0 R ";
    }
    objects[4] = list + "]";
    CPageTreeDocument document(objects);
    const std::string file = SaveTest::Save(document.Get(), ReadableParams().Get());
    const std::vector<TObjectStream> streams = ObjectStreams(file);
    ASSERT_EQ(streams.size(), 2u);
    EXPECT_EQ(streams[0].n, 200);
    EXPECT_EQ(streams[1].n, 101);
    EXPECT_LT(streams[0].number, streams[1].number);
    // A match at position 0 is a test for the beginning: the first pair is object 1 at offset 0.
    EXPECT_EQ(streams[0].data.rfind("1 0\n", 0), 0u);
    EXPECT_NE(streams[1].data.find("301 "), std::string::npos);
    const TXrefStream xref = XrefStream(file);
    // The boundary between the streams: object 200 is the last of the first, at index 199, and
    // object 201 opens the second at index 0.
    EXPECT_EQ(xref.rows[200], (std::array<std::uint64_t, 3>{2, static_cast<std::uint64_t>(streams[0].number), 199}));
    EXPECT_EQ(xref.rows[201], (std::array<std::uint64_t, 3>{2, static_cast<std::uint64_t>(streams[1].number), 0}));
    const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(file);
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
    EXPECT_EQ(check.pages, 1);
}

TEST(PdfFileWriterAutoXref, TheCrossReferenceStreamHasNoIndexNorPrevAndARowOfItsOwn)
{
    std::map<std::int32_t, std::string> objects = OnePageWith("/Data 6 0 R");
    objects[6] = "<< >>";
    // Number 5 is not used: a free row.
    CPageTreeDocument document(objects);
    // An object with stream data can't be stored in an object stream, so number 6 gets a row of
    // type 1 with a file offset.
    SaveTest::GiveStream(document->GetObjectsManager().GetObject(6, 0).Get(), "data of six");
    const std::string file = SaveTest::Save(document.Get(), ReadableParams().Get());
    const TXrefStream xref = XrefStream(file);
    EXPECT_EQ(xref.dictionary.find("/Index"), std::string::npos);
    EXPECT_EQ(xref.dictionary.find("/Prev"), std::string::npos);
    EXPECT_NE(xref.dictionary.find("/Root 1 0 R"), std::string::npos);
    EXPECT_NE(xref.dictionary.find("/ID["), std::string::npos);
    // The cross-reference stream has the highest number in the file, so Size is that number plus
    // one and its own row is the last.
    EXPECT_EQ(SaveTest::NumberAfter(xref.dictionary, "/Size "), xref.number + 1);
    ASSERT_EQ(xref.rows.size(), static_cast<std::size_t>(xref.number + 1));
    // One byte for the type, two for offsets that pass 255 but stay under 65536, one for the index
    // or generation.
    EXPECT_EQ(xref.w, (std::vector<std::int64_t>{1, 2, 1}));
    EXPECT_EQ(xref.rows[0][0], 0u);
    EXPECT_EQ(xref.rows[4][0], 0u);
    EXPECT_EQ(xref.rows[5][0], 0u);
    EXPECT_EQ(xref.rows[6][0], 1u);
    // The first match is the real header, as no number ending in 6, such as 16, occurs in so small
    // a file.
    EXPECT_EQ(xref.rows[6][1], static_cast<std::uint64_t>(file.find("6 0 obj")));
    // The stream lists itself: type 1, the offset startxref gives, generation 0.
    EXPECT_EQ(xref.rows.back(), (std::array<std::uint64_t, 3>{1, static_cast<std::uint64_t>(xref.offset), 0}));
    SaveTest::ExpectQpdfClean(file);
}

TEST(PdfFileWriterAutoXref, OffsetFieldsAreAsWideAsTheLargestOffset)
{
    struct Case {
        std::size_t streamBytes;
        std::int64_t w1;
    };
    // With 10 bytes the offsets fit in two bytes. With 70000, what follows the stream lies beyond
    // 65535 and needs a third.
    for (const Case c : {Case{10, 2}, Case{70000, 3}}) {
        std::map<std::int32_t, std::string> objects = OnePageWith("/Data 4 0 R /Later 5 0 R");
        objects[4] = "<< >>";
        objects[5] = "<< /After (the stream) >>";
        CPageTreeDocument document(objects);
        SaveTest::GiveStream(document->GetObjectsManager().GetObject(4, 0).Get(), std::string(c.streamBytes, 'x'));
        // Object 5 stays out of the object stream, behind the large stream.
        document->GetObjectsManager().GetObject(5, 0)->SetKeepUncompressed(true);
        const std::string file = SaveTest::Save(document.Get(), ReadableParams().Get());
        EXPECT_EQ(XrefStream(file).w, (std::vector<std::int64_t>{1, c.w1, 1})) << c.streamBytes;
        SaveTest::ExpectQpdfClean(file);
    }
}

TEST(PdfFileWriterAutoXref, AClassicTableHasARowForEveryNumberFromZero)
{
    // Line end 1 writes a bare line feed, 0 a carriage return and line feed.
    for (const std::int32_t lineEnd : {1, 0}) {
        std::map<std::int32_t, std::string> objects = OnePageWith("/Far 9 0 R");
        objects[9] = "(nine)";
        CPageTreeDocument document(objects);
        Tsl::CPtr<IPdfSavingParams> params = ReadableParams(false, false);
        params->SetLineEnd(lineEnd);
        const std::string file = SaveTest::Save(document.Get(), params.Get());
        const std::int64_t startxref = SaveTest::NumberAfter(file.substr(file.rfind("startxref")), "startxref");
        ASSERT_GT(startxref, 0);
        // Both strings compare 7 characters; the longer line end leaves no room for the space
        // after the 0.
        EXPECT_EQ(file.compare(static_cast<std::size_t>(startxref), 7, lineEnd ? "xref\n0 " : "xref\r\n0"), 0);
        const std::size_t rows = file.find(lineEnd ? "0 10\n" : "0 10\r\n", static_cast<std::size_t>(startxref));
        ASSERT_NE(rows, std::string::npos);
        // Skips the subsection line "0 10" with its line end, 5 or 6 characters, to reach the row
        // of number 0.
        const std::size_t first = rows + (lineEnd ? 5 : 6);
        // A row is 20 bytes with either line end: a space before the bare line feed makes up for
        // the missing carriage return. Readers depend on this, and so does the arithmetic below,
        // which finds row n at first + 20 * n.
        const std::string free = lineEnd ? "0000000000 65535 f \n" : "0000000000 65535 f\r\n";
        for (const std::int32_t number : {0, 4, 5, 8})
            EXPECT_EQ(file.substr(first + 20 * static_cast<std::size_t>(number), 20), free) << number;
        // Offsets are padded with zeros to ten digits: 345 becomes 0000000345.
        EXPECT_EQ(file.substr(first + 20 * 9, 10), std::string(10 - std::to_string(file.find("9 0 obj")).size(), '0') +
                                                       std::to_string(file.find("9 0 obj")));
        EXPECT_EQ(SaveTest::NumberAfter(file.substr(first), "/Size "), 10);
        SaveTest::ExpectQpdfClean(file);
    }
}

TEST(PdfFileWriterAutoXref, AnEncryptedCrossReferenceStreamNamesTheHandlerAndKeepsTheIdInTheClear)
{
    CPageTreeDocument document(OnePageWith(""));
    AutoTypified::IFileTrailerDict* trailer = document->GetTrailer();
    Tsl::CArray<unsigned char> id;
    id.Append(reinterpret_cast<const unsigned char*>("IDENTIFIER"), 10);
    // Appended twice because the file identifier is an array of two strings.
    trailer->AppendID(id);
    trailer->AppendID(id);
    Tsl::CPtr<IPdfSavingParams> params = ReadableParams();
    TPdfEncryptionRequest request;
    request.Method = PdfEncryptionAes256;
    request.UserPassword = u"user";
    params->SetEncryption(request);
    const std::string file = SaveTest::Save(document.Get(), params.Get());
    const TXrefStream xref = XrefStream(file);
    EXPECT_NE(xref.dictionary.find("/Encrypt "), std::string::npos);
    // The identifier takes part in opening an encrypted file, so it has to be readable before
    // there is a key; encrypted, it would not match this text.
    EXPECT_NE(xref.dictionary.find("(IDENTIFIER)(IDENTIFIER)"), std::string::npos) << xref.dictionary;
    // The rows read as rows: the stream is not encrypted.
    ASSERT_EQ(xref.rows.size(), static_cast<std::size_t>(xref.number + 1));
    EXPECT_EQ(xref.rows.back()[1], static_cast<std::uint64_t>(xref.offset));
    const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(file, "user");
    EXPECT_EQ(check.exitCode, 0) << check.out << check.err;
}

// An object numbered far above the count of objects is written under its
// number in a subsection of its own: the copy stays small and qpdf-clean.
TEST(PdfFileWriterAutoXref, NumbersFarAboveTheCountOfObjectsAreSubsectionsOfTheirOwn)
{
    // The first number is below the limit of a million checked further down, the second above it,
    // and the third close to the largest 32-bit signed value, 2147483647.
    for (const std::int32_t number : {100000, 5000000, 2000000000}) {
        for (const bool streams : {false, true}) {
            SCOPED_TRACE(std::to_string(number) + (streams ? " streams" : " classic"));
            CPageTreeDocument document(OnePageWith(""));
            document->Objects().AddObject(number, PageTreeTest::ParseValue(document.Get(), "(far)").Get());
            Tsl::CPtr<CPdfObjRef> reference;
            CPdfObjRef::CreateForNumber(reference, number, 0, document.Get());
            // Links the far object from object 1, so that it is part of what the document refers
            // to.
            document.Dictionary(1)->SetAt(Tsl::CString("Far"), reference.Get());
            Tsl::CPtr<IPdfSavingParams> params = ReadableParams(streams, streams);
            params->SetCompressStreams(true);
            const std::string saved = SaveTest::Save(document.Get(), params.Get());
            SaveTest::ExpectQpdfClean(saved);
            // Within a million numbers the one table from 0 lists them all.
            if (number > 1000000) {
                // A classic table from 0 to 5000000 would take 20 bytes a row, about 100 MB; this
                // bound fails if the gap is written out.
                EXPECT_LT(saved.size(), 4000u);
            }
            const SaveTest::TReadBack read = SaveTest::ReadBack(saved);
            ASSERT_TRUE(read.document);
            const Tsl::CPtr<CPdfValue> far = read.Value(number);
            ASSERT_TRUE(far);
            EXPECT_EQ(far->GetType(), PdfValueString);
        }
    }
}

// Compressed, the rows go through the PNG Up predictor, so that the offsets
// of objects written one after the other become runs of small numbers; a
// reader that undoes it finds every object where the rows say, and a save
// without compression writes the rows as they are.
TEST(PdfFileWriterAutoXref, ACompressedCrossReferenceStreamIsPredictedRowByRow)
{
    std::map<std::int32_t, std::string> objects = OnePageWith("/List 4 0 R");
    std::string list = "[";
    for (std::int32_t number = 5; number < 605; ++number) {
        // Half of them by themselves, half in object streams: both kinds of row.
        objects[number] = number % 2 == 1 ? "<< /Alone " + std::to_string(number) + " >>" : "(object " + std::to_string(number) + ")";
        list += std::to_string(number) + " 0 R ";
    }
    objects[4] = list + "]";
    CPageTreeDocument document(objects);
    // Runs over the odd numbers, the dictionaries made above; the strings under even numbers
    // remain free to go into object streams.
    for (std::int32_t number = 5; number < 605; number += 2)
        document->GetObjectsManager().GetObject(number, 0)->SetKeepUncompressed(true);
    const Tsl::CPtr<IPdfSavingParams> params = SaveTest::NewParams();
    params->SetLayoutLevel(1);
    const std::string file = SaveTest::Save(document.Get(), params.Get());
    const std::size_t at = static_cast<std::size_t>(SaveTest::NumberAfter(file.substr(file.rfind("startxref")), "startxref"));
    std::string dictionary = file.substr(at, file.find("stream", at) - at);
    // Line breaks may fall between the entries of the dictionary; without them the searches below
    // find keys and values side by side.
    dictionary.erase(std::remove(dictionary.begin(), dictionary.end(), '\n'), dictionary.end());
    // The same document saved readably supplies the row widths to compare with.
    const std::string plain = SaveTest::Save(document.Get(), ReadableParams().Get());
    const TXrefStream rows = XrefStream(plain);
    const std::int64_t width = rows.w[0] + rows.w[1] + rows.w[2];
    EXPECT_NE(dictionary.find("/Filter/FlateDecode"), std::string::npos) << dictionary;
    const std::size_t parameters = dictionary.find("/DecodeParms<<");
    ASSERT_NE(parameters, std::string::npos) << dictionary;
    const std::string predictor = dictionary.substr(parameters, dictionary.find(">>", parameters) - parameters);
    // Predictor 12 is PNG Up: a row is stored as its difference from the one above, byte by byte.
    // After 01 12 10 00, the row 01 12 34 00 becomes 00 00 24 00.
    EXPECT_EQ(SaveTest::NumberAfter(predictor, "/Predictor "), 12) << dictionary;
    // Columns must equal the row width, or bytes would be subtracted from a different field of the
    // row above.
    EXPECT_EQ(SaveTest::NumberAfter(predictor, "/Columns "), width) << dictionary;
    // Only the widths are compared, since the rows decoded from this file come from compressed
    // bytes.
    EXPECT_EQ(XrefStream(file).w, rows.w);
    EXPECT_EQ(plain.find("/DecodeParms"), std::string::npos);

    // qpdf reads each row: every object by itself is where its row says.
    const SaveTest::CTempPdf saved(file);
    const RoundTrip::TToolRun shown = RoundTrip::RunTool({RoundTrip::Qpdf(), "--show-xref", saved.Path().string()}, 60);
    ASSERT_EQ(shown.exitCode, 0) << shown.err;
    int placed = 0;
    for (std::int32_t number = 5; number < 605; ++number) {
        // The leading newline keeps "5/0: " from matching inside "15/0: ". The output is searched
        // with a newline put in front so that its first line can match too, and the text is then
        // cut from that same extended string.
        const std::string label = "\n" + std::to_string(number) + "/0: ";
        const std::size_t row = ("\n" + shown.out).find(label);
        ASSERT_NE(row, std::string::npos) << number;
        const std::string line = ("\n" + shown.out).substr(row + label.size(), 60);
        if (number % 2 == 1) {
            const std::size_t offset = static_cast<std::size_t>(SaveTest::NumberAfter(line, "offset = "));
            // The 6 is the length of " 0 obj", so for object 5 the 7 characters "5 0 obj" must
            // stand at the offset.
            EXPECT_EQ(file.compare(offset, std::to_string(number).size() + 6, std::to_string(number) + " 0 obj"), 0)
                << number << ": " << line;
            ++placed;
        } else {
            EXPECT_EQ(line.rfind("compressed", 0), 0u) << number << ": " << line;
        }
    }
    // The odd numbers from 5 to 603: (603 - 5) / 2 + 1 = 300.
    EXPECT_EQ(placed, 300);
    SaveTest::ExpectQpdfClean(file);
    const SaveTest::TReadBack read = SaveTest::ReadBack(file);
    ASSERT_TRUE(read.document);
    // Two odd and two even numbers, with both ends of the range, so that both kinds of row are
    // followed when reading back.
    for (const std::int32_t number : {5, 6, 303, 604}) {
        const Tsl::CPtr<CPdfValue> value = read.Value(number);
        ASSERT_TRUE(value) << number;
        EXPECT_EQ(value->GetType(), number % 2 == 1 ? PdfValueDictionary : PdfValueString) << number;
    }
}

// The cases sit on both sides of the powers of 256, where one more byte is needed. Zero takes no
// bytes at all, and the largest 64-bit value takes 8.
TEST(PdfFileWriterAutoXref, ByteCounts)
{
    const std::pair<std::uint64_t, std::int32_t> cases[] = {{0, 0},     {1, 1},     {255, 1},      {256, 2},
                                                            {65535, 2}, {65536, 3}, {0xFFFFFF, 3}, {~0ull, 8}};
    for (const auto& [value, bytes] : cases)
        EXPECT_EQ(CPdfFileWriterAuto::GetByteCount(value), bytes) << value;
}

} // namespace
