// The logical structure of a document (Quillon/LogicalStructure.h), its
// nodes, and the link from a high-level item to its node.
#pragma once

#include "Quillon/LogicalStructure.h"
#include "Quillon/PdfDocument.h"
#include "Typified.PageObject.h"

#include <cstdint>
#include <vector>

namespace HighlevelContent {

// The document's logical structure, which must outlive it (the document
// holds it). A null document is an internal error.
Tsl::CPtr<ILogicalStructure> CreateLogicalStructure(Quillon::IPdfDocument* document);

// One marked-content sequence that a registration gave a node: its MCID in
// the content with the StructParents key, on the page.
struct TNodeMarkedContent {
    std::int32_t key = -1;
    std::int32_t mcid = -1;
    Tsl::CPtr<Quillon::AutoTypified::IPageObject> page;
    // The page's object, which tells the pages apart.
    std::int64_t pageId = 0;
};

// A node of the tree: made only by its parent, so the tree holds no cycle;
// the parent holds its children, a child names its parent without holding
// it. A node has a process-local handle, through which items that name it
// find out whether it still lives.
class CLogicalStructureNode final : public ILogicalStructureNode {
public:
    explicit CLogicalStructureNode(CLogicalStructureNode* parent);

    std::int32_t GetType() const override { return m_type; }
    void SetType(std::int32_t type) override { m_type = type; }
    std::int32_t GetChildCount() const override { return static_cast<std::int32_t>(m_children.size()); }
    ILogicalStructureNode* GetChild(std::int32_t index) override { return m_children[Checked(index, false)].Get(); }
    const ILogicalStructureNode* GetChild(std::int32_t index) const override
    {
        return m_children[Checked(index, false)].Get();
    }
    ILogicalStructureNode* InsertChild(std::int32_t index) override;
    void DeleteChild(std::int32_t index) override;
    ILogicalStructureNode* GetParent() override { return m_parent; }
    const ILogicalStructureNode* GetParent() const override { return m_parent; }

    CLogicalStructureNode* ChildAt(std::size_t index) const { return m_children[index].Get(); }
    CLogicalStructureNode* Parent() const { return m_parent; }
    std::uint64_t GetHandle() const noexcept { return m_handle; }
    // The marked content the registrations gave the node, in the order given.
    std::vector<TNodeMarkedContent>& MarkedContent() { return m_markedContent; }

private:
    ~CLogicalStructureNode() override;
    std::size_t Checked(std::int32_t index, bool insert) const;

    std::int32_t m_type = -1;
    CLogicalStructureNode* m_parent;
    std::vector<Tsl::CPtr<CLogicalStructureNode>> m_children;
    std::vector<TNodeMarkedContent> m_markedContent;
    std::uint64_t m_handle;
};

// An item's link to its node, which does not keep the node alive: once the
// node is destroyed the link reads as none.
class CLogicalStructureNodeLink {
public:
    // Null clears the link; a node of another class is an internal error.
    void Set(ILogicalStructureNode* node);
    ILogicalStructureNode* Get() const noexcept;
    void Clear() noexcept { *this = CLogicalStructureNodeLink(); }

private:
    CLogicalStructureNode* m_node = nullptr;
    std::uint64_t m_handle = 0;
    // The node as the handle table names it, taken while it lived: a
    // destroyed node is never touched.
    const Tsl::IObject* m_object = nullptr;
};

} // namespace HighlevelContent
