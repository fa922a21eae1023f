// Damage met in a document's data after the open is reported to the callback
// the document was opened with, never to the process-wide sink alone: stream
// data that decodes part of the way, data that does not decode at all, as a
// stream's level changes or a typed read takes it, and object streams that
// do not decode.
#include "EncodeTestSupport.h"
#include "FileReaderTestSupport.h"
#include "ObjectFileTestSupport.h"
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

const TCase Cases[] = {
    {"Flate data damaged part of the way", "/Filter /FlateDecode", EncodeTest::StoredThenDamaged(Sample), ReadDecoded,
     Sample, "MSG_QUILLON_DAMAGED_STREAM"},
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

} // namespace
