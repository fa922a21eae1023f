// Growable arrays.
//
// CArray<T> keeps its elements in one block from the memory manager that was
// current when the array was made. When an element does not fit, the block
// grows by the largest of ARRAY_MIN_GROWTH elements, half the capacity and the
// elements still missing, so that a run of Adds costs amortised constant time
// while small arrays stay small.
//
// CFastArray<T, N> holds its first N elements inside the object and takes no
// memory from the manager until an element beyond N is stored; it then grows
// by the largest of half its capacity, N and the elements still missing.
//
// CPointerArray<T> owns the objects its pointers point to.
//
// Indexing is checked everywhere: an index out of range is an internal error,
// never a read or write outside the elements.
#pragma once

#include "Tsl/ContainerMemory.h"
#include "Tsl/Object.h"

#include <algorithm>
#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Tsl {

// Smallest step by which a CArray grows.
inline constexpr std::size_t ARRAY_MIN_GROWTH = 8;
// Inline room of a CFastArray whose element count is not given.
inline constexpr std::size_t FAST_ARRAY_DEFAULT_INLINE_BYTES = 64;

template <class T>
inline constexpr std::size_t FAST_ARRAY_DEFAULT_COUNT = std::max<std::size_t>(1, FAST_ARRAY_DEFAULT_INLINE_BYTES /
                                                                                     sizeof(T));

namespace Detail {

template <class T, std::size_t N> class CInlineBuffer {
public:
    CInlineBuffer() noexcept {} // the room stays raw until elements are placed in it
    T* Get() noexcept { return reinterpret_cast<T*>(m_bytes); }
    const T* Get() const noexcept { return reinterpret_cast<const T*>(m_bytes); }

private:
    alignas(T) unsigned char m_bytes[N * sizeof(T)];
};

template <class T> class CInlineBuffer<T, 0> {
public:
    T* Get() noexcept { return nullptr; }
    const T* Get() const noexcept { return nullptr; }
};

// The body shared by CArray and CFastArray: InlineCount elements of inline
// room (none for CArray) and the smallest growth step.
template <class T, std::size_t InlineCount, std::size_t MinGrowth> class CArrayImpl {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    CArrayImpl() noexcept : m_manager(&GetCurrentMemoryManager()), m_data(m_inline.Get()), m_capacity(InlineCount) {}
    CArrayImpl(std::initializer_list<T> items) : CArrayImpl() { Append(items.begin(), items.size()); }
    CArrayImpl(const CArrayImpl& other) : CArrayImpl() { Append(other.m_data, other.m_size); }
    CArrayImpl(CArrayImpl&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
        : m_manager(other.m_manager), m_data(m_inline.Get()), m_capacity(InlineCount)
    {
        TakeFrom(other);
    }
    ~CArrayImpl()
    {
        std::destroy_n(m_data, m_size);
        ReleaseBuffer();
    }

    CArrayImpl& operator=(const CArrayImpl& other)
    {
        if (this != &other) {
            std::destroy_n(m_data, std::exchange(m_size, 0));
            Append(other.m_data, other.m_size);
        }
        return *this;
    }
    CArrayImpl& operator=(CArrayImpl&& other) noexcept(std::is_nothrow_move_constructible_v<T>)
    {
        if (this != &other) {
            RemoveAll();
            m_manager = other.m_manager;
            TakeFrom(other);
        }
        return *this;
    }

    std::size_t GetSize() const noexcept { return m_size; }
    std::size_t GetCount() const noexcept { return m_size; }
    bool IsEmpty() const noexcept { return m_size == 0; }
    std::size_t GetCapacity() const noexcept { return m_capacity; }
    // The elements in order; null for an array that has never held one.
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
    const T& GetAt(std::size_t index) const { return (*this)[index]; }
    void SetAt(std::size_t index, const T& value) { (*this)[index] = value; }
    void SetAt(std::size_t index, T&& value) { (*this)[index] = std::move(value); }

    // The last element (the top when the array serves as a stack).
    T& GetLast() { return (*this)[m_size - 1]; }
    const T& GetLast() const { return (*this)[m_size - 1]; }

    // Appends and returns the new element's index.
    std::size_t Add(const T& value)
    {
        Emplace(value);
        return m_size - 1;
    }
    std::size_t Add(T&& value)
    {
        Emplace(std::move(value));
        return m_size - 1;
    }
    // Appends an element made from the arguments (which may name an element
    // of this array).
    template <class... Args> T& Emplace(Args&&... args)
    {
        if (m_size < m_capacity) {
            ::new (static_cast<void*>(m_data + m_size)) T(std::forward<Args>(args)...);
            ++m_size;
        } else {
            Regrow(GrownCapacity(m_size + 1), m_size, 1,
                   [&](T* gap) { ::new (static_cast<void*>(gap)) T(std::forward<Args>(args)...); });
        }
        return m_data[m_size - 1];
    }

    // Appends copies of `count` elements, which may lie in this array.
    void Append(const T* items, std::size_t count)
    {
        if (count == 0)
            return;
        if (!items)
            TSL_INTERNAL_ERROR();
        if (count <= m_capacity - m_size) {
            std::uninitialized_copy_n(items, count, m_data + m_size);
            m_size += count;
        } else {
            if (count > MaxElementCount<T>() - m_size)
                ThrowMemoryException();
            Regrow(GrownCapacity(m_size + count), m_size, count,
                   [&](T* gap) { std::uninitialized_copy_n(items, count, gap); });
        }
    }
    void Append(const CArrayImpl& other) { Append(other.m_data, other.m_size); }

    // Inserts before the element at `index`; an index equal to the size appends.
    void InsertAt(std::size_t index, const T& value)
    {
        T copy(value); // the value may be an element that is about to move
        InsertAt(index, std::move(copy));
    }
    void InsertAt(std::size_t index, T&& value)
    {
        if (index > m_size)
            TSL_INTERNAL_ERROR();
        if (m_size == m_capacity) {
            Regrow(GrownCapacity(m_size + 1), index, 1,
                   [&](T* gap) { ::new (static_cast<void*>(gap)) T(std::move(value)); });
        } else if (index == m_size) {
            ::new (static_cast<void*>(m_data + m_size)) T(std::move(value));
            ++m_size;
        } else {
            InsertIntoRoom(m_data, m_size, index, std::move(value));
            ++m_size;
        }
    }

    // Removes `count` elements from `index` on; the later ones move down.
    void RemoveAt(std::size_t index, std::size_t count = 1)
    {
        if (count > m_size || index > m_size - count)
            TSL_INTERNAL_ERROR();
        std::move(m_data + index + count, m_data + m_size, m_data + index);
        std::destroy_n(m_data + m_size - count, count);
        m_size -= count;
    }
    void RemoveLast() { RemoveAt(m_size - 1); }

    // New elements are value-initialised (zero for numbers and pointers).
    void SetSize(std::size_t size)
    {
        if (size > m_capacity) {
            Regrow(GrownCapacity(size), m_size, size - m_size,
                   [&](T* gap) { std::uninitialized_value_construct_n(gap, size - m_size); });
        } else if (size > m_size) {
            std::uninitialized_value_construct_n(m_data + m_size, size - m_size);
            m_size = size;
        } else {
            std::destroy_n(m_data + size, m_size - size);
            m_size = size;
        }
    }

    // Makes room for `capacity` elements in all.
    void Reserve(std::size_t capacity)
    {
        if (capacity > m_capacity)
            Regrow(capacity, m_size, 0, [](T*) {});
    }

    // Removes every element and gives the block back.
    void RemoveAll() noexcept
    {
        std::destroy_n(m_data, std::exchange(m_size, 0));
        ReleaseBuffer();
    }

    T* begin() noexcept { return m_data; }
    T* end() noexcept { return m_data + m_size; }
    const T* begin() const noexcept { return m_data; }
    const T* end() const noexcept { return m_data + m_size; }

    friend bool operator==(const CArrayImpl& a, const CArrayImpl& b) requires std::equality_comparable<T>
    {
        return a.m_size == b.m_size && std::equal(a.begin(), a.end(), b.begin());
    }

private:
    void CheckIndex(std::size_t index) const
    {
        if (index >= m_size)
            TSL_INTERNAL_ERROR();
    }

    bool IsInline() const noexcept { return m_data == m_inline.Get(); }

    void ReleaseBuffer() noexcept
    {
        if (!IsInline())
            m_manager->Free(m_data);
        m_data = m_inline.Get();
        m_capacity = InlineCount;
    }

    // Takes over the elements of another array; this one is empty and inline.
    void TakeFrom(CArrayImpl& other) noexcept(std::is_nothrow_move_constructible_v<T>)
    {
        if (other.IsInline()) {
            std::uninitialized_move_n(other.m_data, other.m_size, m_data);
            m_size = other.m_size;
            std::destroy_n(other.m_data, std::exchange(other.m_size, 0));
        } else {
            m_data = std::exchange(other.m_data, other.m_inline.Get());
            m_size = std::exchange(other.m_size, 0);
            m_capacity = std::exchange(other.m_capacity, InlineCount);
        }
    }

    std::size_t GrownCapacity(std::size_t needed) const
    {
        constexpr std::size_t limit = MaxElementCount<T>();
        if (needed > limit)
            ThrowMemoryException();
        const std::size_t growth = std::max({MinGrowth, m_capacity / 2, needed - m_capacity});
        return m_capacity > limit - growth ? needed : m_capacity + growth;
    }

    // Moves the elements to a new block of `capacity`, leaving a gap of
    // `gapCount` elements at `gapAt` that `fillGap` constructs (all or none).
    // The array is unchanged when anything throws.
    template <class F> void Regrow(std::size_t capacity, std::size_t gapAt, std::size_t gapCount, F&& fillGap)
    {
        T* block = AllocateElements<T>(*m_manager, capacity);
        try {
            FillGrownBlock(block, m_data, m_size, gapAt, gapCount, std::forward<F>(fillGap));
        } catch (...) {
            m_manager->Free(block);
            throw;
        }
        std::destroy_n(m_data, m_size);
        ReleaseBuffer();
        m_data = block;
        m_capacity = capacity;
        m_size += gapCount;
    }

    // First, so that the pointer into it is taken from a constructed member.
    [[no_unique_address]] CInlineBuffer<T, InlineCount> m_inline;
    IMemoryManager* m_manager;
    T* m_data;
    std::size_t m_size = 0;
    std::size_t m_capacity;
};

} // namespace Detail

template <class T> class CArray : public Detail::CArrayImpl<T, 0, ARRAY_MIN_GROWTH> {
public:
    using Detail::CArrayImpl<T, 0, ARRAY_MIN_GROWTH>::CArrayImpl;
};

template <class T, std::size_t N = FAST_ARRAY_DEFAULT_COUNT<T>> class CFastArray : public Detail::CArrayImpl<T, N, N> {
    static_assert(N > 0, "a fast array holds at least one element inline");

public:
    using Detail::CArrayImpl<T, N, N>::CArrayImpl;
};

// An array of owned objects: each pointer stored is deleted when it leaves the
// array (RemoveAt, SetAt over it, RemoveAll, destruction) unless Detach takes
// it out. Ownership passes on entry: when storing fails, the object is deleted.
template <class T> class CPointerArray {
public:
    CPointerArray() = default;
    CPointerArray(const CPointerArray&) = delete;
    CPointerArray& operator=(const CPointerArray&) = delete;
    CPointerArray(CPointerArray&& other) noexcept = default;
    CPointerArray& operator=(CPointerArray&& other) noexcept
    {
        if (this != &other) {
            RemoveAll();
            m_items = std::move(other.m_items);
        }
        return *this;
    }
    ~CPointerArray() { RemoveAll(); }

    std::size_t GetSize() const noexcept { return m_items.GetSize(); }
    std::size_t GetCount() const noexcept { return m_items.GetSize(); }
    bool IsEmpty() const noexcept { return m_items.IsEmpty(); }

    T* operator[](std::size_t index) const { return m_items[index]; }
    T* GetAt(std::size_t index) const { return m_items[index]; }

    std::size_t Add(T* item)
    {
        std::unique_ptr<T> owner(item);
        const std::size_t index = m_items.Add(item);
        owner.release();
        return index;
    }
    void InsertAt(std::size_t index, T* item)
    {
        std::unique_ptr<T> owner(item);
        m_items.InsertAt(index, item);
        owner.release();
    }
    // Stores over an element, deleting the one it replaces.
    void SetAt(std::size_t index, T* item)
    {
        std::unique_ptr<T> owner(item);
        T*& slot = m_items[index];
        T* old = std::exchange(slot, owner.release());
        if (old != item)
            delete old;
    }
    void RemoveAt(std::size_t index, std::size_t count = 1)
    {
        if (count > m_items.GetSize() || index > m_items.GetSize() - count)
            TSL_INTERNAL_ERROR();
        // The slots are cleared before the objects go, so that a destructor
        // that looks at this array never meets a deleted object.
        for (std::size_t i = index; i < index + count; ++i)
            delete std::exchange(m_items[i], nullptr);
        m_items.RemoveAt(index, count);
    }
    // Takes an object out of the array without deleting it.
    T* Detach(std::size_t index)
    {
        T* item = m_items[index];
        m_items.RemoveAt(index);
        return item;
    }
    // Deletes every object, the last first.
    void RemoveAll() noexcept
    {
        CArray<T*> items(std::move(m_items));
        for (std::size_t i = items.GetSize(); i > 0; --i)
            delete items[i - 1];
    }

    T* const* GetData() const noexcept { return m_items.GetData(); }
    T* const* begin() const noexcept { return m_items.begin(); }
    T* const* end() const noexcept { return m_items.end(); }

private:
    CArray<T*> m_items;
};

} // namespace Tsl
