// Hash map from keys to values.
//
// CMap<K, V, Hasher> places each key by the 32-bit hash that Hasher gives
// (HashKey(key) by default, see HashKey.h) and compares keys with ==. The
// table starts at HASH_TABLE_DEFAULT_SIZE chains (or the prime at or above the
// size given to InitHashTable) and grows to a prime about twice the count
// when there would be more entries than chains; entries come from a block
// pool. See ChainedHash.h for the order of iteration.
//
// Iteration yields CPair entries with the members `key` (const) and `value`.
#pragma once

#include "Tsl/ChainedHash.h"
#include "Tsl/HashKey.h"

#include <cstddef>
#include <cstdint>
#include <utility>

namespace Tsl {

template <class K, class V, class Hasher = DefaultHasher<K>> class CMap {
public:
    struct CPair {
        template <class... Args> explicit CPair(const K& k, Args&&... v) : key(k), value(std::forward<Args>(v)...) {}
        const K key;
        V value;
    };

private:
    struct CKeyOfPair {
        static const K& Get(const CPair& pair) noexcept { return pair.key; }
    };
    using CTable = Detail::CChainedHash<K, CPair, CKeyOfPair, Hasher>;

public:
    using iterator = typename CTable::iterator;
    using const_iterator = typename CTable::const_iterator;

    CMap() = default;
    explicit CMap(std::uint32_t hashTableSize) { InitHashTable(hashTableSize); }

    // Stores the value under the key, over the value there was.
    V& SetAt(const K& key, const V& value)
    {
        auto [pair, added] = m_table.FindOrAdd(key, key, value);
        if (!added)
            pair->value = value;
        return pair->value;
    }
    V& SetAt(const K& key, V&& value)
    {
        auto [pair, added] = m_table.FindOrAdd(key, key, std::move(value));
        if (!added)
            pair->value = std::move(value);
        return pair->value;
    }
    // The value under the key; a value-initialised one is stored when absent.
    V& operator[](const K& key) { return m_table.FindOrAdd(key, key).first->value; }

    // Copies the value under the key; false (and `value` untouched) when absent.
    bool Lookup(const K& key, V& value) const
    {
        const CPair* pair = m_table.Find(key);
        if (!pair)
            return false;
        value = pair->value;
        return true;
    }
    // The value under the key, or null.
    V* Lookup(const K& key)
    {
        CPair* pair = m_table.Find(key);
        return pair ? &pair->value : nullptr;
    }
    const V* Lookup(const K& key) const
    {
        const CPair* pair = m_table.Find(key);
        return pair ? &pair->value : nullptr;
    }
    bool Contains(const K& key) const { return m_table.Find(key) != nullptr; }

    // False when the key was absent.
    bool RemoveKey(const K& key) { return m_table.Remove(key); }
    // Removes the entry at the iterator and gives the one after it, so that
    // entries can be removed while iterating.
    iterator RemoveAt(const_iterator position) { return m_table.RemoveAt(position); }
    void RemoveAll() noexcept { m_table.RemoveAll(); }

    std::size_t GetCount() const noexcept { return m_table.GetCount(); }
    bool IsEmpty() const noexcept { return m_table.IsEmpty(); }
    void InitHashTable(std::uint32_t size) { m_table.InitHashTable(size); }
    std::uint32_t GetHashTableSize() const noexcept { return m_table.GetHashTableSize(); }

    iterator begin() noexcept { return m_table.begin(); }
    iterator end() noexcept { return m_table.end(); }
    const_iterator begin() const noexcept { return m_table.begin(); }
    const_iterator end() const noexcept { return m_table.end(); }

private:
    CTable m_table;
};

} // namespace Tsl
