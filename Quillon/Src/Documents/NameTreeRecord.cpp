/*
 * Keeps a copy in memory of the leaf of each merged name tree, so that a merge can pick free names
 * and insert in order without reading the array again. When Find answers null, the leaf has to be
 * recorded with Start, which returns nothing: a further Find gives the record that UniqueName and
 * Add work on. Reported edits only mark records, and the next Find drops them.
 */
#include "Documents/NameTreeRecord.h"

#include "Documents/MergeTools.h"
#include "Values/PdfEntities.h"

namespace Quillon {

CNameTreeRecord::TTree* CNameTreeRecord::Find(const std::string& key, std::int64_t leafId, const CPdfArray* names)
{
    const auto found = m_trees.find(key);
    if (found == m_trees.end())
        return nullptr;
    TTree& tree = found->second;
    // Names holds key and value in turn, so 3 recorded names need 6 elements.
    if (tree.stale || tree.leafId != leafId || tree.names.Get() != names ||
        static_cast<std::size_t>(names->GetSize()) != 2 * tree.values.size()) {
        m_trees.erase(found);
        return nullptr;
    }
    return &tree;
}

void CNameTreeRecord::Start(const std::string& key, std::int64_t leafId, CPdfArray& names,
                            std::map<std::string, Tsl::CPtr<CPdfValue>> values)
{
    TTree& tree = m_trees[key];
    tree = TTree{};
    tree.leafId = leafId;
    tree.names = &names;
    tree.values = std::move(values);
    for (const auto& [name, value] : tree.values)
        tree.taken.insert(name);
}

std::string CNameTreeRecord::UniqueName(TTree& tree, const std::string& name, const std::set<std::string>& alsoTaken)
{
    // Names are only added while the record holds: the suffixes given
    // before are still taken.
    std::int64_t& suffix = tree.lastSuffix[name];
    for (;;) {
        // The suffix is used up even if the caller never adds the name: "a-1" is followed by
        // "a-2".
        std::string candidate = name + "-" + std::to_string(++suffix);
        if (!tree.taken.count(candidate) && !alsoTaken.count(candidate))
            return candidate;
    }
}

void CNameTreeRecord::Add(TTree& tree, const std::string& name, CPdfValue* key, CPdfValue* value)
{
    // The name must be new to the tree: emplace would keep the old value while the array still got
    // another pair.
    const auto placed = tree.values.emplace(name, Tsl::CPtr<CPdfValue>(value)).first;
    tree.taken.insert(name);
    // The array holds the record's names in the record's order.
    const std::int32_t index = 2 * static_cast<std::int32_t>(std::distance(tree.values.begin(), placed));
    // A name that sorts third has two pairs before it: its key goes to index 4, its value to 5.
    tree.names->InsertAt(index, key);
    tree.names->InsertAt(index + 1, value);
}

void CNameTreeRecord::DictionaryEdited(std::int64_t id)
{
    // Marked and not erased, so a pointer from Find outlives the edit.
    for (auto& [key, tree] : m_trees) {
        if (tree.leafId == id)
            tree.stale = true;
    }
    if (m_next)
        m_next->DictionaryEdited(id);
}

void CNameTreeRecord::ArrayEdited(const CPdfArray* array)
{
    for (auto& [key, tree] : m_trees) {
        if (tree.names.Get() == array)
            tree.stale = true;
    }
    if (m_next)
        m_next->ArrayEdited(array);
}

} // namespace Quillon
