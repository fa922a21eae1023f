/*
 * Finds the record of an object number by searching the sections as they were read, without
 * building a full table of objects. The constructor turns each section's subsections into sorted
 * spans of numbers, and merges the spans of all sections into ranges. Find and CollectInUse go
 * through ForEachEntry, which picks the spans holding a number and fetches just those entries,
 * possibly from the file. NextCandidate and PreviousCandidate use only the merged ranges, so a
 * number they return may still have no record and has to be passed to Find.
 */
#include "Reader/XrefIndex.h"

#include <algorithm>
#include <limits>
#include <tuple>

namespace Quillon {

namespace {

// Object 0 is the head of the free list in a PDF and can't be a real object. The end is exclusive,
// 2^31, which doesn't fit in 32 bits.
constexpr std::int64_t LowestNumber = 1;
constexpr std::int64_t NumberEnd = static_cast<std::int64_t>(std::numeric_limits<std::int32_t>::max()) + 1;

} // namespace

CXrefIndex::CXrefIndex(const Tsl::CArray<Tsl::CPtr<CPdfXrefTable>>& tables, const Tsl::CArray<std::int32_t>& revisions,
                       std::vector<TRemoved> removed)
    : m_removed(std::move(removed))
{
    std::vector<TRange> ranges;
    for (const Tsl::CPtr<CPdfXrefTable>& table : tables) {
        TSection section;
        // Holding the sections keeps the subsections alive that the spans point to; the tables
        // themselves aren't kept.
        section.sections = &table->GetSections();
        section.order = section.sections->GetOrder();
        const auto orderIndex = static_cast<std::size_t>(section.order);
        // Several sections can share a revision: with revisions {0, 0, 1}, order 1 belongs to
        // revision 0, while order 3 is past the end and stands for itself. The test for a negative
        // order comes first, so the converted index isn't used then.
        section.revision = section.order >= 0 && orderIndex < revisions.GetSize() ? revisions[orderIndex] : section.order;
        for (std::size_t s = 0; s < section.sections->GetSectionCount(); ++s) {
            const CPdfXrefSection& subsection = section.sections->GetSectionAt(s);
            const std::int64_t first = subsection.GetFirstObjectNumber();
            // Based on the entries present, not on the declared count, so that an index derived
            // from a span has an entry behind it.
            const std::int64_t end = first + static_cast<std::int64_t>(subsection.GetItems().GetSize());
            if (end <= first)
                continue;
            // The span keeps its true start because entry indexes are counted from it; only the
            // range is clipped. A subsection of 5 entries from 0 gives span 0 to 5 but range 1 to
            // 5.
            section.spans.push_back(TSpan{first, end, &subsection, s});
            const std::int64_t from = std::max(first, LowestNumber);
            const std::int64_t to = std::min(end, NumberEnd);
            if (from < to)
                ranges.push_back(TRange{from, to});
        }
        std::stable_sort(section.spans.begin(), section.spans.end(),
                         [](const TSpan& a, const TSpan& b) { return a.first < b.first; });
        // Spans may overlap, so a long early one can reach past later ones. The running maximum
        // lets a backward search stop as soon as no earlier span can hold the number.
        std::int64_t maxEnd = std::numeric_limits<std::int64_t>::min();
        for (const TSpan& span : section.spans) {
            maxEnd = std::max(maxEnd, span.end);
            section.maxEnd.push_back(maxEnd);
        }
        m_sections.push_back(std::move(section));
    }
    std::sort(ranges.begin(), ranges.end(), [](const TRange& a, const TRange& b) { return a.first < b.first; });
    for (const TRange& range : ranges) {
        // Ends are exclusive, so ranges that touch are joined too: 1 to 5 and 5 to 9 become 1 to
        // 9. The result is sorted and disjoint, which lets the candidate searches bisect by either
        // bound.
        if (!m_ranges.empty() && range.first <= m_ranges.back().end)
            m_ranges.back().end = std::max(m_ranges.back().end, range.end);
        else
            m_ranges.push_back(range);
    }
}

template <class TVisit>
void CXrefIndex::ForEachEntry(const TSection& section, std::int32_t number, TVisit&& visit) const
{
    // The spans that hold the number start at or before it and end after it.
    const auto after = std::upper_bound(section.spans.begin(), section.spans.end(), number,
                                        [](std::int64_t n, const TSpan& span) { return n < span.first; });
    auto index = static_cast<std::size_t>(after - section.spans.begin());
    const TSpan* found[2] = {};
    std::vector<const TSpan*> more;
    std::size_t count = 0;
    // Goes back from the last span starting at or before the number. With spans 1 to 100 and 5 to
    // 6 and number 50, the second is passed over since it ends too early, but the maximum of 100
    // keeps the search going to the first.
    while (index > 0 && section.maxEnd[index - 1] > number) {
        const TSpan& span = section.spans[--index];
        if (span.end <= number)
            continue;
        if (count < 2)
            found[count] = &span;
        else
            more.push_back(&span);
        ++count;
    }
    if (count == 0)
        return;
    // A single hit needs no sorting and no vector storage; this is the path when subsections don't
    // overlap.
    if (count == 1) {
        visit(found[0]->subsection->GetItems().GetEntry(static_cast<std::size_t>(number - found[0]->first)));
        return;
    }
    // Subsections of one section that overlap: in file order.
    more.push_back(found[0]);
    more.push_back(found[1]);
    std::sort(more.begin(), more.end(), [](const TSpan* a, const TSpan* b) { return a->sequence < b->sequence; });
    for (const TSpan* span : more)
        visit(span->subsection->GetItems().GetEntry(static_cast<std::size_t>(number - span->first)));
}

// Applies to every section alike: a pair taken away is left out whichever revision names it.
bool CXrefIndex::IsRemoved(std::int32_t number, std::int32_t generation) const noexcept
{
    return std::any_of(m_removed.begin(), m_removed.end(),
                       [&](const TRemoved& r) { return r.number == number && r.generation == generation; });
}

// Keeps the entry with the smallest key of revision, free flag and order. A free entry (0, true,
// 0) loses to one in use (0, false, 1) of the same revision, but beats (1, false, 2) of an older
// one, and the object then counts as deleted. The item is left untouched when the result is false.
bool CXrefIndex::Find(std::int32_t number, CXrefItem& item) const
{
    if (number < LowestNumber)
        return false;
    bool found = false;
    bool bestFree = false;
    std::int32_t bestRevision = 0;
    std::int32_t bestOrder = 0;
    CXrefItem best;
    for (const TSection& section : m_sections) {
        ForEachEntry(section, number, [&](const TXrefEntry& entry) {
            // An entry in use with no offset says nothing of the number.
            if (!entry.free && ((!entry.compressed && entry.offset <= 0) || IsRemoved(number, entry.generation)))
                return;
            // The first of equal keys wins: the sections come in reading
            // order and their entries in file order.
            if (found && std::tie(bestRevision, bestFree, bestOrder) <=
                             std::tie(section.revision, entry.free, section.order))
                return;
            found = true;
            bestFree = entry.free;
            bestRevision = section.revision;
            bestOrder = section.order;
            best = CXrefItem{number, entry.generation, entry.offset, entry.compressed, false, section.order};
        });
    }
    if (!found || bestFree)
        return false;
    item = best;
    return true;
}

// Unlike Find, a free entry hides nothing here, so entries of older revisions and of deleted
// objects are collected too. The array is appended to, not cleared.
void CXrefIndex::CollectInUse(std::int32_t number, Tsl::CArray<CXrefItem>& items) const
{
    if (number < LowestNumber)
        return;
    for (const TSection& section : m_sections) {
        ForEachEntry(section, number, [&](const TXrefEntry& entry) {
            if (entry.free || (!entry.compressed && entry.offset <= 0) || IsRemoved(number, entry.generation))
                return;
            items.Add(CXrefItem{number, entry.generation, entry.offset, entry.compressed, false, section.order});
        });
    }
}

// The smallest named number not below the given one, or -1. With ranges 1 to 5 and 10 to 20, ends
// exclusive, 5 gives 10, 12 gives 12 and 20 gives -1.
std::int32_t CXrefIndex::NextCandidate(std::int32_t number) const
{
    const auto range = std::upper_bound(m_ranges.begin(), m_ranges.end(), static_cast<std::int64_t>(number),
                                        [](std::int64_t n, const TRange& r) { return n < r.end; });
    if (range == m_ranges.end())
        return -1;
    return static_cast<std::int32_t>(std::max<std::int64_t>(range->first, number));
}

// The mirror of NextCandidate: with the same ranges 7 gives 4, 25 gives 19 and 0 gives -1.
std::int32_t CXrefIndex::PreviousCandidate(std::int32_t number) const
{
    const auto range = std::upper_bound(m_ranges.begin(), m_ranges.end(), static_cast<std::int64_t>(number),
                                        [](std::int64_t n, const TRange& r) { return n < r.first; });
    if (range == m_ranges.begin())
        return -1;
    const TRange& r = *(range - 1);
    return static_cast<std::int32_t>(std::min<std::int64_t>(r.end - 1, number));
}

} // namespace Quillon
