// A stack arena: memory handed out from big blocks and given back all at once.
#pragma once

#include "Tsl/Export.h"
#include "Tsl/MemoryManager.h"

#include <cstddef>

namespace Tsl {

// Allocates by moving a pointer through blocks taken from a parent manager
// (the runtime heap when none is given). Free does nothing; Reset gives back
// everything at once and runs no destructors, so only objects whose
// destructors do nothing may live in the arena. A request larger than a block
// gets a block of its own. Not thread-safe: an arena belongs to one user.
class TSL_API CStackManager : public IMemoryManager {
public:
    static constexpr std::size_t DEFAULT_BLOCK_SIZE = 64 * 1024;

    explicit CStackManager(std::size_t blockSize = DEFAULT_BLOCK_SIZE, IMemoryManager* parent = nullptr);
    ~CStackManager() override;

    void* Allocate(std::size_t size) override;
    void Free(void*) noexcept override {}

    // Forgets every allocation; keeps the first block for reuse and returns
    // the others to the parent.
    void Reset() noexcept;
    // Bytes handed out since construction or the last Reset, alignment
    // padding included.
    std::size_t AllocatedSize() const noexcept { return m_allocated; }

private:
    struct CBlock {
        CBlock* next;
        std::size_t capacity; // usable bytes after the header
    };

    CBlock* NewBlock(std::size_t capacity);

    IMemoryManager& m_parent;
    std::size_t m_blockSize;
    CBlock* m_first = nullptr;
    CBlock* m_current = nullptr;
    std::size_t m_used = 0; // bytes used in the current block
    std::size_t m_allocated = 0;
};

} // namespace Tsl
