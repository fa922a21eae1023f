#include "Documents/PageTreeTools.h"

#include "Base/QuillonMessages.h"
#include "Documents/ParentClimb.h"
#include "Objects/DocumentImpl.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified.ResourceDict.h"
#include "Typified.ResourceDictImpl.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"
#include "Values/PdfEntities.h"

#include <cmath>
#include <limits>

namespace Quillon {

using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;

namespace {

// Kinds of a Kids element, as the typed Kids array reports them.
constexpr std::int32_t KidIsNeither = -1;
constexpr std::int32_t KidIsNode = 0;
constexpr std::int32_t KidIsPage = 1;

// A node is split when its Kids hold this many entries, by moving a run of
// this many kids into a new node.
constexpr std::int32_t SplitThreshold = 21;
constexpr std::int32_t RunLength = 10;

// The size class of a page.
constexpr std::int32_t PageSizeClass = 0;
// The size class of a node kid that has none (Count 0 or less).
constexpr std::int32_t NoSizeClass = -1;

const Tsl::CString PagesTypeName("Pages");
const Tsl::CString PageTypeName("Page");
// The initial table size of the walks' sets of node ids.
constexpr std::uint32_t InitialSetSize = 31;

std::int32_t SizeClassOfCount(std::int64_t count)
{
    if (count < 1)
        return NoSizeClass;
    return static_cast<std::int32_t>(std::round(std::log(static_cast<double>(count)) / std::log(10.0)));
}

// Whether the node lives in an object of its own. A Parent names its node
// by reference; a node written straight into its parent's Kids (or into the
// catalog) has none, and storing it would store a copy of the whole subtree
// under it, again for every kid.
bool CanBeNamed(const IPageTreeNodeDict& node)
{
    return !node.GetObject().IsNull();
}

// The dictionary a typed item stands for.
CPdfDictionary* DictionaryOf(IPageTreeNodeDict* node)
{
    return Tsl::CheckedCast<AutoTypified::CTypifiedItem>(node)->GetDictionary();
}

// What a kid dictionary is by its Type: a node, a page, or neither. A kid
// without a Type (or with one that is no name) is a node when it has Kids,
// else a page, and is given that Type: other software reads such kids the
// same way, and a page left untyped would be taken for neither and lose its
// content to a blank page.
std::int32_t ClassifyKid(CDocument& document, CPdfDictionary& kid)
{
    CPdfValue* type = kid.GetResolvedValue(AutoTypified::Key_Type, &document);
    if (type && type->GetType() == PdfValueName) {
        const Tsl::CString& name = type->AsName()->GetName();
        if (name == PagesTypeName)
            return KidIsNode;
        if (name == PageTypeName)
            return KidIsPage;
        return KidIsNeither;
    }
    const bool isNode = kid.HasKey(AutoTypified::Key_Kids);
    Tsl::CPtr<CPdfName> name;
    document.GetValueCreator().CreateNameFromString(name, isNode ? PagesTypeName : PageTypeName);
    kid.SetAt(AutoTypified::Key_Type, name.Get());
    return isNode ? KidIsNode : KidIsPage;
}

// The kind of a Kids element, an untyped dictionary classified (and typed)
// as ClassifyKid does.
std::int32_t KindOfKid(IPageTreeItemArray& kids, std::int32_t index)
{
    const std::int32_t kind = kids.GetElementKind(index);
    if (kind != KidIsNeither)
        return kind;
    const auto& array = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(&kids);
    CDocument* document = array.GetObjectManager().GetDocument();
    if (!document)
        return kind;
    Tsl::CPtr<CPdfValue> kid;
    array.ElementAt(index)->Resolve(kid, document);
    if (!kid || kid->GetType() != PdfValueDictionary)
        return kind;
    return ClassifyKid(*document, *kid->AsDictionary());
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
    CKidsRegrouping(IPageTreeNodeDict& node, const Tsl::CHashTable<std::int64_t>* keep)
        : m_node(node), m_keep(keep)
    {
    }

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

private:
    Tsl::CHashTable<std::int64_t> m_entered;
    Tsl::CHashTable<std::int64_t> m_onWay;
};

// A sum of page or listing counts that a tree listing nodes again can make
// larger than any 64-bit number: it stops at the largest.
std::int64_t SaturatedSum(std::int64_t a, std::int64_t b)
{
    return a > std::numeric_limits<std::int64_t>::max() - b ? std::numeric_limits<std::int64_t>::max() : a + b;
}

// A node of its own in the place of the entry at the index, which lists the
// node again: a new object holding the node's entries but Parent, its Kids a
// new array naming the same kids, each of which is then met again in turn.
Tsl::CPtr<IPageTreeNodeDict> CopyNodeIntoEntry(IPageTreeItemArray& kids, std::int32_t index, IPageTreeNodeDict& node)
{
    auto& array = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(&kids);
    const AutoTypified::CTypifiedObjectManager& manager = array.GetObjectManager();
    CDocument* document = manager.GetDocument();
    CPdfDictionary* dictionary = DictionaryOf(&node);
    if (!document || !dictionary)
        return nullptr;
    const Tsl::CPtr<CPdfDictionary> held(dictionary);
    Tsl::CPtr<CPdfValue> reference = manager.CreateIndirectDictionary();
    Tsl::CPtr<IPageTreeNodeDict> copy;
    if (!manager.TryGetTypifiedNew<AutoTypified::CPageTreeNodeDictImpl>(reference.Get(), copy) || !copy)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* entries = DictionaryOf(copy.Get());
    if (!entries)
        TSL_INTERNAL_ERROR();
    CPdfValueCreator& creator = document->GetValueCreator();
    Tsl::CString key;
    for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
        dictionary->GetKeyAt(key, position);
        if (key == AutoTypified::Key_Parent)
            continue;
        CPdfValue* value = dictionary->GetValueAt(position);
        Tsl::CPtr<CPdfValue> resolved;
        if (key == AutoTypified::Key_Kids) {
            // Kids held in an object of their own would be shared by both.
            value->Resolve(resolved, document);
            if (!resolved || resolved->GetType() != PdfValueArray)
                continue;
            value = resolved.Get();
        }
        Tsl::CPtr<CPdfValue> clone;
        creator.CloneValue(clone, value);
        entries->SetAt(key, clone.Get());
    }
    array.Store(AutoTypified::CTypifiedArray::TPlace::Replace, index, reference);
    return copy;
}

} // namespace

Tsl::CPtr<IPageObject> GetOrCreatePageInTree(IPageTreeNodeDict* node, std::int32_t position)
{
    CPageTreeWalk walk;
    return walk.PageAt(node, position);
}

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

Tsl::CPtr<IPageObject> CPageTreeWalk::PageAt(IPageTreeNodeDict* root, std::int32_t position)
{
    if (!root || position < 0 || position >= root->GetCount())
        TSL_INTERNAL_ERROR();
    CCallGuard guard(*this);
    Tsl::CPtr<IPageObject> page = Walk(*root, position);
    if (!page)
        ForgetWay();
    return page;
}

void CPageTreeWalk::Reset() noexcept
{
    ForgetWay();
    m_inherited.RemoveAll();
    m_watchedNodes.RemoveAll();
    m_watchedKids.RemoveAll();
    m_regrouped.RemoveAll();
    m_stale = false;
}

namespace {

std::int64_t AddressOf(const CPdfArray* array) noexcept
{
    return static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(array));
}

} // namespace

void CPageTreeWalk::DictionaryEdited(std::int64_t id)
{
    if (!m_inCall && m_watchedNodes.Contains(id))
        m_stale = true;
}

void CPageTreeWalk::ArrayEdited(const CPdfArray* array)
{
    if (!m_inCall && m_watchedKids.Contains(AddressOf(array)))
        m_stale = true;
}

void CPageTreeWalk::ForgetWay() noexcept
{
    m_levels.RemoveAll();
    m_onWay.RemoveAll();
}

bool CPageTreeWalk::Resume(IPageTreeNodeDict& root, std::int64_t position)
{
    if (m_levels.IsEmpty() || m_levels[0].id != root.GetUniqueId())
        return false;
    m_levels[0].node = &root;
    m_levels[0].count = root.GetCount();
    // Each node of the way holds the pages of the nodes below it, and the
    // root holds the position. A node written into its parent's Kids is not
    // started from: its parent's object may have been stored away and read
    // again since, into a new copy of it.
    std::size_t depth = m_levels.GetSize() - 1;
    for (; depth > 0; --depth) {
        const TLevel& level = m_levels[depth];
        if (level.first <= position && position - level.first < level.count && CanBeNamed(*level.node))
            break;
    }
    while (m_levels.GetSize() > depth + 1) {
        m_onWay.Remove(m_levels[m_levels.GetSize() - 1].id);
        m_levels.RemoveLast();
    }
    return true;
}

Tsl::CPtr<IPageObject> CPageTreeWalk::Walk(IPageTreeNodeDict& root, std::int64_t position)
{
    // The way down is a loop rather than a recursion, so that a deep tree
    // costs no stack; the set of the nodes on the way stops a loop of Kids.
    bool entering = !Resume(root, position);
    if (entering) {
        ForgetWay();
        TLevel level;
        level.node = &root;
        level.count = root.GetCount();
        m_levels.Add(std::move(level));
    }
    for (;;) {
        const std::size_t depth = m_levels.GetSize() - 1;
        Tsl::CPtr<IPageTreeNodeDict> current = m_levels[depth].node;
        ++m_steps;
        Split(m_levels[depth]);
        const std::int64_t nodeId = current->GetUniqueId();
        if (entering && !m_onWay.Add(nodeId))
            return nullptr;
        entering = true;
        TLevel& level = m_levels[depth];
        level.id = nodeId;
        Tsl::CPtr<IPageTreeItemArray> kids = current->GetKids();
        if (!kids)
            return nullptr;
        m_watchedNodes.Add(nodeId);
        m_watchedKids.Add(AddressOf(Tsl::CheckedCast<AutoTypified::CTypifiedArray>(kids.Get())->GetArray()));
        // The kids before the one kept were passed by the walk that kept it.
        std::int32_t index = 0;
        std::int64_t remaining = position - level.first;
        if (level.kid >= 0 && position >= level.kidFirst) {
            index = level.kid;
            remaining = position - level.kidFirst;
        }
        Tsl::CPtr<IPageTreeNodeDict> child;
        const std::int32_t size = kids->GetCount();
        for (; index < size && !child; ++index) {
            ++m_steps;
            switch (KindOfKid(*kids, index)) {
            case KidIsNeither: {
                // What the page was is lost: the host hears of it.
                if (CDocument* document =
                        Tsl::CheckedCast<AutoTypified::CTypifiedArray>(kids.Get())->GetObjectManager().GetDocument())
                    document->Warning(MSG_QUILLON_BLANK_PAGE_FOR_KID, ERR_QUILLON_INVALID_FILE);
                kids->RemoveAt(index);
                Tsl::CPtr<IPageObject> page = kids->InsertNewPageObjectAt(index);
                if (!page)
                    TSL_INTERNAL_ERROR();
                if (CanBeNamed(*current))
                    page->SetParent(current.Get());
                if (remaining == 0) {
                    level.kid = index;
                    level.kidFirst = position;
                    return page;
                }
                --remaining;
                break;
            }
            case KidIsNode: {
                Tsl::CPtr<IPageTreeNodeDict> kid = kids->GetPageTreeNodeDictAt(index);
                if (!kid)
                    return nullptr;
                RepairParent(*kid, *current, nodeId);
                // Its Count placed the kids after it.
                m_watchedNodes.Add(kid->GetUniqueId());
                const std::int64_t count = kid->GetCount();
                if (count < 0)
                    return nullptr;
                if (count <= remaining) {
                    remaining -= count;
                } else {
                    child = kid;
                    level.kid = index;
                    level.kidFirst = position - remaining;
                }
                break;
            }
            case KidIsPage: {
                Tsl::CPtr<IPageObject> page = kids->GetPageObjectAt(index);
                if (!page)
                    return nullptr;
                RepairParent(*page, *current, nodeId);
                if (remaining == 0) {
                    level.kid = index;
                    level.kidFirst = position;
                    return page;
                }
                --remaining;
                break;
            }
            default:
                TSL_INTERNAL_ERROR();
            }
        }
        // Kids exhausted before the position: the Counts claim pages that
        // are not there.
        if (!child)
            return nullptr;
        TLevel next;
        next.node = child;
        next.first = level.kidFirst;
        next.count = child->GetCount();
        m_levels.Add(std::move(next));
    }
}

void CPageTreeWalk::Split(TLevel& level)
{
    // A node is regrouped once, when the walk first enters it: what one
    // regrouping leaves, another would leave as it is.
    if (level.node->GetKidsCount() < SplitThreshold || !m_regrouped.Add(level.node->GetUniqueId()))
        return;
    Tsl::CArray<std::int64_t> moved;
    m_steps += CKidsRegrouping(*level.node, &m_onWay).Run(moved);
    if (moved.IsEmpty())
        return;
    // The kid kept may have moved into a new node.
    level.kid = -1;
    for (const std::int64_t id : moved)
        Changed(id);
}

// Gives the kid the node as its Parent unless it has it already.
template <class T> void CPageTreeWalk::RepairParent(T& kid, IPageTreeNodeDict& node, std::int64_t nodeId)
{
    if (!CanBeNamed(node))
        return;
    Tsl::CPtr<IPageTreeNodeDict> parent = kid.GetParent();
    if (!parent || parent->GetUniqueId() != nodeId) {
        kid.SetParent(&node);
        Changed(kid.GetUniqueId());
    }
}

void CPageTreeWalk::Changed(std::int64_t id)
{
    // An answer holds for every node climbed to find it, and a node was
    // climbed from each node below it that the table holds: a node that the
    // table does not hold is above none of them.
    if (m_inherited.Contains(id))
        m_inherited.RemoveAll();
}

CPageTreeWalk::THanded CPageTreeWalk::Inherited(IPageObject& page, TInheritable entry)
{
    static const Tsl::CString* const keys[InheritableCount] = {&AutoTypified::Key_MediaBox, &AutoTypified::Key_CropBox,
                                                               &AutoTypified::Key_Resources};
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&page);
    CDocument* document = item.GetDocument();
    // The climb ends at the first node that holds the entry, at the end of
    // the chain (or where it comes round), or at a node whose answer is
    // known, since the chain goes on above it as it did.
    THanded handed;
    handed.known = true;
    CPdfDictionary* dictionary = item.GetDictionary();
    if (!dictionary)
        return handed;
    Tsl::CArray<std::int64_t> climbed;
    CParentClimb climb(*dictionary, document);
    while (CPdfDictionary* node = climb.Next()) {
        const std::int64_t id = node->CObjectUniqueId::Get();
        if (const TInherited* known = m_inherited.Lookup(id); known && known->of[entry].known) {
            handed = known->of[entry];
            break;
        }
        ++m_steps;
        climbed.Add(id);
        m_watchedNodes.Add(id);
        if (CPdfValue* value = CParentClimb::HeldValue(*node, *keys[entry], document)) {
            handed.value = Tsl::CPtr<CPdfValue>(value);
            break;
        }
    }
    for (const std::int64_t id : climbed)
        m_inherited[id].of[entry] = handed;
    return handed;
}

void CPageTreeWalk::InheritAttributes(IPageObject& page)
{
    CCallGuard guard(*this);
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&page);
    CDocument* document = item.GetDocument();
    CPdfDictionary* dictionary = item.GetDictionary();
    const auto lacks = [&](const Tsl::CString& key) {
        return !dictionary || !CParentClimb::HeldValue(*dictionary, key, document);
    };
    // A box handed down is read as the page reads its own: a copy of the
    // value is stored in the page and written back as the rectangle it reads.
    const auto take = [&](const Tsl::CString& key, const THanded& handed) {
        Tsl::CPtr<CPdfValue> copy;
        document->GetValueCreator().CloneValue(copy, handed.value.Get());
        item.SetValue(key, copy.Get());
    };
    if (lacks(AutoTypified::Key_MediaBox)) {
        const THanded handed = Inherited(page, MediaBox);
        if (handed.value)
            take(AutoTypified::Key_MediaBox, handed);
        page.SetMediaBox(handed.value ? page.GetMediaBox() : CPdfRect());
    }
    if (lacks(AutoTypified::Key_CropBox)) {
        const THanded handed = Inherited(page, CropBox);
        if (handed.value)
            take(AutoTypified::Key_CropBox, handed);
        page.SetCropBox(handed.value ? page.GetCropBox() : page.GetMediaBox());
    }
    if (lacks(AutoTypified::Key_Resources)) {
        const THanded handed = Inherited(page, Resources);
        Tsl::CPtr<AutoTypified::IResourceDict> inherited;
        if (handed.value)
            item.GetObjectManager().TryGetTypified<AutoTypified::CResourceDictImpl>(handed.value.Get(), inherited);
        if (inherited) {
            Tsl::CPtr<AutoTypified::IResourceDict> copy;
            inherited->Clone(copy);
            page.SetResources(copy.Get());
        } else {
            page.GetOrCreateResources(true);
        }
    }
    // A file may name a page as a Parent, which makes it a node climbed.
    Changed(page.GetUniqueId());
}

void SplitPageTreeNode(IPageTreeNodeDict* node)
{
    if (!node)
        TSL_INTERNAL_ERROR();
    Tsl::CArray<std::int64_t> moved;
    CKidsRegrouping(*node, nullptr).Run(moved);
}

namespace {

// One node of the walks over the raw tree, with what was counted below it so
// far: its pages and its listings (itself, its kids, and theirs).
struct TRepairFrame {
    Tsl::CPtr<CPdfDictionary> node;
    Tsl::CPtr<CPdfArray> kids;
    std::int64_t id = 0;
    std::int32_t next = 0;
    std::int64_t pages = 0;
    std::int64_t listings = 1;
};

// A walk over every node of the raw tree, meeting nodes as CNodeMeetings
// does: the repair (which makes each Count true, takes out a node met inside
// itself and gives missing Kids an empty array), or, without writing, the
// count of the listings the tree holds beyond its first listing of each
// node and page: the places a separation of listings gives a copy.
class CPageTreeRepair {
public:
    enum class TMode { Repair, CountOnly };

    CPageTreeRepair(CDocument& document, TMode mode) : m_document(document), m_repair(mode == TMode::Repair)
    {
        m_distinct.InitHashTable(InitialSetSize);
    }

    std::int64_t Run(CPdfDictionary* root)
    {
        m_meetings.Meet(root->CObjectUniqueId::Get());
        m_distinct.Add(root->CObjectUniqueId::Get());
        Enter(root);
        std::int64_t pages = 0;
        while (!m_stack.IsEmpty()) {
            TRepairFrame& frame = m_stack[m_stack.GetSize() - 1];
            if (frame.kids && frame.next < frame.kids->GetSize()) {
                VisitKid(frame);
                continue;
            }
            pages = frame.pages;
            m_listings = frame.listings;
            if (m_repair)
                SetCount(*frame.node, pages);
            else if (!HasCount(*frame.node, pages))
                m_countsTrue = false;
            m_meetings.Leave(frame.id);
            m_met.SetAt(frame.id, TMet{frame.pages, frame.listings});
            m_stack.RemoveAt(m_stack.GetSize() - 1);
            if (!m_stack.IsEmpty()) {
                TRepairFrame& parent = m_stack[m_stack.GetSize() - 1];
                parent.pages = SaturatedSum(parent.pages, pages);
                parent.listings = SaturatedSum(parent.listings, m_listings);
            }
        }
        return pages;
    }

    // After Run: the listings beyond the first of each node and page.
    std::int64_t GetRepeatedListings() const
    {
        return m_listings - static_cast<std::int64_t>(m_distinct.GetCount()) - m_unlisted;
    }
    // After a count: whether every node's Count is the number of its pages.
    bool AreCountsTrue() const { return m_countsTrue; }

private:
    enum class TKid { Page, Node, Neither };
    struct TMet {
        std::int64_t pages = 0;
        std::int64_t listings = 0;
    };

    void Enter(CPdfDictionary* node)
    {
        TRepairFrame frame;
        frame.node = node;
        frame.id = node->CObjectUniqueId::Get();
        frame.kids = KidsOf(*node);
        m_stack.Add(std::move(frame));
    }

    // The node's Kids array; missing or no array, an empty one made in the
    // repair, none in the count.
    Tsl::CPtr<CPdfArray> KidsOf(CPdfDictionary& node)
    {
        if (CPdfValue* kids = node.GetResolvedValue(AutoTypified::Key_Kids, &m_document)) {
            if (kids->GetType() == PdfValueArray)
                return Tsl::CPtr<CPdfArray>(kids->AsArray());
        }
        if (!m_repair)
            return nullptr;
        Tsl::CPtr<CPdfArray> empty;
        m_document.GetValueCreator().CreateArray(empty);
        node.SetAt(AutoTypified::Key_Kids, empty.Get());
        return empty;
    }

    void VisitKid(TRepairFrame& frame)
    {
        const std::int32_t index = frame.next++;
        Tsl::CPtr<CPdfValue> kid;
        frame.kids->GetAt(index)->Resolve(kid, &m_document);
        if (!kid || kid->GetType() != PdfValueDictionary) {
            // It becomes a blank page when the page at its place is fetched.
            CountPage(frame, nullptr);
            return;
        }
        CPdfDictionary* dictionary = kid->AsDictionary();
        switch (Classify(*dictionary)) {
        case TKid::Page:
        case TKid::Neither:
            CountPage(frame, dictionary);
            return;
        case TKid::Node:
            break;
        }
        const std::int64_t id = dictionary->CObjectUniqueId::Get();
        switch (m_meetings.Meet(id)) {
        case TNodeMet::InItself:
            // Every node is then below no node of its own: no walk goes
            // round a loop.
            if (m_repair) {
                frame.kids->RemoveAt(index);
                --frame.next;
            }
            return;
        case TNodeMet::Again:
            // It stands for its pages here too, counted when it was left.
            if (const TMet* met = m_met.Lookup(id)) {
                frame.pages = SaturatedSum(frame.pages, met->pages);
                frame.listings = SaturatedSum(frame.listings, met->listings);
            }
            return;
        case TNodeMet::First:
            break;
        }
        m_distinct.Add(id);
        Enter(dictionary);
    }

    void CountPage(TRepairFrame& frame, CPdfDictionary* page)
    {
        frame.pages = SaturatedSum(frame.pages, 1);
        frame.listings = SaturatedSum(frame.listings, 1);
        if (page)
            m_distinct.Add(page->CObjectUniqueId::Get());
        else
            ++m_unlisted;
    }

    TKid Classify(CPdfDictionary& kid)
    {
        if (!m_repair) {
            // Read as ClassifyKid reads it, writing no Type.
            CPdfValue* type = kid.GetResolvedValue(AutoTypified::Key_Type, &m_document);
            if (type && type->GetType() == PdfValueName) {
                const Tsl::CString& name = type->AsName()->GetName();
                return name == PagesTypeName ? TKid::Node : name == PageTypeName ? TKid::Page : TKid::Neither;
            }
            return kid.HasKey(AutoTypified::Key_Kids) ? TKid::Node : TKid::Page;
        }
        switch (ClassifyKid(m_document, kid)) {
        case KidIsNode:
            return TKid::Node;
        case KidIsPage:
            return TKid::Page;
        default:
            return TKid::Neither;
        }
    }

    static bool HasCount(CPdfDictionary& node, std::int64_t pages)
    {
        const CPdfInt* count = node.LookupInteger(AutoTypified::Key_Count);
        return count && count->GetValue() == pages;
    }

    void SetCount(CPdfDictionary& node, std::int64_t pages)
    {
        if (!HasCount(node, pages))
            node.SetAt(AutoTypified::Key_Count, CPdfInt::Create(pages).Get());
    }

    CDocument& m_document;
    const bool m_repair;
    Tsl::CArray<TRepairFrame> m_stack;
    CNodeMeetings m_meetings;
    // What each node left stands for, for its listings met again.
    Tsl::CMap<std::int64_t, TMet> m_met;
    // The nodes and pages listed, each once; kids that are no dictionary
    // are listings of nothing listed before.
    Tsl::CHashTable<std::int64_t> m_distinct;
    std::int64_t m_unlisted = 0;
    std::int64_t m_listings = 0;
    bool m_countsTrue = true;
};

} // namespace

std::int32_t ReplacePageListings(IPageTreeNodeDict& root,
                                 const std::function<Tsl::CPtr<IPageObject>(IPageObject& listed)>& replacement,
                                 const std::function<void(std::int64_t id)>& nodeListedAgain)
{
    struct TFrame {
        Tsl::CPtr<IPageTreeNodeDict> node;
        Tsl::CPtr<IPageTreeItemArray> kids;
        std::int64_t id = 0;
        std::int32_t next = 0;
    };
    CNodeMeetings meetings;
    Tsl::CArray<TFrame> stack;
    const auto enter = [&](Tsl::CPtr<IPageTreeNodeDict> node) {
        TFrame frame;
        frame.id = node->GetUniqueId();
        frame.kids = node->GetKids();
        frame.node = std::move(node);
        if (frame.kids)
            stack.Add(std::move(frame));
        else
            meetings.Leave(frame.id);
    };
    meetings.Meet(root.GetUniqueId());
    enter(Tsl::CPtr<IPageTreeNodeDict>(&root));
    std::int32_t replaced = 0;
    // A kid listed by two nodes may name either as its Parent: the one that
    // lists it now is its node.
    const auto claim = [](auto& kid, const TFrame& frame) {
        if (!CanBeNamed(*frame.node))
            return;
        Tsl::CPtr<IPageTreeNodeDict> parent = kid.GetParent();
        if (!parent || parent->GetUniqueId() != frame.id)
            kid.SetParent(frame.node.Get());
    };
    while (!stack.IsEmpty()) {
        TFrame& frame = stack[stack.GetSize() - 1];
        if (frame.next >= frame.kids->GetCount()) {
            meetings.Leave(frame.id);
            stack.RemoveLast();
            continue;
        }
        const std::int32_t index = frame.next++;
        const std::int32_t kind = KindOfKid(*frame.kids, index);
        if (kind == KidIsNode) {
            Tsl::CPtr<IPageTreeNodeDict> node = frame.kids->GetPageTreeNodeDictAt(index);
            if (!node)
                continue;
            switch (meetings.Meet(node->GetUniqueId())) {
            case TNodeMet::InItself:
                // A loop: RepairPageTree takes it out when a walk meets it.
                continue;
            case TNodeMet::Again:
                nodeListedAgain(node->GetUniqueId());
                node = CopyNodeIntoEntry(*frame.kids, index, *node);
                if (!node)
                    continue;
                ++replaced;
                meetings.Meet(node->GetUniqueId());
                break;
            case TNodeMet::First:
                break;
            }
            claim(*node, frame);
            enter(std::move(node));
            continue;
        }
        Tsl::CPtr<IPageObject> page = kind == KidIsPage ? frame.kids->GetPageObjectAt(index) : nullptr;
        if (!page)
            continue;
        Tsl::CPtr<IPageObject> other = replacement(*page);
        if (other) {
            frame.kids->SetPageObjectAt(index, other.Get());
            ++replaced;
        } else {
            other = page;
        }
        claim(*other, frame);
    }
    return replaced;
}

TTreeListings ReadTreeListings(CDocument& document, IPageTreeNodeDict* root)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    TTreeListings listings;
    CPdfDictionary* dictionary = DictionaryOf(root);
    if (!dictionary)
        return listings;
    Tsl::CPtr<CPdfDictionary> held(dictionary);
    CPageTreeRepair count(document, CPageTreeRepair::TMode::CountOnly);
    count.Run(dictionary);
    listings.repeated = count.GetRepeatedListings();
    listings.countsTrue = count.AreCountsTrue();
    return listings;
}

std::int32_t RepairPageTree(CDocument& document, IPageTreeNodeDict* root)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* dictionary = DictionaryOf(root);
    if (!dictionary)
        return 0;
    Tsl::CPtr<CPdfDictionary> held(dictionary);
    const std::int64_t pages = CPageTreeRepair(document, CPageTreeRepair::TMode::Repair).Run(dictionary);
    return static_cast<std::int32_t>(std::min<std::int64_t>(pages, std::numeric_limits<std::int32_t>::max()));
}

} // namespace Quillon
