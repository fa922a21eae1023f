// The logical structure a caller builds to write a new structure tree into a
// document: a tree of nodes, each with a standard structure type (the values
// of TStructureTreeElementDictS, 0 "Document" to 41 "Form"), written as
// structure elements under a new structure tree root. The document makes it
// on the first request and keeps it; asking for it changes nothing in the
// document. The tree of nodes is a build-time model only: an existing
// structure tree is read through the typed structure dictionaries. Items
// name their nodes without holding them: a node that is destroyed (with its
// subtree, its logical structure or its document) is no item's any longer.
#pragma once

#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon::AutoTypified {
class IPageObject;
}

namespace HighlevelContent {

class IContent;

// One node: made only by its parent, so the tree holds no cycle; the parent
// holds its children, a child names its parent without holding it. An index
// outside the ranges given is an internal error.
class ILogicalStructureNode : public virtual Tsl::IObject {
public:
    // -1 when not set.
    virtual std::int32_t GetType() const = 0;
    virtual void SetType(std::int32_t type) = 0;
    virtual std::int32_t GetChildCount() const = 0;
    // 0 <= index < count; borrowed.
    virtual ILogicalStructureNode* GetChild(std::int32_t index) = 0;
    virtual const ILogicalStructureNode* GetChild(std::int32_t index) const = 0;
    // A new node of type -1 before the index (0 <= index <= count); borrowed.
    virtual ILogicalStructureNode* InsertChild(std::int32_t index) = 0;
    virtual ILogicalStructureNode* AddChild() { return InsertChild(GetChildCount()); }
    // Releases the child and its subtree (0 <= index < count).
    virtual void DeleteChild(std::int32_t index) = 0;
    // Null for a root.
    virtual ILogicalStructureNode* GetParent() = 0;
    virtual const ILogicalStructureNode* GetParent() const = 0;
};

class ILogicalStructure : public virtual Tsl::IObject {
public:
    // Borrowed; null when there is none.
    virtual ILogicalStructureNode* GetRoot() = 0;
    virtual const ILogicalStructureNode* GetRoot() const = 0;
    // A new root of type 0 ("Document"), in place of any earlier one.
    virtual ILogicalStructureNode* CreateRoot() = 0;
    virtual void DeleteRoot() = 0;
    // Numbers the marked content of the page's high-level content by the
    // items' nodes (IContentItem::GetLogicalStructureNode): the content gets
    // a StructParents key when it has none (a new key of the new structure
    // tree root, which from the first registration on stands in the
    // catalog), and each item linked to a node a one-entry marked-content
    // stack, a sequence tagged with the node's type whose properties are
    // << /MCID n >>, n counting 0, 1, ... per run of consecutive items of one
    // node (items without node, which get an empty stack, do not end a run).
    // The content is then written back into the page by the content
    // transformer. Registering the page, or the key, again replaces the
    // earlier registration. Null arguments, a page or content of another
    // document, and an item linked to the root, to a node outside the tree
    // or to a node whose type is no standard structure type, are internal
    // errors, before anything changes.
    virtual void RegisterPageContent(IContent* content, Quillon::AutoTypified::IPageObject* page) = 0;
    // Writes the node tree as structure elements (Type StructElem, S, P, K,
    // and Pg for a node with marked content) under the new structure tree
    // root of the catalog, which replaces the one it had, enters each
    // node's MCIDs in its K and in the parent tree, and marks the document
    // as tagged (MarkInfo Marked true). A node whose marked content lies on
    // several pages has the first as Pg and names the others' by marked-
    // content references with their own Pg. A later write stands in place of
    // the earlier one. Without a root, or with a node whose type is no
    // standard structure type, an internal error, before anything changes.
    virtual void Write() = 0;
};

} // namespace HighlevelContent
