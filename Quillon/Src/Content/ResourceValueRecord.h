// A record of the values of one kind's sub-dictionary of a resources
// dictionary, by which the entries that an added value can share are found
// without a pass over the whole sub-dictionary: values equal by the key of
// their held form, values alike by the key of what their objects hold,
// and, where several share that, by the decoded data of their streams. The
// holder notes every entry it makes; names it hands out for another to
// enter are looked up once, at the next search.
#pragma once

#include "Content/ResourceValueSharing.h"
#include "Tsl/String.h"
#include "Values/PdfEntities.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quillon {

class CDocument;

class CResourceValueRecord {
public:
    explicit CResourceValueRecord(CDocument& document);

    // The name of the first entry, other than `except`, equal to the value,
    // else of the first whose value paints alike
    // (ResourceValueSharing::PaintAlike); empty when there is none. The record follows the entries first: it is made
    // anew for another dictionary, or for one whose entries changed in ways
    // it was not told of.
    Tsl::CString Find(const CPdfDictionary& entries, CPdfValue* value, const Tsl::CString& except = Tsl::CString());
    // The value the entries now hold under the name.
    void Note(const CPdfDictionary& entries, const Tsl::CString& name);
    // A name handed out that another may enter.
    void Expect(const Tsl::CString& name);

private:
    struct CEntry {
        Tsl::CString Name;
        Tsl::CPtr<CPdfValue> Value;
        std::uint64_t ReadKey = 0;
        bool Read = false;
    };
    using TBuckets = std::unordered_map<std::uint64_t, std::vector<std::size_t>>;

    void Follow(const CPdfDictionary& entries);
    void Reset(const CPdfDictionary& entries);
    void Add(const Tsl::CString& name, CPdfValue* value);
    // Whether the entry is the one the entries hold under its name.
    bool Current(std::size_t index, const CPdfDictionary& entries) const;
    // Whether the entry is current and not the one under `except`.
    bool Candidate(std::size_t index, const CPdfDictionary& entries, const Tsl::CString& except) const;
    void IndexRead(std::size_t index);
    // The entries of a read key, by the keys of their data.
    void IndexData(std::uint64_t readKey);
    void AddData(std::size_t index);
    // The keys a value alike the given one may be indexed under; none when
    // they are too many, and every entry must be tried.
    std::vector<std::uint64_t> KeysOf(CPdfValue* value, ResourceValueSharing::TKeyDetail detail) const;
    // The first candidate among the entries indexed, or among all when
    // `indices` is null, that passes the test.
    template <typename TTest>
    Tsl::CString First(const std::vector<std::size_t>* indices, const CPdfDictionary& entries,
                       const Tsl::CString& except, TTest test) const;

    CDocument& m_document;
    const CPdfDictionary* m_entries = nullptr;
    std::vector<CEntry> m_records;
    std::unordered_map<std::string, std::size_t> m_byName;
    TBuckets m_byHeld;
    bool m_readIndexed = false;
    TBuckets m_byRead;
    std::unordered_set<std::uint64_t> m_dataIndexed;
    TBuckets m_byData;
    std::vector<Tsl::CString> m_expected;
};

} // namespace Quillon
