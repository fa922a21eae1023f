// The hash table under CMap and CHashTable, and their common operations.
//
// Open hashing: a table of chains whose size is a prime; an entry lives in
// the chain of its hash modulo the size, appended at the chain's end. Nodes
// come from a CBlockPool. The table is made at the first insertion, with the
// size set by InitHashTable (HASH_TABLE_DEFAULT_SIZE unless set). When an
// insertion would leave more entries than chains, the table first grows to
// the smallest prime at or above twice the new count, relinking the nodes in
// their iteration order.
//
// Iteration runs in slot order: chain by chain in table order, each chain
// from its start. It depends only on the keys, their hashes and the history
// of the table, and stays the same while the table is not changed; removing
// an entry leaves the others in their relative order. A change other than a
// removal through RemoveAt invalidates the iterators.
#pragma once

#include "Tsl/BlockPool.h"
#include "Tsl/ContainerMemory.h"
#include "Tsl/Object.h"
#include "Tsl/Prime.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace Tsl {

inline constexpr std::uint32_t HASH_TABLE_DEFAULT_SIZE = 31;

namespace Detail {

// TEntry is what a node holds; KeyOf::Get(entry) gives its key.
template <class K, class TEntry, class KeyOf, class Hasher> class CChainedHash {
    struct CNode {
        template <class... Args>
        explicit CNode(std::uint32_t keyHash, Args&&... args) : hash(keyHash), entry(std::forward<Args>(args)...)
        {
        }
        CNode* next = nullptr;
        std::uint32_t hash;
        TEntry entry;
    };

public:
    template <bool Const> class CIterator {
    public:
        using iterator_category = std::forward_iterator_tag;
        using value_type = std::remove_const_t<TEntry>;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const TEntry&, TEntry&>;
        using pointer = std::conditional_t<Const, const TEntry*, TEntry*>;

        CIterator() noexcept = default;
        operator CIterator<true>() const noexcept requires(!Const)
        {
            return CIterator<true>(m_owner, m_bucket, m_node);
        }

        // Dereferencing the end is an internal error.
        reference operator*() const { return CheckedNode()->entry; }
        pointer operator->() const { return &CheckedNode()->entry; }
        CIterator& operator++()
        {
            CNode* node = CheckedNode();
            m_node = node->next ? node->next : m_owner->FirstNodeFrom(m_bucket + 1, m_bucket);
            return *this;
        }
        CIterator operator++(int)
        {
            CIterator before = *this;
            ++*this;
            return before;
        }
        friend bool operator==(const CIterator& a, const CIterator& b) noexcept { return a.m_node == b.m_node; }

    private:
        friend class CChainedHash;
        friend class CIterator<!Const>;

        CIterator(const CChainedHash* owner, std::uint32_t bucket, CNode* node) noexcept
            : m_owner(owner), m_bucket(bucket), m_node(node)
        {
        }
        CNode* CheckedNode() const
        {
            if (!m_node)
                TSL_INTERNAL_ERROR();
            return m_node;
        }

        const CChainedHash* m_owner = nullptr;
        std::uint32_t m_bucket = 0;
        CNode* m_node = nullptr;
    };

    using iterator = CIterator<false>;
    using const_iterator = CIterator<true>;

    CChainedHash() noexcept : m_manager(&GetCurrentMemoryManager()), m_pool(*m_manager) {}
    CChainedHash(const CChainedHash& other) : CChainedHash()
    {
        m_hasher = other.m_hasher;
        m_tableSize = other.m_tableSize;
        CopyEntriesOf(other);
    }
    CChainedHash(CChainedHash&& other) noexcept : m_manager(other.m_manager), m_pool(*m_manager) { TakeFrom(other); }
    CChainedHash& operator=(const CChainedHash& other)
    {
        if (this != &other) {
            RemoveAll();
            m_hasher = other.m_hasher;
            m_tableSize = other.m_tableSize;
            CopyEntriesOf(other);
        }
        return *this;
    }
    CChainedHash& operator=(CChainedHash&& other) noexcept
    {
        if (this != &other) {
            RemoveAll();
            m_manager = other.m_manager;
            TakeFrom(other);
        }
        return *this;
    }
    ~CChainedHash() { RemoveAll(); }

    std::size_t GetCount() const noexcept { return m_count; }
    bool IsEmpty() const noexcept { return m_count == 0; }
    std::uint32_t GetHashTableSize() const noexcept { return m_tableSize; }

    // Sets the table size to the smallest prime >= size, relinking the
    // entries there are.
    void InitHashTable(std::uint32_t size)
    {
        const std::uint32_t prime = UpperPrimeNumber(size);
        if (m_table)
            Rehash(prime);
        else
            m_tableSize = prime;
    }

    // Removes the entry at the iterator; gives the entry that followed it.
    iterator RemoveAt(const_iterator position)
    {
        CNode* target = position.CheckedNode();
        if (position.m_owner != this)
            TSL_INTERNAL_ERROR();
        iterator next(this, position.m_bucket, target->next);
        if (!next.m_node)
            next.m_node = FirstNodeFrom(position.m_bucket + 1, next.m_bucket);
        CNode** link = &m_table[position.m_bucket];
        while (*link != target) {
            if (!*link)
                TSL_INTERNAL_ERROR(); // a stale iterator
            link = &(*link)->next;
        }
        Unlink(link);
        return m_count ? next : end();
    }

    // Removes every entry and gives the memory back; the table size stays.
    void RemoveAll() noexcept
    {
        // The table is emptied before any entry is destroyed, so that a
        // destructor that looks at the table finds it consistent.
        CNode** table = std::exchange(m_table, nullptr);
        CBlockPool<CNode> pool(std::move(m_pool));
        m_count = 0;
        if (!table)
            return;
        for (std::uint32_t bucket = 0; bucket < m_tableSize; ++bucket) {
            for (CNode* node = table[bucket]; node;)
                std::destroy_at(std::exchange(node, node->next));
        }
        m_manager->Free(table);
    }

    iterator begin() noexcept { return MakeBegin<false>(); }
    iterator end() noexcept { return iterator(this, 0, nullptr); }
    const_iterator begin() const noexcept { return MakeBegin<true>(); }
    const_iterator end() const noexcept { return const_iterator(this, 0, nullptr); }

protected:
    // The users' own operations are made of these.
    TEntry* Find(const K& key) const
    {
        if (!m_table)
            return nullptr;
        const std::uint32_t hash = m_hasher(key);
        for (CNode* node = m_table[hash % m_tableSize]; node; node = node->next) {
            if (node->hash == hash && KeyOf::Get(node->entry) == key)
                return &node->entry;
        }
        return nullptr;
    }

    // The entry of the key, made from the arguments when the key is absent;
    // the flag tells whether it was made. Nothing changes when making fails.
    template <class... Args> std::pair<TEntry*, bool> FindOrAdd(const K& key, Args&&... args)
    {
        const std::uint32_t hash = m_hasher(key);
        if (m_table) {
            for (CNode* node = m_table[hash % m_tableSize]; node; node = node->next) {
                if (node->hash == hash && KeyOf::Get(node->entry) == key)
                    return {&node->entry, false};
            }
        }
        MakeRoomForOneMore();
        void* room = m_pool.Allocate();
        CNode* node;
        try {
            node = ::new (room) CNode(hash, std::forward<Args>(args)...);
        } catch (...) {
            m_pool.Free(room);
            throw;
        }
        CNode** link = &m_table[hash % m_tableSize];
        while (*link)
            link = &(*link)->next;
        *link = node;
        ++m_count;
        return {&node->entry, true};
    }

    bool Remove(const K& key)
    {
        if (!m_table)
            return false;
        const std::uint32_t hash = m_hasher(key);
        for (CNode** link = &m_table[hash % m_tableSize]; *link; link = &(*link)->next) {
            if ((*link)->hash == hash && KeyOf::Get((*link)->entry) == key) {
                Unlink(link);
                return true;
            }
        }
        return false;
    }

private:
    template <bool Const> CIterator<Const> MakeBegin() const noexcept
    {
        std::uint32_t bucket = 0;
        CNode* node = FirstNodeFrom(0, bucket);
        return CIterator<Const>(this, bucket, node);
    }

    // The first node of the chains from `start` on, and its chain.
    CNode* FirstNodeFrom(std::uint32_t start, std::uint32_t& bucket) const noexcept
    {
        if (!m_table)
            return nullptr;
        for (std::uint32_t b = start; b < m_tableSize; ++b) {
            if (m_table[b]) {
                bucket = b;
                return m_table[b];
            }
        }
        return nullptr;
    }

    void Unlink(CNode** link) noexcept
    {
        CNode* node = *link;
        *link = node->next;
        --m_count;
        std::destroy_at(node);
        m_pool.Free(node);
        if (m_count == 0)
            m_pool.ReleaseAll();
    }

    CNode** AllocateTable(std::uint32_t size)
    {
        CNode** table = AllocateElements<CNode*>(*m_manager, size);
        std::fill_n(table, size, nullptr);
        return table;
    }

    // While a table is filled in order, each chain is kept as a ring whose
    // slot in the table names its last node, so that appending costs O(1).
    static void AppendToRing(CNode** table, std::uint32_t size, CNode* node) noexcept
    {
        CNode*& last = table[node->hash % size];
        if (last) {
            node->next = last->next;
            last->next = node;
        } else {
            node->next = node;
        }
        last = node;
    }
    static void OpenRings(CNode** table, std::uint32_t size) noexcept
    {
        for (std::uint32_t bucket = 0; bucket < size; ++bucket) {
            if (CNode* last = table[bucket]) {
                table[bucket] = last->next;
                last->next = nullptr;
            }
        }
    }

    void Rehash(std::uint32_t size)
    {
        CNode** table = AllocateTable(size);
        for (std::uint32_t bucket = 0; bucket < m_tableSize; ++bucket) {
            for (CNode* node = m_table[bucket]; node;)
                AppendToRing(table, size, std::exchange(node, node->next));
        }
        OpenRings(table, size);
        m_manager->Free(m_table);
        m_table = table;
        m_tableSize = size;
    }

    void MakeRoomForOneMore()
    {
        if (!m_table) {
            m_table = AllocateTable(m_tableSize);
            return;
        }
        if (m_count < m_tableSize)
            return;
        const std::uint64_t wanted = 2 * (static_cast<std::uint64_t>(m_count) + 1);
        if (wanted <= LARGEST_32_BIT_PRIME)
            Rehash(UpperPrimeNumber(static_cast<std::uint32_t>(wanted)));
        else if (m_tableSize < LARGEST_32_BIT_PRIME)
            Rehash(LARGEST_32_BIT_PRIME);
        // Beyond that the chains simply grow longer.
    }

    // Copies the entries of another table of the same size in their order;
    // this table is empty.
    void CopyEntriesOf(const CChainedHash& other)
    {
        if (other.m_count == 0)
            return;
        m_table = AllocateTable(m_tableSize);
        try {
            for (std::uint32_t bucket = 0; bucket < other.m_tableSize; ++bucket) {
                for (const CNode* source = other.m_table[bucket]; source; source = source->next) {
                    void* room = m_pool.Allocate();
                    CNode* node;
                    try {
                        node = ::new (room) CNode(source->hash, source->entry);
                    } catch (...) {
                        m_pool.Free(room);
                        throw;
                    }
                    AppendToRing(m_table, m_tableSize, node);
                    ++m_count;
                }
            }
        } catch (...) {
            OpenRings(m_table, m_tableSize);
            RemoveAll();
            throw;
        }
        OpenRings(m_table, m_tableSize);
    }

    void TakeFrom(CChainedHash& other) noexcept
    {
        m_hasher = std::move(other.m_hasher);
        m_table = std::exchange(other.m_table, nullptr);
        m_tableSize = other.m_tableSize;
        m_count = std::exchange(other.m_count, 0);
        m_pool = std::move(other.m_pool);
    }

    IMemoryManager* m_manager;
    CNode** m_table = nullptr;
    std::uint32_t m_tableSize = HASH_TABLE_DEFAULT_SIZE;
    std::size_t m_count = 0;
    CBlockPool<CNode> m_pool;
    [[no_unique_address]] Hasher m_hasher;
};

} // namespace Detail
} // namespace Tsl
