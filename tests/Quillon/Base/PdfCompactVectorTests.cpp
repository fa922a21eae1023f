/*
 * Exercises CPdfCompactVector by running the same edits on it and on a std::vector and comparing
 * the two, and by checking its capacity and data pointer directly. Three element types make hidden
 * mistakes visible: CTracked counts live objects, CFragile throws on a chosen copy, and CCounted
 * records how many holders refer to it. The edit scripts of EditCases, turned into indices by
 * IndexAt, drive both the CTracked and the counted-holder tests. The counters of CTracked and
 * CFragile are static, so a test that leaves elements alive or the countdown armed would disturb
 * the tests after it.
 */
#include "Base/PdfCompactVector.h"
#include "ErrorTestSupport.h"

#include <cstddef>
#include <gtest/gtest.h>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

using ErrorTest::ExpectError;
using ErrorTest::ExpectInternalError;
using Quillon::CPdfCompactVector;

// An element that counts the live ones, so that every element made is
// destroyed exactly once.
class CTracked {
public:
    explicit CTracked(int value) noexcept : m_value(value) { ++s_live; }
    CTracked(const CTracked& other) noexcept : m_value(other.m_value) { ++s_live; }
    // The source keeps counting as live until its own destructor runs; its value becomes -1, so a
    // moved-from element left in a vector shows up in Values.
    CTracked(CTracked&& other) noexcept : m_value(std::exchange(other.m_value, -1)) { ++s_live; }
    CTracked& operator=(const CTracked&) noexcept = default;
    CTracked& operator=(CTracked&& other) noexcept
    {
        // Assignment starts and ends no lifetime, so the count stays. On self-assignment the
        // exchange returns the old value before it is stored again, so the element keeps it.
        m_value = std::exchange(other.m_value, -1);
        return *this;
    }
    ~CTracked() { --s_live; }

    int Get() const noexcept { return m_value; }
    static int Live() noexcept { return s_live; }

private:
    int m_value;
    static inline int s_live = 0;
};

// Reads the values by reference through begin and end, so no CTracked is made and the live count
// is the same before and after.
std::vector<int> Values(const CPdfCompactVector<CTracked>& vector)
{
    std::vector<int> values;
    for (const CTracked& element : vector)
        values.push_back(element.Get());
    return values;
}

enum class TPlace { Front, Middle, End };
enum class TEdit { Insert, Remove };

struct CStep {
    TEdit edit;
    TPlace place;
    int times;
};

// Turns a place into an index for the current size. An insertion may go one past the last element,
// a removal may not: with 5 elements, End is 5 for an insertion and 4 for a removal, and Middle is
// 2 for both. A removal needs a size of at least 1, since size - 1 would wrap at 0.
std::size_t IndexAt(TPlace place, std::size_t size, TEdit edit)
{
    const std::size_t last = edit == TEdit::Insert ? size : size - 1;
    switch (place) {
    case TPlace::Front:
        return 0;
    case TPlace::Middle:
        return size / 2;
    case TPlace::End:
        return last;
    }
    return 0;
}

struct CCase {
    const char* name;
    // Run in order on one vector, so each step starts from the size the one before it left.
    std::vector<CStep> steps;
};

// Edits at each place, through thousands of elements and through one.
std::vector<CCase> EditCases()
{
    // In each case the removals cancel the insertions without going below zero, which IndexAt
    // needs. The mixed case goes 9, 16, 11, 1011, 611, 311, 313 and ends at 0.
    return {
        {"grown at the end to thousands, emptied from the end",
         {{TEdit::Insert, TPlace::End, 5000}, {TEdit::Remove, TPlace::End, 5000}}},
        {"grown at the front, emptied from the front",
         {{TEdit::Insert, TPlace::Front, 3000}, {TEdit::Remove, TPlace::Front, 3000}}},
        {"grown in the middle, emptied from the middle",
         {{TEdit::Insert, TPlace::Middle, 3000}, {TEdit::Remove, TPlace::Middle, 3000}}},
        {"mixed places",
         {{TEdit::Insert, TPlace::End, 9},
          {TEdit::Insert, TPlace::Front, 7},
          {TEdit::Remove, TPlace::Middle, 5},
          {TEdit::Insert, TPlace::Middle, 1000},
          {TEdit::Remove, TPlace::Front, 400},
          {TEdit::Remove, TPlace::End, 300},
          {TEdit::Insert, TPlace::End, 2},
          {TEdit::Remove, TPlace::Middle, 313}}},
        {"one element in and out at each place",
         {{TEdit::Insert, TPlace::Middle, 1},
          {TEdit::Remove, TPlace::End, 1},
          {TEdit::Insert, TPlace::End, 1},
          {TEdit::Remove, TPlace::Front, 1}}},
    };
}

TEST(CompactVector, EditsAtEveryPlaceMatchAPlainVector)
{
    for (const CCase& test : EditCases()) {
        {
            // The inner block destroys the vector before the live count is checked against zero.
            CPdfCompactVector<CTracked> vector;
            std::vector<int> model;
            int next = 0;
            for (const CStep& step : test.steps) {
                for (int i = 0; i < step.times; ++i) {
                    const std::size_t at = IndexAt(step.place, model.size(), step.edit);
                    if (step.edit == TEdit::Insert) {
                        vector.InsertAt(at, CTracked(next));
                        // The increment belongs to this second insertion, so that both containers
                        // receive the same number.
                        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), next++);
                    } else {
                        vector.RemoveAt(at);
                        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                }
                ASSERT_EQ(Values(vector), model) << test.name;
                EXPECT_GE(vector.GetCapacity(), vector.GetSize()) << test.name;
                // The temporaries passed to InsertAt are gone by now, so only the vector's own
                // elements may count; a larger number means that a removal or a move left one
                // undestroyed.
                EXPECT_EQ(CTracked::Live(), static_cast<int>(model.size())) << test.name;
            }
        }
        EXPECT_EQ(CTracked::Live(), 0) << test.name;
    }
}

TEST(CompactVector, ReserveIsExactAndGrowthDoubles)
{
    CPdfCompactVector<CTracked> vector;
    // Reserving nothing must not allocate, hence the null data pointer.
    vector.Reserve(0);
    EXPECT_EQ(vector.GetData(), nullptr);
    vector.Reserve(5);
    EXPECT_EQ(vector.GetCapacity(), 5u);
    // A smaller reservation never shrinks the block.
    vector.Reserve(3);
    EXPECT_EQ(vector.GetCapacity(), 5u);
    for (int i = 0; i < 5; ++i)
        vector.Add(CTracked(i));
    EXPECT_EQ(vector.GetCapacity(), 5u);
    // The sixth element no longer fits in the five reserved places, and the capacity doubles from
    // 5 to 10.
    vector.Add(CTracked(5));
    EXPECT_EQ(vector.GetCapacity(), 10u);
    EXPECT_EQ(Values(vector), (std::vector<int>{0, 1, 2, 3, 4, 5}));

    // Without a reservation: four, then doubling.
    CPdfCompactVector<CTracked> grown;
    std::vector<std::size_t> capacities;
    // The block grows at elements 1, 5, 9, 17 and 33, so 33 additions are just enough to reach a
    // capacity of 64.
    for (int i = 0; i < 33; ++i) {
        grown.Add(CTracked(i));
        if (capacities.empty() || capacities.back() != grown.GetCapacity())
            capacities.push_back(grown.GetCapacity());
    }
    EXPECT_EQ(capacities, (std::vector<std::size_t>{4, 8, 16, 32, 64}));
    // Clear keeps the block, RemoveAll gives it back.
    grown.Clear();
    EXPECT_EQ(grown.GetSize(), 0u);
    EXPECT_EQ(grown.GetCapacity(), 64u);
    grown.RemoveAll();
    EXPECT_EQ(grown.GetCapacity(), 0u);
    EXPECT_EQ(grown.GetData(), nullptr);
}

TEST(CompactVector, ARoomOfTheOwnersHoldsTheElementsUntilTheyOutgrowIt)
{
    // The room outlives the vector, as a dictionary's block outlives its
    // entries; a room freed by the vector would be a fault under the
    // address checker.
    alignas(CTracked) unsigned char room[3 * sizeof(CTracked)];
    // No element is constructed here: the room is raw aligned storage, and the vector makes and
    // destroys the elements in it.
    auto* const first = reinterpret_cast<CTracked*>(room);
    // Within this test it hides the CCase of the edit scripts. The last two fields are what is
    // expected once the elements have been added.
    struct CCase {
        const char* name;
        int added;
        bool inRoom;
        std::size_t capacity;
    };
    // Growth doubles from the room's 3 places: the fourth element needs 6, and thirteen elements
    // pass through 6 and 12 to 24.
    const CCase cases[] = {
        {"none", 0, true, 3},
        {"some", 2, true, 3},
        {"as many as the room", 3, true, 3},
        {"one more than the room", 4, false, 6},
        {"many more", 13, false, 24},
    };
    for (const CCase& test : cases) {
        {
            CPdfCompactVector<CTracked> vector;
            vector.UseRoom(first, 3);
            for (int i = 0; i < test.added; ++i)
                vector.Add(CTracked(i));
            // Holds for no additions too: the data pointer is the room as soon as UseRoom has
            // returned.
            EXPECT_EQ(vector.GetData() == first, test.inRoom) << test.name;
            EXPECT_EQ(vector.GetCapacity(), test.capacity) << test.name;
            std::vector<int> expected;
            for (int i = 0; i < test.added; ++i)
                expected.push_back(i);
            EXPECT_EQ(Values(vector), expected) << test.name;
            EXPECT_EQ(CTracked::Live(), test.added) << test.name;
            // Removing every element keeps the room for the next ones; a
            // block of the vector's own is given back.
            vector.RemoveAll();
            EXPECT_EQ(CTracked::Live(), 0) << test.name;
            // A vector that has outgrown the room does not return to it when emptied, so its
            // pointer must still differ from the room's.
            EXPECT_EQ(vector.GetData() == first, test.inRoom) << test.name;
            vector.Add(CTracked(7));
            vector.InsertAt(0, CTracked(6));
            EXPECT_EQ(Values(vector), (std::vector<int>{6, 7})) << test.name;
        }
        EXPECT_EQ(CTracked::Live(), 0) << test.name;
    }
    // A vector that holds a block, or a room given as none, is a fault of the caller.
    CPdfCompactVector<CTracked> held;
    // One addition gives the vector a block of its own, which makes the UseRoom below an internal
    // error.
    held.Add(CTracked(1));
    ExpectInternalError([&] { held.UseRoom(first, 3); });
    CPdfCompactVector<CTracked> empty;
    ExpectInternalError([&] { empty.UseRoom(first, 0); });
    ExpectInternalError([&] { empty.UseRoom(nullptr, 3); });
    // The refused calls must not have left the room's address behind.
    EXPECT_EQ(empty.GetData(), nullptr);
}

TEST(CompactVector, NoElements)
{
    CPdfCompactVector<CTracked> vector;
    EXPECT_TRUE(vector.IsEmpty());
    EXPECT_EQ(vector.begin(), vector.end());
    // An index equal to the size is already out of range for reading and removing, while InsertAt
    // accepts it as an append; on an empty vector 0 is thus its only valid index.
    ExpectInternalError([&] { vector[0]; });
    ExpectInternalError([&] { vector.RemoveAt(0); });
    ExpectInternalError([&] { vector.InsertAt(1, CTracked(1)); });
    vector.Clear();
    vector.RemoveAll();
    EXPECT_EQ(vector.GetData(), nullptr);
    vector.InsertAt(0, CTracked(7));
    EXPECT_EQ(Values(vector), std::vector<int>{7});
    ExpectInternalError([&] { vector[1]; });
    ExpectInternalError([&] { vector.InsertAt(2, CTracked(1)); });
    vector.RemoveAt(0);
    EXPECT_TRUE(vector.IsEmpty());
    // Also shows that the refused insertions left no element behind.
    EXPECT_EQ(CTracked::Live(), 0);
}

TEST(CompactVector, MovesTakeTheBlockAndLeaveTheSourceEmpty)
{
    // No block at all, a block partly filled, one exactly full at the first capacity of 4, and one
    // grown many times.
    for (int count : {0, 1, 4, 1000}) {
        {
            CPdfCompactVector<CTracked> source;
            for (int i = 0; i < count; ++i)
                source.Add(CTracked(i));
            // Null for a count of 0, so the comparisons below then expect null to be handed on.
            const CTracked* block = source.GetData();
            CPdfCompactVector<CTracked> moved(std::move(source));
            EXPECT_EQ(moved.GetData(), block) << count;
            EXPECT_EQ(moved.GetSize(), static_cast<std::size_t>(count));
            EXPECT_TRUE(source.IsEmpty());
            EXPECT_EQ(source.GetData(), nullptr);

            // Onto a vector that holds elements: they are released.
            CPdfCompactVector<CTracked> target;
            target.Add(CTracked(-5));
            target = std::move(moved);
            EXPECT_EQ(target.GetData(), block) << count;
            // The element -5 is destroyed by the assignment, and the moved elements are neither
            // duplicated nor lost.
            EXPECT_EQ(CTracked::Live(), count);
            // The second name makes the next line a move onto itself, which must keep the elements
            // rather than release them first.
            auto& same = target;
            target = std::move(same);
            EXPECT_EQ(target.GetSize(), static_cast<std::size_t>(count));
            // A moved-from vector is usable.
            source.Add(CTracked(1));
            EXPECT_EQ(Values(source), std::vector<int>{1});
        }
        EXPECT_EQ(CTracked::Live(), 0) << count;
    }
}

TEST(CompactVector, CountsBeyondThe32BitPositionsAreRunningOutOfMemory)
{
    CPdfCompactVector<CTracked> vector;
    vector.Add(CTracked(1));
    // The first count past the vector's own limit, the first that 32 bits cannot hold, and the
    // largest size_t, whose product with the element size would wrap round to a small number.
    const std::size_t tooMany[] = {CPdfCompactVector<CTracked>::MaxCount + 1,
                                   std::size_t{std::numeric_limits<std::uint32_t>::max()} + 1,
                                   std::numeric_limits<std::size_t>::max()};
    for (std::size_t count : tooMany) {
        ExpectError<Tsl::CMemoryException>([&] { vector.Reserve(count); });
        // A refused reservation changes nothing: the element is still there, and the capacity is
        // the 4 of the first addition.
        EXPECT_EQ(Values(vector), std::vector<int>{1});
        EXPECT_EQ(vector.GetCapacity(), 4u);
    }
}

// An element whose copy may throw and whose move is not declared safe, so
// that a growing vector copies it.
class CFragile {
public:
    explicit CFragile(int value) : m_value(value) {}
    CFragile(const CFragile& other) : m_value(other.m_value)
    {
        // A negative countdown never throws and is not decremented. Otherwise that many copies
        // succeed and the next one throws: from 3, three copies pass and the fourth fails, leaving
        // -1.
        if (s_copiesLeft >= 0 && s_copiesLeft-- == 0)
            throw std::runtime_error("copy");
    }
    // NOLINTNEXTLINE(performance-noexcept-move-constructor): the case under test
    CFragile(CFragile&& other) : CFragile(static_cast<const CFragile&>(other)) {}
    CFragile& operator=(const CFragile&) = default;
    CFragile& operator=(CFragile&&) = default;
    ~CFragile() = default;

    int Get() const noexcept { return m_value; }
    // Moves use it up as well, because the move constructor delegates to the copy constructor;
    // assignments do not.
    static inline int s_copiesLeft = -1;

private:
    int m_value;
};

TEST(CompactVector, ACopyThatThrowsWhileGrowingLeavesTheElementsAsTheyWere)
{
    // The copy that throws: that of the new element, of one before the gap,
    // of one after it.
    for (int failing : {0, 1, 3}) {
        CPdfCompactVector<CFragile> vector;
        for (int i = 0; i < 4; ++i)
            vector.Add(CFragile(i));
        // The block has to be full, or the insertion below would not grow it.
        ASSERT_EQ(vector.GetCapacity(), 4u);
        const CFragile* block = vector.GetData();
        // Armed only after the vector is filled, since the additions copy too. CFragile(9) is
        // built from an int and uses up nothing.
        CFragile::s_copiesLeft = failing;
        EXPECT_THROW(vector.InsertAt(2, CFragile(9)), std::runtime_error) << failing;
        // Disarms the countdown even if the expected exception did not come, so that later copies
        // cannot throw.
        CFragile::s_copiesLeft = -1;
        // The old block may be given up only after every copy has succeeded, so the address must
        // be the same.
        EXPECT_EQ(vector.GetData(), block);
        std::vector<int> values;
        for (const CFragile& element : vector)
            values.push_back(element.Get());
        EXPECT_EQ(values, (std::vector<int>{0, 1, 2, 3})) << failing;
    }
}

TEST(CompactVector, ElementsThatOwnMemoryMoveWhole)
{
    // Strings long enough to have blocks of their own, through growth and
    // moves up and down.
    CPdfCompactVector<std::string> vector;
    std::vector<std::string> model;
    for (int i = 0; i < 200; ++i) {
        // Forty characters exceed the internal buffer of the common std::string implementations,
        // so the text lies on the heap.
        std::string text(40, static_cast<char>('a' + i % 26));
        text += std::to_string(i);
        const std::size_t at = static_cast<std::size_t>(i) % (model.size() + 1);
        // A copy is passed, because the model still needs the text.
        vector.InsertAt(at, std::string(text));
        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), text);
    }
    // The index advances while the elements close up, so every other one goes: those first at 0,
    // 2, 4 up to 98. 150 remain.
    for (std::size_t i = 0; i < 50; ++i) {
        vector.RemoveAt(i);
        model.erase(model.begin() + static_cast<std::ptrdiff_t>(i));
    }
    ASSERT_EQ(vector.GetSize(), model.size());
    for (std::size_t i = 0; i < model.size(); ++i)
        EXPECT_EQ(vector[i], model[i]) << i;
}

// An object held by counted holders, its count kept by the holders alone.
class CCounted {
public:
    explicit CCounted(int value) noexcept : m_value(value) {}
    void AddRef() noexcept { ++m_count; }
    // Reaching zero deletes nothing, so a test can still read the count after the last holder is
    // gone.
    void Release() noexcept { --m_count; }
    int Count() const noexcept { return m_count; }
    int Get() const noexcept { return m_value; }

private:
    int m_value;
    int m_count = 0;
};

TEST(CompactVector, CountedHoldersMovedByTheirBytesKeepEachCountAndTheOrder)
{
    for (const CCase& test : EditCases()) {
        // Declared outside the inner block, so the objects outlive the vector whose holders
        // release them.
        std::vector<std::unique_ptr<CCounted>> objects;
        {
            CPdfCompactVector<Tsl::CPtr<CCounted>> vector;
            std::vector<CCounted*> model;
            for (const CStep& step : test.steps) {
                for (int i = 0; i < step.times; ++i) {
                    const std::size_t at = IndexAt(step.place, model.size(), step.edit);
                    if (step.edit == TEdit::Insert) {
                        // The value is the object's place in order of creation, which names it in
                        // the last check's message.
                        objects.push_back(std::make_unique<CCounted>(static_cast<int>(objects.size())));
                        vector.InsertAt(at, Tsl::CPtr<CCounted>(objects.back().get()));
                        model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), objects.back().get());
                    } else {
                        vector.RemoveAt(at);
                        model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
                    }
                }
                ASSERT_EQ(vector.GetSize(), model.size()) << test.name;
                // Compares addresses, not values, so a holder that ended up at another index is
                // noticed.
                for (std::size_t i = 0; i < model.size(); ++i)
                    ASSERT_EQ(vector[i].Get(), model[i]) << test.name << " at " << i;
                int held = 0;
                for (const std::unique_ptr<CCounted>& object : objects) {
                    // A negative count means a holder released twice; one above 1 means a
                    // reference taken and not given back while elements moved.
                    ASSERT_GE(object->Count(), 0) << test.name;
                    ASSERT_LE(object->Count(), 1) << test.name;
                    held += object->Count();
                }
                // Removed objects stay in the list with a count of 0, so the sum is the number
                // still held.
                EXPECT_EQ(held, static_cast<int>(model.size())) << test.name;
            }
        }
        for (const std::unique_ptr<CCounted>& object : objects)
            EXPECT_EQ(object->Count(), 0) << test.name << " object " << object->Get();
    }
}

} // namespace
