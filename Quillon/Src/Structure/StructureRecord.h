// What the logical structure keeps of one document between its calls, held
// by the document (CPdfDocument::GetStructureRecord): an index of the parent
// tree (the array of each StructParents key) and of the children of the
// elements with many (where each child element stands), each built once
// and kept in step with every edit, and what the pages draw. The parent
// tree's own edits (a key added at the end) go into its index as they are
// made; every answer is checked against the values it stands for (the pair
// found still holds the key and its array, every leaf still holds as many
// pairs, a child found still stands where it was found, the children array
// still has its size), and an index that no longer fits is built again, so
// that an edit made otherwise is seen at the next question.
#pragma once

#include "Objects/ObjectIdSet.h"
#include "Structure/StructureElement.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "Typified.StructureElementCollection.h"
#include "Typified.StructureTreeRootDict.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace Quillon {
class CPdfArray;
class CPdfDocument;
class CPdfValue;
namespace AutoTypified {
class CTypifiedItem;
class INumberTreeNode;
class ITypifiedItem;
} // namespace AutoTypified
} // namespace Quillon

namespace HighlevelContent {

class CChildrenIndex;
class CFormDraws;

class CStructureRecord final : public virtual Tsl::IObject {
public:
    explicit CStructureRecord(Quillon::CPdfDocument& document);
    ~CStructureRecord() override;

    // The record of the document of a typed item, made on first need; null
    // for an item of no PDF document.
    static CStructureRecord* Of(const Quillon::AutoTypified::ITypifiedItem* item);
    static CStructureRecord* Of(const Quillon::AutoTypified::CTypifiedItem& item);
    static CStructureRecord& Of(Quillon::CPdfDocument& document);

    // ---- the parent tree

    // What a lookup of the key in the ParentTree of the root finds: whether
    // a pair holds the key, and its value as an array (null when it is
    // none). False when the tree's shape is one the index does not take (a
    // node reached twice, a key held twice, Limits that overlap or leave
    // out a key under them, kids with and without Limits side by side):
    // the caller looks the key up in the tree. The value of the pair as
    // stored goes to `value` when one is asked.
    bool FindKey(Quillon::AutoTypified::IStructureTreeRootDict& root, std::int32_t key, bool& present,
                 Tsl::CPtr<Quillon::AutoTypified::IStructureElementCollection>& entries,
                 Tsl::CPtr<Quillon::CPdfValue>* value = nullptr);
    // The keys (0 and more) the tree holds, in order; false as FindKey.
    bool GetKeys(Quillon::AutoTypified::IStructureTreeRootDict& root, const std::map<std::int32_t, bool>*& keys);
    // A key the parent tree added after every key it holds, with its new
    // array; any other key added drops the index.
    // The path is the nodes from the tree's root down to the leaf that took
    // the key.
    void KeyAdded(Quillon::AutoTypified::IStructureTreeRootDict& root, std::int32_t key,
                  Tsl::CPtr<Quillon::AutoTypified::IStructureElementCollection> entries,
                  const std::vector<Tsl::CPtr<Quillon::AutoTypified::INumberTreeNode>>& path);
    // The work of the document's parent-tree lookups, for the tests: the
    // pairs of the tree looked at, by the index's builds and by lookups
    // through the tree. Writing every page back builds the index once.
    std::int64_t GetPairsVisited() const noexcept { return m_pairsRead; }
    void CountPairs(std::int64_t pairs) noexcept { m_pairsRead += pairs; }

    // ---- the children of elements

    // The index, among the children array's entries, of the first entry
    // that is a reference to the object; -1 when none is. Arrays of a few
    // entries are not indexed (the caller looks them over).
    static constexpr std::int32_t IndexedChildren = 32;
    std::int32_t FindChildReference(const Quillon::CPdfArray& kids, std::int64_t target);
    // The positions, in order, of the entries of an indexed children array
    // whose element has the ID (`idOf` reads the ID of the entry at a
    // position when the IDs are first asked for); false when the array is
    // not indexed. The entries `asInFile` names (an object still as the
    // source file holds it) are read only for an ID the file may hold: an
    // identifier made since the record was (the source's bytes were read
    // before) is in no such entry, and is found among those whose IDs were
    // read or told.
    bool FindChildrenWithId(const Quillon::CPdfArray& kids, const std::string& id,
                            const std::function<bool(std::int32_t, std::string&)>& idOf,
                            std::vector<std::int32_t>& positions,
                            const std::function<bool(std::int32_t)>& asInFile = nullptr);
    // What a child names of marked content: an MCID (a child that is an
    // integer, which names it under every key), a marked-content reference
    // with /Stm whose stream carries a StructParents key (the key read when
    // the child is), or another reference (without /Stm, under the key of
    // its page; or whose stream has no key); MCIDs 0 and up.
    struct TChildMark {
        enum TKind : std::uint8_t { None, Mcid, StreamReference, OtherReference };
        TKind kind = None;
        std::int32_t key = 0;
        std::int32_t mcid = 0;
    };
    using TMarkReader = std::function<TChildMark(std::int32_t)>;
    // The positions, in order, of the entries of an indexed children array
    // that may name the MCID under the key: its MCID children, its
    // references with /Stm to a stream of the key, its other references of
    // the MCID (`markOf` reads the mark of the entry at a position when the
    // marks are first asked for). The caller checks each: an entry whose
    // mark no longer holds is told with ChildChanged. False when the array
    // is not indexed.
    bool FindChildrenNaming(const Quillon::CPdfArray& kids, std::int32_t key, std::int32_t mcid,
                            const TMarkReader& markOf, std::vector<std::int32_t>& positions);
    // The edits of children arrays, told as they are made, keep their
    // indexes in step: an entry inserted at a position (with the ID of its
    // element, null for an entry that is no element, and the reader of its
    // mark), an entry removed, an entry changed where it stands (a
    // reference given another stream, page or MCID), the ID of an element
    // listed changed, an array dropped. An insertion or a removal not told
    // is seen by the array's size, and its index is built again; a change
    // in place not told, or a stream's StructParents changed while a
    // reference names it, leaves the entry under the mark it had.
    // Whether an entry of an indexed children array is an element: `look`
    // goes over the array when that is not known since it was indexed or
    // since an element was removed; an element inserted makes it so.
    bool HoldsElement(const Quillon::CPdfArray& kids, const std::function<bool()>& look);
    void ChildInserted(const Quillon::CPdfArray& kids, std::int32_t at, const std::string* id,
                       const TMarkReader& markOf);
    void ChildRemoved(const Quillon::CPdfArray& kids, std::int32_t at);
    void ChildChanged(const Quillon::CPdfArray& kids, std::int32_t at, const TMarkReader& markOf);
    void ChildIdChanged(const Quillon::CPdfArray& kids, std::int64_t target, std::string_view id);
    void ChildrenDropped(const Quillon::CPdfArray& kids);
    // The work of finding elements among their siblings, for the tests: the
    // children looked at by the indexes' builds and by the lookups that go
    // over a children array.
    std::int64_t GetChildrenVisited() const noexcept { return m_childrenRead; }
    // The IDs of children read for the indexes, for the tests.
    std::int64_t GetChildIdsRead() const noexcept { return m_childIdsRead; }
    void CountChildren(std::int64_t children) noexcept { m_childrenRead += children; }
    // The lookups of a reference in the indexes of children arrays
    // (FindChildReference), for the tests.
    std::int64_t GetChildReferenceLookups() const noexcept { return m_childReferenceLookups; }
    // The elements whose place in their parent was checked on the way up
    // to the root (whether an element hangs in the tree), for the tests.
    std::int64_t GetClimbs() const noexcept { return m_climbs; }
    void CountClimbs(std::int64_t elements) noexcept { m_climbs += elements; }
    // The parents of elements looked up from P again to tell their index
    // of a child's new ID or to name them, where no climb had read them
    // just before, for the tests.
    std::int64_t GetParentsReadAgain() const noexcept { return m_parentsReadAgain; }
    void CountParentReadAgain() noexcept { ++m_parentsReadAgain; }

    // ---- the pass that gives the elements of a content their IDs

    // An element the pass found: its dictionary and typed item, or its view
    // (an element another content's item links to), with the first step of
    // its climb.
    struct TIdPassElement {
        Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict> dictionary;
        Quillon::AutoTypified::CTypifiedItem* item = nullptr;
        Tsl::CPtr<IStructureElement> element;
        CStructureElement::TParentStep step;
    };
    // What the pass works in, kept from one content to the next so that
    // its list of elements is not made and freed for each page: taken empty
    // (a new one when another pass holds it), given back emptied.
    struct TIdPassBlocks {
        Quillon::CObjectIdSet attached;
        Quillon::CObjectIdSet climbed;
        std::vector<TIdPassElement> elements;
    };
    std::unique_ptr<TIdPassBlocks> TakeIdPassBlocks();
    // The views of elements the pass made (where a step no longer held, or
    // for an element with element children or an ancestor it climbed), for
    // the tests: the elements its items link to it asks through their
    // dictionaries.
    std::int64_t GetIdPassViews() const noexcept { return m_idPassViews; }
    void CountIdPassView() noexcept { ++m_idPassViews; }
    void GiveBackIdPassBlocks(std::unique_ptr<TIdPassBlocks> blocks) noexcept;

    // ---- what the pages draw (Structure/FormDraws.h)

    struct TDraws {
        // Read for the document's listings of the stamp
        // (CPdfDocument::GetListingsStamp); the pages written back since,
        // read again at the next question, or every page.
        std::shared_ptr<CFormDraws> draws;
        std::int64_t listings = 0;
        std::set<std::int64_t> written;
        bool everything = false;
        // What the content of a stream was read (or written) to name, by
        // the stream's unique id, with the size and the hash of its data
        // then: data that still match them need not be parsed again.
        template <class T> struct TKnown {
            std::uint64_t size = 0;
            std::uint64_t hash = 0;
            T value;
        };
        // The names of the XObjects drawn by the content of streams written.
        std::unordered_map<std::int64_t, TKnown<std::set<std::string>>> streams;
        // The resource names (category and name, in order) the content of
        // a form without resources of its own uses.
        std::unordered_map<std::int64_t, TKnown<std::vector<std::pair<const char*, Tsl::CString>>>> resourceNames;
        // The contents parsed to read what they draw or name, for the tests.
        std::int64_t parsed = 0;
    };
    TDraws& GetDraws() noexcept { return m_draws; }

private:
    struct TKey {
        Tsl::CPtr<Quillon::AutoTypified::IStructureElementCollection> entries;
        // Where the pair stands: the leaf's Nums and the pair's index, and
        // the value it held.
        Tsl::CPtr<Quillon::CPdfValue> nums;
        std::int32_t pair = 0;
        Tsl::CPtr<Quillon::CPdfValue> value;
    };
    // A leaf of the tree: its dictionary, its Nums, and their size.
    struct TLeaf {
        Tsl::CPtr<Quillon::CPdfValue> dictionary;
        Tsl::CPtr<Quillon::CPdfValue> nums;
        std::int32_t size = 0;
    };
    // Builds the parent tree's index for the tree root node of the id.
    void BuildParentTree(Quillon::AutoTypified::INumberTreeNode* tree, std::int64_t treeId);
    // Notes the node as a leaf of the index; false when it has no Nums array.
    bool NoteLeaf(Quillon::AutoTypified::INumberTreeNode* node);
    // Whether every leaf still holds the Nums it held, of the same size.
    bool LeavesFit() const;
    bool KeyFits(const TKey& key) const;
    // Whether the node's kids all have Limits that do not overlap, or none
    // has (with the count of its kids, null ones left out).
    static bool KidsApart(Quillon::AutoTypified::INumberTreeNode* node);
    bool ParentTreeReady(Quillon::AutoTypified::IStructureTreeRootDict& root);

    Quillon::CPdfDocument* m_document;
    // The parent tree: built for the ParentTree node of the id (0: none),
    // usable unless `m_linear`, dropped (`m_built` false) by an edit.
    bool m_built = false;
    bool m_linear = false;
    std::int64_t m_treeId = -1;
    // The tree's dictionary as the root held it when the index was made
    // ready (held, so that no other takes its place unseen).
    Tsl::CPtr<Quillon::CPdfValue> m_treeHeld;
    std::map<std::int32_t, TKey> m_keys;
    std::map<std::int32_t, bool> m_keySet;
    // The ids of the nodes' dictionaries, and the leaves.
    std::unordered_set<std::int64_t> m_nodes;
    std::vector<TLeaf> m_leaves;
    std::int64_t m_pairsRead = 0;

    // The children arrays indexed, each held so that none is taken for
    // another, with the size its index has.
    struct TChildren {
        Tsl::CPtr<Quillon::CPdfValue> held;
        std::int32_t size = 0;
        std::unique_ptr<CChildrenIndex> index;
        // Whether an entry is an element: -1 not known yet, then 0 or 1.
        std::int8_t elements = -1;
    };
    // The array's index, built when it has none or the array's size is not
    // the index's; null for an array of a few entries.
    TChildren* ChildrenReady(const Quillon::CPdfArray& kids);
    std::unordered_map<const Quillon::CPdfArray*, TChildren> m_children;
    std::int64_t m_childrenRead = 0;
    std::int64_t m_childReferenceLookups = 0;
    std::int64_t m_childIdsRead = 0;
    // The identifiers of the process made before the record was.
    std::uint64_t m_identifiersBefore = 0;
    std::int64_t m_climbs = 0;
    std::int64_t m_parentsReadAgain = 0;
    std::unique_ptr<TIdPassBlocks> m_idPassBlocks;
    std::int64_t m_idPassViews = 0;
    TDraws m_draws;
};

} // namespace HighlevelContent
