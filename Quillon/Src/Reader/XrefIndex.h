// The object table of a file read through its cross-reference sections.
//
// The table keeps the sections as they were read (a classic table's rows
// stay in the file, a cross-reference stream's rows are held decoded) and
// finds the record of a number when it is asked for: among the entries of
// the number in every section, the newest revision's wins, in it an entry in
// use before a free one (the table of a hybrid file marks the objects of its
// stream free), then the table before its stream, then file order; a free
// winner means the object was deleted. Entries in use without an offset, and
// the entries the reader took away (the encryption dictionary), are none.
#pragma once

#include "Reader/PdfXrefs.h"

#include <vector>

namespace Quillon {

class CXrefIndex final : public CXrefItemTable {
public:
    // An entry taken away: the number, and the generation (for an entry
    // inside an object stream: the index).
    struct TRemoved {
        std::int32_t number;
        std::int32_t generation;
    };

    // The sections in reading order; revisions[order] is the revision of the
    // section of that order (its own order when not given).
    CXrefIndex(const Tsl::CArray<Tsl::CPtr<CPdfXrefTable>>& tables, const Tsl::CArray<std::int32_t>& revisions,
               std::vector<TRemoved> removed);

    bool Find(std::int32_t number, CXrefItem& item) const override;
    std::int32_t NextCandidate(std::int32_t number) const override;
    std::int32_t PreviousCandidate(std::int32_t number) const override;

    // Every entry of the number in use, in reading order (section by section,
    // in file order), the taken away ones and those without an offset left
    // out.
    void CollectInUse(std::int32_t number, Tsl::CArray<CXrefItem>& items) const;

private:
    ~CXrefIndex() override = default;

    struct TSpan {
        std::int64_t first;
        std::int64_t end;
        const CPdfXrefSection* subsection;
        // The place of the subsection in its section.
        std::size_t sequence;
    };
    struct TSection {
        Tsl::CPtr<CPdfXrefSections> sections;
        std::int32_t order;
        std::int32_t revision;
        // Sorted by first number; maxEnd[i] is the largest end of spans 0..i.
        std::vector<TSpan> spans;
        std::vector<std::int64_t> maxEnd;
    };
    struct TRange {
        std::int64_t first;
        std::int64_t end;
    };

    // Calls visit(subsection entry, sequence) for each entry of the number in
    // the section, in file order.
    template <class TVisit> void ForEachEntry(const TSection& section, std::int32_t number, TVisit&& visit) const;
    bool IsRemoved(std::int32_t number, std::int32_t generation) const noexcept;

    std::vector<TSection> m_sections;
    // The numbers any section names, merged, within 1 .. 2^31-1.
    std::vector<TRange> m_ranges;
    std::vector<TRemoved> m_removed;
};

} // namespace Quillon
