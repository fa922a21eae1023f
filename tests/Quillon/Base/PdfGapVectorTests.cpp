#include "Base/PdfGapVector.h"
#include "ErrorTestSupport.h"

#include <cstddef>
#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

using ErrorTest::ExpectInternalError;
using Quillon::CPdfGapVector;
using Quillon::PdfGapVectorShiftedElements;

std::vector<int> Values(const CPdfGapVector<int>& vector)
{
    std::vector<int> values;
    for (std::size_t i = 0; i < vector.GetSize(); ++i)
        values.push_back(vector[i]);
    return values;
}

// A small generator of its own, so that every run edits the same places.
class CSteps {
public:
    std::uint32_t Next(std::uint32_t bound)
    {
        m_state = m_state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<std::uint32_t>(m_state >> 33) % bound;
    }

private:
    std::uint64_t m_state = 12345;
};

TEST(PdfGapVector, EditsAnywhereAgreeWithAPlainVector)
{
    // Insertions, removals, appends and reservations at places near the last
    // edit and far from it, checked against a plain vector after each.
    struct CCase {
        int steps;
        // The largest distance from the last edit; 0: anywhere.
        std::uint32_t near;
    };
    for (const CCase test : {CCase{3000, 0}, CCase{3000, 3}, CCase{2000, 40}}) {
        CPdfGapVector<int> vector;
        std::vector<int> model;
        CSteps steps;
        std::size_t last = 0;
        for (int i = 0; i < test.steps; ++i) {
            const std::uint32_t what = steps.Next(10);
            std::size_t at = test.near == 0 || model.empty()
                                 ? steps.Next(static_cast<std::uint32_t>(model.size() + 1))
                                 : std::min(model.size(), last + steps.Next(test.near));
            if (what < 5) {
                vector.InsertAt(at, static_cast<int>(i));
                model.insert(model.begin() + static_cast<std::ptrdiff_t>(at), i);
            } else if (what < 8 && !model.empty()) {
                at = std::min(at, model.size() - 1);
                vector.RemoveAt(at);
                model.erase(model.begin() + static_cast<std::ptrdiff_t>(at));
            } else if (what == 8) {
                vector.Add(-i);
                model.push_back(-i);
            } else {
                vector.Reserve(model.size() + steps.Next(5));
                EXPECT_GE(vector.GetCapacity(), model.size());
            }
            last = at;
            ASSERT_EQ(vector.GetSize(), model.size());
            if (i % 97 == 0) {
                ASSERT_EQ(Values(vector), model);
            }
        }
        ASSERT_EQ(Values(vector), model);
        vector.Clear();
        EXPECT_TRUE(vector.IsEmpty());
        vector.Add(7);
        EXPECT_EQ(Values(vector), std::vector<int>{7});
    }
}

TEST(PdfGapVector, IndicesOutOfRangeAreInternalErrors)
{
    CPdfGapVector<int> vector;
    ExpectInternalError([&] { vector.RemoveAt(0); });
    ExpectInternalError([&] { vector.InsertAt(1, 1); });
    vector.Add(1);
    vector.InsertAt(0, 0);
    ExpectInternalError([&] { (void)vector[2]; });
    ExpectInternalError([&] { vector.InsertAt(3, 1); });
    EXPECT_EQ(Values(vector), (std::vector<int>{0, 1}));
}

// Elements shifted by a run of edits over a vector of `size` elements: from
// the front to the back, every `stride` elements one is removed and one put
// `stride - 1` places further, as a run that edits each page of a long
// list once does.
std::int64_t ShiftedByARunOfEdits(std::size_t size, std::size_t stride)
{
    CPdfGapVector<int> vector;
    for (std::size_t i = 0; i < size; ++i)
        vector.Add(static_cast<int>(i));
    const std::int64_t before = PdfGapVectorShiftedElements();
    for (std::size_t at = 0; at + stride <= size; at += stride) {
        const int moved = vector[at];
        vector.RemoveAt(at);
        vector.InsertAt(at + stride - 1, static_cast<int>(moved));
    }
    return PdfGapVectorShiftedElements() - before;
}

TEST(PdfGapVector, EditsAPageApartShiftAPagesWorthWhateverTheLength)
{
    constexpr std::size_t Stride = 100;
    const std::int64_t small = ShiftedByARunOfEdits(10000, Stride);
    const std::int64_t large = ShiftedByARunOfEdits(40000, Stride);
    // Four times the pages: four times the edits, each shifting about a page.
    EXPECT_GT(small, 0);
    EXPECT_LE(small, static_cast<std::int64_t>(10000 / Stride * 2 * Stride));
    EXPECT_LE(large, 4 * small + static_cast<std::int64_t>(Stride));
}

} // namespace
