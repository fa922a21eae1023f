#include "Tsl/StackManager.h"

#include "Tsl/Exception.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Tsl {
namespace {

constexpr std::size_t ALIGNMENT = alignof(std::max_align_t);
// Room for a block's header (its link and capacity), keeping what follows aligned.
constexpr std::size_t BLOCK_HEADER_SIZE = (2 * sizeof(std::size_t) + ALIGNMENT - 1) & ~(ALIGNMENT - 1);

// Rounds up to the alignment; false when that overflows.
bool AlignUp(std::size_t size, std::size_t& aligned) noexcept
{
    if (size > SIZE_MAX - (ALIGNMENT - 1))
        return false;
    aligned = (size + ALIGNMENT - 1) & ~(ALIGNMENT - 1);
    return true;
}

} // namespace

CStackManager::CStackManager(std::size_t blockSize, IMemoryManager* parent)
    : m_parent(parent ? *parent : RuntimeHeap()), m_blockSize(blockSize)
{
    if (blockSize == 0 || !AlignUp(blockSize, m_blockSize))
        TSL_INTERNAL_ERROR();
}

CStackManager::~CStackManager()
{
    Reset();
    m_parent.Free(m_first);
}

CStackManager::CBlock* CStackManager::NewBlock(std::size_t capacity)
{
    static_assert(sizeof(CBlock) <= BLOCK_HEADER_SIZE);
    if (capacity > SIZE_MAX - BLOCK_HEADER_SIZE)
        ThrowMemoryException();
    auto* block = static_cast<CBlock*>(m_parent.Allocate(BLOCK_HEADER_SIZE + capacity));
    block->next = nullptr;
    block->capacity = capacity;
    return block;
}

void* CStackManager::Allocate(std::size_t size)
{
    std::size_t aligned;
    if (!AlignUp(size ? size : 1, aligned))
        ThrowMemoryException();
    if (!m_current || m_current->capacity - m_used < aligned) {
        // The blocks after the current one were all given back by Reset, so
        // a new block always goes to the end of the chain.
        CBlock* block = NewBlock(aligned > m_blockSize ? aligned : m_blockSize);
        if (m_current)
            m_current->next = block;
        else
            m_first = block;
        m_current = block;
        m_used = 0;
    }
    void* memory = reinterpret_cast<unsigned char*>(m_current) + BLOCK_HEADER_SIZE + m_used;
    m_used += aligned;
    m_allocated += aligned;
    return memory;
}

void CStackManager::Reset() noexcept
{
    if (m_first) {
        CBlock* block = m_first->next;
        while (block) {
            CBlock* next = block->next;
            m_parent.Free(block);
            block = next;
        }
        m_first->next = nullptr;
    }
    m_current = m_first;
    m_used = 0;
    m_allocated = 0;
}

} // namespace Tsl
