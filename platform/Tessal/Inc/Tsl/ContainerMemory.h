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

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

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

// Moves `count` elements to raw room, or copies them when a move may throw,
// so that the elements left behind stay intact if a copy throws.
template <class T> void RelocateElements(T* from, std::size_t count, T* to)
{
    if constexpr (std::is_nothrow_move_constructible_v<T>)
        std::uninitialized_move_n(from, count, to);
    else
        std::uninitialized_copy_n(from, count, to);
}

// Fills a new block from the `size` elements at `data`, leaving a gap of
// `gapCount` elements at `gapAt` that `fillGap` constructs (all or none). When
// anything throws, nothing stays made in the block (the caller frees it) and
// the elements at `data` are as they were; else the caller destroys those.
template <class T, class F>
void FillGrownBlock(T* block, T* data, std::size_t size, std::size_t gapAt, std::size_t gapCount, F&& fillGap)
{
    fillGap(block + gapAt);
    try {
        RelocateElements(data, gapAt, block);
        try {
            RelocateElements(data + gapAt, size - gapAt, block + gapAt + gapCount);
        } catch (...) {
            std::destroy_n(block, gapAt);
            throw;
        }
    } catch (...) {
        std::destroy_n(block + gapAt, gapCount);
        throw;
    }
}

// Inserts the value before the element at `index` (below `size`) of the `size`
// elements at `data`, which have room for one more after them.
template <class T> void InsertIntoRoom(T* data, std::size_t size, std::size_t index, T&& value)
{
    ::new (static_cast<void*>(data + size)) T(std::move(data[size - 1]));
    std::move_backward(data + index, data + size - 1, data + size);
    data[index] = std::move(value);
}

} // namespace Tsl::Detail
