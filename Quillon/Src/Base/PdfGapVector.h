// The element storage of arrays: a block whose free room is kept where the
// last insertion or removal was, so that edits near one another move only
// the elements between them.
#pragma once

#include "Base/PdfCompactVector.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <utility>

namespace Quillon {

// Elements shifted by the gap vectors of this thread as their room moved to
// an edit (not those copied when a block grows): the work an edit far from
// the last one costs.
inline std::int64_t& PdfGapVectorShiftedElements() noexcept
{
    static thread_local std::int64_t shifted = 0;
    return shifted;
}

// A growable array in one block: the elements before the gap, the free
// places (the gap), then the elements after it. Appending to a vector whose
// gap is at its end costs as a plain vector's append; an insertion or
// removal moves the gap to its place first, which moves the elements between
// the gap and that place: a run of edits each near the last moves only what
// lies between them, however long the vector is. In 16 bytes, as a
// CPdfCompactVector: a block of fewer than GapKeptFrom places keeps its gap
// at its end after every edit (an edit moves fewer elements than that); a
// larger one keeps where its gap begins in a first place of its own, before
// the elements. Indexing (logical positions) is checked: an index out of
// range is an internal error. Only elements moved by their bytes are held (a
// counted holder, a plain value): a move of the gap is a memmove.
template <class T> class CPdfGapVector {
    static_assert(TMovedByBytes<T>::value);
    static_assert(sizeof(T) >= sizeof(std::uint32_t));

public:
    static constexpr std::size_t MaxCount = CPdfCompactVector<T>::MaxCount - 1;
    // Blocks of this many places and more keep their gap where the last edit was.
    static constexpr std::size_t GapKeptFrom = 32;

    CPdfGapVector() noexcept = default;
    CPdfGapVector(const CPdfGapVector&) = delete;
    CPdfGapVector& operator=(const CPdfGapVector&) = delete;
    ~CPdfGapVector() { RemoveAll(); }

    std::size_t GetSize() const noexcept { return m_size; }
    bool IsEmpty() const noexcept { return m_size == 0; }
    std::size_t GetCapacity() const noexcept { return m_capacity; }

    T& operator[](std::size_t index)
    {
        CheckIndex(index);
        return Elements()[Place(index)];
    }
    const T& operator[](std::size_t index) const
    {
        CheckIndex(index);
        return Elements()[Place(index)];
    }

    void Add(T&& value) { InsertAt(m_size, std::move(value)); }

    // Inserts before the element at `index`; an index equal to the size appends.
    void InsertAt(std::size_t index, T&& value)
    {
        if (index > m_size)
            TSL_INTERNAL_ERROR();
        std::size_t gapAt = index;
        if (m_size == m_capacity)
            Regrow(GrownCapacity(m_size + std::size_t{1}), index);
        else
            gapAt = MoveGap(GapAt(), index);
        ::new (static_cast<void*>(Elements() + gapAt)) T(std::move(value));
        ++m_size;
        KeepGap(gapAt + 1);
    }

    // Removes the element at `index`; the gap takes its place.
    void RemoveAt(std::size_t index)
    {
        CheckIndex(index);
        const std::size_t gapAt = MoveGap(GapAt(), index);
        T* const place = Elements() + gapAt + (m_capacity - m_size);
        // The element removed is let go once the vector stands whole again:
        // what its release runs may read the vector.
        [[maybe_unused]] T removed(std::move(*place));
        std::destroy_at(place);
        --m_size;
        KeepGap(gapAt);
    }

    // Destroys the elements from the last to the first; keeps the block,
    // with the gap at its end.
    void Clear() noexcept
    {
        MoveGap(GapAt(), m_size);
        while (m_size > 0) {
            --m_size;
            KeepGap(m_size);
            std::destroy_at(Elements() + m_size);
        }
    }

    // Room for `capacity` elements in all, exactly, when there is less.
    void Reserve(std::size_t capacity)
    {
        if (capacity > m_capacity) {
            const std::size_t gapAt = GapAt();
            Regrow(CheckedCount(capacity), gapAt);
            KeepGap(gapAt);
        }
    }

    // Destroys every element (the last first) and gives the block back.
    void RemoveAll() noexcept
    {
        Clear();
        Tsl::RuntimeHeap().Free(std::exchange(m_data, nullptr));
        m_capacity = 0;
    }

private:
    static constexpr std::size_t FirstCapacity = 4;

    static bool KeepsGap(std::size_t capacity) noexcept { return capacity >= GapKeptFrom; }
    T* Elements() const noexcept { return m_data + (KeepsGap(m_capacity) ? 1 : 0); }
    // Where the gap begins: the number of elements before it.
    std::size_t GapAt() const noexcept
    {
        if (!KeepsGap(m_capacity))
            return m_size;
        std::uint32_t gapAt = 0;
        std::memcpy(&gapAt, static_cast<const void*>(m_data), sizeof gapAt);
        return gapAt;
    }
    // After an edit that left the gap at `gapAt`: a large block keeps it
    // there, a small one closes it at its end.
    void KeepGap(std::size_t gapAt) noexcept
    {
        if (!KeepsGap(m_capacity)) {
            MoveGap(gapAt, m_size);
            return;
        }
        const auto kept = static_cast<std::uint32_t>(gapAt);
        std::memcpy(static_cast<void*>(m_data), &kept, sizeof kept);
    }

    // The place among the elements' places of the element at `index`.
    std::size_t Place(std::size_t index) const noexcept
    {
        return index < GapAt() ? index : index + (m_capacity - m_size);
    }

    void CheckIndex(std::size_t index) const { VectorBounds::CheckIndex(index, m_size); }
    static std::uint32_t CheckedCount(std::size_t count) { return VectorBounds::CheckedCount(count, MaxCount); }
    std::uint32_t GrownCapacity(std::size_t needed) const
    {
        return VectorBounds::GrownCapacity(needed, std::size_t{m_capacity}, FirstCapacity, MaxCount);
    }

    // Moves the gap from before the element at `from` to before the element
    // at `to`; gives `to`.
    std::size_t MoveGap(std::size_t from, std::size_t to) noexcept
    {
        const std::size_t gap = m_capacity - m_size;
        if (from == to || gap == 0)
            return to;
        T* const elements = Elements();
        std::size_t count = 0;
        if (to < from) {
            count = from - to;
            std::memmove(static_cast<void*>(elements + to + gap), static_cast<const void*>(elements + to),
                         count * sizeof(T));
        } else {
            count = to - from;
            std::memmove(static_cast<void*>(elements + from), static_cast<const void*>(elements + from + gap),
                         count * sizeof(T));
        }
        PdfGapVectorShiftedElements() += static_cast<std::int64_t>(count);
        return to;
    }

    // Moves the elements to a new block of `capacity` places, with the gap
    // before the element at `gapAt`, which the caller then keeps (KeepGap).
    void Regrow(std::uint32_t capacity, std::size_t gapAt)
    {
        const std::size_t head = KeepsGap(capacity) ? 1 : 0;
        T* block = Tsl::Detail::AllocateElements<T>(Tsl::RuntimeHeap(), capacity + head);
        T* const to = block + head;
        const T* const from = Elements();
        const std::size_t oldGapAt = GapAt();
        const std::size_t gap = m_capacity - m_size;
        const std::size_t newGap = capacity - m_size;
        // The elements before both gaps, between them, and after both.
        const std::size_t low = std::min(gapAt, oldGapAt);
        const std::size_t high = std::max(gapAt, oldGapAt);
        const auto copy = [&](std::size_t source, std::size_t count, std::size_t target) {
            if (count > 0)
                std::memcpy(static_cast<void*>(to + target), static_cast<const void*>(from + source),
                            count * sizeof(T));
        };
        copy(0, low, 0);
        if (gapAt < oldGapAt)
            copy(gapAt, oldGapAt - gapAt, gapAt + newGap);
        else
            copy(oldGapAt + gap, gapAt - oldGapAt, oldGapAt);
        copy(high + gap, m_size - high, high + newGap);
        Tsl::RuntimeHeap().Free(m_data);
        m_data = block;
        m_capacity = capacity;
    }

    T* m_data = nullptr;
    std::uint32_t m_size = 0;
    std::uint32_t m_capacity = 0;
};

} // namespace Quillon
