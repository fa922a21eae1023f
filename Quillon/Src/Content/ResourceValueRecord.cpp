#include "Content/ResourceValueRecord.h"

#include "Objects/DocumentImpl.h"

namespace Quillon {

namespace {

std::uint64_t Combined(std::uint64_t readKey, std::uint64_t dataKey) noexcept
{
    return readKey * 0x100000001b3ULL ^ dataKey;
}

} // namespace

CResourceValueRecord::CResourceValueRecord(CDocument& document) : m_document(document) {}

void CResourceValueRecord::Reset(const CPdfDictionary& entries)
{
    m_entries = &entries;
    m_records.clear();
    m_byName.clear();
    m_byHeld.clear();
    m_readIndexed = false;
    m_byRead.clear();
    m_dataIndexed.clear();
    m_byData.clear();
    m_expected.clear();
    for (std::int32_t i = 0; i < entries.GetCount(); ++i) {
        Tsl::CString key;
        entries.GetKeyAt(key, i);
        Add(key, entries.GetValueAt(i));
    }
}

void CResourceValueRecord::Add(const Tsl::CString& name, CPdfValue* value)
{
    if (!value)
        return;
    const std::size_t index = m_records.size();
    m_records.push_back(CEntry{name, Tsl::CPtr<CPdfValue>(value)});
    m_byName[name.Std()] = index;
    m_byHeld[ResourceValueSharing::AlikeKey(value, m_document, ResourceValueSharing::TKeyDetail::Held)].push_back(
        index);
    if (m_readIndexed)
        IndexRead(index);
}

void CResourceValueRecord::IndexRead(std::size_t index)
{
    CEntry& entry = m_records[index];
    entry.ReadKey = ResourceValueSharing::AlikeKey(entry.Value.Get(), m_document, ResourceValueSharing::TKeyDetail::Read);
    entry.Read = true;
    m_byRead[entry.ReadKey].push_back(index);
    if (m_dataIndexed.count(entry.ReadKey) != 0)
        AddData(index);
}

void CResourceValueRecord::AddData(std::size_t index)
{
    CEntry& entry = m_records[index];
    const std::uint64_t data =
        ResourceValueSharing::AlikeKey(entry.Value.Get(), m_document, ResourceValueSharing::TKeyDetail::Data);
    m_byData[Combined(entry.ReadKey, data)].push_back(index);
}

void CResourceValueRecord::IndexData(std::uint64_t readKey)
{
    if (!m_dataIndexed.insert(readKey).second)
        return;
    for (const std::size_t index : m_byRead[readKey])
        AddData(index);
}

bool CResourceValueRecord::Current(std::size_t index, const CPdfDictionary& entries) const
{
    const CEntry& entry = m_records[index];
    const auto found = m_byName.find(entry.Name.Std());
    return found != m_byName.end() && found->second == index && entries.Lookup(entry.Name) == entry.Value.Get();
}

void CResourceValueRecord::Note(const CPdfDictionary& entries, const Tsl::CString& name)
{
    if (&entries != m_entries)
        return;
    CPdfValue* value = entries.Lookup(name);
    const auto found = m_byName.find(name.Std());
    if (found != m_byName.end() && m_records[found->second].Value.Get() == value)
        return;
    if (found != m_byName.end())
        m_byName.erase(found);
    Add(name, value);
}

void CResourceValueRecord::Expect(const Tsl::CString& name)
{
    m_expected.push_back(name);
}

void CResourceValueRecord::Follow(const CPdfDictionary& entries)
{
    if (&entries != m_entries) {
        Reset(entries);
        return;
    }
    std::vector<Tsl::CString> expected;
    expected.swap(m_expected);
    for (const Tsl::CString& name : expected)
        Note(entries, name);
    // Entries made or taken away behind the record's back.
    if (m_byName.size() != static_cast<std::size_t>(entries.GetCount()))
        Reset(entries);
}

Tsl::CString CResourceValueRecord::Find(const CPdfDictionary& entries, CPdfValue* value)
{
    if (!value)
        return Tsl::CString();
    Follow(entries);
    // Equal values first: they need no object read.
    const auto held =
        m_byHeld.find(ResourceValueSharing::AlikeKey(value, m_document, ResourceValueSharing::TKeyDetail::Held));
    if (held != m_byHeld.end()) {
        for (const std::size_t index : held->second) {
            if (Current(index, entries) && m_records[index].Value->IsEqual(value))
                return m_records[index].Name;
        }
    }
    if (!m_readIndexed) {
        m_readIndexed = true;
        for (std::size_t index = 0; index < m_records.size(); ++index)
            IndexRead(index);
    }
    const std::uint64_t readKey = ResourceValueSharing::AlikeKey(value, m_document, ResourceValueSharing::TKeyDetail::Read);
    if (m_byRead.find(readKey) == m_byRead.end())
        return Tsl::CString();
    IndexData(readKey);
    const std::uint64_t data = ResourceValueSharing::AlikeKey(value, m_document, ResourceValueSharing::TKeyDetail::Data);
    const auto alike = m_byData.find(Combined(readKey, data));
    if (alike == m_byData.end())
        return Tsl::CString();
    for (const std::size_t index : alike->second) {
        if (Current(index, entries) && ResourceValueSharing::PaintAlike(m_records[index].Value.Get(), value, m_document))
            return m_records[index].Name;
    }
    return Tsl::CString();
}

} // namespace Quillon
