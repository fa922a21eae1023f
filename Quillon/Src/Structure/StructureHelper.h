// Keeps the logical structure of a tagged document true while the items of
// a high-level content are inserted, replaced, merged or deleted. An item is
// linked to the structure through the MCID in the properties of the
// innermost entry of its marked-content stack; the content's StructParents
// key and the MCID name a parent-tree entry, whose element lists the MCID
// among its children. The content calls one bookkeeping operation before it
// changes its item array; a check error raised here reaches the content,
// which switches its structure tracking off.
//
// The class is defined in several files: the object, the shared lookups and
// the whole-content operations in StructureHelper.cpp, the journal in
// StructureHelperJournal.cpp, the edit bookkeeping in
// StructureHelperBookkeeping.cpp, the undo records in StructureHelperUndo.cpp,
// the keys of forms written anew in StructureHelperFormKeys.cpp and the text
// dump in StructureHelperDump.cpp.
#pragma once

#include "Objects/ObjectIdSet.h"
#include "Structure/IStructureElement.h"
#include "Tsl/Array.h"
#include "Tsl/Exception.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"
#include "Typified.Type1FormDict.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace Quillon {
class IPdfDocument;
namespace AutoTypified {
class ICatalogDict;
class IPageObject;
class IStructureTreeElementDict;
class IStructureTreeRootDict;
class IType1FormDict;
class ITypifiedStream;
} // namespace AutoTypified
} // namespace Quillon

namespace HighlevelContent {

// A structure element of marked content that several pages draw under one
// StructParents key, whose Pg names another of them than the page written
// back: it stays with that page (SetElementsPage).
extern const Tsl::CMessage MSG_QUILLON_STRUCTURE_PAGE_KEPT;

class IContent;
class IContentItem;
class IMarkedContentItems;
class CParentTree;
class CFormDraws;
struct CFormOccurrence;

// What one write-back of a content knows of the kept forms its items were
// read from, for the keys of the forms written anew: the transformer keeps
// it for the write-back, and its nested transformers share it.
struct CFormKeyWriteBack {
    // The page written (null for a form), and whether it keeps the structure
    // it was read with (a page listed twice, written for its other listing,
    // takes none).
    Tsl::CPtr<Quillon::AutoTypified::IPageObject> page;
    bool structured = true;
    // What the document's pages draw, read on first need.
    std::shared_ptr<const CFormDraws> draws;
    // The records of the content by the unique id of their form (read on
    // first need), those written anew so far, and the MCIDs each record's
    // items carry.
    std::unordered_map<std::int64_t, std::set<const CFormOccurrence*>> records;
    bool recordsRead = false;
    std::set<const CFormOccurrence*> rewritten;
    std::unordered_map<const CFormOccurrence*, std::set<std::int32_t>> carried;
    // The StructParent keys given to the forms written so far: a key names
    // one object.
    std::set<std::int32_t> objectKeys;
    // For each form read (by unique id, with the key read) whose references
    // got twins naming a form written on the page written: the references
    // that stay with it (each with its element), and the MCIDs twinned.
    // Once the page's items are written, those that name the page name
    // another page that paints the form (MoveStayingReferences), with the
    // other references of the key's entries to the form: the MCIDs that
    // every run written on the page twinned are not looked for again.
    struct TStaying {
        std::vector<std::pair<Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict>,
                              Tsl::CPtr<Quillon::AutoTypified::IMarkedContentReferenceDict>>>
            references;
        std::set<std::int32_t> mcids;
    };
    std::map<std::pair<std::int64_t, std::int32_t>, TStaying> staying;
    // The document's structure tree root, found once it is asked for (a
    // write-back adds no root and removes none).
    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict> root;
};

// The keys a form written anew takes (CStructureHelper::KeyFormWrittenAnew).
struct CFormKeys {
    // A StructParents key of the form's own, -1 when it takes the form
    // read's (or none).
    std::int32_t own = -1;
    // Whether the own key is that of a run of the form's items written after
    // another run of them took the form read's key, with no other place
    // painting the form read: the run's links go from the read key to its
    // own, none stays behind.
    bool split = false;
    // The keys the run's items stood under that they leave for the own key:
    // the form read's, and those of other runs an earlier write-back wrote
    // (the runs joined again), whose links move whole.
    std::set<std::int32_t> rekeyed;
    // The StructParent key under which the structure names the form as a
    // whole (by an object reference), -1 when none; the key the items' form
    // carried before (the form read's, or that of the form an earlier
    // write-back wrote); and whether the key is a new one, beside that one,
    // which the places that still paint the form read keep.
    std::int32_t object = -1;
    std::int32_t objectBefore = -1;
    bool objectTwin = false;
};

// How a deleted item was linked into the structure, so that inserting it
// again puts the links back. An item holds at most one and deletes it.
class CStructureUndoRecord {
public:
    // The element that listed the item's MCID; null: nothing recorded.
    Tsl::CPtr<IStructureElement> element;
    // The element, its parent, ... up to the last ancestor below the root.
    Tsl::CArray<Tsl::CPtr<IStructureElement>> branch;
    int key = -1;
    int mcid = -1;
    // The index of the MCID among the element's children.
    int childIndex = -1;
    // A copy of the child when it was a marked-content reference, which a
    // restore puts back in place of a plain MCID.
    Tsl::CPtr<Quillon::AutoTypified::IMarkedContentReferenceDict> reference;
    // Entry i: the index of branch entry i among its parent's children.
    Tsl::CArray<int> branchIndexes;
    // The item that holds the record (borrowed): a restore that finds its
    // MCID taken gives it a new one.
    IContentItem* item = nullptr;
};

class CStructureHelper {
public:
    // Over the content, whose document must be set (internal errors for a
    // null content or document).
    explicit CStructureHelper(IContent* content);
    ~CStructureHelper();
    CStructureHelper(const CStructureHelper&) = delete;
    CStructureHelper& operator=(const CStructureHelper&) = delete;

    // Bookkeeping, each called before the content changes its items.
    void OnInsert(IContentItem* item, int index);
    void OnReplace(IContentItem* item, int index);
    void OnInsertArray(const Tsl::CArray<Tsl::CPtr<IContentItem>>& items, int index);
    void OnReplaceRange(int index, int count, const Tsl::CPtr<IContentItem>& item);
    void OnDelete(int index);

    // Undo records.
    bool SaveItemState(IContentItem* item, CStructureUndoRecord& record);
    void RestoreItemState(const CStructureUndoRecord& record);
    // The link (key, MCID) that the element lists as its child k, with the
    // element's branch up to the root; no item.
    bool SaveLinkState(IStructureElement* element, int key, int mcid, int k, CStructureUndoRecord& record);
    // The sequences that painted nothing an item carries (Highlevel's
    // CCarriedSequences): their links go with the item's deletion, and come
    // back when it is inserted again into the content it was deleted from;
    // inserted into another content, it carries them no more.
    void UnlinkCarriedSequences(IContentItem* item);
    void RelinkCarriedSequences(IContentItem* item);
    // The record's branch from its element up to the root; broken: a cycle,
    // or an element its parent does not list.
    bool SaveBranch(CStructureUndoRecord& record, bool& broken);
    static void ClearRecord(CStructureUndoRecord& record);

    // Whole-content operations.
    // Gives every element an item links to, and its ancestors below the
    // root, an ID (true), or removes them (false).
    void SetElementIds(bool withIds);
    // The page the content stands on now: the one it was last written into
    // (its unique id; 0 before, when it stands on the page it was read
    // from). What another page draws is told apart from it.
    void SetContentPage(std::int64_t page) noexcept { m_pageId = page; }
    // The links of the content's items deleted while another listing of the
    // page drew them too (kept by OnDelete for that listing) go once no
    // other listing draws the content's key: written back after the
    // listings parted, the page alone stands for the key.
    void DropLinksNoListingDraws();
    // The object references to a form the structure names as a whole, whose
    // items the content deleted, go once no page draws the form any more
    // (the content written back): an element left without children is
    // detached with the ancestors it leaves empty, and the form carries no
    // StructParent.
    void DropFormsNoPageDraws();
    // The elements of the items name the page, save an element whose page
    // is another one that draws the same key (pages that share a key, a
    // page listed twice): it stays with that page, and the document's
    // warnings hear of it.
    void SetElementsPage(const Tsl::CPtr<Quillon::AutoTypified::IPageObject>& page);
    // Links the item to an element (a new Span when it has none) and sets
    // the element's ActualText; the item gets an innermost ActualText entry.
    void SetActualText(IContentItem* item, const Tsl::CUnicodeString& text);
    // Every element an item links to, and each above it, must be listed
    // in its parent.
    void CheckItemElements();
    void GetStructureText(Tsl::CUnicodeString& text);
    // Removes the element of every item that has one from its parent.
    void RemoveElements();

    // The keys of a form written anew from the items a kept form gave
    // (StructureHelperFormKeys.cpp); the helper is the source content's.
    // Gives the new form of the items first to first + count the
    // StructParents key of the form read, or a key of its own when the form
    // read is still painted elsewhere: the one an earlier write-back gave
    // those items, under which their marks stand since, else a new one. A
    // form the structure names as a whole takes its StructParent key the
    // same way: the key the items' form carried, or, while the form read is
    // still painted elsewhere (or the key went to another form of this
    // write-back), a new key whose value is the same element.
    CFormKeys KeyFormWrittenAnew(Quillon::AutoTypified::IType1FormDict& written, const CFormOccurrence* origin,
                                 std::int32_t first, std::int32_t count, CFormKeyWriteBack& writeBack);
    // After the new form is written from the items first to first + count:
    // the references of the structure to the marked content of the record's
    // form that those items carry under its key name the form written. With
    // a key of its own for the form written, they stay as they were, for
    // the places that still paint the record's form: that key's entries
    // name the same elements, and each reference gets a twin that names the
    // form written, on the page written. Object references to the form
    // read go the same way: to the form written, which alone carries their
    // key, or beside a twin that names it under its new key.
    void RetargetFormReferences(const CFormOccurrence* origin, std::int32_t first, std::int32_t count,
                                Quillon::AutoTypified::IType1FormDict* written, const CFormKeys& keys,
                                CFormKeyWriteBack& writeBack);
    // After the items of a page are written: the references that stay with
    // the forms read that the page's runs twinned name another page that
    // still paints them, where they named the page written.
    void MoveStayingReferences(CFormKeyWriteBack& writeBack);

    // The same operations under the names the content uses.
    void MarkElements(bool assign) { SetElementIds(assign); }
    Tsl::CUnicodeString Dump()
    {
        Tsl::CUnicodeString text;
        GetStructureText(text);
        return text;
    }

    // Shared lookups and steps.
    static int GetItemMcid(IContentItem* item);
    // The StructParents key under which the item's MCID stands: that of the
    // stream whose content held it (a form XObject's, when the renderer read
    // it from one), else its content's.
    static int GetItemKey(IContentItem* item, IContent* content = nullptr);
    static void SetItemMcid(IContentItem* item, int mcid);
    static void ResetItemMarkedContent(IContentItem* item);
    // The element of the item, only when it is still part of the tree (an
    // element its parent no longer lists is never reached).
    static Tsl::CPtr<IStructureElement> FindItemElement(IContentItem* item);
    static Tsl::CPtr<CParentTree> CreateItemParentTree(IContentItem* item, IContent* content = nullptr);
    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict> GetStructTreeRoot();
    Tsl::CPtr<CParentTree> CreateParentTree();
    IStructureElement* GetRootElement();
    int GetOrAssignStructParents();
    Tsl::CPtr<IStructureElement> FindPrecedingElement(int key);
    std::pair<Tsl::CPtr<IStructureElement>, bool> FindInsertionParent(int index);
    // The index of the element's child that links the MCID of the stream of
    // the StructParents key (a plain MCID or a marked-content reference that
    // names that stream), -1 for none.
    static int FindMarkedContentIdChild(IStructureElement* element, int key, int mcid);
    bool IsOnlyHolderOfMcid(int index);
    static std::pair<bool, Tsl::CPtr<IStructureElement>>
    FollowPath(IStructureElement* start, const Tsl::CArray<Tsl::CPtr<IStructureElement>>& path);
    static int GetCommonDepth(const Tsl::CArray<Tsl::CPtr<IStructureElement>>& a,
                              const Tsl::CArray<Tsl::CPtr<IStructureElement>>& b);
    static int GetGraftIndex(const Tsl::CArray<Tsl::CPtr<IStructureElement>>& path, int depth, bool before);
    Tsl::CPtr<IStructureElement> GraftElement(IStructureElement* source, IStructureElement* anchor, bool before);
    static void AddActualTextSequence(IContentItem* item, const Tsl::CUnicodeString& text);
    static Tsl::CUnicodeString DescribeItem(IContentItem* item);

private:
    // The journal (StructureHelperJournal.cpp).
    // Runs an operation so that a check error it raises first undoes the
    // changes it made, then reaches the caller.
    void Guarded(const std::function<void()>& operation);
    // Notes how to undo a change of the running operation.
    void Journal(std::function<void()> undo);
    // Notes how to put the item's marked-content stack back as it is now.
    void JournalItemStack(IContentItem* item);
    // The catalog's structure tree root, created when it has none; a check
    // error removes a root created here.
    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeRootDict>
    GetOrCreateRootJournaled(const Tsl::CPtr<Quillon::AutoTypified::ICatalogDict>& catalog);
    // Removes the child at the index of the parent, journaled so that a
    // check error puts it back.
    void RemoveChildJournaled(const Tsl::CPtr<IStructureElement>& parent, int index, IStructureElement* child);
    void SetContentKey(int key);
    void SetItemStack(IContentItem* item, IMarkedContentItems* stack);
    void InsertMcidChild(IStructureElement* element, int index, int mcid);
    // Inserts a copy of the reference with the MCID.
    void InsertReferenceChild(IStructureElement* element, int index,
                              Quillon::AutoTypified::IMarkedContentReferenceDict* reference, int mcid);
    void RemoveChildAt(IStructureElement* element, int index);
    // Sets the entry; `old`, when given, is what the entry holds now (null
    // for none), found by the caller.
    void SetParentTreeEntry(int key, int mcid, IStructureElement* element,
                            const Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict>* old = nullptr);
    // Clears the entry; `old`, when given, is the element it holds now,
    // found by the caller.
    void ClearParentTreeEntry(int key, int mcid, Quillon::AutoTypified::IStructureTreeElementDict* old = nullptr);
    // Removes the element from its parent, and each ancestor left without
    // children in turn; the element's parent and its index there are found,
    // or given (a parent that is no root).
    void Detach(IStructureElement* element, const Tsl::CPtr<IStructureElement>& parent = nullptr, int index = -1);
    // Removes the element's child `k`, the link of the key's MCID, with the
    // MCID's parent-tree entry: the parent tree never names an element for an
    // MCID that element no longer lists (an undo sets both again). An element
    // left without children goes from the tree (its parent and index given
    // as Detach takes them). With `entryNamesIt`, the caller found the
    // entry to name the element.
    void RemoveLink(IStructureElement* element, int k, int key, int mcid,
                    const Tsl::CPtr<IStructureElement>& parent = nullptr, int index = -1, bool entryNamesIt = false);
    int NextMcid(int key);
    Tsl::CPtr<IStructureElement> OwnElementFor(IStructureElement* element, int key);
    // The content is the item's own unless one is given; `attached` keeps
    // the elements found to hang in the tree for a pass that changes no
    // parent and no children (IsAttached).
    static Tsl::CPtr<IStructureElement> LookupItemElement(IContentItem* item, bool attachedOnly,
                                                          IContent* content = nullptr,
                                                          Quillon::CObjectIdSet* attached = nullptr);
    // The ID pass's climb above an element it gave its ID: each ancestor
    // below the root not climbed before gets its ID too (the parent's id
    // read by the step, -1 where not read). Where the element's dictionary
    // as its object holds it is given (`own`), the ancestors that have
    // their IDs already are read from the values, no view made.
    static void GiveAncestorsIds(Quillon::AutoTypified::IStructureTreeElementDict* dictionary,
                                 const Quillon::CPdfValue* own, std::int64_t parentId, bool withIds,
                                 Quillon::CObjectIdSet& climbed);
    void SetItemMcidJournaled(IContentItem* item, int mcid);
    // The item linked under this content's key: its MCID set, and no form's
    // key carried any more.
    void LinkItemJournaled(IContentItem* item, int mcid);
    void InsertLinked(IContentItem* item, int index, Tsl::CPtr<IStructureElement> source);
    // Removes the link (key, MCID) of an item that was in the other content:
    // the key is the item's own there (GetItemKey), its form's for an item
    // a form gave.
    void UnlinkFrom(IContent* content, int key, int mcid, IStructureElement* element);
    // Whether the link (key, MCID), which the item at the index (-1: none)
    // carries, is drawn elsewhere too: for a form's key by another item of
    // the content (the form painted twice) or by another page that paints a
    // form of that key; for the content's own key by another listing of the
    // page tree that draws it (the page listed twice, pages that share the
    // key). Such a link stays: the entries of the key are those of every
    // place that draws it.
    bool IsFormLinkShared(int index, int key, int mcid);
    // The form keys' steps (StructureHelperFormKeys.cpp).
    // Whether the record's form is painted elsewhere than by its items here:
    // by another page, or by another record of this content not written
    // anew before (the form painted twice on the page).
    bool FormPaintedElsewhere(const CFormOccurrence& origin, CFormKeyWriteBack& writeBack);
    // Whether a form of the record's key other than the record is painted:
    // by another record of the content not written anew before, or by
    // another page (true when that is not known).
    bool KeyPaintedElsewhere(const CFormOccurrence& origin, CFormKeyWriteBack& writeBack);
    // The MCIDs under the key (the record's, or the one of their own the
    // items took) that the content's items of the record carry, those of
    // every run of them.
    const std::set<std::int32_t>& CarriedMcids(const CFormOccurrence& origin, std::int32_t key,
                                               CFormKeyWriteBack& writeBack);
    // The StructParent key of a form written anew that the structure names
    // as a whole (CFormKeys::object), given to the form written.
    void KeyObjectWrittenAnew(Quillon::AutoTypified::IType1FormDict& written, const CFormOccurrence& origin,
                              std::int32_t first, std::int32_t count, CFormKeyWriteBack& writeBack, CFormKeys& keys);
    // The object references of the element of that key: those that named
    // the form before name the form written, which alone carries the key
    // now; with a new key, each gets a twin before it that names the form written, on
    // the page written, and the one that stays names a page that still
    // paints the form it names. The items of the run stand under the new
    // key.
    void RetargetObjectReferences(const CFormOccurrence& origin, std::int32_t first, std::int32_t count,
                                  Quillon::AutoTypified::IType1FormDict& written, const CFormKeys& keys,
                                  CFormKeyWriteBack& writeBack);
    // What the marked-content links of a form written anew go to: the
    // parent tree, the stream written and the page written (null for a
    // form), from the form read (its key and object's unique id).
    struct TFormRetarget {
        CParentTree& tree;
        Quillon::AutoTypified::ITypifiedStream& stream;
        Quillon::AutoTypified::IPageObject* page;
        std::int32_t readKey;
        std::int64_t fromId;
        // The references twinned under the read key (each with its element),
        // which stay and name the form read, by the MCIDs they were found
        // for: the staying references of those MCIDs are known without a
        // look for them again.
        std::vector<std::pair<Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict>,
                              Tsl::CPtr<Quillon::AutoTypified::IMarkedContentReferenceDict>>>
            staying;
        std::set<std::int32_t> stayingMcids;
    };
    // How a reference of a link goes to the form written: named to it in
    // place (the key stays); moved to it and its page (a run's own key,
    // which nothing else paints); or kept, with a twin beside it that names
    // the form written.
    enum class TLinkMove { Retarget, Move, Twin };
    // The links of the run's items, by their MCIDs: each entry re-keyed to
    // the own key where the items leave theirs, and its element's
    // references gone to the form written. True when a twin was made.
    bool RetargetItemLinks(std::int32_t first, std::int32_t count, const CFormKeys& keys, TFormRetarget& retarget);
    // The entry of the key and MCID given to the own key too; with
    // `leaves`, taken from the key.
    static void RekeyEntry(CParentTree& tree, std::int32_t key, std::int32_t mcid,
                           Quillon::AutoTypified::IStructureTreeElementDict& element, std::int32_t ownKey, bool leaves);
    // The element's references with /Stm that name the key's MCID go to the
    // form written as the move says; true when a twin was made.
    static bool RetargetElementReferences(TFormRetarget& retarget,
                                          Quillon::AutoTypified::IStructureTreeElementDict& element, std::int32_t key,
                                          std::int32_t mcid, TLinkMove move);
    // The references that stay with the form read and name the page written
    // (by their Pg, or their element's) name the other page, which still
    // paints it.
    static void MoveStayingReferencesTo(CParentTree& tree, std::int32_t readKey, std::int64_t fromId,
                                        Quillon::AutoTypified::IPageObject& written,
                                        const CFormKeyWriteBack::TStaying& staying,
                                        Quillon::AutoTypified::IPageObject& other);
    // The entries of the key whose MCID none of the items carries, and the
    // references of their elements to the key's forms, go.
    static void ClearEntriesNoItemCarries(CParentTree& tree, std::int32_t key, const std::set<std::int32_t>& carried);

    Quillon::IPdfDocument* m_document;
    IContent* m_content;
    Tsl::CPtr<IStructureElement> m_rootElement;
    std::vector<std::function<void()>>* m_journal = nullptr;
    // The parent tree's view of the running operation (Guarded), made by
    // its first step that asks for it.
    Tsl::CPtr<CParentTree> m_operationTree;
    // The deletion OnDelete records: the item with its element and link,
    // found once for the deletion, which SaveItemState takes rather than
    // looking them up again; SaveItemState leaves there the element's
    // parent (no root) and its index, which the unlinking takes.
    struct TDeletion {
        IContentItem* item = nullptr;
        Tsl::CPtr<IStructureElement> element;
        int key = -1;
        int mcid = -1;
        int childIndex = -1;
        Tsl::CPtr<IStructureElement> parent;
        int index = -1;
    };
    TDeletion* m_deletion = nullptr;
    // The page the content was last written into, 0 before (SetContentPage).
    std::int64_t m_pageId = 0;
    // The links OnDelete kept for another listing of the page.
    struct TListingLink {
        Tsl::CPtr<IStructureElement> element;
        int key = -1;
        int mcid = -1;
    };
    std::vector<TListingLink> m_listingLinks;
    // The forms named as a whole that items OnDelete saw go were drawn in.
    std::vector<Tsl::CPtr<Quillon::AutoTypified::IType1FormDict>> m_namedFormsLeft;
};

} // namespace HighlevelContent
