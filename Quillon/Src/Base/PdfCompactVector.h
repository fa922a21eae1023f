// The element storage of arrays and small dictionaries, in 16 bytes.
#pragma once

#include "Tsl/ContainerMemory.h"
#include "Tsl/Exception.h"
#include "Tsl/MemoryManager.h"
#include "Tsl/Object.h"

#include <algorithm>
#include <cstring>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Quillon {

// Whether an element moves by its bytes when the later ones make room or
// close a gap: a plain value, and a counted holder, which is one pointer
// that points at nothing of its own place (its bytes moved are the holder
// moved, without the count and release each move assignment makes: an
// array of many thousands edited near its front moves them all).
template <class T> struct TMovedByBytes : std::is_trivially_copyable<T> {};
template <class U> struct TMovedByBytes<Tsl::CPtr<U>> : std::true_type {
    static_assert(sizeof(Tsl::CPtr<U>) == sizeof(U*));
};

// The checks of positions and counts the vectors of values share.
namespace VectorBounds {

// An index at or past the size is an internal error.
inline void CheckIndex(std::size_t index, std::size_t size)
{
    if (index >= size)
        TSL_INTERNAL_ERROR();
}

// A count of more than `maxCount` elements is running out of memory.
inline std::uint32_t CheckedCount(std::size_t count, std::size_t maxCount)
{
    if (count > maxCount)
        Tsl::ThrowMemoryException();
    return static_cast<std::uint32_t>(count);
}

// The places a block of `capacity` grows to for `needed` elements: doubled,
// `first` at least.
inline std::uint32_t GrownCapacity(std::size_t needed, std::size_t capacity, std::size_t first, std::size_t maxCount)
{
    const std::size_t doubled = std::min(maxCount, capacity * 2);
    return CheckedCount(std::max({needed, doubled, first}), maxCount);
}

} // namespace VectorBounds

// A growable array of a block's address and 32-bit counts: values are made in
// their millions, and a Tsl::CArray would take 32 bytes each for its memory
// manager and 64-bit counts. The block is always on the runtime heap (values
// never live in an arena), grows by doubling and is exactly the size asked for
// by Reserve. Elements move as a Tsl::CArray moves them: to a new block by move
// when that cannot throw (by copy otherwise, so that the old block stays whole
// when a copy throws), down and up by move assignment. Indexing is checked: an
// index out of range is an internal error.
template <class T> class CPdfCompactVector {
public:
    // The most elements one vector holds, so that positions fit the 32-bit
    // ones of the values' interfaces. Asking for more is running out of
    // memory, as it is for a Tsl::CArray: a count read from a file can meet
    // it only through a caller's reservation, never by the elements a file
    // makes (each takes memory of its own).
    static constexpr std::size_t MaxCount = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

    CPdfCompactVector() noexcept = default;
    CPdfCompactVector(const CPdfCompactVector&) = delete;
    CPdfCompactVector& operator=(const CPdfCompactVector&) = delete;
    // A vector in a room of its owner's (UseRoom) is never moved: its
    // elements would be left in the room of another.
    CPdfCompactVector(CPdfCompactVector&& other) noexcept
        : m_data(std::exchange(other.m_data, nullptr)), m_size(std::exchange(other.m_size, 0)),
          m_capacity(std::exchange(other.m_capacity, 0))
    {
    }
    CPdfCompactVector& operator=(CPdfCompactVector&& other) noexcept
    {
        if (this != &other) {
            RemoveAll();
            FreeBlock();
            m_data = std::exchange(other.m_data, nullptr);
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, 0);
        }
        return *this;
    }
    ~CPdfCompactVector() { RemoveAll(); }

    std::size_t GetSize() const noexcept { return m_size; }
    bool IsEmpty() const noexcept { return m_size == 0; }
    std::size_t GetCapacity() const noexcept { return m_capacity & ~InRoom; }
    // Null while no block is held.
    T* GetData() noexcept { return m_data; }
    const T* GetData() const noexcept { return m_data; }

    T& operator[](std::size_t index)
    {
        CheckIndex(index);
        return m_data[index];
    }
    const T& operator[](std::size_t index) const
    {
        CheckIndex(index);
        return m_data[index];
    }

    void Add(T&& value) { InsertAt(m_size, std::move(value)); }
    void Add(const T& value) { InsertAt(m_size, T(value)); }

    // Inserts before the element at `index`; an index equal to the size appends.
    void InsertAt(std::size_t index, T&& value)
    {
        if (index > m_size)
            TSL_INTERNAL_ERROR();
        if (m_size == GetCapacity()) {
            Regrow(GrownCapacity(m_size + std::size_t{1}), index, 1,
                   [&](T* gap) { ::new (static_cast<void*>(gap)) T(std::move(value)); });
        } else if (index == m_size) {
            ::new (static_cast<void*>(m_data + m_size)) T(std::move(value));
            ++m_size;
        } else if constexpr (TMovedByBytes<T>::value) {
            std::memmove(static_cast<void*>(m_data + index + 1), static_cast<const void*>(m_data + index),
                         (m_size - index) * sizeof(T));
            ::new (static_cast<void*>(m_data + index)) T(std::move(value));
            ++m_size;
        } else {
            Tsl::Detail::InsertIntoRoom(m_data, m_size, index, std::move(value));
            ++m_size;
        }
    }

    // Removes the element at `index`; the later ones move down.
    void RemoveAt(std::size_t index)
    {
        CheckIndex(index);
        if constexpr (TMovedByBytes<T>::value) {
            // The element removed is let go once the array stands closed
            // again: what its release runs may read the array.
            T removed(std::move(m_data[index]));
            std::destroy_at(m_data + index);
            std::memmove(static_cast<void*>(m_data + index), static_cast<const void*>(m_data + index + 1),
                         (m_size - index - 1) * sizeof(T));
            --m_size;
        } else {
            std::move(m_data + index + 1, m_data + m_size, m_data + index);
            std::destroy_at(m_data + m_size - 1);
            --m_size;
        }
    }

    // Destroys the elements from the last to the first; keeps the block.
    void Clear() noexcept
    {
        while (m_size > 0) {
            --m_size;
            std::destroy_at(m_data + m_size);
        }
    }

    // Room for `capacity` elements in all, exactly, when there is less.
    void Reserve(std::size_t capacity)
    {
        if (capacity > GetCapacity())
            Regrow(CheckedCount(capacity), m_size, 0, [](T*) {});
    }

    // Destroys every element (the last first) and gives the block back; a
    // room (UseRoom) is kept for the elements added later.
    void RemoveAll() noexcept
    {
        Clear();
        if (!(m_capacity & InRoom))
            FreeBlock();
    }
    // Of an empty vector that holds no block: the elements go to the room of
    // `capacity` elements, which its owner gives back after the vector is
    // gone, until they outgrow it and move to a block of the vector's own.
    // A room lying beside the vector's owner saves a block for each of the
    // many small dictionaries a file holds.
    void UseRoom(T* room, std::size_t capacity)
    {
        if (m_data || !room || capacity == 0)
            TSL_INTERNAL_ERROR();
        m_data = room;
        m_capacity = CheckedCount(capacity) | InRoom;
    }

    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_size; }

private:
    // The first block takes this many elements when no reservation was made.
    static constexpr std::size_t FirstCapacity = 4;
    // The bit of m_capacity set while the elements lie in a room of the
    // owner's; counts never reach it.
    static constexpr std::uint32_t InRoom = std::uint32_t{1} << 31;
    static_assert(MaxCount < InRoom);

    // Gives the block back; a room stays with its owner.
    void FreeBlock() noexcept
    {
        T* data = std::exchange(m_data, nullptr);
        if (!(std::exchange(m_capacity, 0) & InRoom))
            Tsl::RuntimeHeap().Free(data);
    }

    void CheckIndex(std::size_t index) const { VectorBounds::CheckIndex(index, m_size); }
    static std::uint32_t CheckedCount(std::size_t count) { return VectorBounds::CheckedCount(count, MaxCount); }
    std::uint32_t GrownCapacity(std::size_t needed) const
    {
        return VectorBounds::GrownCapacity(needed, GetCapacity(), FirstCapacity, MaxCount);
    }

    // Moves the elements to a new block of `capacity`, leaving a gap of
    // `gapCount` elements at `gapAt` that `fillGap` constructs. The vector is
    // unchanged when anything throws.
    template <class F> void Regrow(std::uint32_t capacity, std::size_t gapAt, std::uint32_t gapCount, F&& fillGap)
    {
        T* block = Tsl::Detail::AllocateElements<T>(Tsl::RuntimeHeap(), capacity);
        try {
            Tsl::Detail::FillGrownBlock(block, m_data, m_size, gapAt, gapCount, std::forward<F>(fillGap));
        } catch (...) {
            Tsl::RuntimeHeap().Free(block);
            throw;
        }
        std::destroy_n(m_data, m_size);
        FreeBlock();
        m_data = block;
        m_capacity = capacity;
        m_size += gapCount;
    }

    T* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};

} // namespace Quillon
