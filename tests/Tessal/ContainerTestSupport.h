// Helpers shared by the container tests.
#pragma once

#include "../Support/ErrorTestSupport.h"
#include "Tsl/Exception.h"
#include "Tsl/MemoryManager.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <utility>

namespace ContainerTest {

using ErrorTest::ExpectInternalError;

template <class F> void ExpectMemoryError(F&& f)
{
    ErrorTest::ExpectError<Tsl::CMemoryException>(std::forward<F>(f));
}

// A manager over the runtime heap that counts what passes through it.
class CCountingMemoryManager : public Tsl::IMemoryManager {
public:
    void* Allocate(std::size_t size) override
    {
        ++m_allocations;
        ++m_live;
        m_lastSize = size;
        return Tsl::RuntimeHeap().Allocate(size);
    }
    void Free(void* memory) noexcept override
    {
        if (memory)
            --m_live;
        Tsl::RuntimeHeap().Free(memory);
    }

    int GetAllocations() const { return m_allocations; }
    int GetLiveBlocks() const { return m_live; }
    std::size_t GetLastSize() const { return m_lastSize; }

private:
    int m_allocations = 0;
    int m_live = 0;
    std::size_t m_lastSize = 0;
};

// An element that counts the live instances of its kind.
class CLive {
public:
    explicit CLive(int value = 0) : m_value(value) { ++s_live; }
    CLive(const CLive& other) : m_value(other.m_value) { ++s_live; }
    CLive& operator=(const CLive&) = default;
    ~CLive() { --s_live; }

    int GetValue() const { return m_value; }
    friend bool operator==(const CLive& a, const CLive& b) { return a.m_value == b.m_value; }

    static inline int s_live = 0;

private:
    int m_value;
};

} // namespace ContainerTest
