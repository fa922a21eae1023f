// Finding the page at a position: the walk down the tree by Counts, which
// repairs Parent links and splits crowded nodes on its way.
#include "Documents/PageTreeTools.h"

#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Documents/PageTreeKids.h"
#include "Objects/DocumentImpl.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"
#include "Typified/TypifiedObjectManager.h"

namespace Quillon {

using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;
using namespace PageTree;

Tsl::CPtr<IPageObject> GetOrCreatePageInTree(IPageTreeNodeDict* node, std::int32_t position)
{
    CPageTreeWalk walk;
    return walk.PageAt(node, position);
}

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
    m_agreed.RemoveAll();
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

bool CPageTreeWalk::GrowWayAt(std::int64_t nodeId, std::int32_t kid, std::int64_t position) noexcept
{
    if (m_levels.IsEmpty())
        return false;
    const TLevel& last = m_levels[m_levels.GetSize() - 1];
    if (last.id != nodeId || last.kid != kid || last.kidFirst != position)
        return false;
    // Every node of the way holds the position, and each kept kid too.
    for (TLevel& level : m_levels)
        ++level.count;
    return true;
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
        // A Count skips pages only where the node's kids agree with it: each
        // node is read once, when the walk first enters it, so that a
        // position is never found by a Count the tree does not hold.
        if (!m_agreed.Contains(nodeId)) {
            CPdfDictionary* dictionary = DictionaryOf(current.Get());
            CDocument* document = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(current.Get())->GetDocument();
            if (!dictionary || !document || !CountAgreesWithKids(*document, *dictionary, &m_onWay, m_steps))
                return nullptr;
            m_agreed.Add(nodeId);
        }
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
                NameKid(*kids, index);
                Tsl::CPtr<IPageTreeNodeDict> kid = kids->GetPageTreeNodeDictAt(index);
                // A node above this one listed again is a loop, which the
                // repair takes out: it is given no Parent here.
                if (!kid || m_onWay.Contains(kid->GetUniqueId()))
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
                NameKid(*kids, index);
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
    // regrouping leaves, another would leave as it is, until kids are added.
    const std::int32_t size = level.node->GetKidsCount();
    const std::int64_t id = level.node->GetUniqueId();
    const std::int32_t* regrouped = m_regrouped.Lookup(id);
    if (size < SplitThreshold || (regrouped && *regrouped == size))
        return;
    Tsl::CArray<std::int64_t> moved;
    m_steps += RegroupKids(*level.node, &m_onWay, moved);
    m_regrouped.SetAt(id, level.node->GetKidsCount());
    if (moved.IsEmpty())
        return;
    // The kid kept may have moved into a new node.
    level.kid = -1;
    for (const std::int64_t id : moved)
        Changed(id);
}

void CPageTreeWalk::NameKid(IPageTreeItemArray& kids, std::int32_t index)
{
    auto& array = *Tsl::CheckedCast<AutoTypified::CTypifiedArray>(&kids);
    CDocument* document = array.GetObjectManager().GetDocument();
    CPdfArray* raw = array.GetArray();
    CPdfValue* entry = raw ? raw->GetAt(index) : nullptr;
    if (!document || !entry || entry->GetType() != PdfValueDictionary)
        return;
    CPdfDictionary* dictionary = nullptr;
    GiveKidObjectOfItsOwn(*document, *raw, index, dictionary);
}

// Gives the kid the node as its Parent unless it has it already.
template <class T> void CPageTreeWalk::RepairParent(T& kid, IPageTreeNodeDict& node, std::int64_t nodeId)
{
    if (!CanBeNamed(node))
        return;
    // A Parent whose object does not load names no node: the kid is given
    // the one it hangs under, as when it names another.
    Tsl::CPtr<IPageTreeNodeDict> parent;
    PassingOverDamage([&] { parent = kid.GetParent(); });
    if (!parent || parent->GetUniqueId() != nodeId) {
        kid.SetParent(&node);
        Changed(kid.GetUniqueId());
    }
}

} // namespace Quillon
