#include "Tsl/MemoryManager.h"

#include "Tsl/Exception.h"

#include <cstdlib>

namespace Tsl {
namespace {

class CRuntimeHeap final : public IMemoryManager {
public:
    void* Allocate(std::size_t size) override
    {
        // malloc aligns to max_align_t; a zero size still gets a block of its own.
        void* memory = std::malloc(size ? size : 1);
        if (!memory)
            ThrowMemoryException();
        return memory;
    }
    void Free(void* memory) noexcept override { std::free(memory); }
};

thread_local IMemoryManager* t_current = nullptr;

} // namespace

IMemoryManager::~IMemoryManager() = default;

IMemoryManager& RuntimeHeap() noexcept
{
    // Never destroyed, so that memory may be freed during static destruction.
    static CRuntimeHeap* heap = new CRuntimeHeap();
    return *heap;
}

IMemoryManager& GetCurrentMemoryManager() noexcept
{
    return t_current ? *t_current : RuntimeHeap();
}

CMemoryManagerSwitcher::CMemoryManagerSwitcher(IMemoryManager& manager) noexcept : m_previous(t_current)
{
    t_current = &manager;
}

CMemoryManagerSwitcher::~CMemoryManagerSwitcher()
{
    t_current = m_previous;
}

} // namespace Tsl
