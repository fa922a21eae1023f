// Splitting a crowded node of the page tree: its kids regrouped into new
// nodes of ten, pages keeping their positions.
#include "Documents/PageTreeKids.h"
#include "Documents/PageTreeTools.h"
#include "Objects/DocumentImpl.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedObjectManager.h"
#include "Values/PdfEntities.h"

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
            TRegroupKid kid;
            kid.value = array.ElementAt(index);
            switch (KindOfKid(kids, index)) {
            case KidIsNeither:
                kid.sizeClass = PageSizeClass;
                kid.pages = 1;
                break;
            case KidIsNode: {
                kid.node = kids.GetPageTreeNodeDictAt(index);
                if (!kid.node)
                    break;
                const std::int64_t id = kid.node->GetUniqueId();
                if (id == nodeId || (m_keep && m_keep->Contains(id)))
                    break;
                kid.pages = kid.node->GetCount();
                kid.sizeClass = SizeClassOfCount(kid.pages);
                break;
            }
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
        const AutoTypified::CTypifiedObjectManager& manager = array.GetObjectManager();
        TRegroupKid group;
        group.value = manager.CreateIndirectDictionary();
        if (!manager.TryGetTypifiedNew<AutoTypified::CPageTreeNodeDictImpl>(group.value.Get(), group.node) ||
            !group.node)
            TSL_INTERNAL_ERROR();
        Tsl::CPtr<IPageTreeItemArray> groupKids = group.node->GetKids();
        if (!groupKids)
            TSL_INTERNAL_ERROR();
        auto& groupArray = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(groupKids.Get());
        for (std::size_t index = first; index < first + RunLength; ++index) {
            TRegroupKid& kid = kids[index];
            groupArray.Store(AutoTypified::CTypifiedArray::TPlace::Append, 0, kid.value);
            if (kid.node) {
                kid.node->SetParent(group.node.Get());
                moved.Add(kid.node->GetUniqueId());
            } else if (kid.page) {
                kid.page->SetParent(group.node.Get());
                moved.Add(kid.page->GetUniqueId());
            }
            group.pages += kid.pages;
            ++work;
        }
        if (CanBeNamed(m_node))
            group.node->SetParent(&m_node);
        group.node->SetCount(group.pages);
        group.sizeClass = SizeClassOfCount(group.pages);
        return group;
    }

    IPageTreeNodeDict& m_node;
    const Tsl::CHashTable<std::int64_t>* m_keep;
};

} // namespace

namespace PageTree {

std::int64_t RegroupKids(IPageTreeNodeDict& node, const Tsl::CHashTable<std::int64_t>* keep,
                         Tsl::CArray<std::int64_t>& moved)
{
    return CKidsRegrouping(node, keep).Run(moved);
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
