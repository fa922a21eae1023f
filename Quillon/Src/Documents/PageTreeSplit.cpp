// Splitting a crowded node of the page tree: its kids regrouped into new
// nodes of ten, pages keeping their positions.
#include "Documents/PageTreeKids.h"
#include "Documents/ParentClimb.h"
#include "Documents/PageTreeTools.h"
#include "Objects/DocumentImpl.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Values/PdfEntities.h"

#include <algorithm>
#include <cmath>

namespace Quillon {

using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;
using namespace PageTree;

namespace {

// A run of this many kids moves into a new node.
constexpr std::int32_t RunLength = 10;

// The size class of a page.
constexpr std::int32_t PageSizeClass = 0;
// The size class of a node kid that has none (Count 0 or less).
constexpr std::int32_t NoSizeClass = -1;

std::int32_t SizeClassOfCount(std::int64_t count)
{
    if (count < 1)
        return NoSizeClass;
    return static_cast<std::int32_t>(std::round(std::log(static_cast<double>(count)) / std::log(10.0)));
}

// A kid of a node being regrouped: the value its Kids hold for it, its
// wrapper, its size class (NoSizeClass for a kid that stays where it is) and
// the pages it stands for.
struct TRegroupKid {
    Tsl::CPtr<CPdfValue> value;
    Tsl::CPtr<IPageTreeNodeDict> node;
    Tsl::CPtr<IPageObject> page;
    std::int32_t sizeClass = NoSizeClass;
    std::int64_t pages = 0;
};

// The kid at the index as a regrouping takes it: a page, or a kid that is
// neither, of size class 0 and one page; a node of its Count's class and
// pages (a node of no pages, or one whose wrapper cannot be had, of none).
TRegroupKid ReadKid(IPageTreeItemArray& kids, const AutoTypified::CTypifiedArray& array, std::int32_t index)
{
    TRegroupKid kid;
    kid.value = array.ElementAt(index);
    switch (KindOfKid(kids, index)) {
    case KidIsNeither:
        kid.sizeClass = PageSizeClass;
        kid.pages = 1;
        break;
    case KidIsNode:
        kid.node = kids.GetPageTreeNodeDictAt(index);
        if (kid.node) {
            kid.pages = kid.node->GetCount();
            kid.sizeClass = SizeClassOfCount(kid.pages);
        }
        break;
    case KidIsPage:
        kid.page = kids.GetPageObjectAt(index);
        if (kid.page) {
            kid.sizeClass = PageSizeClass;
            kid.pages = 1;
        }
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    return kid;
}

// A new node, in an object of its own, whose Kids are the kids from `first`
// to before `end`, each given it as Parent (the ids of those that take one
// added to `moved`), and whose Count is their pages. The kids stay where they
// were too, until the caller takes them out.
TRegroupKid NewNodeOver(const AutoTypified::CTypifiedObjectManager& manager, Tsl::CArray<TRegroupKid>& kids,
                        std::size_t first, std::size_t end, Tsl::CArray<std::int64_t>& moved)
{
    TRegroupKid group;
    group.value = manager.CreateIndirectDictionary();
    if (!manager.TryGetTypifiedNew<AutoTypified::CPageTreeNodeDictImpl>(group.value.Get(), group.node) ||
        !group.node)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageTreeItemArray> groupKids = group.node->GetKids();
    if (!groupKids)
        TSL_INTERNAL_ERROR();
    auto& groupArray = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(groupKids.Get());
    for (std::size_t index = first; index < end; ++index) {
        TRegroupKid& kid = kids[index];
        groupArray.Store(AutoTypified::CTypifiedArray::TPlace::Append, 0, kid.value);
        if (kid.node) {
            kid.node->SetParent(group.node.Get());
            moved.Add(kid.node->GetUniqueId());
        } else if (kid.page) {
            kid.page->SetParent(group.node.Get());
            moved.Add(kid.page->GetUniqueId());
        }
        group.pages = SaturatedSum(group.pages, std::max<std::int64_t>(kid.pages, 0));
    }
    group.node->SetCount(group.pages);
    return group;
}

// Regroups the kids of a node that holds SplitThreshold kids or more, each
// kid read once and the Kids written once, at a cost in proportion to the
// kids (the rounds after the first go over a tenth of the kids of the round
// before): every run of consecutive kids of one size class is cut,
// from its left, into new nodes of RunLength kids each (what is left of the
// run, fewer than RunLength, stays after them), and the same is done again
// over the node's new kids while they are still that many and a round moved
// some. Pages and kids that are neither (each counts as one page, and stays
// what it is until its page is fetched) are of size class 0; a node kid of
// its Count's class, except that a node of no pages, one whose wrapper
// cannot be had, the node itself and the nodes of `keep` (those above it on
// a walk's way) stay where they are, between runs. Nothing is reordered and
// no existing Count changes; each kid moved gets its new node as Parent, and
// its id is added to `moved`. Answers the kids read and moved: the work.
class CKidsRegrouping {
public:
    CKidsRegrouping(IPageTreeNodeDict& node, const Tsl::CHashTable<std::int64_t>* keep) : m_node(node), m_keep(keep) {}

    std::int64_t Run(Tsl::CArray<std::int64_t>& moved)
    {
        if (m_node.GetKidsCount() < SplitThreshold)
            return 0;
        Tsl::CPtr<IPageTreeItemArray> kids = m_node.GetKids();
        if (!kids)
            return 0;
        auto& array = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(kids.Get());
        Tsl::CArray<TRegroupKid> current = Read(*kids, array);
        std::int64_t work = static_cast<std::int64_t>(current.GetSize());
        const std::size_t size = current.GetSize();
        while (current.GetSize() >= static_cast<std::size_t>(SplitThreshold)) {
            // A round takes the kids over, grouped or as they stand.
            Tsl::CArray<TRegroupKid> next = Round(current, array, moved, work);
            const bool grouped = next.GetSize() < current.GetSize();
            current = std::move(next);
            if (!grouped)
                break;
        }
        if (current.GetSize() == size)
            return work;
        // Every value is held here meanwhile: the Kids are rewritten from
        // the left, then cut to their new length.
        for (std::size_t index = 0; index < current.GetSize(); ++index) {
            const auto place = static_cast<std::int32_t>(index);
            if (array.ElementAt(place) != current[index].value.Get())
                array.Store(AutoTypified::CTypifiedArray::TPlace::Replace, place, current[index].value);
        }
        while (array.Count() > static_cast<std::int32_t>(current.GetSize()))
            array.RemoveElementAt(array.Count() - 1);
        return work;
    }

private:
    Tsl::CArray<TRegroupKid> Read(IPageTreeItemArray& kids, const AutoTypified::CTypifiedArray& array)
    {
        const std::int64_t nodeId = m_node.GetUniqueId();
        const std::int32_t size = kids.GetCount();
        Tsl::CArray<TRegroupKid> read;
        for (std::int32_t index = 0; index < size; ++index) {
            TRegroupKid kid = ReadKid(kids, array, index);
            const std::int64_t id = kid.node ? kid.node->GetUniqueId() : 0;
            if (kid.node && (id == nodeId || (m_keep && m_keep->Contains(id))))
                kid.sizeClass = NoSizeClass;
            read.Add(std::move(kid));
        }
        return read;
    }

    Tsl::CArray<TRegroupKid> Round(Tsl::CArray<TRegroupKid>& kids, const AutoTypified::CTypifiedArray& array,
                                   Tsl::CArray<std::int64_t>& moved, std::int64_t& work)
    {
        Tsl::CArray<TRegroupKid> next;
        const std::size_t size = kids.GetSize();
        for (std::size_t first = 0; first < size;) {
            const std::int32_t sizeClass = kids[first].sizeClass;
            std::size_t end = first + 1;
            while (end < size && sizeClass != NoSizeClass && kids[end].sizeClass == sizeClass)
                ++end;
            for (; sizeClass != NoSizeClass && end - first >= static_cast<std::size_t>(RunLength); first += RunLength)
                next.Add(Group(kids, first, array, moved, work));
            for (; first < end; ++first)
                next.Add(std::move(kids[first]));
        }
        return next;
    }

    // A new node over the RunLength kids from `first` on.
    TRegroupKid Group(Tsl::CArray<TRegroupKid>& kids, std::size_t first, const AutoTypified::CTypifiedArray& array,
                      Tsl::CArray<std::int64_t>& moved, std::int64_t& work)
    {
        TRegroupKid group = NewNodeOver(array.GetObjectManager(), kids, first, first + RunLength, moved);
        work += RunLength;
        if (CanBeNamed(m_node))
            group.node->SetParent(&m_node);
        group.sizeClass = SizeClassOfCount(group.pages);
        return group;
    }

    IPageTreeNodeDict& m_node;
    const Tsl::CHashTable<std::int64_t>* m_keep;
};

// The unique id of a kid; -1 for none.
template <class T> std::int64_t IdOf(const Tsl::CPtr<T>& kid)
{
    return kid ? kid->GetUniqueId() : -1;
}

// What a node hands down to the pages below it, given to a new node that
// takes some of its kids, so that they inherit what they did.
void HandDownAsNode(IPageTreeNodeDict& from, IPageTreeNodeDict& to)
{
    auto& source = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&from);
    auto& target = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&to);
    for (const char* name : InheritedPageKeys) {
        const Tsl::CString key(name);
        Tsl::CPtr<CPdfValue> value = source.GetValue(key);
        if (!value)
            continue;
        Tsl::CPtr<CPdfValue> copy;
        source.GetDocument()->GetValueCreator().CloneValue(copy, value.Get());
        target.SetValue(key, copy);
    }
}

// Cuts the kids of a node that holds SplitThreshold kids or more into
// pieces of at most SplitThreshold - 1, as even as can be, in order: the
// node keeps the first and new nodes after it among its parent's kids take
// the others, each with what the node hands down; the root keeps none, its
// pieces becoming its kids. Answers the parent, whose kids are more now; null
// when it is done (the root was cut, or the node is not one to cut: no object
// of its own, or a Parent that does not list it).
Tsl::CPtr<IPageTreeNodeDict> CutGrownNode(IPageTreeNodeDict& node, Tsl::CArray<std::int64_t>& made)
{
    Tsl::CPtr<IPageTreeItemArray> kids = node.GetKids();
    const std::int32_t size = kids ? kids->GetCount() : 0;
    if (size < SplitThreshold || !CanBeNamed(node))
        return nullptr;
    Tsl::CPtr<IPageTreeNodeDict> parent = node.GetParent();
    Tsl::CPtr<IPageTreeItemArray> parentKids = parent ? parent->GetKids() : nullptr;
    const std::int32_t at = parentKids ? IndexAmongKids(*parentKids, KidIsNode, node.GetUniqueId()) : -1;
    if (parent && (at < 0 || !CanBeNamed(*parent)))
        return nullptr;
    auto& array = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(kids.Get());
    Tsl::CArray<TRegroupKid> read;
    for (std::int32_t index = 0; index < size; ++index)
        read.Add(ReadKid(*kids, array, index));
    const std::size_t pieces = (static_cast<std::size_t>(size) + SplitThreshold - 2) / (SplitThreshold - 1);
    const auto bound = [&](std::size_t piece) { return piece * static_cast<std::size_t>(size) / pieces; };
    Tsl::CArray<std::int64_t> moved;
    Tsl::CArray<TRegroupKid> cut;
    // The root keeps no kid of its own: its first piece is a new node too.
    for (std::size_t piece = parent ? 1 : 0; piece < pieces; ++piece) {
        cut.Add(NewNodeOver(array.GetObjectManager(), read, bound(piece), bound(piece + 1), moved));
        made.Add(cut[cut.GetSize() - 1].node->GetUniqueId());
    }
    const std::int32_t keep = parent ? static_cast<std::int32_t>(bound(1)) : 0;
    while (array.Count() > keep)
        array.RemoveElementAt(array.Count() - 1);
    if (!parent) {
        for (TRegroupKid& piece : cut) {
            array.Store(AutoTypified::CTypifiedArray::TPlace::Append, 0, piece.value);
            piece.node->SetParent(&node);
        }
        return nullptr;
    }
    auto& parentArray = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(parentKids.Get());
    std::int64_t taken = 0;
    for (std::size_t index = 0; index < cut.GetSize(); ++index) {
        TRegroupKid& piece = cut[index];
        HandDownAsNode(node, *piece.node);
        parentArray.Store(AutoTypified::CTypifiedArray::TPlace::Insert, at + 1 + static_cast<std::int32_t>(index),
                          piece.value);
        piece.node->SetParent(parent.Get());
        taken = SaturatedSum(taken, piece.pages);
    }
    node.SetCount(node.GetCount() - taken);
    return parent;
}

} // namespace

namespace PageTree {

std::int64_t RegroupKids(IPageTreeNodeDict& node, const Tsl::CHashTable<std::int64_t>* keep,
                         Tsl::CArray<std::int64_t>& moved)
{
    return CKidsRegrouping(node, keep).Run(moved);
}

std::int32_t IndexAmongKids(IPageTreeItemArray& kids, std::int32_t kind, std::int64_t id)
{
    const std::int32_t size = kids.GetCount();
    for (std::int32_t index = 0; index < size; ++index) {
        if (kids.GetElementKind(index) != kind)
            continue;
        const std::int64_t kidId = kind == KidIsNode ? IdOf(kids.GetPageTreeNodeDictAt(index))
                                                      : IdOf(kids.GetPageObjectAt(index));
        if (kidId == id)
            return index;
    }
    return -1;
}

void SplitGrownNodes(IPageTreeNodeDict& node, Tsl::CArray<std::int64_t>& made)
{
    // A cut adds kids to the parent alone, which may grow past the bound in
    // turn; the root, cut, holds fewer kids than the bound unless it held
    // that many pieces, when it is cut again. A Parent chain that comes
    // round stops the climb.
    Tsl::CHashTable<std::int64_t> cut;
    cut.InitHashTable(InitialSetSize);
    Tsl::CPtr<IPageTreeNodeDict> current(&node);
    while (current && cut.Add(current->GetUniqueId())) {
        const bool root = !current->GetParent();
        Tsl::CPtr<IPageTreeNodeDict> parent = CutGrownNode(*current, made);
        if (root && CanBeNamed(*current) && current->GetKidsCount() >= SplitThreshold) {
            cut.Remove(current->GetUniqueId());
            continue;
        }
        current = parent;
    }
}

} // namespace PageTree

void SplitPageTreeNode(IPageTreeNodeDict* node)
{
    if (!node)
        TSL_INTERNAL_ERROR();
    Tsl::CArray<std::int64_t> moved;
    CKidsRegrouping(*node, nullptr).Run(moved);
}

} // namespace Quillon
