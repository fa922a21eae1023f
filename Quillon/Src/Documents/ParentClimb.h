// The one climb up a page's Parent chain, for what the page inherits.
//
// A page takes Resources, MediaBox, CropBox and Rotate from the nearest node
// above it that gives one. Every reader of an inherited entry climbs the
// chain through this class, so that all of them agree on where it ends and
// on what counts as a node's own entry.
#pragma once

#include "Tsl/HashTable.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

namespace Quillon {

class CDocument;
class CPdfDictionary;
class CPdfValue;

// The entries a page takes from its ancestors when it has none of its own.
inline const char* const InheritedPageKeys[] = {"Resources", "MediaBox", "CropBox", "Rotate"};

class CParentClimb {
public:
    // The climb from the page dictionary (or from any node: the climb
    // starts at its Parent). Only the nodes climbed count as met, so that
    // where a chain ends depends on the nodes alone: a page that names
    // itself as Parent is climbed once, as a node.
    CParentClimb(CPdfDictionary& start, CDocument* document);

    // The next node up; null when the chain ends: at a dictionary without
    // Parent, at a Parent that is no dictionary, a reference that names
    // none or one the file holds damaged, and at a node met before (CameRound then answers true). A node
    // is never climbed twice, whatever the file's Parent entries say, and
    // nothing is written into the nodes climbed.
    CPdfDictionary* Next();
    bool CameRound() const noexcept { return m_cameRound; }

    // The entry of the dictionary that a page below it would inherit, as
    // stored (a reference stays one); null when the dictionary has none that
    // counts. An entry counts when its value, a reference followed, is of
    // the kind the key holds: an array for MediaBox and CropBox, a dictionary
    // for Resources, an integer for Rotate (any value that is not null for
    // another key). A null, a reference that names nothing, a value the file
    // holds damaged where it is read and a value of another kind are as good
    // as absent: the page takes the entry from further up, as readers of the
    // file do.
    static CPdfValue* HeldValue(CPdfDictionary& dictionary, const Tsl::CString& key, CDocument* document);

    // What the first node up the chain that holds the entry (HeldValue)
    // gives; null when none does before the chain ends. The start's own
    // entry is not looked at.
    static Tsl::CPtr<CPdfValue> FindInherited(CPdfDictionary& start, const Tsl::CString& key, CDocument* document);
    // The page's own entry when it holds one (HeldValue), else what it
    // inherits (FindInherited).
    static Tsl::CPtr<CPdfValue> PageValue(CPdfDictionary& page, const Tsl::CString& key, CDocument* document);

private:
    CDocument* m_document;
    Tsl::CPtr<CPdfDictionary> m_at;
    Tsl::CHashTable<std::int64_t> m_met;
    bool m_cameRound = false;
};

} // namespace Quillon
