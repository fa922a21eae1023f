// The archive forms of the values: the swap form in which object contents
// are unloaded into the temporary store and read back by the same process.
// Every form starts with version 0. Whatever is read back that does not fit
// is the archive error.
#include "Values/PdfDictionaryImpl.h"
#include "Values/PdfEntities.h"
#include "Values/PdfValueCreator.h"
#include "Tsl/Archive.h"

#include <cstring>

namespace Quillon {

namespace {

constexpr int ValueArchiveVersion = 0;
// Arrays and dictionaries read back nest at most this deep on one thread.
constexpr int MaxArchivedNesting = Tsl::CArchive::MAX_OBJECT_DEPTH;
// The flag byte of a dictionary; a dictionary with neither flag writes the
// same byte as a false boolean, with only the first the same as a true one.
constexpr std::uint8_t KeepUncompressedFlag = 0x01;
constexpr std::uint8_t WriteAsSignatureFlag = 0x02;
constexpr std::uint8_t MadeForKindFlag = 0x04;

void SerializeVersion(Tsl::CArchive& archive)
{
    int version = ValueArchiveVersion;
    archive.SerializeVersion(version);
}

// Counts the arrays and dictionaries being read on this thread, so that a
// damaged archive cannot nest deep enough to exhaust the stack.
class CNestingGuard {
public:
    explicit CNestingGuard(Tsl::CArchive& archive)
    {
        if (archive.IsLoading() && ++s_depth > MaxArchivedNesting) {
            --s_depth;
            archive.GenerateArchiveError();
        }
        m_counted = archive.IsLoading();
    }
    ~CNestingGuard()
    {
        if (m_counted)
            --s_depth;
    }
    CNestingGuard(const CNestingGuard&) = delete;
    CNestingGuard& operator=(const CNestingGuard&) = delete;

private:
    static thread_local int s_depth;
    bool m_counted = false;
};

thread_local int CNestingGuard::s_depth = 0;

// A byte run with its 32-bit count in front.
template <class Bytes> void SerializeBytes(Tsl::CArchive& archive, Bytes& bytes)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(bytes.GetSize());
        archive.Write(bytes.GetData(), bytes.GetSize());
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        archive.GenerateArchiveError();
    archive.CheckRemaining(static_cast<std::uint64_t>(count));
    bytes.SetSize(static_cast<std::size_t>(count));
    archive.Read(bytes.GetData(), bytes.GetSize());
}

template <class T> void SerializeRaw(Tsl::CArchive& archive, T& value)
{
    if (archive.IsStoring())
        archive << value;
    else
        archive >> value;
}

} // namespace

Tsl::CArchive& operator>>(Tsl::CArchive& archive, Tsl::CPtr<CPdfValue>& value)
{
    value = archive.ReadObjectOf<CPdfValue>();
    return archive;
}

void CObjectUniqueId::SerializeUniqueId(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    SerializeRaw(archive, m_id);
}

void CPdfNull::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
}

void CPdfBool::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    SerializeRaw(archive, m_value);
}

void CPdfInt::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    SerializeRaw(archive, m_value);
}

void CPdfFloat::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    SerializeRaw(archive, m_value);
}

void CPdfName::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    SerializeBytes(archive, m_bytes);
    // The form has no room for the mark: a zero byte can only have come
    // from a file, since a name made otherwise could never be saved.
    if (archive.IsLoading() && m_bytes.GetSize() > 0 && std::memchr(m_bytes.GetData(), 0, m_bytes.GetSize()) != nullptr)
        m_asRead = true;
}

void CPdfString::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    SerializeRaw(archive, m_hexForm);
    SerializeBytes(archive, m_bytes);
}

void CPdfObjRef::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    SerializeRaw(archive, m_targetId);
}

void CPdfArray::Serialize(Tsl::CArchive& archive)
{
    CNestingGuard guard(archive);
    SerializeVersion(archive);
    if (archive.IsStoring()) {
        archive << GetSize();
        for (std::size_t i = 0; i < m_elements.GetSize(); ++i) {
            const Tsl::CPtr<CPdfValue>& element = m_elements[i];
            archive.WriteSmallValue(static_cast<std::uint32_t>(element.GetChecked()->GetType()));
            element->Serialize(archive);
        }
        return;
    }
    RemoveAll();
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        archive.GenerateArchiveError();
    for (std::int32_t i = 0; i < count; ++i) {
        const std::uint32_t kind = archive.ReadSmallValue();
        if (kind >= static_cast<std::uint32_t>(PdfValueTypeCount))
            archive.GenerateArchiveError();
        Tsl::CPtr<CPdfValue> element;
        CPdfValueCreator::CreateEmptyValue(element, static_cast<std::int32_t>(kind), m_creator);
        element->Serialize(archive);
        m_elements.Add(std::move(element));
    }
}

void CPdfDictionary::Serialize(Tsl::CArchive& archive)
{
    CNestingGuard guard(archive);
    SerializeUniqueId(archive);
    if (archive.IsStoring()) {
        archive.WriteHandle(m_creator ? m_creator->GetArchiveId() : 0);
        archive.WriteSmallValue(static_cast<std::uint32_t>(m_hash ? HashTableBody : ArrayBody));
        if (m_hash)
            m_hash->Serialize(archive);
        else
            m_entries.Serialize(archive);
        archive << static_cast<std::uint8_t>((m_keepUncompressed ? KeepUncompressedFlag : 0) |
                                             (m_writeAsSignature ? WriteAsSignatureFlag : 0) |
                                             (m_madeForKind ? MadeForKindFlag : 0));
        return;
    }
    std::uint64_t creatorId = 0;
    archive >> creatorId;
    CPdfValueCreator* creator = CPdfValueCreator::FromArchiveId(archive, creatorId);
    const std::uint32_t kind = archive.ReadSmallValue();
    if (kind != ArrayBody && kind != HashTableBody)
        archive.GenerateArchiveError();
    m_creator = creator;
    m_entries.RemoveAll();
    delete std::exchange(m_hash, nullptr);
    if (kind == HashTableBody) {
        m_hash = new CHashTableDictImpl();
        m_hash->Serialize(archive);
    } else {
        m_entries.Serialize(archive);
    }
    std::uint8_t flags = 0;
    archive >> flags;
    if (flags & ~(KeepUncompressedFlag | WriteAsSignatureFlag | MadeForKindFlag))
        archive.GenerateArchiveError();
    m_keepUncompressed = (flags & KeepUncompressedFlag) != 0;
    m_writeAsSignature = (flags & WriteAsSignatureFlag) != 0;
    m_madeForKind = (flags & MadeForKindFlag) != 0;
}

} // namespace Quillon
