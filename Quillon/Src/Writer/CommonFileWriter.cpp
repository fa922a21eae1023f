/*
 * Gathers output in a 64 KB buffer in front of the file and drives the writing of queued entities
 * through it. Every byte count rests on two values: the file position of the buffer's first byte
 * and the number of bytes waiting. Any move in the file flushes first, so that the file's own
 * position equals the buffer's start. The entity loop notes position, serializer state and queue
 * before each entity and returns to them when memory runs out. A derived writer must set the
 * serializer before anything is written.
 */
#include "Writer/CommonFileWriter.h"

#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Writer/PdfStoredObject.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace Quillon {

namespace {

std::int32_t CheckedOrigin(int origin)
{
    // Callers check the origin before they touch the file, so a bad one leaves file and buffer as
    // they were.
    if (origin != Tsl::SEEK_FROM_START && origin != Tsl::SEEK_FROM_CURRENT && origin != Tsl::SEEK_FROM_END)
        TSL_INTERNAL_ERROR();
    return origin;
}

} // namespace

// The buffered output -----------------------------------------------------------------------------

CCommonFileWriter::CArchiveWriteStream::CArchiveWriteStream(Tsl::CBaseFile* file) : m_file(file)
{
    if (!file)
        TSL_INTERNAL_ERROR();
    m_buffer.resize(BufferSize);
    // Output begins where the file stands now, which need not be its start or its end.
    m_bufferStart = file->GetPosition();
    m_fileLength = file->GetLength();
}

CCommonFileWriter::CArchiveWriteStream::~CArchiveWriteStream()
{
    // Writers flush before they finish; what is left is written now, and an
    // error here can only be reported.
    try {
        // An exception leaving a destructor would end the program, so a failed write becomes a
        // warning here.
        Flush();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        Tsl::Warning(e);
    }
}

void CCommonFileWriter::CArchiveWriteStream::Write(const void* buffer, std::int64_t count)
{
    if (count < 0 || (count && !buffer))
        TSL_INTERNAL_ERROR();
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    auto left = static_cast<std::size_t>(count);
    // With 65000 bytes waiting, a block of 1000 exceeds the 536 left: the buffer is flushed and
    // the block then starts it anew. A block that fits exactly is copied without a flush.
    if (left > BufferSize - m_used) {
        Flush();
        // Large blocks go to the file at once.
        if (left >= BufferSize) {
            // The flush above keeps the order of bytes: what waited in the buffer precedes this
            // block in the file.
            m_file->Write(bytes, static_cast<std::int64_t>(left));
            m_bufferStart += static_cast<std::int64_t>(left);
            m_fileLength = std::max(m_fileLength, m_bufferStart);
            return;
        }
    }
    std::memcpy(m_buffer.data() + m_used, bytes, left);
    m_used += left;
}

void CCommonFileWriter::CArchiveWriteStream::Flush()
{
    if (m_used == 0)
        return;
    m_file->Write(m_buffer.data(), static_cast<std::int64_t>(m_used));
    // The counters move only after the write has returned; if it throws, the bytes still count as
    // waiting.
    m_bufferStart += static_cast<std::int64_t>(m_used);
    m_used = 0;
    m_fileLength = std::max(m_fileLength, m_bufferStart);
}

std::int64_t CCommonFileWriter::CArchiveWriteStream::GetLength() const noexcept
{
    // Over an old file of 5000 bytes with the position at 1200 this gives 5000; when appending,
    // the waiting bytes count too.
    return std::max(m_fileLength, GetPosition());
}

std::int64_t CCommonFileWriter::CArchiveWriteStream::Seek(std::int64_t offset, int origin)
{
    CheckedOrigin(origin);
    // An offset from the current position is resolved by the file, which knows nothing of waiting
    // bytes; one from the end needs them in the file as well.
    Flush();
    m_bufferStart = m_file->Seek(offset, origin);
    return m_bufferStart;
}

void CCommonFileWriter::CArchiveWriteStream::Rewind(std::int64_t position, bool truncate)
{
    if (position < 0 || position > GetPosition())
        TSL_INTERNAL_ERROR();
    // With the buffer starting at 1000 and holding 200 bytes, going back to 1100 just keeps 100 of
    // them. Going back to 900 has to move the file itself.
    if (position >= m_bufferStart) {
        // What the buffer holds after the position never reaches the file.
        m_used = static_cast<std::size_t>(position - m_bufferStart);
        return;
    }
    Flush();
    // Without truncation the file keeps its length, since older bytes after the position are still
    // wanted.
    if (truncate) {
        m_file->SetLength(position);
        m_fileLength = position;
    }
    m_bufferStart = m_file->Seek(position, Tsl::SEEK_FROM_START);
}

void CCommonFileWriter::CArchiveWriteStream::TruncateAtPosition()
{
    Flush();
    // An old file of 5000 bytes written over up to 3200 is cut to 3200; one that ends at the
    // position is left alone.
    if (m_fileLength > m_bufferStart) {
        m_file->SetLength(m_bufferStart);
        m_fileLength = m_bufferStart;
    }
}

// The writer --------------------------------------------------------------------------------------

namespace {

// Runs in the writer's initializer list, so a null document is caught here, before the
// constructor's body uses it.
Tsl::IObject* GetFontServicesOf(CDocument* document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
    CPdfDocument* pdf = document->GetPdfDocument();
    return pdf ? pdf->GetFontServices() : nullptr;
}

} // namespace

CCommonFileWriter::CCommonFileWriter(CDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* output)
    : m_document(document), m_savingParams(savingParams), m_archiveWriteStream(new CArchiveWriteStream(output)),
      m_storedDocument(GetFontServicesOf(document))
{
    if (!savingParams)
        TSL_INTERNAL_ERROR();
    // An empty document cannot be saved. Objects the file announced are not
    // made for the count: one of them may be damage the save never meets.
    CPdfObjectsManager& objects = document->GetObjectsManager();
    if (!objects.HasPendingItems() && objects.GetObjectCount() < 1)
        TSL_INTERNAL_ERROR();
    m_valueCreator.SetDocument(document);
    // The manager hands out numbers above the one it is given: the writer's
    // first object is numbered right after the document's highest number.
    m_storedDocument.GetScratchDocument().GetObjectsManager().SetFirstFreeNumber(objects.GetMaxObjectNumber());
}

// Members go in reverse order of declaration: the serializer before the stored document and the
// output stream.
CCommonFileWriter::~CCommonFileWriter() = default;

CCommonFile& CCommonFileWriter::GetSerializer() const
{
    return *m_serializer;
}

void CCommonFileWriter::WriteHeader()
{
    const std::int32_t version = GetOutputVersion();
    std::int32_t major = 1;
    std::int32_t minor = version;
    // Version 4 gives 1.4 and version 8 gives 2.0; 9 or a negative number is an internal error.
    if (version == Version20) {
        major = 2;
        minor = 0;
    } else if (version < 0 || version > HighestVersion1) {
        TSL_INTERNAL_ERROR();
    }
    GetSerializer().WriteHeader(major, minor);
}

void CCommonFileWriter::WritePendingObjects(bool releaseWritten)
{
    CCommonFile& serializer = GetSerializer();
    // The count is read at every step: an entity may queue others.
    for (std::size_t i = m_nextEntity; i < m_storedDocument.GetEntityCount(); m_nextEntity = ++i) {
        IPdfStoredEntity* entity = m_storedDocument.GetEntity(i);
        if (!IsReadyToWrite(*entity, m_storedDocument.GetEntityCount() - i))
            break;
        const CCommonFile::CWriteMark mark = serializer.GetWriteMark();
        const std::int64_t start = m_archiveWriteStream->GetPosition();
        // Only an entity begun at the end may have its remains cut off; elsewhere that would
        // remove bytes the attempt did not write.
        const bool atEnd = m_archiveWriteStream->GetPosition() == m_archiveWriteStream->GetLength();
        const CPdfStoredDocument::CQueueMark queue = m_storedDocument.GetQueueMark();
        bool outOfMemory = false;
        try {
            WriteEntity(entity);
        } catch (Tsl::CMemoryException* e) {
            Tsl::CExceptionHolder holder(e);
            Tsl::Warning(e);
            outOfMemory = true;
        } catch (const std::bad_alloc&) {
            Tsl::CMemoryException report;
            Tsl::Warning(&report);
            outOfMemory = true;
        }
        if (outOfMemory) {
            // Writing again over the bytes of the failed attempt, never
            // after them, and without what that attempt queued.
            m_archiveWriteStream->Rewind(start, atEnd);
            serializer.ResetToWriteMark(mark);
            m_storedDocument.TruncateQueue(queue);
            // This second attempt stands outside the try block, so its failure reaches the caller.
            WriteEntity(entity);
        }
        EntityWritten(*entity);
        if (releaseWritten)
            m_storedDocument.ReleaseEntity(i);
    }
}

std::int64_t CCommonFileWriter::WriteStoredObject(CPdfValue* root, IPdfObjectStream* stream)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    CCommonFile& serializer = GetSerializer();
    if (stream) {
        // Stream data needs a dictionary in front of it; any other root value is refused before a
        // byte of the object is written.
        if (root->GetType() != PdfValueDictionary)
            TSL_INTERNAL_ERROR();
        serializer.WriteDictionaryAndStream(root->AsDictionary(), *stream);
    } else {
        serializer.WriteObjectValue(root);
    }
    return serializer.WriteObjectFooter();
}

void CCommonFileWriter::FlushOutput()
{
    // An error here reaches the caller, whereas one in the stream's destructor ends as a warning.
    m_archiveWriteStream->Flush();
}

// A write stream over a file ----------------------------------------------------------------------

CFileWriteStream::CFileWriteStream(Tsl::CBaseFile* file) : m_file(file)
{
    if (!file)
        TSL_INTERNAL_ERROR();
}

CFileWriteStream::~CFileWriteStream() = default;

void CFileWriteStream::Write(const void* buffer, std::int64_t count)
{
    m_file->Write(buffer, count);
}

std::int64_t CFileWriteStream::Seek(std::int64_t offset, int origin)
{
    return m_file->Seek(offset, CheckedOrigin(origin));
}

} // namespace Quillon
