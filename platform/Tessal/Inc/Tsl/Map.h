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

template <class K, class V> struct CMapPair {
    template <class... Args> explicit CMapPair(const K& k, Args&&... v) : key(k), value(std::forward<Args>(v)...) {}
    const K key;
    V value;
};

namespace Detail {
template <class K, class V> struct CKeyOfMapPair {
    static const K& Get(const CMapPair<K, V>& pair) noexcept { return pair.key; }
};
} // namespace Detail

// Besides what is here: GetCount, IsEmpty, InitHashTable, GetHashTableSize,
// RemoveAt(iterator), RemoveAll and iteration, from the table.
template <class K, class V, class Hasher = DefaultHasher<K>>
class CMap : public Detail::CChainedHash<K, CMapPair<K, V>, Detail::CKeyOfMapPair<K, V>, Hasher> {
public:
    using CPair = CMapPair<K, V>;

    CMap() = default;
    explicit CMap(std::uint32_t hashTableSize) { this->InitHashTable(hashTableSize); }

    // Stores the value under the key, over the value there was.
    V& SetAt(const K& key, const V& value)
    {
        auto [pair, added] = this->FindOrAdd(key, key, value);
        if (!added)
            pair->value = value;
        return pair->value;
    }
    V& SetAt(const K& key, V&& value)
    {
        auto [pair, added] = this->FindOrAdd(key, key, std::move(value));
        if (!added)
            pair->value = std::move(value);
        return pair->value;
    }
    // The value under the key; a value-initialised one is stored when absent.
    V& operator[](const K& key) { return this->FindOrAdd(key, key).first->value; }

    // Copies the value under the key; false (and `value` untouched) when absent.
    bool Lookup(const K& key, V& value) const
    {
        const CPair* pair = this->Find(key);
        if (!pair)
            return false;
        value = pair->value;
        return true;
    }
    // The value under the key, or null.
    V* Lookup(const K& key)
    {
        CPair* pair = this->Find(key);
        return pair ? &pair->value : nullptr;
    }
    const V* Lookup(const K& key) const
    {
        const CPair* pair = this->Find(key);
        return pair ? &pair->value : nullptr;
    }
    bool Contains(const K& key) const { return this->Find(key) != nullptr; }
    // False when the key was absent.
    bool RemoveKey(const K& key) { return this->Remove(key); }
};

} // namespace Tsl
