// The index of one children array (the K of an element with many): for
// each entry, the object it refers to and, once asked for, the ID of the
// element it is, kept in a balanced tree of the entries in their order, so
// that an entry inserted or removed costs the logarithm of the siblings and
// no later sibling is renumbered: a position is counted up the tree when
// it is asked for.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace HighlevelContent {

class CChildrenIndex {
public:
    // The target object id of each entry, 0 for an entry that refers to
    // none.
    explicit CChildrenIndex(const std::vector<std::int64_t>& targets);
    ~CChildrenIndex();
    CChildrenIndex(const CChildrenIndex&) = delete;
    CChildrenIndex& operator=(const CChildrenIndex&) = delete;

    std::int32_t GetSize() const noexcept;
    // The first position whose entry refers to the target, -1 for none.
    std::int32_t FirstOf(std::int64_t target) const;
    std::int64_t TargetAt(std::int32_t position) const;

    // An entry inserted at the position (0 to size), with its target and
    // its ID (when the IDs are indexed: null for an entry that is no
    // element or has none); an entry removed.
    void Inserted(std::int32_t position, std::int64_t target, const std::string* id);
    void Removed(std::int32_t position);

    // The IDs of the entries, read once (`idOf` gives the ID bytes of the
    // entry at a position, false for an entry that is no element or has no
    // ID), then kept in step.
    bool HasIds() const noexcept { return m_idsRead; }
    void ReadIds(const std::function<bool(std::int32_t, std::string&)>& idOf);
    // The positions, in order, of the entries whose ID is the one given.
    std::vector<std::int32_t> WithId(const std::string& id) const;
    // The entry that refers to the target got another ID (empty: none).
    void IdChanged(std::int64_t target, const std::string& id);

private:
    struct TNode;
    TNode* NodeAt(std::int32_t position) const;
    std::int32_t PositionOf(const TNode* node) const;
    void Unlist(TNode* node);
    void ListId(TNode* node);
    TNode* NewNode(std::int64_t target);

    TNode* m_root = nullptr;
    std::uint32_t m_seed = 0x9E3779B9u;
    bool m_idsRead = false;
    std::unordered_map<std::int64_t, std::vector<TNode*>> m_byTarget;
    std::unordered_map<std::string, std::vector<TNode*>> m_byId;
};

} // namespace HighlevelContent
