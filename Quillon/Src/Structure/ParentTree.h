// The parent tree of a tagged document: the number tree under the structure
// tree root's ParentTree that maps the StructParents key of a content stream
// to the array of the structure elements owning its marked-content
// sequences, element number MCID owning the sequence with that MCID.
//
// A view holds only the root; every operation works on the document's
// dictionaries, so several views of one root see each other's changes.
// Reading never writes: a lookup of a key that the tree lacks answers
// nothing and allocates nothing (a StructParents key of 2^31-1 costs no
// memory), and a root without ParentTree gets one only when an entry or a
// key is written. Walks of the tree are iterative and visit each node once,
// so a Kids cycle of a damaged file ends.
#pragma once

#include "Typified.NumberTreeNode.h"
#include "Typified.StructureElementCollection.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <map>
#include <set>

namespace Quillon {
class CPdfValue;
} // namespace Quillon

namespace HighlevelContent {

class CStructureRecord;

// The Limits of a number-tree node when it holds exactly two of them (a
// value that is no integer reads as 0).
bool NumberTreeLimits(Quillon::AutoTypified::INumberTreeNode* node, std::int64_t& low, std::int64_t& high);

class CParentTree : public virtual Tsl::IObject {
public:
    // A null root is an internal error.
    explicit CParentTree(Quillon::AutoTypified::IStructureTreeRootDict* root);

    // The next free key: the larger of the root's ParentTreeNextKey and the
    // highest key of the tree plus one; it goes to the end of the last leaf
    // (whose Limits, and its ancestors', then end at it) with an empty
    // array, and ParentTreeNextKey becomes the key plus one.
    std::int32_t AllocateKey();
    // The next free key, as AllocateKey, whose value is the element (the
    // key of an object the element names as a whole). A null element is an
    // internal error.
    std::int32_t AllocateObjectKey(Quillon::AutoTypified::IStructureTreeElementDict* element);
    // The number of keys allocated so far: the next key AllocateKey gives.
    std::int32_t GetKeyCount() const;
    // The largest key of the tree below the key; -1 when there is none.
    std::int32_t GetPrecedingKey(std::int32_t key) const;

    // The array of the key; null when the tree has no such key or its value
    // is no array (the StructParent of an annotation names an element).
    Tsl::CPtr<Quillon::AutoTypified::IStructureElementCollection> FindEntries(std::int32_t key) const;
    // The size of the key's array, 0 without one. A negative key is an
    // internal error here and in the entry operations.
    std::int32_t GetEntryCount(std::int32_t key) const;
    // The element of (key, MCID); null for a key without array, an MCID past
    // its end or a PDF null there. A negative MCID is an internal error.
    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict> GetEntry(std::int32_t key, std::int32_t mcid) const;
    // The element the key names by itself: the key of an object the
    // structure names as a whole (the StructParent of a form XObject or an
    // annotation), whose value is that element, not an array. Null when the
    // key's value is an array, or none.
    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict> GetObjectEntry(std::int32_t key) const;

    // The edits. A key that the tree lacks is first inserted in key order,
    // into the leaf whose range holds it, with Limits kept right; a key that
    // holds something other than an array is damage of the file
    // (ERR_QUILLON_INVALID_FILE), never replaced. A null element is an
    // internal error.
    // Inserts the element at the MCID (0 to the array's size; beyond it, an
    // internal error); the entries from the MCID on move up by one.
    void InsertEntry(std::int32_t key, std::int32_t mcid, Quillon::AutoTypified::IStructureTreeElementDict* element);
    // Stores the element at the MCID, the array grown with PDF nulls to
    // reach it. An MCID beyond MaxMcid, or more than MaxMcidGap past the
    // array's end, is refused as damage of the file, before anything changes.
    void SetEntry(std::int32_t key, std::int32_t mcid, Quillon::AutoTypified::IStructureTreeElementDict* element);
    // The entry becomes a PDF null; the array keeps its size. A key without
    // array or an MCID past its end is an internal error.
    void ClearEntry(std::int32_t key, std::int32_t mcid);
    // Empties the key's array; a key without array is an internal error.
    void ClearKey(std::int32_t key);
    // Empties the key's array, the key inserted first when the tree lacks it.
    void ResetKey(std::int32_t key);

    // A text listing of the keys the tree holds, in key order: per key
    // "StructParent <key> count = <n>", then per MCID "null" or
    // "mcid = <m> : <S>, {<ID in hexadecimal>}", lines ended by CR LF and
    // each key by an empty line pair.
    Tsl::CUnicodeString Dump() const;

    // The largest MCID an entry may be stored at: a content stream with more
    // marked-content sequences than this is taken for damage.
    static constexpr std::int32_t MaxMcid = 1 << 20;
    // The most PDF nulls one store adds before its entry: MCIDs are given one
    // after the other, so a far one comes of a damaged file.
    static constexpr std::int32_t MaxMcidGap = 1 << 16;

private:
    ~CParentTree() override = default;

    // The root node of the ParentTree, null when the root has none (reads);
    // made as a new indirect node when `create` (writes).
    Tsl::CPtr<Quillon::AutoTypified::INumberTreeNode> Tree(bool create) const;
    // The keys the tree holds, each once.
    std::set<std::int64_t> Keys() const;
    // The highest key of the tree, -1 for none.
    std::int64_t HighestKey() const;
    // The key's array for an edit: the key inserted when the tree lacks it.
    Tsl::CPtr<Quillon::AutoTypified::IStructureElementCollection> EntriesForEdit(std::int32_t key);
    // The key inserted with an empty array, or with the element as its
    // value. A key `past` every key of the tree and ParentTreeNextKey (an
    // allocated one) goes to the end of its leaf and sets ParentTreeNextKey
    // without either being read again.
    void InsertKey(std::int32_t key, Quillon::AutoTypified::IStructureTreeElementDict* element = nullptr,
                   bool past = false);
    // What a lookup of the key finds: through the document's index of the
    // tree (Structure/StructureRecord.h), or, for a tree of a shape the
    // index does not take, through the tree.
    struct TLookup {
        bool present = false;
        Tsl::CPtr<Quillon::AutoTypified::IStructureElementCollection> entries;
        // The pair's value as stored, when asked for.
        Tsl::CPtr<Quillon::CPdfValue> value;
    };
    TLookup Lookup(std::int32_t key, bool withValue = false) const;
    // The keys of the tree by the index; null when it does not take the tree.
    const std::map<std::int32_t, bool>* IndexedKeys() const;
    CStructureRecord* Record() const;
    // The next free key, inserted with an empty array or with the element.
    std::int32_t AllocateKeyOf(Quillon::AutoTypified::IStructureTreeElementDict* element);

    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict> m_root;
    mutable CStructureRecord* m_record = nullptr;
    mutable bool m_recordKnown = false;
};

} // namespace HighlevelContent
