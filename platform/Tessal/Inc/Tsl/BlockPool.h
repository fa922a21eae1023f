// A pool of fixed-size nodes carved from blocks.
//
// The maps, sets and lists take their nodes from a pool: a node costs a
// pointer bump or a pop from the free list, not a call to the allocator. The
// first block holds BLOCK_POOL_FIRST_BLOCK_NODES nodes; each further block is
// twice the one before until a block reaches BLOCK_POOL_MAX_BLOCK_BYTES, and
// stays at that size from then on. Blocks are given back only all at once
// (ReleaseAll, destruction), to the memory manager that was current when the
// pool was made.
#pragma once

#include "Tsl/MemoryManager.h"

#include <algorithm>
#include <cstddef>
#include <utility>

namespace Tsl {

inline constexpr std::size_t BLOCK_POOL_FIRST_BLOCK_NODES = 16;
inline constexpr std::size_t BLOCK_POOL_MAX_BLOCK_BYTES = 1024 * 1024;

// Raw room for nodes of type T; the caller constructs and destroys them.
template <class T> class CBlockPool {
    static_assert(alignof(T) <= alignof(std::max_align_t), "the memory managers align to max_align_t only");

public:
    CBlockPool() noexcept : m_manager(&GetCurrentMemoryManager()) {}
    explicit CBlockPool(IMemoryManager& manager) noexcept : m_manager(&manager) {}
    CBlockPool(const CBlockPool&) = delete;
    CBlockPool& operator=(const CBlockPool&) = delete;
    CBlockPool(CBlockPool&& other) noexcept : m_manager(other.m_manager) { TakeFrom(other); }
    CBlockPool& operator=(CBlockPool&& other) noexcept
    {
        if (this != &other) {
            ReleaseAll();
            m_manager = other.m_manager;
            TakeFrom(other);
        }
        return *this;
    }
    ~CBlockPool() { ReleaseAll(); }

    // Room for one T; raises the memory exception when no block can be had.
    void* Allocate()
    {
        if (m_free)
            return std::exchange(m_free, m_free->nextFree);
        if (m_next == m_end)
            AddBlock();
        return m_next++;
    }
    // Takes back room from Allocate of this pool (the node is destroyed).
    void Free(void* node) noexcept
    {
        CSlot* slot = static_cast<CSlot*>(node);
        slot->nextFree = m_free;
        m_free = slot;
    }
    // Gives every block back; all room handed out becomes invalid.
    void ReleaseAll() noexcept
    {
        while (m_blocks)
            m_manager->Free(std::exchange(m_blocks, m_blocks->next));
        Forget();
    }

    std::size_t GetBlockCount() const noexcept { return m_blockCount; }
    // Nodes that the blocks held now can hold.
    std::size_t GetCapacity() const noexcept { return m_capacity; }

private:
    union CSlot {
        CSlot* nextFree;
        alignas(T) unsigned char room[sizeof(T)];
    };
    struct alignas(CSlot) CBlockHeader {
        CBlockHeader* next;
    };

    static constexpr std::size_t MAX_BLOCK_NODES =
        std::max<std::size_t>(1, (BLOCK_POOL_MAX_BLOCK_BYTES - sizeof(CBlockHeader)) / sizeof(CSlot));

    void Forget() noexcept
    {
        m_blocks = nullptr;
        m_free = m_next = m_end = nullptr;
        m_blockCount = m_capacity = m_lastBlockNodes = 0;
    }

    // Takes over the blocks of another pool; this one holds none.
    void TakeFrom(CBlockPool& other) noexcept
    {
        m_blocks = other.m_blocks;
        m_free = other.m_free;
        m_next = other.m_next;
        m_end = other.m_end;
        m_blockCount = other.m_blockCount;
        m_capacity = other.m_capacity;
        m_lastBlockNodes = other.m_lastBlockNodes;
        other.Forget();
    }

    void AddBlock()
    {
        const std::size_t nodes =
            std::min(MAX_BLOCK_NODES, m_blockCount == 0 ? BLOCK_POOL_FIRST_BLOCK_NODES : 2 * m_lastBlockNodes);
        void* memory = m_manager->Allocate(sizeof(CBlockHeader) + nodes * sizeof(CSlot));
        CBlockHeader* block = static_cast<CBlockHeader*>(memory);
        block->next = m_blocks;
        m_blocks = block;
        m_next = reinterpret_cast<CSlot*>(block + 1);
        m_end = m_next + nodes;
        ++m_blockCount;
        m_capacity += nodes;
        m_lastBlockNodes = nodes;
    }

    IMemoryManager* m_manager;
    CBlockHeader* m_blocks = nullptr; // the newest first
    CSlot* m_free = nullptr;
    CSlot* m_next = nullptr; // unused room of the newest block
    CSlot* m_end = nullptr;
    std::size_t m_blockCount = 0;
    std::size_t m_capacity = 0;
    std::size_t m_lastBlockNodes = 0;
};

} // namespace Tsl
