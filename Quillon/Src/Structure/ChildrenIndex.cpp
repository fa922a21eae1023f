/*
 * Keeps a list of child entries as a binary tree ordered by position, balanced by pseudo-random
 * priorities, with subtree sizes for finding entries by position. Hash tables list the nodes by
 * target, by ID hash and by mark; a node found there gets its position by climbing the parent
 * links. IDs and marks are fetched through callbacks by ReadIds and ReadMarks, and edits keep them
 * current afterwards. Inserted and Removed change the tree and the tables together, so neither may
 * be edited alone.
 */
#include "Structure/ChildrenIndex.h"

#include "Tsl/Exception.h"

#include <algorithm>

namespace HighlevelContent {

namespace ChildrenTree {

template <class N> std::int32_t SizeOf(const N* node)
{
    return node ? node->size : 0;
}

// Restores a node's size and its children's parent links after its children changed; the
// children's own sizes must be right already. The node's own parent is not touched, so whoever
// ends up with a new root must clear that root's parent.
template <class N> void Pull(N* node)
{
    node->size = 1 + SizeOf(node->left) + SizeOf(node->right);
    if (node->left)
        node->left->parent = node;
    if (node->right)
        node->right->parent = node;
}

// The tree cut after its first `count` entries.
template <class N> void Split(N* tree, std::int32_t count, N*& first, N*& rest)
{
    if (!tree) {
        first = rest = nullptr;
        return;
    }
    // The cut lies within the left subtree: what remains of it stays under this node, which goes
    // to the rest with its right subtree.
    if (SizeOf(tree->left) >= count) {
        N* left = tree->left;
        Split(left, count, first, tree->left);
        rest = tree;
    } else {
        N* right = tree->right;
        // The left subtree and this node count towards the first part. With 2 entries on the left
        // and a count of 4, 4 - 2 - 1 = 1 more comes from the right.
        Split(right, count - SizeOf(tree->left) - 1, tree->right, rest);
        first = tree;
    }
    Pull(tree);
}

// Joins two trees, all entries of the first staying before those of the rest. The root of higher
// priority goes on top, and on a tie that of the rest; the constructor relies on this tie rule.
template <class N> N* Merge(N* first, N* rest)
{
    if (!first)
        return rest;
    if (!rest)
        return first;
    if (first->priority > rest->priority) {
        first->right = Merge(first->right, rest);
        Pull(first);
        return first;
    }
    rest->left = Merge(first, rest->left);
    Pull(rest);
    return rest;
}

} // namespace ChildrenTree

// ---- the nodes listed by a key

std::size_t CChildrenIndex::CChains::Spread(std::uint64_t key) noexcept
{
    // Targets and marks come in runs: their bits are mixed before the
    // table's mask takes the low ones.
    key ^= key >> 33;
    key *= 0xFF51AFD7ED558CCDull;
    key ^= key >> 33;
    return static_cast<std::size_t>(key);
}

// Linear probing: gives the slot that holds the key or the free slot where it belongs. A slot is
// free when its chain is empty. The table must not be empty, must have a power of two as its size
// for the mask, and needs a free slot for the search to end.
std::size_t CChildrenIndex::CChains::SlotOf(std::uint64_t key) const noexcept
{
    const std::size_t mask = m_slots.size() - 1;
    std::size_t at = Spread(key) & mask;
    while (m_slots[at].first && m_slots[at].key != key)
        at = (at + 1) & mask;
    return at;
}

CChildrenIndex::TNode* CChildrenIndex::CChains::First(std::uint64_t key) const noexcept
{
    return m_slots.empty() ? nullptr : m_slots[SlotOf(key)].first;
}

void CChildrenIndex::CChains::Grow()
{
    // One key more than there are slots always exceeds the load limit: 16 slots become 32, an
    // empty table gets 16.
    Reserve(m_slots.size() + 1);
}

void CChildrenIndex::CChains::Reserve(std::size_t keys)
{
    std::size_t size = m_slots.empty() ? 16 : m_slots.size();
    // 12 keys still fit 16 slots (48 is not above 48); 13 need 32. The table never shrinks.
    while (keys * 4 > size * 3)
        size *= 2;
    if (size == m_slots.size())
        return;
    std::vector<TSlot> old;
    old.swap(m_slots);
    m_slots.resize(size);
    for (const TSlot& slot : old)
        if (slot.first)
            m_slots[SlotOf(slot.key)] = slot;
}

void CChildrenIndex::CChains::Link(std::uint64_t key, TNode* node)
{
    // At most three quarters of the slots are taken.
    if ((m_used + 1) * 4 > m_slots.size() * 3)
        Grow();
    // Looked up only after growing, since growing moves the slots.
    TSlot& slot = m_slots[SlotOf(key)];
    if (!slot.first) {
        slot.key = key;
        ++m_used;
    }
    // The link is a member chosen per table, so one node can be in the chains of several tables at
    // once. New nodes go to the front, so a chain is not in order of position.
    node->*m_next = slot.first;
    slot.first = node;
}

void CChildrenIndex::CChains::Unlink(std::uint64_t key, TNode* node) noexcept
{
    if (m_slots.empty())
        return;
    std::size_t at = SlotOf(key);
    TSlot& slot = m_slots[at];
    if (!slot.first)
        return;
    if (slot.first != node) {
        // The node is not at the head, so the key keeps its slot and only the chain is mended.
        for (TNode* before = slot.first; before->*m_next; before = before->*m_next) {
            if (before->*m_next == node) {
                before->*m_next = node->*m_next;
                break;
            }
        }
        node->*m_next = nullptr;
        return;
    }
    slot.first = node->*m_next;
    node->*m_next = nullptr;
    if (slot.first)
        return;
    // The key's slot is freed: the keys after it in its run move back
    // where their search would pass it.
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t next = (at + 1) & mask; m_slots[next].first; next = (next + 1) & mask) {
        const std::size_t home = Spread(m_slots[next].key) & mask;
        // True when the key's home lies after the hole, counted round the end of the table, so its
        // search never passes the hole and it can stay. With 16 slots, the hole at 15 and the key
        // at 1, home 0 stays but home 15 moves.
        const bool between = at <= next ? (at < home && home <= next) : (at < home || home <= next);
        if (between)
            continue;
        m_slots[at] = m_slots[next];
        at = next;
    }
    m_slots[at] = TSlot();
    --m_used;
}

// The slots stay allocated and the links inside the nodes are left as they are; Link overwrites
// them.
void CChildrenIndex::CChains::Clear() noexcept
{
    for (TSlot& slot : m_slots)
        slot = TSlot();
    m_used = 0;
}

CChildrenIndex::CChildrenIndex(const std::vector<std::int64_t>& targets)
{
    // The tree that merging the entries one after the other makes, built in
    // one pass over them: the nodes along its right edge are kept, and each
    // new one takes those of a priority not above its own as its left
    // subtree (a merge puts the later of two equal priorities on top).
    std::vector<TNode*> edge;
    std::vector<TNode*> order;
    order.reserve(targets.size());
    m_byTarget.Reserve(targets.size());
    for (std::int64_t target : targets) {
        TNode* node = NewNode(target);
        TNode* below = nullptr;
        // Priorities 5, 9, 3: 9 takes 5 as its left subtree, then 3 becomes the right child of 9,
        // and 9 is the root.
        while (!edge.empty() && edge.back()->priority <= node->priority) {
            below = edge.back();
            edge.pop_back();
        }
        node->left = below;
        if (!edge.empty())
            edge.back()->right = node;
        edge.push_back(node);
    }
    m_root = edge.empty() ? nullptr : edge.front();
    edge.clear();
    // Sizes and parents, each node after the nodes below it: the reverse of
    // an order that lists a node before them.
    for (TNode* node = m_root; node || !edge.empty();) {
        if (!node) {
            node = edge.back();
            edge.pop_back();
        }
        order.push_back(node);
        if (node->right)
            edge.push_back(node->right);
        node = node->left;
    }
    for (auto at = order.rbegin(); at != order.rend(); ++at)
        ChildrenTree::Pull(*at);
    if (m_root)
        m_root->parent = nullptr;
}

CChildrenIndex::~CChildrenIndex() = default;

// The new node is listed by target unless that is 0, and its ID counts as unknown until Know is
// called. The tree and the chains hold raw pointers, so the nodes must never move in memory.
CChildrenIndex::TNode* CChildrenIndex::NewNode(std::int64_t target)
{
    // A fixed sequence of priorities: the same edits build the same tree.
    m_seed ^= m_seed << 13;
    m_seed ^= m_seed >> 17;
    m_seed ^= m_seed << 5;
    TNode* node = nullptr;
    if (m_spare.empty()) {
        node = &m_nodes.emplace_back();
    } else {
        node = m_spare.back();
        m_spare.pop_back();
    }
    node->priority = m_seed;
    node->target = target;
    ++m_unknownIds;
    if (target)
        m_byTarget.Link(static_cast<std::uint64_t>(target), node);
    return node;
}

// The node must be out of the tree and off all chains by now. It is reset and kept for the next
// NewNode; its share in the unknown count is settled before the reset wipes idKnown.
void CChildrenIndex::FreeNode(TNode* node)
{
    if (!node->idKnown)
        --m_unknownIds;
    *node = TNode();
    m_spare.push_back(node);
}

std::int32_t CChildrenIndex::GetSize() const noexcept
{
    return ChildrenTree::SizeOf(m_root);
}

CChildrenIndex::TNode* CChildrenIndex::NodeAt(std::int32_t position) const
{
    TNode* node = m_root;
    while (node) {
        const std::int32_t left = ChildrenTree::SizeOf(node->left);
        if (position < left) {
            node = node->left;
        } else if (position == left) {
            return node;
        } else {
            // Skips the left subtree and this node: position 5 with 3 entries on the left becomes
            // position 1 on the right.
            position -= left + 1;
            node = node->right;
        }
    }
    TSL_INTERNAL_ERROR();
}

// Climbs to the root, adding what lies before each parent reached from its right. A node with 1
// entry on its left, itself the right child of a root with 3 on its left, is at 1 + 3 + 1 = 5. The
// climb ends at a null parent, so the root's must always be cleared.
std::int32_t CChildrenIndex::PositionOf(const TNode* node) const
{
    std::int32_t position = ChildrenTree::SizeOf(node->left);
    for (; node->parent; node = node->parent)
        if (node == node->parent->right)
            position += ChildrenTree::SizeOf(node->parent->left) + 1;
    return position;
}

// The chain is in no useful order, so every node of it is compared. Gives -1 when the target is
// not listed, as for target 0.
std::int32_t CChildrenIndex::FirstOf(std::int64_t target) const
{
    std::int32_t first = -1;
    for (const TNode* node = m_byTarget.First(static_cast<std::uint64_t>(target)); node;
         node = m_byTarget.Next(node)) {
        const std::int32_t at = PositionOf(node);
        first = first < 0 ? at : std::min(first, at);
    }
    return first;
}

std::int64_t CChildrenIndex::TargetAt(std::int32_t position) const
{
    return NodeAt(position)->target;
}

// A position equal to the size appends. The caller has given the ID, so the entry counts as known
// even when it has none, and ReadIds will not ask for it.
void CChildrenIndex::Inserted(std::int32_t position, std::int64_t target, const std::string* id, std::uint64_t mark)
{
    if (position < 0 || position > GetSize())
        TSL_INTERNAL_ERROR();
    TNode* node = NewNode(target);
    if (id && !id->empty())
        ListId(node, *id);
    Know(node);
    // Before the marks are read nothing is listed; ReadMarks will cover this entry with the
    // others.
    if (m_marksRead)
        ListMark(node, mark);
    TNode* first = nullptr;
    TNode* rest = nullptr;
    ChildrenTree::Split(m_root, position, first, rest);
    m_root = ChildrenTree::Merge(ChildrenTree::Merge(first, node), rest);
    // The new root may have been a child before and still point to its old parent.
    m_root->parent = nullptr;
}

// Cuts the tree into the entries before, the single node and the entries after, then joins the
// outer two.
void CChildrenIndex::Removed(std::int32_t position)
{
    if (position < 0 || position >= GetSize())
        TSL_INTERNAL_ERROR();
    TNode* first = nullptr;
    TNode* rest = nullptr;
    TNode* node = nullptr;
    TNode* after = nullptr;
    ChildrenTree::Split(m_root, position, first, rest);
    ChildrenTree::Split(rest, 1, node, after);
    m_root = ChildrenTree::Merge(first, after);
    if (m_root)
        m_root->parent = nullptr;
    // Must precede FreeNode, which wipes the target, hash and mark that the chains are found by.
    Unlist(node);
    FreeNode(node);
}

void CChildrenIndex::Unlist(TNode* node)
{
    if (node->target)
        m_byTarget.Unlink(static_cast<std::uint64_t>(node->target), node);
    if (node->hasId)
        m_byId.Unlink(node->idHash, node);
    if (node->mark)
        m_byMark.Unlink(node->mark, node);
}

std::uint64_t CChildrenIndex::HashOfId(std::string_view id)
{
    // The same hash as of the string holding the bytes.
    return static_cast<std::uint64_t>(std::hash<std::string_view>()(id));
}

// Only the hash is kept, not the ID itself. A node already on an ID chain must be unlinked first,
// as IdChanged does.
void CChildrenIndex::ListId(TNode* node, std::string_view id)
{
    node->hasId = true;
    node->idHash = HashOfId(id);
    m_byId.Link(node->idHash, node);
}

void CChildrenIndex::ListMark(TNode* node, std::uint64_t mark)
{
    // The old mark is the key of the chain the node is on, so it is unlinked before the mark is
    // overwritten. Mark 0 means none and is never listed.
    if (node->mark)
        m_byMark.Unlink(node->mark, node);
    node->mark = mark;
    if (mark)
        m_byMark.Link(mark, node);
}

// Uses its own stack instead of recursion. The visitor may change a node's lists but not the tree,
// whose right link is followed after the visit.
void CChildrenIndex::InOrder(const std::function<void(TNode*, std::int32_t)>& visit)
{
    // One position after the other.
    std::vector<TNode*> pending;
    std::int32_t position = 0;
    for (TNode* node = m_root; node || !pending.empty();) {
        if (node) {
            pending.push_back(node);
            node = node->left;
            continue;
        }
        node = pending.back();
        pending.pop_back();
        visit(node, position++);
        node = node->right;
    }
}

void CChildrenIndex::Know(TNode* node)
{
    if (!node->idKnown)
        --m_unknownIds;
    node->idKnown = true;
}

void CChildrenIndex::ReadIds(const std::function<bool(std::int32_t, std::string&)>& idOf,
                             const std::function<bool(std::int32_t)>& asInFile)
{
    // Set even when nothing is left to read, because from now on IdChanged must keep the chains
    // current.
    m_idsRead = true;
    if (!m_unknownIds)
        return;
    std::string id;
    InOrder([&](TNode* node, std::int32_t position) {
        // Entries that asInFile accepts are skipped but stay unknown, so a later call can still
        // read them.
        if (node->idKnown || (asInFile && asInFile(position)))
            return;
        id.clear();
        if (idOf(position, id) && !id.empty())
            ListId(node, id);
        Know(node);
    });
}

std::int64_t CChildrenIndex::ReadUnknownIds(const std::function<bool(std::int32_t, std::string&)>& idOf)
{
    // Counted beforehand, since reading without asInFile leaves no entry unknown.
    const std::int64_t unknown = m_unknownIds;
    ReadIds(idOf);
    return unknown;
}

std::vector<std::int32_t> CChildrenIndex::WithId(const std::string& id) const
{
    std::vector<std::int32_t> positions;
    for (const TNode* node = m_byId.First(HashOfId(id)); node; node = m_byId.Next(node))
        positions.push_back(PositionOf(node));
    // Chains run from the latest link to the earliest, so the positions need sorting.
    std::sort(positions.begin(), positions.end());
    return positions;
}

void CChildrenIndex::IdChanged(std::int64_t target, std::string_view id)
{
    // Before the IDs are first asked for, an entry whose ID was changed is
    // read with the others: it is no longer as the file holds it.
    if (!m_idsRead || !target)
        return;
    // Only the ID chains change here, not the target's.
    for (TNode* node = m_byTarget.First(static_cast<std::uint64_t>(target)); node; node = m_byTarget.Next(node)) {
        // Unlinked by the old hash before ListId replaces it; an empty ID then leaves the entry
        // off the chains but known.
        if (node->hasId)
            m_byId.Unlink(node->idHash, node);
        node->hasId = false;
        if (!id.empty())
            ListId(node, id);
        Know(node);
    }
}

void CChildrenIndex::ReadMarks(const std::function<std::uint64_t(std::int32_t)>& markOf)
{
    m_byMark.Clear();
    m_marksRead = true;
    InOrder([&](TNode* node, std::int32_t position) {
        // The table was just cleared, so the old mark is dropped first to keep ListMark from
        // unlinking the node from a chain it is no longer on.
        node->mark = 0;
        ListMark(node, markOf(position));
    });
}

// Appends without sorting or clearing, so the positions of several marks can be gathered in one
// vector.
void CChildrenIndex::AddWithMark(std::uint64_t mark, std::vector<std::int32_t>& positions) const
{
    for (const TNode* node = m_byMark.First(mark); node; node = m_byMark.Next(node))
        positions.push_back(PositionOf(node));
}

void CChildrenIndex::MarkChanged(std::int32_t position, std::uint64_t mark)
{
    // A change before the first ReadMarks needs no record, since every mark is fetched then.
    if (m_marksRead)
        ListMark(NodeAt(position), mark);
}

} // namespace HighlevelContent
