// The base of the PDF and FDF file writers: the buffered output, the stored
// document that holds the writer's copies of what it writes and their queue,
// the serializer (made by the derived writer), and the loop that writes the
// queued entities one by one.
#pragma once

#include "Writer/CommonFile.h"
#include "Image/WriteStream.h"
#include "Objects/PdfObjectStream.h"
#include "Writer/PdfStoredDocument.h"
#include "Values/PdfValueCreator.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/Export.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <vector>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class CDocument;
class CPdfDocument;
class CPdfStoredObject;

class QUILLON_API CCommonFileWriter {
public:
    // The output file seen as a write stream, through a buffer of its own.
    // Positions are those of the file; seeking back writes over what is
    // there.
    class QUILLON_API CArchiveWriteStream final : public Image::IWriteStream {
    public:
        static constexpr std::size_t BufferSize = 64 * 1024;

        // The file must stay open for the life of the stream.
        explicit CArchiveWriteStream(Tsl::CBaseFile* file);

        void Write(const void* buffer, std::int64_t count) override;
        bool CanSeek() const override { return true; }
        // Origins 0 (start), 1 (position) and 2 (end); others are internal errors.
        std::int64_t Seek(std::int64_t offset, int origin) override;

        std::int64_t GetPosition() const noexcept { return m_bufferStart + static_cast<std::int64_t>(m_used); }
        // The end of the bytes written so far, or of the file when it is longer.
        std::int64_t GetLength() const noexcept;
        // Writes the buffer to the file.
        void Flush();
        // Moves back to an earlier position, forgetting what was written after
        // it: with `truncate`, the file ends there (the position was the end).
        void Rewind(std::int64_t position, bool truncate);
        // Writes the buffer and cuts off what the file holds beyond the
        // position, so that a file written over ends where the writer ended.
        void TruncateAtPosition();

    private:
        ~CArchiveWriteStream() override;

        Tsl::CBaseFile* m_file;
        std::vector<unsigned char> m_buffer;
        std::size_t m_used = 0;
        // The file position of the buffer's first byte.
        std::int64_t m_bufferStart;
        std::int64_t m_fileLength;
    };

    // Defined by derived writers, in this order.
    virtual ~CCommonFileWriter();
    // Writes the whole file.
    virtual void Save() = 0;
    // Queues the entities to write in the stored document.
    virtual void CollectObjects(std::int32_t mode) = 0;
    virtual void WriteEntity(IPdfStoredEntity* entity) = 0;
    // Header (unless written), value, stream and "endobj" of a stored object.
    virtual void WriteObjectBody(CPdfStoredObject* object, bool headerWritten) = 0;
    virtual std::int64_t WriteObjectHeader(std::int32_t number, std::int32_t generation) = 0;
    virtual TPdfVersion GetOutputVersion() = 0;

    CCommonFileWriter(const CCommonFileWriter&) = delete;
    CCommonFileWriter& operator=(const CCommonFileWriter&) = delete;

    // The header of the output version; versions other than 1.0 to 1.7 are
    // refused by the serializer.
    void WriteHeader();
    // Every queued entity in queue order, those queued meanwhile included,
    // up to one the writer is not ready to write (IsReadyToWrite).
    // An entity whose writing runs out of memory is written once more from
    // where it began, after a warning; a second failure ends the save.
    // A later call goes on after the last entity written; with
    // `releaseWritten` the written entities leave the queue's memory.
    void WritePendingObjects(bool releaseWritten = false);
    // The value (a dictionary when there is stream data), the stream and
    // "endobj"; returns the position after "endobj".
    std::int64_t WriteStoredObject(CPdfValue* root, IPdfObjectStream* stream = nullptr);
    // Writes the buffered output to the file, reporting its errors.
    void FlushOutput();
    // Called once an entity is written for good, before the queue lets it
    // go when asked to.
    virtual void EntityWritten(IPdfStoredEntity& /*entity*/) {}
    // Whether the first entity not written may be written now, `waiting`
    // counting the entities queued from it on. A writer that prepares
    // entities ahead keeps it and those behind it queued until it is ready;
    // the next call goes on from there.
    virtual bool IsReadyToWrite(IPdfStoredEntity& /*entity*/, std::size_t /*waiting*/) { return true; }

    CDocument* GetDocument() const noexcept { return m_document; }
    IPdfSavingParams* GetSavingParams() const noexcept { return m_savingParams; }
    CPdfValueCreator& GetValueCreator() noexcept { return m_valueCreator; }
    CPdfStoredDocument& GetStoredDocument() noexcept { return m_storedDocument; }
    CArchiveWriteStream& GetOutputStream() const { return *m_archiveWriteStream; }
    CCommonFile& GetSerializer() const;

protected:
    // The document must hold at least one object. The writer makes its own
    // objects in a scratch document with the document's font services,
    // numbered above every number of the document.
    CCommonFileWriter(CDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* output);
    void SetSerializer(CCommonFile* serializer) { m_serializer = serializer; }

private:
    // Version 8 stands for PDF 2.0, the others for 1.0 to 1.7.
    static constexpr std::int32_t HighestVersion1 = 7;
    static constexpr std::int32_t Version20 = 8;

    CPdfValueCreator m_valueCreator;
    CDocument* m_document;
    IPdfSavingParams* m_savingParams;
    Tsl::CPtr<CArchiveWriteStream> m_archiveWriteStream;
    CPdfStoredDocument m_storedDocument;
    Tsl::CPtr<CCommonFile> m_serializer;
    // The first entity of the queue not written yet.
    std::size_t m_nextEntity = 0;
};

// A write stream straight over any file of the base library.
class QUILLON_API CFileWriteStream final : public Image::IWriteStream {
public:
    explicit CFileWriteStream(Tsl::CBaseFile* file);

    void Write(const void* buffer, std::int64_t count) override;
    bool CanSeek() const override { return true; }
    std::int64_t Seek(std::int64_t offset, int origin) override;

private:
    ~CFileWriteStream() override;

    Tsl::CBaseFile* m_file;
};

} // namespace Quillon
