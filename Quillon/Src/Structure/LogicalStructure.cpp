/*
 * Builds and edits the in-memory tree of structure nodes, and passes that tree to a writer that
 * turns it into document structure. Page content is registered first, which gives nodes their
 * marked content, and Write then emits the elements from it. Parents own their children through
 * counted pointers, while parent pointers and item links own nothing. Links therefore depend on
 * the handle each node registers when constructed and releases when destroyed.
 */
#include "Structure/LogicalStructure.h"

#include "Structure/LogicalStructureWriter.h"
#include "Tsl/HandleTable.h"

#include <utility>

namespace HighlevelContent {

using namespace Quillon;
using namespace Quillon::AutoTypified;

// ---------------------------------------------------------------------------
// Nodes and the links to them

CLogicalStructureNode::CLogicalStructureNode(CLogicalStructureNode* parent)
    : m_parent(parent), m_handle(Tsl::RegisterHandle(static_cast<Tsl::IObject*>(this)))
{
}

CLogicalStructureNode::~CLogicalStructureNode()
{
    Tsl::ReleaseHandle(m_handle);
    // A child held elsewhere outlives this node, so its plain parent pointer must not be left
    // dangling.
    for (const Tsl::CPtr<CLogicalStructureNode>& child : m_children)
        child->m_parent = nullptr;
}

std::size_t CLogicalStructureNode::Checked(std::int32_t index, bool insert) const
{
    // With three children, an insert accepts 0 to 3, where 3 appends, and other access accepts 0
    // to 2; an empty node accepts only an insert at 0.
    if (index < 0 || index > GetChildCount() - (insert ? 0 : 1))
        TSL_INTERNAL_ERROR();
    return static_cast<std::size_t>(index);
}

ILogicalStructureNode* CLogicalStructureNode::InsertChild(std::int32_t index)
{
    const std::size_t at = Checked(index, true);
    Tsl::CPtr<CLogicalStructureNode> child(new CLogicalStructureNode(this));
    m_children.insert(m_children.begin() + static_cast<std::ptrdiff_t>(at), child);
    return child.Get();
}

void CLogicalStructureNode::DeleteChild(std::int32_t index)
{
    const std::size_t at = Checked(index, false);
    // This reference keeps the child alive past the erase, so its parent pointer can still be
    // cleared.
    Tsl::CPtr<CLogicalStructureNode> child = m_children[at];
    m_children.erase(m_children.begin() + static_cast<std::ptrdiff_t>(at));
    // A node someone else still holds no longer names its old parent.
    child->m_parent = nullptr;
}

void CLogicalStructureNodeLink::Set(ILogicalStructureNode* node)
{
    if (!node) {
        Clear();
        return;
    }
    auto* own = dynamic_cast<CLogicalStructureNode*>(node);
    if (!own)
        TSL_INTERNAL_ERROR();
    m_node = own;
    m_handle = own->GetHandle();
    m_object = static_cast<const Tsl::IObject*>(own);
}

ILogicalStructureNode* CLogicalStructureNodeLink::Get() const noexcept
{
    // Handles are never reused: a destroyed node's finds nothing.
    if (!m_node || Tsl::LookupHandle(m_handle) != m_object)
        return nullptr;
    return m_node;
}

// ---------------------------------------------------------------------------

namespace {

class CLogicalStructure final : public ILogicalStructure {
public:
    explicit CLogicalStructure(Quillon::IPdfDocument* document) : m_writer(document) {}

    ILogicalStructureNode* GetRoot() override { return m_root.Get(); }
    const ILogicalStructureNode* GetRoot() const override { return m_root.Get(); }
    ILogicalStructureNode* CreateRoot() override
    {
        // Replacing the root drops the old tree; links to its nodes read as null once those nodes
        // are destroyed.
        m_root = new CLogicalStructureNode(nullptr);
        m_root->SetType(StructureTreeElementDictS_Document);
        return m_root.Get();
    }
    void DeleteRoot() override { m_root = nullptr; }
    void RegisterPageContent(IContent* content, IPageObject* page) override
    {
        if (!content || !page)
            TSL_INTERNAL_ERROR();
        // Without a root the writer finds no nodes, so an item with a live link is an internal
        // error.
        m_writer.RegisterPageContent(m_root.Get(), content, page);
    }
    // A root must exist by now, as the writer raises an internal error on null.
    void Write() override { m_writer.Write(m_root.Get()); }

private:
    ~CLogicalStructure() override = default;

    Tsl::CPtr<CLogicalStructureNode> m_root;
    CLogicalStructureWriter m_writer;
};

} // namespace

Tsl::CPtr<ILogicalStructure> CreateLogicalStructure(Quillon::IPdfDocument* document)
{
    return Tsl::CPtr<ILogicalStructure>(new CLogicalStructure(document));
}

} // namespace HighlevelContent
