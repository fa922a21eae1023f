// Marked-content sequences that paint nothing where they were read ("BDC
// EMC", or a sequence holding only state changes, a clip no item is drawn
// in, or such sequences): no item stands in them, so none carries them in
// its marked content. They go with the item read after them, or with the
// content's end, and are written before that item inside the sequences that
// were open around them; an item deleted takes them along, an item moved
// moves them.
#pragma once

#include "Quillon/HighlevelContent.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace HighlevelContent {

struct CUnpaintedSequence {
    // The sequences open around it, outermost first, points left out; with
    // the key of the content or form they were read in. Set on the outermost
    // only: one nested in another is written inside it.
    Tsl::CPtr<IMarkedContentItems> enclosing;
    Tsl::CPtr<IMarkedContentItem> sequence;
    // The sequences nested in it, in the order read.
    std::vector<CUnpaintedSequence> inside;
};

using CUnpaintedSequences = std::vector<CUnpaintedSequence>;

class CStructureUndoRecord;

// What an item carries: the sequences read before it, and, on the last item
// of a form kept as the form's, those read after it at the form's end.
struct CCarriedSequences {
    CUnpaintedSequences before;
    CUnpaintedSequences after;
    // The links of their MCIDs that the item's deletion took out of the
    // structure, put back when it is inserted again into the content it was
    // deleted from (that content's handle).
    std::vector<std::shared_ptr<CStructureUndoRecord>> unlinked;
    std::uint64_t unlinkedFrom = 0;

    bool IsEmpty() const noexcept { return before.empty() && after.empty(); }
};

// Calls the visitor with the key and MCID of every sequence of the list that
// has one, nested ones included (the key is that of the enclosing stack of
// the outermost, -1 when it has none).
void ForEachUnpaintedMcid(const CUnpaintedSequences& sequences,
                          const std::function<void(std::int32_t key, std::int32_t mcid)>& visit);

} // namespace HighlevelContent
