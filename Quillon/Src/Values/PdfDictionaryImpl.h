// The entry storage of dictionaries: a linear array for small dictionaries,
// a hash map from 31 entries on. Both enumerate by position, which is the
// order in which dictionaries are written.
#pragma once

#include "Tsl/Map.h"
#include "Tsl/String.h"
#include "Values/PdfDictionaryEntries.h"
#include "Values/PdfEntities.h"

#include <cstdint>

namespace Quillon {

class CPdfDictionary::IDictImpl {
public:
    IDictImpl() = default;
    IDictImpl(const IDictImpl&) = delete;
    IDictImpl& operator=(const IDictImpl&) = delete;
    // Releases every value.
    virtual ~IDictImpl() = default;

    virtual bool IsHashTable() const = 0;
    virtual bool HasKey(const Tsl::CString& key) const = 0;
    // A null value removes the key.
    virtual void SetAt(const Tsl::CString& key, CPdfValue* value) = 0;
    // Positions 0..count-1; others are internal errors.
    virtual CPdfValue* GetValueAt(std::int32_t position) const = 0;
    virtual CPdfValue* Lookup(const Tsl::CString& key) const = 0;
    virtual void RemoveKey(const Tsl::CString& key) = 0;
    virtual void RemoveAll() = 0;
    virtual std::int32_t GetCount() const = 0;
    virtual void GetKeyAt(Tsl::CString& key, std::int32_t position) const = 0;
    virtual void Serialize(Tsl::CArchive& archive) = 0;
};

// Entries in the order in which their keys were first stored: the storage a
// small dictionary keeps inside itself, as a body of its own.
class CPdfDictionary::CArrayDictImpl final : public IDictImpl {
public:
    bool IsHashTable() const override { return false; }
    bool HasKey(const Tsl::CString& key) const override { return m_entries.HasKey(key); }
    void SetAt(const Tsl::CString& key, CPdfValue* value) override { m_entries.SetAt(key, value); }
    CPdfValue* GetValueAt(std::int32_t position) const override { return m_entries.GetValueAt(position); }
    CPdfValue* Lookup(const Tsl::CString& key) const override { return m_entries.Lookup(key); }
    void RemoveKey(const Tsl::CString& key) override { m_entries.RemoveKey(key); }
    void RemoveAll() override { m_entries.RemoveAll(); }
    std::int32_t GetCount() const override { return m_entries.GetCount(); }
    void GetKeyAt(Tsl::CString& key, std::int32_t position) const override { m_entries.GetKeyAt(key, position); }
    void Serialize(Tsl::CArchive& archive) override { m_entries.Serialize(archive); }
    // Room for `count` entries in all.
    void Reserve(std::size_t count) { m_entries.Reserve(count); }

private:
    CPdfDictionaryEntries m_entries;
};

// Entries hashed by key, enumerated in the map's slot order.
class CPdfDictionary::CHashTableDictImpl final : public IDictImpl {
public:
    static constexpr std::uint32_t InitialHashSize = 31;

    CHashTableDictImpl();
    bool IsHashTable() const override { return true; }
    bool HasKey(const Tsl::CString& key) const override { return m_map.Contains(key); }
    void SetAt(const Tsl::CString& key, CPdfValue* value) override;
    CPdfValue* GetValueAt(std::int32_t position) const override;
    CPdfValue* Lookup(const Tsl::CString& key) const override;
    void RemoveKey(const Tsl::CString& key) override;
    void RemoveAll() override;
    std::int32_t GetCount() const override { return static_cast<std::int32_t>(m_map.GetCount()); }
    void GetKeyAt(Tsl::CString& key, std::int32_t position) const override;
    // The value at the position and its key, kept by the map.
    CPdfValue* GetEntryAt(std::int32_t position, std::string_view& key) const;
    void Serialize(Tsl::CArchive& archive) override;

private:
    using CMap = Tsl::CMap<Tsl::CString, Tsl::CPtr<CPdfValue>>;
    using CCursor = CMap::const_iterator;

    // The slot at the position; walks on from the cached cursor when it lies
    // at or before the position, so that enumerating in order is linear.
    CCursor Seek(std::int32_t position) const;
    void ResetCursor() const noexcept { m_cursorPosition = -1; }

    CMap m_map;
    mutable std::int32_t m_cursorPosition = -1;
    mutable CCursor m_cursor;
};

} // namespace Quillon
