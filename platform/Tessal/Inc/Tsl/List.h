// Doubly linked list.
//
// CList<T> keeps its elements in nodes taken from a CBlockPool. Besides
// iteration, elements are reached through positions: a CPosition names one
// node of one list object and stays valid until that element is removed.
// The null position (CPosition{}) stands for "before the head" or "after the
// tail": GetNextPosition of the tail gives it, InsertBefore it adds at the
// head and InsertAfter it adds at the tail. Any other use of a null position,
// or of a position of another list object, is an internal error. Moving a
// list into another object leaves its positions behind.
#pragma once

#include "Tsl/BlockPool.h"
#include "Tsl/Object.h"

#include <concepts>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace Tsl {

template <class T> class CList {
    struct CNode {
        template <class... Args> explicit CNode(Args&&... args) : value(std::forward<Args>(args)...) {}
        CNode* prev = nullptr;
        CNode* next = nullptr;
        T value;
    };

public:
    class CPosition {
    public:
        CPosition() noexcept = default;
        bool IsNull() const noexcept { return m_node == nullptr; }
        explicit operator bool() const noexcept { return m_node != nullptr; }
        friend bool operator==(const CPosition& a, const CPosition& b) noexcept { return a.m_node == b.m_node; }

    private:
        friend class CList;
        CPosition(const CList* list, CNode* node) noexcept : m_list(node ? list : nullptr), m_node(node) {}

        const CList* m_list = nullptr;
        CNode* m_node = nullptr;
    };

    template <bool Const> class CIterator {
    public:
        using iterator_category = std::bidirectional_iterator_tag;
        using value_type = T;
        using difference_type = std::ptrdiff_t;
        using reference = std::conditional_t<Const, const T&, T&>;
        using pointer = std::conditional_t<Const, const T*, T*>;

        CIterator() noexcept = default;
        operator CIterator<true>() const noexcept requires(!Const) { return CIterator<true>(m_list, m_node); }

        // Stepping or dereferencing past either end is an internal error.
        reference operator*() const { return CheckedNode()->value; }
        pointer operator->() const { return &CheckedNode()->value; }
        CIterator& operator++()
        {
            m_node = CheckedNode()->next;
            return *this;
        }
        CIterator operator++(int)
        {
            CIterator before = *this;
            ++*this;
            return before;
        }
        CIterator& operator--()
        {
            CNode* previous = m_node ? m_node->prev : (m_list ? m_list->m_tail : nullptr);
            if (!previous)
                TSL_INTERNAL_ERROR();
            m_node = previous;
            return *this;
        }
        CIterator operator--(int)
        {
            CIterator before = *this;
            --*this;
            return before;
        }
        friend bool operator==(const CIterator& a, const CIterator& b) noexcept { return a.m_node == b.m_node; }

    private:
        friend class CList;
        friend class CIterator<!Const>;

        CIterator(const CList* list, CNode* node) noexcept : m_list(list), m_node(node) {}
        CNode* CheckedNode() const
        {
            if (!m_node)
                TSL_INTERNAL_ERROR();
            return m_node;
        }

        const CList* m_list = nullptr;
        CNode* m_node = nullptr;
    };

    using iterator = CIterator<false>;
    using const_iterator = CIterator<true>;

    CList() noexcept = default;
    CList(std::initializer_list<T> items)
    {
        for (const T& item : items)
            AddTail(item);
    }
    CList(const CList& other) : CList() { AppendCopiesOf(other); }
    CList(CList&& other) noexcept
        : m_head(std::exchange(other.m_head, nullptr)), m_tail(std::exchange(other.m_tail, nullptr)),
          m_count(std::exchange(other.m_count, 0)), m_pool(std::move(other.m_pool))
    {
    }
    CList& operator=(const CList& other)
    {
        if (this != &other) {
            RemoveAll();
            AppendCopiesOf(other);
        }
        return *this;
    }
    CList& operator=(CList&& other) noexcept
    {
        if (this != &other) {
            RemoveAll();
            m_head = std::exchange(other.m_head, nullptr);
            m_tail = std::exchange(other.m_tail, nullptr);
            m_count = std::exchange(other.m_count, 0);
            m_pool = std::move(other.m_pool);
        }
        return *this;
    }
    ~CList() { RemoveAll(); }

    std::size_t GetCount() const noexcept { return m_count; }
    bool IsEmpty() const noexcept { return m_count == 0; }

    // The first and last elements; on an empty list an internal error.
    T& GetHead() { return CheckedNode(m_head)->value; }
    const T& GetHead() const { return CheckedNode(m_head)->value; }
    T& GetTail() { return CheckedNode(m_tail)->value; }
    const T& GetTail() const { return CheckedNode(m_tail)->value; }

    CPosition AddHead(const T& value) { return Position(LinkBefore(m_head, MakeNode(value))); }
    CPosition AddHead(T&& value) { return Position(LinkBefore(m_head, MakeNode(std::move(value)))); }
    CPosition AddTail(const T& value) { return Position(LinkAfter(m_tail, MakeNode(value))); }
    CPosition AddTail(T&& value) { return Position(LinkAfter(m_tail, MakeNode(std::move(value)))); }

    // Takes the first or last element out; on an empty list an internal error.
    T RemoveHead() { return TakeOut(CheckedNode(m_head)); }
    T RemoveTail() { return TakeOut(CheckedNode(m_tail)); }

    // Removes every element, the first first.
    void RemoveAll() noexcept
    {
        // The list is emptied before any element is destroyed, so that a
        // destructor that looks at the list finds it consistent.
        CNode* node = std::exchange(m_head, nullptr);
        m_tail = nullptr;
        m_count = 0;
        CBlockPool<CNode> pool(std::move(m_pool));
        while (node)
            std::destroy_at(std::exchange(node, node->next));
    }

    CPosition GetHeadPosition() const noexcept { return Position(m_head); }
    CPosition GetTailPosition() const noexcept { return Position(m_tail); }
    // The position after or before; null past the tail or before the head.
    CPosition GetNextPosition(CPosition position) const { return Position(NodeAt(position)->next); }
    CPosition GetPrevPosition(CPosition position) const { return Position(NodeAt(position)->prev); }

    T& GetAt(CPosition position) { return NodeAt(position)->value; }
    const T& GetAt(CPosition position) const { return NodeAt(position)->value; }
    void SetAt(CPosition position, const T& value) { NodeAt(position)->value = value; }
    void SetAt(CPosition position, T&& value) { NodeAt(position)->value = std::move(value); }

    CPosition InsertBefore(CPosition position, const T& value) { return InsertBeforeValue(position, value); }
    CPosition InsertBefore(CPosition position, T&& value) { return InsertBeforeValue(position, std::move(value)); }
    CPosition InsertAfter(CPosition position, const T& value) { return InsertAfterValue(position, value); }
    CPosition InsertAfter(CPosition position, T&& value) { return InsertAfterValue(position, std::move(value)); }

    // Removes the element; its position becomes invalid.
    void RemoveAt(CPosition position) { DestroyNode(Unlink(NodeAt(position))); }

    // The first element equal to the value after `startAfter` (from the head
    // when null); null when there is none.
    CPosition Find(const T& value, CPosition startAfter = {}) const requires std::equality_comparable<T>
    {
        CNode* node = startAfter.IsNull() ? m_head : NodeAt(startAfter)->next;
        while (node && !(node->value == value))
            node = node->next;
        return Position(node);
    }

    iterator begin() noexcept { return iterator(this, m_head); }
    iterator end() noexcept { return iterator(this, nullptr); }
    const_iterator begin() const noexcept { return const_iterator(this, m_head); }
    const_iterator end() const noexcept { return const_iterator(this, nullptr); }

private:
    CPosition Position(CNode* node) const noexcept { return CPosition(this, node); }

    static CNode* CheckedNode(CNode* node)
    {
        if (!node)
            TSL_INTERNAL_ERROR();
        return node;
    }
    CNode* NodeAt(CPosition position) const
    {
        if (!position.m_node || position.m_list != this)
            TSL_INTERNAL_ERROR();
        return position.m_node;
    }

    template <class... Args> CNode* MakeNode(Args&&... args)
    {
        void* room = m_pool.Allocate();
        try {
            return ::new (room) CNode(std::forward<Args>(args)...);
        } catch (...) {
            m_pool.Free(room);
            throw;
        }
    }
    void DestroyNode(CNode* node) noexcept
    {
        std::destroy_at(node);
        m_pool.Free(node);
        if (m_count == 0)
            m_pool.ReleaseAll();
    }

    // Links the node before `next` (at the tail when null).
    CNode* LinkBefore(CNode* next, CNode* node) noexcept
    {
        CNode* prev = next ? next->prev : m_tail;
        node->prev = prev;
        node->next = next;
        (prev ? prev->next : m_head) = node;
        (next ? next->prev : m_tail) = node;
        ++m_count;
        return node;
    }
    // Links the node after `prev` (at the head when null).
    CNode* LinkAfter(CNode* prev, CNode* node) noexcept { return LinkBefore(prev ? prev->next : m_head, node); }

    CNode* Unlink(CNode* node) noexcept
    {
        (node->prev ? node->prev->next : m_head) = node->next;
        (node->next ? node->next->prev : m_tail) = node->prev;
        --m_count;
        return node;
    }

    // The node of a position, or null for the null position.
    CNode* NodeOrNull(CPosition position) const { return position.IsNull() ? nullptr : NodeAt(position); }

    // The position is checked before the node is made, so that a position
    // that is no good leaves nothing behind.
    template <class U> CPosition InsertBeforeValue(CPosition position, U&& value)
    {
        CNode* next = NodeOrNull(position);
        return Position(LinkBefore(next ? next : m_head, MakeNode(std::forward<U>(value))));
    }
    template <class U> CPosition InsertAfterValue(CPosition position, U&& value)
    {
        CNode* prev = NodeOrNull(position);
        return Position(LinkAfter(prev ? prev : m_tail, MakeNode(std::forward<U>(value))));
    }

    T TakeOut(CNode* node)
    {
        T value(std::move(node->value));
        DestroyNode(Unlink(node));
        return value;
    }

    void AppendCopiesOf(const CList& other)
    {
        for (CNode* node = other.m_head; node; node = node->next)
            AddTail(node->value);
    }

    CNode* m_head = nullptr;
    CNode* m_tail = nullptr;
    std::size_t m_count = 0;
    CBlockPool<CNode> m_pool;
};

} // namespace Tsl
