// Raw element storage of the containers.
//
// A container takes the thread's current memory manager when it is made and
// keeps using it for every block it ever holds, so that memory always goes
// back to the manager it came from, and a container made while the runtime
// heap is current (a process-wide table, say) never grows into an arena that
// another caller has switched in later.
#pragma once

#include "Tsl/Exception.h"
#include "Tsl/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <limits>

namespace Tsl::Detail {

// The most elements of type T that one block may hold. Sizes beyond what an
// address offset can express are treated as running out of memory, so that a
// count read from a file can never wrap a size computation.
template <class T> constexpr std::size_t MaxElementCount() noexcept
{
    return static_cast<std::size_t>(std::numeric_limits<std::ptrdiff_t>::max()) / sizeof(T);
}

// Uninitialised room for `count` elements of T; never null. Too large a count
// raises the memory exception.
template <class T> T* AllocateElements(IMemoryManager& manager, std::size_t count)
{
    static_assert(alignof(T) <= alignof(std::max_align_t), "the memory managers align to max_align_t only");
    if (count > MaxElementCount<T>())
        ThrowMemoryException();
    return static_cast<T*>(manager.Allocate(count * sizeof(T)));
}

} // namespace Tsl::Detail
