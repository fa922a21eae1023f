/*
 * Implements what PDF and FDF documents share: access to the objects manager, the typed factory
 * and the temporary file, the encryption state, and the search for a file's revisions. Work on
 * objects is checked here and handed to the objects manager, while the document itself holds the
 * ciphers, the access level and the Encrypt entry. Accessors that return a reference or a required
 * helper treat a missing one as an internal error.
 */
#include "Objects/DocumentImpl.h"

#include "Base/QuillonMessages.h"
#include "Security/PdfEncryptor.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/Encryption.h"
#include "Streams/TempFilePlaceController.h"
#include "StringToEnumFastConverter.h"
#include "Tsl/File.h"
#include "Tsl/HandleTable.h"
#include "Typified.Enumerations.h"
#include "Varnet/Scan.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace Quillon {

namespace {

const Tsl::CString EndOfFileMarker("%%EOF");

// The source file is searched for revision markers in windows of this size.
constexpr std::int64_t EndOfFileWindow = 1048576;
// A marker cut by a window border is found with the next window, which
// starts with this many bytes of the one before.
constexpr std::int64_t EndOfFileOverlap = 4;

} // namespace

// Members are built in the order of their declaration, so the manager receives a document whose
// depository does not exist yet; its constructor must not use that.
CDocument::CDocument()
    : m_objectsManager(new CPdfObjectsManager(this)), m_placeControler(new CTempFilePlaceControlerImpl()),
      m_archiveId(Tsl::RegisterHandle(static_cast<IObject*>(this)))
{
    // The factory names the document without a count; the document holds
    // the factory for its whole life.
    m_typifiedFactory = new AutoTypified::CTypifiedObjectsFactory(this);
}

CDocument::~CDocument()
{
    // This runs before the members are destroyed, so the id is given up while the document's
    // objects still exist.
    Tsl::ReleaseHandle(m_archiveId);
}

bool CDocument::CheckWhetherRepaired()
{
    // The check can set m_repaired, so the flag is read only afterwards. Without a manager the
    // stored flag is the answer.
    if (m_objectsManager)
        m_objectsManager->CheckEntriesAgainstFile();
    return m_repaired;
}

CPdfObjectsManager& CDocument::GetObjectsManager() const
{
    if (!m_objectsManager)
        TSL_INTERNAL_ERROR();
    return *m_objectsManager;
}

AutoTypified::CTypifiedObjectsFactory* CDocument::GetTypifiedFactory() const
{
    if (!m_typifiedFactory)
        TSL_INTERNAL_ERROR();
    return m_typifiedFactory.Get();
}

Tsl::CBaseFile* CDocument::GetTempFile() const
{
    if (!m_placeControler)
        TSL_INTERNAL_ERROR();
    return m_placeControler->GetFile();
}

IPdfEncryptor* CDocument::GetStringEncryptor() const noexcept
{
    // Without settings the object encryptor is returned, which may itself be null; only settings
    // that exclude strings suppress it.
    if (m_encryptionSettings && !m_encryptionSettings->EncryptStrings)
        return nullptr;
    return m_objectEncryptor.Get();
}

TPdfEncryptionSettings* CDocument::GetEncryptionSettings() const
{
    return m_encryptionSettings.Get();
}

void CDocument::SetEncryptionSettings(const TPdfEncryptionSettings& settings)
{
    m_encryptionSettings.Reset(new TPdfEncryptionSettings(settings));
    // Any level set earlier is lost here, so SetAccessLevel has to follow this call. The object
    // encryptor is not touched.
    m_accessLevel = PdfAccessNone;
}

void CDocument::SetObjectEncryptor(IPdfEncryptor* encryptor)
{
    m_objectEncryptor = encryptor;
}

void CDocument::GetAllObjects(Tsl::CArray<IPdfObject*>& objects)
{
    if (!objects.IsEmpty())
        TSL_INTERNAL_ERROR();
    // The counted pointers last only for this call. The caller gets plain pointers, valid only
    // while something else, such as the manager, holds the objects.
    Tsl::CArray<Tsl::CPtr<IPdfObject>> held;
    GetObjectsManager().GetAllObjects(held);
    objects.Reserve(held.GetSize());
    for (const Tsl::CPtr<IPdfObject>& object : held)
        objects.Add(object.Get());
}

void CDocument::CopyObjectContent(IPdfObject* target, IPdfObject* source)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    GetObjectsManager().CopyObjectContent(Tsl::CheckedCast<CPdfObject>(target), Tsl::CheckedCast<CPdfObject>(source));
}

void CDocument::SwapObjectContents(IPdfObject* a, IPdfObject* b)
{
    if (!a || !b)
        TSL_INTERNAL_ERROR();
    GetObjectsManager().SwapObjectContents(Tsl::CheckedCast<CPdfObject>(a), Tsl::CheckedCast<CPdfObject>(b));
}

void CDocument::ResetObjects()
{
    // Only the Encrypt entry and the objects are reset; the encryption settings, the object
    // encryptor and the access level keep their values.
    m_encryptEntry = CEncryptEntry();
    GetObjectsManager().Clear();
}

void CDocument::Warning(const Tsl::CMessage& message, const Tsl::CError& error) const
{
    ReportWarning(m_warningCallback.Get(), message, error);
}

// Spans are added to whatever the array already holds, and the first new one starts after the last
// span in it, so a fresh scan needs an empty array. Bytes after the last marker belong to no span,
// and a file without markers adds none.
void CDocument::ScanForEndOfFile(Tsl::CArray<CRevisionSpan>& revisions)
{
    if (!m_sourceFile)
        TSL_INTERNAL_ERROR();
    Tsl::CBaseFile& file = *m_sourceFile;
    file.Seek(0, Tsl::SEEK_FROM_START);
    const std::int64_t length = file.GetLength();

    // buffer[0..carried) repeats the end of the previous window.
    std::vector<unsigned char> buffer(static_cast<std::size_t>(EndOfFileWindow + EndOfFileOverlap));
    std::int64_t carried = 0;
    for (;;) {
        const std::int64_t position = file.GetPosition();
        const std::int64_t window = std::min(length - position, EndOfFileWindow);
        if (window <= 0)
            break;
        const std::int64_t read = file.Read(buffer.data() + carried, window);
        if (read <= 0)
            break;
        // Turns buffer indexes into file offsets. If a marker starts at byte 1048574, the first
        // window ends with its first two bytes. The next window begins at 1048576 with 4 bytes
        // carried, so bufferStart is 1048572, the marker is found at index 2, and its end is
        // 1048572 + 0 + 2 + 5 - 1 = 1048578.
        const std::int64_t bufferStart = position - carried;
        const std::int64_t bufferLength = carried + read;
        std::int64_t from = 0;
        for (;;) {
            const std::int32_t index = Varnet::ScanTo(buffer.data() + from, bufferLength - from, EndOfFileMarker);
            if (index < 0)
                break;
            const std::int64_t end =
                bufferStart + from + index + static_cast<std::int64_t>(EndOfFileMarker.GetLength()) - 1;
            // If the first marker ends at byte 104, the first span is 0 to 104 and the second
            // starts at 105.
            const std::int64_t start = revisions.IsEmpty() ? 0 : revisions.GetLast().end + 1;
            revisions.Add(CRevisionSpan{start, end});
            from = end + 1 - bufferStart;
        }
        // A marker ending in the carried bytes was found already; the next
        // window repeats only bytes after the last marker found.
        carried = std::min(EndOfFileOverlap, bufferLength - from);
        // The tail moves to the front, where the next read continues right behind it. At 4 bytes
        // it is shorter than the 5-byte marker, so it cannot hold a whole one.
        std::copy(buffer.begin() + (bufferLength - carried), buffer.begin() + bufferLength, buffer.begin());
    }
}

const Tsl::CArray<Tsl::CString>& GetStandardStructureTypes()
{
    // The names of the S key's enumeration, code by code: the enumeration's
    // table is the one list of them.
    static const Tsl::CArray<Tsl::CString> types = [] {
        const auto& names =
            CStringToEnumFastConverter<TStructureTreeElementDictS>::GetInstance(StructureTreeElementDictSTable);
        Tsl::CArray<Tsl::CString> list;
        // The codes must run from 0 without a gap, since the first empty name ends the list; a
        // name's index is thus its code.
        for (std::int32_t code = 0;; ++code) {
            Tsl::CString name = names.EnumToString(static_cast<TStructureTreeElementDictS>(code));
            if (name.IsEmpty())
                break;
            list.Add(name);
        }
        return list;
    }();
    return types;
}

} // namespace Quillon
