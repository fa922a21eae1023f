#include "Structure/FormDraws.h"
#include "Structure/StructureHelperInternal.h"
#include "Structure/StructureRecord.h"
#include "Structure/StructureTreeWalk.h"
#include "Typified.StructureTreeElementDictImpl.h"

namespace HighlevelContent {

const Tsl::CMessage MSG_QUILLON_STRUCTURE_PAGE_KEPT("MSG_QUILLON_STRUCTURE_PAGE_KEPT");

CStructureHelper::CStructureHelper(IContent* content) : m_document(nullptr), m_content(content)
{
    if (!content)
        TSL_INTERNAL_ERROR();
    m_document = AsPdfDocument(content->GetDocument());
    if (!m_document)
        TSL_INTERNAL_ERROR();
}

CStructureHelper::~CStructureHelper() = default;

// ---- shared lookups

int CStructureHelper::GetItemMcid(IContentItem* item)
{
    if (!item)
        TSL_INTERNAL_ERROR();
    IMarkedContentItem* entry = LinkEntry(item->GetMarkedContentItems());
    return entry ? entry->GetMCID() : -1;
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
                                                                 IContent* content, Quillon::CObjectIdSet* attached)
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
    // An element that hangs in the tree has a parent.
    if (attachedOnly)
        return IsAttached(element.Get(), attached) ? element : nullptr;
    if (!element->GetParent())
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
    Tsl::CPtr<IStructureTreeRootDict> root = GetOrCreateRootJournaled(catalog);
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
    // One view serves the steps of a running operation: the root it was
    // made over, and the MarkInfo marked, stay so until the operation ends
    // (an undo of them comes after it).
    if (m_journal && m_operationTree)
        return m_operationTree;
    Tsl::CPtr<IStructureTreeRootDict> root = GetStructTreeRoot();
    Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
    if (m_journal)
        m_operationTree = tree;
    return tree;
}

IStructureElement* CStructureHelper::GetRootElement()
{
    if (!m_rootElement) {
        Tsl::CPtr<ICatalogDict> catalog = CatalogOf(m_document);
        CheckFileIsValid(!!catalog);
        Tsl::CPtr<IStructureTreeRootDict> root = GetOrCreateRootJournaled(catalog);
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

int CStructureHelper::FindMarkedContentIdChild(IStructureElement* element, int key, int mcid)
{
    // An element of many children (one that names a form drawn by every
    // page, under each page's key) is asked through the document's index of
    // them.
    if (auto* view = dynamic_cast<CStructureElement*>(element)) {
        const std::vector<int> found = view->FindChildrenNaming(key, mcid, true);
        return found.empty() ? -1 : found.front();
    }
    for (int i = 0, count = element->GetChildCount(); i < count; ++i) {
        if (element->NamesMarkedContent(i, key, mcid))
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
        // The first child equal to the entry, found through the index of
        // the children of an element with many.
        const int at = element->FindChild(path[j].Get(), false);
        Tsl::CPtr<IStructureElement> next = at >= 0 ? element->GetChild(at) : nullptr;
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

// ---- whole-content operations

namespace {

// A view the ID pass makes of an element's dictionary, counted.
CStructureElement* MadeView(CStructureRecord* record, IStructureTreeElementDict* dictionary)
{
    if (record)
        record->CountIdPassView();
    return new CStructureElement(dictionary);
}

} // namespace

void CStructureHelper::SetElementIds(bool withIds)
{
    Tsl::CPtr<IStructureTreeRootDict> rootDictionary = ExistingRoot(m_document);
    if (!rootDictionary || m_content->GetStructParents() < 0)
        return;
    // The blocks the pass works in, kept by the document's record from one
    // content to the next.
    CStructureRecord* record = CStructureRecord::Of(rootDictionary.Get());
    std::unique_ptr<CStructureRecord::TIdPassBlocks> blocks =
        record ? record->TakeIdPassBlocks() : std::make_unique<CStructureRecord::TIdPassBlocks>();
    struct TGiveBack {
        CStructureRecord* record;
        std::unique_ptr<CStructureRecord::TIdPassBlocks>& blocks;
        ~TGiveBack()
        {
            if (record)
                record->GiveBackIdPassBlocks(std::move(blocks));
        }
    } giveBack{record, blocks};
    Guarded([&] {
        // The elements that hang in the tree, found before anything changes
        // (an element under a loop of P entries hangs in none), with those
        // found on the way; and the ancestors given their IDs.
        Quillon::CObjectIdSet& attached = blocks->attached;
        Quillon::CObjectIdSet& climbed = blocks->climbed;
        // Each with the first step of its climb, whose parent and K serve
        // the ID's bookkeeping while P still names that parent.
        using TFound = CStructureRecord::TIdPassElement;
        std::vector<TFound>& elements = blocks->elements;
        const int size = m_content->GetSize();
        elements.reserve(static_cast<std::size_t>(size));
        CStructureElement::TParentStep last;
        // The parent tree's array of each key once for the pass; the key of
        // the item before is mostly the next one's.
        Tsl::CPtr<CParentTree> tree(new CParentTree(rootDictionary.Get()));
        std::unordered_map<int, Tsl::CPtr<IStructureElementCollection>> keys;
        int lastKey = -1;
        IStructureElementCollection* lastEntries = nullptr;
        for (int i = 0; i < size; ++i) {
            IContentItem* item = m_content->GetAt(i);
            if (item->GetParent() != m_content) {
                if (Tsl::CPtr<IStructureElement> element = LookupItemElement(item, true, nullptr, &attached))
                    elements.push_back({nullptr, nullptr, element, {}});
                continue;
            }
            const int mcid = GetItemMcid(item);
            const int key = GetItemKey(item, m_content);
            if (mcid < 0 || key < 0)
                continue;
            if (key != lastKey || !lastEntries) {
                auto found = keys.find(key);
                if (found == keys.end())
                    found = keys.emplace(key, tree->FindEntries(key)).first;
                lastKey = key;
                lastEntries = found->second.Get();
            }
            IStructureElementCollection* entries = lastEntries;
            Tsl::CPtr<IStructureTreeElementDict> entry =
                entries && mcid < entries->GetCount() ? entries->GetAt(mcid) : nullptr;
            if (!entry)
                continue;
            // The element's dictionary and typed item, no view made of it.
            // Siblings name one parent: the step of the one before gives it.
            auto* typed = Tsl::ExactCast<CStructureTreeElementDictImpl>(entry.Get());
            CTypifiedItem* itemOf =
                typed ? static_cast<CTypifiedItem*>(typed) : Tsl::CheckedCast<CTypifiedItem>(entry.Get());
            TFound at{entry, itemOf, nullptr, {}};
            if (!IsAttached(*entry, *itemOf, &attached, &at.step, &last))
                continue;
            if (at.step.parent)
                last = at.step;
            elements.push_back(std::move(at));
        }
        Tsl::CPtr<IStructureElement> root(new CStructureElementRoot(rootDictionary.Get()));
        root->UpdateChildrenParents();
        for (TFound& found : elements) {
            // An element of this content's items is asked through its
            // dictionary; a view is made only where the step no longer
            // holds.
            if (found.item) {
                CStructureElement::TIdPassAnswers answers;
                if (!CStructureElement::SetHasIdInPass(*found.dictionary, *found.item, withIds, found.step, answers)) {
                    auto* view = MadeView(record, found.dictionary.Get());
                    found.element = view;
                    answers = view->SetHasIdInPass(withIds, found.step);
                }
                // One without element children has no P to set.
                if (answers.parentOfElements) {
                    if (!found.element)
                        found.element = MadeView(record, found.dictionary.Get());
                    found.element->UpdateChildrenParents();
                }
                GiveAncestorsIds(found.dictionary.Get(), found.step.own.Get(), answers.parentId, withIds, climbed);
                continue;
            }
            const Tsl::CPtr<IStructureElement>& element = found.element;
            CStructureElement::TIdPassAnswers answers;
            auto* view = dynamic_cast<CStructureElement*>(element.Get());
            if (view)
                answers = view->SetHasIdInPass(withIds, found.step);
            else
                element->SetHasId(withIds);
            // An element that hangs in the tree has no loop above it: one
            // without element children has no P to set.
            bool parentOfElements = answers.parentOfElements;
            for (int k = 0, count = view ? 0 : element->GetChildCount(); k < count && !parentOfElements; ++k)
                parentOfElements = element->GetChildKind(k) == SCK_StructureElement;
            if (parentOfElements)
                element->UpdateChildrenParents();
            if (view) {
                GiveAncestorsIds(view->GetDictionary(), nullptr, answers.parentId, withIds, climbed);
                continue;
            }
            // A parent climbed before: its ancestors have their IDs too.
            std::set<std::int64_t> visited;
            for (Tsl::CPtr<IStructureElement> p = element->GetParent(); p && !p->IsRoot(); p = p->GetParent()) {
                const std::int64_t id = IdentityOf(DictionaryOf(p.Get()));
                if (!visited.insert(id).second || !climbed.Add(id))
                    break;
                if (p->HasId() != withIds)
                    p->SetHasId(withIds);
            }
        }
    });
}

void CStructureHelper::GiveAncestorsIds(IStructureTreeElementDict* dictionary, const CPdfValue* own,
                                        std::int64_t parentId, bool withIds, Quillon::CObjectIdSet& climbed)
{
    // A parent climbed before: its ancestors have their IDs too.
    if (parentId >= 0 && climbed.Contains(parentId))
        return;
    // Ancestors that have their IDs as asked already change nothing: they
    // are only noted as climbed.
    if (own && own->GetType() == PdfValueDictionary) {
        std::vector<std::int64_t> ids;
        if (ReadAncestorsWithIds(Tsl::CheckedCast<CTypifiedItem>(dictionary)->GetDocument(), *own->AsDictionary(),
                                 withIds, climbed, ids)) {
            for (const std::int64_t id : ids)
                climbed.Add(id);
            return;
        }
    }
    Tsl::CPtr<IStructureTreeElementDict> p = CStructureElement::ParentDictionary(dictionary);
    if (parentId < 0 && p && climbed.Contains(IdentityOf(p.Get())))
        return;
    // Above an ancestor met before, every element was given its ID
    // already. The climb goes over the dictionaries, ending where GetParent
    // would give the root.
    std::set<std::int64_t> visited;
    for (; p && !CStructureElement::IsTopOfTree(p.Get()); p = CStructureElement::ParentDictionary(p.Get())) {
        const std::int64_t id = IdentityOf(p.Get());
        if (!visited.insert(id).second || !climbed.Add(id))
            break;
        Tsl::CPtr<IStructureElement> ancestor(MadeView(CStructureRecord::Of(p.Get()), p.Get()));
        if (ancestor->HasId() != withIds)
            ancestor->SetHasId(withIds);
    }
}

void CStructureHelper::SetElementsPage(const Tsl::CPtr<IPageObject>& page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    // A document without structure has no element to name the page.
    Tsl::CPtr<IStructureTreeRootDict> root = ExistingRoot(m_document);
    if (!root)
        return;
    const std::int64_t written = page->GetUniqueId();
    std::shared_ptr<const CFormDraws> draws;
    bool warned = false;
    // The parent tree's array of each key once for the pass, and the
    // elements found to hang in the tree: nothing here changes the parent
    // tree, a parent or children.
    Tsl::CPtr<CParentTree> tree(new CParentTree(root.Get()));
    struct TKeyEntries {
        Tsl::CPtr<IStructureElementCollection> entries;
        Tsl::CPtr<CPdfValue> stored;
    };
    std::unordered_map<int, TKeyEntries> keys;
    int lastKey = -1;
    const TKeyEntries* lastEntries = nullptr;
    Quillon::CObjectIdSet attached;
    CEntryPageReader reader;
    CTypifiedItem& pageItem = *Tsl::CheckedCast<CTypifiedItem>(page.Get());
    const Tsl::CPtr<CPdfValue> pageReference = pageItem.GetPdfValue();
    for (int i = 0, size = m_content->GetSize(); i < size; ++i) {
        IContentItem* item = m_content->GetAt(i);
        const int mcid = GetItemMcid(item);
        const int key = GetItemKey(item, m_content);
        if (mcid < 0 || key < 0)
            continue;
        // The key of the item before is mostly the next one's.
        if (key != lastKey || !lastEntries) {
            auto found = keys.find(key);
            if (found == keys.end()) {
                TKeyEntries read{tree->FindEntries(key), nullptr};
                read.stored = StoredArray(read.entries.Get());
                found = keys.emplace(key, std::move(read)).first;
            }
            lastKey = key;
            lastEntries = &found->second;
        }
        const TKeyEntries& entries = *lastEntries;
        // An element whose Pg names the page already keeps it, as setting
        // it would.
        if (!entries.entries || mcid >= entries.entries->GetCount() ||
            reader.EntryNamesPage(entries.stored.Get(), mcid, pageReference.Get(), pageItem.GetDocument()))
            continue;
        Tsl::CPtr<IStructureTreeElementDict> entry = entries.entries->GetAt(mcid);
        if (!entry)
            continue;
        Tsl::CPtr<IStructureElement> element(new CStructureElement(entry.Get()));
        if (!IsAttached(element.Get(), &attached))
            continue;
        // A reference that names its own page or stream does not go by the
        // element's Pg, which stays for the element's other children (an
        // element may list marked content of several pages so).
        const int k = FindMarkedContentIdChild(element.Get(), key, mcid);
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = k == -1 ? nullptr : entry->GetK();
        if (Tsl::CPtr<IMarkedContentReferenceDict> reference =
                kids && kids->GetElementKind(k) == 2 ? kids->GetMCRAt(k) : nullptr;
            reference && (reference->HasPg() || reference->HasStm()))
            continue;
        // Pages that share the key draw its entries each: an element whose
        // page is another of them stays with it.
        IStructureTreeElementDict* dictionary = DictionaryOf(element.Get());
        Tsl::CPtr<IPageObject> named = dictionary && dictionary->HasPg() ? dictionary->GetPg() : nullptr;
        if (named && named->GetUniqueId() != written && key >= 0) {
            if (!draws)
                draws = CFormDraws::Of(*m_document);
            if (draws->PageDrawsKey(named->GetUniqueId(), key)) {
                if (!warned)
                    m_document->GetDocument()->Warning(MSG_QUILLON_STRUCTURE_PAGE_KEPT, ERR_QUILLON_INVALID_FILE);
                warned = true;
                continue;
            }
        }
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
        JournalItemStack(item);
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
            RemoveChildJournaled(parent, index, element.Get());
        }
    });
}

} // namespace HighlevelContent
