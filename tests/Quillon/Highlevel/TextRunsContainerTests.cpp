// The runs container of text clips and its run-length array of marked-content
// stacks: the edits of the array against a plain array, sharing in clones,
// sameness and archives.
#include "Highlevel/RleArrayExt.h"
#include "Highlevel/TextRunsContainerImpl.h"
#include "TextRunsTestSupport.h"

#include <random>
#include <vector>

namespace {

using namespace TextRunsTest;

// A value of the run-length array: compared by identity only.
class CValue final : public Tsl::IObject {};

using CArrayOfValues = HC::CRleArrayExt<CValue>;

// The array's entries as (length, value) pairs.
std::vector<std::pair<std::int32_t, CValue*>> Entries(const CArrayOfValues& array)
{
    // The pairs hold bare pointers, which is enough to compare by identity but keeps no value
    // alive; the tests hold the values themselves.
    std::vector<std::pair<std::int32_t, CValue*>> entries;
    for (std::int32_t i = 0; i < array.GetEntryCount(); ++i)
        entries.emplace_back(array.GetEntry(i).Length, array.GetEntry(i).Value.Get());
    return entries;
}

TEST(RunLengthArray, InsertionsAndDeletionsMergeAsTheyShould)
{
    Tsl::CPtr<CValue> a(new CValue()), b(new CValue()), c(new CValue());
    // Gives each block its own array of two entries, a at positions 0 and 1 and b at 2 to 4, so
    // that no edit carries over into the next block.
    auto start = [&] {
        CArrayOfValues array;
        array.Insert(0, 2, a.Get());
        array.Insert(2, 3, b.Get());
        return array;
    };
    using TEntries = std::vector<std::pair<std::int32_t, CValue*>>;
    {
        CArrayOfValues array = start();
        // Position 2 is the border between a and b. Inserting b there lengthens the entry after
        // the border and makes no new one.
        array.Insert(2, 1, b.Get());
        EXPECT_EQ(Entries(array), (TEntries{{2, a.Get()}, {4, b.Get()}}));
    }
    {
        CArrayOfValues array = start();
        // Position 3 is one step inside b's entry, which is cut into lengths 1 and 2 around the
        // new value.
        array.Insert(3, 1, c.Get());
        EXPECT_EQ(Entries(array), (TEntries{{2, a.Get()}, {1, b.Get()}, {1, c.Get()}, {2, b.Get()}}));
    }
    {
        CArrayOfValues array = start();
        // The same border as in the first block, but the value now matches the entry before it, so
        // that one grows and b moves on to position 3.
        array.Insert(2, 1, a.Get());
        EXPECT_EQ(Entries(array), (TEntries{{3, a.Get()}, {3, b.Get()}}));
        EXPECT_EQ(array.GetAt(2), a.Get());
        EXPECT_EQ(array.GetAt(3), b.Get());
    }
    {
        CArrayOfValues array;
        array.Insert(0, 2, a.Get());
        array.Insert(2, 1, b.Get());
        array.Insert(3, 2, a.Get());
        // Removing the one b brings two entries of a together. They have to become a single entry
        // of length 4, not stay as 2 and 2.
        array.Delete(2, 1);
        EXPECT_EQ(Entries(array), (TEntries{{4, a.Get()}}));
        EXPECT_EQ(array.GetTotal(), 4);
    }
    {
        CArrayOfValues array = start();
        // A count of zero is allowed and does nothing: c gets no entry, and deleting nothing
        // inside a does not split it.
        array.Insert(0, 0, c.Get());
        array.Delete(1, 0);
        EXPECT_EQ(Entries(array), (TEntries{{2, a.Get()}, {3, b.Get()}}));
        ErrorTest::ExpectInternalError([&] { array.GetAt(5); });
        ErrorTest::ExpectInternalError([&] { array.GetAt(-1); });
        // The array holds 5 positions. Reading accepts 0 to 4 and insertion 0 to 5, the last
        // meaning append, so 6 is refused. A deletion must end within the array, and 4 + 2 passes
        // the end.
        ErrorTest::ExpectInternalError([&] { array.Insert(6, 1, a.Get()); });
        ErrorTest::ExpectInternalError([&] { array.Delete(4, 2); });
    }
}

// Random edits against a plain array that holds the value of every position.
TEST(RunLengthArray, RandomEditsAgreeWithAPlainArray)
{
    std::vector<Tsl::CPtr<CValue>> values;
    for (int i = 0; i < 4; ++i)
        values.emplace_back(new CValue());
    // A fixed seed makes a failing step come back on the next run. The numbers are reduced with a
    // plain remainder, as the standard distributions may differ between libraries.
    std::mt19937 random(20261228);
    CArrayOfValues array;
    std::vector<CValue*> model;
    for (int step = 0; step < 4000; ++step) {
        // About three edits in five insert, so the array tends to grow. An empty model forces an
        // insertion, because the other branch takes a remainder by its size.
        const bool insert = model.empty() || random() % 5 < 3;
        if (insert) {
            // One more than the size, so that appending at the end is among the choices.
            const auto position = static_cast<std::int32_t>(random() % (model.size() + 1));
            const auto count = static_cast<std::int32_t>(random() % 4);
            CValue* value = values[random() % values.size()].Get();
            array.Insert(position, count, value);
            model.insert(model.begin() + position, static_cast<std::size_t>(count), value);
        } else {
            const auto position = static_cast<std::int32_t>(random() % model.size());
            // Cut to what is left after the position, since a deletion past the end is an error
            // and not a shorter deletion. Zero remains possible.
            const auto count =
                static_cast<std::int32_t>(std::min<std::size_t>(random() % 4, model.size() - position));
            array.Delete(position, count);
            model.erase(model.begin() + position, model.begin() + position + count);
        }
        ASSERT_EQ(array.GetTotal(), static_cast<std::int32_t>(model.size())) << "step " << step;
        ASSERT_EQ(array.SumOfLengths(), array.GetTotal()) << "step " << step;
        // An edit that uses up an entry has to remove it; one left behind with length 0 would
        // still give the right total.
        for (std::int32_t i = 0; i < array.GetEntryCount(); ++i)
            ASSERT_GE(array.GetEntry(i).Length, 1) << "step " << step;
        // Reads in order, backwards and at random places from the cursor.
        if (step % 7 == 0) {
            // Full passes both ways make the read position step over each border between entries
            // in either direction. The other steps read three random places instead, which makes
            // it jump.
            for (std::size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(array.GetAt(static_cast<std::int32_t>(i)), model[i]) << "step " << step << " at " << i;
            for (std::size_t i = model.size(); i-- > 0;)
                ASSERT_EQ(array.GetAt(static_cast<std::int32_t>(i)), model[i]) << "step " << step << " at " << i;
        } else if (!model.empty()) {
            for (int k = 0; k < 3; ++k) {
                const std::size_t i = random() % model.size();
                ASSERT_EQ(array.GetAt(static_cast<std::int32_t>(i)), model[i]) << "step " << step << " at " << i;
            }
        }
    }
}

// Keeps the font next to the runs made over it. The tests declare it first, so it is destroyed
// after their containers.
struct TContainerFixture {
    Tsl::CPtr<CTestFont> font{new CTestFont()};
    Tsl::CPtr<HC::CTextRun> Run(std::uint16_t code) { return MakeRun(font.Get(), {{One(code), 0}}); }
};

TEST(TextRunsContainer, EveryInsertionStoresAClone)
{
    TContainerFixture f;
    Tsl::CPtr<HC::ITextRunsContainer> runs =
        Tsl::CreateObject<HC::ITextRunsContainer>(HC::TextRunsContainerClassName);
    Tsl::CPtr<HC::IMarkedContentItems> stack = NewStack();
    for (std::uint16_t code : {'A', 'B', 'C'})
        runs->Add(f.Run(code).Get(), stack.Get());
    ASSERT_EQ(runs->GetSize(), 3);
    auto* impl = dynamic_cast<HC::CTextRunsContainer*>(runs.Get());
    ASSERT_NE(impl, nullptr);
    // Entries merge by identity, and three clones are three different objects, so equal stacks
    // still take three entries of length 1.
    EXPECT_EQ(impl->GetMarkedContentArray().GetEntryCount(), 3);
    for (std::int32_t i = 0; i < 3; ++i) {
        EXPECT_NE(runs->GetMarkedContentItemsAt(i), stack.Get());
        EXPECT_EQ(impl->GetMarkedContentArray().GetEntry(i).Length, 1);
        for (std::int32_t j = 0; j < i; ++j)
            EXPECT_NE(runs->GetMarkedContentItemsAt(i), runs->GetMarkedContentItemsAt(j));
    }
    EXPECT_TRUE(runs->GetAt(1)->GetGlyph(0)->GetCode() == One('B'));
    // An index equal to the size appends. A null stack is stored as null and read back as null,
    // without an error.
    runs->InsertAt(f.Run('Z').Get(), nullptr, 3);
    EXPECT_EQ(runs->GetMarkedContentItemsAt(3), nullptr);
    ErrorTest::ExpectInternalError([&] { runs->GetAt(-1); });
    // With four runs the valid indices are 0 to 3 for reading and deleting, and 0 to 4 for
    // inserting.
    ErrorTest::ExpectInternalError([&] { runs->GetAt(4); });
    ErrorTest::ExpectInternalError([&] { runs->GetMarkedContentItemsAt(4); });
    ErrorTest::ExpectInternalError([&] { runs->InsertAt(f.Run('Y').Get(), nullptr, 5); });
    ErrorTest::ExpectInternalError([&] { runs->DeleteAt(4); });
    runs->DeleteAll();
    EXPECT_EQ(runs->GetSize(), 0);

    Tsl::CPtr<HC::ITextRunsContainer> one =
        Tsl::CreateObject<HC::ITextRunsContainer>(HC::TextRunsContainerClassName);
    one->Add(f.Run('A').Get(), stack.Get());
    // Taking out the last remaining run must also empty the array of stacks, which has to keep the
    // same length as the list of runs.
    one->DeleteAt(0);
    EXPECT_EQ(one->GetSize(), 0);
}

TEST(TextRunsContainer, SamenessAndClones)
{
    TContainerFixture f;
    Tsl::CPtr<HC::CTextRunsContainer> runs(new HC::CTextRunsContainer());
    Tsl::CPtr<HC::CTextRunsContainer> other(new HC::CTextRunsContainer());
    Tsl::CPtr<HC::IMarkedContentItems> stack = NewStack();
    Tsl::CPtr<HC::CTextRun> a = f.Run('A'), b = f.Run('B');
    runs->Add(a.Get(), stack.Get());
    runs->Add(b.Get(), stack.Get());
    other->Add(a.Get(), nullptr);
    EXPECT_FALSE(runs->IsSameAs(nullptr));
    // One run against two: a different count already makes the containers different.
    EXPECT_FALSE(runs->IsSameAs(other.Get()));
    other->Add(b.Get(), NewStack().Get());
    EXPECT_TRUE(runs->IsSameAs(other.Get())) << "the stacks are not compared";

    // A clone of the container is shallow: it names the same run and stack objects as its source.
    // The lists themselves are separate, so the deletion below shortens the clone and leaves the
    // source with two runs.
    Tsl::CPtr<HC::ITextRunsContainer> clone = runs->Clone();
    EXPECT_EQ(clone->GetAt(0), runs->GetAt(0));
    EXPECT_EQ(clone->GetMarkedContentItemsAt(1), runs->GetMarkedContentItemsAt(1));
    clone->DeleteAt(0);
    EXPECT_EQ(clone->GetSize(), 1);
    EXPECT_EQ(runs->GetSize(), 2);
    EXPECT_EQ(runs->GetAt(0), a.Get());
}

TEST(TextRunsContainer, ArchiveRoundTripAndDamagedArchives)
{
    TContainerFixture f;
    Tsl::CPtr<HC::CTextRunsContainer> runs(new HC::CTextRunsContainer());
    runs->Add(f.Run('A').Get(), NewStack().Get());
    runs->Add(f.Run('B').Get(), NewStack().Get());
    const std::vector<unsigned char> bytes = Store(runs.Get());
    Tsl::CPtr<HC::ITextRunsContainer> read = Load<HC::ITextRunsContainer>(bytes);
    ASSERT_TRUE(read);
    ASSERT_EQ(read->GetSize(), 2);
    // The runs read back are new objects, so sameness here rests on their values and not on their
    // addresses.
    EXPECT_TRUE(read->IsSameAs(runs.Get()));
    EXPECT_TRUE(read->GetAt(1)->GetGlyph(0)->GetCode() == One('B'));
    ASSERT_NE(read->GetMarkedContentItemsAt(1), nullptr);

    // An empty container: runs 0, total 0, entries 0, after the class name.
    Tsl::CPtr<HC::CTextRunsContainer> empty(new HC::CTextRunsContainer());
    const std::vector<unsigned char> emptyBytes = Store(empty.Get());
    ASSERT_GE(emptyBytes.size(), 12u);
    // The last 12 bytes are the three 32-bit counts. What comes before them is kept as it is and
    // reused as the head of the damaged archives.
    const std::size_t head = emptyBytes.size() - 12;
    auto withInts = [&](std::int32_t runsCount, std::int32_t total, std::int32_t entries) {
        std::vector<unsigned char> damaged(emptyBytes.begin(), emptyBytes.begin() + static_cast<long>(head));
        // Writes the counts with the low byte first. The cast to unsigned comes before the shift,
        // so -1 turns into four bytes of 0xFF.
        for (std::int32_t value : {runsCount, total, entries})
            for (int i = 0; i < 4; ++i)
                damaged.push_back(static_cast<unsigned char>(static_cast<std::uint32_t>(value) >> (8 * i)));
        return damaged;
    };
    // Three zeros rebuild a valid empty archive. This shows that the helper keeps the layout, so
    // the failures below come from the counts.
    EXPECT_EQ(Load<HC::ITextRunsContainer>(withInts(0, 0, 0))->GetSize(), 0);
    ExpectBadArchive([&] { Load<HC::ITextRunsContainer>(withInts(-1, 0, 0)); });
    ExpectBadArchive([&] { Load<HC::ITextRunsContainer>(withInts(0, 0, -1)); });
    // A total that disagrees with the runs is refused when read, not at the
    // next GetSize.
    ExpectBadArchive([&] { Load<HC::ITextRunsContainer>(withInts(0, 3, 0)); });
    // Five runs are announced, but the total is 0 and no run data follows.
    ExpectBadArchive([&] { Load<HC::ITextRunsContainer>(withInts(5, 0, 0)); });
}

} // namespace
