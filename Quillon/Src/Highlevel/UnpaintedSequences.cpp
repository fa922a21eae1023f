/*
 * Walks unpainted sequences depth first, reporting a sequence's MCID before those nested in it, in
 * the order read.
 */
#include "Highlevel/UnpaintedSequences.h"

namespace HighlevelContent {

namespace {

void VisitMcids(const CUnpaintedSequence& sequence, std::int32_t key,
                const std::function<void(std::int32_t, std::int32_t)>& visit)
{
    if (sequence.sequence) {
        const std::int32_t mcid = sequence.sequence->GetMCID();
        // A negative MCID is not reported, but the sequences nested inside are still walked.
        if (mcid >= 0)
            visit(key, mcid);
    }
    for (const CUnpaintedSequence& inner : sequence.inside)
        VisitMcids(inner, key, visit);
}

} // namespace

void ForEachUnpaintedMcid(const CUnpaintedSequences& sequences,
                          const std::function<void(std::int32_t key, std::int32_t mcid)>& visit)
{
    // Nested entries have no enclosing stack of their own, so the outermost key is handed down.
    for (const CUnpaintedSequence& sequence : sequences)
        VisitMcids(sequence, sequence.enclosing ? sequence.enclosing->GetFormStructParents() : -1, visit);
}

} // namespace HighlevelContent
