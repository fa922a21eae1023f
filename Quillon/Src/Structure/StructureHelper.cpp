#include "Structure/StructureHelper.h"

#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Quillon/HighlevelContent.h"
#include "Quillon/HighlevelTextRuns.h"
#include "Structure/ParentTree.h"
#include "Structure/StructureElement.h"
#include "Typified.CatalogDict.h"
#include "Typified.Enumerations.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.MarkInformationDict.h"
#include "Typified.PageObject.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified/TypifiedItem.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <algorithm>
#include <set>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;

namespace {

using TPath = Tsl::CArray<Tsl::CPtr<IStructureElement>>;

const Tsl::CString& ActualTextKey()
{
    static const Tsl::CString key("ActualText");
    return key;
}

const Tsl::CString& SpanTag()
{
    static const Tsl::CString tag("Span");
    return tag;
}

constexpr int SpanType = 31;

IPdfDocument* AsPdfDocument(CPdfDocument* document)
{
    return document;
}

Tsl::CPtr<ICatalogDict> CatalogOf(IPdfDocument* document)
{
    IFileTrailerDict* trailer = document ? document->GetTrailer() : nullptr;
    return trailer ? trailer->GetRoot() : nullptr;
}

// The catalog's structure tree root, never created here.
Tsl::CPtr<IStructureTreeRootDict> ExistingRoot(IPdfDocument* document)
{
    Tsl::CPtr<ICatalogDict> catalog = CatalogOf(document);
    return catalog ? catalog->GetStructTreeRoot() : nullptr;
}

std::int64_t IdentityOf(ITypifiedItem* item)
{
    return Tsl::CheckedCast<CTypifiedItem>(item)->GetUniqueId();
}

// The dictionary of a view, null for the root.
IStructureTreeElementDict* DictionaryOf(IStructureElement* element)
{
    auto* view = dynamic_cast<CStructureElement*>(element);
    return view ? view->GetDictionary() : nullptr;
}

// An entry that SetActualText added: a Span whose properties carry
// ActualText and no MCID.
bool IsActualTextEntry(IMarkedContentItem* entry)
{
    if (!entry || entry->GetTag() != SpanTag() || entry->GetMCID() != -1)
        return false;
    Tsl::CPtr<IPdfValue> properties = entry->GetProperties();
    auto* dictionary = dynamic_cast<IPdfDict*>(properties.Get());
    return dictionary && properties->GetType() == PdfValueDictionary && dictionary->GetValue(ActualTextKey());
}

// The index of the entry that carries the item's link: the innermost one,
// or the one below an ActualText entry of this helper; -1 for none.
int LinkEntryIndex(IMarkedContentItems* stack)
{
    if (!stack || stack->IsEmpty())
        return -1;
    const int last = stack->GetSize() - 1;
    if (last > 0 && IsActualTextEntry(stack->GetAt(last)))
        return last - 1;
    return last;
}

Tsl::CPtr<IMarkedContentItem> NewEntry()
{
    Tsl::CPtr<IMarkedContentItem> entry = Tsl::CreateObject<IMarkedContentItem>(MarkedContentItemClassName);
    if (!entry)
        TSL_INTERNAL_ERROR();
    entry->SetTag(SpanTag());
    return entry;
}

Tsl::CPtr<IMarkedContentItems> NewStack()
{
    Tsl::CPtr<IMarkedContentItems> stack = Tsl::CreateObject<IMarkedContentItems>(MarkedContentItemsClassName);
    if (!stack)
        TSL_INTERNAL_ERROR();
    return stack;
}

IContentItemUndoSupport* UndoSupportOf(IContentItem* item)
{
    auto* support = dynamic_cast<IContentItemUndoSupport*>(item);
    if (!support)
        TSL_INTERNAL_ERROR();
    return support;
}

// Whether the element hangs in the tree: each element up to the root is
// listed by its parent. A loop of P entries is not.
bool IsAttached(IStructureElement* element)
{
    std::set<std::int64_t> visited;
    Tsl::CPtr<IStructureElement> at(element);
    while (!at->IsRoot()) {
        if (!visited.insert(IdentityOf(DictionaryOf(at.Get()))).second)
            return false;
        Tsl::CPtr<IStructureElement> parent = at->GetParent();
        if (!parent || at->GetIndexInParent() == -1)
            return false;
        at = parent;
    }
    return true;
}

void DisposeCheck(const std::function<void()>& step)
{
    try {
        step();
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
    }
}

} // namespace

// ---- the object and its journal

CStructureHelper::CStructureHelper(IContent* content) : m_document(nullptr), m_content(content)
{
    if (!content)
        TSL_INTERNAL_ERROR();
    m_document = AsPdfDocument(content->GetDocument());
    if (!m_document)
        TSL_INTERNAL_ERROR();
}

CStructureHelper::~CStructureHelper() = default;

template <class F> void CStructureHelper::Guarded(F&& operation)
{
    if (m_journal) {
        operation();
        return;
    }
    std::vector<std::function<void()>> journal;
    m_journal = &journal;
    try {
        operation();
    } catch (Tsl::CCheckException*) {
        m_journal = nullptr;
        for (auto undo = journal.rbegin(); undo != journal.rend(); ++undo)
            DisposeCheck(*undo);
        throw;
    } catch (...) {
        m_journal = nullptr;
        throw;
    }
    m_journal = nullptr;
}

void CStructureHelper::RemoveChildJournalled(const Tsl::CPtr<IStructureElement>& parent, int index,
                                             IStructureElement* element)
{
    Tsl::CPtr<IStructureTreeElementDict> child(DictionaryOf(element));
    parent->RemoveChild(index);
    Journal([parent, index, child] {
        if (IStructureTreeElementDict* above = DictionaryOf(parent.Get()))
            above->GetK()->InsertStructElemAt(index, child.Get());
        else
            Tsl::CheckedCast<CStructureElementRoot>(parent.Get())->GetDictionary()->InsertK(index, child.Get());
    });
}

void CStructureHelper::Journal(std::function<void()> undo)
{
    if (m_journal)
        m_journal->push_back(std::move(undo));
}

void CStructureHelper::SetContentKey(int key)
{
    const int old = m_content->GetStructParents();
    m_content->SetStructParents(key);
    IContent* content = m_content;
    Journal([content, old] { content->SetStructParents(old); });
}

void CStructureHelper::SetItemStack(IContentItem* item, IMarkedContentItems* stack)
{
    IMarkedContentItems* old = item->GetMarkedContentItems();
    Tsl::CPtr<IMarkedContentItems> saved = old ? old->Clone() : nullptr;
    Tsl::CPtr<IContentItem> held(item);
    Journal([held, saved] { held->SetMarkedContentItems(saved ? saved.Get() : NewStack().Get()); });
    item->SetMarkedContentItems(stack);
}

void CStructureHelper::SetItemMcidJournaled(IContentItem* item, int mcid)
{
    IMarkedContentItems* old = item->GetMarkedContentItems();
    Tsl::CPtr<IMarkedContentItems> saved = old ? old->Clone() : nullptr;
    Tsl::CPtr<IContentItem> held(item);
    Journal([held, saved] { held->SetMarkedContentItems(saved ? saved.Get() : NewStack().Get()); });
    SetItemMcid(item, mcid);
}

void CStructureHelper::LinkItemJournaled(IContentItem* item, int mcid)
{
    SetItemMcidJournaled(item, mcid);
    item->GetMarkedContentItems()->SetFormStructParents(-1);
}

void CStructureHelper::InsertMcidChild(IStructureElement* element, int index, int mcid)
{
    element->InsertMarkedContentId(index, mcid);
    Tsl::CPtr<IStructureElement> held(element);
    Journal([held, index] { held->RemoveChild(index); });
}

void CStructureHelper::RemoveChildAt(IStructureElement* element, int index)
{
    // Only MCID children are removed this way: their undo is their value.
    const int mcid = element->GetMarkedContentId(index);
    element->RemoveChild(index);
    Tsl::CPtr<IStructureElement> held(element);
    Journal([held, index, mcid] { held->InsertMarkedContentId(index, mcid); });
}

void CStructureHelper::SetParentTreeEntry(int key, int mcid, IStructureElement* element)
{
    IStructureTreeElementDict* dictionary = DictionaryOf(element);
    if (!dictionary)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CParentTree> tree = CreateParentTree();
    Tsl::CPtr<IStructureTreeElementDict> old = mcid < tree->GetEntryCount(key) ? tree->GetEntry(key, mcid) : nullptr;
    tree->SetEntry(key, mcid, dictionary);
    Journal([tree, key, mcid, old] {
        if (old)
            tree->SetEntry(key, mcid, old.Get());
        else
            tree->ClearEntry(key, mcid);
    });
}

void CStructureHelper::ClearParentTreeEntry(int key, int mcid)
{
    Tsl::CPtr<CParentTree> tree = CreateParentTree();
    Tsl::CPtr<IStructureTreeElementDict> old = tree->GetEntry(key, mcid);
    tree->ClearEntry(key, mcid);
    Journal([tree, key, mcid, old] {
        if (old)
            tree->SetEntry(key, mcid, old.Get());
    });
}

void CStructureHelper::Detach(IStructureElement* element)
{
    // Up the tree, one element at a time, each parent left without children
    // in turn; the root stays.
    Tsl::CPtr<IStructureElement> at(element);
    while (at && !at->IsRoot()) {
        Tsl::CPtr<IStructureElement> parent = at->GetParent();
        const int index = at->GetIndexInParent();
        if (!parent || index == -1)
            return;
        RemoveChildJournalled(parent, index, at.Get());
        if (parent->GetChildCount() != 0)
            return;
        at = parent;
    }
}

int CStructureHelper::NextMcid(int key)
{
    // Past the key's entries and past every MCID the content's items carry,
    // so that no two sequences of one stream share an MCID.
    int next = CreateParentTree()->GetEntryCount(key);
    for (int i = 0, size = m_content->GetSize(); i < size; ++i)
        next = std::max(next, GetItemMcid(m_content->GetAt(i)) + 1);
    CheckFileIsValid(next <= CParentTree::MaxMcid);
    return next;
}

// ---- shared lookups

int CStructureHelper::GetItemMcid(IContentItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    IMarkedContentItems* stack = item->GetMarkedContentItems();
    const int index = LinkEntryIndex(stack);
    return index < 0 ? -1 : stack->GetAt(index)->GetMCID();
}

void CStructureHelper::SetItemMcid(IContentItem* item, int mcid)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (mcid < 0)
        TSL_INTERNAL_ERROR();
    IMarkedContentItems* stack = item->GetMarkedContentItems();
    if (!stack || stack->IsEmpty()) {
        Tsl::CPtr<IMarkedContentItems> fresh = NewStack();
        if (stack)
            fresh->SetFormStructParents(stack->GetFormStructParents());
        fresh->Add(NewEntry());
        item->SetMarkedContentItems(fresh.Get());
        stack = item->GetMarkedContentItems();
    } else if (stack->GetSize() == 1 && IsActualTextEntry(stack->GetAt(0))) {
        // The link goes outside the ActualText sequence.
        stack->InsertAt(NewEntry(), 0);
    }
    CheckFileIsValid(stack && !stack->IsEmpty());
    stack->GetAt(LinkEntryIndex(stack))->SetMCID(mcid);
}

void CStructureHelper::ResetItemMarkedContent(IContentItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IMarkedContentItems> fresh = NewStack();
    if (IMarkedContentItems* old = item->GetMarkedContentItems())
        fresh->SetFormStructParents(old->GetFormStructParents());
    item->SetMarkedContentItems(fresh.Get());
}

Tsl::CPtr<CParentTree> CStructureHelper::CreateItemParentTree(IContentItem* item, IContent* content)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (!content)
        content = item->GetParent();
    if (!content)
        return nullptr;
    Tsl::CPtr<IStructureTreeRootDict> root = ExistingRoot(AsPdfDocument(content->GetDocument()));
    if (!root)
        return nullptr;
    return Tsl::CPtr<CParentTree>(new CParentTree(root.Get()));
}

int CStructureHelper::GetItemKey(IContentItem* item, IContent* content)
{
    if (IMarkedContentItems* stack = item->GetMarkedContentItems()) {
        if (stack->GetFormStructParents() >= 0)
            return stack->GetFormStructParents();
    }
    if (!content)
        content = item->GetParent();
    return content ? content->GetStructParents() : -1;
}

Tsl::CPtr<IStructureElement> CStructureHelper::LookupItemElement(IContentItem* item, bool attachedOnly,
                                                                 IContent* content)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (!content)
        content = item->GetParent();
    if (!content)
        return nullptr;
    const int mcid = GetItemMcid(item);
    const int key = GetItemKey(item, content);
    if (mcid < 0 || key < 0)
        return nullptr;
    Tsl::CPtr<CParentTree> tree = CreateItemParentTree(item, content);
    if (!tree)
        return nullptr;
    Tsl::CPtr<IStructureTreeElementDict> entry = tree->GetEntry(key, mcid);
    if (!entry)
        return nullptr;
    Tsl::CPtr<IStructureElement> element(new CStructureElement(entry.Get()));
    if (!element->GetParent())
        return nullptr;
    if (attachedOnly && !IsAttached(element.Get()))
        return nullptr;
    return element;
}

Tsl::CPtr<IStructureElement> CStructureHelper::FindItemElement(IContentItem* item)
{
    return LookupItemElement(item, true);
}

Tsl::CPtr<IStructureTreeRootDict> CStructureHelper::GetStructTreeRoot()
{
    Tsl::CPtr<ICatalogDict> catalog = CatalogOf(m_document);
    CheckFileIsValid(!!catalog);
    if (!catalog->HasStructTreeRoot()) {
        Journal([this, catalog] {
            catalog->RemoveStructTreeRoot();
            m_rootElement = nullptr;
        });
    }
    Tsl::CPtr<IStructureTreeRootDict> root = catalog->GetOrCreateStructTreeRoot(true);
    const bool hadMarkInfo = catalog->HasMarkInfo();
    Tsl::CPtr<IMarkInformationDict> markInfo = catalog->GetOrCreateMarkInfo(false);
    CheckFileIsValid(!!root && !!markInfo);
    if (!hadMarkInfo) {
        Journal([catalog] { catalog->RemoveMarkInfo(); });
    } else if (!markInfo->GetMarked()) {
        const bool had = markInfo->HasMarked();
        Journal([markInfo, had] {
            if (had)
                markInfo->SetMarked(false);
            else
                markInfo->RemoveMarked();
        });
    }
    if (!hadMarkInfo || !markInfo->GetMarked())
        markInfo->SetMarked(true);
    return root;
}

Tsl::CPtr<CParentTree> CStructureHelper::CreateParentTree()
{
    Tsl::CPtr<IStructureTreeRootDict> root = GetStructTreeRoot();
    return Tsl::CPtr<CParentTree>(new CParentTree(root.Get()));
}

IStructureElement* CStructureHelper::GetRootElement()
{
    if (!m_rootElement) {
        Tsl::CPtr<ICatalogDict> catalog = CatalogOf(m_document);
        CheckFileIsValid(!!catalog);
        if (!catalog->HasStructTreeRoot()) {
            Journal([this, catalog] {
                catalog->RemoveStructTreeRoot();
                m_rootElement = nullptr;
            });
        }
        Tsl::CPtr<IStructureTreeRootDict> root = catalog->GetOrCreateStructTreeRoot(true);
        CheckFileIsValid(!!root);
        m_rootElement = new CStructureElementRoot(root.Get());
    }
    return m_rootElement.Get();
}

int CStructureHelper::GetOrAssignStructParents()
{
    int key = m_content->GetStructParents();
    if (key == -1) {
        Tsl::CPtr<CParentTree> tree = CreateParentTree();
        Tsl::CPtr<IStructureTreeRootDict> root = GetStructTreeRoot();
        const bool hadNext = root->HasParentTreeNextKey();
        const std::int64_t oldNext = root->GetParentTreeNextKey();
        key = tree->AllocateKey();
        Journal([root, hadNext, oldNext] {
            if (hadNext)
                root->SetParentTreeNextKey(oldNext);
            else
                root->RemoveParentTreeNextKey();
        });
        SetContentKey(key);
    }
    CheckFileIsValid(key >= 0);
    return key;
}

Tsl::CPtr<IStructureElement> CStructureHelper::FindPrecedingElement(int key)
{
    if (key < -1)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CParentTree> tree = CreateParentTree();
    // Down through the keys the tree holds, never one number at a time:
    // a key of 2^31-1 costs as much as any other.
    while (key >= 0) {
        if (const int n = tree->GetEntryCount(key); n > 0) {
            Tsl::CPtr<IStructureTreeElementDict> entry = tree->GetEntry(key, n - 1);
            if (!entry)
                return nullptr;
            Tsl::CPtr<IStructureElement> element(new CStructureElement(entry.Get()));
            return IsAttached(element.Get()) ? element : nullptr;
        }
        key = tree->GetPrecedingKey(key);
    }
    return Tsl::CPtr<IStructureElement>(GetRootElement());
}

std::pair<Tsl::CPtr<IStructureElement>, bool> CStructureHelper::FindInsertionParent(int index)
{
    Tsl::CPtr<IStructureElement> anchor;
    bool before = false;
    if (m_content->GetSize() == 0) {
        anchor = FindPrecedingElement(GetOrAssignStructParents());
    } else if (index == 0) {
        anchor = FindItemElement(m_content->GetAt(0));
        before = true;
    } else {
        anchor = FindItemElement(m_content->GetAt(index - 1));
    }
    if (!anchor)
        anchor = GetRootElement();
    return {anchor, before};
}

int CStructureHelper::FindMarkedContentIdChild(IStructureElement* element, int mcid)
{
    for (int i = 0, count = element->GetChildCount(); i < count; ++i) {
        if (element->GetChildKind(i) == SCK_MarkedContentId && element->GetMarkedContentId(i) == mcid)
            return i;
    }
    return -1;
}

bool CStructureHelper::IsOnlyHolderOfMcid(int index)
{
    IContentItem* item = m_content->GetAt(index);
    const int mcid = GetItemMcid(item);
    if (mcid == -1)
        return false;
    // A neighbour shares the link only under the same key: a form's MCIDs
    // are numbered apart from the page's.
    const int key = GetItemKey(item);
    const auto holds = [&](int at) {
        IContentItem* other = m_content->GetAt(at);
        return GetItemMcid(other) == mcid && GetItemKey(other) == key;
    };
    if (index > 0 && holds(index - 1))
        return false;
    if (index < m_content->GetSize() - 1 && holds(index + 1))
        return false;
    return true;
}

std::pair<bool, Tsl::CPtr<IStructureElement>> CStructureHelper::FollowPath(IStructureElement* start, const TPath& path)
{
    if (!start)
        TSL_INTERNAL_ERROR();
    if (path.IsEmpty())
        TSL_INTERNAL_ERROR();
    if (!start->IsEqual(path[0].Get()))
        return {false, nullptr};
    Tsl::CPtr<IStructureElement> element(start);
    for (std::size_t j = 1; j < path.GetSize(); ++j) {
        Tsl::CPtr<IStructureElement> next;
        for (int i = 0, count = element->GetChildCount(); i < count && !next; ++i) {
            if (element->GetChildKind(i) != SCK_StructureElement)
                continue;
            if (Tsl::CPtr<IStructureElement> child = element->GetChild(i); child && child->IsEqual(path[j].Get()))
                next = child;
        }
        if (!next)
            return {false, element};
        element = next;
    }
    return {true, element};
}

int CStructureHelper::GetCommonDepth(const TPath& a, const TPath& b)
{
    const std::size_t n = std::min(a.GetSize(), b.GetSize());
    int depth = -1;
    for (std::size_t i = 0; i < n; ++i) {
        if (!a[i]->IsEqual(b[i].Get()))
            break;
        depth = static_cast<int>(i);
    }
    return depth;
}

int CStructureHelper::GetGraftIndex(const TPath& path, int depth, bool before)
{
    if (depth >= 0 && static_cast<std::size_t>(depth) + 1 < path.GetSize()) {
        const int k = path[static_cast<std::size_t>(depth) + 1]->GetIndexInParent();
        if (k != -1)
            return before ? k : k + 1;
    }
    return 0;
}

Tsl::CPtr<IStructureElement> CStructureHelper::GraftElement(IStructureElement* source, IStructureElement* anchor,
                                                            bool before)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    if (source->IsRoot())
        TSL_INTERNAL_ERROR();
    if (!anchor)
        TSL_INTERNAL_ERROR();
    TPath sourcePath;
    source->GetPathFromRoot(sourcePath);
    if (sourcePath.GetSize() < 2)
        TSL_INTERNAL_ERROR();
    IStructureElement* root = GetRootElement();
    auto [found, deepest] = FollowPath(root, sourcePath);
    if (found)
        return deepest;
    Tsl::CPtr<IStructureElement> anchorAt(anchor);
    if (anchorAt->IsRoot())
        anchorAt = deepest;
    TPath anchorPath;
    anchorAt->GetPathFromRoot(anchorPath);
    CheckFileIsValid(!anchorPath.IsEmpty());
    CheckFileIsValid(FollowPath(root, anchorPath).first);
    bool holdsDeepest = false;
    for (std::size_t i = 0; i < anchorPath.GetSize(); ++i) {
        if (anchorPath[i]->GetDocument() != m_document)
            TSL_INTERNAL_ERROR();
        holdsDeepest = holdsDeepest || anchorPath[i]->IsEqual(deepest.Get());
    }
    if (!holdsDeepest) {
        anchorAt = deepest;
        anchorPath.RemoveAll();
        anchorAt->GetPathFromRoot(anchorPath);
    }
    const int depth = GetCommonDepth(anchorPath, sourcePath);
    CheckFileIsValid(depth >= 0 && static_cast<std::size_t>(depth) + 1 < sourcePath.GetSize());
    const int index = GetGraftIndex(anchorPath, depth, before);
    Tsl::CPtr<IStructureElement> parent = anchorPath[static_cast<std::size_t>(depth)];
    // Every check is made: from here on the tree grows.
    parent->InsertChild(index, sourcePath[static_cast<std::size_t>(depth) + 1].Get());
    Tsl::CPtr<IStructureElement> current = parent->GetChild(index);
    CheckFileIsValid(!!current);
    Tsl::CPtr<IStructureTreeElementDict> top(DictionaryOf(current.Get()));
    Journal([parent, index] { parent->RemoveChild(index); });
    current->RemoveAllChildren();
    if (current->GetDocument() != m_document)
        TSL_INTERNAL_ERROR();
    for (std::size_t k = static_cast<std::size_t>(depth) + 2; k < sourcePath.GetSize(); ++k) {
        current->InsertChild(0, sourcePath[k].Get());
        current = current->GetChild(0);
        CheckFileIsValid(!!current);
        current->RemoveAllChildren();
        if (current->GetDocument() != m_document)
            TSL_INTERNAL_ERROR();
    }
    return current;
}

// ---- edit bookkeeping

Tsl::CPtr<IStructureElement> CStructureHelper::OwnElementFor(IStructureElement* element, int key)
{
    // An element whose MCIDs belong to another content stream keeps them:
    // plain MCIDs of one element name marked content of one stream. The
    // item gets a sibling of the same type and ActualText instead.
    Tsl::CPtr<CParentTree> tree = CreateParentTree();
    const std::int64_t self = IdentityOf(DictionaryOf(element));
    bool foreign = false;
    for (int i = 0, count = element->GetChildCount(); i < count && !foreign; ++i) {
        if (element->GetChildKind(i) != SCK_MarkedContentId)
            continue;
        const int mcid = element->GetMarkedContentId(i);
        Tsl::CPtr<IStructureTreeElementDict> owner = mcid >= 0 ? tree->GetEntry(key, mcid) : nullptr;
        foreign = !owner || IdentityOf(owner.Get()) != self;
    }
    if (!foreign)
        return Tsl::CPtr<IStructureElement>(element);
    Tsl::CPtr<IStructureElement> parent = element->GetParent();
    const int index = element->GetIndexInParent();
    CheckFileIsValid(parent && index != -1);
    Tsl::CPtr<IStructureElement> sibling = parent->InsertNewChild(index + 1);
    Journal([parent, index] { parent->RemoveChild(index + 1); });
    IStructureTreeElementDict* original = DictionaryOf(element);
    IStructureTreeElementDict* copy = DictionaryOf(sibling.Get());
    if (const TStructureTreeElementDictS type = original->GetS(); type >= 0)
        copy->SetS(type);
    if (original->HasActualText())
        copy->SetActualText(original->GetActualText());
    // The page of the other stream is not this one's; the content sets it.
    copy->RemovePg();
    sibling->SetHasId(true);
    return sibling;
}

void CStructureHelper::InsertLinked(IContentItem* item, int index, Tsl::CPtr<IStructureElement> source)
{
    // The source's chain is checked for loops before anything changes.
    TPath sourcePath;
    source->GetPathFromRoot(sourcePath);
    source->UpdateChildrenParents();
    const int key = GetOrAssignStructParents();
    auto [anchor, before] = FindInsertionParent(index);
    const int mcid = NextMcid(key);
    Tsl::CPtr<IStructureElement> element = GraftElement(source.Get(), anchor.Get(), before);
    element = OwnElementFor(element.Get(), key);
    if (element->GetDocument() != m_document)
        TSL_INTERNAL_ERROR();
    SetParentTreeEntry(key, mcid, element.Get());
    InsertMcidChild(element.Get(), element->GetChildCount(), mcid);
    LinkItemJournaled(item, mcid);
}

void CStructureHelper::UnlinkFrom(IContent* content, int mcid, IStructureElement* element)
{
    // Removes a link of another content (a record restored against it).
    const int key = content->GetStructParents();
    if (!element || key < 0 || mcid < 0)
        return;
    CStructureHelper other(content);
    other.m_journal = m_journal;
    const int k = FindMarkedContentIdChild(element, mcid);
    if (k == -1)
        return;
    if (element->GetChildCount() == 1) {
        other.ClearParentTreeEntry(key, mcid);
        other.Detach(element);
    } else {
        other.RemoveChildAt(element, k);
    }
    other.m_journal = nullptr;
}

void CStructureHelper::OnInsert(IContentItem* item, int index)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (index < 0)
        TSL_INTERNAL_ERROR();
    if (index > m_content->GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        IContentItemUndoSupport* undo = UndoSupportOf(item);
        IContent* from = item->GetParent();
        // A deleted item has let go of its content; its record names it.
        if (!from && undo->HasUndoState())
            from = undo->GetUndoContent();
        if (undo->HasUndoState()) {
            if (from == m_content) {
                undo->RestoreUndoState();
                return;
            }
            // A deleted item going into another content: the record brings
            // back the link it had, which then moves here under a new MCID
            // of this content, and the old content keeps no link to it.
            const int oldMcid = GetItemMcid(item);
            undo->RestoreUndoState();
            // The item is in no content yet: its link is looked up in the
            // content it came from.
            Tsl::CPtr<IStructureElement> source = LookupItemElement(item, true, from);
            if (!source)
                return;
            if (from && AsPdfDocument(from->GetDocument()) == m_document) {
                InsertLinked(item, index, source);
                UnlinkFrom(from, oldMcid, source.Get());
                return;
            }
            InsertLinked(item, index, source);
            return;
        }
        Tsl::CPtr<IStructureElement> source = FindItemElement(item);
        if (!source)
            return;
        InsertLinked(item, index, source);
    });
}

void CStructureHelper::OnReplace(IContentItem* item, int index)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (index < 0 || index >= m_content->GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        OnInsert(item, index + 1);
        OnDelete(index);
    });
}

void CStructureHelper::OnInsertArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>& items, int index)
{
    if (items.IsEmpty())
        TSL_INTERNAL_ERROR();
    if (index < 0 || index >= m_content->GetSize())
        TSL_INTERNAL_ERROR();
    IContentItem* old = m_content->GetAt(index);
    if (!old)
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        IMarkedContentItems* stack = old->GetMarkedContentItems();
        if (!stack)
            return;
        for (std::size_t i = 0; i < items.GetSize(); ++i) {
            if (!items[i])
                TSL_INTERNAL_ERROR();
            SetItemStack(items[i].Get(), stack->Clone().Get());
        }
    });
}

void CStructureHelper::OnReplaceRange(int index, int count, const Tsl::CPtr<IContentItem>& item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    if (index < 0)
        TSL_INTERNAL_ERROR();
    if (count < 0 || index + count > m_content->GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        int rangeMcid = -1;
        for (int i = index; i < index + count; ++i) {
            const int mcid = GetItemMcid(m_content->GetAt(i));
            if (mcid == -1)
                continue;
            if (rangeMcid == -1)
                rangeMcid = mcid;
            // One item cannot carry two links: the edit goes on untracked.
            CheckFileIsValid(mcid == rangeMcid);
        }
        if (count == 0)
            return;
        if (IMarkedContentItems* stack = m_content->GetAt(index)->GetMarkedContentItems())
            SetItemStack(item.Get(), stack->Clone().Get());
    });
}

void CStructureHelper::OnDelete(int index)
{
    if (index < 0 || index >= m_content->GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        IContentItem* item = m_content->GetAt(index);
        Tsl::CPtr<IStructureElement> element = FindItemElement(item);
        if (!element)
            return;
        const int mcid = GetItemMcid(item);
        if (mcid == -1)
            TSL_INTERNAL_ERROR();
        const int k = FindMarkedContentIdChild(element.Get(), mcid);
        if (k == -1) {
            SetItemStack(item, NewStack().Get());
            return;
        }
        UndoSupportOf(item)->SaveUndoState();
        if (!IsOnlyHolderOfMcid(index))
            return;
        const int key = GetItemKey(item);
        if (key == -1)
            TSL_INTERNAL_ERROR();
        if (element->GetChildCount() == 1) {
            ClearParentTreeEntry(key, mcid);
            Detach(element.Get());
        } else {
            // The entry goes too: the parent tree never names an element for
            // an MCID that element no longer lists (an undo sets it again).
            RemoveChildAt(element.Get(), k);
            ClearParentTreeEntry(key, mcid);
        }
    });
}

// ---- undo records

bool CStructureHelper::SaveItemState(IContentItem* item, CStructureUndoRecord& record)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    bool saved = false;
    Guarded([&] {
        record.item = item;
        record.element = FindItemElement(item);
        if (!record.element)
            return;
        record.key = item->GetParent() ? GetItemKey(item) : -1;
        record.mcid = GetItemMcid(item);
        record.childIndex = FindMarkedContentIdChild(record.element.Get(), record.mcid);
        if (record.childIndex == -1 || record.key == -1) {
            ResetItemMarkedContent(item);
            return;
        }
        std::set<std::int64_t> visited;
        Tsl::CPtr<IStructureElement> at = record.element;
        while (at && !at->IsRoot()) {
            if (!visited.insert(IdentityOf(DictionaryOf(at.Get()))).second) {
                ResetItemMarkedContent(item);
                return;
            }
            at->SetHasId(true);
            const int i = at->GetIndexInParent();
            if (i == -1) {
                ResetItemMarkedContent(item);
                return;
            }
            record.branch.Add(at);
            record.branchIndexes.Add(i);
            at = at->GetParent();
        }
        if (record.branch.GetSize() != record.branchIndexes.GetSize())
            TSL_INTERNAL_ERROR();
        saved = !record.branch.IsEmpty();
    });
    if (!saved) {
        record.element = nullptr;
        record.branch.RemoveAll();
        record.branchIndexes.RemoveAll();
    }
    return saved;
}

void CStructureHelper::RestoreItemState(const CStructureUndoRecord& record)
{
    if (!record.element)
        return;
    if (record.key == -1)
        TSL_INTERNAL_ERROR();
    if (record.mcid == -1)
        TSL_INTERNAL_ERROR();
    if (record.branchIndexes.IsEmpty())
        TSL_INTERNAL_ERROR();
    if (record.branch.GetSize() != record.branchIndexes.GetSize())
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        TPath path;
        record.element->GetPathFromRoot(path);
        IStructureElement* root = GetRootElement();
        auto [found, reached] = FollowPath(root, path);
        Tsl::CPtr<CParentTree> tree = CreateParentTree();
        Tsl::CPtr<IStructureTreeElementDict> holder =
            record.mcid < tree->GetEntryCount(record.key) ? tree->GetEntry(record.key, record.mcid) : nullptr;
        if (found && !reached->IsEqual(record.element.Get()))
            TSL_INTERNAL_ERROR();
        // An entry for the MCID names another element than the one still in
        // the tree; a branch that comes back is a copy, which no entry names.
        int mcid = record.mcid;
        const bool taken = holder && (!found || IdentityOf(holder.Get()) != IdentityOf(DictionaryOf(reached.Get())));
        if (taken) {
            // Another element took the MCID meanwhile: the item gets a new
            // one, so that no two sequences of the stream share it, before
            // anything is rebuilt. An item that went into another content
            // is that content's.
            if (!record.item || (record.item->GetParent() && record.item->GetParent() != m_content))
                return;
            mcid = NextMcid(record.key);
            SetItemMcidJournaled(record.item, mcid);
            holder = nullptr;
        }
        Tsl::CPtr<IStructureElement> restored;
        if (found) {
            restored = reached;
        } else {
            // The branch is rebuilt from the top, each missing ancestor a
            // copy of the saved one at its old place (or last, when its
            // siblings have changed since).
            Tsl::CPtr<IStructureElement> current(root);
            for (std::size_t i = record.branch.GetSize(); i-- > 0;) {
                const int count = current->GetChildCount();
                const int at = std::min(record.branchIndexes[i], count);
                Tsl::CPtr<IStructureElement> child;
                if (at < count && current->GetChildKind(at) == SCK_StructureElement)
                    child = current->GetChild(at);
                if (!child || !child->IsEqual(record.branch[i].Get())) {
                    current->InsertChild(at, record.branch[i].Get());
                    Tsl::CPtr<IStructureElement> parent = current;
                    Journal([parent, at] { parent->RemoveChild(at); });
                    child = current->GetChild(at);
                    CheckFileIsValid(!!child);
                    // A copied ancestor lists only what is restored below
                    // it, never the detached originals.
                    if (i > 0)
                        child->RemoveAllChildren();
                }
                current = child;
            }
            restored = current;
        }
        // The MCID the other element took is its alone.
        if (taken) {
            const int old = FindMarkedContentIdChild(restored.Get(), record.mcid);
            if (old != -1)
                RemoveChildAt(restored.Get(), old);
        }
        if (FindMarkedContentIdChild(restored.Get(), mcid) == -1)
            InsertMcidChild(restored.Get(), std::min(record.childIndex, restored->GetChildCount()), mcid);
        if (!holder)
            SetParentTreeEntry(record.key, mcid, restored.Get());
    });
}

// ---- whole-content operations

void CStructureHelper::SetElementIds(bool withIds)
{
    Tsl::CPtr<IStructureTreeRootDict> rootDictionary = ExistingRoot(m_document);
    if (!rootDictionary || m_content->GetStructParents() < 0)
        return;
    Guarded([&] {
        std::vector<Tsl::CPtr<IStructureElement>> elements;
        for (int i = 0, size = m_content->GetSize(); i < size; ++i) {
            if (Tsl::CPtr<IStructureElement> element = FindItemElement(m_content->GetAt(i))) {
                // Loops above any element are found before anything changes.
                TPath path;
                element->GetPathFromRoot(path);
                elements.push_back(element);
            }
        }
        Tsl::CPtr<IStructureElement> root(new CStructureElementRoot(rootDictionary.Get()));
        root->UpdateChildrenParents();
        for (const Tsl::CPtr<IStructureElement>& element : elements) {
            element->SetHasId(withIds);
            element->UpdateChildrenParents();
            std::set<std::int64_t> visited;
            for (Tsl::CPtr<IStructureElement> p = element->GetParent(); p && !p->IsRoot(); p = p->GetParent()) {
                if (!visited.insert(IdentityOf(DictionaryOf(p.Get()))).second)
                    break;
                if (p->HasId() != withIds)
                    p->SetHasId(withIds);
            }
        }
    });
}

void CStructureHelper::SetElementsPage(const Tsl::CPtr<IPageObject>& page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    for (int i = 0, size = m_content->GetSize(); i < size; ++i) {
        if (Tsl::CPtr<IStructureElement> element = FindItemElement(m_content->GetAt(i)))
            element->SetPage(page);
    }
}

void CStructureHelper::SetActualText(IContentItem* item, const Tsl::CUnicodeString& text)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    Guarded([&] {
        Tsl::CPtr<CParentTree> tree = CreateParentTree();
        const int key = GetOrAssignStructParents();
        int mcid = GetItemMcid(item);
        Tsl::CPtr<IStructureElement> element;
        if (mcid != -1) {
            if (Tsl::CPtr<IStructureTreeElementDict> entry = tree->GetEntry(GetItemKey(item, m_content), mcid)) {
                element = new CStructureElement(entry.Get());
                if (!element->GetParent() || !IsAttached(element.Get()))
                    element = nullptr;
            }
        }
        if (!element) {
            IStructureElement* root = GetRootElement();
            const int at = root->GetChildCount();
            element = root->InsertNewChild(at);
            Tsl::CPtr<IStructureElement> parent(root);
            Journal([parent, at] { parent->RemoveChild(at); });
            mcid = NextMcid(key);
            element->InsertMarkedContentId(0, mcid);
            element->SetType(SpanType);
            SetParentTreeEntry(key, mcid, element.Get());
            LinkItemJournaled(item, mcid);
        }
        IStructureTreeElementDict* dictionary = DictionaryOf(element.Get());
        const bool had = dictionary->HasActualText();
        const Tsl::CUnicodeString old = dictionary->GetActualText();
        Tsl::CPtr<IStructureTreeElementDict> held(dictionary);
        Journal([held, had, old] {
            if (had)
                held->SetActualText(old);
            else
                held->RemoveActualText();
        });
        element->SetActualText(text);
        IMarkedContentItems* stack = item->GetMarkedContentItems();
        Tsl::CPtr<IMarkedContentItems> saved = stack ? stack->Clone() : nullptr;
        Tsl::CPtr<IContentItem> heldItem(item);
        Journal([heldItem, saved] { heldItem->SetMarkedContentItems(saved ? saved.Get() : NewStack().Get()); });
        AddActualTextSequence(item, text);
    });
}

void CStructureHelper::AddActualTextSequence(IContentItem* item, const Tsl::CUnicodeString& text)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    IMarkedContentItems* stack = item->GetMarkedContentItems();
    if (!stack) {
        item->SetMarkedContentItems(NewStack().Get());
        stack = item->GetMarkedContentItems();
        CheckFileIsValid(stack != nullptr);
    }
    // A second ActualText of the item replaces the first: one Span only.
    Tsl::CPtr<IMarkedContentItem> entry;
    if (!stack->IsEmpty() && IsActualTextEntry(stack->GetAt(stack->GetSize() - 1))) {
        entry = stack->GetAt(stack->GetSize() - 1);
    } else {
        entry = NewEntry();
        stack->Add(entry);
    }
    Tsl::CPtr<IPdfValue> properties = entry->GetProperties();
    auto* dictionary = dynamic_cast<IPdfDict*>(properties.Get());
    if (!dictionary || properties->GetType() != PdfValueDictionary) {
        Tsl::CPtr<IPdfDict> created = Tsl::CreateObject<IPdfDict>(u"Quillon.CPdfDictImpl");
        entry->SetProperties(created.Get());
        properties = entry->GetProperties();
        dictionary = dynamic_cast<IPdfDict*>(properties.Get());
    }
    CheckFileIsValid(dictionary && properties->GetType() == PdfValueDictionary);
    Tsl::CPtr<IPdfString> string = Tsl::CreateObject<IPdfString>(u"Quillon.CPdfStringImpl");
    if (!string)
        TSL_INTERNAL_ERROR();
    string->SetText(text);
    dictionary->SetValue(ActualTextKey(), string.Get());
}

void CStructureHelper::CheckItemElements()
{
    for (int i = 0, size = m_content->GetSize(); i < size; ++i) {
        if (Tsl::CPtr<IStructureElement> element = LookupItemElement(m_content->GetAt(i), false))
            element->CheckParentChain();
    }
}

void CStructureHelper::RemoveElements()
{
    Guarded([&] {
        for (int i = 0, size = m_content->GetSize(); i < size; ++i) {
            IContentItem* item = m_content->GetAt(i);
            Tsl::CPtr<IStructureElement> element = FindItemElement(item);
            if (!element)
                continue;
            // The link goes too: no item reaches the removed element.
            ClearParentTreeEntry(GetItemKey(item), GetItemMcid(item));
            Tsl::CPtr<IStructureElement> parent = element->GetParent();
            const int index = element->GetIndexInParent();
            if (!parent || index == -1)
                continue;
            RemoveChildJournalled(parent, index, element.Get());
        }
    });
}

Tsl::CUnicodeString CStructureHelper::DescribeItem(IContentItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    switch (item->GetType()) {
    case ContentItemKind_TextRun:
        return item->AsTextRun()->GetText() + Tsl::CUnicodeString::Format("{%d}", GetItemMcid(item));
    case ContentItemKind_Picture:
    case ContentItemKind_InlinePicture:
        return Tsl::CUnicodeString::FromAscii("picture");
    case ContentItemKind_VectorGraphics:
        return Tsl::CUnicodeString::FromAscii("path");
    case ContentItemKind_Shading:
        return Tsl::CUnicodeString::FromAscii("shading");
    default:
        return {};
    }
}

void CStructureHelper::GetStructureText(Tsl::CUnicodeString& text)
{
    // Reading only: a document without structure tree gets none from here.
    std::vector<Tsl::CUnicodeString> lines;
    Tsl::CPtr<IStructureTreeRootDict> rootDictionary = ExistingRoot(m_document);
    const Tsl::CUnicodeString lastConnector = Tsl::CUnicodeString::FromUtf8("\u2514\u2500\u2500 ");
    const Tsl::CUnicodeString midConnector = Tsl::CUnicodeString::FromUtf8("\u251c\u2500\u2500 ");
    const Tsl::CUnicodeString lastIndent = Tsl::CUnicodeString::FromAscii("    ");
    const Tsl::CUnicodeString midIndent = Tsl::CUnicodeString::FromUtf8("\u2502   ");
    if (!rootDictionary) {
        lines.push_back(lastConnector + Tsl::CUnicodeString::FromAscii("Root {Root} size=0"));
    } else {
        // Depth first with a stack of its own and a visited set: a deep tree
        // or a K loop of a damaged file ends.
        struct TStep {
            Tsl::CPtr<IStructureElement> element;
            Tsl::CUnicodeString prefix;
            bool last;
            // A line of its own (an MCID or an entry of another kind).
            bool literal = false;
        };
        std::set<std::int64_t> visited;
        std::vector<TStep> pending{{Tsl::CPtr<IStructureElement>(new CStructureElementRoot(rootDictionary.Get())),
                                    Tsl::CUnicodeString(), true}};
        while (!pending.empty()) {
            TStep step = pending.back();
            pending.pop_back();
            if (step.literal) {
                lines.push_back(step.prefix);
                continue;
            }
            const Tsl::CUnicodeString connector = step.last ? lastConnector : midConnector;
            if (!step.element) {
                lines.push_back(step.prefix + connector + Tsl::CUnicodeString::FromAscii("null"));
                continue;
            }
            IStructureElement* element = step.element.Get();
            const std::int64_t identity =
                element->IsRoot() ? IdentityOf(rootDictionary.Get()) : IdentityOf(DictionaryOf(element));
            const int count = element->GetChildCount();
            const Tsl::CUnicodeString label = element->GetType() + Tsl::CUnicodeString::FromAscii(" {") +
                                              element->GetId() + Tsl::CUnicodeString::Format("} size=%d", count);
            if (!visited.insert(identity).second) {
                lines.push_back(step.prefix + connector + label + Tsl::CUnicodeString::FromAscii(" (repeated)"));
                continue;
            }
            lines.push_back(step.prefix + connector + label);
            const Tsl::CUnicodeString childPrefix = step.prefix + (step.last ? lastIndent : midIndent);
            const Tsl::CUnicodeString contentLead = step.prefix + lastIndent + connector;
            std::vector<TStep> below;
            for (int i = 0; i < count; ++i) {
                switch (element->GetChildKind(i)) {
                case SCK_StructureElement:
                    below.push_back({element->GetChild(i), childPrefix, i == count - 1});
                    break;
                case SCK_MarkedContentId:
                    below.push_back({nullptr, contentLead + Tsl::CUnicodeString::Format("%d", element->GetMarkedContentId(i)),
                                     true, true});
                    break;
                default:
                    below.push_back({nullptr, contentLead + Tsl::CUnicodeString::FromAscii("UNSUPPORTED"), true, true});
                    break;
                }
            }
            for (auto it = below.rbegin(); it != below.rend(); ++it)
                pending.push_back(*it);
        }
    }
    lines.push_back(Tsl::CUnicodeString::FromAscii("\r\n\r\nContent text:\r\n"));
    for (int i = 0, size = m_content->GetSize(); i < size; ++i) {
        IContentItem* item = m_content->GetAt(i);
        lines.push_back(Tsl::CUnicodeString::Format("MCID = %d [", GetItemMcid(item)) + DescribeItem(item) +
                        Tsl::CUnicodeString::FromAscii("]"));
    }
    text = Tsl::CUnicodeString();
    const Tsl::CUnicodeString lineEnd = Tsl::CUnicodeString::FromAscii("\r\n");
    for (const Tsl::CUnicodeString& line : lines)
        text += line + lineEnd;
    if (rootDictionary) {
        Tsl::CPtr<CParentTree> tree(new CParentTree(rootDictionary.Get()));
        text += tree->Dump();
    }
}

} // namespace HighlevelContent
