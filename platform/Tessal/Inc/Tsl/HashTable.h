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

namespace Detail {
template <class K> struct CKeyOfKey {
    static const K& Get(const K& key) noexcept { return key; }
};
} // namespace Detail

// Besides what is here: GetCount, IsEmpty, InitHashTable, GetHashTableSize,
// RemoveAt(iterator), RemoveAll and iteration (over const keys), from the table.
template <class K, class Hasher = DefaultHasher<K>>
class CHashTable : public Detail::CChainedHash<K, const K, Detail::CKeyOfKey<K>, Hasher> {
    using CTable = Detail::CChainedHash<K, const K, Detail::CKeyOfKey<K>, Hasher>;

public:
    CHashTable() = default;
    explicit CHashTable(std::uint32_t hashTableSize) { this->InitHashTable(hashTableSize); }

    // True when the key was not there before.
    bool Add(const K& key) { return this->FindOrAdd(key, key).second; }
    bool Contains(const K& key) const { return this->Find(key) != nullptr; }
    // False when the key was absent.
    bool Remove(const K& key) { return CTable::Remove(key); }
};

} // namespace Tsl
