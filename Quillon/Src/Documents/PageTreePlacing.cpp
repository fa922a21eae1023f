// Putting a page into the tree at a position, keeping the tree shallow.
#include "Documents/PageListTools.h"
#include "Documents/PageTreeKids.h"
#include "Documents/PdfDocumentImpl.h"
#include "Tsl/HashTable.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"

namespace Quillon {

using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;

namespace {

// The node that holds the tree's last kid: down from the root by last
// kids while the last is a node with an object of its own, each given the
// node above as Parent (so that the Counts climbed from it are those of the
// way down). A node met again ends the way.
Tsl::CPtr<IPageTreeNodeDict> LastNodeDown(IPageTreeNodeDict& root)
{
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(PageTree::InitialSetSize);
    Tsl::CPtr<IPageTreeNodeDict> node(&root);
    seen.Add(root.GetUniqueId());
    for (;;) {
        Tsl::CPtr<IPageTreeItemArray> kids = node->GetKids();
        const std::int32_t size = kids ? kids->GetCount() : 0;
        if (size == 0 || kids->GetElementKind(size - 1) != PageTree::KidIsNode || !PageTree::CanBeNamed(*node))
            return node;
        Tsl::CPtr<IPageTreeNodeDict> last = kids->GetPageTreeNodeDictAt(size - 1);
        if (!last || !PageTree::CanBeNamed(*last) || !seen.Add(last->GetUniqueId()))
            return node;
        Tsl::CPtr<IPageTreeNodeDict> parent = last->GetParent();
        if (!parent || parent->GetUniqueId() != node->GetUniqueId())
            last->SetParent(node.Get());
        node = last;
    }
}

} // namespace

void CPdfDocument::PutPageInTree(IPageObject& page, std::int32_t position)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    const std::int32_t count = GetPageCount();
    if (position < 0 || position > count)
        TSL_INTERNAL_ERROR();
    CPageTreeWalk::CKeptEdit edit(m_pageWalk);
    Tsl::CPtr<IPageTreeNodeDict> node;
    std::int32_t at = -1;
    if (position < count) {
        IPageObject* found = GetPage(position);
        if (!found)
            TSL_INTERNAL_ERROR();
        node = found->GetParent();
        at = IndexInParentKids(*found);
        if (!node || at < 0)
            TSL_INTERNAL_ERROR();
    } else {
        node = LastNodeDown(*GetPagesRoot());
        at = GetOrCreateKids(*node)->GetCount();
    }
    GetOrCreateKids(*node)->InsertPageObjectAt(at, &page);
    page.SetParent(node.Get());
    AddToCountsUpward(node.Get(), 1);
    Tsl::CArray<std::int64_t> made;
    PageTree::SplitGrownNodes(*node, made);
    for (const std::int64_t id : made)
        edit.Counted(id);
    if (position < count && made.IsEmpty())
        edit.PutAtWayEnd(node->GetUniqueId(), at, position);
    // The pages before the position stand where they stood.
    LetGoOfPagesFrom(static_cast<std::size_t>(position));
}

} // namespace Quillon
