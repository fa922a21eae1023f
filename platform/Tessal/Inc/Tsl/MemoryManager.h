// Memory managers and the thread's current one.
//
// Code that allocates through the base library asks the thread's current
// memory manager. It is the runtime heap unless a CMemoryManagerSwitcher has
// put another one (an arena, for one) in its place for a while. Process-wide
// singletons are made with the runtime heap switched in, so that they never
// live in a caller's arena.
#pragma once

#include "Tsl/Export.h"

#include <cstddef>

namespace Tsl {

class TSL_API IMemoryManager {
public:
    IMemoryManager() = default;
    IMemoryManager(const IMemoryManager&) = delete;
    IMemoryManager& operator=(const IMemoryManager&) = delete;
    virtual ~IMemoryManager();

    // Memory for `size` bytes aligned to max_align_t; never null (running out
    // raises CMemoryException).
    virtual void* Allocate(std::size_t size) = 0;
    // Gives back memory from Allocate of the same manager; null does nothing.
    virtual void Free(void* memory) noexcept = 0;
};

// The default manager over the runtime heap; it lives as long as the process.
TSL_API IMemoryManager& RuntimeHeap() noexcept;

// The thread's current manager.
TSL_API IMemoryManager& GetCurrentMemoryManager() noexcept;

// Makes a manager the thread's current one for the life of the switcher and
// then restores the one before. Switchers nest.
class TSL_API CMemoryManagerSwitcher {
public:
    explicit CMemoryManagerSwitcher(IMemoryManager& manager) noexcept;
    ~CMemoryManagerSwitcher();
    CMemoryManagerSwitcher(const CMemoryManagerSwitcher&) = delete;
    CMemoryManagerSwitcher& operator=(const CMemoryManagerSwitcher&) = delete;

private:
    IMemoryManager* m_previous;
};

} // namespace Tsl
