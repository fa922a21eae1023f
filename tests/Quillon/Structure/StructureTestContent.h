// A small high-level content for the tests of the structure helper: items
// that carry only a marked-content stack and their undo record, and a
// content that calls the helper's bookkeeping before each edit, catching a
// check error by switching its tracking off. As the library's content does,
// the content lets go of an item it no longer holds (its parent is null),
// and an item keeps the content of its undo record apart. Tagged documents are built
// through the element views: Document > Sect > P elements, each P listing
// the MCIDs given, entered in the parent tree under key 0.
#pragma once

#include "Documents/PdfDocumentImpl.h"
#include "Quillon/HighlevelContent.h"
#include "RoundTripSupport.h"
#include "Structure/LogicalStructure.h"
#include "Structure/MarkedContentContainer.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureElement.h"
#include "Structure/StructureHelper.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeRootDict.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

namespace StructureTest {

using namespace Quillon::AutoTypified;
using namespace HighlevelContent;
using Quillon::CPdfArray;
using Quillon::CPdfDocument;
using Quillon::CPdfMatrix;
using Quillon::CPdfQuadrilateral;
using Quillon::CPdfRect;
using Quillon::CPdfValue;
using Quillon::IPdfDict;
using Quillon::IPdfDocument;
using Quillon::IPdfFloat;
using Quillon::IPdfValue;
using Quillon::PdfValueArray;
using Quillon::PdfValueInt;
using Quillon::PdfValueObjRef;
using Quillon::PdfValueDictionary;

// Holds no data: only its typeid is used, as the argument the registration takes.
struct CTestRegistration {};

// SetMarked creates its objects by class name, so the registration has to come first.
// CTaggedDocument's constructor calls this; a test that marks items without such a document calls
// it itself. The check lets any number of tests in one process call it.
inline void EnsureMarkedContentClasses()
{
    if (!Tsl::IsClassRegistered(MarkedContentItemsClassName))
        RegisterMarkedContentClasses(typeid(CTestRegistration));
}

// Carries just enough state for the helper: a kind, a parent, a marked-content stack, a link to a
// structure node and an undo record. The private destructor keeps it off the stack, so hold it by
// Tsl::CPtr.
class CTestItem final : public IContentItem, public IContentItemUndoSupport {
public:
    explicit CTestItem(std::int32_t kind = ContentItemKind_VectorGraphics) : m_kind(kind) {}

    std::int32_t GetType() override { return m_kind; }
    std::int32_t GetIndex() override { return m_index; }
    void SetIndex(std::int32_t index) override { m_index = index; }
    IContent* GetParent() override { return m_parent; }
    void SetParent(IContent* parent) override { m_parent = parent; }
    void Transform(const CPdfMatrix&) override {}
    IGraphicState* GetGraphicState() override { return nullptr; }
    void SetGraphicState(IGraphicState*) override {}
    IMarkedContentItems* GetMarkedContentItems() override { return m_stack.Get(); }
    void SetMarkedContentItems(IMarkedContentItems* items) override { m_stack = items; }
    std::int32_t GetTag() override { return 0; }
    std::int32_t GetTagValue() override { return 0; }
    void SetTag(std::int32_t) override {}
    std::int64_t GetGroupId() override { return -1; }
    CPdfQuadrilateral GetBoundingQuad() override { return {}; }
    bool IsSameAs(IContentItem* other) override { return other == this; }
    bool IsInCompatibilitySection() override { return false; }
    // The copy names the same parent although that content's list does not hold it yet. The index,
    // the undo record and the node link are not carried over; they start as in a new item.
    Tsl::CPtr<IContentItem> Clone() override
    {
        Tsl::CPtr<CTestItem> copy(new CTestItem(m_kind));
        copy->m_parent = m_parent;
        // Cloned rather than shared, so that the copy has a stack object of its own. An item
        // without a stack gives a copy without one.
        if (m_stack)
            copy->m_stack = m_stack->Clone();
        return copy;
    }
    // The address serves as the id, so it is unique only among items alive at the same time.
    std::int64_t GetUniqueId() override { return reinterpret_cast<std::intptr_t>(this); }
    ILogicalStructureNode* GetLogicalStructureNode() override { return m_node.Get(); }
    const ILogicalStructureNode* GetLogicalStructureNode() const override { return m_node.Get(); }
    void SetLogicalStructureNode(ILogicalStructureNode* node) override { m_node.Set(node); }

    // Must run while the item still has its parent, so before the edit that removes it. The helper
    // here is a temporary one over the parent, not the one the content keeps for its edits.
    void SaveUndoState() override
    {
        TSL_CHECK_INTERNAL(m_parent);
        CStructureHelper helper(m_parent);
        m_record = std::make_unique<CStructureUndoRecord>();
        // Kept apart because DeleteAt sets the item's parent to null, while the restore still
        // needs a content. The pointer does not own the content, which has to live until
        // RestoreUndoState has run.
        m_undoParent = m_parent;
        // When the helper reports nothing saved the empty record is dropped, so HasUndoState
        // answers false and GetUndoContent null.
        if (!helper.SaveItemState(this, *m_record))
            m_record.reset();
    }
    bool HasUndoState() override { return m_record != nullptr; }
    IContent* GetUndoContent() override { return m_record ? m_undoParent : nullptr; }
    // Uses the record up: a second call fails the check unless SaveUndoState ran in between. The
    // method itself does not put the item back into the content's list; that is left to the
    // caller.
    void RestoreUndoState() override
    {
        // A deleted item has let go of its content: the record's serves.
        IContent* parent = m_parent ? m_parent : m_undoParent;
        TSL_CHECK_INTERNAL(m_record && parent);
        CStructureHelper helper(parent);
        helper.RestoreItemState(*m_record);
        m_record.reset();
    }

    // A stack of one BDC entry with the tag and, when not -1, the MCID.
    void SetMarked(std::int32_t mcid, const char* tag = "P")
    {
        // A new stack replaces any earlier one, so marking an item twice leaves one entry, not
        // two.
        m_stack = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
        Tsl::CPtr<IMarkedContentItem> entry = Tsl::CreateObject<IMarkedContentItem>(MarkedContentItemClassName);
        entry->SetTag(Tsl::CString(tag));
        // 0 is a valid MCID, hence the test for not negative: SetMarked(0) sets one, SetMarked(-1)
        // leaves an entry with a tag alone.
        if (mcid >= 0)
            entry->SetMCID(mcid);
        m_stack->Add(entry);
    }

private:
    ~CTestItem() override = default;

    std::int32_t m_kind;
    // CTestContent never sets this, so it does not tell the item's place in the content.
    std::int32_t m_index = -1;
    // Not counted: the content holds its items by counted pointers, and a counted pointer back
    // would keep both alive for ever.
    IContent* m_parent = nullptr;
    IContent* m_undoParent = nullptr;
    Tsl::CPtr<IMarkedContentItems> m_stack;
    std::unique_ptr<CStructureUndoRecord> m_record;
    CLogicalStructureNodeLink m_node;
};

// The order inside each edit matters. The helper is built on this content and is given indexes, so
// it has to run while the list still shows the state before the edit; changing m_items first would
// make the same index name another item. The edits other than GetAt take their indexes as valid,
// so the caller keeps them in range.
class CTestContent final : public IContent {
public:
    explicit CTestContent(CPdfDocument* document, std::int32_t key = -1) : m_document(document), m_key(key) {}

    std::int32_t GetSize() const override { return static_cast<std::int32_t>(m_items.size()); }
    IContentItem* GetAt(std::int32_t index) const override
    {
        TSL_CHECK_INTERNAL(index >= 0 && index < GetSize());
        return m_items[static_cast<std::size_t>(index)].Get();
    }
    // The edits, each with its bookkeeping first while tracking is on.
    void InsertAt(IContentItem* item, std::int32_t index, bool updateStructure) override
    {
        if (updateStructure)
            Track([&] { Helper().OnInsert(item, index); });
        // An index equal to GetSize() appends, which is how Add uses it.
        m_items.insert(m_items.begin() + index, Tsl::CPtr<IContentItem>(item));
        item->SetParent(this);
    }
    void SetAt(IContentItem* item, std::int32_t index) override
    {
        Track([&] { Helper().OnReplace(item, index); });
        // The counted copy keeps the old item alive once its slot is overwritten, so LetGo can
        // still look at it.
        Tsl::CPtr<IContentItem> old = m_items[static_cast<std::size_t>(index)];
        m_items[static_cast<std::size_t>(index)] = item;
        item->SetParent(this);
        LetGo(old.Get());
    }
    // An empty array leaves the item at the index removed with nothing in its place. The old item
    // may itself be among the new ones: LetGo then finds it held and leaves its parent set.
    void ReplaceAtWithArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>& items, std::int32_t index) override
    {
        Track([&] { Helper().OnInsertArray(items, index); });
        Tsl::CPtr<IContentItem> old = m_items[static_cast<std::size_t>(index)];
        m_items.erase(m_items.begin() + index);
        for (std::size_t i = 0; i < items.GetSize(); ++i) {
            // Adding i keeps the array's order: with index 2, the first new item goes to 2 and the
            // second to 3, and what stood after the old item moves behind them.
            m_items.insert(m_items.begin() + index + static_cast<std::ptrdiff_t>(i), items[i]);
            items[i]->SetParent(this);
        }
        LetGo(old.Get());
    }
    // One item takes the place of count items: a, b, c, d with index 1 and count 2 becomes a,
    // item, d. A count of 0 drops nothing and inserts the item at the index.
    void ReplaceRange(std::int32_t index, std::int32_t count, Tsl::CPtr<IContentItem> item) override
    {
        Track([&] { Helper().OnReplaceRange(index, count, item); });
        std::vector<Tsl::CPtr<IContentItem>> old(m_items.begin() + index, m_items.begin() + index + count);
        m_items.erase(m_items.begin() + index, m_items.begin() + index + count);
        m_items.insert(m_items.begin() + index, item);
        item->SetParent(this);
        for (const Tsl::CPtr<IContentItem>& dropped : old)
            LetGo(dropped.Get());
    }
    void InsertContentAt(IContent*, std::int32_t) override { TSL_INTERNAL_ERROR(); }
    void DeleteAt(std::int32_t index) override
    {
        Track([&] { Helper().OnDelete(index); });
        Tsl::CPtr<IContentItem> old = m_items[static_cast<std::size_t>(index)];
        m_items.erase(m_items.begin() + index);
        // Comes after the erase, since LetGo searches the list and would otherwise find the item
        // still held.
        LetGo(old.Get());
    }
    // Calls no helper, unlike DeleteAt, so the structure is not told. The parents are cleared
    // directly, without LetGo's search, because no item stays in the list.
    void DeleteAll() override
    {
        for (const Tsl::CPtr<IContentItem>& item : m_items)
            item->SetParent(nullptr);
        m_items.clear();
    }
    Tsl::CPtr<IContent> Clone() override { TSL_INTERNAL_ERROR(); }
    void SetWrapInGraphicsState(bool) override {}
    bool GetWrapInGraphicsState() override { return false; }
    void SetDocument(CPdfDocument* document) override { m_document = document; }
    CPdfDocument* GetDocument() override { return m_document; }
    std::int32_t GetStructParents() override { return m_key; }
    void SetStructParents(std::int32_t key) override { m_key = key; }
    void PrepareStructure(bool assignIds) override
    {
        // The flag is set before the work, so only the first call counts, even if tracking was off
        // or the check failed then. A later call with another assignIds changes nothing.
        if (std::exchange(m_prepared, true))
            return;
        Track([&] { Helper().SetElementIds(assignIds); });
    }
    void SetStructurePage(Tsl::CPtr<IPageObject> page) override
    {
        Track([&] { Helper().SetElementsPage(page); });
    }
    void SetItemActualText(IContentItem* item, const Tsl::CUnicodeString& text) override
    {
        Track([&] { Helper().SetActualText(item, text); });
    }
    // This and RemoveStructureElements run outside Track: they work with tracking off too, and a
    // check error reaches the test instead of lastError.
    Tsl::CUnicodeString DumpStructure() override { return Helper().Dump(); }
    void RemoveStructureElements() override { Helper().RemoveElements(); }
    bool GetTrackStructure() override { return m_track; }
    void SetTrackStructure(bool track) override { m_track = track; }

    // Adds an item without bookkeeping, as a renderer fills a content.
    CTestItem* Add(std::int32_t mcid, std::int32_t kind = ContentItemKind_VectorGraphics)
    {
        Tsl::CPtr<CTestItem> item(new CTestItem(kind));
        item->SetMarked(mcid);
        // Passing false keeps the helper out: the item's MCID is taken to be in the structure
        // already, or left out of it on purpose by the test.
        InsertAt(item.Get(), GetSize(), false);
        // The pointer is borrowed: it stays valid while the content or another counted pointer
        // holds the item.
        return item.Get();
    }
    CStructureHelper& Helper()
    {
        // Made at first use and then kept, so that all edits of one content go through the same
        // helper.
        if (!m_helper)
            m_helper = std::make_unique<CStructureHelper>(this);
        return *m_helper;
    }
    // The check error the last guarded call raised ("" for none).
    std::string lastError;

private:
    ~CTestContent() override = default;

    // An item the content no longer holds has no parent.
    void LetGo(IContentItem* item)
    {
        // An item that has meanwhile been given to another content keeps that parent.
        if (!item || item->GetParent() != this)
            return;
        // The same item can still stand at another index, or have been put back by the edit
        // itself, as when SetAt is given the item already there.
        for (const Tsl::CPtr<IContentItem>& held : m_items)
            if (held.Get() == item)
                return;
        item->SetParent(nullptr);
    }

    // A check error does not stop the edit: the caller goes on to change m_items, and later edits
    // skip the bookkeeping until SetTrackStructure(true). Exceptions of other types pass through,
    // and as the call comes first, the list is then unchanged.
    template <class F> void Track(F&& call)
    {
        if (!m_track)
            return;
        try {
            call();
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            // Copied into a string of its own, so it outlasts the exception. It stays until
            // another error replaces it or the test clears it.
            lastError = std::string(e->GetError().GetId());
            m_track = false;
        }
    }

    CPdfDocument* m_document;
    std::int32_t m_key;
    std::vector<Tsl::CPtr<IContentItem>> m_items;
    bool m_track = true;
    bool m_prepared = false;
    std::unique_ptr<CStructureHelper> m_helper;
};

// A document with a page and, when `tagged`, the tree
// Document > Sect > (P1 listing `first`, P2 listing `second`), each MCID of
// P1 and P2 entered under key 0 of the parent tree.
struct CTaggedDocument {
    // Declared first and so destroyed last, after the root and the elements below that refer into
    // it.
    Tsl::CPtr<IPdfDocument> document;
    IPageObject* page = nullptr;
    Tsl::CPtr<IStructureTreeRootDict> root;
    Tsl::CPtr<IStructureElement> documentElement, sect, p1, p2;

    // With the defaults P1 lists MCID 0 and P2 lists MCID 1. Keep the two lists apart, since one
    // MCID under a key has a single entry in the parent tree. Without tagging, the root and the
    // elements stay null and Link must not be called.
    explicit CTaggedDocument(bool tagged = true, std::vector<int> first = {0}, std::vector<int> second = {1})
    {
        EnsureMarkedContentClasses();
        document = RoundTrip::Services().CreateDocument(nullptr);
        page = document->CreatePage();
        page->SetMediaBox(CPdfRect{0, 200, 200, 0});
        if (!tagged)
            return;
        root = Catalog()->GetOrCreateStructTreeRoot(true);
        Tsl::CPtr<IStructureElement> top(new CStructureElementRoot(root.Get()));
        documentElement = top->InsertNewChild(0);
        documentElement->SetType(0);
        sect = documentElement->InsertNewChild(0);
        sect->SetType(3);
        p1 = sect->InsertNewChild(0);
        p1->SetType(19);
        p2 = sect->InsertNewChild(1);
        p2->SetType(19);
        Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
        // Link writes under key 0 as a literal, so it counts on this being the first key allocated
        // in the new tree, before any MCID is linked.
        tree->AllocateKey();
        for (int mcid : first)
            Link(p1, mcid);
        for (int mcid : second)
            Link(p2, mcid);
    }
    // Writes both directions, which have to agree: the element lists the MCID as its last child,
    // and the parent tree leads from the MCID back to the element's dictionary. Tests can call it
    // later to add further MCIDs.
    void Link(const Tsl::CPtr<IStructureElement>& element, int mcid)
    {
        element->InsertMarkedContentId(element->GetChildCount(), mcid);
        Tsl::CPtr<CParentTree> tree(new CParentTree(Catalog()->GetStructTreeRoot().Get()));
        tree->SetEntry(0, mcid, Tsl::CheckedCast<CStructureElement>(element.Get())->GetDictionary());
    }
    CPdfDocument* Pdf() const { return Tsl::CheckedCast<CPdfDocument>(document.Get()); }
    Tsl::CPtr<ICatalogDict> Catalog() const { return document->GetTrailer()->GetRoot(); }
    Tsl::CPtr<CParentTree> Tree() const
    {
        return Tsl::CPtr<CParentTree>(new CParentTree(Catalog()->GetStructTreeRoot().Get()));
    }
    // Each call gives a new, empty content, to be filled with Add using the MCIDs linked, such as
    // Add(0) and Add(1). The default key is the one Link writes under. The content does not own
    // the document, so this object has to outlive it.
    Tsl::CPtr<CTestContent> Content(std::int32_t key = 0) const
    {
        return Tsl::CPtr<CTestContent>(new CTestContent(Pdf(), key));
    }
};

// The children of an element as text: MCIDs as numbers, elements by type,
// "?" for anything else.
inline std::string Children(IStructureElement* element)
{
    // An element listing MCIDs 0 and 2 gives "0 2", and one without children gives an empty
    // string. Child elements are not descended into.
    std::string text;
    for (int i = 0; i < element->GetChildCount(); ++i) {
        if (i)
            text += " ";
        switch (element->GetChildKind(i)) {
        case SCK_MarkedContentId:
            text += std::to_string(element->GetMarkedContentId(i));
            break;
        case SCK_StructureElement:
            text += element->GetChild(i)->GetType().ToUtf8();
            break;
        default:
            text += "?";
        }
    }
    return text;
}

} // namespace StructureTest
