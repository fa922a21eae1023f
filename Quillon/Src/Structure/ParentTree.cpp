/*
 * Reads and edits the parent tree of a structure tree root, the number tree that leads from a
 * StructParents or StructParent key to structure elements. Lookups ask the document's structure
 * record first and walk the tree only when the record cannot answer. A key leads either to an
 * array of elements indexed by MCID or to one element directly, and the methods for entries and
 * for objects keep these two apart. New keys all pass through InsertKey, which picks the leaf,
 * tells the record, widens the Limits on the way down and keeps ParentTreeNextKey ahead. Errors
 * come in two kinds: an internal error for a caller's wrong argument, an invalid-file error for a
 * tree that cannot be used.
 */
#include "Structure/ParentTree.h"

#include "Base/QuillonMessages.h"
#include "Structure/StructureElement.h"
#include "Structure/StructureRecord.h"
#include "Tsl/Object.h"
#include "Typified.NumberTreeNodeImpl.h"
#include "Typified.StructureTreeElementDictImpl.h"
#include "Typified.StructureElementCollectionImpl.h"
#include "Typified.UnorderedIntStructureTreeElementDictArray.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <cstdio>
#include <iterator>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace HighlevelContent {

using namespace Quillon::AutoTypified;

namespace {

using TNode = Tsl::CPtr<INumberTreeNode>;

// The identity of a node's dictionary, for the visited sets.
std::int64_t IdOf(INumberTreeNode* node)
{
    return Tsl::CheckedCast<CTypifiedItem>(node)->GetUniqueId();
}

bool LimitsOf(INumberTreeNode* node, std::int64_t& low, std::int64_t& high)
{
    return NumberTreeLimits(node, low, high);
}

// A node without Limits is never outside, so it has to be searched. With Limits 10 to 19, key 25
// is outside and key 19 is not.
bool Outside(INumberTreeNode* node, std::int64_t key)
{
    std::int64_t low = 0;
    std::int64_t high = 0;
    return LimitsOf(node, low, high) && (key < low || key > high);
}

// Three outcomes: not present; present with entries, when the key holds an array; and present
// without entries, when it holds something else, which `value` then gives as stored.
struct TFound {
    bool present = false;
    Tsl::CPtr<IStructureElementCollection> entries;
    Tsl::CPtr<Quillon::CPdfValue> value;
};

// The value of the pair as stored.
Tsl::CPtr<Quillon::CPdfValue> PairValue(IUnorderedIntStructureTreeElementDictArray& nums, std::int32_t pair)
{
    auto* array = dynamic_cast<CTypifiedArray*>(&nums);
    return Tsl::CPtr<Quillon::CPdfValue>(array ? array->PairValueAt(pair) : nullptr);
}

// The number-tree lookup: a kid whose Limits hold the key is the only place
// searched below its parent; kids without Limits are searched in order.
TFound Locate(INumberTreeNode* tree, std::int64_t key, std::int64_t& visits)
{
    TFound found;
    if (!tree)
        return found;
    // Guards against Kids that lead back to a node already met: each dictionary is searched once,
    // so the loop ends on a cyclic tree too.
    std::set<std::int64_t> visited;
    std::vector<TNode> pending{TNode(tree)};
    while (!pending.empty()) {
        TNode node = pending.back();
        pending.pop_back();
        if (!visited.insert(IdOf(node.Get())).second || Outside(node.Get(), key))
            continue;
        // A node with Nums is treated as a leaf, and Kids it may also have are not followed.
        if (node->HasNums()) {
            Tsl::CPtr<IUnorderedIntStructureTreeElementDictArray> nums = node->GetNums();
            const std::int32_t count = nums ? nums->GetCount() : 0;
            for (std::int32_t i = 0; i < count; ++i) {
                // Counts the pairs looked at, which Lookup reports to the record.
                ++visits;
                if (nums->GetKeyAt(i) == key) {
                    found.present = true;
                    found.entries = nums->GetCollectionAt(i);
                    found.value = PairValue(*nums, i);
                    return found;
                }
            }
            continue;
        }
        std::vector<TNode> kids;
        const std::int32_t count = node->GetKidsCount();
        for (std::int32_t i = 0; i < count; ++i) {
            TNode kid = node->GetKidsAt(i);
            if (!kid)
                continue;
            std::int64_t low = 0;
            std::int64_t high = 0;
            if (LimitsOf(kid.Get(), low, high)) {
                if (key < low || key > high)
                    continue;
                // Replaces whatever kids were collected before. With kids ranging over 0 to 9, 10
                // to 19 and 20 to 29, key 12 continues in the second alone.
                kids.assign(1, kid);
                break;
            }
            kids.push_back(kid);
        }
        // Pushed in reverse because the stack gives back the last one first; the kids are thus
        // searched in the order of the file.
        for (auto it = kids.rbegin(); it != kids.rend(); ++it)
            pending.push_back(*it);
    }
    return found;
}

void CheckKey(std::int32_t key)
{
    if (key < 0)
        TSL_INTERNAL_ERROR();
}

void CheckKeyAndMcid(std::int32_t key, std::int32_t mcid)
{
    if (key < 0 || mcid < 0)
        TSL_INTERNAL_ERROR();
}

} // namespace

// On false, `low` and `high` are left as they were, so callers must not use them then.
bool NumberTreeLimits(INumberTreeNode* node, std::int64_t& low, std::int64_t& high)
{
    if (node->GetLimitsCount() != 2)
        return false;
    low = node->GetLimitsAt(0);
    high = node->GetLimitsAt(1);
    return true;
}

CParentTree::CParentTree(IStructureTreeRootDict* root) : m_root(root)
{
    if (!root)
        TSL_INTERNAL_ERROR();
}

// Reading calls pass false, so that a mere lookup never adds a parent tree to the document; the
// result may then be null.
Tsl::CPtr<INumberTreeNode> CParentTree::Tree(bool create) const
{
    return create ? m_root->GetOrCreateParentTree(true) : m_root->GetParentTree();
}

// Walks the whole tree and, unlike Locate, does not use Limits to skip a node, so a key outside
// its node's stated range is still found. The set puts the keys in ascending order whatever order
// the nodes are met in.
std::set<std::int64_t> CParentTree::Keys() const
{
    std::set<std::int64_t> keys;
    TNode tree = Tree(false);
    if (!tree)
        return keys;
    std::set<std::int64_t> visited;
    std::vector<TNode> pending{tree};
    while (!pending.empty()) {
        TNode node = pending.back();
        pending.pop_back();
        if (!visited.insert(IdOf(node.Get())).second)
            continue;
        if (node->HasNums()) {
            Tsl::CPtr<IUnorderedIntStructureTreeElementDictArray> nums = node->GetNums();
            const std::int32_t count = nums ? nums->GetCount() : 0;
            for (std::int32_t i = 0; i < count; ++i) {
                // Negative keys are left out: -1 is the answer for "no key" in HighestKey and
                // GetPrecedingKey.
                if (const std::int32_t key = nums->GetKeyAt(i); key >= 0)
                    keys.insert(key);
            }
            continue;
        }
        const std::int32_t count = node->GetKidsCount();
        for (std::int32_t i = 0; i < count; ++i) {
            if (TNode kid = node->GetKidsAt(i))
                pending.push_back(kid);
        }
    }
    return keys;
}

// The answer of -1 for a tree without keys makes the next key 0 in GetKeyCount.
std::int64_t CParentTree::HighestKey() const
{
    if (const std::map<std::int32_t, bool>* indexed = IndexedKeys())
        return indexed->empty() ? -1 : indexed->rbegin()->first;
    const std::set<std::int64_t> keys = Keys();
    return keys.empty() ? -1 : *keys.rbegin();
}

std::int32_t CParentTree::GetPrecedingKey(std::int32_t key) const
{
    if (const std::map<std::int32_t, bool>* indexed = IndexedKeys()) {
        // The lower bound is the first key not less than the given one, so the key before it is
        // the one wanted: among 0, 3 and 7, both 5 and 7 give 3, and 0 gives -1. The given key
        // need not be in the tree.
        auto below = indexed->lower_bound(key);
        return below == indexed->begin() ? -1 : std::prev(below)->first;
    }
    const std::set<std::int64_t> keys = Keys();
    auto below = keys.lower_bound(key);
    if (below == keys.begin())
        return -1;
    return static_cast<std::int32_t>(*std::prev(below));
}

CStructureRecord* CParentTree::Record() const
{
    // The record lives with the document, which the root keeps: found once
    // for the view.
    if (!m_recordKnown) {
        m_record = CStructureRecord::Of(m_root.Get());
        m_recordKnown = true;
    }
    return m_record;
}

// Null when there is no record or the record does not give the keys for this root; callers then
// fall back on the walk in Keys.
const std::map<std::int32_t, bool>* CParentTree::IndexedKeys() const
{
    const std::map<std::int32_t, bool>* keys = nullptr;
    CStructureRecord* record = Record();
    return record && record->GetKeys(*m_root, keys) ? keys : nullptr;
}

CParentTree::TLookup CParentTree::Lookup(std::int32_t key, bool withValue) const
{
    TLookup found;
    CStructureRecord* record = Record();
    // The stored value is asked of the record only when wanted; just GetObjectEntry needs it. The
    // walk below fills it in either case.
    if (record && record->FindKey(*m_root, key, found.present, found.entries, withValue ? &found.value : nullptr))
        return found;
    std::int64_t visits = 0;
    TFound located = Locate(Tree(false).Get(), key, visits);
    if (record)
        record->CountPairs(visits);
    found.present = located.present;
    found.entries = located.entries;
    found.value = located.value;
    return found;
}

std::int32_t CParentTree::GetKeyCount() const
{
    std::int64_t next = m_root->GetParentTreeNextKey();
    if (next < 0)
        next = 0;
    // Takes the larger of the stated next key and the one after the highest key in use, so a stale
    // ParentTreeNextKey cannot lead to a key used twice: a stated 3 with a highest key of 7 gives
    // 8. A negative stated value counts as 0.
    next = std::max(next, HighestKey() + 1);
    // A count past the range of keys is damage: no key can be added.
    if (next > std::numeric_limits<std::int32_t>::max())
        Quillon::GenerateInvalidFileError();
    return static_cast<std::int32_t>(next);
}

// The caller must have made sure that the key is not in the tree, as no duplicate is looked for
// here. With `past` the caller also vouches that the key lies above all others, which spares the
// search for its place.
void CParentTree::InsertKey(std::int32_t key, IStructureTreeElementDict* element, bool past)
{
    // Down to the leaf whose range takes the key: the kid whose Limits hold
    // it, else the last kid that begins at or before it, else the first.
    TNode node = Tree(true);
    std::vector<TNode> path;
    // The ids of the nodes on the way: a tree is a few levels deep, and a
    // node met again is a Kids cycle.
    std::vector<std::int64_t> visited;
    while (true) {
        path.push_back(node);
        if (node->HasNums() || node->GetKidsCount() == 0)
            break;
        // Only a node with kids leads on: a leaf met is no cycle.
        const std::int64_t id = IdOf(node.Get());
        if (std::find(visited.begin(), visited.end(), id) != visited.end())
            Quillon::GenerateInvalidFileError();
        visited.push_back(id);
        TNode chosen;
        TNode first;
        const std::int32_t count = node->GetKidsCount();
        for (std::int32_t i = 0; i < count; ++i) {
            TNode kid = node->GetKidsAt(i);
            if (!kid)
                continue;
            if (!first)
                first = kid;
            std::int64_t low = 0;
            std::int64_t high = 0;
            if (!LimitsOf(kid.Get(), low, high)) {
                // A kid without Limits might take the key, so it becomes the choice for now, but a
                // later kid can still replace it.
                chosen = kid;
                continue;
            }
            if (low <= key && key <= high) {
                chosen = kid;
                break;
            }
            // With kids ranging over 0 to 9 and 20 to 29, key 15 goes to the first and key 35 to
            // the second. The chosen kid's Limits are widened further down.
            if (low <= key)
                chosen = kid;
        }
        if (!chosen)
            chosen = first;
        // Reached when each kid is null: the node itself then serves as the leaf.
        if (!chosen)
            break;
        node = chosen;
    }
    TNode leaf = path.back();
    Tsl::CPtr<IUnorderedIntStructureTreeElementDictArray> nums = leaf->GetNums();
    if (!nums)
        Quillon::GenerateInvalidFileError();
    // A key past the leaf's last goes to its end, as every allocated key
    // does, without a walk over the pairs.
    const std::int32_t pairs = nums->GetCount();
    std::int32_t at = pairs;
    // The pairs are searched only if the last key is larger than the new one, and the new pair
    // goes before the first larger key: among 2, 5 and 9, key 7 is put at index 2. An empty leaf
    // takes it at 0.
    for (std::int32_t i = 0; !past && pairs > 0 && nums->GetKeyAt(pairs - 1) > key && i < pairs; ++i) {
        if (nums->GetKeyAt(i) > key) {
            at = i;
            break;
        }
    }
    // An object's key holds the element itself, so its stored value is inserted as the pair's
    // value. A key for marked content gets a new pair whose array is filled later.
    if (element) {
        auto* array = dynamic_cast<CTypifiedArray*>(nums.Get());
        Tsl::CPtr<Quillon::CPdfValue> value =
            array ? array->GetObjectManager().GetValueOfItem(Tsl::CheckedCast<CTypifiedItem>(element)) : nullptr;
        if (!value)
            TSL_INTERNAL_ERROR();
        array->InsertPairAt(at, key, value.Get());
    } else {
        nums->InsertNewAt(at, key);
    }
    // Keeps the record's view of the keys in step with the tree, as later lookups ask the record
    // before the tree.
    if (CStructureRecord* record = Record())
        record->KeyAdded(*m_root, key, nums->GetCollectionAt(at), path);
    // Every node on the way that states its range now takes the key in.
    for (const TNode& step : path) {
        std::int64_t low = 0;
        std::int64_t high = 0;
        if (!LimitsOf(step.Get(), low, high))
            continue;
        // Without this, Locate would find the key outside the node's range and pass over the leaf
        // that now holds it.
        if (key < low)
            step->SetLimitsAt(0, key);
        if (key > high)
            step->SetLimitsAt(1, key);
    }
    // ParentTreeNextKey only moves forward here: a key put in below it leaves it unchanged.
    if (past || key >= m_root->GetParentTreeNextKey())
        m_root->SetParentTreeNextKey(static_cast<std::int64_t>(key) + 1);
}

std::int32_t CParentTree::AllocateKey()
{
    return AllocateKeyOf(nullptr);
}

std::int32_t CParentTree::AllocateObjectKey(IStructureTreeElementDict* element)
{
    if (!element)
        TSL_INTERNAL_ERROR();
    return AllocateKeyOf(element);
}

std::int32_t CParentTree::AllocateKeyOf(IStructureTreeElementDict* element)
{
    const std::int32_t key = GetKeyCount();
    // The largest 32-bit key is refused although GetKeyCount can return it. Once it was in the
    // tree, the key after it would be out of range and GetKeyCount would fail from then on.
    if (key == std::numeric_limits<std::int32_t>::max())
        Quillon::GenerateInvalidFileError();
    // The key is at least ParentTreeNextKey and past every key of the tree:
    // the insertion puts it last and sets ParentTreeNextKey to the key plus
    // one.
    InsertKey(key, element, true);
    return key;
}

Tsl::CPtr<IStructureTreeElementDict> CParentTree::GetObjectEntry(std::int32_t key) const
{
    CheckKey(key);
    TLookup found = Lookup(key, true);
    Tsl::CPtr<IStructureTreeElementDict> element;
    // Only a key present without an array can name a single element. The result stays null for a
    // missing key, for a key with an array and for a value that gives no structure element.
    if (found.present && !found.entries && found.value)
        Tsl::CheckedCast<CTypifiedItem>(m_root.Get())
            ->GetObjectManager()
            .TryGetTypifiedOfKind<CStructureTreeElementDictImpl>(found.value.Get(), element);
    return element;
}

// Null both for a missing key and for a key that holds something other than an array.
// EntriesForEdit has to tell the two apart and so looks at `present` itself.
Tsl::CPtr<IStructureElementCollection> CParentTree::FindEntries(std::int32_t key) const
{
    CheckKey(key);
    return Lookup(key).entries;
}

std::int32_t CParentTree::GetEntryCount(std::int32_t key) const
{
    Tsl::CPtr<IStructureElementCollection> entries = FindEntries(key);
    return entries ? entries->GetCount() : 0;
}

Tsl::CPtr<IStructureTreeElementDict> CParentTree::GetEntry(std::int32_t key, std::int32_t mcid) const
{
    CheckKeyAndMcid(key, mcid);
    Tsl::CPtr<IStructureElementCollection> entries = FindEntries(key);
    // The MCID is the index into the key's array, so one past its end has no entry and gives null,
    // not an error.
    if (!entries || mcid >= entries->GetCount())
        return nullptr;
    return entries->GetAt(mcid);
}

// Gives the array under the key and makes the key first if the tree lacks it, so calling it can
// change the document.
Tsl::CPtr<IStructureElementCollection> CParentTree::EntriesForEdit(std::int32_t key)
{
    TLookup found = Lookup(key);
    if (found.present) {
        // Something other than an array under the key is the file's: kept.
        if (!found.entries)
            Quillon::GenerateInvalidFileError();
        return found.entries;
    }
    InsertKey(key);
    // Looked up again, since InsertKey returns nothing. This also confirms that the new key can be
    // found through the tree or the record.
    found = Lookup(key);
    if (!found.entries)
        Quillon::GenerateInvalidFileError();
    return found.entries;
}

// Inserts and does not replace: the entries from this MCID on move up by one, while SetEntry
// leaves the others in place.
void CParentTree::InsertEntry(std::int32_t key, std::int32_t mcid, IStructureTreeElementDict* element)
{
    CheckKeyAndMcid(key, mcid);
    if (!element)
        TSL_INTERNAL_ERROR();
    // The checks that need the array come before the key is made.
    Tsl::CPtr<IStructureElementCollection> entries = FindEntries(key);
    // An MCID equal to the count appends, and a larger one would leave a gap: with three entries,
    // 3 is accepted and 4 is refused. A missing key counts as zero entries.
    if (mcid > (entries ? entries->GetCount() : 0))
        TSL_INTERNAL_ERROR();
    EntriesForEdit(key)->InsertAt(mcid, element);
}

void CParentTree::SetEntry(std::int32_t key, std::int32_t mcid, IStructureTreeElementDict* element)
{
    CheckKeyAndMcid(key, mcid);
    if (!element)
        TSL_INTERNAL_ERROR();
    if (mcid > MaxMcid)
        Quillon::GenerateInvalidFileError();
    // Checked before the key is made: a far MCID changes nothing.
    Tsl::CPtr<IStructureElementCollection> held = FindEntries(key);
    // Bounds how many null entries one call may add. Neither number is negative here, so the
    // subtraction cannot overflow.
    if (mcid - (held ? held->GetCount() : 0) > MaxMcidGap)
        Quillon::GenerateInvalidFileError();
    // The array found serves the edit: only a key the tree lacks is made.
    Tsl::CPtr<IStructureElementCollection> entries = held ? held : EntriesForEdit(key);
    // Fills up with nulls until the index exists: with two entries and MCID 5, indexes 2 to 5 are
    // added as null and the last is then set, giving six entries.
    while (entries->GetCount() <= mcid)
        entries->InsertAt(entries->GetCount(), nullptr);
    entries->SetAt(mcid, element);
}

// Puts null in place of the element and does not remove it, because removal would shift later
// elements away from their MCIDs. The entry must exist.
void CParentTree::ClearEntry(std::int32_t key, std::int32_t mcid)
{
    CheckKeyAndMcid(key, mcid);
    Tsl::CPtr<IStructureElementCollection> entries = FindEntries(key);
    if (!entries || mcid >= entries->GetCount())
        TSL_INTERNAL_ERROR();
    entries->SetNullAt(mcid);
}

namespace {

// From the last to the first.
void RemoveAllEntries(IStructureElementCollection& entries)
{
    // Going backwards, each removal takes the current last entry, so no other entry shifts and the
    // indexes still to come stay right.
    for (std::int32_t i = entries.GetCount(); i-- > 0;)
        entries.RemoveAt(i);
}

} // namespace

// Empties the array but keeps the key in the tree. The key must already hold an array; ResetKey,
// in contrast, makes a missing key.
void CParentTree::ClearKey(std::int32_t key)
{
    CheckKey(key);
    Tsl::CPtr<IStructureElementCollection> entries = FindEntries(key);
    if (!entries)
        TSL_INTERNAL_ERROR();
    RemoveAllEntries(*entries);
}

void CParentTree::ResetKey(std::int32_t key)
{
    CheckKey(key);
    // On a missing key, EntriesForEdit adds it with a new array, so the key exists with no entries
    // afterwards in either case.
    RemoveAllEntries(*EntriesForEdit(key));
}

// Lists the keys in ascending order, each with its entries by MCID. A key that holds a single
// element has no array, so it shows a count of 0 and no entry lines.
Tsl::CUnicodeString CParentTree::Dump() const
{
    static const Tsl::CString SKey("S");
    std::string text;
    for (const std::int64_t key : Keys()) {
        // The cast loses nothing, since Keys collects 32-bit keys only.
        Tsl::CPtr<IStructureElementCollection> entries = FindEntries(static_cast<std::int32_t>(key));
        const std::int32_t count = entries ? entries->GetCount() : 0;
        text += "StructParent " + std::to_string(key) + " count = " + std::to_string(count) + "\r\n";
        for (std::int32_t mcid = 0; mcid < count; ++mcid) {
            Tsl::CPtr<IStructureTreeElementDict> element = entries->GetAt(mcid);
            if (!element) {
                text += "null\r\n";
                continue;
            }
            Tsl::CString type;
            Tsl::CheckedCast<CTypifiedItem>(element.Get())->GetName(SKey, type);
            // The ID as the element gives it (GetId): lower-case hexadecimal.
            Tsl::CPtr<CStructureElement> view(new CStructureElement(element.Get()));
            const std::string id = view->GetId().ToUtf8();
            text += "mcid = " + std::to_string(mcid) + " : " + type.Std() + ", {" + id + "}\r\n";
        }
        text += "\r\n\r\n";
    }
    return Tsl::CUnicodeString::FromUtf8(text);
}

} // namespace HighlevelContent
