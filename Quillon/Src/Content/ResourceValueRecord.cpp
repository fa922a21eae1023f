/*
 * Finds the entry of a resources sub-dictionary that a value can share, working out costlier keys
 * only when cheaper ones have not settled it. A search brings the record in step with the entries,
 * tries equal values by held key, then alike ones by read key and data key together. Keys only
 * narrow the choice: a test on the values themselves decides, and records no longer current are
 * passed over. Records are appended and stay until a reset, so the buckets can refer to them by
 * index.
 */
#include "Content/ResourceValueRecord.h"

#include "Objects/DocumentImpl.h"

namespace Quillon {

namespace {

// The multiplication keeps the two keys apart: (0, 5) gives 5 but (5, 0) gives five times the
// factor, where a plain XOR would give 5 for both. A chance collision costs only one more test in
// First.
std::uint64_t Combined(std::uint64_t readKey, std::uint64_t dataKey) noexcept
{
    return readKey * 0x100000001b3ULL ^ dataKey;
}

} // namespace

CResourceValueRecord::CResourceValueRecord(CDocument& document) : m_document(document) {}

// Only held keys are worked out here; read and data keys wait for a search that needs them.
// Expected names are dropped because every entry is read now.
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
    // Before the read index exists, Find will index this record with all the others; afterwards it
    // has to join here or searches by read key would miss it.
    if (m_readIndexed)
        IndexRead(index);
}

void CResourceValueRecord::IndexRead(std::size_t index)
{
    CEntry& entry = m_records[index];
    entry.ReadKey = ResourceValueSharing::AlikeKey(entry.Value.Get(), m_document, ResourceValueSharing::TKeyDetail::Read);
    entry.Read = true;
    m_byRead[entry.ReadKey].push_back(index);
    // IndexData passes over a read key once, so a record that comes later must add its own data
    // key.
    if (m_dataIndexed.count(entry.ReadKey) != 0)
        AddData(index);
}

// Needs the ReadKey that IndexRead sets, as it is half of the combined key.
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

// Noting a name again leaves the older record in the buckets. If records 0 and 3 are both for F1,
// m_byName gives 3 and record 0 is out. The lookup also rules out a value replaced without notice.
bool CResourceValueRecord::Current(std::size_t index, const CPdfDictionary& entries) const
{
    const CEntry& entry = m_records[index];
    const auto found = m_byName.find(entry.Name.Std());
    return found != m_byName.end() && found->second == index && entries.Lookup(entry.Name) == entry.Value.Get();
}

bool CResourceValueRecord::Candidate(std::size_t index, const CPdfDictionary& entries, const Tsl::CString& except) const
{
    return m_records[index].Name.Std() != except.Std() && Current(index, entries);
}

// Another dictionary is ignored, since the next Find resets the record for it. An unchanged value
// adds no second record, and a name without a value is just forgotten.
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
    // Each name is looked up once. One not entered by now is dropped; if it is entered later, the
    // count below differs and brings a reset.
    expected.swap(m_expected);
    for (const Tsl::CString& name : expected)
        Note(entries, name);
    // Entries made or taken away behind the record's back.
    if (m_byName.size() != static_cast<std::size_t>(entries.GetCount()))
        Reset(entries);
}

// Each number near an edge may fall to either side, one bit of `neighbours` for each: two such
// numbers give four keys, four give sixteen, and five give an empty list, which tells the caller
// to try every entry.
std::vector<std::uint64_t> CResourceValueRecord::KeysOf(CPdfValue* value, ResourceValueSharing::TKeyDetail detail) const
{
    // Beyond so many numbers near an edge, the entries are tried one by one.
    constexpr int MostNearEdge = 4;
    int nearEdge = 0;
    std::vector<std::uint64_t> keys{ResourceValueSharing::AlikeKey(value, m_document, detail, 0, &nearEdge)};
    if (nearEdge > MostNearEdge)
        return {};
    for (std::uint32_t neighbours = 1; neighbours < (1U << nearEdge); ++neighbours)
        keys.push_back(ResourceValueSharing::AlikeKey(value, m_document, detail, neighbours));
    return keys;
}

template <typename TTest>
Tsl::CString CResourceValueRecord::First(const std::vector<std::size_t>* indices, const CPdfDictionary& entries,
                                         const Tsl::CString& except, TTest test) const
{
    const std::size_t count = indices ? indices->size() : m_records.size();
    for (std::size_t i = 0; i < count; ++i) {
        const std::size_t index = indices ? (*indices)[i] : i;
        // The candidate check comes first, so the costlier test is not spent on stale records.
        if (Candidate(index, entries, except) && test(m_records[index].Value.Get()))
            return m_records[index].Name;
    }
    return Tsl::CString();
}

Tsl::CString CResourceValueRecord::Find(const CPdfDictionary& entries, CPdfValue* value, const Tsl::CString& except)
{
    using ResourceValueSharing::TKeyDetail;
    if (!value)
        return Tsl::CString();
    Follow(entries);
    // Equal values first: they need no object read.
    const auto equal = [value](CPdfValue* held) { return held->IsEqual(value); };
    const std::vector<std::uint64_t> heldKeys = KeysOf(value, TKeyDetail::Held);
    if (heldKeys.empty()) {
        const Tsl::CString found = First(nullptr, entries, except, equal);
        if (!found.IsEmpty())
            return found;
    }
    for (const std::uint64_t key : heldKeys) {
        const auto held = m_byHeld.find(key);
        const Tsl::CString found = held != m_byHeld.end() ? First(&held->second, entries, except, equal) : Tsl::CString();
        if (!found.IsEmpty())
            return found;
    }
    const auto alike = [this, value](CPdfValue* held) {
        return ResourceValueSharing::PaintAlike(held, value, m_document);
    };
    const std::vector<std::uint64_t> readKeys = KeysOf(value, TKeyDetail::Read);
    if (readKeys.empty())
        return First(nullptr, entries, except, alike);
    // The flag is set once and the records so far are indexed here; Add takes care of later ones.
    if (!m_readIndexed) {
        m_readIndexed = true;
        for (std::size_t index = 0; index < m_records.size(); ++index)
            IndexRead(index);
    }
    // A value's data keys follow its read keys, choice by choice.
    std::vector<std::uint64_t> dataKeys;
    for (std::size_t choice = 0; choice < readKeys.size(); ++choice) {
        if (m_byRead.find(readKeys[choice]) == m_byRead.end())
            continue;
        IndexData(readKeys[choice]);
        // Put off until some entry shares a read key, so that a value with no such entry never has
        // its data keys worked out.
        if (dataKeys.empty())
            dataKeys = KeysOf(value, TKeyDetail::Data);
        // No data key pairs with this choice, as when KeysOf found too many near an edge, so every
        // entry is tried instead.
        if (choice >= dataKeys.size())
            return First(nullptr, entries, except, alike);
        const auto found = m_byData.find(Combined(readKeys[choice], dataKeys[choice]));
        const Tsl::CString name = found != m_byData.end() ? First(&found->second, entries, except, alike) : Tsl::CString();
        if (!name.IsEmpty())
            return name;
    }
    return Tsl::CString();
}

} // namespace Quillon
