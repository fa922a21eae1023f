// The writer of a logical structure: it numbers the marked content of the
// registered page contents per node and writes the node tree as structure
// elements, their parent-tree entries and MarkInfo.
#pragma once

#include "Quillon/HighlevelContent.h"
#include "Quillon/PdfDocument.h"
#include "Structure/LogicalStructure.h"
#include "Structure/ParentTree.h"
#include "Typified.StructureTreeRootDict.h"

#include <cstdint>
#include <vector>

namespace HighlevelContent {

class CLogicalStructureWriter {
public:
    // A null document is an internal error. Nothing of the document changes
    // until the first registration or write.
    explicit CLogicalStructureWriter(Quillon::IPdfDocument* document);

    // Gives the content a StructParents key (a new one when it has none) and
    // each item linked to a node of the tree under `root` a one-entry
    // marked-content stack: a sequence tagged with the node's type and
    // << /MCID n >>, n counting 0, 1, ... per run of items of one node;
    // items without node get an empty stack. A content registered for the
    // page or under the key before replaces that registration. Refused
    // (internal errors) before anything changes: null arguments, a page or
    // content of another document, an item
    // linked to the root itself, to a node outside the tree or to a node
    // whose type is no standard structure type.
    void RegisterPageContent(CLogicalStructureNode* root, IContent* content,
                             Quillon::AutoTypified::IPageObject* page);
    // The elements of the tree under the new structure tree root (in place
    // of the elements an earlier write made), their marked content in K and
    // in the parent tree, and MarkInfo Marked true. A node whose marked
    // content lies on several pages keeps its first page as Pg and names the
    // others by marked-content references with their own Pg.
    void Write(CLogicalStructureNode* root);

private:
    // The new structure tree root, made on first use in place of the
    // catalog's; the old tree is no longer named by the catalog.
    Quillon::AutoTypified::IStructureTreeRootDict& Root();
    // One past the largest StructParents or StructParent key that a page,
    // an annotation of it or a form of its resources holds; 0 for none.
    std::int64_t KeysInUse();
    CParentTree& Tree();

    struct TRegistration {
        std::int32_t key;
        std::int64_t pageId;
    };

    Quillon::IPdfDocument* m_document;
    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict> m_root;
    Tsl::CPtr<CParentTree> m_parentTree;
    std::vector<TRegistration> m_registrations;
};

// The tag of a node's marked content: the name of its structure type, empty
// for a value outside the standard types.
Tsl::CString StructureTypeName(std::int32_t type);

} // namespace HighlevelContent
