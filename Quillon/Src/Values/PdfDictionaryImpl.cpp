#include "Values/PdfDictionaryImpl.h"

#include "Tsl/Archive.h"
#include "Tsl/Prime.h"

namespace Quillon {

namespace {

// The least number of bytes an entry takes in an archive (a key length and a
// class-name length), so that a damaged count cannot ask for more room than
// the archive could fill.
constexpr std::uint64_t MinArchivedEntryBytes = 2;

void CheckPosition(std::int32_t position, std::int32_t count)
{
    if (position < 0 || position >= count)
        TSL_INTERNAL_ERROR();
}

// The entry count of a body's archive form; a negative count is damage.
std::int32_t SerializeEntryCount(Tsl::CArchive& archive, std::int32_t count)
{
    if (archive.IsStoring()) {
        archive << count;
        return count;
    }
    archive >> count;
    if (count < 0)
        archive.GenerateArchiveError();
    archive.CheckRemaining(static_cast<std::uint64_t>(count) * MinArchivedEntryBytes);
    return count;
}

// One entry read back: its key and its value, which must be a value.
Tsl::CPtr<CPdfValue> ReadEntry(Tsl::CArchive& archive, Tsl::CString& key)
{
    archive >> key;
    Tsl::CPtr<CPdfValue> value;
    archive >> value;
    if (!value)
        archive.GenerateArchiveError();
    return value;
}

} // namespace

// Array body --------------------------------------------------------------------------------------

std::int32_t CPdfDictionary::CArrayDictImpl::Find(const Tsl::CString& key) const
{
    const std::size_t count = m_entries.GetSize();
    const CEntry* entries = m_entries.GetData();
    const CPdfCompactBytes::CSought sought(key);
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].key.Equals(sought))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

const CPdfDictionary::CArrayDictImpl::CEntry& CPdfDictionary::CArrayDictImpl::EntryAt(std::int32_t position) const
{
    CheckPosition(position, GetCount());
    return m_entries[static_cast<std::size_t>(position)];
}

void CPdfDictionary::CArrayDictImpl::SetAt(const Tsl::CString& key, CPdfValue* value)
{
    if (!value) {
        RemoveKey(key);
        return;
    }
    const std::int32_t position = Find(key);
    if (position >= 0)
        m_entries[static_cast<std::size_t>(position)].value = value;
    else
        m_entries.Add(CEntry{CPdfCompactBytes(key), Tsl::CPtr<CPdfValue>(value)});
}

CPdfValue* CPdfDictionary::CArrayDictImpl::GetValueAt(std::int32_t position) const
{
    return EntryAt(position).value.Get();
}

CPdfValue* CPdfDictionary::CArrayDictImpl::Lookup(const Tsl::CString& key) const
{
    const std::int32_t position = Find(key);
    return position >= 0 ? m_entries[static_cast<std::size_t>(position)].value.Get() : nullptr;
}

void CPdfDictionary::CArrayDictImpl::RemoveKey(const Tsl::CString& key)
{
    const std::int32_t position = Find(key);
    if (position >= 0)
        m_entries.RemoveAt(static_cast<std::size_t>(position));
}

void CPdfDictionary::CArrayDictImpl::RemoveAll()
{
    for (std::size_t i = m_entries.GetSize(); i-- > 0;)
        m_entries[i].value = nullptr;
    m_entries.SetSize(0);
}

void CPdfDictionary::CArrayDictImpl::GetKeyAt(Tsl::CString& key, std::int32_t position) const
{
    EntryAt(position).key.CopyTo(key);
}

void CPdfDictionary::CArrayDictImpl::Serialize(Tsl::CArchive& archive)
{
    if (archive.IsStoring()) {
        SerializeEntryCount(archive, GetCount());
        for (const CEntry& entry : m_entries) {
            archive << entry.key.ToString();
            archive.WriteObject(entry.value.Get());
        }
        return;
    }
    RemoveAll();
    const std::int32_t count = SerializeEntryCount(archive, 0);
    // An array body never holds as many entries as a hash body would.
    if (count >= HashTableThreshold)
        archive.GenerateArchiveError();
    Tsl::CString key;
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<CPdfValue> value = ReadEntry(archive, key);
        if (Find(key) >= 0)
            archive.GenerateArchiveError();
        m_entries.Add(CEntry{CPdfCompactBytes(key), std::move(value)});
    }
}

// Hash body ---------------------------------------------------------------------------------------

CPdfDictionary::CHashTableDictImpl::CHashTableDictImpl()
{
    m_map.InitHashTable(InitialHashSize);
}

void CPdfDictionary::CHashTableDictImpl::SetAt(const Tsl::CString& key, CPdfValue* value)
{
    ResetCursor();
    m_map.RemoveKey(key);
    if (value)
        m_map.SetAt(key, Tsl::CPtr<CPdfValue>(value));
}

CPdfValue* CPdfDictionary::CHashTableDictImpl::Lookup(const Tsl::CString& key) const
{
    const Tsl::CPtr<CPdfValue>* value = m_map.Lookup(key);
    return value ? value->Get() : nullptr;
}

void CPdfDictionary::CHashTableDictImpl::RemoveKey(const Tsl::CString& key)
{
    ResetCursor();
    m_map.RemoveKey(key);
}

void CPdfDictionary::CHashTableDictImpl::RemoveAll()
{
    ResetCursor();
    m_map.RemoveAll();
}

CPdfDictionary::CHashTableDictImpl::CCursor CPdfDictionary::CHashTableDictImpl::Seek(std::int32_t position) const
{
    CheckPosition(position, GetCount());
    if (m_cursorPosition < 0 || m_cursorPosition > position) {
        m_cursor = m_map.begin();
        m_cursorPosition = 0;
    }
    while (m_cursorPosition < position) {
        if (m_cursor == m_map.end())
            TSL_INTERNAL_ERROR();
        ++m_cursor;
        ++m_cursorPosition;
    }
    if (m_cursor == m_map.end())
        TSL_INTERNAL_ERROR();
    return m_cursor;
}

CPdfValue* CPdfDictionary::CHashTableDictImpl::GetValueAt(std::int32_t position) const
{
    return Seek(position)->value.Get();
}

void CPdfDictionary::CHashTableDictImpl::GetKeyAt(Tsl::CString& key, std::int32_t position) const
{
    key = Seek(position)->key;
}

void CPdfDictionary::CHashTableDictImpl::Serialize(Tsl::CArchive& archive)
{
    ResetCursor();
    if (archive.IsStoring()) {
        const std::int32_t count = SerializeEntryCount(archive, GetCount());
        std::int32_t written = 0;
        for (const auto& entry : m_map) {
            archive << entry.key;
            archive.WriteObject(entry.value.Get());
            ++written;
        }
        if (written != count)
            TSL_INTERNAL_ERROR();
        return;
    }
    m_map.RemoveAll();
    const std::int32_t count = SerializeEntryCount(archive, 0);
    if (count > 0)
        m_map.InitHashTable(Tsl::UpperPrimeNumber(static_cast<std::uint32_t>(count - 1)));
    Tsl::CString key;
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<CPdfValue> value = ReadEntry(archive, key);
        if (m_map.Contains(key))
            archive.GenerateArchiveError();
        m_map.SetAt(key, std::move(value));
    }
}

} // namespace Quillon
