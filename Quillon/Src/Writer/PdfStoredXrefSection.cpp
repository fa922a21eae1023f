/*
 * Keeps entries in the order they are added and finds them by object number through an index: a
 * window of consecutive numbers, plus a map for numbers too far away. While entries are open they
 * are added; once they are closed, the layout fixes the range of numbers and its runs, and rows
 * can then be read by index. Offsets arrive separately as objects are written, and counters of
 * compressed and resolved entries tell when the section is complete. Sections are linked by plain
 * pointers, so a linked section must outlive the calls that ask for its offset.
 */
#include "Writer/PdfStoredXrefSection.h"

#include "Base/QuillonMessages.h"

#include <algorithm>
#include <limits>

namespace Quillon {

// Number 0 is refused because object 0 appears only as a free row. An offset of -1 passes, as the
// entry is made before its object is written.
CPdfStoredXrefEntry CPdfStoredXrefEntry::InUse(std::int32_t number, std::int32_t generation, std::int64_t offset)
{
    if (number < 1 || generation < 0 || offset < UnknownOffset)
        TSL_INTERNAL_ERROR();
    CPdfStoredXrefEntry entry;
    entry.type = TypeInUse;
    entry.number = number;
    entry.generation = generation;
    entry.offset = offset;
    return entry;
}

// An object inside an object stream has no generation of its own in PDF, so it is 0; the stream's
// number and the index replace the offset.
CPdfStoredXrefEntry CPdfStoredXrefEntry::Compressed(std::int32_t number, std::int32_t streamNumber, std::int32_t index)
{
    if (number < 1 || streamNumber < 1 || index < 0)
        TSL_INTERNAL_ERROR();
    CPdfStoredXrefEntry entry;
    entry.type = TypeCompressed;
    entry.number = number;
    entry.generation = 0;
    entry.offset = UnknownOffset;
    entry.streamNumber = streamNumber;
    entry.index = index;
    return entry;
}

// A section without a previous one must cover the numbers from 0, so its rows start there; one
// with a previous section starts at its lowest number.
CPdfStoredXrefSection::CPdfStoredXrefSection(TSectionKind kind, CPdfStoredXrefSection* previous,
                                             std::int32_t firstNumberHint, std::int32_t lastNumberHint)
    : m_kind(kind), m_previous(previous), m_firstNumberHint(firstNumberHint), m_lastNumberHint(lastNumberHint),
      m_startsAtZero(previous == nullptr)
{
    switch (kind) {
    case KindFull:
    case KindFirstOfTwo:
    case KindMain:
        if (previous)
            TSL_INTERNAL_ERROR();
        break;
    case KindUpdate:
    case KindSecondOfTwo:
    case KindFirstPage:
        if (!previous)
            TSL_INTERNAL_ERROR();
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
}

CPdfStoredXrefSection::~CPdfStoredXrefSection() = default;

// The added 1 stands for the entry being placed, which is not counted yet. A window of 2,000,000
// slots is over the free limit of 1,048,576 and so needs 31,250 entries, this one included.
bool CPdfStoredXrefSection::WindowMaySpan(std::int64_t slots) const noexcept
{
    // Object numbers come from files: a few objects with numbers in the
    // millions must not cost memory in proportion to their numbers.
    return slots <= MaxRowsWithoutCheck || slots <= MaxRowsPerEntry * (std::int64_t{m_entryCount} + 1);
}

// Runs before the entry is appended, so the index is the one the entry is about to get. A
// duplicate number is caught here, before m_entries changes.
void CPdfStoredXrefSection::PlaceEntry(std::int32_t number, std::int32_t index)
{
    if (number < 1)
        TSL_INTERNAL_ERROR();
    bool inWindow = true;
    if (m_window.IsEmpty()) {
        // Number 10 without hints gives the slots 8 to 12; with the hints 5 and 100 it gives 5 to
        // 99. Hints too far apart for one entry are an internal error, not a reason to use the
        // map.
        std::int64_t start = std::max<std::int64_t>(std::int64_t{number} - SlotsAround, 0);
        std::int64_t end = start + FirstWindowSlots;
        if (m_firstNumberHint > 0)
            start = std::min<std::int64_t>(start, m_firstNumberHint);
        if (m_lastNumberHint > 0)
            end = std::max<std::int64_t>(end, m_lastNumberHint);
        if (start < 0 || start >= end || !WindowMaySpan(end - start))
            TSL_INTERNAL_ERROR();
        m_window.Reserve(static_cast<std::size_t>(end - start));
        for (std::int64_t i = start; i < end; ++i)
            m_window.Add(EmptySlot);
        m_windowBase = static_cast<std::int32_t>(start);
        m_lowest = m_highest = number;
    } else {
        const std::int64_t size = static_cast<std::int64_t>(m_window.GetSize());
        if (number < m_windowBase) {
            // Takes up to five slots more than needed, so that numbers coming in descending order
            // do not copy the window each time. From base 8, number 7 moves the base to 3 and
            // number 1 moves it to 1.
            const std::int32_t base = std::min(number, std::max(m_windowBase - GrowthBelow, 0));
            if (base < 0 || base > number)
                TSL_INTERNAL_ERROR();
            inWindow = WindowMaySpan(m_windowBase - std::int64_t{base} + size);
            if (inWindow) {
                const std::size_t added = static_cast<std::size_t>(m_windowBase - base);
                Tsl::CArray<std::int32_t> window;
                window.Reserve(added + m_window.GetSize());
                for (std::size_t i = 0; i < added; ++i)
                    window.Add(EmptySlot);
                // The old slots move up by as many places as the base moves down, so each still
                // stands for the same number.
                window.Append(m_window.GetData(), m_window.GetSize());
                m_window = std::move(window);
                m_windowBase = base;
            }
        } else if (number >= m_windowBase + size) {
            // With base 8 and one entry, number 3,000,000 would need 2,999,993 slots where only
            // the free limit applies, so it goes to the map and the window stays as it is.
            const std::int64_t newSize = std::int64_t{number} - m_windowBase + 1;
            inWindow = WindowMaySpan(newSize);
            if (inWindow) {
                // Grown by a share of its size, not to the size needed: the
                // writer's own objects, numbered above all others, come one
                // by one, and a window grown by one slot each time would be
                // copied each time.
                const std::size_t oldSize = m_window.GetSize();
                m_window.SetSize(static_cast<std::size_t>(newSize));
                for (std::size_t i = oldSize; i < m_window.GetSize(); ++i)
                    m_window[i] = EmptySlot;
            }
        }
        // Updated for numbers held in the map too: FindEntry rejects by these bounds and the
        // layout takes its range from them.
        m_lowest = std::min(m_lowest, number);
        m_highest = std::max(m_highest, number);
    }
    // A number receives one entry per section; a number far from the others
    // is held beside the window.
    if (!inWindow) {
        if (!m_outside.emplace(number, index).second)
            TSL_INTERNAL_ERROR();
        return;
    }
    const std::int64_t slot = std::int64_t{number} - m_windowBase;
    if (slot < 0 || slot >= static_cast<std::int64_t>(m_window.GetSize()))
        TSL_INTERNAL_ERROR();
    // The map is checked as well because the window may have grown over a number placed there
    // earlier, whose slot is still empty.
    if (m_window[static_cast<std::size_t>(slot)] != EmptySlot || m_outside.count(number) != 0)
        TSL_INTERNAL_ERROR();
    m_window[static_cast<std::size_t>(slot)] = index;
}

std::int32_t CPdfStoredXrefSection::FindEntry(std::int32_t number) const
{
    if (m_window.IsEmpty() || number < m_lowest || number > m_highest)
        return EmptySlot;
    const std::int64_t slot = std::int64_t{number} - m_windowBase;
    if (slot >= 0 && slot < static_cast<std::int64_t>(m_window.GetSize()) &&
        m_window[static_cast<std::size_t>(slot)] != EmptySlot)
        return m_window[static_cast<std::size_t>(slot)];
    // An empty slot does not prove the number absent, for the same reason: an entry in the map
    // stays there when the window grows over it.
    const auto outside = m_outside.find(number);
    return outside == m_outside.end() ? EmptySlot : outside->second;
}

void CPdfStoredXrefSection::AddEntry(std::int32_t number, std::int32_t generation)
{
    if (!m_entriesOpen || number < 1 || generation < 0)
        TSL_INTERNAL_ERROR();
    PlaceEntry(number, static_cast<std::int32_t>(m_entries.GetSize()));
    const CPdfStoredXrefEntry entry = CPdfStoredXrefEntry::InUse(number, generation);
    m_entries.Add(CPackedEntry{entry.offset, entry.number, entry.generation});
    ++m_entryCount;
}

void CPdfStoredXrefSection::AddCompressedEntry(std::int32_t number, std::int32_t streamNumber, std::int32_t index)
{
    if (!m_entriesOpen || number < 1 || streamNumber < 1 || index < 0)
        TSL_INTERNAL_ERROR();
    PlaceEntry(number, static_cast<std::int32_t>(m_entries.GetSize()));
    // Object 12 at index 3 of stream 40 is kept as offset 40, number -12, generation 3. Numbers
    // start at 1, so the sign alone tells the two kinds apart.
    m_entries.Add(CPackedEntry{streamNumber, -number, index});
    ++m_entryCount;
    ++m_compressedCount;
}

void CPdfStoredXrefSection::ReserveEntries(std::size_t count)
{
    m_entries.Reserve(count);
}

CPdfStoredXrefEntry CPdfStoredXrefSection::Unpack(const CPackedEntry& packed)
{
    if (packed.number < 0)
        return CPdfStoredXrefEntry::Compressed(-packed.number, static_cast<std::int32_t>(packed.offset),
                                               packed.generation);
    return CPdfStoredXrefEntry::InUse(packed.number, packed.generation, packed.offset);
}

void CPdfStoredXrefSection::SetEntryOffset(std::int32_t number, std::int32_t generation, std::int64_t offset)
{
    if (!m_offsetsOpen || number < 1 || generation < 0 || offset < 0)
        TSL_INTERNAL_ERROR();
    const std::int32_t found = FindEntry(number);
    if (found == EmptySlot)
        TSL_INTERNAL_ERROR();
    CPackedEntry& entry = m_entries[static_cast<std::size_t>(found)];
    // Refuses a compressed entry, another generation and a second offset. Each in-use entry is
    // thus counted once at most, which the completeness test relies on.
    if (entry.number < 0 || entry.generation != generation ||
        entry.offset != CPdfStoredXrefEntry::UnknownOffset)
        TSL_INTERNAL_ERROR();
    entry.offset = offset;
    ++m_offsetsSetCount;
}

// The range and runs are computed on the first call and kept, which is sound because closed
// entries cannot be reopened. The flags are worked out on each call, so hasUnresolved follows the
// offsets set in between.
CPdfStoredXrefSection::CLayout CPdfStoredXrefSection::GetLayout()
{
    if (m_entriesOpen || m_window.IsEmpty())
        TSL_INTERNAL_ERROR();
    CLayout layout;
    layout.firstNumber = GetFirstNumber();
    if (m_layoutCount < 0) {
        // The rows before the lowest number, which GetEntry returns as free without a lookup. With
        // numbers 3 to 7, a section starting at 0 has 3 such rows and a count of 8; one starting
        // at 3 has none and a count of 5.
        m_layoutStart = m_lowest - layout.firstNumber;
        if (m_layoutStart < 0)
            TSL_INTERNAL_ERROR();
        const std::int64_t count = std::int64_t{m_highest} - layout.firstNumber + 1;
        // The table's Size is a 32-bit number.
        if (std::int64_t{layout.firstNumber} + count > std::numeric_limits<std::int32_t>::max())
            Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED, MSG_QUILLON_WRITER_LIMIT.GetText());
        m_layoutCount = static_cast<std::int32_t>(count);
        LayOutRuns(layout.firstNumber);
    }
    if (m_layoutCount < 1)
        TSL_INTERNAL_ERROR();
    if (m_entryCount < m_compressedCount + m_offsetsSetCount)
        TSL_INTERNAL_ERROR();
    layout.count = m_layoutCount;
    layout.rowCount = m_rowCount;
    // True for any section that starts at 0, since row 0 has no entry.
    layout.hasGaps = m_rowCount > m_entryCount;
    layout.hasInUse = m_entryCount > m_compressedCount;
    layout.hasCompressed = m_compressedCount > 0;
    layout.hasUnresolved = m_entryCount > m_compressedCount + m_offsetsSetCount;
    return layout;
}

// Example for a section starting at 0 with the numbers 1, 2, 60 and 2,000,000: the span is too
// large for four entries, so the runs are 0 to 60 and 2,000,000 alone, 62 rows instead of
// 2,000,001.
void CPdfStoredXrefSection::LayOutRuns(std::int32_t firstNumber)
{
    m_runs.clear();
    // One run from the first number to the highest, unless that would be
    // far more rows than entries: then a run for each group of numbers
    // close to each other.
    if (std::int64_t{m_layoutCount} <= MaxRowsWithoutCheck ||
        std::int64_t{m_layoutCount} <= MaxRowsPerEntry * std::int64_t{m_entryCount}) {
        m_runs.push_back(CRun{firstNumber, m_layoutCount});
        m_rowCount = m_layoutCount;
        return;
    }
    std::vector<std::int32_t> numbers;
    numbers.reserve(m_entries.GetSize());
    // Entries stand in the order they were added, and compressed ones carry a negated number, so
    // the numbers are restored and sorted before grouping.
    for (const CPackedEntry& entry : m_entries)
        numbers.push_back(entry.number < 0 ? -entry.number : entry.number);
    std::sort(numbers.begin(), numbers.end());
    // A full section's first run holds object 0.
    std::int64_t runFirst = firstNumber;
    // The end is one past the run's last number. Without object 0 the run starts empty, and the
    // lowest number, equal to the end, fills it.
    std::int64_t runEnd = m_startsAtZero ? std::int64_t{firstNumber} + 1 : firstNumber;
    m_rowCount = 0;
    for (const std::int32_t number : numbers) {
        // The difference is the count of unused numbers in between: 64 are still written as free
        // rows, 65 start a new run.
        if (number - runEnd > MaxRowsPerEntry) {
            m_runs.push_back(CRun{static_cast<std::int32_t>(runFirst), static_cast<std::int32_t>(runEnd - runFirst)});
            m_rowCount += runEnd - runFirst;
            runFirst = number;
        }
        runEnd = std::int64_t{number} + 1;
    }
    // The loop stores a run only when the next one begins, so the last is stored here.
    m_runs.push_back(CRun{static_cast<std::int32_t>(runFirst), static_cast<std::int32_t>(runEnd - runFirst)});
    m_rowCount += runEnd - runFirst;
}

const std::vector<CPdfStoredXrefSection::CRun>& CPdfStoredXrefSection::GetRuns() const
{
    if (m_layoutCount < 1)
        TSL_INTERNAL_ERROR();
    return m_runs;
}

std::int32_t CPdfStoredXrefSection::GetCount() const
{
    if (m_layoutCount < 1)
        TSL_INTERNAL_ERROR();
    return m_layoutCount;
}

CPdfStoredXrefEntry CPdfStoredXrefSection::GetEntry(std::int32_t index) const
{
    if (m_layoutCount < 1 || index < 0 || index >= m_layoutCount)
        TSL_INTERNAL_ERROR();
    if (index < m_layoutStart)
        return CPdfStoredXrefEntry();
    const std::int32_t number = GetFirstNumber() + index;
    const std::int32_t found = FindEntry(number);
    // A number without an entry inside the range is a gap and reads as the free row.
    if (found == EmptySlot)
        return CPdfStoredXrefEntry();
    const CPdfStoredXrefEntry entry = Unpack(m_entries[static_cast<std::size_t>(found)]);
    if (entry.number != number)
        TSL_INTERNAL_ERROR();
    return entry;
}

bool CPdfStoredXrefSection::IsComplete() const noexcept
{
    // Compares counts instead of walking the entries; an empty section is not complete.
    return m_entryCount >= 1 && m_entryCount == m_compressedCount + m_offsetsSetCount;
}

bool CPdfStoredXrefSection::HasFullTrailer() const noexcept
{
    return m_kind == KindFull || m_kind == KindSecondOfTwo || m_kind == KindFirstPage;
}

// Also true without a previous section, so true means that GetPreviousOffset can be called.
bool CPdfStoredXrefSection::IsPreviousWritten() const noexcept
{
    return !m_previous || m_previous->IsWritten();
}

std::int64_t CPdfStoredXrefSection::GetPreviousOffset() const
{
    if (!m_previous)
        return NoPosition;
    if (!m_previous->IsWritten())
        TSL_INTERNAL_ERROR();
    return m_previous->GetWrittenOffset();
}

std::int64_t CPdfStoredXrefSection::GetStartSectionOffset() const
{
    if (!m_startSection)
        return NoPosition;
    if (!m_startSection->IsWritten())
        TSL_INTERNAL_ERROR();
    return m_startSection->GetWrittenOffset();
}

// Offset 0 counts as written. A later call replaces the offset.
void CPdfStoredXrefSection::SetWrittenOffset(std::int64_t offset)
{
    if (offset < 0)
        TSL_INTERNAL_ERROR();
    m_writtenOffset = offset;
}

void CPdfStoredXrefSection::SetMainTableMark(std::int64_t position)
{
    if (m_kind != KindMain || position <= 0)
        TSL_INTERNAL_ERROR();
    m_mainTableMark = position;
}

// NoPosition until the mark is set.
std::int64_t CPdfStoredXrefSection::GetMainTableMark() const
{
    if (m_kind != KindMain)
        TSL_INTERNAL_ERROR();
    return m_mainTableMark;
}

} // namespace Quillon
