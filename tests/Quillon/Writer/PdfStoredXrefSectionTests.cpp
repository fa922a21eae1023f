/*
 * Exercises the numbering, state checks and layout of one cross-reference section. Each test
 * builds its own sections, adds entries by object number in varying order, closes them, and only
 * then asks for the layout, the runs or single entries. File offsets are set separately, once per
 * in-use entry, and here before the entries are closed. A section with a previous one also depends
 * on the written offset of that one. Calls out of order or with bad arguments are expected to end
 * in an internal error, while a table too large to lay out is expected to give a check error with
 * its own code and message.
 */
#include "ErrorTestSupport.h"
#include "Writer/PdfStoredXrefSection.h"
#include "Base/QuillonMessages.h"
#include "ValueTestSupport.h"

#include <algorithm>
#include <cstdint>
#include <vector>
#include <functional>
#include <limits>
#include <gtest/gtest.h>

namespace {

using Quillon::CPdfStoredXrefEntry;
using Quillon::CPdfStoredXrefSection;
using Section = Tsl::CPtr<CPdfStoredXrefSection>;

// With no arguments this gives a full section without a previous one, which most tests need. The
// previous section is passed as a raw pointer, so the callers keep their own pointer to it for the
// whole test.
Section MakeSection(CPdfStoredXrefSection::TSectionKind kind = CPdfStoredXrefSection::KindFull,
                    CPdfStoredXrefSection* previous = nullptr)
{
    return Section(new CPdfStoredXrefSection(kind, previous));
}

// The six kinds split into two halves: three must stand alone, three must follow another section.
// Each kind is tried both ways, so a constructor that checked only one direction would fail here.
TEST(CPdfStoredXrefSection, KindsNeedOrRefuseAPreviousSection)
{
    Section first = MakeSection();
    for (const auto kind :
         {CPdfStoredXrefSection::KindFull, CPdfStoredXrefSection::KindFirstOfTwo, CPdfStoredXrefSection::KindMain}) {
        EXPECT_NO_FATAL_FAILURE(MakeSection(kind));
        ErrorTest::ExpectInternalError([&] { MakeSection(kind, first.Get()); });
    }
    for (const auto kind : {CPdfStoredXrefSection::KindUpdate, CPdfStoredXrefSection::KindSecondOfTwo,
                            CPdfStoredXrefSection::KindFirstPage}) {
        EXPECT_NO_FATAL_FAILURE(MakeSection(kind, first.Get()));
        ErrorTest::ExpectInternalError([&] { MakeSection(kind); });
    }
    // The cast gets a number past the type check of the enumeration, so the constructor itself has
    // to refuse it, even with no previous section given.
    ErrorTest::ExpectInternalError([] { MakeSection(static_cast<CPdfStoredXrefSection::TSectionKind>(6)); });
    EXPECT_EQ(first->GetKind(), Quillon::IPdfStoredEntity::KindXrefSection);
}

// With nothing before it, the table must start at object 0. Entries 1, 2 and 4 therefore give five
// rows, 0 to 4, and the two numbers never added, 0 and 3, are filled with free entries.
TEST(CPdfStoredXrefSection, GapsFromZeroAreFreeEntries)
{
    Section section = MakeSection();
    section->AddEntry(1, 0);
    section->AddEntry(2, 0);
    section->AddEntry(4, 3);
    section->CloseEntries();
    const CPdfStoredXrefSection::CLayout layout = section->GetLayout();
    EXPECT_EQ(layout.firstNumber, 0);
    EXPECT_EQ(layout.count, 5);
    EXPECT_TRUE(layout.hasGaps);
    EXPECT_TRUE(layout.hasInUse);
    EXPECT_FALSE(layout.hasCompressed);
    EXPECT_TRUE(layout.hasUnresolved);
    // A free filler equals a default-constructed entry, so the defaults of that type (generation
    // 65535, offset 0) are what a gap holds.
    for (const int free : {0, 3}) {
        const CPdfStoredXrefEntry entry = section->GetEntry(free);
        EXPECT_EQ(entry, CPdfStoredXrefEntry());
        EXPECT_EQ(entry.type, CPdfStoredXrefEntry::TypeFree);
        EXPECT_EQ(entry.generation, 65535);
        EXPECT_EQ(entry.offset, 0);
    }
    EXPECT_EQ(section->GetEntry(4), CPdfStoredXrefEntry::InUse(4, 3));
    // Number 5 is one above the highest entry: a gap below the highest reads as free, but a number
    // past the end is an error.
    ErrorTest::ExpectInternalError([&] { section->GetEntry(5); });
    ErrorTest::ExpectInternalError([&] { section->AddEntry(5, 0); });
}

// Numbers 10 to 12 give a first number of 10 and three rows. Nothing is filled in from 0, unlike
// in a section that stands alone.
TEST(CPdfStoredXrefSection, ASectionWithAPreviousOneStartsAtItsLowestNumber)
{
    Section main = MakeSection(CPdfStoredXrefSection::KindMain);
    Section firstPage = MakeSection(CPdfStoredXrefSection::KindFirstPage, main.Get());
    for (int number = 10; number <= 12; ++number)
        firstPage->AddEntry(number, 0);
    firstPage->CloseEntries();
    const CPdfStoredXrefSection::CLayout layout = firstPage->GetLayout();
    EXPECT_EQ(layout.firstNumber, 10);
    EXPECT_EQ(layout.count, 3);
    EXPECT_FALSE(layout.hasGaps);
    EXPECT_TRUE(firstPage->HasFullTrailer());
    EXPECT_FALSE(main->HasFullTrailer());
    EXPECT_FALSE(firstPage->IsPreviousWritten());
    // The offset of the previous section is not known until that section has been given its
    // written offset, so asking earlier is an error. Once 1234 is set on the main section, the
    // first-page section reports it without any call of its own.
    ErrorTest::ExpectInternalError([&] { firstPage->GetPreviousOffset(); });
    main->SetWrittenOffset(1234);
    EXPECT_EQ(firstPage->GetPreviousOffset(), 1234);
    // Having no previous section is not an error: the answer is -1, at any time.
    EXPECT_EQ(main->GetPreviousOffset(), -1);
}

// After 20, the numbers 16 and 13 extend the held range downwards and 30 extends it upwards, so
// entries already added must keep their places as it grows.
TEST(CPdfStoredXrefSection, TheWindowGrowsAroundTheNumbers)
{
    Section section = MakeSection();
    section->AddEntry(20, 0);
    section->AddEntry(16, 0);
    section->AddEntry(13, 0);
    section->AddEntry(30, 0);
    ErrorTest::ExpectInternalError([&] { section->AddEntry(20, 0); });
    // A number is taken whatever the type of its entry: 16 is in use, so it can't be added again
    // as a compressed one.
    ErrorTest::ExpectInternalError([&] { section->AddCompressedEntry(16, 5, 0); });
    section->CloseEntries();
    // The count runs from 0 to 30, hence 31, while the lowest number is 13, the lowest one really
    // added.
    EXPECT_EQ(section->GetLayout().count, 31);
    EXPECT_EQ(section->GetLowestNumber(), 13);
    EXPECT_EQ(section->GetHighestNumber(), 30);
    for (const int number : {13, 16, 20, 30})
        EXPECT_EQ(section->GetEntry(number).number, number);
    EXPECT_EQ(section->GetEntry(14), CPdfStoredXrefEntry());
}

TEST(CPdfStoredXrefSection, OffsetsAreSetOncePerInUseEntry)
{
    Section section = MakeSection();
    section->AddEntry(1, 0);
    section->AddEntry(2, 0);
    section->AddEntry(3, 1);
    section->AddCompressedEntry(4, 2, 0);
    EXPECT_FALSE(section->IsComplete());
    section->SetEntryOffset(1, 0, 15);
    section->SetEntryOffset(2, 0, 100);
    EXPECT_FALSE(section->IsComplete());
    // Four refusals: an offset already set, a generation that doesn't match (3 was added with 1),
    // a compressed entry, which has no offset, and a number never added.
    ErrorTest::ExpectInternalError([&] { section->SetEntryOffset(1, 0, 16); });
    ErrorTest::ExpectInternalError([&] { section->SetEntryOffset(3, 0, 200); });
    ErrorTest::ExpectInternalError([&] { section->SetEntryOffset(4, 0, 200); });
    ErrorTest::ExpectInternalError([&] { section->SetEntryOffset(9, 0, 200); });
    section->SetEntryOffset(3, 1, 200);
    // Complete means that each in-use entry has its offset; the compressed entry 4 is not waited
    // for.
    EXPECT_TRUE(section->IsComplete());
    section->CloseEntries();
    const CPdfStoredXrefSection::CLayout layout = section->GetLayout();
    EXPECT_TRUE(layout.hasCompressed);
    EXPECT_FALSE(layout.hasUnresolved);
    EXPECT_EQ(section->GetEntry(4), CPdfStoredXrefEntry::Compressed(4, 2, 0));
    EXPECT_EQ(section->GetEntry(1).offset, 15);
    section->CloseOffsets();
    ErrorTest::ExpectInternalError([&] { section->SetEntryOffset(2, 0, 1); });
}

// Entries are kept packed; each field reads back whole at its extremes, and
// room made ahead changes nothing.
TEST(CPdfStoredXrefSection, EntriesKeepTheirFieldsWholeAtTheirExtremes)
{
    Section section = MakeSection();
    section->ReserveEntries(10);
    constexpr std::int64_t Far = std::int64_t{1} << 40;
    constexpr std::int32_t MaxGeneration = 65535;
    constexpr std::int32_t Largest = std::numeric_limits<std::int32_t>::max();
    section->AddEntry(1, MaxGeneration);
    section->AddCompressedEntry(2, Largest, Largest - 1);
    section->AddEntry(3, 0);
    section->AddCompressedEntry(4, 1, 0);
    section->SetEntryOffset(1, MaxGeneration, Far);
    // Zero is a real offset here and must count as set. Were it taken to mean unresolved, the
    // section would never become complete.
    section->SetEntryOffset(3, 0, 0);
    // Asking for room for two when four entries are held must not drop or shorten any of them.
    section->ReserveEntries(2);
    section->CloseEntries();
    section->GetLayout();
    EXPECT_EQ(section->GetEntry(1), CPdfStoredXrefEntry::InUse(1, MaxGeneration, Far));
    EXPECT_EQ(section->GetEntry(2), CPdfStoredXrefEntry::Compressed(2, Largest, Largest - 1));
    EXPECT_EQ(section->GetEntry(3), CPdfStoredXrefEntry::InUse(3, 0, 0));
    EXPECT_EQ(section->GetEntry(4), CPdfStoredXrefEntry::Compressed(4, 1, 0));
    EXPECT_TRUE(section->IsComplete());
}

TEST(CPdfStoredXrefSection, ArgumentsAndClosedSectionsAreChecked)
{
    Section section = MakeSection();
    ErrorTest::ExpectInternalError([&] { section->AddEntry(0, 0); });
    ErrorTest::ExpectInternalError([&] { section->AddEntry(1, -1); });
    ErrorTest::ExpectInternalError([&] { section->AddCompressedEntry(1, 0, 0); });
    ErrorTest::ExpectInternalError([&] { section->AddCompressedEntry(1, 1, -1); });
    ErrorTest::ExpectInternalError([&] { section->GetLayout(); });
    ErrorTest::ExpectInternalError([&] { section->GetCount(); });
    // Number 1 was refused three times above, and is still accepted here: a refused call leaves no
    // entry behind.
    section->AddEntry(1, 0);
    section->CloseEntries();
    ErrorTest::ExpectInternalError([&] { section->AddEntry(2, 0); });
    EXPECT_EQ(section->GetLayout().count, 2);
    EXPECT_EQ(section->GetCount(), 2);
    // A mark is accepted only by the main section in this test, and there only when it isn't 0.
    ErrorTest::ExpectInternalError([&] { section->SetMainTableMark(10); });
    Section main = MakeSection(CPdfStoredXrefSection::KindMain);
    ErrorTest::ExpectInternalError([&] { main->SetMainTableMark(0); });
    main->SetMainTableMark(77);
    EXPECT_EQ(main->GetMainTableMark(), 77);
}

// A few objects with numbers in the millions or billions are entries held
// beside the window, and their rows are subsections of their own: neither
// the memory nor the table grows with the numbers.
TEST(CPdfStoredXrefSection, NumbersFarAboveTheCountOfObjectsAreSubsectionsOfTheirOwn)
{
    struct TCase {
        // Each run is its first number and its count of rows. For 1, 3, 60, 3000000 and 3000050
        // the runs are 0 to 60 (61 rows) and 3000000 to 3000050 (51 rows).
        const char* name;
        std::vector<std::int32_t> numbers;
        std::vector<CPdfStoredXrefSection::CRun> runs;
    };
    const TCase cases[] = {
        {"one far number", {1, 2, 3, 4000000}, {{0, 4}, {4000000, 1}}},
        {"far numbers first", {2000000000, 1999999999, 1}, {{0, 2}, {1999999999, 2}}},
        {"the first far from 0", {5000000, 5000002}, {{0, 1}, {5000000, 3}}},
        {"close numbers share a run, gaps free", {1, 3, 60, 3000000, 3000050}, {{0, 61}, {3000000, 51}}},
        // Within bounds one run from 0, as every table is.
        {"sparse within bounds", {1, 1000000}, {{0, 1000001}}},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        Section section = MakeSection();
        for (const std::int32_t number : c.numbers)
            section->AddEntry(number, 0);
        // A number is still one entry per section, wherever it is held.
        ErrorTest::ExpectInternalError([&] { section->AddEntry(c.numbers.back(), 0); });
        section->CloseEntries();
        const CPdfStoredXrefSection::CLayout layout = section->GetLayout();
        const std::int32_t highest = *std::max_element(c.numbers.begin(), c.numbers.end());
        // The layout's count spans all numbers up to the highest, with those between the runs,
        // while its row count below is the sum of the runs. In the case of the close numbers that
        // is 3000051 against 112.
        EXPECT_EQ(layout.firstNumber + layout.count, highest + 1);
        const std::vector<CPdfStoredXrefSection::CRun>& runs = section->GetRuns();
        ASSERT_EQ(runs.size(), c.runs.size());
        std::int64_t rows = 0;
        for (std::size_t i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].first, c.runs[i].first) << i;
            EXPECT_EQ(runs[i].count, c.runs[i].count) << i;
            rows += runs[i].count;
        }
        EXPECT_EQ(layout.rowCount, rows);
        for (const std::int32_t number : c.numbers)
            EXPECT_EQ(section->GetEntry(number), CPdfStoredXrefEntry::InUse(number, 0)) << number;
        // Object 0, and a number between the entries, are free.
        EXPECT_EQ(section->GetEntry(0), CPdfStoredXrefEntry());
        // In the cases with far numbers this number lies in no run at all, and still reads as free
        // because it is below the highest.
        EXPECT_EQ(section->GetEntry(highest - 1000), CPdfStoredXrefEntry());
    }
}

// A table whose Size would not fit in 32 bits is beyond what the writer
// lays out: the writer's limit, not damage of the input.
TEST(CPdfStoredXrefSection, ASizeBeyond32BitsIsTheWritersLimit)
{
    Section section = MakeSection();
    section->AddEntry(1, 0);
    // The highest number fits in 32 bits, but the size is one more, 2147483648, and doesn't.
    // Adding and closing succeed; the layout is where the limit is met.
    section->AddEntry(std::numeric_limits<std::int32_t>::max(), 0);
    section->CloseEntries();
    ValueTest::ExpectCheckError([&] { section->GetLayout(); }, Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED,
                                &Quillon::MSG_QUILLON_WRITER_LIMIT);
}

} // namespace
