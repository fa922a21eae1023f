// Walking and reshaping a document's page tree.
//
// The page tree lives in the document's objects: nodes with Kids, Count and
// Parent, pages with Parent. These tools find the page at a position, keep
// nodes from growing wide, and bring a tree read from a file into a shape
// the others can trust. None of them reorders pages: a page keeps its
// position through every call.
#pragma once

#include "Objects/DocumentImpl.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"
#include "Tsl/Object.h"

#include <cstdint>
#include <functional>

namespace Quillon {

class CDocument;
class CPdfDictionary;
class CPdfValue;

namespace AutoTypified {
class IPageObject;
class IPageTreeItemArray;
class IPageTreeNodeDict;
} // namespace AutoTypified

// The page at the zero-based position among the pages under the node
// (0 <= position < the node's Count; otherwise an internal error). On the
// way it splits each node it enters (SplitPageTreeNode), sets the Parent of
// every kid it passes to the node that holds it, and puts a new blank page
// in the place of a kid that is neither a page nor a node. A kid dictionary
// without a Type is a node when it has Kids, else a page, and is given that
// Type, as RepairPageTree does. Counts are trusted to skip whole subtrees
// only where they agree with the kids (CountAgreesWithKids, each node it
// enters); when a node's Count does not, or the way down meets a node twice,
// the answer is null: the tree needs RepairPageTree first. No pages are made
// up to fill a Count.
Tsl::CPtr<AutoTypified::IPageObject> GetOrCreatePageInTree(AutoTypified::IPageTreeNodeDict* node,
                                                           std::int32_t position);

// A walk down the tree that keeps the way it went: the nodes from the root
// to the last page found, each with the kid it went down and the position of
// that kid's first page. The next walk starts again from the deepest of those
// nodes whose pages hold the position asked for, and in it from the kid kept
// when the position lies at or after that kid's pages; so fetching the pages
// one after the other, forwards or backwards, passes each kid a few times in
// all instead of once for every page after it. The walk answers and changes
// the tree as a walk from the root would (GetOrCreatePageInTree), except that
// only the nodes it enters are split, each once (SplitPageTreeNode; a node on
// the way down stays where it is among the kids of a node below it).
//
// It also keeps, for each node climbed from a page, what the node or its
// ancestors by Parent hand down (MediaBox, CropBox, Resources), so that
// pages under a deep chain do not climb it again each.
//
// What it keeps holds while the tree changes only through it. As the
// listener of its document's typed edits, it forgets all it kept once a node
// it entered, passed or climbed, or the Kids of a node it entered, is changed
// through the typed dictionaries between its calls. A caller that changes the
// tree in another way (Kids, Counts, Parents, or the entries that nodes hand
// down) calls Reset first.
class CPageTreeWalk final : public IValueEditListener {
public:
    // What GetOrCreatePageInTree answers, the root being the node; a null
    // answer forgets the way.
    Tsl::CPtr<AutoTypified::IPageObject> PageAt(AutoTypified::IPageTreeNodeDict* root, std::int32_t position);
    // Writes into the page the MediaBox, CropBox and Resources it lacks, as
    // the first node up its Parent chain that holds one gives it
    // (CParentClimb: a null, a reference to nothing or a value of another
    // kind counts as lacking, on the page as on the nodes): a copy of the
    // Resources; with none above, an empty MediaBox, the page's MediaBox for
    // the CropBox and new empty Resources. A chain that comes round again
    // ends as a chain without more nodes does.
    void InheritAttributes(AutoTypified::IPageObject& page);
    void Reset() noexcept;
    // An edit of the page list by the document itself, after which every
    // Count is still the number of pages below it (a page put in or taken
    // out and the Counts above it changed with it, a node cut as it grows):
    // while it lasts the walk takes the edits as its own, and when it ends
    // the walk forgets only the way it went, since positions have moved. It
    // keeps which nodes it found to agree with their kids, which it
    // regrouped, and what they hand down.
    class CKeptEdit;
    // IValueEditListener
    void DictionaryEdited(std::int64_t id) override;
    void ArrayEdited(const CPdfArray* array) override;
    // The kids passed and the nodes entered or climbed since the walk was
    // made: the work it did.
    std::int64_t GetSteps() const noexcept { return m_steps; }

private:
    // A node of the way, with its pages' first position and their number.
    struct TLevel {
        Tsl::CPtr<AutoTypified::IPageTreeNodeDict> node;
        std::int64_t id = 0;
        std::int64_t first = 0;
        std::int64_t count = 0;
        // The kid the walk went down or found its page at (-1 for none), and
        // the position of its first page.
        std::int32_t kid = -1;
        std::int64_t kidFirst = 0;
    };
    // What a node's Parent chain hands down of one entry (CParentClimb): the
    // value as the node that holds it stores it, null when no node up the
    // chain holds one.
    struct THanded {
        Tsl::CPtr<CPdfValue> value;
        bool known = false;
    };
    enum TInheritable { MediaBox, CropBox, Resources, InheritableCount };
    struct TInherited {
        THanded of[InheritableCount];
    };

    Tsl::CPtr<AutoTypified::IPageObject> Walk(AutoTypified::IPageTreeNodeDict& root, std::int64_t position);
    bool Resume(AutoTypified::IPageTreeNodeDict& root, std::int64_t position);
    void ForgetWay() noexcept;
    // When the way ends at the page at the position, as kid `kid` of the
    // node of the id: each node of the way holds one page more (one was put
    // in before that page). Answers whether it did.
    bool GrowWayAt(std::int64_t nodeId, std::int32_t kid, std::int64_t position) noexcept;
    void Split(TLevel& level);
    // A page or node written straight into the Kids entry is given an
    // object of its own (GiveKidObjectOfItsOwn), so that it can be named as
    // a page and as a Parent.
    void NameKid(AutoTypified::IPageTreeItemArray& kids, std::int32_t index);
    template <class T> void RepairParent(T& kid, AutoTypified::IPageTreeNodeDict& node, std::int64_t nodeId);
    THanded Inherited(AutoTypified::IPageObject& page, TInheritable entry);
    // Forgets every answer kept once the node of the id, climbed for one of
    // them, has a new Parent or new entries.
    void Changed(std::int64_t id);
    // Forgets everything when a value it watches was edited by someone else
    // since its last call; the edits made until the guard ends are its own.
    class CCallGuard;

    Tsl::CArray<TLevel> m_levels;
    // The ids of the nodes and the Kids arrays (by address) whose edits make
    // what the walk keeps stale.
    Tsl::CHashTable<std::int64_t> m_watchedNodes;
    Tsl::CHashTable<std::int64_t> m_watchedKids;
    bool m_inCall = false;
    bool m_stale = false;
    Tsl::CHashTable<std::int64_t> m_onWay;
    // The nodes split already (or found to need no split), with the number
    // of their kids then: a node that has more since is looked at again.
    Tsl::CMap<std::int64_t, std::int32_t> m_regrouped;
    // The nodes whose Count their kids were found to agree with.
    Tsl::CHashTable<std::int64_t> m_agreed;
    Tsl::CMap<std::int64_t, TInherited> m_inherited;
    std::int64_t m_steps = 0;
};

// One call of the walk from outside: what it kept goes when a value it
// watches was edited by another since, and the edits until the guard ends
// are the walk's own, which it follows itself.
class CPageTreeWalk::CCallGuard {
public:
    explicit CCallGuard(CPageTreeWalk& walk) : m_walk(walk), m_outer(!walk.m_inCall)
    {
        if (!m_outer)
            return;
        if (walk.m_stale)
            walk.Reset();
        walk.m_inCall = true;
    }
    ~CCallGuard()
    {
        if (m_outer)
            m_walk.m_inCall = false;
    }
    CCallGuard(const CCallGuard&) = delete;
    CCallGuard& operator=(const CCallGuard&) = delete;

private:
    CPageTreeWalk& m_walk;
    bool m_outer;
};

class CPageTreeWalk::CKeptEdit {
public:
    explicit CKeptEdit(CPageTreeWalk& walk) : m_walk(walk), m_guard(walk) {}
    ~CKeptEdit()
    {
        if (!m_keepWay)
            m_walk.ForgetWay();
    }
    CKeptEdit(const CKeptEdit&) = delete;
    CKeptEdit& operator=(const CKeptEdit&) = delete;
    // A node the edit made, whose Count it made the pages of its kids.
    void Counted(std::int64_t id) { m_walk.m_agreed.Add(id); }
    // The edit's one change: a page put into the Kids of the node of the
    // id, at the index of the page at the position, which the way went to
    // last. The way then stays, each of its nodes holding one page more, so
    // that the next walk near the position starts where this one ended.
    void PutAtWayEnd(std::int64_t nodeId, std::int32_t kid, std::int64_t position)
    {
        m_keepWay = m_walk.GrowWayAt(nodeId, kid, position);
    }

private:
    CPageTreeWalk& m_walk;
    CCallGuard m_guard;
    bool m_keepWay = false;
};

// When the node's Kids hold 21 or more entries, regroups them in one pass:
// every run of consecutive kids of the same size class (pages and kids that
// are neither, or nodes whose Counts round to the same power of ten) is cut
// from its left into new nodes of ten kids, the rest of the run (fewer than
// ten) staying after them; while the node still holds 21 kids or more, the
// same is done over its new kids. A node of Count 0 (or less), and a node
// kid that is the node itself, stays where it is between runs. Pages keep
// their positions, no existing Count changes, and every kid moved gets its
// new node as Parent; the new nodes get the node (when it has an object of
// its own).
void SplitPageTreeNode(AutoTypified::IPageTreeNodeDict* node);

// Makes the tree under the root hold exactly what its Counts say, and
// answers the number of pages it holds (at most the largest 32-bit count).
// One pass over every node, whatever the file holds:
// - a kid dictionary without a Type is a node when it has Kids, else a page,
//   and is given that Type;
// - a node that Kids list again (a node shared by two parents, or listed
//   twice by one) stands for its pages at each listing, as a page listed
//   again does; a node listed inside itself (a loop: it lies on the way down
//   to the Kids that list it) is taken out of those Kids;
// - a Parent of the root goes;
// - Kids that are no array count as none and become an empty array;
// - a page or node written straight into Kids becomes an object of its own;
// - every node's Count becomes the number of pages below it; a kid that is
//   neither a page nor a node counts as one and becomes a blank page, with
//   MSG_QUILLON_BLANK_PAGE_FOR_KID to the callback.
std::int32_t RepairPageTree(CDocument& document, AutoTypified::IPageTreeNodeDict* root);

// Whether the node's Count is what its kids stand for, a page (or a kid that
// is neither a page nor a node) counting 1 and a node its own Count: one
// level of the tree, read without writing. A kid that is the node itself, or
// a node of `above` (the nodes on the way down to it, when given), a node kid
// without an integer Count, and a node without one, disagree. Adds the kids
// read to `steps`; the node kids read go into `nodeKids`, when given.
bool CountAgreesWithKids(CDocument& document, CPdfDictionary& node, const Tsl::CHashTable<std::int64_t>* above,
                         std::int64_t& steps, Tsl::CArray<Tsl::CPtr<CPdfDictionary>>* nodeKids = nullptr);

// What a read of the tree under the root finds of its listings, as
// RepairPageTree reads it and writing nothing: `repeated`, the number of
// copies that giving every listing a page, or a node, of its own would make
// (ReplacePageListings with a copy for every page listed again), the
// listings of pages and nodes beyond the first of each, a node listed again
// counting with all it lists (a sum too large for 64 bits is the largest);
// `countsTrue`, whether every node's Count is the number of pages below it;
// `loops`, whether a Kids entry lists a node it lies under (which the repair
// takes out) or the root names a Parent (which the repair removes);
// `direct`, whether a Kids entry is a page or a node written straight into
// it (which the repair gives an object of its own); `neither`, whether a
// Kids entry is neither a page nor a node (which the repair replaces by a
// blank page); `steps`, the nodes and Kids entries read: the work.
struct TTreeListings {
    std::int64_t repeated = 0;
    std::int64_t steps = 0;
    bool countsTrue = true;
    bool loops = false;
    bool direct = false;
    bool neither = false;
};
TTreeListings ReadTreeListings(CDocument& document, AutoTypified::IPageTreeNodeDict* root);

// Gives listings of pages under the root pages of their own: walks the tree
// depth first, in page order; the first listing of a page keeps it, and for
// each later listing `replacement` is asked for a page to put in that entry
// (a kid of no Type classified as the walk classifies it). A node met again
// (as RepairPageTree meets it: listed before, and not above the entry) is
// told to `nodeListedAgain` and given a node of its own in that entry, a copy
// of its entries whose Kids name the same kids as it does now, each of which
// is then met again. Every page put in and every copy made counts as listed
// from then on, so one walk parts every listing, at any depth: what it
// leaves lists each page and node once. Every node and page listed, new or
// kept, gets the node that lists it as its Parent. A node listed inside
// itself, or inside a copy of itself, is not entered (RepairPageTree takes it
// out). Answers the number of entries given a new page or node; adds the
// nodes and Kids entries read to `steps`, when given.
std::int32_t ReplacePageListings(
    AutoTypified::IPageTreeNodeDict& root,
    const std::function<Tsl::CPtr<AutoTypified::IPageObject>(AutoTypified::IPageObject& listed)>& replacement,
    const std::function<void(std::int64_t id)>& nodeListedAgain, std::int64_t* steps = nullptr);

} // namespace Quillon
