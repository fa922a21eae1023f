#include "Values/PdfDictionaryEntries.h"

#include "Tsl/Archive.h"
#include "Values/PdfEntities.h"

namespace Quillon {

namespace {

// The least number of bytes an entry takes in an archive (a key length and a
// class-name length), so that a damaged count cannot ask for more room than
// the archive could fill.
constexpr std::uint64_t MinArchivedEntryBytes = 2;

} // namespace

CPdfDictionaryEntries::~CPdfDictionaryEntries()
{
    RemoveAll();
}

void CPdfDictionaryEntries::CheckPosition(std::int32_t position, std::int32_t count)
{
    if (position < 0 || position >= count)
        TSL_INTERNAL_ERROR();
}

std::int32_t CPdfDictionaryEntries::SerializeEntryCount(Tsl::CArchive& archive, std::int32_t count)
{
    return archive.SerializeCount(count, MinArchivedEntryBytes);
}

Tsl::CPtr<CPdfValue> CPdfDictionaryEntries::ReadEntry(Tsl::CArchive& archive, Tsl::CString& key)
{
    archive >> key;
    Tsl::CPtr<CPdfValue> value;
    archive >> value;
    if (!value)
        archive.GenerateArchiveError();
    return value;
}

std::int32_t CPdfDictionaryEntries::FindLong(const char* key, std::size_t length) const
{
    const std::size_t count = m_entries.GetSize();
    const CEntry* entries = m_entries.GetData();
    for (std::size_t i = 0; i < count; ++i) {
        if (entries[i].key.Equals(key, length))
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

const CPdfDictionaryEntries::CEntry& CPdfDictionaryEntries::EntryAt(std::int32_t position) const
{
    CheckPosition(position, GetCount());
    return m_entries[static_cast<std::size_t>(position)];
}

void CPdfDictionaryEntries::SetAt(const char* key, std::size_t length, CPdfValue* value)
{
    const std::int32_t position = Find(key, length);
    if (!value) {
        if (position >= 0)
            m_entries.RemoveAt(static_cast<std::size_t>(position));
        return;
    }
    if (position >= 0)
        m_entries[static_cast<std::size_t>(position)].value = value;
    else
        m_entries.Add(CEntry{CPdfCompactBytes(key, length), Tsl::CPtr<CPdfValue>(value)});
}

void CPdfDictionaryEntries::AddDistinctKey(const char* key, std::size_t length, CPdfValue* value)
{
    m_entries.Add(CEntry{CPdfCompactBytes(key, length), Tsl::CPtr<CPdfValue>(value)});
}

CPdfValue* CPdfDictionaryEntries::GetValueAt(std::int32_t position) const
{
    return EntryAt(position).value.Get();
}

void CPdfDictionaryEntries::RemoveKey(const Tsl::CString& key)
{
    const std::int32_t position = Find(key);
    if (position >= 0)
        m_entries.RemoveAt(static_cast<std::size_t>(position));
}

void CPdfDictionaryEntries::RemoveAll() noexcept
{
    m_entries.RemoveAll();
}

void CPdfDictionaryEntries::Reserve(std::size_t count)
{
    m_entries.Reserve(count);
}

void CPdfDictionaryEntries::GetKeyAt(Tsl::CString& key, std::int32_t position) const
{
    EntryAt(position).key.CopyTo(key);
}

void CPdfDictionaryEntries::Serialize(Tsl::CArchive& archive)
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
    if (count >= CPdfDictionary::HashTableThreshold)
        archive.GenerateArchiveError();
    m_entries.Reserve(static_cast<std::size_t>(count));
    Tsl::CString key;
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<CPdfValue> value = ReadEntry(archive, key);
        if (Find(key) >= 0)
            archive.GenerateArchiveError();
        m_entries.Add(CEntry{CPdfCompactBytes(key), std::move(value)});
    }
}

} // namespace Quillon
