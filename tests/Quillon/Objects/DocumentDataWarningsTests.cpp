// Damage met in a document's data after the open is reported to the callback
// the document was opened with, never to the process-wide sink alone: stream
// data that decodes part of the way, data that does not decode at all, as a
// stream's level changes or a typed read takes it, and object streams that
// do not decode.
#include "EncodeTestSupport.h"
#include "FileReaderTestSupport.h"
#include "ObjectFileTestSupport.h"
#include "SaveTestSupport.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Tsl/Exception.h"
#include "Typified/TypifiedObjectsFactory.h"
#include "WarningSinkRecorder.h"

#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using ObjectFileTest::AtOffset;
using ObjectFileTest::CFileDocument;
using ObjectFileTest::InStream;
using QuillonTest::CPdfTextBuilder;

CPdfObjectStream& StreamOf(CPdfObject& object)
{
    return *Tsl::CheckedCast<CPdfObjectStream>(object.GetStream());
}

std::string Text(const CByteArray& bytes)
{
    return std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
}

struct TCase {
    const char* what;
    // The stream dictionary's entries and data of object 1.
    std::string entries;
    std::string data;
    // What is done with the document, and the data it should give.
    std::function<std::string(CFileDocument&)> read;
    std::string expected;
    const char* warning;
    bool inObjectStream = false;
};

const std::string Sample = EncodeTest::Sample(3000);

std::string ReadDecoded(CFileDocument& file)
{
    CByteArray bytes;
    StreamOf(*file.Object(1)).ReadDecodedData(bytes, 1 << 20);
    return Text(bytes);
}

std::string ChangeToDecoded(CFileDocument& file)
{
    return StreamOf(*file.Object(1)).ConvertToLevel(PdfStreamDecoded) ? "converted" : "not converted";
}

std::string TypedRead(CFileDocument& file)
{
    CByteArray bytes;
    const bool read = AutoTypified::CTypifiedObjectsFactory::ReadDecodedStreamData(*file.Object(1), bytes, 1 << 20);
    return read ? Text(bytes) : "not read";
}

// An object stream (1) whose data does not decode, and object 10 in it: the
// object is not read, which asking for it raises as a file error.
std::string ObjectInStream(CFileDocument& file)
{
    const Tsl::CPtr<CPdfObject> object = file.Object(10);
    if (!object)
        return "no object";
    std::string error = "none";
    try {
        object->GetValue();
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        error = e->GetError().GetId();
    }
    return error;
}

// Flate data of the sample cut to half its bytes.
const std::string CutFlate = EncodeTest::Flate(Sample).substr(0, EncodeTest::Flate(Sample).size() / 2);

// What a read gives, with a start of the sample said as such.
std::string Shortened(const std::string& text)
{
    return !text.empty() && text.size() < Sample.size() && Sample.compare(0, text.size(), text) == 0 ? "a start"
                                                                                                    : text;
}

const TCase Cases[] = {
    {"Flate data damaged part of the way", "/Filter /FlateDecode", EncodeTest::StoredThenDamaged(Sample), ReadDecoded,
     Sample, "MSG_QUILLON_DAMAGED_STREAM"},
    {"Flate data cut short", "/Filter /FlateDecode", CutFlate, [](CFileDocument& f) { return Shortened(ReadDecoded(f)); },
     "a start", "MSG_QUILLON_DAMAGED_STREAM"},
    {"Flate data cut short inside another filter", "/Filter [/AHx /Fl]",
     [] {
         std::string hex;
         for (const unsigned char byte : CutFlate) {
             hex += "0123456789ABCDEF"[byte >> 4];
             hex += "0123456789ABCDEF"[byte & 15];
         }
         return hex + ">";
     }(),
     [](CFileDocument& f) { return Shortened(ReadDecoded(f)); }, "a start", "MSG_QUILLON_DAMAGED_STREAM"},
    {"a level change of data that does not decode", "/Filter /NoSuchFilter", "abc", ChangeToDecoded, "not converted",
     "MSG_QUILLON_UNREADABLE_STREAM"},
    {"a typed read of data that does not decode", "/Filter /NoSuchFilter", "abc", TypedRead, "not read",
     "MSG_QUILLON_UNREADABLE_STREAM"},
    {"an object stream that does not decode", "/Type /ObjStm /N 1 /First 4 /Filter /NoSuchFilter", "10 0 42",
     ObjectInStream, "error", "MSG_QUILLON_DAMAGED_OBJECT_STREAM", true},
};

TEST(DocumentDataWarnings, ReachTheDocumentsCallbackAndThenMayBeErrors)
{
    for (const TCase& c : Cases) {
        for (const int answer : {0, 1}) {
            SCOPED_TRACE(std::string(c.what) + (answer ? ", taken for an error" : ""));
            CPdfTextBuilder pdf;
            pdf.Stream(1, c.entries, c.data);
            std::vector<CXrefItem> items{AtOffset(1, pdf.OffsetOf(1))};
            if (c.inObjectStream)
                items.push_back(InStream(10, 1, 0));
            CFileDocument file(pdf, items);
            const Tsl::CPtr<QuillonTest::CRecordingCallback> callback =
                Tsl::MakeObject<QuillonTest::CRecordingCallback>();
            callback->warningAnswer = answer;
            file.Document().SetWarningCallback(callback.Get());
            QuillonTest::CWarningSinkRecorder sink;
            std::string got;
            try {
                got = c.read(file);
            } catch (Tsl::CCheckException* e) {
                Tsl::CExceptionHolder holder(e);
                got = "error";
            }
            EXPECT_EQ(callback->warnings, std::vector<std::string>{c.warning});
            EXPECT_EQ(QuillonTest::CWarningSinkRecorder::Texts(), std::vector<std::string>{});
            // A host that takes the warning for an error gets the error.
            EXPECT_EQ(got, answer ? "error" : c.expected);
        }
    }
}

// Flate data that ends early is reported where qpdf reports it, and sound
// data is not: a page's content stream of each kind, read by the library and
// checked by qpdf.
TEST(DocumentDataWarnings, FlateDataThatEndsEarlyIsReportedWhereQpdfReportsIt)
{
    std::string content;
    for (int i = 0; i < 300; ++i)
        content += "1 0 0 rg " + std::to_string(i % 90) + " " + std::to_string(i / 90 * 6) + " 5 5 re f\n";
    const std::string flate = EncodeTest::Flate(content);
    struct TFlateCase {
        const char* what;
        std::string data;
        bool damaged;
    };
    const TFlateCase cases[] = {
        {"sound", flate, false},
        {"no data", "", false},
        {"bytes after the data", flate + "\r\ngarbage ", false},
        {"a wrong checksum", flate.substr(0, flate.size() - 4) + std::string(4, '\0'), false},
        {"cut to half", flate.substr(0, flate.size() / 2), true},
        {"without its checksum", flate.substr(0, flate.size() - 4), true},
        {"the zlib header alone", flate.substr(0, 2), true},
    };
    for (const TFlateCase& c : cases) {
        SCOPED_TRACE(c.what);
        CPdfTextBuilder pdf;
        pdf.Object(1, "<< /Type /Catalog /Pages 2 0 R >>");
        pdf.Object(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        pdf.Object(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>");
        pdf.Stream(4, "/Filter /FlateDecode", c.data);
        pdf.Table("/Size 5 /Root 1 0 R").StartXref();
        const RoundTrip::TQpdfCheck check = SaveTest::QpdfCheck(pdf.Text());
        ASSERT_TRUE(check.Passes()) << check.out << check.err;
        EXPECT_EQ(check.exitCode == 3, c.damaged) << check.out << check.err;

        CFileDocument file(pdf, {AtOffset(1, pdf.OffsetOf(1)), AtOffset(2, pdf.OffsetOf(2)),
                                 AtOffset(3, pdf.OffsetOf(3)), AtOffset(4, pdf.OffsetOf(4))});
        const Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
        file.Document().SetWarningCallback(callback.Get());
        CByteArray bytes;
        StreamOf(*file.Object(4)).ReadDecodedData(bytes, 1 << 20);
        const std::string decoded = Text(bytes);
        EXPECT_EQ(callback->warnings,
                  c.damaged ? std::vector<std::string>{"MSG_QUILLON_DAMAGED_STREAM"} : std::vector<std::string>{});
        // What decoded is kept.
        if (c.damaged)
            EXPECT_EQ(decoded, content.substr(0, decoded.size()));
        else
            EXPECT_EQ(decoded, c.data.empty() ? "" : content);
    }
}

} // namespace
