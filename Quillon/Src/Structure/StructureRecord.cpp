/*
 * Answers questions about a document's parent tree and long children arrays from indexes that are
 * built when first asked for and compared with the live PDF values before use. Parent tree
 * questions pass through ParentTreeReady, which reuses or rebuilds the index; FindKey and GetKeys
 * then test it and clear m_built to get one more build before they return false. Children
 * questions pass through ChildrenReady, which indexes an array again when its size differs from
 * the recorded one. The notifications (KeyAdded, ChildInserted, ChildRemoved) must come after the
 * edit, because they compare the new array size with the old one.
 */
#include "Structure/StructureRecord.h"

#include "Documents/PdfDocumentImpl.h"
#include "Structure/ChildrenIndex.h"
#include "Structure/FormDraws.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureElement.h"
#include "Typified.NumberTreeNode.h"
#include "Typified.UnorderedIntStructureTreeElementDictArray.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;

namespace {

using TNode = Tsl::CPtr<INumberTreeNode>;

std::int64_t NodeId(INumberTreeNode* node)
{
    auto* item = dynamic_cast<CTypifiedItem*>(node);
    // A node of another class gets -1, so two of them in one tree look like the same node and
    // BuildParentTree gives up on that tree. The id 0 is left for "no tree" (see ParentTreeReady).
    return item ? item->GetUniqueId() : -1;
}

// The array a typed array wraps, null for another kind of wrapper.
template <class T> CPdfArray* ArrayOf(T* array)
{
    auto* typed = dynamic_cast<CTypifiedArray*>(array);
    return typed ? typed->GetArray() : nullptr;
}

} // namespace

CStructureRecord::CStructureRecord(CPdfDocument& document)
    : m_document(&document), m_identifiersBefore(CStructureElement::IdentifiersMade())
{
}

// Defined here, where CChildrenIndex is a complete type: the header only declares it, and the
// unique_ptr in TChildren needs the full class to delete it.
CStructureRecord::~CStructureRecord() = default;

CStructureRecord& CStructureRecord::Of(CPdfDocument& document)
{
    // Only a record of this class is ever set on the document.
    auto* record = Tsl::ExactCast<CStructureRecord>(document.GetStructureRecord());
    if (!record) {
        Tsl::CPtr<CStructureRecord> made(new CStructureRecord(document));
        record = made.Get();
        // The document's reference keeps the record alive once `made` goes out of scope, so the
        // reference returned below stays valid.
        document.SetStructureRecord(Tsl::CPtr<Tsl::IObject>(made.Get()));
    }
    return *record;
}

CStructureRecord* CStructureRecord::Of(const ITypifiedItem* item)
{
    // The cast of a null item gives null, so a null item simply has no record.
    const auto* typed = dynamic_cast<const CTypifiedItem*>(item);
    return typed ? Of(*typed) : nullptr;
}

CStructureRecord* CStructureRecord::Of(const CTypifiedItem& item)
{
    CDocument* document = item.GetDocument();
    CPdfDocument* pdf = document ? document->GetPdfDocumentPtr() : nullptr;
    return pdf ? &Of(*pdf) : nullptr;
}

// ---- the parent tree

bool CStructureRecord::NoteLeaf(INumberTreeNode* node)
{
    auto* item = dynamic_cast<CTypifiedItem*>(node);
    CPdfDictionary* dictionary = item ? item->GetDictionary() : nullptr;
    CPdfValue* value = dictionary ? dictionary->Lookup("Nums") : nullptr;
    CPdfArray* nums = value ? value->GetResolvedArray(m_document) : nullptr;
    if (!nums)
        return false;
    // The size counts array entries, two for each pair, so one added pair raises it by 2.
    // LeavesFit and KeyAdded rely on that.
    m_leaves.push_back(TLeaf{Tsl::CPtr<CPdfValue>(dictionary), Tsl::CPtr<CPdfValue>(nums), nums->GetSize()});
    return true;
}

void CStructureRecord::BuildParentTree(INumberTreeNode* tree, std::int64_t treeId)
{
    m_keys.clear();
    m_keySet.clear();
    m_nodes.clear();
    m_leaves.clear();
    m_linear = false;
    // Set before the walk, so that the outcome is remembered even when there is no tree or the
    // tree proves unfit; otherwise each question would walk it again. With no tree the index is
    // empty but usable, and every key is reported as absent.
    m_built = true;
    m_treeId = treeId;
    if (!tree)
        return;
    // Depth first, each node's kids in order. Each pair's key must lie in
    // the Limits of every node above it; a node's kids either all have
    // Limits, which do not overlap, or none has: then the lookup of a key
    // (FindEntries) reaches exactly the one pair the index keeps for it.
    struct TStep {
        TNode node;
        // The range a key below this node may have: the intersection of the Limits met on the way
        // down. It is 64 bits wide, so the starting range lies outside any 32-bit key.
        std::int64_t low;
        std::int64_t high;
    };
    std::vector<TStep> pending{
        {TNode(tree), std::numeric_limits<std::int64_t>::min(), std::numeric_limits<std::int64_t>::max()}};
    while (!pending.empty() && !m_linear) {
        TStep step = std::move(pending.back());
        pending.pop_back();
        INumberTreeNode* node = step.node.Get();
        // A node seen before means a shared node or a cycle. Stopping here also guarantees that
        // the walk ends.
        if (!m_nodes.insert(NodeId(node)).second) {
            m_linear = true;
            break;
        }
        std::int64_t low = 0;
        std::int64_t high = 0;
        if (NumberTreeLimits(node, low, high)) {
            // Limits can only narrow the range. Under a parent of 0 to 99, a kid with Limits 50 to
            // 120 gets 50 to 99, so a key 110 in that kid makes the tree linear.
            step.low = std::max(step.low, low);
            step.high = std::min(step.high, high);
        }
        if (node->HasNums()) {
            Tsl::CPtr<IUnorderedIntStructureTreeElementDictArray> nums = node->GetNums();
            // NoteLeaf must run before m_leaves.back() is read. The typed array has to wrap the
            // very array noted for the leaf, since the later checks compare array pointers; this
            // also rules out a null `raw` below.
            if (!nums || !NoteLeaf(node) || ArrayOf(nums.Get()) != m_leaves.back().nums.Get()) {
                m_linear = true;
                break;
            }
            CPdfArray* raw = ArrayOf(nums.Get());
            const std::int32_t count = nums->GetCount();
            for (std::int32_t i = 0; i < count && !m_linear; ++i) {
                ++m_pairsRead;
                const std::int64_t key = nums->GetKeyAt(i);
                // The index keeps keys as 32-bit integers from 0 up, one pair for each. A key
                // outside that, or met a second time, would have no single answer here.
                if (key < step.low || key > step.high || key < 0 || key > std::numeric_limits<std::int32_t>::max() ||
                    m_keys.count(static_cast<std::int32_t>(key))) {
                    m_linear = true;
                    break;
                }
                const auto at = static_cast<std::int32_t>(key);
                // Nums alternates keys and values: pair 3 has its key at entry 6 and its value at
                // entry 7. The stored value pointer is what KeyFits later compares.
                m_keys[at] = TKey{nums->GetCollectionAt(i), Tsl::CPtr<CPdfValue>(raw), i,
                                  Tsl::CPtr<CPdfValue>(raw->GetAt(2 * i + 1))};
                m_keySet[at] = true;
            }
            continue;
        }
        if (!KidsApart(node)) {
            m_linear = true;
            break;
        }
        // Pushed from the last to the first, because `pending` is popped from its back.
        for (std::int32_t i = node->GetKidsCount(); i-- > 0;) {
            if (TNode kid = node->GetKidsAt(i))
                pending.push_back({kid, step.low, step.high});
        }
    }
    // Nothing of a half-read tree is kept. With m_linear set, questions return false until a new
    // build, which a changed tree id or a cleared m_built brings.
    if (m_linear) {
        m_keys.clear();
        m_keySet.clear();
        m_leaves.clear();
    }
}

bool CStructureRecord::KidsApart(INumberTreeNode* node)
{
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    std::int32_t kids = 0;
    for (std::int32_t i = 0, count = node->GetKidsCount(); i < count; ++i) {
        TNode kid = node->GetKidsAt(i);
        if (!kid)
            continue;
        ++kids;
        std::int64_t low = 0;
        std::int64_t high = 0;
        if (NumberTreeLimits(kid.Get(), low, high))
            ranges.emplace_back(low, high);
    }
    // A mix of kids with and without Limits fails. When none has Limits, `ranges` is empty and the
    // checks below pass.
    if (!ranges.empty() && static_cast<std::int32_t>(ranges.size()) != kids)
        return false;
    // Once sorted by lower limit, comparing neighbours is enough. Both ends are inclusive: 0 to 9
    // and 10 to 19 are apart, while 0 to 10 and 10 to 19 share the key 10 and fail.
    std::sort(ranges.begin(), ranges.end());
    for (std::size_t r = 1; r < ranges.size(); ++r)
        if (ranges[r].first <= ranges[r - 1].second)
            return false;
    return true;
}

bool CStructureRecord::LeavesFit() const
{
    for (const TLeaf& leaf : m_leaves) {
        CPdfValue* value = leaf.dictionary->AsDictionary()->Lookup("Nums");
        CPdfArray* nums = value ? value->GetResolvedArray(m_document) : nullptr;
        // A replaced Nums array shows by its pointer, and pairs added or removed show by the size.
        if (nums != leaf.nums.Get() || nums->GetSize() != leaf.size)
            return false;
    }
    return true;
}

bool CStructureRecord::KeyFits(const TKey& key) const
{
    CPdfArray* nums = key.nums->AsArray();
    const std::int32_t at = 2 * key.pair;
    // Both entries of the pair must exist: pair 3 needs entries 6 and 7, so at least 8 entries.
    if (at + 1 >= nums->GetSize())
        return false;
    CPdfValue* first = nums->GetAt(at);
    return first && first->GetType() == PdfValueInt && nums->GetAt(at + 1) == key.value.Get();
}

namespace {

// The dictionary the root holds as its ParentTree, read from the values;
// null for none.
CPdfDictionary* StoredParentTree(IStructureTreeRootDict& root)
{
    static const Tsl::CString treeKey("ParentTree");
    auto* item = dynamic_cast<CTypifiedItem*>(&root);
    CPdfDictionary* dictionary = item ? item->GetDictionary() : nullptr;
    CPdfValue* value = dictionary ? dictionary->Lookup(treeKey) : nullptr;
    return value ? value->GetResolvedDictionary(item->GetDocument()) : nullptr;
}

} // namespace

bool CStructureRecord::ParentTreeReady(IStructureTreeRootDict& root)
{
    // The tree the index was built for, as the root still holds it: no
    // typed view of it is made for the question.
    CPdfDictionary* stored = m_built && m_treeHeld ? StoredParentTree(root) : nullptr;
    // The quick way out: same dictionary, same index, with the earlier verdict on its shape.
    // Clearing m_built closes this path, which is how callers force a rebuild.
    if (stored && stored == m_treeHeld.Get())
        return !m_linear;
    TNode tree = root.GetParentTree();
    const std::int64_t id = tree ? NodeId(tree.Get()) : 0;
    // With no tree the id is 0, which matches m_treeId after the first build, so an absent tree is
    // not built again at each question.
    if (!m_built || id != m_treeId)
        BuildParentTree(tree.Get(), id);
    auto* item = tree ? dynamic_cast<CTypifiedItem*>(tree.Get()) : nullptr;
    CPdfDictionary* held = item ? item->GetDictionary() : nullptr;
    // Held only when the typed tree and the root's stored value are the same dictionary. Otherwise
    // it stays null and the next question compares ids again.
    m_treeHeld = held && held == StoredParentTree(root) ? Tsl::CPtr<CPdfValue>(held) : nullptr;
    return !m_linear;
}

bool CStructureRecord::FindKey(IStructureTreeRootDict& root, std::int32_t key, bool& present,
                               Tsl::CPtr<IStructureElementCollection>& entries, Tsl::CPtr<CPdfValue>* value)
{
    // The first round may meet an index that an edit has outdated; the second works on a fresh
    // build. If that does not fit either, the caller has to search the tree itself.
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ParentTreeReady(root))
            return false;
        const auto found = m_keys.find(key);
        // A pair found must still stand where it stood; a key not found,
        // every leaf must still have its pairs.
        if (found != m_keys.end() ? KeyFits(found->second) : LeavesFit()) {
            present = found != m_keys.end();
            // A key can be present and still have null entries, when its value is not an array;
            // `present` tells this from a missing key.
            entries = present ? found->second.entries : nullptr;
            if (value)
                *value = present ? found->second.value : nullptr;
            return true;
        }
        m_built = false;
    }
    return false;
}

bool CStructureRecord::GetKeys(IStructureTreeRootDict& root, const std::map<std::int32_t, bool>*& keys)
{
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (!ParentTreeReady(root))
            return false;
        if (LeavesFit()) {
            // The caller gets the live map, not a copy: a later build clears it and KeyAdded adds
            // to it.
            keys = &m_keySet;
            return true;
        }
        m_built = false;
    }
    return false;
}

void CStructureRecord::KeyAdded(IStructureTreeRootDict& root, std::int32_t key,
                                Tsl::CPtr<IStructureElementCollection> entries, const std::vector<TNode>& path)
{
    TNode tree = root.GetParentTree();
    const std::int64_t id = tree ? NodeId(tree.Get()) : 0;
    // A key after every other, at the end of a leaf the index knows, whose
    // way down still has kids apart: the lookup finds it where it was put.
    bool kept =
        m_built && !m_linear && id == m_treeId && !path.empty() && (m_keys.empty() || m_keys.rbegin()->first < key);
    for (std::size_t i = 0; kept && i < path.size(); ++i) {
        // A node the index has not met, such as a leaf made for this key, is not in m_nodes, so
        // the index is dropped. Limits must already take in the new key, or the next test drops it
        // too.
        kept = m_nodes.count(NodeId(path[i].Get())) > 0;
        std::int64_t low = 0;
        std::int64_t high = 0;
        if (kept && NumberTreeLimits(path[i].Get(), low, high))
            kept = low <= key && key <= high;
        if (kept && i + 1 < path.size())
            kept = KidsApart(path[i].Get());
    }
    TLeaf* leaf = nullptr;
    if (kept) {
        auto* item = dynamic_cast<CTypifiedItem*>(path.back().Get());
        CPdfDictionary* dictionary = item ? item->GetDictionary() : nullptr;
        for (TLeaf& known : m_leaves)
            leaf = known.dictionary.Get() == dictionary ? &known : leaf;
    }
    CPdfArray* nums = leaf ? leaf->nums->AsArray() : nullptr;
    // The pair went to the end of the leaf's Nums.
    const std::int32_t pair = nums ? nums->GetSize() / 2 - 1 : -1;
    CPdfValue* first = pair >= 0 ? nums->GetAt(2 * pair) : nullptr;
    // Exactly one pair must have been added, and its key must be this one. The null test on `nums`
    // comes first because `leaf` is null in the same case.
    if (!nums || nums->GetSize() != leaf->size + 2 || !first || first->GetType() != PdfValueInt ||
        first->AsInt()->GetValue() != key) {
        m_built = false;
        return;
    }
    // Without the new size, LeavesFit would fail at the next question and the whole tree would be
    // read again.
    leaf->size = nums->GetSize();
    m_keys[key] = TKey{std::move(entries), leaf->nums, pair, Tsl::CPtr<CPdfValue>(nums->GetAt(2 * pair + 1))};
    m_keySet[key] = true;
}

// ---- the children of elements

namespace {

std::int64_t TargetOf(const CPdfValue* entry)
{
    // An entry that is no reference gives 0, so it still takes its position in the list of
    // targets.
    const CPdfObjRef* reference = entry && entry->GetType() == PdfValueObjRef ? entry->AsObjRef() : nullptr;
    return reference ? reference->GetTargetId() : 0;
}

// A mark as the index keeps it: its kind, key and MCID in one number, 0
// for none.
std::uint64_t Encode(CStructureRecord::TChildMark::TKind kind, std::int32_t key, std::int32_t mcid)
{
    if (kind == CStructureRecord::TChildMark::None || key < 0 || mcid < 0)
        return 0;
    // The MCID takes bits 0 to 30, the key bits 31 to 61 and the kind the top two, so marks never
    // collide. Kind 2, key 3 and MCID 5 give 2·2^62 + 3·2^31 + 5. The four kinds fill the two
    // bits; a fifth would not fit.
    return static_cast<std::uint64_t>(kind) << 62 | static_cast<std::uint64_t>(key) << 31 |
           static_cast<std::uint64_t>(mcid);
}

std::uint64_t Encode(const CStructureRecord::TChildMark& mark)
{
    return Encode(mark.kind, mark.key, mark.mcid);
}

} // namespace

CStructureRecord::TChildren* CStructureRecord::ChildrenReady(const CPdfArray& kids)
{
    // An array that has shrunk below the threshold gets no index here, even if an older one is
    // still in the map.
    if (kids.GetSize() < IndexedChildren)
        return nullptr;
    auto found = m_children.find(&kids);
    if (found != m_children.end() && found->second.size == kids.GetSize())
        return &found->second;
    std::vector<std::int64_t> targets;
    targets.reserve(static_cast<std::size_t>(kids.GetSize()));
    for (std::int32_t i = 0, size = kids.GetSize(); i < size; ++i) {
        ++m_childrenRead;
        targets.push_back(TargetOf(kids.GetAt(i)));
    }
    TChildren children;
    children.held = Tsl::CPtr<CPdfValue>(const_cast<CPdfArray*>(&kids));
    children.size = kids.GetSize();
    children.index = std::make_unique<CChildrenIndex>(targets);
    TChildren& kept = m_children[&kids];
    // Replaces an outdated index as a whole: IDs, marks and the `elements` answer start unknown
    // again and are read when next needed. The pointer returned holds until this array's entry is
    // erased.
    kept = std::move(children);
    return &kept;
}

std::int32_t CStructureRecord::FindChildReference(const CPdfArray& kids, std::int64_t target)
{
    ++m_childReferenceLookups;
    for (int attempt = 0; attempt < 2; ++attempt) {
        TChildren* children = ChildrenReady(kids);
        if (!children)
            break;
        // An entry found must still be the reference: else the array changed
        // unseen, and is indexed again.
        const std::int32_t at = children->index->FirstOf(target);
        if (at < 0 || TargetOf(kids.GetAt(at)) == target)
            return at;
        m_children.erase(&kids);
    }
    // Reached for a short array, or when even a fresh index did not fit: the array is looked over
    // entry by entry.
    for (std::int32_t i = 0, size = kids.GetSize(); i < size; ++i) {
        ++m_childrenRead;
        if (TargetOf(kids.GetAt(i)) == target)
            return i;
    }
    return -1;
}

bool CStructureRecord::FindChildrenWithId(const CPdfArray& kids, const std::string& id,
                                          const std::function<bool(std::int32_t, std::string&)>& idOf,
                                          std::vector<std::int32_t>& positions,
                                          const std::function<bool(std::int32_t)>& asInFile)
{
    TChildren* children = ChildrenReady(kids);
    if (!children)
        return false;
    CChildrenIndex& index = *children->index;
    const auto counted = [this, &idOf](std::int32_t at, std::string& read) {
        ++m_childIdsRead;
        return idOf(at, read);
    };
    if (!index.HasIds()) {
        m_childrenRead += children->size;
        index.ReadIds(counted, asInFile);
    }
    // Entries whose IDs were left unread can only matter for an identifier that is older than this
    // record, so a newer one skips the reading.
    if (index.HasUnknownIds() && !CStructureElement::MadeSince(id, m_identifiersBefore))
        m_childrenRead += index.ReadUnknownIds(counted);
    positions = index.WithId(id);
    return true;
}

bool CStructureRecord::FindChildrenNaming(const CPdfArray& kids, std::int32_t key, std::int32_t mcid,
                                          const TMarkReader& markOf, std::vector<std::int32_t>& positions)
{
    positions.clear();
    // A negative key or MCID has no mark, so it counts as not indexed and the caller does the
    // search.
    TChildren* children = key >= 0 && mcid >= 0 ? ChildrenReady(kids) : nullptr;
    if (!children)
        return false;
    CChildrenIndex& index = *children->index;
    if (!index.HasMarks()) {
        m_childrenRead += children->size;
        index.ReadMarks([&markOf](std::int32_t at) { return Encode(markOf(at)); });
    }
    // MCID children and other references are looked up under key 0, so `markOf` must leave their
    // key at 0 or they are missed. For key 7 and MCID 4 the three lookups use keys 0, 7 and 0,
    // each with MCID 4.
    index.AddWithMark(Encode(TChildMark::Mcid, 0, mcid), positions);
    index.AddWithMark(Encode(TChildMark::StreamReference, key, mcid), positions);
    index.AddWithMark(Encode(TChildMark::OtherReference, 0, mcid), positions);
    // Three separate groups were appended, so their positions need merging into array order. An
    // entry has a single mark and so cannot appear twice.
    std::sort(positions.begin(), positions.end());
    m_childrenRead += static_cast<std::int64_t>(positions.size());
    return true;
}

void CStructureRecord::ChildChanged(const CPdfArray& kids, std::int32_t at, const TMarkReader& markOf)
{
    auto found = m_children.find(&kids);
    if (found == m_children.end())
        return;
    TChildren& children = found->second;
    // A change in place keeps the size. Another size means an edit went untold, and the index is
    // dropped rather than updated at a wrong position.
    if (kids.GetSize() != children.size || at < 0 || at >= kids.GetSize()) {
        m_children.erase(found);
        return;
    }
    // Marks not read yet need no update; they will be read from the array as it then stands.
    if (children.index->HasMarks())
        children.index->MarkChanged(at, Encode(markOf(at)));
}

void CStructureRecord::ChildInserted(const CPdfArray& kids, std::int32_t at, const std::string* id,
                                     const TMarkReader& markOf)
{
    auto found = m_children.find(&kids);
    if (found == m_children.end())
        return;
    TChildren& children = found->second;
    // The array already holds the new entry: an index of 40 entries expects 41 now, with `at` from
    // 0 to 40.
    if (kids.GetSize() != children.size + 1 || at < 0 || at >= kids.GetSize()) {
        m_children.erase(found);
        return;
    }
    children.index->Inserted(at, TargetOf(kids.GetAt(at)), id, children.index->HasMarks() ? Encode(markOf(at)) : 0);
    ++children.size;
    // One element settles the answer of HoldsElement. An entry that is no element changes nothing,
    // so a known 0 or 1 stays.
    if (id)
        children.elements = 1;
}

void CStructureRecord::ChildRemoved(const CPdfArray& kids, std::int32_t at)
{
    auto found = m_children.find(&kids);
    if (found == m_children.end())
        return;
    TChildren& children = found->second;
    // The entry is already gone, so `at` may equal the new size: removing the last of 40 gives
    // position 39 in an array of 39.
    if (kids.GetSize() != children.size - 1 || at < 0 || at > kids.GetSize()) {
        m_children.erase(found);
        return;
    }
    children.index->Removed(at);
    --children.size;
    // The entry removed may have been the only element, so a yes becomes unknown. A no stays,
    // since a removal cannot add an element.
    if (children.elements == 1)
        children.elements = -1;
}

bool CStructureRecord::HoldsElement(const CPdfArray& kids, const std::function<bool()>& look)
{
    TChildren* children = ChildrenReady(kids);
    if (!children)
        return look();
    // `look` must not drop this array's index, because its result is written through `children`
    // after it returns.
    if (children->elements < 0)
        children->elements = look() ? 1 : 0;
    return children->elements == 1;
}

void CStructureRecord::ChildIdChanged(const CPdfArray& kids, std::int64_t target, std::string_view id)
{
    auto found = m_children.find(&kids);
    // Found by the object the entry refers to, not by position, so no size is checked here;
    // ChildrenReady notices a changed size at the next question.
    if (found != m_children.end())
        found->second.index->IdChanged(target, id);
}

void CStructureRecord::ChildrenDropped(const CPdfArray& kids)
{
    // Also releases the index's hold on the array. An array that was never indexed is no error.
    m_children.erase(&kids);
}

// ---- the pass that gives the elements of a content their IDs

std::unique_ptr<CStructureRecord::TIdPassBlocks> CStructureRecord::TakeIdPassBlocks()
{
    // Moving the blocks out leaves the member null, so a pass that starts while another runs gets
    // blocks of its own.
    if (m_idPassBlocks)
        return std::move(m_idPassBlocks);
    return std::make_unique<TIdPassBlocks>();
}

void CStructureRecord::GiveBackIdPassBlocks(std::unique_ptr<TIdPassBlocks> blocks) noexcept
{
    // The blocks of a content of very many items are not kept for the
    // next, which are mostly a page's.
    constexpr std::size_t Kept = 4096;
    // Capacity is tested, not size, since it is the memory held that counts. Blocks over the limit
    // are freed when the parameter goes out of scope.
    if (!blocks || blocks->elements.capacity() > Kept)
        return;
    blocks->attached.RemoveAll();
    blocks->climbed.RemoveAll();
    // Clearing releases the dictionaries and views held but keeps the vector's capacity, which is
    // what the next pass reuses.
    blocks->elements.clear();
    m_idPassBlocks = std::move(blocks);
}

} // namespace HighlevelContent
