// The element views of a structure tree: CStructureElement over a structure
// element dictionary, CStructureElementRoot over the structure tree root.
// Reading through a view writes nothing: K stays as the file has it until a
// child is inserted or removed, and no Type is written.
#pragma once

#include "Objects/ObjectIdSet.h"
#include "Structure/IStructureElement.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_set>
#include <vector>

namespace Quillon {
class CDocument;
class CPdfArray;
class CPdfDictionary;
class CPdfValue;
namespace AutoTypified {
class CTypifiedItem;
} // namespace AutoTypified
} // namespace Quillon

namespace HighlevelContent {

class CStructureElement : public IStructureElement {
public:
    // A null dictionary is an internal error.
    explicit CStructureElement(Quillon::AutoTypified::IStructureTreeElementDict* dictionary);

    bool IsEqual(IStructureElement* other) override;
    Tsl::CPtr<IStructureElement> GetParent() override;
    int GetIndexInParent() override;
    Tsl::CPtr<IStructureElement> GetRoot() override;
    bool IsRoot() override { return false; }
    void GetPathFromRoot(Tsl::CArray<Tsl::CPtr<IStructureElement>>& path) override;
    int GetChildCount() override;
    TStructureChildKind GetChildKind(int index) override;
    int GetMarkedContentId(int index) override;
    void InsertMarkedContentId(int index, int id) override;
    int GetReferencedMarkedContentId(int index) override;
    bool NamesMarkedContent(int index, int key, int mcid) override;
    Tsl::CPtr<Quillon::AutoTypified::IMarkedContentReferenceDict> CopyMarkedContentReference(int index) override;
    void InsertMarkedContentReference(int index,
                                      Quillon::AutoTypified::IMarkedContentReferenceDict* reference) override;
    Tsl::CPtr<IStructureElement> GetChild(int index) override;
    void InsertChild(int index, IStructureElement* element) override;
    Tsl::CPtr<IStructureElement> InsertNewChild(int index) override;
    void RemoveChild(int index) override;
    void RemoveAllChildren() override;
    Tsl::CPtr<IStructureElement> Clone() override;
    void SetHasId(bool hasId) override;
    bool HasId() override;
    Tsl::CUnicodeString GetType() override;
    void RemovePage() override;
    void SetPage(const Tsl::CPtr<Quillon::AutoTypified::IPageObject>& page) override;
    Tsl::CUnicodeString GetId() override;
    void CheckParentChain() override;
    Quillon::IPdfDocument* GetDocument() override;
    void UpdateChildrenParents() override;
    void SetActualText(const Tsl::CUnicodeString& text) override;
    void SetType(int type) override;

    Quillon::AutoTypified::IStructureTreeElementDict* GetDictionary() const { return m_dictionary.Get(); }
    // IsEqual(&other), with what it compares of the other kept in the
    // likeness, read once for many comparisons with the same other.
    struct TLikeness {
        std::optional<int> type;
        std::optional<Tsl::CUnicodeString> text;
        std::optional<Tsl::CArray<unsigned char>> id;
    };
    bool IsLike(CStructureElement& other, TLikeness& likeness);
    // The typed item behind the dictionary.
    Quillon::AutoTypified::CTypifiedItem& Item() const;

    // GetParent and GetIndexInParent in one climb: the parent (null at the
    // top of the tree), and the index of this element among its children
    // (-1 when none).
    Tsl::CPtr<IStructureElement> GetParentAndIndex(int& index);
    // The same for a climb over dictionaries, no view made: the parent's
    // dictionary (null at the top of the tree, or where P names none), and
    // the dictionary's index among its children (-1 when none). Whether
    // the parent is the top of the tree is asked apart (IsTopOfTree).
    static Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict>
    ParentDictionaryAndIndex(Quillon::AutoTypified::IStructureTreeElementDict* dictionary, int& index);
    // The dictionary GetParent makes its view over, with no view made.
    static Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict>
    ParentDictionary(Quillon::AutoTypified::IStructureTreeElementDict* dictionary);
    // Whether the dictionary is the top of the tree, which GetParent makes
    // the root's view over.
    static bool IsTopOfTree(Quillon::AutoTypified::IStructureTreeElementDict* dictionary);

    // One step of a climb read from the values, no view made: the
    // dictionary the reference under P names, whose K lists the climbing
    // dictionary (the object of the target) by a reference among its
    // element entries, and whether the climb ends there: the parent is one
    // of the known ones (the ids of their dictionaries), or the top of the
    // tree. False where the values take a shape the step leaves to
    // ParentDictionaryAndIndex and IsTopOfTree (a P or a Type that is no
    // reference or name, a dictionary typed as the root or as no element,
    // a parent that does not list the dictionary by its reference, which a
    // copy listed by its ID may stand for).
    struct TParentStep {
        Tsl::CPtr<Quillon::CPdfValue> parent;
        std::int64_t target = 0;
        std::int64_t identity = -1;
        bool ends = false;
        // The parent's K array the dictionary was found in (held through
        // `parent`); null where K is the one reference.
        Quillon::CPdfArray* kids = nullptr;
        // Where in `kids` the step found the dictionary listed (not always
        // its first listing); -1 where K is the one reference.
        std::int32_t listedAt = -1;
        // The climbing dictionary itself, where the climb read it from its
        // object (typed views edit it in place, so that it stays the one
        // its object holds).
        Tsl::CPtr<Quillon::CPdfValue> own;
    };
    // A step read just before (`hint`, in a pass that changes nothing in
    // between) whose P named the same parent gives that parent's value, and
    // the entry after the one it was listed at is looked at first: the
    // elements of one content mostly stand side by side in their parent.
    static bool ReadParentStep(Quillon::CDocument* document, Quillon::CPdfDictionary& dictionary, std::int64_t target,
                               const Quillon::CObjectIdSet* known, TParentStep& step,
                               const TParentStep* hint = nullptr);
    // The id of the dictionary ParentDictionary gives, read from the values
    // where P is a reference to one (-1 where not: the caller asks
    // ParentDictionary).
    static std::int64_t ReadParentIdentity(Quillon::AutoTypified::IStructureTreeElementDict* dictionary);
    static std::int64_t ReadParentIdentity(const Quillon::AutoTypified::CTypifiedItem& item);
    // ReadParentIdentity of this element's dictionary.
    std::int64_t ParentIdentity();
    // SetHasId and ParentIdentity given the first step of this element's
    // climb (ReadParentStep, through IsAttached): while P still names the
    // parent that step read, the parent and its K are not looked up again.
    void SetHasId(bool hasId, const TParentStep& above);
    std::int64_t ParentIdentity(const TParentStep& above);
    // What the pass that gives a content's elements their IDs asks of one
    // it found by the first step of its climb, in one read of its
    // dictionary: SetHasId, then HasElementChildren and ParentIdentity.
    struct TIdPassAnswers {
        bool parentOfElements = false;
        std::int64_t parentId = -1;
    };
    TIdPassAnswers SetHasIdInPass(bool hasId, const TParentStep& above);
    // The same for a dictionary and its typed item, with no view made;
    // false, with nothing changed, where the step no longer holds or the
    // dictionary is typed as no element: a view's SetHasIdInPass answers.
    static bool SetHasIdInPass(Quillon::AutoTypified::IStructureTreeElementDict& dictionary,
                               Quillon::AutoTypified::CTypifiedItem& item, bool hasId, const TParentStep& above,
                               TIdPassAnswers& answers);
    // Whether a child of K is an element, as GetChildKind tells each; a K
    // that is absent or an integer (one MCID) is read from the values, no
    // view made.
    bool HasElementChildren();

    // The indexes, in order, of the children that name the marked content
    // of the MCID under the key (NamesMarkedContent); with `firstOnly`, the
    // first of them. An element of many children is asked through the
    // document's index of them.
    std::vector<int> FindChildrenNaming(int key, int mcid, bool firstOnly);
    // A child of the K array inserted, or changed where it stands (a
    // reference given another stream, page or MCID), through the
    // dictionary's K rather than through the view: the document's index of
    // the children hears of it.
    void ChildInserted(int index);
    void ChildChanged(int index);

    // The text that names a structure type value; "Undefined" for -1 and
    // any value outside the standard types.
    static Tsl::CUnicodeString TypeName(int type);
    // Whether the two dictionaries carry the same ID bytes (absent: none).
    static bool HaveSameId(Quillon::AutoTypified::IStructureTreeElementDict* a,
                           Quillon::AutoTypified::IStructureTreeElementDict* b);
    // The count of identifiers SetHasId has made in the process so far;
    // whether the ID bytes are one of those it made since the count was.
    static std::uint64_t IdentifiersMade() noexcept;
    static bool MadeSince(const std::string& id, std::uint64_t count);

private:
    ~CStructureElement() override = default;
    // The ID stored anew in the dictionary or removed; the bytes stored go
    // to `stored` (none for a removal).
    static void ChangeId(Quillon::AutoTypified::IStructureTreeElementDict& dictionary, bool hasId,
                         Tsl::CArray<unsigned char>& stored);
    // SetHasId, with the step of the climb that read the parent, if any.
    void SetHasIdTelling(bool hasId, const TParentStep* step);
    // HasElementChildren of a K that is stored and no integer.
    bool AnyElementChild();
    static bool AnyElementChild(Quillon::AutoTypified::IStructureTreeElementDict& dictionary,
                                Quillon::AutoTypified::CTypifiedItem& item);

    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict> m_dictionary;
    mutable Quillon::AutoTypified::CTypifiedItem* m_item = nullptr;
};

class CStructureElementRoot : public IStructureElement {
public:
    // A null dictionary is an internal error.
    explicit CStructureElementRoot(Quillon::AutoTypified::IStructureTreeRootDict* dictionary);

    bool IsEqual(IStructureElement* other) override;
    Tsl::CPtr<IStructureElement> GetParent() override { return nullptr; }
    int GetIndexInParent() override { return -1; }
    Tsl::CPtr<IStructureElement> GetRoot() override;
    bool IsRoot() override { return true; }
    void GetPathFromRoot(Tsl::CArray<Tsl::CPtr<IStructureElement>>& path) override;
    int GetChildCount() override;
    TStructureChildKind GetChildKind(int) override { return SCK_StructureElement; }
    int GetMarkedContentId(int index) override;
    void InsertMarkedContentId(int index, int id) override;
    int GetReferencedMarkedContentId(int) override { return -1; }
    bool NamesMarkedContent(int, int, int) override { return false; }
    Tsl::CPtr<Quillon::AutoTypified::IMarkedContentReferenceDict> CopyMarkedContentReference(int) override
    {
        return nullptr;
    }
    void InsertMarkedContentReference(int index,
                                      Quillon::AutoTypified::IMarkedContentReferenceDict* reference) override;
    Tsl::CPtr<IStructureElement> GetChild(int index) override;
    void InsertChild(int index, IStructureElement* element) override;
    Tsl::CPtr<IStructureElement> InsertNewChild(int index) override;
    void RemoveChild(int index) override;
    void RemoveAllChildren() override;
    Tsl::CPtr<IStructureElement> Clone() override { return nullptr; }
    void SetHasId(bool) override {}
    bool HasId() override { return true; }
    Tsl::CUnicodeString GetType() override;
    void RemovePage() override {}
    void SetPage(const Tsl::CPtr<Quillon::AutoTypified::IPageObject>&) override {}
    Tsl::CUnicodeString GetId() override;
    void CheckParentChain() override {}
    Quillon::IPdfDocument* GetDocument() override;
    void UpdateChildrenParents() override;
    void SetActualText(const Tsl::CUnicodeString&) override {}
    void SetType(int) override {}

    Quillon::AutoTypified::IStructureTreeRootDict* GetDictionary() const { return m_dictionary.Get(); }

private:
    ~CStructureElementRoot() override = default;

    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict> m_dictionary;
};

} // namespace HighlevelContent
