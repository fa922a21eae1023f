// The hint tables of a linearised file, read back bit by bit: each header
// field gives the width of its items, the items use exactly that width, each
// column of items starts on a byte, and the room reserved before the file is
// written holds what is measured after.
#include "Writer/PdfLinearizationHints.h"
#include "Base/QuillonMessages.h"
#include "ValueTestSupport.h"

#include <gtest/gtest.h>
#include <limits>

namespace {

using namespace Quillon;

class CBitReader {
public:
    CBitReader(const CByteArray& bytes, std::int64_t start) : m_bytes(bytes), m_bit(start * 8) {}

    std::uint64_t Get(std::int32_t bits)
    {
        std::uint64_t value = 0;
        for (std::int32_t i = 0; i < bits; ++i, ++m_bit) {
            const BYTE byte = m_bytes[static_cast<std::size_t>(m_bit / 8)];
            value = (value << 1) | ((byte >> (7 - m_bit % 8)) & 1);
        }
        return value;
    }
    void Align() { m_bit = (m_bit + 7) / 8 * 8; }
    std::int64_t GetBytePosition() const { return (m_bit + 7) / 8; }

private:
    const CByteArray& m_bytes;
    std::int64_t m_bit;
};

TPdfPageHint Page(std::int32_t objects, std::int64_t length, std::int64_t contentOffset, std::int64_t contentLength,
                  std::initializer_list<std::int32_t> shared)
{
    TPdfPageHint page;
    page.objects = objects;
    page.length = length;
    page.contentOffset = contentOffset;
    page.contentLength = contentLength;
    for (const std::int32_t id : shared)
        page.sharedIds.Add(id);
    return page;
}

// Three pages; the later two refer to objects of the first page's part (0
// to 2) and to the two shared objects (3 and 4).
TPdfLinearizationHintData ThreePages()
{
    TPdfLinearizationHintData data;
    data.pages.Add(Page(3, 1000, 20, 900, {}));
    data.pages.Add(Page(5, 1300, 30, 1200, {1, 3, 4}));
    data.pages.Add(Page(4, 700, 25, 600, {4}));
    data.firstPageOffset = 517;
    data.firstPageEntries = 3;
    data.firstSharedNumber = 12;
    data.firstSharedOffset = 4100;
    for (const std::int64_t length : {100, 50, 300, 40, 41})
        data.sharedLengths.Add(length);
    data.hasOutlines = true;
    data.outlineNumber = 14;
    data.outlineOffset = 4300;
    data.outlineObjects = 2;
    data.outlineLength = 90;
    return data;
}

TEST(CPdfLinearizationHints, BitWidthsHoldEveryNumberUpToTheValue)
{
    const std::pair<std::uint64_t, std::int32_t> cases[] = {
        {0, 0}, {1, 1}, {2, 2}, {3, 2}, {255, 8}, {256, 9}, {65535, 16}, {std::numeric_limits<std::uint32_t>::max(), 32},
    };
    for (const auto& [value, bits] : cases)
        EXPECT_EQ(CPdfLinearizationHints::GetBitWidth(value), bits) << value;
}

TEST(CPdfLinearizationHints, EachHeaderFieldGivesTheWidthItsItemsUse)
{
    const TPdfLinearizationHintData data = ThreePages();
    const CPdfLinearizationHints::TRoom room = CPdfLinearizationHints::Reserve(data);
    CByteArray bytes;
    CPdfLinearizationHints::Write(data, room, bytes);
    ASSERT_EQ(static_cast<std::int64_t>(bytes.GetSize()), room.size);

    CBitReader page(bytes, 0);
    EXPECT_EQ(page.Get(32), 3u);    // least objects
    EXPECT_EQ(page.Get(32), 517u);  // first page's offset
    EXPECT_EQ(page.Get(16), 2u);    // 5 - 3 needs 2 bits
    EXPECT_EQ(page.Get(32), 700u);  // least length
    EXPECT_EQ(page.Get(16), 10u);   // 1300 - 700 = 600 needs 10 bits
    EXPECT_EQ(page.Get(32), 20u);   // least content offset
    EXPECT_EQ(page.Get(16), 4u);    // 10
    EXPECT_EQ(page.Get(32), 600u);  // least content length
    EXPECT_EQ(page.Get(16), 10u);   // 600
    EXPECT_EQ(page.Get(16), 2u);    // at most 3 references
    EXPECT_EQ(page.Get(16), 3u);    // identifiers up to 4
    EXPECT_EQ(page.Get(16), 0u);    // no numerators
    EXPECT_EQ(page.Get(16), 4u);    // their denominator
    for (const std::uint64_t objects : {0u, 2u, 1u})
        EXPECT_EQ(page.Get(2), objects);
    page.Align();
    for (const std::uint64_t length : {300u, 600u, 0u})
        EXPECT_EQ(page.Get(10), length);
    page.Align();
    for (const std::uint64_t references : {0u, 3u, 1u})
        EXPECT_EQ(page.Get(2), references);
    page.Align();
    for (const std::uint64_t id : {1u, 3u, 4u, 4u})
        EXPECT_EQ(page.Get(3), id);
    page.Align();
    for (const std::uint64_t offset : {0u, 10u, 5u})
        EXPECT_EQ(page.Get(4), offset);
    page.Align();
    for (const std::uint64_t length : {300u, 600u, 0u})
        EXPECT_EQ(page.Get(10), length);
    // What is left of the page table's room is zero.
    for (std::int64_t at = page.GetBytePosition(); at < room.sharedOffset; ++at)
        EXPECT_EQ(bytes[static_cast<std::size_t>(at)], 0) << at;

    CBitReader shared(bytes, room.sharedOffset);
    EXPECT_EQ(shared.Get(32), 12u);
    EXPECT_EQ(shared.Get(32), 4100u);
    EXPECT_EQ(shared.Get(32), 3u);
    EXPECT_EQ(shared.Get(32), 5u);
    EXPECT_EQ(shared.Get(16), 0u);   // every group one object
    EXPECT_EQ(shared.Get(32), 40u);  // least length
    EXPECT_EQ(shared.Get(16), 9u);   // 300 - 40 = 260 needs 9 bits
    for (const std::uint64_t length : {60u, 10u, 260u, 0u, 1u})
        EXPECT_EQ(shared.Get(9), length);
    shared.Align();
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(shared.Get(1), 0u);

    CBitReader outline(bytes, room.outlineOffset);
    for (const std::uint64_t value : {14u, 4300u, 2u, 90u})
        EXPECT_EQ(outline.Get(32), value);
    EXPECT_EQ(room.size, room.outlineOffset + 16);
}

TEST(CPdfLinearizationHints, TheRoomDependsOnTheCountsOnly)
{
    TPdfLinearizationHintData data = ThreePages();
    const CPdfLinearizationHints::TRoom room = CPdfLinearizationHints::Reserve(data);
    // Lengths at their widest still fit the room.
    for (TPdfPageHint& page : data.pages) {
        page.length = std::numeric_limits<std::uint32_t>::max();
        page.contentLength = 0;
    }
    const CPdfLinearizationHints::TRoom again = CPdfLinearizationHints::Reserve(data);
    EXPECT_EQ(again.size, room.size);
    EXPECT_EQ(again.sharedOffset, room.sharedOffset);
    CByteArray bytes;
    CPdfLinearizationHints::Write(data, room, bytes);
    EXPECT_EQ(static_cast<std::int64_t>(bytes.GetSize()), room.size);
    // A file without outlines of their own has no outline table.
    data.hasOutlines = false;
    EXPECT_EQ(CPdfLinearizationHints::Reserve(data).size, room.outlineOffset);
}

TEST(CPdfLinearizationHints, ValuesBeyondThirtyTwoBitsAreRefused)
{
    TPdfLinearizationHintData data = ThreePages();
    const CPdfLinearizationHints::TRoom room = CPdfLinearizationHints::Reserve(data);
    data.firstSharedOffset = std::int64_t{1} << 32;
    CByteArray bytes;
    ValueTest::ExpectCheckError([&] { CPdfLinearizationHints::Write(data, room, bytes); },
                                ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}

} // namespace
