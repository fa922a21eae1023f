#include "Writer/PdfQuickPacker.h"

#include "Documents/PdfDocumentImpl.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Writer/BytesWriteStream.h"
#include "Writer/CommonFile.h"
#include "Writer/PdfStoredDocument.h"
#include "Tsl/Exception.h"

#include <new>

namespace Quillon {

namespace {

// Bytes kept between reads; a larger object's are let go after its read.
constexpr std::size_t KeptBytes = 65536;

} // namespace

CPdfQuickPacker::CPdfQuickPacker(CDocument& document, IPdfSavingParams& packageParams, CPdfStoredDocument& stored,
                                 const CObjectIdSet& written)
    : m_document(document), m_packageParams(packageParams), m_stored(stored), m_written(written),
      m_output(new CBytesWriteStream())
{
    MakeSerializer();
}

void CPdfQuickPacker::MakeSerializer()
{
    m_serializer = new CPdfFile(&m_document, &m_packageParams, &m_stored, m_output.Get(), nullptr, true,
                                &m_stored.GetScratchDocument());
    m_serializer->SetWrittenObjects(&m_written);
}

CPdfQuickPacker::~CPdfQuickPacker() = default;

CPdfQuickPacker::TOutcome CPdfQuickPacker::Read(CPdfObject& object)
{
    // Values a load would decrypt, or change, are the load's.
    if (object.IsLoaded() || object.IsSerialized() || object.GetDocument() != &m_document ||
        m_document.GetStringEncryptor() || m_document.GetObjectEncryptor())
        return Unknown;
    // The tokens point into the bytes read.
    struct CShrink {
        ~CShrink()
        {
            if (bytes.size() > KeptBytes)
                std::vector<char>().swap(bytes);
        }
        std::vector<char>& bytes;
    } shrink{m_bytes};
    const bool read = object.QuickReadFileText(m_bytes, *this);
    // A header other than the object's own, and a stream part, are the load's
    // to handle.
    if (!read || m_frame.number != object.GetObjectNumber() || m_frame.generation != object.GetGeneration() ||
        m_frame.dataStart >= 0)
        return Unknown;
    switch (m_tokens.GetItems().front().kind) {
    // An integer may be the Length of a stream, which a reader needs before
    // it can read any object stream.
    case CPdfQuickValueTokens::TKind::Integer:
    case CPdfQuickValueTokens::TKind::Reference:
        return NotPackable;
    default:
        break;
    }
    m_output->Clear();
    m_serializer->WriteObjectValue(m_tokens);
    return Packable;
}

bool CPdfQuickPacker::Write(CPdfValue& value)
{
    m_output->Clear();
    try {
        m_serializer->WriteObjectValue(&value);
        return true;
    } catch (Tsl::CMemoryException* e) {
        Tsl::CExceptionHolder holder(e);
    } catch (const std::bad_alloc&) {
    }
    // The serializer stood inside the value: the next text starts afresh.
    m_output->Clear();
    m_serializer = nullptr;
    MakeSerializer();
    return false;
}

const std::vector<BYTE>& CPdfQuickPacker::GetText() const
{
    return m_output->GetBytes();
}

TQuickScanResult CPdfQuickPacker::Read(const char* bytes, std::size_t size, std::int64_t available)
{
    return m_tokens.ReadObject(bytes, size, available, CPdfObjectMoniker::MinStreamTail, m_frame);
}

} // namespace Quillon
