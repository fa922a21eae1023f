// The set of dictionary ids the ID pass keeps in one block: each id is held
// once, ids that spread over many slots and ids that share the low bits are
// told apart, the block grows as ids come and stays when emptied, and the
// smallest id (the block's mark of an empty slot) is held as any other.
#include "Structure/IdSet.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <set>
#include <vector>

namespace HC = HighlevelContent;

TEST(IdSet, HoldsEachIdOnceAndTellsTheOthersApart)
{
    const std::int64_t smallest = std::numeric_limits<std::int64_t>::min();
    const std::vector<std::vector<std::int64_t>> cases = {
        {},
        {0},
        {-1, 0, 1},
        {smallest, smallest + 1, std::numeric_limits<std::int64_t>::max()},
        // Ids with the same low bits.
        {1 << 20, 2 << 20, 3 << 20, 4 << 20},
    };
    for (const std::vector<std::int64_t>& ids : cases) {
        HC::CIdSet set;
        for (std::int64_t id : ids) {
            EXPECT_FALSE(set.Contains(id)) << id;
            EXPECT_TRUE(set.Insert(id)) << id;
            EXPECT_FALSE(set.Insert(id)) << id;
            EXPECT_TRUE(set.Contains(id)) << id;
        }
        EXPECT_EQ(set.Size(), ids.size());
        EXPECT_FALSE(set.Contains(12345));
    }
}

TEST(IdSet, GrowsAsIdsComeAndIsEmptiedForTheNextUse)
{
    HC::CIdSet set;
    set.Reserve(8);
    std::set<std::int64_t> expected;
    for (std::int64_t i = 0; i < 5000; ++i) {
        const std::int64_t id = (i * 7919) % 100003;
        EXPECT_EQ(set.Insert(id), expected.insert(id).second) << id;
    }
    EXPECT_EQ(set.Size(), expected.size());
    for (std::int64_t id = 0; id < 100003; id += 13)
        EXPECT_EQ(set.Contains(id), expected.count(id) == 1) << id;
    set.Clear();
    EXPECT_EQ(set.Size(), 0U);
    for (std::int64_t id : expected)
        EXPECT_FALSE(set.Contains(id)) << id;
    EXPECT_TRUE(set.Insert(7));
    EXPECT_TRUE(set.Contains(7));
    EXPECT_EQ(set.Size(), 1U);
}
