// What the page-list edits of a document and the moves of pages between
// documents share: where a page sits in its parent's Kids, the Counts on the
// way up from a node, and a page's rotation kept when it moves.
#pragma once

#include "Tsl/HashTable.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>

namespace Quillon {

class CDocument;
class CPdfDictionary;
class CPdfValue;
struct TTreeListings;

namespace AutoTypified {
class IPageObject;
class IPageTreeItemArray;
class IPageTreeNodeDict;
} // namespace AutoTypified

// Kinds of a Kids element, as the typed Kids array reports them.
inline constexpr std::int32_t KidIsNode = 0;
inline constexpr std::int32_t KidIsPage = 1;
// The initial table size of the sets of ids that guard walks from loops.
inline constexpr std::uint32_t IdSetSize = 31;

// The index of the page among the pages of its Parent's Kids (kids of other
// kinds are passed over); -1 when it has no Parent, the Parent no Kids, or the
// Kids do not hold it.
std::int32_t IndexInParentKids(AutoTypified::IPageObject& page);

// Adds the delta to the Count of the node and of every node up its Parent
// chain; a node met again, or a page, ends the walk.
void AddToCountsUpward(AutoTypified::IPageTreeNodeDict* node, std::int64_t delta);

} // namespace Quillon

namespace Quillon {

// A page with no Rotate of its own under a node that has one would turn:
// it is given Rotate 0, so that it stays as it stood before it moved there.
void KeepUpright(AutoTypified::IPageObject& page);

// The node's Kids, made an empty array when the node has none (or holds
// something else under the key).
Tsl::CPtr<AutoTypified::IPageTreeItemArray> GetOrCreateKids(AutoTypified::IPageTreeNodeDict& node);

class CPdfDocument;

// Another page of the document with the entries of one it holds, in an object
// of its own outside the tree: the two share what they draw (contents and
// resources); the copy carries no StructParents (the structure tree names
// the page it was made from), and each annotation the page names by reference is copied, the
// copy naming the new page as its page, the copies of a popup and its parent
// naming each other, and a widget's copy joining its field (or the form);
// the copies carry no StructParent.
// (PageTransfer.cpp)
Tsl::CPtr<AutoTypified::IPageObject> DuplicatePage(CPdfDocument& document, AutoTypified::IPageObject& page);

// Gives each page that a node of the document's tree writes straight into
// its Kids (which readers take as a page) an object of its own, in its place;
// the tree is walked once, no page fetched. (PdfDocumentsOperations.cpp)
void GiveDirectPagesObjects(CPdfDocument& document);

// Takes a page out of the logical structure, for a page that came without
// the structure tree its keys index: the page's StructParents, the
// StructParent of each of its annotations, and the StructParents of the forms
// it draws (through its own Resources, and theirs) go. (PageTransfer.cpp)
void ForgetStructure(CDocument& document, CPdfDictionary& page);

// ERR_QUILLON_INVALID_FILE when `copies` pages or nodes made to give
// repeated listings of the document's tree their own would be more than a
// bound in proportion to the objects the document holds (a few nodes listing
// each other twice over can list a page millions of times). Changes nothing.
// (PdfDocumentEdits.cpp)
void RefuseListingsOverBudget(CPdfDocument& document, std::int64_t copies);

// Whether listings read so (ReadTreeListings) can be parted as the tree
// stands: false where the tree needs RepairPageTree first, as it lists
// something again and its Counts misdescribe it, or its Kids loop, or its
// root names a Parent. (PdfDocumentEdits.cpp)
bool ListingsPartAsRead(const TTreeListings& listings);

// Gives every listing under the node (the node itself included) a page or a
// node of its own (ReplacePageListings, DuplicatePage for pages): what the
// tree held before (the page ids of `held`, each listed once) listed once
// more is what an operation brought; anything else listed again is damage of
// the file, which the callback hears of. The tree under the node must part
// as it stands (ListingsPartAsRead). Answers the entries given a page or node
// of their own. (PdfDocumentEdits.cpp)
std::int32_t PartListingsUnder(CPdfDocument& document, AutoTypified::IPageTreeNodeDict& node,
                               const Tsl::CHashTable<std::int64_t>& held);

} // namespace Quillon
