// The reals and references a reader met lately, handed out again.
#pragma once

#include "Tsl/Object.h"
#include "Values/PdfEntities.h"

#include <array>
#include <cstddef>
#include <cstdint>

namespace Quillon {

class CDocument;

// Neither a real nor a reference is changed once made, so a read that meets
// one it met lately takes the same cell instead of a new one: the files that
// repeat their boxes, matrices and colours, and refer to the same objects
// from many places, hold one cell for each. A slot keeps the last value whose
// content falls to it, so what is kept is bounded (SlotCount of each kind).
// The slots are part of the object, which is the thread's own: a block of
// its own, freed when the thread ends after a document's many small blocks,
// made the allocator sweep them all at the process's exit.
class CPdfRecentValues {
public:
    static constexpr unsigned SlotBits = 12;
    static constexpr std::size_t SlotCount = std::size_t{1} << SlotBits;

    // The calling thread's own slots, made on its first use and freed when it
    // ends: every reader that makes values from file content on the thread
    // (a read nested in another among them) takes its reals and references
    // here, so that the objects of a file hold one cell for each however
    // they are read.
    static CPdfRecentValues& OfThread();

    // The real of exactly these bits (a -0.0 is not a 0.0).
    void TakeReal(Tsl::CPtr<CPdfValue>& holder, double value);
    // The reference to the number and generation in the document, to the
    // target the document's objects manager gives them.
    void TakeReference(Tsl::CPtr<CPdfValue>& holder, CDocument* document, std::int32_t objectNumber,
                       std::int32_t generation);
    // How many references the slots have made on this thread.
    std::uint64_t GetReferencesMade() const noexcept { return m_referencesMade; }

private:
    static std::size_t SlotOf(std::uint64_t content) noexcept;

    std::array<Tsl::CPtr<CPdfFloat>, SlotCount> m_reals;
    std::array<Tsl::CPtr<CPdfObjRef>, SlotCount> m_references;
    std::uint64_t m_referencesMade = 0;
};

} // namespace Quillon
