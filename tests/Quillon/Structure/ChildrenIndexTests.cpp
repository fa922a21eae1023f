// The index of a children array: built from the targets of its entries in
// one pass, it answers as the entries stand, through insertions and
// removals anywhere, beside a plain list of the same entries.
#include "Structure/ChildrenIndex.h"

#include <algorithm>
#include <cstdint>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using HighlevelContent::CChildrenIndex;

// Every position's target, the first position of each target, and the
// positions of each ID, as the list has them.
void ExpectAsList(const CChildrenIndex& index, const std::vector<std::int64_t>& list,
                  const std::vector<std::string>& ids)
{
    ASSERT_EQ(index.GetSize(), static_cast<std::int32_t>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(index.TargetAt(static_cast<std::int32_t>(i)), list[i]) << "position " << i;
        if (!list[i])
            continue;
        const auto first = std::find(list.begin(), list.end(), list[i]) - list.begin();
        EXPECT_EQ(index.FirstOf(list[i]), first) << "target " << list[i];
    }
    EXPECT_EQ(index.FirstOf(-5), -1);
    if (!index.HasIds())
        return;
    for (const std::string& id : {std::string("a"), std::string("b"), std::string("zz")}) {
        std::vector<std::int32_t> expected;
        for (std::size_t i = 0; i < ids.size(); ++i)
            if (ids[i] == id)
                expected.push_back(static_cast<std::int32_t>(i));
        EXPECT_EQ(index.WithId(id), expected) << "ID " << id;
    }
}

} // namespace

TEST(ChildrenIndex, AnswersAsTheEntriesStandThroughEditsAnywhere)
{
    for (int size : {0, 1, 2, 3, 31, 32, 33, 500}) {
        SCOPED_TRACE(size);
        // Targets with repeats and entries that refer to none.
        std::vector<std::int64_t> list;
        std::vector<std::string> ids;
        for (int i = 0; i < size; ++i) {
            list.push_back(i % 7 == 3 ? 0 : 100 + (i % 50));
            ids.push_back(i % 3 == 0 ? "a" : i % 3 == 1 ? "b" : "");
        }
        CChildrenIndex index(list);
        ExpectAsList(index, list, ids);
        index.ReadIds([&](std::int32_t at, std::string& id) {
            id = ids[static_cast<std::size_t>(at)];
            return !id.empty();
        });
        ExpectAsList(index, list, ids);
        // Insertions at the front, the middle and the end, removals there,
        // and an ID changed.
        std::uint32_t seed = 7;
        for (int step = 0; step < 60; ++step) {
            seed = seed * 1103515245u + 12345u;
            const auto count = static_cast<std::int32_t>(list.size());
            const std::int32_t at = count ? static_cast<std::int32_t>(seed % static_cast<std::uint32_t>(count + 1)) : 0;
            if (step % 3 != 2 || !count) {
                const std::int64_t target = 1000 + step;
                const std::string id = step % 2 ? "zz" : "a";
                index.Inserted(at, target, &id);
                list.insert(list.begin() + at, target);
                ids.insert(ids.begin() + at, id);
            } else {
                const std::int32_t gone = at == count ? count - 1 : at;
                index.Removed(gone);
                list.erase(list.begin() + gone);
                ids.erase(ids.begin() + gone);
            }
            if (!list.empty() && list[0]) {
                index.IdChanged(list[0], "b");
                for (std::size_t i = 0; i < list.size(); ++i)
                    if (list[i] == list[0])
                        ids[i] = "b";
            }
        }
        ExpectAsList(index, list, ids);
    }
}

// The entries the reader says are still as the file holds them are left
// unread: an ID is looked for among the others (those read, inserted with
// their ID or told of a new one) until the rest are read, each once, and
// an entry whose ID was told is not read again.
TEST(ChildrenIndex, EntriesLeftUnreadAreReadOnlyWhenAsked)
{
    const std::vector<std::int64_t> list = {100, 101, 102, 103, 104, 105};
    std::vector<std::string> ids = {"a", "b", "a", "b", "a", "c"};
    CChildrenIndex index(list);
    // Entry 3's ID changed before any is read: it is read with the others.
    index.IdChanged(103, "a");
    ids[3] = "a";
    std::vector<std::int32_t> read;
    const auto idOf = [&](std::int32_t at, std::string& id) {
        read.push_back(at);
        id = ids[static_cast<std::size_t>(at)];
        return true;
    };
    index.ReadIds(idOf, [](std::int32_t at) { return at % 2 == 0; });
    EXPECT_EQ(read, (std::vector<std::int32_t>{1, 3, 5}));
    EXPECT_TRUE(index.HasUnknownIds());
    EXPECT_EQ(index.WithId("a"), (std::vector<std::int32_t>{3}));
    // Entry 0's ID told after the read is known without a read.
    index.IdChanged(100, "d");
    ids[0] = "d";
    EXPECT_EQ(index.WithId("d"), (std::vector<std::int32_t>{0}));
    // An entry inserted with its ID is known; one removed unread is gone.
    const std::string inserted = "a";
    index.Inserted(0, 99, &inserted);
    ids.insert(ids.begin(), inserted);
    index.Removed(5);
    ids.erase(ids.begin() + 5);
    EXPECT_EQ(index.WithId("a"), (std::vector<std::int32_t>{0, 4}));
    read.clear();
    EXPECT_EQ(index.ReadUnknownIds(idOf), 1);
    EXPECT_EQ(read, (std::vector<std::int32_t>{3}));
    EXPECT_FALSE(index.HasUnknownIds());
    EXPECT_EQ(index.WithId("a"), (std::vector<std::int32_t>{0, 3, 4}));
    EXPECT_EQ(index.WithId("d"), (std::vector<std::int32_t>{1}));
    EXPECT_EQ(index.ReadUnknownIds(idOf), 0);
    EXPECT_EQ(read.size(), 1u);
}

// Many targets, some whose numbers share their low bits, removed in a
// scattered order and inserted again, with marks read and changed: each
// target, ID and mark is found where the list has it, and none that is gone.
TEST(ChildrenIndex, ManyKeysRemovedAndAddedInAnyOrderAreFoundAsTheListHasThem)
{
    std::vector<std::int64_t> list;
    for (int i = 0; i < 3000; ++i)
        list.push_back(i % 4 == 0 ? (static_cast<std::int64_t>(i) + 1) << 20 : 7919 * (i + 1));
    std::vector<std::string> ids(list.size(), "");
    CChildrenIndex index(list);
    index.ReadIds([](std::int32_t, std::string&) { return false; });
    std::vector<std::uint64_t> marks;
    for (std::size_t i = 0; i < list.size(); ++i)
        marks.push_back(i % 5 == 0 ? 0 : 1 + i % 40);
    index.ReadMarks([&](std::int32_t at) { return marks[static_cast<std::size_t>(at)]; });
    std::vector<std::int64_t> gone;
    std::uint32_t seed = 11;
    for (int step = 0; step < 2500; ++step) {
        seed = seed * 1103515245u + 12345u;
        const auto at = static_cast<std::int32_t>((seed >> 4) % static_cast<std::uint32_t>(list.size()));
        if (step % 5 == 4) {
            // One removed before comes back, with an ID and a mark.
            const std::int64_t target = gone.back();
            gone.pop_back();
            const std::string id = step % 2 ? "a" : "b";
            index.Inserted(at, target, &id, 7);
            list.insert(list.begin() + at, target);
            ids.insert(ids.begin() + at, id);
            marks.insert(marks.begin() + at, 7);
            continue;
        }
        gone.push_back(list[static_cast<std::size_t>(at)]);
        index.Removed(at);
        list.erase(list.begin() + at);
        ids.erase(ids.begin() + at);
        marks.erase(marks.begin() + at);
        if (step % 7 == 0 && !list.empty()) {
            const auto changed = static_cast<std::size_t>(at) % list.size();
            index.MarkChanged(static_cast<std::int32_t>(changed), 41);
            marks[changed] = 41;
        }
    }
    ExpectAsList(index, list, ids);
    for (const std::int64_t target : gone) {
        if (std::find(list.begin(), list.end(), target) == list.end()) {
            EXPECT_EQ(index.FirstOf(target), -1) << "target " << target;
        }
    }
    for (std::uint64_t mark : {std::uint64_t{1}, std::uint64_t{7}, std::uint64_t{39}, std::uint64_t{41}}) {
        std::vector<std::int32_t> expected;
        for (std::size_t i = 0; i < marks.size(); ++i)
            if (marks[i] == mark)
                expected.push_back(static_cast<std::int32_t>(i));
        std::vector<std::int32_t> found;
        index.AddWithMark(mark, found);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected) << "mark " << mark;
    }
}
