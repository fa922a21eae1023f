/*
 * Checks a bit set that stores its bits in pages and keeps a page only while some bit in it is
 * set. Memory use is watched through a counting memory manager made current for the test, and
 * contents are read back through SetBits. The remaining tests cover copying, moving, equality
 * across page sizes, and indexes or page sizes that are refused.
 */
#include "ContainerTestSupport.h"
#include "Tsl/PagedBitSet.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ContainerTest::CCountingMemoryManager;
using ContainerTest::ExpectInternalError;

constexpr std::uint32_t CID_COUNT = 65536;

std::vector<std::uint32_t> SetBits(const Tsl::CPagedBitSet& set)
{
    std::vector<std::uint32_t> bits;
    // Bits are kept in the order visited, so comparing with a sorted list also tests that the
    // visit is ascending.
    set.ForEachSet([&](std::uint32_t index) { bits.push_back(index); });
    return bits;
}

TEST(CPagedBitSet, PagesExistOnlyWhileTheyHoldASetBit)
{
    CCountingMemoryManager counter;
    // Must come before the set is built, and the set is destroyed before it, so that the pages are
    // taken from and returned to the counter.
    Tsl::CMemoryManagerSwitcher switcher(counter);
    Tsl::CPagedBitSet set(CID_COUNT);
    EXPECT_EQ(set.GetPageCount(), 0u);
    EXPECT_EQ(counter.GetAllocations(), 0);

    struct CStep {
        bool set;
        std::uint32_t index;
        std::uint32_t pages;
    };
    // With 256-bit pages, 0 and 255 share the first page, 256 opens the second and 65535 the last.
    // Clearing 0 keeps its page because of 255. Clearing 256 again, or 1000 on a page that does
    // not exist, changes nothing.
    const CStep steps[] = {
        {true, 0, 1},    {true, 255, 1},   {true, 256, 2},  {true, 65535, 3}, {false, 0, 3},     {false, 256, 2},
        {false, 256, 2}, {false, 1000, 2}, {false, 255, 1}, {true, 65534, 1}, {false, 65535, 1}, {false, 65534, 0},
    };
    for (const CStep& step : steps) {
        if (step.set)
            set.Set(step.index);
        else
            set.Clear(step.index);
        EXPECT_EQ(set.Test(step.index), step.set) << step.index;
        EXPECT_EQ(set.GetPageCount(), step.pages) << (step.set ? "set " : "clear ") << step.index;
    }
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_EQ(counter.GetLiveBlocks(), 0); // no page and no page table

    set.Set(100);
    // The page has to be the last allocation, so Set must obtain the page table before it.
    EXPECT_EQ(counter.GetLastSize(), Tsl::CPagedBitSet::DEFAULT_PAGE_BITS / 8); // a 32-byte page
}

TEST(CPagedBitSet, EnumeratesCopiesAndCompares)
{
    Tsl::CPagedBitSet set(1000, 128);
    const std::vector<std::uint32_t> bits{0, 63, 64, 127, 128, 500, 999};
    for (std::uint32_t bit : bits)
        set.Set(bit);
    EXPECT_EQ(SetBits(set), bits);
    EXPECT_EQ(set.CountSet(), bits.size());

    Tsl::CPagedBitSet copy(set);
    EXPECT_EQ(copy, set);
    copy.Clear(500);
    EXPECT_NE(copy, set);
    // With 128-bit pages, 500 is alone on the page for 384 to 511, so clearing it drops exactly
    // one page.
    EXPECT_EQ(copy.GetPageCount(), set.GetPageCount() - 1);

    // Equality is of the bits, whatever the page size.
    Tsl::CPagedBitSet other(1000, 64);
    for (std::uint32_t bit : bits)
        other.Set(bit);
    EXPECT_EQ(other, set);
    EXPECT_NE(other, Tsl::CPagedBitSet(1001, 64));

    Tsl::CPagedBitSet moved(std::move(copy));
    EXPECT_TRUE(copy.IsEmpty());
    // A moved-from set loses its bits but keeps its size, and can be assigned to again.
    EXPECT_EQ(copy.GetBitCount(), 1000u);
    copy = moved;
    EXPECT_EQ(copy, moved);
    moved.ClearAll();
    EXPECT_TRUE(SetBits(moved).empty());
}

TEST(CPagedBitSet, IndexOutOfRangeIsAnInternalError)
{
    Tsl::CPagedBitSet set(CID_COUNT);
    ExpectInternalError([&] { set.Set(CID_COUNT); });
    ExpectInternalError([&] { set.Clear(CID_COUNT); });
    ExpectInternalError([&] { (void)set.Test(UINT32_MAX); });
    Tsl::CPagedBitSet none(0);
    ExpectInternalError([&] { none.Set(0); });
    ExpectInternalError([] { Tsl::CPagedBitSet badPages(64, 100); });
    ExpectInternalError([] { Tsl::CPagedBitSet noPages(64, 0); });
    EXPECT_EQ(set.GetPageCount(), 0u);

    // The last page may be partly outside the set.
    Tsl::CPagedBitSet odd(300);
    // The second page spans 256 to 511, although the set ends at 299.
    odd.Set(299);
    EXPECT_EQ(SetBits(odd), (std::vector<std::uint32_t>{299}));
}

} // namespace
