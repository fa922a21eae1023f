/*
 * Checks how a block pool grows, reuses nodes and gives memory back, with a counting manager
 * beneath it to show each request. The counter is declared before the pool, so it is still there
 * when the pool's destructor returns its blocks.
 */
#include "ContainerTestSupport.h"
#include "Tsl/BlockPool.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

struct CNode64 {
    unsigned char bytes[64];
};

TEST(CBlockPool, BlocksDoubleUpToOneMegabyte)
{
    ContainerTest::CCountingMemoryManager counter;
    Tsl::CBlockPool<CNode64> pool(counter);
    std::vector<std::size_t> blockNodes;
    std::set<void*> handedOut;
    constexpr std::size_t blocks = 13;
    // Runs until 13 blocks exist and each of their nodes is handed out. A pointer given twice
    // would leave the set smaller than the capacity, so a fourteenth block would appear and the
    // size list below would not match.
    while (pool.GetBlockCount() < blocks || handedOut.size() < pool.GetCapacity()) {
        const std::size_t before = pool.GetCapacity();
        handedOut.insert(pool.Allocate());
        if (pool.GetCapacity() != before) {
            blockNodes.push_back(pool.GetCapacity() - before);
            EXPECT_LE(counter.GetLastSize(), Tsl::BLOCK_POOL_MAX_BLOCK_BYTES);
        }
    }
    const std::size_t largest = Tsl::BLOCK_POOL_MAX_BLOCK_BYTES / sizeof(CNode64) - 1; // room for the header
    EXPECT_EQ(blockNodes,
              (std::vector<std::size_t>{16, 32, 64, 128, 256, 512, 1024, 2048, 4096, 8192, largest, largest, largest}));
    EXPECT_EQ(handedOut.size(), pool.GetCapacity()); // every node distinct

    pool.ReleaseAll();
    EXPECT_EQ(counter.GetLiveBlocks(), 0);
    EXPECT_EQ(pool.GetCapacity(), 0u);
}

TEST(CBlockPool, ReusesFreedNodesFirst)
{
    ContainerTest::CCountingMemoryManager counter;
    {
        Tsl::CBlockPool<CNode64> pool(counter);
        void* a = pool.Allocate();
        void* b = pool.Allocate();
        pool.Free(a);
        EXPECT_EQ(pool.Allocate(), a);
        EXPECT_NE(pool.Allocate(), b);
        EXPECT_EQ(counter.GetAllocations(), 1);

        // The move takes the single block along, so only the new pool returns it.
        Tsl::CBlockPool<CNode64> moved(std::move(pool));
        EXPECT_EQ(pool.GetBlockCount(), 0u);
        EXPECT_EQ(moved.GetBlockCount(), 1u);
    }
    EXPECT_EQ(counter.GetLiveBlocks(), 0);
}

} // namespace
