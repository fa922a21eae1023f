// The page-list edits of a PDF document: make, remove, insert and reorder
// pages, and tell where a page sits in the tree.
//
// Each edit first finds and checks everything it will touch (the pages, their
// parents, their places in the Kids, the path) and only then changes the tree
// and the cache, so that an edit refused for a wrong argument leaves the
// document as it was. The Counts on the way up from a changed node change
// with it; nodes are never split or balanced here (the first fetch of a page
// does that).
#include "Base/QuillonMessages.h"
#include "Documents/PageListTools.h"
#include "Documents/ParentClimb.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Tsl/HashTable.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObjectImpl.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>

namespace Quillon {

using AutoTypified::IPageObject;
using AutoTypified::IPageTreeItemArray;
using AutoTypified::IPageTreeNodeDict;

namespace {

// Where a page sits: its parent node and its index in the parent's Kids.
struct TPagePlace {
    Tsl::CPtr<IPageTreeNodeDict> parent;
    std::int32_t kid = -1;
};

// The place of a page that the tree holds; an internal error for a page
// without Parent or missing from its parent's Kids.
TPagePlace PlaceOf(IPageObject& page)
{
    TPagePlace place;
    place.parent = page.GetParent();
    if (!place.parent)
        TSL_INTERNAL_ERROR();
    place.kid = IndexInParentKids(page);
    if (place.kid < 0)
        TSL_INTERNAL_ERROR();
    return place;
}

// The number of pages a kid stands for: a node's Count, one otherwise.
std::int64_t PagesOfKid(IPageTreeItemArray& kids, std::int32_t index)
{
    if (kids.GetElementKind(index) != KidIsNode)
        return 1;
    Tsl::CPtr<IPageTreeNodeDict> node = kids.GetPageTreeNodeDictAt(index);
    return node ? std::max<std::int64_t>(node->GetCount(), 0) : 0;
}

// Writes into the page what it inherits and lacks, so that it keeps it under
// another parent. The cache brought down MediaBox, CropBox and Resources when
// the page was fetched; Rotate is brought down here.
void PinInheritedRotation(IPageObject& page)
{
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&page);
    CPdfDictionary* dictionary = item.GetDictionary();
    if (!dictionary || CParentClimb::HeldValue(*dictionary, AutoTypified::Key_Rotate, item.GetDocument()))
        return;
    Tsl::CPtr<CPdfValue> rotate =
        CParentClimb::FindInherited(*dictionary, AutoTypified::Key_Rotate, item.GetDocument());
    if (!rotate)
        return;
    Tsl::CPtr<CPdfValue> resolved;
    rotate->Resolve(resolved, item.GetDocument());
    if (resolved && resolved->GetType() == PdfValueInt)
        item.SetInteger(AutoTypified::Key_Rotate, resolved->AsInt()->GetValue());
}

} // namespace

void CPdfDocument::SeparateRepeatedPages()
{
    if (AreListingsParted())
        return;
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    GiveDirectPagesObjects(*this);
    Tsl::CHashTable<std::int64_t> none;
    none.InitHashTable(IdSetSize);
    SeparatePagesListedAgain(none);
    m_repeatsSeparated = true;
    m_kidsWatch.Clear();
    // The pages handed out stand for the listings they were handed out for,
    // each of them a page of its own now.
    SettleListingHandles(true);
}

void CPdfDocument::SeparatePagesListedAgain(const Tsl::CHashTable<std::int64_t>& held)
{
    // The copies keep the Counts of what they copy: a tree whose Counts
    // misdescribe it is brought into shape first, so that the listings
    // parted are the pages the tree holds; so is a tree whose Kids loop, so
    // that no edit leaves a loop behind.
    const TTreeListings listings = ReadTreeListings(*this, GetPagesRoot());
    AddListingSteps(listings.steps);
    RefuseListingsOverBudget(*this, listings.repeated);
    if (!ListingsPartAsRead(listings))
        RepairPageTree();
    PartListingsUnder(*this, *GetPagesRoot(), held);
}

std::int32_t PartListingsUnder(CPdfDocument& document, IPageTreeNodeDict& node,
                               const Tsl::CHashTable<std::int64_t>& held)
{
    Tsl::CHashTable<std::int64_t> brought;
    brought.InitHashTable(IdSetSize);
    bool damaged = false;
    std::int64_t steps = 0;
    // What the tree held before lists once more what the operation brought;
    // anything else listed again is the file's.
    const auto again = [&](std::int64_t id) {
        if (!held.Contains(id) || !brought.Add(id))
            damaged = true;
    };
    const std::int32_t separated = ReplacePageListings(
        node,
        [&](IPageObject& page) {
            again(page.GetUniqueId());
            return DuplicatePage(document, page);
        },
        again, &steps);
    document.AddListingSteps(steps);
    if (separated > 0)
        document.ForgetPagePlaces();
    if (damaged)
        document.Warning(MSG_QUILLON_PAGE_LISTED_AGAIN, ERR_QUILLON_INVALID_FILE);
    return separated;
}

void RefuseListingsOverBudget(CPdfDocument& document, std::int64_t copies)
{
    // A node listed twice under a node listed twice, and so on, lists its
    // pages many times over in a few objects: the copies that would give each
    // listing its own are bounded by the objects the file holds.
    const std::int64_t budget =
        (std::int64_t{1} << 16) + 2 * static_cast<std::int64_t>(document.GetObjectsManager().GetMaxObjectNumber());
    if (copies < 0 || copies > budget)
        GenerateInvalidFileError(MSG_QUILLON_PAGE_LISTED_AGAIN);
}

bool ListingsPartAsRead(const TTreeListings& listings)
{
    return !listings.loops && (listings.repeated == 0 || listings.countsTrue);
}

Tsl::CPtr<IPageObject> CPdfDocument::GetPageForWriting(IPageObject& page)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    // Once parted, every listing is a page of its own, which the page handed
    // out for it stands for: the edits and the operations between documents
    // keep it so.
    SeparateRepeatedPages();
    return Tsl::CPtr<IPageObject>(&page);
}

IPageObject* CPdfDocument::CreatePage()
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    SeparateRepeatedPages();
    IPageTreeNodeDict* root = GetPagesRoot();
    const std::int32_t index = GetPageCount();
    Tsl::CPtr<IPageTreeItemArray> kids = GetOrCreateKids(*root);

    CPdfObject* object = GetObjectsManager().CreateNewObject();
    Tsl::CPtr<IPageObject> page = GetTypifiedFactory()->CreateTypifiedFromObject<AutoTypified::CPageObjectImpl>(object);
    if (!page)
        TSL_INTERNAL_ERROR();
    page->GetOrCreateResources(true);

    kids->InsertPageObjectAt(kids->GetCount(), page.Get());
    InsertIntoPageCache(TPageCacheEntry{page, page->GetUniqueId()}, index);
    page->SetParent(root);
    AddToCountsUpward(root, 1);
    InvalidatePageCount();
    return page.Get();
}

void CPdfDocument::ReorderPages(const Tsl::CArray<std::int32_t>& newIndexOfPage)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    const std::int32_t count = GetPageCount();
    if (newIndexOfPage.GetSize() != static_cast<std::size_t>(count))
        TSL_INTERNAL_ERROR();
    Tsl::CArray<std::int32_t> sorted(newIndexOfPage);
    std::sort(sorted.begin(), sorted.end());
    for (std::int32_t index = 0; index < count; ++index) {
        if (sorted[index] != index)
            TSL_INTERNAL_ERROR();
    }
    SeparateRepeatedPages();

    // Every page and every place first: a page the tree cannot give stops
    // the reordering before anything moved.
    Tsl::CArray<Tsl::CPtr<IPageObject>> pages;
    Tsl::CArray<TPagePlace> places;
    pages.SetSize(static_cast<std::size_t>(count));
    places.SetSize(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index) {
        pages[index] = GetPage(index);
        if (!pages[index])
            TSL_INTERNAL_ERROR();
    }
    for (std::int32_t index = 0; index < count; ++index)
        places[index] = PlaceOf(*pages[newIndexOfPage[index]]);
    Tsl::CArray<Tsl::CPtr<IPageTreeItemArray>> kids;
    kids.SetSize(static_cast<std::size_t>(count));
    for (std::int32_t index = 0; index < count; ++index) {
        kids[index] = places[index].parent->GetKids();
        if (!kids[index])
            TSL_INTERNAL_ERROR();
        PinInheritedRotation(*pages[index]);
    }

    ForgetPagePlaces();
    // Page i takes the place page a[i] had, and so the index a[i].
    for (std::int32_t index = 0; index < count; ++index) {
        kids[index]->SetPageObjectAt(places[index].kid, pages[index].Get());
        pages[index]->SetParent(places[index].parent.Get());
    }
    for (std::int32_t index = 0; index < count; ++index)
        KeepUpright(*pages[index]);
}

void CPdfDocument::RemovePage(std::int32_t index)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    if (index < 0 || index >= GetPageCount())
        TSL_INTERNAL_ERROR();
    SeparateRepeatedPages();
    Tsl::CPtr<IPageObject> page(GetPage(index));
    if (!page)
        TSL_INTERNAL_ERROR();
    const TPagePlace place = PlaceOf(*page);
    Tsl::CPtr<IPageTreeItemArray> kids = place.parent->GetKids();
    if (!kids)
        TSL_INTERNAL_ERROR();
    // A page written straight into its parent's Kids goes with its slot; one
    // in an object of its own stays there, marked deleted, until it is
    // inserted again.
    Tsl::CPtr<IPdfObject> object = page->GetObject();
    PinInheritedRotation(*page);

    RemoveFromPageCache(index);
    kids->RemoveAt(place.kid);
    AddToCountsUpward(place.parent.Get(), -1);
    if (object)
        object->SetDeleted(true);
    InvalidatePageCount();
}

void CPdfDocument::InsertPage(Tsl::CPtr<IPageObject> page, std::int32_t index, const Tsl::CArray<std::int32_t>& path)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    if (!page || index < 0 || index > GetPageCount() || path.IsEmpty())
        TSL_INTERNAL_ERROR();
    // A page of another document must be imported first; a page the tree
    // holds already would stand in it twice.
    if (page->GetDocument() != this)
        TSL_INTERNAL_ERROR();
    if (IndexInParentKids(*page) >= 0)
        TSL_INTERNAL_ERROR();

    // The way down: every element but the last names a node, the last a
    // place among the node's kids (its count appends). The pages before that
    // place must be `index` of them, so that the cache and the tree agree.
    Tsl::CArray<Tsl::CPtr<IPageTreeNodeDict>> way;
    Tsl::CPtr<IPageTreeNodeDict> node(GetPagesRoot());
    std::int64_t before = 0;
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(IdSetSize);
    for (std::size_t level = 0; level < path.GetSize(); ++level) {
        if (!seen.Add(node->GetUniqueId()))
            TSL_INTERNAL_ERROR();
        way.Add(node);
        Tsl::CPtr<IPageTreeItemArray> kids = node->GetKids();
        const std::int32_t count = kids ? kids->GetCount() : 0;
        const std::int32_t at = path[level];
        const bool last = level + 1 == path.GetSize();
        if (at < 0 || at > count || (!last && at == count))
            TSL_INTERNAL_ERROR();
        for (std::int32_t kid = 0; kid < at; ++kid)
            before += PagesOfKid(*kids, kid);
        if (last)
            break;
        if (kids->GetElementKind(at) != KidIsNode)
            TSL_INTERNAL_ERROR();
        node = kids->GetPageTreeNodeDictAt(at);
        if (!node)
            TSL_INTERNAL_ERROR();
    }
    if (before != index)
        TSL_INTERNAL_ERROR();
    SeparateRepeatedPages();

    Tsl::CPtr<IPageTreeItemArray> kids = GetOrCreateKids(*node);
    InsertIntoPageCache(TPageCacheEntry{page, page->GetUniqueId()}, index);
    kids->InsertPageObjectAt(path[path.GetSize() - 1], page.Get());
    page->SetParent(node.Get());
    for (const Tsl::CPtr<IPageTreeNodeDict>& passed : way)
        passed->SetCount(passed->GetCount() + 1);
    if (Tsl::CPtr<IPdfObject> object = page->GetObject())
        object->SetDeleted(false);
    InvalidatePageCount();
}

void CPdfDocument::GetPagePath(IPageObject* page, Tsl::CArray<std::int32_t>& path)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    if (!page)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPageTreeNodeDict> node = page->GetParent();
    if (!node)
        TSL_INTERNAL_ERROR();
    std::int64_t childId = page->GetUniqueId();
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(IdSetSize);
    while (node && seen.Add(node->GetUniqueId())) {
        if (Tsl::CPtr<IPageTreeItemArray> kids = node->GetKids()) {
            const std::int32_t count = kids->GetCount();
            for (std::int32_t index = 0; index < count; ++index) {
                std::int64_t id = -1;
                if (kids->GetElementKind(index) == KidIsPage) {
                    if (Tsl::CPtr<IPageObject> kid = kids->GetPageObjectAt(index))
                        id = kid->GetUniqueId();
                } else if (Tsl::CPtr<IPageTreeNodeDict> kid = kids->GetPageTreeNodeDictAt(index)) {
                    id = kid->GetUniqueId();
                }
                if (id == childId) {
                    path.InsertAt(0, index);
                    break;
                }
            }
        }
        childId = node->GetUniqueId();
        node = node->GetParent();
    }
}

} // namespace Quillon
