// What the page-tree tools share (PageTreeTools.cpp, PageTreeInheritance.cpp,
// PageTreeSplit.cpp, PageTreeRepair.cpp, PageTreeListings.cpp): the kinds of
// a Kids element and how an untyped kid is read, the rule by which a walk
// over the whole tree meets a node, and the regrouping of a crowded node.
#pragma once

#include "Documents/PageTreeTools.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <limits>

namespace Quillon {

class CDocument;
class CPdfArray;
class CPdfDictionary;
class CPdfObject;
class CPdfValue;

namespace AutoTypified {
class IPageTreeItemArray;
class IPageTreeNodeDict;
} // namespace AutoTypified

namespace PageTree {

// Kinds of a Kids element, as the typed Kids array reports them.
constexpr std::int32_t KidIsNeither = -1;
constexpr std::int32_t KidIsNode = 0;
constexpr std::int32_t KidIsPage = 1;

extern const Tsl::CString PagesTypeName;
extern const Tsl::CString PageTypeName;
// A node is split when its Kids hold this many entries.
constexpr std::int32_t SplitThreshold = 21;
// The initial table size of the walks' sets of node ids.
constexpr std::uint32_t InitialSetSize = 31;

// Whether the node lives in an object of its own. A Parent names its node
// by reference; a node written straight into its parent's Kids (or into the
// catalog) has none, and storing it would store a copy of the whole subtree
// under it, again for every kid.
bool CanBeNamed(const AutoTypified::IPageTreeNodeDict& node);

// The dictionary a typed item stands for.
CPdfDictionary* DictionaryOf(AutoTypified::IPageTreeNodeDict* node);
// The node's object; none for a node written into another value.
Tsl::CPtr<CPdfObject> ObjectOf(AutoTypified::IPageTreeNodeDict& node);

// Gives the page or node written straight into the Kids entry an object of
// its own, which the entry then names: readers want pages and nodes as
// objects (pdftoppm draws no page at all without one), and only a node with
// an object can be a Parent. The object holds a copy of the dictionary, so
// that nothing else that held the written one changes with it. Answers the
// new object and its dictionary.
Tsl::CPtr<CPdfObject> GiveKidObjectOfItsOwn(CDocument& document, CPdfArray& kids, std::int32_t index,
                                            CPdfDictionary*& dictionary);

// What a kid dictionary is by its Type: a node, a page, or neither. A kid
// without a Type (or with one that is no name) is a node when it has Kids,
// else a page, and is given that Type: other software reads such kids the
// same way, and a page left untyped would be taken for neither and lose its
// content to a blank page.
std::int32_t ClassifyKid(CDocument& document, CPdfDictionary& kid);

// What ClassifyKid answers of the kid, writing no Type.
std::int32_t KindOfKidAsRead(CDocument& document, CPdfDictionary& kid);

// The value a Kids element names: the element itself when it is no
// reference, else the value of the object it names. An object whose value is
// another reference names no kid, as the typed Kids read none there; nor
// does one the file holds damaged where it is read. Null for no kid.
Tsl::CPtr<CPdfValue> KidValue(CPdfValue* entry, CDocument& document);

// The kind of a Kids element, an untyped dictionary classified (and typed)
// as ClassifyKid does.
std::int32_t KindOfKid(AutoTypified::IPageTreeItemArray& kids, std::int32_t index);

// How a walk over the whole tree meets a node, the one rule of the repair and
// of the separation of listings: a node met for the first time is entered; a
// node that another Kids entry listed before (and that is not above this
// entry) is met again, and stands for its pages at this listing too; a node
// that is on the way down to the entry that lists it is met inside itself, a
// loop, which stands for nothing.
enum class TNodeMet { First, Again, InItself };

class CNodeMeetings {
public:
    CNodeMeetings()
    {
        m_entered.InitHashTable(InitialSetSize);
        m_onWay.InitHashTable(InitialSetSize);
    }

    // A node met as First is on the way until Leave.
    TNodeMet Meet(std::int64_t id)
    {
        if (m_onWay.Contains(id))
            return TNodeMet::InItself;
        if (!m_entered.Add(id))
            return TNodeMet::Again;
        m_onWay.Add(id);
        return TNodeMet::First;
    }
    void Leave(std::int64_t id) { m_onWay.Remove(id); }
    // A node entered already that lies on the way again, until Leave: the
    // node a copy of it stands for, while the walk is inside the copy.
    void PutOnWay(std::int64_t id) { m_onWay.Add(id); }

private:
    Tsl::CHashTable<std::int64_t> m_entered;
    Tsl::CHashTable<std::int64_t> m_onWay;
};

// A sum of page or listing counts that a tree listing nodes again can make
// larger than any 64-bit number: it stops at the largest.
inline std::int64_t SaturatedSum(std::int64_t a, std::int64_t b)
{
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

// Whether the Counts of the tree under the root agree with their kids, as
// CountAgreesWithKids reads one node, level by level down: every node is
// read, once, in one pass over its kids that reads each kid's Type (a page
// is not fetched), so that a flat root costs one pass over its pages and a
// node whose Count is the number of its kids is not believed when those
// kids are nodes. A node listed below itself, a loop, disagrees. Writes
// nothing.
bool CountsAgreeDown(CDocument& document, CPdfDictionary& root);

// Regroups the kids of the node when they are SplitPageTreeNode's many (the
// nodes of `keep`, when given, stay where they are), adding the id of every
// kid moved to `moved`. Answers the kids read and moved: the work.
std::int64_t RegroupKids(AutoTypified::IPageTreeNodeDict& node, const Tsl::CHashTable<std::int64_t>* keep,
                         Tsl::CArray<std::int64_t>& moved);

// The index of the kid of the kind (KidIsNode or KidIsPage) whose unique id
// is the id among the Kids; -1 when they hold none.
std::int32_t IndexAmongKids(AutoTypified::IPageTreeItemArray& kids, std::int32_t kind, std::int64_t id);

// Keeps the node an insertion made grow, and the nodes above it, within the
// bound: a node of SplitThreshold kids or more is cut into pieces of fewer,
// in order; the node keeps the first and new nodes take the others, placed
// after it among its parent's kids with what it hands down (Resources,
// MediaBox, CropBox, Rotate), and the parent is looked at in turn. The root
// alone gains a level: its pieces all become new nodes under it. Pages keep
// their positions and every Count stays the number of pages below; adds the
// ids of the new nodes to `made`. A node without an object of its own, or
// whose Parent does not list it, is left as it is.
void SplitGrownNodes(AutoTypified::IPageTreeNodeDict& node, Tsl::CArray<std::int64_t>& made);

} // namespace PageTree

} // namespace Quillon
