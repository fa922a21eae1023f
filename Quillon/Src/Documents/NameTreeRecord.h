// The names of the name trees the merges of documents build in the document
// (embedded files, named destinations, ...): a tree that many documents are
// merged into is read once, and each merge adds only the names it brings.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>

namespace Quillon {

class CPdfArray;
class CPdfValue;

// One record for each tree the merges made: the single leaf they wrote, its
// Names array (sorted, names unique) and the names it holds with their
// values. What a merge adds goes into the record as it goes into the array.
// A typed edit of the leaf or of its array makes the record of that tree
// stale; so does another leaf under the key, or an array of another size
// than recorded. As the listener of its document's typed edits it passes
// each on to the next listener.
class CNameTreeRecord final : public IValueEditListener {
public:
    struct TTree {
        std::int64_t leafId = -1;
        Tsl::CPtr<CPdfArray> names;
        std::map<std::string, Tsl::CPtr<CPdfValue>> values;
        std::set<std::string> taken;
        std::map<std::string, std::int64_t> lastSuffix;
        bool stale = false;
    };

    explicit CNameTreeRecord(IValueEditListener* next) noexcept : m_next(next) {}

    // The record of the tree under the key when it still stands for the
    // leaf and its array; else null.
    TTree* Find(const std::string& key, std::int64_t leafId, const CPdfArray* names);
    // The record of a leaf the merge has just written, holding `values`.
    void Start(const std::string& key, std::int64_t leafId, CPdfArray& names,
               std::map<std::string, Tsl::CPtr<CPdfValue>> values);
    // The first name "name-N" that neither the tree nor `alsoTaken` holds,
    // N counting on from the last one given for the name.
    static std::string UniqueName(TTree& tree, const std::string& name, const std::set<std::string>& alsoTaken);
    // Adds the name and its value to the tree's array, in order, and to
    // the record.
    static void Add(TTree& tree, const std::string& name, CPdfValue* key, CPdfValue* value);
    void Forget() noexcept { m_trees.clear(); }

    // IValueEditListener
    void DictionaryEdited(std::int64_t id) override;
    void ArrayEdited(const CPdfArray* array) override;

private:
    IValueEditListener* m_next;
    std::map<std::string, TTree> m_trees;
};

} // namespace Quillon
