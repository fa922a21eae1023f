// Walks of an existing structure tree, down from the root through K and up
// from an element through P. Both are iterative and keep a visited set of
// dictionaries, so a cycle of a damaged file (a K naming an ancestor, a P
// naming a descendant) ends; each element is met once. A walk only reads:
// it writes no Type and turns no K into an array.
#pragma once

#include "Tsl/String.h"
#include "Typified.MarkedContentReferenceDict.h"
#include "Typified.StructureTreeElementDict.h"
#include "Typified.StructureTreeRootDict.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace Quillon {
class CDocument;
class CObjectIdSet;
class CPdfDictionary;
class CPdfValue;
} // namespace Quillon

namespace HighlevelContent {

// One thing met on the way down.
struct TStructureItem {
    enum class TKind { Element, Mcid, Mcr, Objr };
    TKind kind = TKind::Element;
    // 0 for the root's own children.
    std::int32_t depth = 0;
    // The element met, or the element whose K holds the content item.
    Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict> element;
    // The structure type as written (S), for an element.
    Tsl::CString type;
    // The MCID of a content item (-1 for an object reference).
    std::int64_t mcid = -1;
    // The object number of the page the item is on: its own Pg, else the Pg
    // of the nearest element above it that has one; -1 for none.
    std::int32_t page = -1;
    // A marked-content reference that names a stream (Stm): its MCID is
    // that stream's, not the page's.
    bool inStream = false;
};

// The MCID a marked-content reference names; -1 for a reference without a
// whole number of zero or more there, which names no marked content (the
// typed getter reads a missing MCID as 0, which would take a damaged entry
// for MCID 0's link).
std::int64_t ReferencedMcid(Quillon::AutoTypified::IMarkedContentReferenceDict* reference);

// The elements and content items below the root in document order (an
// element before its children, children in K order).
void WalkStructureTree(Quillon::AutoTypified::IStructureTreeRootDict* root,
                       const std::function<void(const TStructureItem&)>& visit);

// What the Type entry of a dictionary, as stored, says: no name, a
// structure element's, the root's, another name, or a reference (which the
// typed reads resolve and the kinds of a K array do not).
enum class TStoredType { None, Element, Root, Other, Indirect };
TStoredType StoredTypeOf(const Quillon::CPdfDictionary& dictionary);

// The dictionary of the object a reference names; null for another value
// or an object that holds none.
Tsl::CPtr<Quillon::CPdfValue> ReferencedDictionary(const Quillon::CPdfValue& value, Quillon::CDocument* document);

// The ancestors of an element below the top of the tree read from the
// values, as the typed climb of the pass that gives IDs goes (from the
// element's parent while a dictionary is no top of the tree, up to the
// first one of `climbed`): their ids, the nearest first, go to `ids` when
// each is an object named by a reference under P, typed as an element or
// not typed, and has an ID exactly when `withIds` says; false where the
// values take another shape or an ancestor's ID is to change (the typed
// climb then goes), with nothing changed.
bool ReadAncestorsWithIds(Quillon::CDocument* document, const Quillon::CPdfDictionary& element, bool withIds,
                          const Quillon::CObjectIdSet& climbed, std::vector<std::int64_t>& ids);

// The elements above the element through P, the nearest first; ends at a
// dictionary that is no element (the root), at a missing P or at a repeat.
std::vector<Tsl::CPtr<Quillon::AutoTypified::IStructureTreeElementDict>>
AncestorsOf(Quillon::AutoTypified::IStructureTreeElementDict* element);

} // namespace HighlevelContent
