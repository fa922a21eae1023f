// Dash patterns: the view edits the document's own [dashArray phase].
#include "Typified/DashPatternImpl.h"
#include "TypifiedTestSupport.h"

#include <gtest/gtest.h>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace TypifiedTest;
using ValueTest::ExpectInternalError;

// Fixture that builds a raw [dashArray phase] and reads the lengths back through the view, so
// tests can change one side and look at the other.
class DashPattern : public ::testing::Test, public CTypifiedDocument {
protected:
    // Lengths and phase are written as integers. Numbers written by the view are reals, so the
    // type of an element tells who wrote it.
    Tsl::CPtr<CPdfArray> Pattern(std::vector<std::int64_t> dashes, std::int64_t phase)
    {
        Tsl::CPtr<CPdfArray> lengths = values.Array();
        for (std::int64_t dash : dashes)
            lengths->Add(values.Int(dash).Get());
        return values.Array({lengths, values.Int(phase)});
    }
    static std::vector<double> Dashes(IDashPattern& pattern)
    {
        std::vector<double> dashes;
        for (std::int32_t i = 0; i < pattern.GetDashCount(); ++i)
            dashes.push_back(pattern.GetDash(i));
        return dashes;
    }
};

TEST_F(DashPattern, ReadsLengthsAndPhase)
{
    Tsl::CPtr<CPdfArray> array = Pattern({3, 2}, 0);
    Tsl::CPtr<CDashPatternImpl> pattern = Factory()->CreateDashPattern(array.Get(), cell);
    EXPECT_EQ(Dashes(*pattern), (std::vector<double>{3, 2}));
    EXPECT_EQ(pattern->GetPhase(), 0.0);
    EXPECT_EQ(pattern->GetDocument(), document.Get());
    // A length a file gives as something else counts as 0.
    array->GetAt(0)->AsArray()->Add(values.Name("x").Get());
    EXPECT_EQ(pattern->GetDash(2), 0.0);
    // There are three lengths by now, so 3 is the first index out of range.
    ExpectInternalError([&] { pattern->GetDash(3); });
    ExpectInternalError([&] { pattern->GetDash(-1); });
}

TEST_F(DashPattern, EditsTheDocumentsArray)
{
    struct CCase {
        std::int32_t index;
        std::vector<double> result;
    };
    // The new length goes before the given index. Index 2 equals the count and appends: 3, 2
    // becomes 3, 2, 4.
    const CCase cases[] = {{0, {4, 3, 2}}, {1, {3, 4, 2}}, {2, {3, 2, 4}}};
    for (const CCase& c : cases) {
        Tsl::CPtr<CPdfArray> array = Pattern({3, 2}, 0);
        Tsl::CPtr<CDashPatternImpl> pattern = Factory()->CreateDashPattern(array.Get(), cell);
        pattern->InsertDash(c.index, 4);
        EXPECT_EQ(Dashes(*pattern), c.result);
        // The inserted 4 is stored as a real although it is a whole number.
        EXPECT_EQ(array->GetAt(0)->AsArray()->GetAt(c.index)->GetType(), PdfValueFloat);
    }
    Tsl::CPtr<CPdfArray> array = Pattern({3, 2}, 0);
    Tsl::CPtr<CDashPatternImpl> pattern = Factory()->CreateDashPattern(array.Get(), cell);
    // 3 is past the count of 2 and would leave a gap, so it is refused.
    ExpectInternalError([&] { pattern->InsertDash(3, 4); });
    pattern->SetPhase(1.5);
    // Setting the phase replaces element 1; a size of 3 would mean it had been appended.
    ASSERT_EQ(array->GetSize(), 2);
    EXPECT_EQ(array->GetAt(1)->GetType(), PdfValueFloat);
    EXPECT_EQ(array->GetNumberAt(1), 1.5);
}

TEST_F(DashPattern, NewPatternIsASolidLine)
{
    Tsl::CPtr<CPlainDict> state = Wrap<CPlainDict>(values.Dictionary().Get());
    Tsl::CPtr<IDashPattern> pattern = state->CreateDashPattern();
    EXPECT_EQ(pattern->GetDashCount(), 0);
    EXPECT_EQ(pattern->GetPhase(), 0.0);
    EXPECT_FALSE(state->HasKey("D")); // nothing stored until it is set
    // An empty pattern takes an insertion only at index 0.
    ExpectInternalError([&] { pattern->InsertDash(1, 3); });
    pattern->InsertDash(0, 3);
    state->SetDashPattern("D", pattern.Get());

    // Read back, the view stands for the very array of the dictionary.
    Tsl::CPtr<IDashPattern> read;
    ASSERT_TRUE(state->GetDashPattern("D", read));
    read->InsertDash(1, 5);
    EXPECT_EQ(state->GetArray("D")->GetAt(0)->AsArray()->GetSize(), 2);
    // A failed read returns false and must not create the missing entry as a side effect.
    EXPECT_FALSE(state->GetDashPattern("Absent", read));
    EXPECT_FALSE(state->HasKey("Absent"));
}

TEST_F(DashPattern, ShapeIsCheckedWhenMade)
{
    // Three wrong shapes: no elements, a number where the array of lengths belongs, and a null
    // where the phase belongs. They are refused on creation, so the accessors can count on both
    // elements being there.
    for (const Tsl::CPtr<CPdfArray>& array :
         {values.Array(), values.Array({values.Int(3), values.Int(0)}), values.Array({values.Array(), values.Null()})})
        ExpectInternalError([&] { Factory()->CreateDashPattern(array.Get(), cell); });
}

} // namespace
