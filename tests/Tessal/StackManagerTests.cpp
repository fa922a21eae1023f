/*
 * Tests an arena that hands out memory from blocks taken from a parent manager, the per-thread
 * choice of the current memory manager, and a call-once flag. CCountingHeap stands as the parent
 * and forwards to the runtime heap while counting, so the tests can tell how many blocks the arena
 * holds at each moment. The arena frees no single pieces here; memory goes back on Reset or when
 * the arena is destroyed.
 */
#include "Tsl/Exception.h"
#include "Tsl/MemoryManager.h"
#include "Tsl/Once.h"
#include "Tsl/StackManager.h"

#include <atomic>
#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace {

constexpr std::size_t BLOCK = 1024;

// Counts the blocks an arena takes from its parent.
class CCountingHeap : public Tsl::IMemoryManager {
public:
    void* Allocate(std::size_t size) override
    {
        ++allocations;
        return Tsl::RuntimeHeap().Allocate(size);
    }
    void Free(void* memory) noexcept override
    {
        // Freeing null releases no block; counting it would make Live too low.
        if (memory)
            ++frees;
        Tsl::RuntimeHeap().Free(memory);
    }
    int Live() const { return allocations - frees; }
    int allocations = 0;
    int frees = 0;
};

TEST(StackManager, HandsOutAlignedDisjointMemory)
{
    Tsl::CStackManager arena(BLOCK);
    // Sizes around the alignment and the block size, plus zero and one far above a block. The 8 at
    // the end checks that small pieces still work after a large one.
    const std::size_t sizes[] = {1, 0, 3, 16, 17, 100, BLOCK - 1, BLOCK, 5 * BLOCK, 8};
    struct CPiece {
        unsigned char* memory;
        std::size_t size;
    };
    std::vector<CPiece> pieces;
    std::size_t expected = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t size : sizes) {
            auto* memory = static_cast<unsigned char*>(arena.Allocate(size));
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(memory) % alignof(std::max_align_t), 0u) << size;
            // The mark is the piece's index; with 30 pieces it fits in a byte without repeating.
            std::memset(memory, static_cast<int>(pieces.size()), size);
            pieces.push_back({memory, size});
            // Zero counts as one byte, then the size is rounded up to the alignment. With an
            // alignment of 16, 0 and 1 add 16, and 17 adds 32.
            std::size_t rounded = (size ? size : 1) + alignof(std::max_align_t) - 1;
            expected += rounded - rounded % alignof(std::max_align_t);
        }
    }
    EXPECT_EQ(arena.AllocatedSize(), expected);
    // Every piece still holds its own mark: nothing overlapped.
    for (std::size_t i = 0; i < pieces.size(); ++i)
        for (std::size_t b = 0; b < pieces[i].size; ++b)
            ASSERT_EQ(pieces[i].memory[b], static_cast<unsigned char>(i)) << "piece " << i;
}

TEST(StackManager, ResetKeepsOnlyTheFirstBlock)
{
    CCountingHeap parent;
    {
        Tsl::CStackManager arena(BLOCK, &parent);
        // No block is taken until the first allocation.
        EXPECT_EQ(parent.allocations, 0);
        void* first = arena.Allocate(BLOCK / 2);
        arena.Allocate(BLOCK / 2);
        arena.Allocate(BLOCK / 2);
        arena.Allocate(3 * BLOCK);
        // Two halves fill the first block exactly, the third half opens a second, and the large
        // request gets one of its own.
        EXPECT_EQ(parent.Live(), 3);

        arena.Reset();
        EXPECT_EQ(arena.AllocatedSize(), 0u);
        EXPECT_EQ(parent.Live(), 1);
        // The same address shows that the kept block is the first one, and that it is used again
        // from its start.
        EXPECT_EQ(arena.Allocate(BLOCK / 2), first);
        arena.Allocate(BLOCK / 2);
        EXPECT_EQ(parent.Live(), 1);
        arena.Allocate(1);
        // The two halves filled the kept block to the last byte, so even one more byte needs a new
        // block.
        EXPECT_EQ(parent.Live(), 2);
    }
    // The parent is declared outside the scope because the arena returns its blocks on
    // destruction.
    EXPECT_EQ(parent.Live(), 0);
}

TEST(StackManager, SizeThatCannotBeMetRaisesTheMemoryError)
{
    Tsl::CStackManager arena(BLOCK);
    try {
        // Rounding this size up to the alignment would wrap round to a tiny number, so the arena
        // must notice it before adding.
        arena.Allocate(SIZE_MAX - 2);
        FAIL() << "no error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_NE(dynamic_cast<Tsl::CMemoryException*>(e), nullptr);
    }
}

TEST(MemoryManagerSwitcher, NestsAndRestoresPerThread)
{
    Tsl::IMemoryManager* heap = &Tsl::RuntimeHeap();
    EXPECT_EQ(&Tsl::GetCurrentMemoryManager(), heap);
    Tsl::CStackManager outer(BLOCK);
    Tsl::CStackManager inner(BLOCK);
    {
        Tsl::CMemoryManagerSwitcher first(outer);
        EXPECT_EQ(&Tsl::GetCurrentMemoryManager(), &outer);
        {
            Tsl::CMemoryManagerSwitcher second(inner);
            EXPECT_EQ(&Tsl::GetCurrentMemoryManager(), &inner);
            Tsl::IMemoryManager* seen = nullptr;
            // The new thread sees the runtime heap although two switchers are active on this one.
            // Joining before the read makes it safe to look at seen.
            std::thread([&] { seen = &Tsl::GetCurrentMemoryManager(); }).join();
            EXPECT_EQ(seen, heap);
        }
        EXPECT_EQ(&Tsl::GetCurrentMemoryManager(), &outer);
    }
    EXPECT_EQ(&Tsl::GetCurrentMemoryManager(), heap);
}

TEST(CallOnce, RunsOnceAcrossThreadsAndRetriesAfterAnError)
{
    Tsl::COnceFlag flag;
    std::atomic<int> runs{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&] { Tsl::CallOnce(flag, [&] { ++runs; }); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(runs, 1);

    Tsl::COnceFlag failing;
    int attempts = 0;
    auto init = [&] {
        // The throw leaves the flag unset, so the second call runs init again and succeeds, and
        // the third skips it: two attempts for three calls.
        if (++attempts == 1)
            throw 1;
    };
    EXPECT_THROW(Tsl::CallOnce(failing, init), int);
    Tsl::CallOnce(failing, init);
    Tsl::CallOnce(failing, init);
    EXPECT_EQ(attempts, 2);
}

} // namespace
