/*
 * Checks the arrays for growth, memory use, order of elements, checked access and ownership. Most
 * tests compare exact capacities, allocation counts or numbers of live objects, so a change to the
 * growth rule or to the moment memory is freed shows up here. CCountingMemoryManager counts the
 * blocks of arrays made while a switcher makes it current, and CLive counts the objects alive
 * across the whole program. Inner scopes end before the final counts are read, so that destructors
 * are covered too.
 */
#include "ContainerTestSupport.h"
#include "Tsl/Array.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using ContainerTest::CCountingMemoryManager;
using ContainerTest::CLive;
using ContainerTest::ExpectInternalError;
using ContainerTest::ExpectMemoryError;

// The capacities an array passes through while elements are added one by one.
template <class A> std::vector<std::size_t> CapacitiesWhileAdding(std::size_t count)
{
    // The list starts with the capacity before any element: 0 for a plain array, the inline count
    // for a fast one.
    A array;
    std::vector<std::size_t> capacities{array.GetCapacity()};
    for (std::size_t i = 0; i < count; ++i) {
        array.Add(typename A::value_type{});
        if (array.GetCapacity() != capacities.back())
            capacities.push_back(array.GetCapacity());
    }
    return capacities;
}

TEST(CArray, GrowsByTheLargestOfEightHalfTheCapacityAndWhatIsMissing)
{
    // From 0, 8 and 16 the step is 8. From 24 on half the capacity is larger: 24 + 12 = 36, 36 +
    // 18 = 54, 54 + 27 = 81. Adding 81 elements fills the last block exactly, so no further step
    // appears.
    EXPECT_EQ(CapacitiesWhileAdding<Tsl::CArray<int>>(81), (std::vector<std::size_t>{0, 8, 16, 24, 36, 54, 81}));

    // A jump larger than the growth step gives exactly what is needed.
    Tsl::CArray<int> array;
    array.SetSize(5);
    EXPECT_EQ(array.GetCapacity(), 8u);
    // 92 places are missing, more than the step of 8, so the capacity becomes 100 and not more.
    // The next Add then takes half of it, 50.
    array.SetSize(100);
    EXPECT_EQ(array.GetCapacity(), 100u);
    array.Add(1);
    EXPECT_EQ(array.GetCapacity(), 150u);
    // Reserve for one more place gives exactly 151, where growth by half would have given 225.
    array.Reserve(151);
    EXPECT_EQ(array.GetCapacity(), 151u);
}

TEST(CFastArray, GrowsByTheLargestOfHalfTheCapacityTheInlineCountAndWhatIsMissing)
{
    // With 10 inline the step stays 10 until half the capacity exceeds it: 10, 20, 30, then 30 +
    // 15 = 45. With 32 inline it is 32 twice, then 96 + 48 = 144.
    EXPECT_EQ((CapacitiesWhileAdding<Tsl::CFastArray<int, 10>>(45)), (std::vector<std::size_t>{10, 20, 30, 45}));
    EXPECT_EQ((CapacitiesWhileAdding<Tsl::CFastArray<std::uint8_t, 32>>(144)),
              (std::vector<std::size_t>{32, 64, 96, 144}));
}

TEST(CFastArray, TakesNoMemoryUntilTheInlineRoomIsFull)
{
    constexpr std::size_t inlineCount = 10;
    CCountingMemoryManager counter;
    // The array takes the manager that is current when it is made, so the switcher has to come
    // first.
    Tsl::CMemoryManagerSwitcher switcher(counter);
    {
        Tsl::CFastArray<std::string, inlineCount> array;
        for (std::size_t i = 0; i < inlineCount; ++i)
            array.Add("short");
        EXPECT_EQ(counter.GetAllocations(), 0);

        // Moving an inline array moves the elements, not a block.
        Tsl::CFastArray<std::string, inlineCount> moved(std::move(array));
        EXPECT_EQ(counter.GetAllocations(), 0);
        EXPECT_TRUE(array.IsEmpty());
        ASSERT_EQ(moved.GetSize(), inlineCount);
        EXPECT_EQ(moved[inlineCount - 1], "short");

        // The eleventh element no longer fits inline, so all of them move into one allocated
        // block.
        moved.Add("one more");
        EXPECT_EQ(counter.GetAllocations(), 1);
        EXPECT_EQ(counter.GetLiveBlocks(), 1);
        EXPECT_EQ(moved[0], "short");
        EXPECT_EQ(moved.GetLast(), "one more");

        // Removing everything also frees the block and goes back to the inline room, not just to
        // size 0.
        moved.RemoveAll();
        EXPECT_EQ(counter.GetLiveBlocks(), 0);
        EXPECT_EQ(moved.GetCapacity(), inlineCount);
    }
    EXPECT_EQ(counter.GetLiveBlocks(), 0);
}

// The counter is declared before the array and so outlives it, as the array must still be able to
// free its blocks through it.
TEST(CArray, KeepsTheMemoryManagerItWasMadeWith)
{
    CCountingMemoryManager counter;
    Tsl::CArray<int> array;
    {
        Tsl::CMemoryManagerSwitcher switcher(counter);
        Tsl::CArray<int> made;
        // Moving an empty array brings no elements, but it does hand over the manager, which the
        // array goes on using after the switcher is gone.
        array = std::move(made);
    }
    EXPECT_EQ(counter.GetAllocations(), 0);
    for (int i = 0; i < 20; ++i)
        array.Add(i);
    // Twenty elements pass through the capacities 8, 16 and 24, one allocation each.
    EXPECT_EQ(counter.GetAllocations(), 3);
    array.RemoveAll();
    EXPECT_EQ(counter.GetLiveBlocks(), 0);
}

TEST(CArray, EditsKeepTheOrderOfTheOtherElements)
{
    struct CCase {
        const char* name;
        // A plain function pointer is enough, since the lambdas below capture nothing.
        void (*edit)(Tsl::CArray<int>&);
        std::vector<int> expected;
    };
    // Each edit gets a fresh 1, 2, 3, 4. The two appends read from the array they change, so their
    // source must survive a change of block. Removing zero elements at index 4, just past the end,
    // is allowed.
    const CCase cases[] = {
        {"insert at the front", [](Tsl::CArray<int>& a) { a.InsertAt(0, 9); }, {9, 1, 2, 3, 4}},
        {"insert in the middle", [](Tsl::CArray<int>& a) { a.InsertAt(2, 9); }, {1, 2, 9, 3, 4}},
        {"insert at the end", [](Tsl::CArray<int>& a) { a.InsertAt(4, 9); }, {1, 2, 3, 4, 9}},
        {"remove the first", [](Tsl::CArray<int>& a) { a.RemoveAt(0); }, {2, 3, 4}},
        {"remove a run", [](Tsl::CArray<int>& a) { a.RemoveAt(1, 2); }, {1, 4}},
        {"remove nothing at the end", [](Tsl::CArray<int>& a) { a.RemoveAt(4, 0); }, {1, 2, 3, 4}},
        {"remove the last", [](Tsl::CArray<int>& a) { a.RemoveLast(); }, {1, 2, 3}},
        {"set", [](Tsl::CArray<int>& a) { a.SetAt(3, 7); }, {1, 2, 3, 7}},
        {"shrink", [](Tsl::CArray<int>& a) { a.SetSize(2); }, {1, 2}},
        {"grow with zeros", [](Tsl::CArray<int>& a) { a.SetSize(6); }, {1, 2, 3, 4, 0, 0}},
        {"append itself", [](Tsl::CArray<int>& a) { a.Append(a); }, {1, 2, 3, 4, 1, 2, 3, 4}},
        {"append a part of itself", [](Tsl::CArray<int>& a) { a.Append(a.GetData() + 2, 2); }, {1, 2, 3, 4, 3, 4}},
    };
    for (const CCase& c : cases) {
        Tsl::CArray<int> array{1, 2, 3, 4};
        c.edit(array);
        EXPECT_EQ(std::vector<int>(array.begin(), array.end()), c.expected) << c.name;
    }
}

TEST(CArray, AddsAndInsertsItsOwnElementsWhileGrowing)
{
    // At full capacity the element named is in the block that is replaced.
    Tsl::CArray<std::string> array;
    for (int i = 0; i < 8; ++i)
        array.Add(std::string(20, static_cast<char>('a' + i)));
    ASSERT_EQ(array.GetSize(), array.GetCapacity());
    array.Add(array[0]);
    EXPECT_EQ(array.GetLast(), std::string(20, 'a'));

    // The capacity is 16 by now, so this fills the array again and the insertion below has to grow
    // as well. Its argument is the last element, which is also shifted by one place.
    array.SetSize(array.GetCapacity());
    array.SetAt(array.GetSize() - 1, std::string(20, 'z'));
    array.InsertAt(0, array.GetLast());
    EXPECT_EQ(array[0], std::string(20, 'z'));
    EXPECT_EQ(array[1], std::string(20, 'a'));
}

TEST(CArray, CheckedAccessIsAnInternalError)
{
    Tsl::CArray<int> array{1, 2, 3};
    const Tsl::CArray<int>& constArray = array;
    Tsl::CArray<int> empty;
    ExpectInternalError([&] { (void)array[3]; });
    ExpectInternalError([&] { (void)constArray[3]; });
    ExpectInternalError([&] { (void)array.GetAt(std::numeric_limits<std::size_t>::max()); });
    ExpectInternalError([&] { array.SetAt(3, 0); });
    // Index 3 would be valid here, as it means the end; 4 is the first that is not.
    ExpectInternalError([&] { array.InsertAt(4, 0); });
    ExpectInternalError([&] { array.RemoveAt(3); });
    ExpectInternalError([&] { array.RemoveAt(1, 3); });
    // The largest index plus 2 wraps round to 1, so a check that only compares the sum with the
    // size would let this through.
    ExpectInternalError([&] { array.RemoveAt(std::numeric_limits<std::size_t>::max(), 2); });
    ExpectInternalError([&] { array.Append(nullptr, 1); });
    ExpectInternalError([&] { (void)empty.GetLast(); });
    ExpectInternalError([&] { empty.RemoveLast(); });
    // The failed calls must not have changed anything, so the checks have to come before the first
    // write.
    EXPECT_EQ(std::vector<int>(array.begin(), array.end()), (std::vector<int>{1, 2, 3}));
}

// Both counts times 8 bytes overflow std::size_t, so the limit must be tested before the
// multiplication. The array keeps its one element after the failures.
TEST(CArray, ASizeBeyondMemoryIsAMemoryError)
{
    Tsl::CArray<std::int64_t> array{1};
    ExpectMemoryError([&] { array.SetSize(std::numeric_limits<std::size_t>::max()); });
    ExpectMemoryError([&] { array.Reserve(std::numeric_limits<std::size_t>::max() / 2); });
    ASSERT_EQ(array.GetSize(), 1u);
    EXPECT_EQ(array[0], 1);
}

// Copies throw once the budget is spent; moves are not noexcept, so growth copies.
class CFragile {
public:
    explicit CFragile(int value) : m_value(value) {}
    // Declaring this copy constructor means that the class gets no move constructor, so a
    // temporary is copied too and spends the budget. If the body throws, m_live is already built
    // and is destroyed again, which keeps the live count right.
    CFragile(const CFragile& other) : m_value(other.m_value)
    {
        // A budget of 4 lets four copies through and the fifth throws. The count is then -1 and
        // later copies succeed, so a test must set it again before it relies on another failure.
        if (s_copiesLeft-- == 0)
            throw new Tsl::CMemoryException();
    }
    CFragile& operator=(const CFragile&) = default;
    int GetValue() const { return m_value; }
    // Shared by all objects of the class, so it has to be set before the copies that are to be
    // counted.
    static inline int s_copiesLeft = 0;

private:
    int m_value;
    CLive m_live;
};

TEST(CArray, GrowthThatFailsLeavesTheArrayAsItWas)
{
    {
        Tsl::CArray<CFragile> array;
        // More than filling the array needs, so nothing fails before the growth under test.
        CFragile::s_copiesLeft = 100;
        for (int i = 0; i < 8; ++i)
            array.Add(CFragile(i));
        ASSERT_EQ(array.GetSize(), array.GetCapacity());
        // The new element is made, then the fourth old one fails to copy.
        CFragile::s_copiesLeft = 4;
        // The array is full, so Add needs a new block. Building the temporary from an int costs no
        // copy.
        ExpectMemoryError([&] { array.Add(CFragile(8)); });
        ASSERT_EQ(array.GetSize(), 8u);
        EXPECT_EQ(array.GetCapacity(), 8u);
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(array[static_cast<std::size_t>(i)].GetValue(), i);
        // The copies already made in the new block must be destroyed, or more than the 8 original
        // elements would be counted.
        EXPECT_EQ(CLive::s_live, 8);
    }
    EXPECT_EQ(CLive::s_live, 0);
}

TEST(CArray, CopiesAndMovesKeepTheElements)
{
    Tsl::CArray<CLive> source{CLive(1), CLive(2), CLive(3)};
    Tsl::CArray<CLive> copy(source);
    EXPECT_EQ(copy, source);
    Tsl::CArray<CLive> moved(std::move(copy));
    EXPECT_TRUE(copy.IsEmpty());
    EXPECT_EQ(moved, source);
    moved = source;
    const Tsl::CArray<CLive>& self = moved;
    // Assigns the array to itself. Clearing the target before copying would lose the elements.
    moved = self;
    EXPECT_EQ(moved, source);
    moved.SetSize(1);
    // Three in the source and one left here; the moved-from copy holds none.
    EXPECT_EQ(CLive::s_live, 4);
    source = std::move(moved);
    // The three old elements of the source are destroyed by the assignment, and the one moved in
    // is all that remains.
    EXPECT_EQ(CLive::s_live, 1);

    // Five elements do not fit in the four inline places, so this covers copying and moving an
    // allocated block. The array moved from returns to its inline capacity of 4.
    Tsl::CFastArray<int, 4> fast{1, 2, 3, 4, 5};
    Tsl::CFastArray<int, 4> fastCopy;
    fastCopy = fast;
    EXPECT_EQ(fastCopy, fast);
    Tsl::CFastArray<int, 4> fastMoved(std::move(fastCopy));
    EXPECT_EQ(fastMoved, fast);
    EXPECT_TRUE(fastCopy.IsEmpty());
    EXPECT_EQ(fastCopy.GetCapacity(), 4u);
}

TEST(CPointerArray, DeletesTheObjectsItOwns)
{
    {
        Tsl::CPointerArray<CLive> array;
        for (int i = 0; i < 6; ++i)
            array.Add(new CLive(i));
        EXPECT_EQ(CLive::s_live, 6);

        array.RemoveAt(1, 2);
        EXPECT_EQ(CLive::s_live, 4);
        // Objects 1 and 2 are deleted, leaving 0, 3, 4 and 5, so index 1 now holds 3.
        EXPECT_EQ(array[1]->GetValue(), 3);

        array.SetAt(0, new CLive(10));
        EXPECT_EQ(CLive::s_live, 4);
        array.SetAt(0, array[0]); // storing an element over itself keeps it
        EXPECT_EQ(array[0]->GetValue(), 10);

        // Detach takes the object out without deleting it. The owner now holds object 10, so the
        // live count stays at 4 while the array drops to 3.
        Tsl::CPtrOwner<CLive> detached(array.Detach(0));
        EXPECT_EQ(array.GetSize(), 3u);
        EXPECT_EQ(CLive::s_live, 4);

        // A failed insertion still takes the object and deletes it.
        ExpectInternalError([&] { array.InsertAt(4, new CLive(11)); });
        EXPECT_EQ(CLive::s_live, 4);

        Tsl::CPointerArray<CLive> moved(std::move(array));
        EXPECT_TRUE(array.IsEmpty());
        EXPECT_EQ(moved.GetSize(), 3u);
        array.Add(new CLive(12));
        // Object 12 brings the count to 5, and the assignment must delete it before the array
        // takes over the three moved pointers.
        array = std::move(moved);
        EXPECT_EQ(CLive::s_live, 4);

        array.RemoveAll();
        // Only the detached object 10 is left, as it no longer belongs to the array.
        EXPECT_EQ(CLive::s_live, 1);
        // Gives the array's destructor something to delete, so the final count of 0 covers both it
        // and the owner.
        array.Add(new CLive(13));
    }
    EXPECT_EQ(CLive::s_live, 0);
}

} // namespace
