#include "Syntax/PdfRecentValues.h"
#include "Objects/PdfObjectsManager.h"
#include "Values/PdfEntities.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using namespace Quillon;

class RecentValues : public testing::Test {
protected:
    Tsl::CPtr<ValueTest::CTestDocument> m_document = ValueTest::MakeDocument();

    Tsl::CPtr<CPdfValue> Take(std::int32_t number, std::int32_t generation = 0)
    {
        Tsl::CPtr<CPdfValue> value;
        CPdfRecentValues::OfThread().TakeReference(value, m_document.Get(), number, generation);
        return value;
    }
    static std::uint64_t Made() { return CPdfRecentValues::OfThread().GetReferencesMade(); }
};

// A reference met again is the cell met before, and no new cell is made for
// it, however often it is met; each target met once makes one.
TEST_F(RecentValues, ReferencesMetAgainMakeNoNewCell)
{
    for (const int count : {100, 400}) {
        // Each round takes numbers of its own.
        const std::int32_t base = count * 10;
        const std::uint64_t before = Made();
        const Tsl::CPtr<CPdfValue> first = Take(base);
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(Take(base).Get(), first.Get());
        EXPECT_EQ(Made() - before, 1u) << count;

        const std::uint64_t beforeDistinct = Made();
        std::vector<Tsl::CPtr<CPdfValue>> held;
        for (int i = 0; i < count; ++i)
            held.push_back(Take(base + 1 + i));
        EXPECT_EQ(Made() - beforeDistinct, static_cast<std::uint64_t>(count)) << count;
        for (int i = 0; i < count; ++i)
            EXPECT_EQ(Take(base + 1 + i).Get(), held[static_cast<std::size_t>(i)].Get());
    }
}

// The cell names the target a reference made for the number and generation
// names, and another generation is another target.
TEST_F(RecentValues, CellNamesTheTargetOfItsNumberAndGeneration)
{
    const struct {
        std::int32_t number;
        std::int32_t generation;
    } rows[] = {{3, 0}, {3, 1}, {40, 0}, {40, 65535}};
    for (const auto& row : rows) {
        const Tsl::CPtr<CPdfValue> taken = Take(row.number, row.generation);
        ASSERT_EQ(taken->GetType(), PdfValueObjRef);
        Tsl::CPtr<CPdfObjRef> made;
        CPdfObjRef::CreateForNumber(made, row.number, row.generation, m_document.Get());
        EXPECT_EQ(taken->AsObjRef()->GetTargetId(), made->GetTargetId()) << row.number << " " << row.generation;
        EXPECT_EQ(taken->AsObjRef()->ToText(m_document.Get()), made->ToText(m_document.Get()));
    }
    EXPECT_NE(Take(3, 0).Get(), Take(3, 1).Get());
}

} // namespace
