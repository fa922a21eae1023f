#include "Values/PdfDictionaryImpl.h"

#include "Tsl/Archive.h"
#include "Tsl/Prime.h"

namespace Quillon {

namespace {

using Entries = CPdfDictionaryEntries;

} // namespace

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
    Entries::CheckPosition(position, GetCount());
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

CPdfValue* CPdfDictionary::CHashTableDictImpl::GetEntryAt(std::int32_t position, std::string_view& key) const
{
    const CCursor cursor = Seek(position);
    key = std::string_view(cursor->key.GetBuffer(), cursor->key.GetLength());
    return cursor->value.Get();
}

void CPdfDictionary::CHashTableDictImpl::Serialize(Tsl::CArchive& archive)
{
    ResetCursor();
    if (archive.IsStoring()) {
        const std::int32_t count = Entries::SerializeEntryCount(archive, GetCount());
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
    const std::int32_t count = Entries::SerializeEntryCount(archive, 0);
    if (count > 0)
        m_map.InitHashTable(Tsl::UpperPrimeNumber(static_cast<std::uint32_t>(count - 1)));
    Tsl::CString key;
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<CPdfValue> value = Entries::ReadEntry(archive, key);
        if (m_map.Contains(key))
            archive.GenerateArchiveError();
        m_map.SetAt(key, std::move(value));
    }
}

} // namespace Quillon
