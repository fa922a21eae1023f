// The entries of ExtGState dictionaries that the graphic state has no field
// for: transfer functions (TR, TR2), black generation (BG, BG2), undercolour
// removal (UCR, UCR2), halftones (HT) and every key the library gives no
// meaning to. A gs puts them in effect as a reader does, on top of those in
// effect before, and a written gs puts them back, so that content written
// back draws as it did.
//
// A set is made once and never changed: the renderer makes a new one at a gs
// that gives such entries, and records, state objects and items share it.
#pragma once

#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <vector>

namespace Quillon {
class CPdfDictionary;
class CPdfValue;
} // namespace Quillon

namespace HighlevelContent {

class CExtGStateEntries final : public virtual Tsl::IObject {
public:
    struct CEntry {
        Tsl::CString Key;
        // As the dictionary held it: a reference stays a reference.
        Tsl::CPtr<Quillon::CPdfValue> Value;
    };

    // The set in effect after a gs of the dictionary over `earlier` (null:
    // none in effect). An entry replaces the one of its key, and the other
    // key of the same parameter (TR and TR2, BG and BG2, UCR and UCR2) when
    // the dictionary does not give that too; a null entry is absent. The
    // answer is `earlier` itself when the dictionary gives no such entry,
    // and null for a set without entries.
    static Tsl::CPtr<CExtGStateEntries> Apply(CExtGStateEntries* earlier, const Quillon::CPdfDictionary& gs);
    // The set of the entries (as a graphic state's saved form holds them):
    // null entries and keys the graphic state has a field for are left out,
    // a later entry of a key replaces an earlier one; null for no entry.
    static Tsl::CPtr<CExtGStateEntries> FromEntries(const std::vector<CEntry>& entries);
    // Whether the graphic state has a field for the key (or it names the
    // dictionary's type): such keys are never in a set.
    static bool IsModelled(const Tsl::CString& key);
    // Whether a gs can bring the entries in effect to the wanted ones: a
    // transfer function, black generation, undercolour removal and halftone
    // end with the device's default, but a key of no known meaning cannot
    // be ended by a gs: every such key in effect must be wanted too.
    static bool CanBecome(const CExtGStateEntries* inEffect, const CExtGStateEntries* wanted);
    // Equal sets: the same entries, values equal by content; null is the
    // set without entries.
    static bool IsSame(const CExtGStateEntries* a, const CExtGStateEntries* b);

    const std::vector<CEntry>& GetEntries() const noexcept { return m_entries; }
    // The value of the key, null when the set has none.
    Quillon::CPdfValue* Find(const Tsl::CString& key) const;

private:
    ~CExtGStateEntries() override;
    std::vector<CEntry> m_entries;
};

} // namespace HighlevelContent
