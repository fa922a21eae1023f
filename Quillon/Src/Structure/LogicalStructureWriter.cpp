#include "Structure/LogicalStructureWriter.h"

#include "Base/QuillonMessages.h"
#include "Documents/ParentClimb.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/DocumentImpl.h"
#include "Quillon/HighlevelContent.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"
#include "Typified.CatalogDict.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.Enumerations.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.MarkInformationDict.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <limits>
#include <unordered_set>
#include <utility>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;

Tsl::CString StructureTypeName(std::int32_t type)
{
    return EnumToName<TStructureTreeElementDictS>(StructureTreeElementDictSTable,
                                                  static_cast<TStructureTreeElementDictS>(type));
}

namespace {

// Every node of the tree under the root, the root first, parents before
// their children.
std::vector<CLogicalStructureNode*> NodesOf(CLogicalStructureNode* root)
{
    std::vector<CLogicalStructureNode*> nodes;
    if (root)
        nodes.push_back(root);
    for (std::size_t i = 0; i < nodes.size(); ++i)
        for (std::int32_t c = 0; c < nodes[i]->GetChildCount(); ++c)
            nodes.push_back(nodes[i]->ChildAt(static_cast<std::size_t>(c)));
    return nodes;
}

// The page's object tells pages apart; wrappers of one page differ.
std::int64_t PageId(IPageObject* page)
{
    Tsl::CPtr<IPdfObject> object = page->GetObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    return object->GetUniqueId();
}

// The one-entry stack of a node's marked content with the MCID.
Tsl::CPtr<IMarkedContentItems> BuildMarkedContentItems(const CLogicalStructureNode& node, std::int32_t mcid)
{
    if (mcid < 0)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IMarkedContentItems> stack =
        Tsl::CreateObject<IMarkedContentItems>(Tsl::CUnicodeString(MarkedContentItemsClassName));
    Tsl::CPtr<IMarkedContentItem> entry =
        Tsl::CreateObject<IMarkedContentItem>(Tsl::CUnicodeString(MarkedContentItemClassName));
    entry->SetMCID(mcid);
    entry->SetTag(StructureTypeName(node.GetType()));
    stack->Add(entry);
    return stack;
}

Tsl::CPtr<IMarkedContentItems> EmptyMarkedContentItems()
{
    return Tsl::CreateObject<IMarkedContentItems>(Tsl::CUnicodeString(MarkedContentItemsClassName));
}

// The node's marked content with the key goes.
void ForgetKey(const std::vector<CLogicalStructureNode*>& nodes, std::int32_t key)
{
    for (CLogicalStructureNode* node : nodes) {
        std::vector<TNodeMarkedContent>& marked = node->MarkedContent();
        marked.erase(std::remove_if(marked.begin(), marked.end(),
                                    [key](const TNodeMarkedContent& m) { return m.key == key; }),
                     marked.end());
    }
}

// The nodes below the root, each with the element its own is to join.
struct TPending {
    CLogicalStructureNode* node;
    Tsl::CPtr<IStructureTreeElementDict> parent;
};

} // namespace

CLogicalStructureWriter::CLogicalStructureWriter(Quillon::IPdfDocument* document) : m_document(document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
}

IStructureTreeRootDict& CLogicalStructureWriter::Root()
{
    if (m_root)
        return *m_root;
    IFileTrailerDict* trailer = m_document->GetTrailer();
    Tsl::CPtr<ICatalogDict> catalog = trailer ? trailer->GetRoot() : nullptr;
    if (!catalog)
        Quillon::GenerateInvalidFileError();
    const std::int64_t keysInUse = KeysInUse();
    // A new tree: the old root is no longer named by the catalog (its object
    // stays until a save drops what nothing names).
    catalog->RemoveStructTreeRoot();
    Tsl::CPtr<IStructureTreeRootDict> root = catalog->GetOrCreateStructTreeRoot(true);
    if (!root)
        Quillon::GenerateInvalidFileError();
    // The keys that pages, their annotations and their forms hold stay
    // theirs: a content without one gets a key after all of them.
    if (keysInUse > 0)
        root->SetParentTreeNextKey(keysInUse);
    m_parentTree = new CParentTree(root.Get());
    m_root = std::move(root);
    return *m_root;
}

std::int64_t CLogicalStructureWriter::KeysInUse()
{
    static const Tsl::CString StructParentsKey("StructParents");
    static const Tsl::CString StructParentKey("StructParent");
    Quillon::CDocument* document = Tsl::CheckedCast<Quillon::CPdfDocument>(m_document)->GetDocument();
    std::int64_t next = 0;
    const auto hold = [&](Quillon::CPdfDictionary* dictionary, const Tsl::CString& key) {
        const Quillon::CPdfInt* value = dictionary ? dictionary->LookupInteger(key) : nullptr;
        if (value && value->GetValue() >= 0 && value->GetValue() < std::numeric_limits<std::int32_t>::max())
            next = std::max(next, value->GetValue() + 1);
    };
    const auto dictionaryOf = [&](Quillon::CPdfValue* value) {
        return value ? value->GetResolvedDictionary(document) : nullptr;
    };
    try {
        for (std::int32_t i = 0, count = m_document->GetPageCount(); i < count; ++i) {
            auto* item = dynamic_cast<CTypifiedItem*>(m_document->GetPage(i));
            Quillon::CPdfDictionary* page = item ? item->GetDictionary() : nullptr;
            if (!page)
                continue;
            hold(page, StructParentsKey);
            Quillon::CPdfValue* annots = page->GetResolvedValue(Tsl::CString("Annots"), document);
            Quillon::CPdfArray* annotations = annots ? annots->GetResolvedArray(document) : nullptr;
            for (std::int32_t a = 0; annotations && a < annotations->GetSize(); ++a)
                hold(dictionaryOf(annotations->GetAt(a)), StructParentKey);
            const Tsl::CPtr<Quillon::CPdfValue> resources =
                Quillon::CParentClimb::PageValue(*page, Tsl::CString("Resources"), document);
            Quillon::CPdfDictionary* resourceDictionary = dictionaryOf(resources.Get());
            Quillon::CPdfDictionary* xobjects =
                resourceDictionary
                    ? dictionaryOf(resourceDictionary->GetResolvedValue(Tsl::CString("XObject"), document))
                    : nullptr;
            for (std::int32_t x = 0; xobjects && x < xobjects->GetCount(); ++x)
                hold(dictionaryOf(xobjects->GetValueAt(x)), StructParentsKey);
        }
    } catch (Tsl::CCheckException* error) {
        // A damaged page holds no key that can be read.
        Tsl::CExceptionHolder holder(error);
    }
    return next;
}

CParentTree& CLogicalStructureWriter::Tree()
{
    Root();
    return *m_parentTree;
}

void CLogicalStructureWriter::RegisterPageContent(CLogicalStructureNode* root, IContent* content,
                                                  IPageObject* page)
{
    if (!content || !page)
        TSL_INTERNAL_ERROR();
    // The page and the content must be this document's.
    Quillon::CDocument* pageDocument = page->GetDocument();
    CPdfDocument* pagePdf = pageDocument ? pageDocument->GetPdfDocument() : nullptr;
    if (!pagePdf || static_cast<IPdfDocument*>(pagePdf) != m_document ||
        static_cast<IPdfDocument*>(content->GetDocument()) != m_document)
        TSL_INTERNAL_ERROR();
    // Every item is checked before anything changes.
    const std::vector<CLogicalStructureNode*> nodes = NodesOf(root);
    const std::unordered_set<const CLogicalStructureNode*> inTree(nodes.begin(), nodes.end());
    std::vector<CLogicalStructureNode*> itemNodes;
    std::int64_t runs = 0;
    CLogicalStructureNode* lastLinked = nullptr;
    const std::int32_t size = content->GetSize();
    itemNodes.reserve(static_cast<std::size_t>(std::max(size, 0)));
    for (std::int32_t i = 0; i < size; ++i) {
        IContentItem* item = content->GetAt(i);
        if (!item)
            TSL_INTERNAL_ERROR();
        ILogicalStructureNode* linked = item->GetLogicalStructureNode();
        CLogicalStructureNode* node = nullptr;
        if (linked) {
            node = dynamic_cast<CLogicalStructureNode*>(linked);
            // The root stands for the document, which holds no content; a
            // node of another tree, or one deleted from this one, is never
            // written.
            if (!node || node == root || !inTree.count(node) || StructureTypeName(node->GetType()).IsEmpty())
                TSL_INTERNAL_ERROR();
            runs += node != lastLinked ? 1 : 0;
            lastLinked = node;
        }
        itemNodes.push_back(node);
    }
    if (runs > CParentTree::MaxMcid)
        Quillon::GenerateInvalidFileError();
    const std::int64_t pageId = PageId(page);

    CParentTree& tree = Tree();
    std::int32_t key = content->GetStructParents();
    if (key < 0) {
        key = tree.AllocateKey();
        content->SetStructParents(key);
    }
    // A page or key registered before: that registration's marked content
    // goes, so that no MCID is claimed twice.
    for (auto it = m_registrations.begin(); it != m_registrations.end();) {
        if (it->key == key || it->pageId == pageId) {
            ForgetKey(nodes, it->key);
            if (it->key != key)
                tree.ResetKey(it->key);
            it = m_registrations.erase(it);
        } else {
            ++it;
        }
    }
    ForgetKey(nodes, key);
    tree.ResetKey(key);
    m_registrations.push_back({key, pageId});

    Tsl::CPtr<IPageObject> heldPage(page);
    std::int32_t mcid = -1;
    CLogicalStructureNode* previous = nullptr;
    for (std::int32_t i = 0; i < size; ++i) {
        IContentItem* item = content->GetAt(i);
        CLogicalStructureNode* node = itemNodes[static_cast<std::size_t>(i)];
        if (!node) {
            item->SetMarkedContentItems(EmptyMarkedContentItems().Get());
            continue;
        }
        if (node != previous) {
            ++mcid;
            node->MarkedContent().push_back({key, mcid, heldPage, pageId});
        }
        item->SetMarkedContentItems(BuildMarkedContentItems(*node, mcid).Get());
        previous = node;
    }
}

void CLogicalStructureWriter::Write(CLogicalStructureNode* root)
{
    if (!root)
        TSL_INTERNAL_ERROR();
    // Every node is checked before anything is made: a refused write leaves
    // the document as it was.
    const std::vector<CLogicalStructureNode*> nodes = NodesOf(root);
    for (CLogicalStructureNode* node : nodes)
        if (StructureTypeName(node->GetType()).IsEmpty())
            TSL_INTERNAL_ERROR();
    if (!root->MarkedContent().empty())
        TSL_INTERNAL_ERROR();
    IFileTrailerDict* trailer = m_document->GetTrailer();
    Tsl::CPtr<ICatalogDict> catalog = trailer ? trailer->GetRoot() : nullptr;
    if (!catalog)
        Quillon::GenerateInvalidFileError();

    IStructureTreeRootDict& structRoot = Root();
    catalog->SetStructTreeRoot(&structRoot);
    Tsl::CPtr<IMarkInformationDict> markInfo = catalog->GetOrCreateMarkInfo(true);
    if (!markInfo)
        Quillon::GenerateInvalidFileError();
    markInfo->SetMarked(true);
    // The elements of an earlier write are no longer named, nor are their
    // parent-tree entries.
    structRoot.ClearK();
    for (const TRegistration& registration : m_registrations)
        m_parentTree->ResetKey(registration.key);

    static const Tsl::CString parentKey("P");
    Tsl::CPtr<IStructureTreeElementDict> top = structRoot.AddNewK(true);
    top->SetS(static_cast<TStructureTreeElementDictS>(root->GetType()));
    Tsl::CheckedCast<CTypifiedItem>(top.Get())
        ->SetValue(parentKey, Tsl::CheckedCast<CTypifiedItem>(&structRoot)->GetPdfValue().Get());
    // Depth first with a stack of its own: a deep tree does not exhaust the
    // call stack. An element's K holds its marked content, then its
    // children in node order.
    std::vector<TPending> pending;
    for (std::int32_t c = root->GetChildCount(); c-- > 0;)
        pending.push_back({root->ChildAt(static_cast<std::size_t>(c)), top});
    while (!pending.empty()) {
        TPending step = pending.back();
        pending.pop_back();
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = step.parent->GetK();
        Tsl::CPtr<IStructureTreeElementDict> element = kids->InsertNewStructElem(kids->GetCount());
        element->SetS(static_cast<TStructureTreeElementDictS>(step.node->GetType()));
        element->SetP(step.parent.Get());
        const std::vector<TNodeMarkedContent>& marked = step.node->MarkedContent();
        if (!marked.empty()) {
            element->SetPg(marked.front().page.Get());
            Tsl::CPtr<IStructureTreeElementChildrenArray> own = element->GetK();
            for (const TNodeMarkedContent& m : marked) {
                if (m.pageId == marked.front().pageId) {
                    own->AppendInt(m.mcid);
                } else {
                    // Marked content of another page names its page.
                    Tsl::CPtr<IMarkedContentReferenceDict> reference = own->InsertNewMCR(own->GetCount());
                    reference->SetPg(m.page.Get());
                    reference->SetMCID(m.mcid);
                }
                m_parentTree->SetEntry(m.key, m.mcid, element.Get());
            }
        }
        for (std::int32_t c = step.node->GetChildCount(); c-- > 0;)
            pending.push_back({step.node->ChildAt(static_cast<std::size_t>(c)), element});
    }
}

} // namespace HighlevelContent
