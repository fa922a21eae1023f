// A cross-reference section that a writer is going to write: one entry per
// object number, filled while the objects are collected and written.
#pragma once

#include "Writer/PdfWriterInterfaces.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"

#include <cstdint>
#include <unordered_map>
#include <vector>

namespace Quillon {

// One row of a section.
struct QUILLON_API CPdfStoredXrefEntry {
    enum TType : std::int32_t {
        TypeFree = 0,
        TypeInUse = 1,
        // Inside an object stream.
        TypeCompressed = 2,
    };
    static constexpr std::int32_t FreeGeneration = 65535;
    static constexpr std::int64_t UnknownOffset = -1;

    // The free entry that every gap of a section is written as.
    constexpr CPdfStoredXrefEntry() noexcept = default;
    // In use; `offset` is -1 while unknown.
    static CPdfStoredXrefEntry InUse(std::int32_t number, std::int32_t generation, std::int64_t offset = UnknownOffset);
    static CPdfStoredXrefEntry Compressed(std::int32_t number, std::int32_t streamNumber, std::int32_t index);

    friend bool operator==(const CPdfStoredXrefEntry&, const CPdfStoredXrefEntry&) = default;

    std::int32_t type = TypeFree;
    std::int32_t number = 0;
    std::int32_t generation = FreeGeneration;
    std::int64_t offset = 0;
    std::int32_t streamNumber = -1;
    std::int32_t index = -1;
};

class QUILLON_API CPdfStoredXrefSection final : public IPdfStoredEntity {
public:
    enum TSectionKind : std::int32_t {
        // The one section of a save that collects every live object.
        KindFull = 0,
        // The two sections of the writer's other collection mode.
        KindFirstOfTwo = 1,
        KindUpdate = 2,
        KindSecondOfTwo = 3,
        // The first-page and the main section of a linearised file.
        KindFirstPage = 4,
        KindMain = 5,
    };
    static constexpr std::int32_t NoHint = -1;
    static constexpr std::int64_t NoPosition = -1;

    // What GetLayout reports.
    struct CLayout {
        std::int32_t firstNumber = 0;
        // The numbers from the first to the highest: the table's Size is
        // firstNumber + count.
        std::int32_t count = 0;
        // The rows written: count, or fewer where the numbers are far apart
        // and the rows are grouped in runs (GetRuns).
        std::int64_t rowCount = 0;
        bool hasGaps = false;
        bool hasInUse = false;
        bool hasCompressed = false;
        // In-use entries whose offset is still unknown.
        bool hasUnresolved = false;
    };

    // Kinds 2 to 4 need a previous section, the others must not have one.
    // Hints widen the first window of entries; NoHint for none.
    CPdfStoredXrefSection(TSectionKind kind, CPdfStoredXrefSection* previous, std::int32_t firstNumberHint = NoHint,
                          std::int32_t lastNumberHint = NoHint);

    TKind GetKind() const override { return KindXrefSection; }
    TSectionKind GetSectionKind() const noexcept { return m_kind; }

    // Entries can be added while the section is open for entries; each number
    // once. Memory grows with the entries, not with their numbers.
    void AddEntry(std::int32_t number, std::int32_t generation);
    void AddCompressedEntry(std::int32_t number, std::int32_t streamNumber, std::int32_t index);
    // Makes room for that many entries in all, so that a large section is
    // not copied as it grows.
    void ReserveEntries(std::size_t count);
    // The offset of a written object, once, for an in-use entry of that
    // number and generation.
    void SetEntryOffset(std::int32_t number, std::int32_t generation, std::int64_t offset);

    bool AreEntriesOpen() const noexcept { return m_entriesOpen; }
    void CloseEntries() noexcept { m_entriesOpen = false; }
    bool AreOffsetsOpen() const noexcept { return m_offsetsOpen; }
    void CloseOffsets() noexcept { m_offsetsOpen = false; }

    // The rows to write; entries must be closed.
    CLayout GetLayout();
    // The count of numbers from the first to the highest; the layout must
    // have been computed.
    std::int32_t GetCount() const;
    // A subsection: the numbers from `first` on, `count` of them.
    struct CRun {
        std::int32_t first;
        std::int32_t count;
    };
    // The subsections to write, in order of their numbers: one from the
    // first number to the highest, or where that would be far more rows
    // than entries, one for each group of numbers close to each other (a
    // full section's first holds object 0). The layout must have been
    // computed; a row's index is its number less the layout's first number.
    const std::vector<CRun>& GetRuns() const;
    // Row `index` of the layout: a copy of its entry, or the free entry.
    CPdfStoredXrefEntry GetEntry(std::int32_t index) const;
    // Every entry is compressed or has its offset.
    bool IsComplete() const noexcept;
    std::int32_t GetEntryCount() const noexcept { return m_entryCount; }
    std::int32_t GetLowestNumber() const noexcept { return m_lowest; }
    std::int32_t GetHighestNumber() const noexcept { return m_highest; }

    // The section's trailer carries the document's keys, not only Size and Prev.
    bool HasFullTrailer() const noexcept;
    CPdfStoredXrefSection* GetPrevious() const noexcept { return m_previous; }
    bool IsPreviousWritten() const noexcept;
    // -1 without a previous section; a previous section not yet written is an
    // internal error.
    std::int64_t GetPreviousOffset() const;
    // The linearised main section names the first-page section here.
    void SetStartSection(CPdfStoredXrefSection* section) noexcept { m_startSection = section; }
    CPdfStoredXrefSection* GetStartSection() const noexcept { return m_startSection; }
    std::int64_t GetStartSectionOffset() const;

    bool IsWritten() const noexcept { return m_writtenOffset >= 0; }
    std::int64_t GetWrittenOffset() const noexcept { return m_writtenOffset; }
    void SetWrittenOffset(std::int64_t offset);
    std::int64_t GetRewritePosition() const noexcept { return m_rewritePosition; }
    void SetRewritePosition(std::int64_t position) noexcept { m_rewritePosition = position; }
    std::int64_t GetPreviousPatchPosition() const noexcept { return m_previousPatchPosition; }
    void SetPreviousPatchPosition(std::int64_t position) noexcept { m_previousPatchPosition = position; }
    // Main sections only: the position just before the first row.
    void SetMainTableMark(std::int64_t position);
    std::int64_t GetMainTableMark() const;

    // Tables spanning up to this many rows are one subsection whatever they
    // hold.
    static constexpr std::int64_t MaxRowsWithoutCheck = std::int64_t{1} << 20;
    // Larger tables are one subsection while they hold at least one entry
    // per this many rows; otherwise runs of numbers this far apart are
    // subsections of their own. The entries' window follows the same bound.
    static constexpr std::int64_t MaxRowsPerEntry = 64;

private:
    static constexpr std::int32_t EmptySlot = -1;
    static constexpr std::int32_t SlotsAround = 2;
    static constexpr std::int32_t FirstWindowSlots = 5;
    static constexpr std::int32_t GrowthBelow = 5;

    ~CPdfStoredXrefSection() override;
    // Records that the number's entry is m_entries[index].
    void PlaceEntry(std::int32_t number, std::int32_t index);
    // Whether the window may span that many numbers for its entries.
    bool WindowMaySpan(std::int64_t slots) const noexcept;
    void LayOutRuns(std::int32_t firstNumber);
    // The index in m_entries of the number's entry, or EmptySlot.
    std::int32_t FindEntry(std::int32_t number) const;
    std::int32_t GetFirstNumber() const noexcept { return m_startsAtZero ? 0 : m_lowest; }

    TSectionKind m_kind;
    std::int64_t m_writtenOffset = NoPosition;
    std::int64_t m_rewritePosition = NoPosition;
    CPdfStoredXrefSection* m_previous;
    CPdfStoredXrefSection* m_startSection = nullptr;
    std::int32_t m_firstNumberHint;
    std::int32_t m_lastNumberHint;
    bool m_startsAtZero;
    bool m_entriesOpen = true;
    bool m_offsetsOpen = true;
    // An entry as the section keeps it, in half the room of its row: the
    // number is negated for an entry inside an object stream, whose stream
    // number then stands in the offset and its index in the generation.
    struct CPackedEntry {
        std::int64_t offset;
        std::int32_t number;
        std::int32_t generation;
    };
    static CPdfStoredXrefEntry Unpack(const CPackedEntry& packed);

    // Slot i holds the index in m_entries of number m_windowBase + i;
    // numbers too far from the others to widen the window are held beside
    // it.
    Tsl::CArray<std::int32_t> m_window;
    std::unordered_map<std::int32_t, std::int32_t> m_outside;
    std::vector<CRun> m_runs;
    std::int64_t m_rowCount = 0;
    Tsl::CArray<CPackedEntry> m_entries;
    std::int32_t m_windowBase = -1;
    std::int32_t m_lowest = -1;
    std::int32_t m_highest = -1;
    std::int32_t m_entryCount = 0;
    std::int32_t m_offsetsSetCount = 0;
    std::int32_t m_compressedCount = 0;
    std::int32_t m_layoutCount = -1;
    std::int32_t m_layoutStart = -1;
    std::int64_t m_previousPatchPosition = NoPosition;
    std::int64_t m_mainTableMark = NoPosition;
};

} // namespace Quillon
