/*
 * Tests the linked list: edits at both ends and at positions, positions that outlast other edits,
 * refusal of misuse, and ownership of elements and memory. The edit cases read each result
 * forwards through iterators and backwards through positions, so a wrong link in either direction
 * shows up. Element and block counters show that nothing stays behind.
 */
#include "ContainerTestSupport.h"
#include "Tsl/List.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using ContainerTest::CCountingMemoryManager;
using ContainerTest::CLive;
using ContainerTest::ExpectInternalError;

std::vector<int> Items(const Tsl::CList<int>& list)
{
    return std::vector<int>(list.begin(), list.end());
}

// Walks from the tail until the previous position is null, which also ends the loop at once for an
// empty list. It uses the backward links that Items does not touch.
std::vector<int> ItemsBackwards(const Tsl::CList<int>& list)
{
    std::vector<int> items;
    for (auto position = list.GetTailPosition(); position; position = list.GetPrevPosition(position))
        items.push_back(list.GetAt(position));
    return items;
}

TEST(CList, EditsAtTheEndsAndAtPositions)
{
    struct CCase {
        const char* name;
        // A plain function pointer is enough because the edits capture nothing; they work only on
        // the list passed in.
        void (*edit)(Tsl::CList<int>&);
        std::vector<int> expected;
    };
    const CCase cases[] = {
        {"add at the head", [](Tsl::CList<int>& l) { l.AddHead(0); }, {0, 1, 2, 3}},
        {"add at the tail", [](Tsl::CList<int>& l) { l.AddTail(4); }, {1, 2, 3, 4}},
        {"insert before the head", [](Tsl::CList<int>& l) { l.InsertBefore(l.GetHeadPosition(), 0); }, {0, 1, 2, 3}},
        {"insert after the tail", [](Tsl::CList<int>& l) { l.InsertAfter(l.GetTailPosition(), 4); }, {1, 2, 3, 4}},
        {"insert in the middle", [](Tsl::CList<int>& l) { l.InsertAfter(l.GetHeadPosition(), 9); }, {1, 9, 2, 3}},
        {"insert before null adds at the head", [](Tsl::CList<int>& l) { l.InsertBefore({}, 0); }, {0, 1, 2, 3}},
        {"insert after null adds at the tail", [](Tsl::CList<int>& l) { l.InsertAfter({}, 4); }, {1, 2, 3, 4}},
        {"remove the middle", [](Tsl::CList<int>& l) { l.RemoveAt(l.GetNextPosition(l.GetHeadPosition())); }, {1, 3}},
        {"remove the head", [](Tsl::CList<int>& l) { EXPECT_EQ(l.RemoveHead(), 1); }, {2, 3}},
        {"remove the tail", [](Tsl::CList<int>& l) { EXPECT_EQ(l.RemoveTail(), 3); }, {1, 2}},
        {"set", [](Tsl::CList<int>& l) { l.SetAt(l.GetTailPosition(), 7); }, {1, 2, 7}},
        {"remove all but one",
         [](Tsl::CList<int>& l) {
             l.RemoveHead();
             l.RemoveTail();
         },
         {2}},
        {"remove all", [](Tsl::CList<int>& l) { l.RemoveAll(); }, {}},
    };
    for (const CCase& c : cases) {
        // A new list for each case, so the cases do not depend on their order.
        Tsl::CList<int> list{1, 2, 3};
        c.edit(list);
        EXPECT_EQ(Items(list), c.expected) << c.name;
        EXPECT_EQ(list.GetCount(), c.expected.size()) << c.name;
        EXPECT_EQ(ItemsBackwards(list), std::vector<int>(c.expected.rbegin(), c.expected.rend())) << c.name;
        // An empty list has no head or tail to ask for: GetHead and GetTail would raise an
        // internal error, and front and back of an empty vector are undefined.
        if (!c.expected.empty()) {
            EXPECT_EQ(list.GetHead(), c.expected.front()) << c.name;
            EXPECT_EQ(list.GetTail(), c.expected.back()) << c.name;
        }
    }
}

TEST(CList, PositionsStayValidWhileOtherElementsChange)
{
    Tsl::CList<std::string> list;
    // This position is kept while both neighbours change: the head is removed and another element
    // put in its place. The list ends as before, middle, tail, and the position still leads to its
    // element.
    const auto middle = list.AddTail("middle");
    list.AddHead("head");
    list.AddTail("tail");
    list.RemoveHead();
    list.InsertBefore(middle, "before");
    EXPECT_EQ(list.GetAt(middle), "middle");
    EXPECT_EQ(list.GetAt(list.GetPrevPosition(middle)), "before");
    EXPECT_EQ(list.Find("tail"), list.GetTailPosition());
    EXPECT_TRUE(list.Find("absent").IsNull());
    // The search starts after the given position, so the tail itself is not found from the tail.
    EXPECT_TRUE(list.Find("tail", list.GetTailPosition()).IsNull());
    EXPECT_TRUE(list.GetNextPosition(list.GetTailPosition()).IsNull());
}

TEST(CList, MisuseIsAnInternalError)
{
    Tsl::CList<int> empty;
    Tsl::CList<int> list{1, 2};
    ExpectInternalError([&] { empty.RemoveHead(); });
    ExpectInternalError([&] { empty.RemoveTail(); });
    ExpectInternalError([&] { (void)empty.GetHead(); });
    ExpectInternalError([&] { (void)empty.GetTail(); });
    ExpectInternalError([&] { list.RemoveAt({}); });
    ExpectInternalError([&] { (void)list.GetAt({}); });
    ExpectInternalError([&] { (void)*list.end(); });
    // Stepping back from the first element is refused, and so is stepping back from the end of an
    // empty list, while the end of a filled list steps back to the last element, as checked below.
    ExpectInternalError([&] { --list.begin(); });
    ExpectInternalError([&] { --empty.end(); });

    // A position of another list, also when inserting.
    ExpectInternalError([&] { empty.RemoveAt(list.GetHeadPosition()); });
    // Unlike a null position, which adds at the tail, a foreign one is refused before anything is
    // inserted, so the list is still empty afterwards.
    ExpectInternalError([&] { empty.InsertAfter(list.GetHeadPosition(), 3); });
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(Items(list), (std::vector<int>{1, 2}));
    EXPECT_EQ(*--list.end(), 2);
}

TEST(CList, OwnsItsElementsAndItsMemory)
{
    CCountingMemoryManager counter;
    {
        // From here to the end of the block, new lists take their memory from the counter. The
        // counter sits outside the block because the lists return memory to it as they are
        // destroyed.
        Tsl::CMemoryManagerSwitcher switcher(counter);
        Tsl::CList<CLive> list;
        for (int i = 0; i < 40; ++i)
            list.AddTail(CLive(i));
        EXPECT_EQ(CLive::s_live, 40);
        // The removed element comes back by value and dies with this statement, so the count is 39
        // on the next line.
        EXPECT_EQ(list.RemoveHead().GetValue(), 0);
        EXPECT_EQ(CLive::s_live, 39);

        Tsl::CList<CLive> copy(list);
        // The copy has its own 39 elements beside the 39 of the original.
        EXPECT_EQ(CLive::s_live, 78);
        Tsl::CList<CLive> moved(std::move(copy));
        EXPECT_TRUE(copy.IsEmpty());
        EXPECT_EQ(moved.GetHead().GetValue(), 1);
        // Assignment to a filled list drops its old elements and copies the new ones.
        moved = list;
        EXPECT_EQ(moved.GetCount(), 39u);

        while (!list.IsEmpty())
            list.RemoveTail();
        moved.RemoveAll();
        EXPECT_EQ(CLive::s_live, 0);
        // Checked while the lists still exist: emptying them is enough to return the blocks,
        // without waiting for the destructors.
        EXPECT_EQ(counter.GetLiveBlocks(), 0); // the node blocks went back
    }
    EXPECT_EQ(counter.GetLiveBlocks(), 0);
}

} // namespace
