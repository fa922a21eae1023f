// The index of one children array (the K of an element with many): for
// each entry, the object it refers to and, once asked for, the ID of the
// element it is and the marked content it names (a mark the structure
// record gives), kept in a balanced tree of the entries in their order, so
// that an entry inserted or removed costs the logarithm of the siblings and
// no later sibling is renumbered: a position is counted up the tree when
// it is asked for.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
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
    // its ID (null for an entry that is no element or has none: its ID is
    // known); an entry removed.
    // With the marks read, the entry's mark (0: none).
    void Inserted(std::int32_t position, std::int64_t target, const std::string* id, std::uint64_t mark = 0);
    void Removed(std::int32_t position);

    // The IDs of the entries, read once (`idOf` gives the ID bytes of the
    // entry at a position, false for an entry that is no element or has no
    // ID), then kept in step. An entry whose ID was told (inserted with
    // it, or changed) is not read again. With `asInFile`, the entries it
    // names (an object still as the source file holds it) are left unread:
    // only an ID the file may hold is looked for among them, after
    // ReadUnknownIds.
    bool HasIds() const noexcept { return m_idsRead; }
    void ReadIds(const std::function<bool(std::int32_t, std::string&)>& idOf,
                 const std::function<bool(std::int32_t)>& asInFile = nullptr);
    bool HasUnknownIds() const noexcept { return m_unknownIds > 0; }
    // Reads the IDs of the entries left unread; the count read is returned.
    std::int64_t ReadUnknownIds(const std::function<bool(std::int32_t, std::string&)>& idOf);
    // The positions, in order, of the entries whose ID is the one given.
    // The IDs are kept by their hashes: an entry of another ID with the
    // same hash may be among them, which the caller tells by the element.
    std::vector<std::int32_t> WithId(const std::string& id) const;
    // The entry that refers to the target got another ID (empty: none),
    // which is then known once the IDs were first read.
    void IdChanged(std::int64_t target, std::string_view id);

    // The marks of the entries (0: none), read once (`markOf` gives the
    // mark of the entry at a position), then kept in step.
    bool HasMarks() const noexcept { return m_marksRead; }
    void ReadMarks(const std::function<std::uint64_t(std::int32_t)>& markOf);
    // The positions, in no order, of the entries of the mark.
    void AddWithMark(std::uint64_t mark, std::vector<std::int32_t>& positions) const;
    // The entry at the position got another mark.
    void MarkChanged(std::int32_t position, std::uint64_t mark);

private:
    struct TNode {
        TNode* left = nullptr;
        TNode* right = nullptr;
        TNode* parent = nullptr;
        // The next node listed under the same target, ID and mark.
        TNode* nextOfTarget = nullptr;
        TNode* nextOfId = nullptr;
        TNode* nextOfMark = nullptr;
        std::uint32_t priority = 0;
        std::int32_t size = 1;
        std::int64_t target = 0;
        bool hasId = false;
        // Whether the entry's ID is known (read or told).
        bool idKnown = false;
        std::uint64_t idHash = 0;
        std::uint64_t mark = 0;
    };

    // The nodes listed under each key: the first of them in a table of its
    // own (open addressing, no block made for a key), the others chained
    // through the nodes, so that listing or unlisting a node makes and
    // frees nothing but the table's growth.
    class CChains {
    public:
        explicit CChains(TNode* TNode::*next) noexcept : m_next(next) {}
        TNode* First(std::uint64_t key) const noexcept;
        TNode* Next(const TNode* node) const noexcept { return node->*m_next; }
        void Link(std::uint64_t key, TNode* node);
        void Unlink(std::uint64_t key, TNode* node) noexcept;
        void Clear() noexcept;
        // Room for the keys of that many nodes, made at once.
        void Reserve(std::size_t keys);

    private:
        struct TSlot {
            std::uint64_t key = 0;
            // Null for a free slot.
            TNode* first = nullptr;
        };
        static std::size_t Spread(std::uint64_t key) noexcept;
        std::size_t SlotOf(std::uint64_t key) const noexcept;
        void Grow();

        TNode* TNode::*m_next;
        std::vector<TSlot> m_slots;
        std::size_t m_used = 0;
    };

    TNode* NodeAt(std::int32_t position) const;
    std::int32_t PositionOf(const TNode* node) const;
    void Unlist(TNode* node);
    // Each node with its position, in order.
    void InOrder(const std::function<void(TNode*, std::int32_t)>& visit);
    // The node listed under the hash of the ID.
    void ListId(TNode* node, std::string_view id);
    // The node's ID is known from now on.
    void Know(TNode* node);
    static std::uint64_t HashOfId(std::string_view id);
    void ListMark(TNode* node, std::uint64_t mark);
    TNode* NewNode(std::int64_t target);
    void FreeNode(TNode* node);

    // The nodes live in blocks of their own; a removed one is used again.
    std::deque<TNode> m_nodes;
    std::vector<TNode*> m_spare;
    TNode* m_root = nullptr;
    std::uint32_t m_seed = 0x9E3779B9u;
    bool m_idsRead = false;
    // The entries whose ID is not known.
    std::int64_t m_unknownIds = 0;
    bool m_marksRead = false;
    CChains m_byTarget{&TNode::nextOfTarget};
    CChains m_byId{&TNode::nextOfId};
    CChains m_byMark{&TNode::nextOfMark};
};

} // namespace HighlevelContent
