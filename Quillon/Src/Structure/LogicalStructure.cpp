#include "Structure/LogicalStructure.h"

#include "Base/QuillonMessages.h"
#include "Typified.CatalogDict.h"
#include "Typified.EnumerationConversions.h"
#include "Typified.Enumerations.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.MarkInformationDict.h"
#include "Typified.StructureTreeElementChildrenArray.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified/TypifiedItem.h"
#include "Tsl/Array.h"
#include "Tsl/Exception.h"

#include <utility>
#include <vector>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;

namespace {

class CLogicalStructureNode final : public ILogicalStructureNode {
public:
    explicit CLogicalStructureNode(CLogicalStructureNode* parent) : m_parent(parent) {}

    std::int32_t GetType() const override { return m_type; }
    void SetType(std::int32_t type) override { m_type = type; }
    std::int32_t GetChildCount() const override { return static_cast<std::int32_t>(m_children.size()); }
    ILogicalStructureNode* GetChild(std::int32_t index) override { return m_children[Checked(index, false)].Get(); }
    const ILogicalStructureNode* GetChild(std::int32_t index) const override
    {
        return m_children[Checked(index, false)].Get();
    }
    ILogicalStructureNode* InsertChild(std::int32_t index) override
    {
        const std::size_t at = Checked(index, true);
        Tsl::CPtr<CLogicalStructureNode> child(new CLogicalStructureNode(this));
        m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), child);
        return child.Get();
    }
    void DeleteChild(std::int32_t index) override
    {
        const std::size_t at = Checked(index, false);
        Tsl::CPtr<CLogicalStructureNode> child = m_children[at];
        m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(at));
        // A node someone else still holds no longer names its old parent.
        child->m_parent = nullptr;
    }
    ILogicalStructureNode* GetParent() override { return m_parent; }
    const ILogicalStructureNode* GetParent() const override { return m_parent; }

    CLogicalStructureNode* ChildAt(std::size_t index) const { return m_children[index].Get(); }

private:
    ~CLogicalStructureNode() override
    {
        for (const Tsl::CPtr<CLogicalStructureNode>& child : m_children)
            child->m_parent = nullptr;
    }
    std::size_t Checked(std::int32_t index, bool insert) const
    {
        if (index < 0 || index > GetChildCount() - (insert ? 0 : 1))
            TSL_INTERNAL_ERROR();
        return static_cast<std::size_t>(index);
    }

    std::int32_t m_type = -1;
    CLogicalStructureNode* m_parent;
    std::vector<Tsl::CPtr<CLogicalStructureNode>> m_children;
};

class CLogicalStructure final : public ILogicalStructure {
public:
    explicit CLogicalStructure(Quillon::IPdfDocument* document) : m_document(document)
    {
        if (!document)
            TSL_INTERNAL_ERROR();
    }

    ILogicalStructureNode* GetRoot() override { return m_root.Get(); }
    const ILogicalStructureNode* GetRoot() const override { return m_root.Get(); }
    ILogicalStructureNode* CreateRoot() override
    {
        m_root = new CLogicalStructureNode(nullptr);
        m_root->SetType(StructureTreeElementDictS_Document);
        return m_root.Get();
    }
    void DeleteRoot() override { m_root = nullptr; }
    void RegisterPageContent(IContent* content, IPageObject* page) override
    {
        if (!content || !page)
            TSL_INTERNAL_ERROR();
        // Numbering the marked content of a page needs the items' links to
        // their nodes, which the high-level items do not carry yet.
        Tsl::GenerateCheck(Quillon::ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    }
    void Write() override;

private:
    ~CLogicalStructure() override = default;

    Quillon::IPdfDocument* m_document;
    Tsl::CPtr<CLogicalStructureNode> m_root;
};

// The nodes below the root, each with the element its own is to join.
struct TPending {
    CLogicalStructureNode* node;
    Tsl::CPtr<IStructureTreeElementDict> parent;
};

void SetType(IStructureTreeElementDict& element, const CLogicalStructureNode& node)
{
    element.SetS(static_cast<TStructureTreeElementDictS>(node.GetType()));
}

void CLogicalStructure::Write()
{
    if (!m_root)
        TSL_INTERNAL_ERROR();
    // Every type is checked before anything is made: a refused write leaves
    // the document as it was.
    std::vector<CLogicalStructureNode*> nodes{m_root.Get()};
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        if (EnumToName<TStructureTreeElementDictS>(StructureTreeElementDictSTable,
                                                    static_cast<TStructureTreeElementDictS>(nodes[i]->GetType()))
                .IsEmpty())
            TSL_INTERNAL_ERROR();
        for (std::int32_t c = 0; c < nodes[i]->GetChildCount(); ++c)
            nodes.push_back(nodes[i]->ChildAt(static_cast<std::size_t>(c)));
    }
    IFileTrailerDict* trailer = m_document->GetTrailer();
    Tsl::CPtr<ICatalogDict> catalog = trailer ? trailer->GetRoot() : nullptr;
    if (!catalog)
        Quillon::GenerateInvalidFileError();
    // A new tree: the old root is no longer named by the catalog (its object
    // stays until a save drops what nothing names).
    catalog->RemoveStructTreeRoot();
    Tsl::CPtr<IStructureTreeRootDict> root = catalog->GetOrCreateStructTreeRoot(true);
    Tsl::CPtr<IMarkInformationDict> markInfo = catalog->GetOrCreateMarkInfo(true);
    if (!root || !markInfo)
        Quillon::GenerateInvalidFileError();
    markInfo->SetMarked(true);

    static const Tsl::CString parentKey("P");
    Tsl::CPtr<IStructureTreeElementDict> top = root->AddNewK(true);
    SetType(*top, *m_root);
    Tsl::CheckedCast<CTypifiedItem>(top.Get())
        ->SetValue(parentKey, Tsl::CheckedCast<CTypifiedItem>(root.Get())->GetPdfValue().Get());
    // Depth first with a stack of its own: a deep tree does not exhaust the
    // call stack. Children join their parent's K in node order.
    std::vector<TPending> pending;
    for (std::int32_t c = m_root->GetChildCount(); c-- > 0;)
        pending.push_back({m_root->ChildAt(static_cast<std::size_t>(c)), top});
    while (!pending.empty()) {
        TPending step = pending.back();
        pending.pop_back();
        Tsl::CPtr<IStructureTreeElementChildrenArray> kids = step.parent->GetK();
        Tsl::CPtr<IStructureTreeElementDict> element = kids->InsertNewStructElem(kids->GetCount());
        SetType(*element, *step.node);
        element->SetP(step.parent.Get());
        for (std::int32_t c = step.node->GetChildCount(); c-- > 0;)
            pending.push_back({step.node->ChildAt(static_cast<std::size_t>(c)), element});
    }
}

} // namespace

Tsl::CPtr<ILogicalStructure> CreateLogicalStructure(Quillon::IPdfDocument* document)
{
    return Tsl::CPtr<ILogicalStructure>(new CLogicalStructure(document));
}

} // namespace HighlevelContent
