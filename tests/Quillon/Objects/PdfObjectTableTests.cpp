// The table of object handles by unique id: lookups, removal from the middle
// of a run of slots, growth and the handles it holds, beside a std::map given
// the same operations.
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectTable.h"
#include "ValueTestSupport.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <random>
#include <vector>

namespace {

using namespace Quillon;

class PdfObjectTables : public testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();

    Tsl::CPtr<CPdfObject> NewHandle(std::int32_t number)
    {
        return Tsl::CPtr<CPdfObject>(new CPdfObject(m_document.Get(), number));
    }

    static void ExpectSame(const CPdfObjectTable& table, const std::map<std::int64_t, Tsl::CPtr<CPdfObject>>& expected)
    {
        ASSERT_EQ(table.GetCount(), expected.size());
        for (const auto& [id, object] : expected)
            ASSERT_EQ(table.Lookup(id), object.Get()) << id;
        std::map<std::int64_t, CPdfObject*> listed;
        table.ForEach([&](CPdfObject* object) { EXPECT_TRUE(listed.emplace(object->GetUniqueId(), object).second); });
        ASSERT_EQ(listed.size(), expected.size());
        for (const auto& [id, object] : expected)
            EXPECT_EQ(listed[id], object.Get()) << id;
    }
};

TEST_F(PdfObjectTables, ARandomRunMatchesAMap)
{
    // Ids come close together, as one document's do, with the ids of other
    // things between them.
    std::vector<Tsl::CPtr<CPdfObject>> handles;
    for (std::int32_t number = 1; number <= 6000; ++number) {
        handles.push_back(NewHandle(number));
        if (number % 3 == 0)
            NewHandle(number);
    }
    std::mt19937 random(25);
    std::uniform_int_distribution<std::size_t> pick(0, handles.size() - 1);
    CPdfObjectTable table;
    std::map<std::int64_t, Tsl::CPtr<CPdfObject>> expected;
    for (int step = 0; step < 40000; ++step) {
        const Tsl::CPtr<CPdfObject>& handle = handles[pick(random)];
        const std::int64_t id = handle->GetUniqueId();
        if (step % 5 < 3) {
            if (!expected.count(id)) {
                table.Add(handle.Get());
                expected.emplace(id, handle);
            }
        } else {
            EXPECT_EQ(table.Remove(id), expected.erase(id) == 1);
        }
        ASSERT_EQ(table.Lookup(id) != nullptr, expected.count(id) == 1) << step;
        if (step % 4000 == 0)
            ExpectSame(table, expected);
    }
    ExpectSame(table, expected);
    // Emptied one by one, every remaining handle stays found to the last.
    while (!expected.empty()) {
        const std::int64_t id = expected.begin()->first;
        EXPECT_TRUE(table.Remove(id));
        expected.erase(expected.begin());
        if (expected.size() % 500 == 0)
            ExpectSame(table, expected);
    }
    EXPECT_EQ(table.GetCount(), 0u);
    EXPECT_EQ(table.Lookup(handles[0]->GetUniqueId()), nullptr);
    EXPECT_FALSE(table.Remove(handles[0]->GetUniqueId()));
}

TEST_F(PdfObjectTables, TheTableHoldsItsHandlesUntilTheyGo)
{
    CPdfObjectTable table;
    EXPECT_EQ(table.Lookup(1), nullptr);
    EXPECT_FALSE(table.Remove(1));
    Tsl::CPtr<CPdfObject> kept = NewHandle(1);
    Tsl::CPtr<CPdfObject> other = NewHandle(2);
    const long alone = kept->GetRefCount();
    table.Add(kept.Get());
    table.Add(other.Get());
    EXPECT_EQ(kept->GetRefCount(), alone + 1);
    // A second handle of one id is a fault of the caller.
    ValueTest::ExpectInternalError([&] { table.Add(kept.Get()); });
    EXPECT_TRUE(table.Remove(kept->GetUniqueId()));
    EXPECT_EQ(kept->GetRefCount(), alone);
    EXPECT_EQ(table.Lookup(other->GetUniqueId()), other.Get());
    table.RemoveAll();
    EXPECT_EQ(other->GetRefCount(), alone);
    EXPECT_EQ(table.GetCount(), 0u);
    // The table is usable again once emptied.
    table.Add(kept.Get());
    EXPECT_EQ(table.Lookup(kept->GetUniqueId()), kept.Get());

    // The last reference may be the table's.
    std::int64_t heldId = 0;
    {
        const Tsl::CPtr<CPdfObject> passing = NewHandle(3);
        heldId = passing->GetUniqueId();
        table.Add(passing.Get());
    }
    ASSERT_NE(table.Lookup(heldId), nullptr);
    EXPECT_EQ(table.Lookup(heldId)->GetObjectNumber(), 3);
    EXPECT_TRUE(table.Remove(heldId));
    EXPECT_EQ(table.Lookup(heldId), nullptr);
}

TEST_F(PdfObjectTables, EmptyingTheTableLetsGoOfEveryHandle)
{
    // Ids close together (the handles of a file) and ids far apart in a
    // table of few slots.
    for (const std::size_t step : {std::size_t{7}, std::size_t{199}}) {
        SCOPED_TRACE(step);
        std::vector<Tsl::CPtr<CPdfObject>> handles;
        for (std::int32_t i = 0; i < 2000; ++i)
            handles.push_back(NewHandle(i + 1));
        const long alone = handles[0]->GetRefCount();
        CPdfObjectTable table;
        if (step == 7) {
            for (const Tsl::CPtr<CPdfObject>& handle : handles)
                table.Add(handle.Get());
            for (std::size_t i = 0; i < handles.size(); ++i) {
                if (i % step != 0)
                    table.Remove(handles[i]->GetUniqueId());
            }
        } else {
            table.Add(handles.front().Get());
            table.Add(handles.back().Get());
        }
        table.RemoveAll();
        EXPECT_EQ(table.GetCount(), 0u);
        for (const Tsl::CPtr<CPdfObject>& handle : handles) {
            EXPECT_EQ(handle->GetRefCount(), alone);
            EXPECT_EQ(table.Lookup(handle->GetUniqueId()), nullptr);
        }
    }
}

} // namespace
