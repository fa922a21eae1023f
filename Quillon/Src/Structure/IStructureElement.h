// The editing view of one node of a document's structure tree: a structure
// element or the structure tree root. A view holds only its dictionary
// wrapper; every operation reads or writes the dictionary at once and every
// operation that hands out another node makes a new view of it, so two
// views of one dictionary see each other's changes. Nodes are told apart by
// IsEqual: same structure type, same ActualText, same ID bytes.
#pragma once

#include "Tsl/Array.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

namespace Quillon {
class IPdfDocument;
namespace AutoTypified {
class IMarkedContentReferenceDict;
class IPageObject;
} // namespace AutoTypified
} // namespace Quillon

namespace HighlevelContent {

// The kind of one K entry.
enum TStructureChildKind {
    SCK_MarkedContentId = 0,  // an integer: a marked-content identifier
    SCK_StructureElement = 1, // a structure element dictionary
    SCK_Other = 2,            // a marked-content or object reference, anything else
};

class IStructureElement : public virtual Tsl::IObject {
public:
    // Other must not be null.
    virtual bool IsEqual(IStructureElement* other) = 0;
    // Null for the root and for an element without parent.
    virtual Tsl::CPtr<IStructureElement> GetParent() = 0;
    virtual int GetIndexInParent() = 0;
    virtual Tsl::CPtr<IStructureElement> GetRoot() = 0;
    virtual bool IsRoot() = 0;
    // Appends the root, each ancestor from the top down and this node.
    virtual void GetPathFromRoot(Tsl::CArray<Tsl::CPtr<IStructureElement>>& path) = 0;
    virtual int GetChildCount() = 0;
    virtual TStructureChildKind GetChildKind(int index) = 0;
    virtual int GetMarkedContentId(int index) = 0;
    virtual void InsertMarkedContentId(int index, int id) = 0;
    virtual Tsl::CPtr<IStructureElement> GetChild(int index) = 0;
    // Inserts a copy of the element's dictionary, this node its parent.
    virtual void InsertChild(int index, IStructureElement* element) = 0;
    virtual Tsl::CPtr<IStructureElement> InsertNewChild(int index) = 0;
    virtual void RemoveChild(int index) = 0;
    virtual void RemoveAllChildren() = 0;
    virtual Tsl::CPtr<IStructureElement> Clone() = 0;
    virtual void SetHasId(bool hasId) = 0;
    virtual bool HasId() = 0;
    virtual Tsl::CUnicodeString GetType() = 0;
    virtual void RemovePage() = 0;
    virtual void SetPage(const Tsl::CPtr<Quillon::AutoTypified::IPageObject>& page) = 0;
    virtual Tsl::CUnicodeString GetId() = 0;
    virtual void CheckParentChain() = 0;
    // Borrowed; null for an FDF document.
    virtual Quillon::IPdfDocument* GetDocument() = 0;
    virtual void UpdateChildrenParents() = 0;
    virtual void SetActualText(const Tsl::CUnicodeString& text) = 0;
    // A TStructureTreeElementDictS value.
    virtual void SetType(int type) = 0;

    // Marked-content reference children.
    // The MCID a marked-content reference child names; -1 for any other
    // child.
    virtual int GetReferencedMarkedContentId(int index) = 0;
    // Whether the child links the marked content of the MCID in the stream
    // whose StructParents is the key: a plain MCID, or a marked-content
    // reference whose stream has the key, or which names no stream and
    // whose page (its own, else the element's) has the key.
    virtual bool NamesMarkedContent(int index, int key, int mcid) = 0;
    // A copy of a marked-content reference child, null for any other child.
    virtual Tsl::CPtr<Quillon::AutoTypified::IMarkedContentReferenceDict> CopyMarkedContentReference(int index) = 0;
    // Inserts a copy of the reference.
    virtual void InsertMarkedContentReference(int index,
                                              Quillon::AutoTypified::IMarkedContentReferenceDict* reference) = 0;

    // Whether one of this node's element children is the element: its own
    // dictionary, or an equal one whose ID says so.
    bool ContainsChild(IStructureElement* element);
    // The index of the first element child (in K order) equal to the
    // element (`IsEqual`), or, with `same`, that ContainsChild takes for it;
    // -1 for none. A node of many children answers through the document's
    // index of them, whatever the count.
    int FindChild(IStructureElement* element, bool same);
};

} // namespace HighlevelContent
