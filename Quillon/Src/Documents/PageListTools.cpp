/*
 * Helpers that keep a page tree consistent while pages are added or moved, working straight on the
 * typed items and holding no state between calls. A page is put into the Kids first, then the
 * Counts above are raised and its Parent is set. KeepUpright comes last, since it looks up what
 * the page inherits through that Parent.
 */
#include "Documents/PageListTools.h"

#include "Documents/PageTreeKids.h"
#include "Documents/ParentClimb.h"
#include "Objects/DocumentImpl.h"
#include "Tsl/HashTable.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

namespace Quillon {

using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;

std::int32_t IndexInParentKids(IPageObject& page)
{
    Tsl::CPtr<IPageTreeNodeDict> parent = page.GetParent();
    Tsl::CPtr<IPageTreeItemArray> kids = parent ? parent->GetKids() : nullptr;
    // With Kids of node, page, page, the last page has index 1, not 2.
    return kids ? PageTree::IndexAmongKids(*kids, KidIsPage, page.GetUniqueId()) : -1;
}

void AddToCountsUpward(IPageTreeNodeDict* node, std::int64_t delta)
{
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(IdSetSize);
    for (Tsl::CPtr<IPageTreeNodeDict> step(node); step; step = step->GetParent()) {
        // A Parent that names a page ends the chain: a page holds no Count.
        Tsl::CString type;
        // The id is tested before the Count is touched, so in a loop of Parents each node gets the
        // delta once.
        if (!seen.Add(step->GetUniqueId()) ||
            (Tsl::CheckedCast<AutoTypified::CTypifiedItem>(step.Get())->GetName(AutoTypified::Key_Type, type) &&
             type == "Page"))
            break;
        step->SetCount(step->GetCount() + delta);
    }
}

} // namespace Quillon

namespace Quillon {

Tsl::CPtr<IPageTreeItemArray> GetOrCreateKids(IPageTreeNodeDict& node)
{
    if (Tsl::CPtr<IPageTreeItemArray> kids = node.GetKids())
        return kids;
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&node);
    Tsl::CPtr<CPdfArray> array;
    item.GetDocument()->GetValueCreator().CreateArray(array);
    item.SetValue(AutoTypified::Key_Kids, array.Get());
    // Fetched through the node again, as callers need the typed array and not the bare CPdfArray.
    Tsl::CPtr<IPageTreeItemArray> kids = node.GetKids();
    if (!kids)
        TSL_INTERNAL_ERROR();
    return kids;
}

void KeepUpright(IPageObject& page)
{
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&page);
    CPdfDictionary* dictionary = item.GetDictionary();
    if (!dictionary || CParentClimb::HeldValue(*dictionary, AutoTypified::Key_Rotate, item.GetDocument()))
        return;
    // Under a node with Rotate 90 the page gets its own 0, which wins over the inherited value;
    // where nothing is inherited, no entry is written.
    if (CParentClimb::FindInherited(*dictionary, AutoTypified::Key_Rotate, item.GetDocument()))
        item.SetInteger(AutoTypified::Key_Rotate, 0);
}

} // namespace Quillon
