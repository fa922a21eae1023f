// Damage the reader mends while a document is opened: objects without their
// end keyword in the repair's scan or with it inside a string, table offsets
// that hold another object's header, object stream indexes that do not match
// the stream, object numbers an update gives again, and streams whose end
// keyword is damaged. Each file is small and written here, and opened as a
// host opens it.
#include "FileReaderTestSupport.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "PdfTextBuilder.h"
#include "RoundTripSupport.h"
#include "Tsl/MemoryFile.h"

#include <chrono>
#include <gtest/gtest.h>
#include <string>

using namespace Quillon;
using QuillonTest::CPdfTextBuilder;

namespace {

// A document opened through the services from bytes in memory, which it keeps
// reading from while it lives.
struct TRead {
    Tsl::CPtr<Tsl::CMemoryFile> file;
    Tsl::CPtr<IPdfDocument> document;
    std::string error;

    CPdfDocument& Pdf() const { return *Tsl::CheckedCast<CPdfDocument>(document.Get()); }
    Tsl::CPtr<CPdfObject> Object(std::int32_t number) const { return Pdf().GetObjectsManager().GetObject(number, 0); }
    // The object's /Type, "no object" when the document has none of the
    // number, "no type" when its value has none.
    std::string TypeOf(std::int32_t number) const
    {
        const Tsl::CPtr<CPdfObject> object = Object(number);
        if (object.IsNull())
            return "no object";
        const Tsl::CPtr<CPdfValue> value = object->GetValue();
        const CPdfValue* type =
            value && value->GetType() == PdfValueDictionary ? value->AsDictionary()->Lookup("Type") : nullptr;
        return type && type->GetType() == PdfValueName ? type->AsName()->GetName().Std() : "no type";
    }
    // The object's stream data as its filters give it; "no stream" when it
    // has none.
    std::string DataOf(std::int32_t number) const
    {
        const Tsl::CPtr<CPdfObject> object = Object(number);
        auto* stream = object.IsNull() ? nullptr : dynamic_cast<CPdfObjectStream*>(object->GetStream());
        if (stream == nullptr)
            return "no stream";
        CByteArray data;
        stream->ReadDecodedData(data, 1 << 20);
        return std::string(data.begin(), data.end());
    }
};

TRead Read(const std::string& text)
{
    TRead read;
    read.file = new Tsl::CMemoryFile(text.data(), static_cast<std::int64_t>(text.size()));
    Tsl::CPtr<IPdfParsingParams> parsing = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    Tsl::CPtr<RoundTrip::CPasswordCallback> callback(new RoundTrip::CPasswordCallback(""));
    read.document = RoundTrip::Services().OpenDocument(read.file.Get(), parsing.Get(), callback.Get(), nullptr, nullptr,
                                                       nullptr, nullptr);
    if (read.document.IsNull())
        read.error = callback->GetError().empty() ? "no document" : callback->GetError();
    return read;
}

const char PageContent[] = "BT /F1 24 Tf 72 720 Td (Potato) Tj ET";

// The file is read by the repair's scan, finding the count of objects, and
// its bytes are read a few times over (the scan, the end of the file, the
// objects the read loads), where a scan that looks at bytes again for each
// object would read them once per object: tens of thousands of times.
void ExpectRepairedInTime(const std::string& text, std::int64_t objects)
{
    const auto start = std::chrono::steady_clock::now();
    QuillonTest::CReading reading(text);
    ASSERT_TRUE(reading.reader.Read());
    EXPECT_EQ(reading.reader.GetItems().GetSize(), static_cast<std::size_t>(objects));
    EXPECT_LE(reading.file.BytesRead(), 40 * static_cast<std::int64_t>(text.size()));
    // Only a guard against a hang.
    EXPECT_LT(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(), 120.0);
}

// ---- The repair's scan

TEST(CommonFileReaderRepair, AnObjectWithoutEndobjEndsAtTheNextHeaderOnALine)
{
    // No cross-reference table: the file is read by scanning. Objects 2, 4
    // and 5 lack "endobj"; object 1 holds header text that does not start a
    // line.
    const std::string content = PageContent;
    const std::string text = "%PDF-1.4\n"
                             "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Note (see 7 0 obj) >>\n\n"
                             "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\n\n"
                             "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
                             "/Resources << /Font << /F1 5 0 R >> >> >>\nendobj\n\n"
                             "4 0 obj\n<< /Length " +
                             std::to_string(content.size()) + " >>\nstream\n" + content +
                             "\nendstream\n\n"
                             "5 0 obj\n<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /ToUnicode 6 0 R >>\n"
                             "6 0 obj\n<< /Type /CMapData /Length 5 >>\nstream\nbytes\nendstream\nendobj\n"
                             "trailer\n<< /Size 7 /Root 1 0 R >>\n%%EOF\n";
    const TRead read = Read(text);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
    EXPECT_EQ(read.TypeOf(1), "Catalog");
    EXPECT_EQ(read.TypeOf(2), "Pages");
    EXPECT_EQ(read.TypeOf(3), "Page");
    EXPECT_EQ(read.DataOf(4), content);
    EXPECT_EQ(read.TypeOf(5), "Font");
    EXPECT_EQ(read.DataOf(5), "no stream");
    EXPECT_EQ(read.DataOf(6), "bytes");
    EXPECT_EQ(read.TypeOf(7), "no object");
}

TEST(CommonFileReaderRepair, AFileOfHeadersWithoutEndobjIsScannedOnce)
{
    // Each object ends at the next header; searching the rest of the file
    // for its "endobj" again at each of them would take hours.
    constexpr int Count = 50000;
    std::string text = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\n2 0 obj\n<< /Type /Pages /Kids [] "
                       "/Count 0 >>\n";
    for (int number = 3; number < Count; ++number)
        text += std::to_string(number) + " 0 obj\n<< /N " + std::to_string(number) + " >>\n";
    text += "endobj\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    ExpectRepairedInTime(text, Count - 1);
}

TEST(CommonFileReaderRepair, EndobjInAStringOrCommentDoesNotEndTheObject)
{
    // No table: the file is read by scanning. Object 2's text holds
    // "endobj" and a trailer in a string (as when an information dictionary
    // quotes another file); taken for the end of the object, the rest of the
    // string was read as the file's trailer and its /Encrypt or /Root won.
    const std::string pages = "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                              "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
    struct TCase {
        const char* name;
        std::string info;  // the text of object 4, the information dictionary
        std::string title; // its /Title as read
    } cases[] = {
        {"an /Encrypt of a trailer in a string", "<< /Title (a endobj\ntrailer << /Encrypt 9 0 R >> b) >>",
         "a endobj\ntrailer << /Encrypt 9 0 R >> b"},
        {"a /Root of a trailer in a string", "<< /Title (endobj trailer << /Root 4 0 R >>) >>",
         "endobj trailer << /Root 4 0 R >>"},
        {"nested and escaped parentheses", "<< /Title (x (endobj) \\) endobj \\\\) /N (endobj) >>",
         "x (endobj) ) endobj \\"},
        {"a comment", "<< /Title (t) % endobj trailer << /Root 4 0 R >>\n>>", "t"},
        {"a hex string before", "<< /Id <414243> /Title (endobj) >>", "endobj"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n" + pages +
                                 "4 0 obj\n" + c.info + "\nendobj\ntrailer\n<< /Size 5 /Root 1 0 R /Info 4 0 R >>\n"
                                 "%%EOF\n";
        const TRead read = Read(text);
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
        EXPECT_EQ(read.TypeOf(1), "Catalog");
        const Tsl::CPtr<CPdfValue> info = read.Object(4)->GetValue();
        ASSERT_EQ(info->GetType(), PdfValueDictionary);
        const CPdfValue* title = info->AsDictionary()->Lookup("Title");
        ASSERT_NE(title, nullptr);
        ASSERT_EQ(title->GetType(), PdfValueString);
        CByteArray bytes;
        title->AsString()->GetBytes(bytes);
        EXPECT_EQ(std::string(bytes.begin(), bytes.end()), c.title);
    }
}

TEST(CommonFileReaderRepair, AStringThatDoesNotCloseEndsItsObjectAtTheFirstEndobj)
{
    // Object 1's string never closes: the load reads it to the end of the
    // file, but the repair still ends the object at its "endobj" and finds
    // the objects and the trailer after it, as it always did.
    const std::string text = "%PDF-1.4\n5 0 obj\n<< /Title (unclosed >>\nendobj\n"
                             "1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                             "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                             "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
                             "trailer\n<< /Size 6 /Root 1 0 R >>\n%%EOF\n";
    const TRead read = Read(text);
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
    EXPECT_EQ(read.TypeOf(3), "Page");
}

TEST(CommonFileReaderRepair, StringsHoldingEndobjAreScannedOnce)
{
    // One line of objects whose strings hold "endobj" and never close, then
    // one of objects whose strings do close: no header starts a line, so
    // looking for the end of each string to the next header from each object
    // again would take hours.
    constexpr int Count = 40000;
    std::string text = "%PDF-1.4\n1 0 obj\n<< /Type /Catalog /Pages 2 0 R >>\nendobj\n"
                       "2 0 obj\n<< /Type /Pages /Kids [] /Count 0 >>\nendobj\n";
    for (int number = 3; number < Count; ++number)
        text += std::to_string(number) + " 0 obj (endobj ";
    text += "\n";
    for (int number = Count; number < 2 * Count; ++number)
        text += std::to_string(number) + " 0 obj (endobj) endobj ";
    text += "\ntrailer\n<< /Root 1 0 R >>\n%%EOF\n";
    ExpectRepairedInTime(text, 2 * Count - 1);
}

// ---- Tables that do not fit the file

TEST(CommonFileReaderRepair, AnOffsetHoldingTheHeaderOfAnotherObjectIsRepaired)
{
    // The table gives object 3 the offset of object 4, as when two objects
    // changed places after the table was written.
    const std::string content = PageContent;
    CPdfTextBuilder b("1.4");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Stream(4, "", content)
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
    b.Table("/Size 5 /Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3, 'n', b.OffsetOf(4)}, {4}}).StartXref();
    const TRead read = Read(b.Text());
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
    EXPECT_EQ(read.TypeOf(3), "Page");
    EXPECT_EQ(read.DataOf(4), content);
}

TEST(CommonFileReaderRepair, ADictionaryTypedAsAFileStructureWithoutDataIsAnObjectOfTheFile)
{
    // Only a stream is a cross-reference stream or an object stream: a
    // dictionary that merely says so is an object the catalog reaches, as
    // qpdf reads it too. No cross-reference table: the file is read by
    // scanning.
    for (const char* type : {"XRef", "ObjStm"}) {
        SCOPED_TRACE(type);
        const std::string text = std::string("%PDF-1.4\n"
                                             "1 0 obj\n<< /Type /Catalog /Pages 2 0 R /Extra 4 0 R >>\nendobj\n"
                                             "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                                             "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n"
                                             "4 0 obj\n<< /Type /") +
                                 type +
                                 " /Size 5 /W [1 2 1] /Root 1 0 R >>\nendobj\n"
                                 "trailer\n<< /Size 5 /Root 1 0 R >>\n%%EOF\n";
        const TRead read = Read(text);
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
        EXPECT_EQ(read.TypeOf(3), "Page");
        EXPECT_EQ(read.TypeOf(4), type);
    }
}

// ---- Object streams

TEST(CommonFileReaderRepair, AnObjectStreamEntryWhoseIndexDoesNotMatchFindsTheObjectByItsNumber)
{
    struct TCase {
        const char* name;
        std::int32_t index; // of object 3, which the stream holds at 1
    } cases[] = {{"an index past the stream's header", 2}, {"the index of another object", 0}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPdfTextBuilder b("1.5");
        b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        b.ObjectStream(4, {{2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                           {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"}});
        b.XrefStream(5, "/Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2, 'c', 4, 0}, {3, 'c', 4, c.index}, {4}, {5}});
        b.StartXref();
        const TRead read = Read(b.Text());
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
        EXPECT_EQ(read.TypeOf(2), "Pages");
        EXPECT_EQ(read.TypeOf(3), "Page");
    }
}

TEST(CommonFileReaderRepair, AnEntryInAnObjectStreamThatIsNoneLeavesOnlyItsObjectOut)
{
    // Object 2's entry gives the offset of object 7 and 7's that of 2, so
    // object 2 is found only once every entry is an object; entry 6 names an
    // object stream, 4, that is a plain dictionary. That one entry does not
    // load, and must not fail the search for the page tree.
    CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
    const std::int64_t second = b.Position();
    b.Raw("2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n");
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>").Object(4, "<< /Not /AStream >>");
    const std::int64_t seventh = b.Position();
    b.Raw("7 0 obj\n<< /Seven true >>\nendobj\n");
    b.XrefStream(8, "/Root 1 0 R",
                 {{0, 'f', 0, 65535}, {1}, {2, 'n', seventh}, {3}, {4}, {6, 'c', 4, 0}, {7, 'n', second}, {8}});
    b.StartXref();
    const TRead read = Read(b.Text());
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
    EXPECT_EQ(read.TypeOf(2), "Pages");
}

// ---- Updates

TEST(CommonFileReaderRepair, AnUpdateMayGiveTheNumberOfAnOlderCrossReferenceStreamToAnObject)
{
    CPdfTextBuilder b("1.5");
    b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
        .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
        .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>");
    b.XrefStream(4, "/Root 1 0 R");
    const std::int64_t first = b.XrefOffset(0);
    b.StartXref();
    // The update gives number 4 to the page's font.
    b.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << /F1 4 0 R >> >> >>")
        .Object(4, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>");
    CPdfTextBuilder named = b;
    b.XrefStream(5, "/Root 1 0 R /Prev " + std::to_string(first), {{3}, {4}, {5}}).StartXref();
    const TRead read = Read(b.Text());
    ASSERT_EQ(read.error, "");
    EXPECT_EQ(read.TypeOf(4), "Font");
    // A newer section whose entry names the old stream itself leaves it a
    // stream of the file's structure.
    named.XrefStream(5, "/Root 1 0 R /Prev " + std::to_string(first), {{3}, {4, 'n', first}, {5}}).StartXref();
    const TRead stream = Read(named.Text());
    ASSERT_EQ(stream.error, "");
    EXPECT_EQ(stream.TypeOf(4), "no object");
}

// ---- Stream data

// The text of objects and of a trailer after an "endstream" inside stream data
// (an uncompressed stream that quotes a file, as a copy holds whatever a damaged
// stream read): each stream object whose stated Length "endstream" follows ends
// there in the repair's scan, as its load reads it, and nothing in its data is
// taken for an object or a trailer of the file.
TEST(CommonFileReaderRepair, StreamDataOfItsStatedLengthHoldsNoObjectOfTheFile)
{
    const std::string content = PageContent;
    const std::string close = "endstream\nendobj\n";
    struct TCase {
        const char* name;
        std::string quoted; // the data of object 4
    } cases[] = {
        {"a trailer naming an encryption dictionary",
         close + "9 0 obj\n<< /Filter /Standard /V 1 /R 2 /O <00> /U <00> /P -4 >>\nendobj\n"
                 "trailer\n<< /Root 1 0 R /Encrypt 9 0 R >>\n"},
        {"a catalog without pages", close + "1 0 obj\n<< /Type /Catalog /Pages 7 0 R >>\nendobj\n"},
        {"a content stream", close + "5 0 obj\n<< /Length 16 >>\nstream\nBT (Salad) Tj ET\nendstream\nendobj\n"},
        {"an object of another number", close + "9 0 obj\n<< /Type /Quoted >>\nendobj\n"},
    };
    enum TShape { LastAfterPage, FirstObject, ReadByTable };
    for (const TCase& c : cases) {
        for (const TShape shape : {LastAfterPage, FirstObject, ReadByTable}) {
            SCOPED_TRACE(std::string(c.name) + (shape == LastAfterPage ? ", quoted last"
                                                : shape == FirstObject ? ", quoted first"
                                                                       : ", read by its table"));
            CPdfTextBuilder b("1.4");
            const auto quoting = [&] { b.Stream(4, " /Type /Metadata /Subtype /XML", c.quoted); };
            if (shape == FirstObject)
                quoting();
            b.Object(1, "<< /Type /Catalog /Pages 2 0 R /Metadata 4 0 R >>")
                .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
                .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R >>")
                .Stream(5, "", content);
            if (shape != FirstObject)
                quoting();
            if (shape == ReadByTable)
                b.Table("/Size 6 /Root 1 0 R").StartXref();
            else
                b.Raw("trailer\n<< /Size 6 /Root 1 0 R >>\n%%EOF\n");
            const TRead read = Read(b.Text());
            ASSERT_EQ(read.error, "");
            EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
            EXPECT_EQ(read.TypeOf(1), "Catalog");
            EXPECT_EQ(read.DataOf(4), c.quoted);
            EXPECT_EQ(read.DataOf(5), content);
            EXPECT_EQ(read.TypeOf(9), "no object");
            EXPECT_EQ(read.Pdf().GetEncryptionSettings(), nullptr);
        }
    }
}


TEST(CommonFileReaderRepair, ARightLengthBeforeADamagedEndstreamIsBelievedAndAWrongOneIsStillMended)
{
    const std::string content = PageContent;
    const std::string hex = "4254202F4631203234205466203732203732302054642028506F7461746F2920546A204554>";
    const std::string length = std::to_string(content.size());
    const std::string next = "5 0 obj\n<< /Length 16 >>\nstream\nBT (Salad) Tj ET\nendstream\nendobj\n";
    struct TCase {
        const char* name;
        std::string object; // the text of object 4
        bool last;          // object 4 is the last before the table
    } cases[] = {
        {"a damaged endstream", "<< /Length " + length + " >>\nstream\n" + content + "\nendstre#m\nendobj\n", false},
        {"neither endstream nor endobj", "<< /Length " + length + " >>\nstream\n" + content + "\n", false},
        {"a damaged endstream before the table",
         "<< /Length " + length + " >>\nstream\n" + content + "\nendstre#m\nendobj\n", true},
        {"encoded data before a damaged endstream",
         "<< /Length " + std::to_string(hex.size()) + " /Filter /ASCIIHexDecode >>\nstream\n" + hex +
             "\nendstre#m\nendobj\n",
         false},
        {"a Length that falls short of endstream", "<< /Length 10 >>\nstream\n" + content + "\nendstream\nendobj\n",
         false},
        {"a Length that reaches past endstream to endobj",
         "<< /Length " + std::to_string(content.size() + std::string("\nendstream\n").size()) + " >>\nstream\n" +
             content + "\nendstream\nendobj\n",
         false},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        CPdfTextBuilder b("1.4");
        b.Object(1, "<< /Type /Catalog /Pages 2 0 R >>")
            .Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>")
            .Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R >>");
        std::int64_t fifth = -1;
        if (c.last) {
            fifth = b.Position();
            b.Raw(next);
        }
        const std::int64_t fourth = b.Position();
        b.Raw("4 0 obj\n" + c.object);
        if (!c.last) {
            fifth = b.Position();
            b.Raw(next);
        }
        b.Table("/Size 6 /Root 1 0 R", {{0, 'f', 0, 65535}, {1}, {2}, {3}, {4, 'n', fourth}, {5, 'n', fifth}})
            .StartXref();
        const TRead read = Read(b.Text());
        ASSERT_EQ(read.error, "");
        EXPECT_EQ(read.DataOf(4), content);
        EXPECT_EQ(read.DataOf(5), "BT (Salad) Tj ET");
    }
}

} // namespace

// ---- What the repair takes for the catalog

// Both full saves of a repaired document write a file that opens with its
// pages.
void ExpectSavesOpenWithPages(const TRead& read, long pages)
{
    for (const bool classic : {false, true}) {
        SCOPED_TRACE(classic ? "classic table" : "cross-reference stream");
        Tsl::CPtr<IPdfSavingParams> params = RoundTrip::NewSavingParams();
        params->SetUseObjectStreams(!classic);
        params->SetUseXrefStream(!classic);
        Tsl::CPtr<Tsl::CMemoryFile> saved(new Tsl::CMemoryFile());
        RoundTrip::Services().SaveDocument(read.document.Get(), params.Get(), saved.Get(), nullptr, nullptr);
        const std::string bytes(reinterpret_cast<const char*>(saved->GetData()),
                                static_cast<std::size_t>(saved->GetLength()));
        const TRead again = Read(bytes);
        ASSERT_EQ(again.error, "");
        EXPECT_EQ(RoundTrip::LibraryPageCount(*again.document), pages);
    }
}

// The repair tells a cross-reference stream or an object stream by its
// dictionary, however long: a cross-reference stream whose ID runs past the
// first kilobyte still gives the trailer that names the catalog, and an
// object stream with a long entry still gives its objects. What opens saves
// into a file that opens again.
TEST(CommonFileReaderRepair, AStreamOfTheFilesStructureIsToldByADictionaryOfAnyLength)
{
    const std::string pages = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>";
    const std::string longText = std::string(1200, 'x');
    struct TCase {
        const char* name;
        std::string text;
    };
    std::vector<TCase> cases;
    {
        // The catalog has neither type nor Pages: the read of the table
        // fails on it, and after the repair only the trailer names it.
        CPdfTextBuilder b("1.5");
        b.Object(1, "<< /Lang (en) >>").Object(2, pages).Object(3, page);
        b.XrefStream(4, "/Root 1 0 R /ID [(" + longText + ") (" + longText + ")]").StartXref();
        cases.push_back({"a cross-reference stream with a long ID", b.Text()});
    }
    {
        CPdfTextBuilder b("1.5");
        b.Object(2, pages).Object(3, page);
        b.Stream(4, "/Type /ObjStm /N 1 /First 4 /Note (" + longText + ")", "1 0 << /Pages 2 0 R >>");
        // The table cannot name the catalog in the object stream: the read
        // fails on it, and the repair finds it there.
        b.Table(" /Size 5 /Root 1 0 R").StartXref();
        cases.push_back({"an object stream with a long entry", b.Text()});
    }
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const TRead read = Read(c.text);
        ASSERT_EQ(read.error, "");
        EXPECT_TRUE(read.Pdf().CheckWhetherRepaired());
        EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), 1);
        ExpectSavesOpenWithPages(read, 1);
    }
}

// After the repair, the Root of a dictionary that is a cross-reference
// stream's or an object stream's (a catalog whose unclosed dictionary ran on
// into the file's cross-reference stream, say), or of any other stream,
// names no catalog: a catalog by its type serves, or the file does not open.
// What opens saves into a file that opens, with its pages.
TEST(CommonFileReaderRepair, ARootOfTheFilesStructureNamesNoCatalog)
{
    const std::string pages = "2 0 obj\n<< /Type /Pages /Kids [3 0 R] /Count 1 >>\nendobj\n"
                              "3 0 obj\n<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>\nendobj\n";
    struct TCase {
        const char* name;
        std::string root;    // object 1, which the trailer names
        std::string another; // object 5, or empty
        std::string error; // of the open
        long pages;
    };
    const TCase cases[] = {
        {"a cross-reference stream's dictionary", "<< /Type /XRef /W [1 2 1] /Size 4 /Root 1 0 R /Pages 2 0 R >>", "",
         "ERR_QUILLON_INVALID_FILE", 0},
        {"an object stream's dictionary", "<< /Type /ObjStm /N 1 /First 4 /Pages 2 0 R >>", "",
         "ERR_QUILLON_INVALID_FILE", 0},
        {"a cross-reference stream's, and a catalog by its type", "<< /Type /XRef /W [1 2 1] /Size 4 >>",
         "<< /Type /Catalog /Pages 2 0 R >>", "", 1},
        // A stream is no catalog, whatever its dictionary holds: written as
        // the root, it would leave a file no reader opens.
        {"a metadata stream", "<< /Type /Metadata /Subtype /XML /Length 4 >>\nstream\nabcd\nendstream", "",
         "ERR_QUILLON_INVALID_FILE", 0},
        {"a metadata stream, and a catalog by its type",
         "<< /Type /Metadata /Subtype /XML /Pages 2 0 R /Length 4 >>\nstream\nabcd\nendstream",
         "<< /Type /Catalog /Pages 2 0 R >>", "", 1},
        {"a stream of the catalog's type", "<< /Type /Catalog /Pages 2 0 R /Length 4 >>\nstream\nabcd\nendstream",
         "", "ERR_QUILLON_INVALID_FILE", 0},
        // A dictionary of another type, or of none, is what the trailer names.
        {"a catalog without its type", "<< /Pages 2 0 R >>", "", "", 1},
        {"a catalog of another type", "<< /Type /Outlines /Pages 2 0 R >>", "", "", 1},
        // The page tree is found by its type.
        {"a catalog without a page tree", "<< /Type /Catalog >>", "", "", 1},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string text = "%PDF-1.4\n1 0 obj\n" + c.root + "\nendobj\n" + pages +
                                 (c.another.empty() ? "" : "5 0 obj\n" + c.another + "\nendobj\n") +
                                 "trailer\n<< /Size 6 /Root 1 0 R >>\n%%EOF\n";
        const TRead read = Read(text);
        ASSERT_EQ(read.error, c.error);
        if (!c.error.empty())
            continue;
        EXPECT_EQ(RoundTrip::LibraryPageCount(*read.document), c.pages);
        ExpectSavesOpenWithPages(read, c.pages);
    }
}
