// The entries of a small dictionary, in the order in which their keys were
// first stored: the storage a dictionary keeps inside itself until it moves
// to a hash table, and the array body (CArrayDictImpl) made standalone.
#pragma once

#include "Base/PdfCompactBytes.h"
#include "Base/PdfCompactVector.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace Tsl {
class CArchive;
}

namespace Quillon {

class CPdfValue;

class CPdfDictionaryEntries {
public:
    CPdfDictionaryEntries() noexcept = default;
    CPdfDictionaryEntries(const CPdfDictionaryEntries&) = delete;
    CPdfDictionaryEntries& operator=(const CPdfDictionaryEntries&) = delete;
    // Releases every value.
    ~CPdfDictionaryEntries();

    bool HasKey(const Tsl::CString& key) const { return Find(key) >= 0; }
    // A null value removes the key; a key stored for the first time goes last.
    void SetAt(const Tsl::CString& key, CPdfValue* value) { SetAt(key.GetBuffer(), key.GetLength(), value); }
    void SetAt(const char* key, std::size_t length, CPdfValue* value);
    // Stores a value (not null) under a key the entries do not hold, last.
    void AddDistinctKey(const char* key, std::size_t length, CPdfValue* value);
    // Positions 0..count-1; others are internal errors.
    CPdfValue* GetValueAt(std::int32_t position) const;
    CPdfValue* Lookup(const Tsl::CString& key) const
    {
        const std::int32_t position = Find(key);
        return position >= 0 ? m_entries.GetData()[position].value.Get() : nullptr;
    }
    void RemoveKey(const Tsl::CString& key);
    // Releases the values from the last to the first and gives the room back.
    void RemoveAll() noexcept;
    std::int32_t GetCount() const noexcept { return static_cast<std::int32_t>(m_entries.GetSize()); }
    void GetKeyAt(Tsl::CString& key, std::int32_t position) const;
    // The value at the position, and its key's bytes where they are kept:
    // valid until the entries change.
    CPdfValue* GetEntryAt(std::int32_t position, std::string_view& key) const
    {
        if (position < 0 || position >= GetCount())
            CheckPosition(position, GetCount());
        const CEntry& entry = m_entries.GetData()[static_cast<std::size_t>(position)];
        key = std::string_view(entry.key.GetChars(), entry.key.GetSize());
        return entry.value.Get();
    }
    // The archive form of an array body: the count, then each key and value.
    void Serialize(Tsl::CArchive& archive);
    // Room for `count` entries in all.
    void Reserve(std::size_t count);
    // The bytes of a room for `count` entries, and the entries of an empty
    // storage kept there (CPdfCompactVector::UseRoom): the room must be
    // aligned for a pointer and outlive the storage.
    static std::size_t RoomBytes(std::size_t count) noexcept { return count * sizeof(CEntry); }
    void UseRoom(void* room, std::size_t count) { m_entries.UseRoom(static_cast<CEntry*>(room), count); }

    // The archive form shared with the hash body: an entry count (a negative
    // one, or one the archive could not fill, is damage) and one entry read
    // back (its value must be a value).
    static std::int32_t SerializeEntryCount(Tsl::CArchive& archive, std::int32_t count);
    static Tsl::CPtr<CPdfValue> ReadEntry(Tsl::CArchive& archive, Tsl::CString& key);
    // A position outside 0..count-1 is an internal error.
    static void CheckPosition(std::int32_t position, std::int32_t count);

private:
    // 24 bytes: a short key's bytes are kept in the entry.
    struct CEntry {
        CPdfCompactBytes key;
        Tsl::CPtr<CPdfValue> value;
    };

    // Inline for the keys kept inside an entry, so that a dictionary's
    // lookup of one is a loop of word compares that calls nothing; longer
    // keys are sought apart.
    std::int32_t Find(const Tsl::CString& key) const { return Find(key.GetBuffer(), key.GetLength()); }
    std::int32_t Find(const char* key, std::size_t length) const
    {
        if (length > CPdfCompactBytes::InlineBytes)
            return FindLong(key, length);
        const std::size_t count = m_entries.GetSize();
        const CEntry* entries = m_entries.GetData();
        const CPdfCompactBytes::CSought sought(key, length);
        for (std::size_t i = 0; i < count; ++i) {
            if (entries[i].key.Equals(sought))
                return static_cast<std::int32_t>(i);
        }
        return -1;
    }
    std::int32_t FindLong(const char* key, std::size_t length) const;
    const CEntry& EntryAt(std::int32_t position) const;

    CPdfCompactVector<CEntry> m_entries;
};

} // namespace Quillon
