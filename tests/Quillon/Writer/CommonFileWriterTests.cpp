/*
 * Drives the common file writer through a small concrete subclass that writes into a memory file,
 * then compares the bytes with an exact expected text. The fixture holds a document of three
 * integers; a test makes a writer, queues stored objects and saves, which writes the header, the
 * queued objects and then flushes. Hooks that run in the middle of an object queue more work or
 * throw, to show how the writer goes back over a partly written object. The tests at the end use
 * the two output streams directly, without a writer.
 */
#include "Writer/CommonFileWriter.h"
#include "ErrorTestSupport.h"
#include "Documents/PdfSavingParams.h"
#include "Writer/PdfStoredObject.h"
#include "Writer/PdfStoredXrefSection.h"
#include "ValueTestSupport.h"

#include <functional>
#include <gtest/gtest.h>
#include <new>
#include <string>

namespace {

using namespace Quillon;
using ValueTest::CValues;

// Takes the length from the file, so zero bytes and stray bytes left at the end show up in
// comparisons.
std::string TextOf(const Tsl::CMemoryFile& file)
{
    return std::string(reinterpret_cast<const char*>(file.GetData()), static_cast<std::size_t>(file.GetLength()));
}

// Writes each queued stored object as it stands; a hook may run while an
// object is being written.
class CTestWriter final : public CCommonFileWriter {
public:
    using CHook = std::function<void(CTestWriter&, CPdfStoredObject&)>;

    CTestWriter(CDocument* document, IPdfSavingParams* params, Tsl::CBaseFile* output)
        : CCommonFileWriter(document, params, output)
    {
        // Set in the body because the serializer needs the stored document and output stream that
        // the base constructor provides.
        SetSerializer(new CPdfFile(document, params, &GetStoredDocument(), &GetOutputStream(), nullptr, false,
                                   &GetStoredDocument().GetScratchDocument()));
    }

    // Writes no cross-reference table or trailer, so the text ends at the last object. Without the
    // flush, bytes still buffered would be missing from the memory file.
    void Save() override
    {
        WriteHeader();
        WritePendingObjects();
        FlushOutput();
    }
    void CollectObjects(std::int32_t) override {}
    void WriteEntity(IPdfStoredEntity* entity) override
    {
        // Counted before the write, so an attempt that throws is counted too.
        ++m_attempts;
        WriteObjectBody(Tsl::CheckedCast<CPdfStoredObject>(entity), false);
    }
    void WriteObjectBody(CPdfStoredObject* object, bool) override
    {
        const std::int64_t offset = WriteObjectHeader(object->GetNewNumber(), object->GetGeneration());
        // The hook runs between the header and the value: if it throws, the header has been
        // written but the object's offset has not been set.
        if (m_hook)
            m_hook(*this, *object);
        WriteStoredObject(object->GetValue());
        object->GetImpl()->SetOffset(offset);
    }
    std::int64_t WriteObjectHeader(std::int32_t number, std::int32_t generation) override
    {
        return GetSerializer().WriteObjectHeader(number, generation);
    }
    TPdfVersion GetOutputVersion() override { return m_version; }

    // The number selects the header text: 4 gives "%PDF-1.4".
    TPdfVersion m_version = static_cast<TPdfVersion>(4);
    CHook m_hook;
    int m_attempts = 0;
};

// The writer is null until MakeWriter runs, so queueing and saving need that call first.
class Writer : public ::testing::Test {
protected:
    Writer()
    {
        for (std::int32_t number = 1; number <= 3; ++number)
            m_document->Objects().AddObject(number, CValues::Int(number * 11).Get());
        m_params->SetLayoutLevel(1);
    }

    // Each call starts again with an empty file and destroys the previous writer, so a reference
    // from an earlier call must not be used afterwards. The section is not replaced.
    CTestWriter& MakeWriter()
    {
        m_output = std::make_unique<Tsl::CMemoryFile>();
        m_writer = std::make_unique<CTestWriter>(m_document.Get(), m_params.Get(), m_output.get());
        return *m_writer;
    }
    // Queues the document's objects 1 to 3 in order.
    void QueueObjects()
    {
        for (std::int32_t number = 1; number <= 3; ++number)
            Queue(number);
    }
    // An object that is not listed is queued with a null section, so it is not tied to the
    // fixture's section.
    void Queue(std::int32_t number, bool listed = true)
    {
        Tsl::CPtr<CPdfObject> object = m_document->GetObjectsManager().GetObject(number, 0);
        CPdfStoredDocument& stored = m_writer->GetStoredDocument();
        CPdfStoredXrefSection* section = listed ? m_section.Get() : nullptr;
        stored.AddObject(Tsl::CPtr<CPdfStoredObject>(new CPdfStoredObject(object.Get(), &stored, section)).Get());
    }
    std::string Saved()
    {
        m_writer->Save();
        return TextOf(*m_output);
    }

    static constexpr const char* Expected = "%PDF-1.4\n%\xE2\xE3\xCF\xD3\n1 0 obj\n11\nendobj\n2 0 obj\n22\nendobj\n"
                                            "3 0 obj\n33\nendobj";

    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();
    CValues m_values{m_document->Creator()};
    Tsl::CPtr<IPdfSavingParams> m_params = Tsl::CreateObject<IPdfSavingParams>(PdfSavingParamsClassName);
    Tsl::CPtr<CPdfStoredXrefSection> m_section{new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFull, nullptr)};
    // Declared before the writer so that it is destroyed after it; the writer is given only a
    // plain pointer to this file.
    std::unique_ptr<Tsl::CMemoryFile> m_output;
    std::unique_ptr<CTestWriter> m_writer;
};

TEST_F(Writer, EntitiesAreWrittenInQueueOrder)
{
    MakeWriter();
    QueueObjects();
    EXPECT_EQ(Saved(), Expected);
    m_section->CloseEntries();
    m_section->GetLayout();
    // The header takes 15 bytes and object 1 takes 18, so object 2 starts at offset 33.
    EXPECT_EQ(m_section->GetEntry(2).offset, static_cast<std::int64_t>(std::string(Expected).find("2 0 obj")));
}

TEST_F(Writer, EntitiesQueuedWhileWritingAreWrittenToo)
{
    CTestWriter& writer = MakeWriter();
    Queue(1);
    // Object 1 queues 2 and object 2 queues 3, so the save must look at the queue again after each
    // object; a count taken at the start would stop after object 1.
    writer.m_hook = [&](CTestWriter&, CPdfStoredObject& object) {
        if (object.GetNewNumber() < 3)
            Queue(object.GetNewNumber() + 1);
    };
    EXPECT_EQ(Saved(), Expected);
}

TEST_F(Writer, AnEntityThatRunsOutOfMemoryIsWrittenOnceFromItsStart)
{
    for (const bool standardException : {false, true}) {
        CTestWriter& writer = MakeWriter();
        // MakeWriter keeps the old section, so the second round needs a new one to keep the first
        // round's objects out of it.
        m_section = new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFull, nullptr);
        QueueObjects();
        bool failed = false;
        writer.m_hook = [&](CTestWriter& self, CPdfStoredObject& object) {
            if (object.GetNewNumber() != 2 || failed)
                return;
            // Set before the throw, so the second attempt at object 2 goes through.
            failed = true;
            // Bytes of the failed attempt, and an entity it queued.
            self.GetSerializer().WriteObjectValue(CValues::Int(999999).Get());
            Queue(1, false);
            if (standardException)
                throw std::bad_alloc();
            Tsl::ThrowMemoryException();
        };
        EXPECT_EQ(Saved(), Expected);
        // One attempt each for objects 1 and 3, and two for object 2.
        EXPECT_EQ(writer.m_attempts, 4);
        // The entity queued by the failed attempt is dropped again; otherwise the count would be 4
        // and object 1 would appear twice.
        EXPECT_EQ(writer.GetStoredDocument().GetEntityCount(), 3u);
    }
}

TEST_F(Writer, RewritingReachesBackOverBytesAlreadyInTheFile)
{
    CTestWriter& writer = MakeWriter();
    QueueObjects();
    bool failed = false;
    // Three buffers' worth, together with the flush in the hook, puts bytes of the failed attempt
    // into the file itself. Going back must therefore also cut the file, or the remaining "x"
    // bytes would follow the last object.
    const std::string large(3 * CCommonFileWriter::CArchiveWriteStream::BufferSize, 'x');
    writer.m_hook = [&](CTestWriter& self, CPdfStoredObject& object) {
        if (object.GetNewNumber() != 3 || failed)
            return;
        failed = true;
        self.GetSerializer().WriteObjectValue(m_values.String(large).Get());
        self.FlushOutput();
        Tsl::ThrowMemoryException();
    };
    EXPECT_EQ(Saved(), Expected);
}

TEST_F(Writer, ASecondFailureEndsTheSave)
{
    CTestWriter& writer = MakeWriter();
    QueueObjects();
    writer.m_hook = [](CTestWriter&, CPdfStoredObject& object) {
        if (object.GetNewNumber() == 2)
            Tsl::ThrowMemoryException();
    };
    ErrorTest::ExpectError<Tsl::CMemoryException>([&] { writer.Save(); });
    // Object 1 once and object 2 twice; the second failure reaches the caller before object 3 is
    // tried.
    EXPECT_EQ(writer.m_attempts, 3);
}

TEST_F(Writer, TheWritersObjectsAreNumberedAboveTheDocuments)
{
    // The highest number decides, not the count: with objects 1, 2, 3 and 40, the writer's first
    // object is 41.
    m_document->Objects().AddObject(40, CValues::Int(0).Get());
    CTestWriter& writer = MakeWriter();
    Tsl::CPtr<CPdfDictionary> dictionary;
    Tsl::CPtr<CPdfStoredObject> object = writer.GetStoredDocument().CreateDictionaryObject(dictionary);
    // No number is left free between the document's and the writer's.
    EXPECT_EQ(object->GetNewNumber(), 41);
}

TEST_F(Writer, AnEmptyDocumentCannotBeSaved)
{
    Tsl::CPtr<ValueTest::CTestDocument> empty = ValueTest::MakeDocument();
    Tsl::CMemoryFile output;
    // The error comes from constructing the writer, before anything is queued or saved.
    ErrorTest::ExpectInternalError([&] { CTestWriter writer(empty.Get(), m_params.Get(), &output); });
}

TEST_F(Writer, HeaderVersions)
{
    CTestWriter& writer = MakeWriter();
    writer.m_version = static_cast<TPdfVersion>(0);
    writer.WriteHeader();
    writer.FlushOutput();
    EXPECT_EQ(TextOf(*m_output).substr(0, 9), "%PDF-1.0\n");
    CTestWriter& two = MakeWriter();
    two.m_version = static_cast<TPdfVersion>(8);
    two.WriteHeader();
    two.FlushOutput();
    EXPECT_EQ(TextOf(*m_output).substr(0, 9), "%PDF-2.0\n");
    for (const int version : {9, -1}) {
        CTestWriter& other = MakeWriter();
        other.m_version = static_cast<TPdfVersion>(version);
        ErrorTest::ExpectInternalError([&] { other.WriteHeader(); });
        // Flushed before the length is checked, so that a header byte left in the buffer by the
        // refused version would be noticed.
        other.FlushOutput();
        EXPECT_EQ(m_output->GetLength(), 0);
    }
}

TEST_F(Writer, StoredObjectsWithStreamDataNeedADictionary)
{
    CTestWriter& writer = MakeWriter();
    writer.GetSerializer().ResumeBetweenObjects();
    writer.WriteObjectHeader(1, 0);
    // A null value is refused even though the object's header is already open.
    ErrorTest::ExpectInternalError([&] { writer.WriteStoredObject(nullptr); });
}

TEST(CArchiveWriteStream, SeeksWithTheThreeOriginsAndWritesOver)
{
    Tsl::CMemoryFile file;
    Tsl::CPtr<CCommonFileWriter::CArchiveWriteStream> stream(new CCommonFileWriter::CArchiveWriteStream(&file));
    stream->Write("abcdef", 6);
    // Writing moves the position on: "X" replaces "b" at 1 and leaves the position at 2, one
    // further is 3 where "Y" replaces "d", and one back from the end is 5 where "Z" replaces "f".
    EXPECT_EQ(stream->Seek(1, Image::WriteSeekFromStart), 1);
    stream->Write("X", 1);
    EXPECT_EQ(stream->Seek(1, Image::WriteSeekFromCurrent), 3);
    stream->Write("Y", 1);
    EXPECT_EQ(stream->Seek(-1, Image::WriteSeekFromEnd), 5);
    stream->Write("Z", 1);
    ErrorTest::ExpectInternalError([&] { stream->Seek(0, 3); });
    stream->Flush();
    EXPECT_EQ(TextOf(file), "aXcYeZ");
    EXPECT_TRUE(stream->CanSeek());

    // Nothing written after a rewind point reaches the file, buffered or not.
    stream->Seek(0, Image::WriteSeekFromEnd);
    stream->Write("123", 3);
    // These three bytes fit in the buffer, so this covers dropping bytes that have not been
    // flushed.
    stream->Rewind(6, true);
    stream->Flush();
    EXPECT_EQ(TextOf(file), "aXcYeZ");
    // Ten bytes more than the buffer holds, so the rewind has to deal with data that did not fit
    // in it. The "!" then lands at offset 6, with nothing after it.
    const std::string large(CCommonFileWriter::CArchiveWriteStream::BufferSize + 10, 'q');
    stream->Write(large.data(), static_cast<std::int64_t>(large.size()));
    stream->Rewind(6, true);
    stream->Write("!", 1);
    stream->Flush();
    EXPECT_EQ(TextOf(file), "aXcYeZ!");
}

TEST(CFileWriteStream, PassesWritesAndSeeksToTheFile)
{
    Tsl::CMemoryFile file;
    Tsl::CPtr<CFileWriteStream> stream(new CFileWriteStream(&file));
    stream->Write("abc", 3);
    EXPECT_EQ(stream->Seek(-2, Image::WriteSeekFromEnd), 1);
    stream->Write("Z", 1);
    // Read without a flush, unlike the archive stream: the writes are already in the file. Two
    // back from the end of "abc" is 1, so "Z" replaces "b".
    EXPECT_EQ(TextOf(file), "aZc");
    ErrorTest::ExpectInternalError([&] { stream->Seek(0, -1); });
}

} // namespace
