// Hash set of keys.
//
// CHashTable<K, Hasher> holds each key once, placed by the hash that Hasher
// gives (HashKey(key) by default) and compared with ==. Table size, growth,
// pool and order of iteration are those of CMap (see ChainedHash.h).
#pragma once

#include "Tsl/ChainedHash.h"
#include "Tsl/HashKey.h"

#include <cstddef>
#include <cstdint>

namespace Tsl {

template <class K, class Hasher = DefaultHasher<K>> class CHashTable {
    struct CKeyOfKey {
        static const K& Get(const K& key) noexcept { return key; }
    };
    using CTable = Detail::CChainedHash<K, const K, CKeyOfKey, Hasher>;

public:
    using iterator = typename CTable::const_iterator;
    using const_iterator = typename CTable::const_iterator;

    CHashTable() = default;
    explicit CHashTable(std::uint32_t hashTableSize) { InitHashTable(hashTableSize); }

    // True when the key was not there before.
    bool Add(const K& key) { return m_table.FindOrAdd(key, key).second; }
    bool Contains(const K& key) const { return m_table.Find(key) != nullptr; }
    // False when the key was absent.
    bool Remove(const K& key) { return m_table.Remove(key); }
    // Removes the key at the iterator and gives the one after it.
    iterator RemoveAt(const_iterator position) { return m_table.RemoveAt(position); }
    void RemoveAll() noexcept { m_table.RemoveAll(); }

    std::size_t GetCount() const noexcept { return m_table.GetCount(); }
    bool IsEmpty() const noexcept { return m_table.IsEmpty(); }
    void InitHashTable(std::uint32_t size) { m_table.InitHashTable(size); }
    std::uint32_t GetHashTableSize() const noexcept { return m_table.GetHashTableSize(); }

    const_iterator begin() const noexcept { return m_table.begin(); }
    const_iterator end() const noexcept { return m_table.end(); }

private:
    CTable m_table;
};

} // namespace Tsl
