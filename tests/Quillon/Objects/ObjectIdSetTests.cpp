// The set of unique ids as bits: membership, counts and ascending iteration,
// beside a std::set given the same operations.
#include "Objects/ObjectIdSet.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <random>
#include <set>
#include <vector>

namespace {

using Quillon::CObjectIdSet;

// Keeps the order in which ForEach visits the ids, so a comparison with a std::set's contents
// checks ascending order as well as membership.
std::vector<std::int64_t> Listed(const CObjectIdSet& ids)
{
    std::vector<std::int64_t> listed;
    ids.ForEach([&](std::int64_t id) { listed.push_back(id); });
    return listed;
}

TEST(ObjectIdSet, AddContainsAndRemoveAnswerAsASetDoes)
{
    // Ids around page edges, far apart (blocks of 2^31 ids lie between the
    // ids of two documents), negative and the extremes.
    const std::vector<std::int64_t> ids = {0,           1,           4095,       4096,       4097,      8191,
                                           -1,          -4096,       -4097,      1LL << 31,  (1LL << 31) + 5,
                                           1LL << 40,   INT64_MAX,   INT64_MIN,  123456789};
    CObjectIdSet set;
    std::set<std::int64_t> expected;
    for (const std::int64_t id : ids) {
        // Add answers true when the id is new and false when it is already there; the repeated
        // call must not raise the count checked below.
        EXPECT_TRUE(set.Add(id)) << id;
        EXPECT_FALSE(set.Add(id)) << id;
        expected.insert(id);
    }
    EXPECT_EQ(set.GetCount(), expected.size());
    for (const std::int64_t id : ids)
        EXPECT_TRUE(set.Contains(id)) << id;
    // Most of these sit next to an id that was added, such as 4094 beside 4095 or 2^31 + 1 between
    // 2^31 and 2^31 + 5. 12288 is 3 * 4096, further up than the small ids.
    for (const std::int64_t absent : {std::int64_t{2}, std::int64_t{4094}, std::int64_t{12288}, std::int64_t{-2},
                                      (std::int64_t{1} << 31) + 1, INT64_MAX - 1})
        EXPECT_FALSE(set.Contains(absent)) << absent;
    EXPECT_EQ(Listed(set), std::vector<std::int64_t>(expected.begin(), expected.end()));

    EXPECT_TRUE(set.Remove(4096));
    EXPECT_FALSE(set.Remove(4096));
    EXPECT_FALSE(set.Remove(99));
    EXPECT_FALSE(set.Contains(4096));
    EXPECT_EQ(set.GetCount(), expected.size() - 1);

    set.RemoveAll();
    EXPECT_TRUE(set.IsEmpty());
    EXPECT_FALSE(set.Contains(1));
    EXPECT_TRUE(Listed(set).empty());
    // True shows that the id added before RemoveAll has really been forgotten.
    EXPECT_TRUE(set.Add(1));
}

TEST(ObjectIdSet, ARandomRunMatchesASet)
{
    // The fixed seed starts each run from the same state. The bounds are inclusive, so ids come
    // from 100001 values, close enough together for repeated adds and for removals that hit.
    std::mt19937_64 random(25);
    std::uniform_int_distribution<std::int64_t> near(1000000, 1100000);
    CObjectIdSet set;
    std::set<std::int64_t> expected;
    for (int step = 0; step < 50000; ++step) {
        const std::int64_t id = near(random);
        // Two adds to each removal, so the set grows while both kinds of call are mixed.
        switch (step % 3) {
        case 0:
        case 1:
            EXPECT_EQ(set.Add(id), expected.insert(id).second);
            break;
        default:
            EXPECT_EQ(set.Remove(id), expected.erase(id) == 1);
            break;
        }
        // Stops at the first step where the two sets differ, instead of reporting up to 50000
        // failures that follow from it.
        ASSERT_EQ(set.Contains(id), expected.count(id) == 1);
    }
    EXPECT_EQ(set.GetCount(), expected.size());
    EXPECT_EQ(Listed(set), std::vector<std::int64_t>(expected.begin(), expected.end()));
}

} // namespace
