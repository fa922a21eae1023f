#include "Documents/PageTreeTools.h"

#include "Objects/DocumentImpl.h"
#include "Values/PdfEntities.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedArray.h"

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

// Where SplitPageTreeNode moves kids into a new node; false when it moves
// none.
bool FindSplit(IPageTreeNodeDict& node, std::int32_t& start, std::int32_t& length)
{
    return node.GetKidsCount() >= SplitThreshold && FindPageTreeKidsRun(&node, start, length);
}

// The pages under the kids from `from` up to `to` (excluded), which are
// pages or nodes.
std::int64_t PagesOfKids(IPageTreeItemArray& kids, std::int32_t from, std::int32_t to)
{
    std::int64_t pages = 0;
    for (std::int32_t index = from; index < to; ++index) {
        if (kids.GetElementKind(index) != KidIsNode) {
            ++pages;
            continue;
        }
        Tsl::CPtr<IPageTreeNodeDict> kid = kids.GetPageTreeNodeDictAt(index);
        if (!kid)
            TSL_INTERNAL_ERROR();
        pages += kid->GetCount();
    }
    return pages;
}

// The id of a kid that is a page or a node; -1 for another.
std::int64_t KidId(IPageTreeItemArray& kids, std::int32_t index)
{
    if (kids.GetElementKind(index) == KidIsNode) {
        Tsl::CPtr<IPageTreeNodeDict> kid = kids.GetPageTreeNodeDictAt(index);
        return kid ? kid->GetUniqueId() : -1;
    }
    Tsl::CPtr<IPageObject> kid = kids.GetPageObjectAt(index);
    return kid ? kid->GetUniqueId() : -1;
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
    std::int32_t start = 0;
    std::int32_t length = 0;
    if (!FindSplit(*level.node, start, length))
        return;
    // The kid kept moves back over the kids that leave, or into the new
    // node, which starts where the first of them did.
    if (level.kid >= start + length) {
        level.kid -= length - 1;
    } else if (level.kid >= start) {
        Tsl::CPtr<IPageTreeItemArray> kids = level.node->GetKids();
        level.kidFirst -= PagesOfKids(*kids, start, level.kid);
        level.kid = start;
    }
    Tsl::CPtr<IPageTreeNodeDict> group = GroupPageTreeKids(level.node.Get(), start, length);
    Tsl::CPtr<IPageTreeItemArray> moved = group->GetKids();
    for (std::int32_t index = 0; index < length; ++index)
        Changed(KidId(*moved, index));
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
    auto holds = [entry](IPageTreeNodeDict& node) {
        switch (entry) {
        case MediaBox:
            return node.HasMediaBox();
        case CropBox:
            return node.HasCropBox();
        case Resources:
            return !node.GetResources().IsNull();
        default:
            TSL_INTERNAL_ERROR();
        }
    };
    // The climb ends at the first node that has the entry, at the end of the
    // chain, at a node reached before (the chain comes round), or at a node
    // whose answer is known, since the chain goes on above it as it did.
    THanded handed;
    handed.end = TEnd::Chain;
    Tsl::CArray<std::int64_t> climbed;
    Tsl::CHashTable<std::int64_t> reached;
    reached.InitHashTable(InitialSetSize);
    for (Tsl::CPtr<IPageTreeNodeDict> node = page.GetParent(); node; node = node->GetParent()) {
        const std::int64_t id = node->GetUniqueId();
        if (const TInherited* known = m_inherited.Lookup(id); known && known->of[entry].end != TEnd::Unknown) {
            handed = known->of[entry];
            break;
        }
        if (!reached.Add(id)) {
            handed.end = TEnd::Repeat;
            break;
        }
        ++m_steps;
        climbed.Add(id);
        m_watchedNodes.Add(id);
        if (holds(*node)) {
            handed.holder = node;
            handed.end = TEnd::Found;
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
    if (!page.HasMediaBox()) {
        const THanded handed = Inherited(page, MediaBox);
        page.SetMediaBox(handed.end == TEnd::Found ? handed.holder->GetMediaBox() : CPdfRect());
    }
    if (!page.HasCropBox()) {
        const THanded handed = Inherited(page, CropBox);
        switch (handed.end) {
        case TEnd::Found:
            page.SetCropBox(handed.holder->GetCropBox());
            break;
        case TEnd::Repeat:
            page.SetCropBox(CPdfRect());
            break;
        default:
            page.SetCropBox(page.GetMediaBox());
            break;
        }
    }
    if (!page.GetResources()) {
        const THanded handed = Inherited(page, Resources);
        if (handed.end == TEnd::Found) {
            Tsl::CPtr<AutoTypified::IResourceDict> copy;
            handed.holder->GetResources()->Clone(copy);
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
    std::int32_t start = 0;
    std::int32_t length = 0;
    if (FindSplit(*node, start, length))
        GroupPageTreeKids(node, start, length);
}

bool FindPageTreeKidsRun(IPageTreeNodeDict* node, std::int32_t& start, std::int32_t& length)
{
    if (!node)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageTreeItemArray> kids = node->GetKids();
    if (!kids)
        TSL_INTERNAL_ERROR();
    start = 0;
    length = 0;
    std::int32_t previousClass = PageSizeClass;
    const std::int32_t size = kids->GetCount();
    for (std::int32_t index = 0;; ++index) {
        if (length >= RunLength)
            return true;
        if (index >= size)
            break;
        std::int32_t sizeClass = PageSizeClass;
        switch (kids->GetElementKind(index)) {
        case KidIsNeither:
            start = length = 0;
            return false;
        case KidIsNode: {
            Tsl::CPtr<IPageTreeNodeDict> kid = kids->GetPageTreeNodeDictAt(index);
            sizeClass = kid ? SizeClassOfCount(kid->GetCount()) : NoSizeClass;
            if (sizeClass == NoSizeClass) {
                start = length = 0;
                return false;
            }
            break;
        }
        case KidIsPage:
            // Only kids that can be moved make a run.
            if (!kids->GetPageObjectAt(index)) {
                start = length = 0;
                return false;
            }
            break;
        default:
            TSL_INTERNAL_ERROR();
        }
        if (length == 0 || sizeClass != previousClass) {
            start = index;
            length = 1;
            previousClass = sizeClass;
        } else {
            ++length;
        }
    }
    start = length = 0;
    return false;
}

Tsl::CPtr<IPageTreeNodeDict> GroupPageTreeKids(IPageTreeNodeDict* node, std::int32_t start, std::int32_t count)
{
    if (!node || start < 0 || count < 1)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageTreeItemArray> kids = node->GetKids();
    if (!kids || static_cast<std::int64_t>(start) + count > kids->GetCount())
        TSL_INTERNAL_ERROR();

    Tsl::CPtr<IPageTreeNodeDict> group = kids->InsertNewPageTreeNodeDictAt(start);
    if (!group)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageTreeItemArray> groupKids = group->GetKids();
    if (!groupKids)
        TSL_INTERNAL_ERROR();
    // Each removal brings the next kid of the run to the same index.
    const std::int32_t next = start + 1;
    std::int64_t total = 0;
    for (std::int32_t moved = 0; moved < count; ++moved) {
        switch (kids->GetElementKind(next)) {
        case KidIsNode: {
            Tsl::CPtr<IPageTreeNodeDict> kid = kids->GetPageTreeNodeDictAt(next);
            if (!kid)
                TSL_INTERNAL_ERROR();
            groupKids->AppendPageTreeNodeDict(kid.Get());
            kids->RemoveAt(next);
            kid->SetParent(group.Get());
            total += kid->GetCount();
            break;
        }
        case KidIsPage: {
            Tsl::CPtr<IPageObject> kid = kids->GetPageObjectAt(next);
            if (!kid)
                TSL_INTERNAL_ERROR();
            groupKids->AppendPageObject(kid.Get());
            kids->RemoveAt(next);
            kid->SetParent(group.Get());
            ++total;
            break;
        }
        default:
            TSL_INTERNAL_ERROR();
        }
    }
    if (CanBeNamed(*node))
        group->SetParent(node);
    group->SetCount(total);
    return group;
}

namespace {

// One node of the repair walk, with what was counted below it so far.
struct TRepairFrame {
    Tsl::CPtr<CPdfDictionary> node;
    Tsl::CPtr<CPdfArray> kids;
    std::int32_t next = 0;
    std::int64_t pages = 0;
};

class CPageTreeRepair {
public:
    explicit CPageTreeRepair(CDocument& document) : m_document(document) { m_nodes.InitHashTable(InitialSetSize); }

    std::int64_t Run(CPdfDictionary* root)
    {
        m_nodes.Add(root->CObjectUniqueId::Get());
        Enter(root);
        std::int64_t pages = 0;
        while (!m_stack.IsEmpty()) {
            TRepairFrame& frame = m_stack[m_stack.GetSize() - 1];
            if (frame.next < frame.kids->GetSize()) {
                VisitKid(frame);
                continue;
            }
            pages = frame.pages;
            SetCount(*frame.node, pages);
            m_stack.RemoveAt(m_stack.GetSize() - 1);
            if (!m_stack.IsEmpty())
                m_stack[m_stack.GetSize() - 1].pages += pages;
        }
        return pages;
    }

private:
    enum class TKid { Page, Node, Neither };

    void Enter(CPdfDictionary* node)
    {
        TRepairFrame frame;
        frame.node = node;
        frame.kids = KidsOf(*node);
        m_stack.Add(std::move(frame));
    }

    // The node's Kids array, made empty when it is missing or no array.
    Tsl::CPtr<CPdfArray> KidsOf(CPdfDictionary& node)
    {
        if (CPdfValue* kids = node.GetResolvedValue(AutoTypified::Key_Kids, &m_document)) {
            if (kids->GetType() == PdfValueArray)
                return Tsl::CPtr<CPdfArray>(kids->AsArray());
        }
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
            ++frame.pages;
            return;
        }
        CPdfDictionary* dictionary = kid->AsDictionary();
        switch (Classify(*dictionary)) {
        case TKid::Page:
        case TKid::Neither:
            ++frame.pages;
            return;
        case TKid::Node:
            break;
        }
        if (!m_nodes.Add(dictionary->CObjectUniqueId::Get())) {
            // A node met again: drop it here, so that every node has one
            // place in the tree and no walk goes round a loop.
            frame.kids->RemoveAt(index);
            --frame.next;
            return;
        }
        Enter(dictionary);
    }

    TKid Classify(CPdfDictionary& kid)
    {
        switch (ClassifyKid(m_document, kid)) {
        case KidIsNode:
            return TKid::Node;
        case KidIsPage:
            return TKid::Page;
        default:
            return TKid::Neither;
        }
    }

    void SetCount(CPdfDictionary& node, std::int64_t pages)
    {
        const CPdfInt* count = node.LookupInteger(AutoTypified::Key_Count);
        if (count && count->GetValue() == pages)
            return;
        node.SetAt(AutoTypified::Key_Count, CPdfInt::Create(pages).Get());
    }

    CDocument& m_document;
    Tsl::CArray<TRepairFrame> m_stack;
    Tsl::CHashTable<std::int64_t> m_nodes;
};

} // namespace

std::int32_t RepairPageTree(CDocument& document, IPageTreeNodeDict* root)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* dictionary = DictionaryOf(root);
    if (!dictionary)
        return 0;
    Tsl::CPtr<CPdfDictionary> held(dictionary);
    const std::int64_t pages = CPageTreeRepair(document).Run(dictionary);
    return static_cast<std::int32_t>(std::min<std::int64_t>(pages, std::numeric_limits<std::int32_t>::max()));
}

} // namespace Quillon
