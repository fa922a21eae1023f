#include "Syntax/PdfRecentValues.h"

#include <cstring>
#include <utility>

namespace Quillon {

CPdfRecentValues& CPdfRecentValues::OfThread()
{
    thread_local CPdfRecentValues recent;
    return recent;
}

std::size_t CPdfRecentValues::SlotOf(std::uint64_t content) noexcept
{
    // Fibonacci hashing: the top bits of the product mix every bit in.
    constexpr std::uint64_t Golden = 0x9E3779B97F4A7C15ull;
    return static_cast<std::size_t>((content * Golden) >> (64 - SlotBits));
}

void CPdfRecentValues::TakeReal(Tsl::CPtr<CPdfValue>& holder, double value)
{
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    Tsl::CPtr<CPdfFloat>& slot = m_reals[SlotOf(bits)];
    if (slot) {
        const double held = slot->GetValue();
        if (std::memcmp(&held, &value, sizeof value) == 0) {
            holder = slot.Get();
            return;
        }
    }
    slot = CPdfFloat::Create(value);
    holder = slot.Get();
}

void CPdfRecentValues::TakeReference(Tsl::CPtr<CPdfValue>& holder, CDocument* document, std::int32_t objectNumber,
                                     std::int32_t generation)
{
    // The reference names the target the document gives; one met lately of
    // the same target takes its place, and only a target not met lately
    // makes a new one.
    const std::int64_t targetId = CPdfObjRef::TargetIdForNumber(objectNumber, generation, document);
    Tsl::CPtr<CPdfObjRef>& slot = m_references[SlotOf(static_cast<std::uint64_t>(targetId))];
    if (!slot || slot->GetTargetId() != targetId) {
        CPdfObjRef::CreateForTargetId(slot, targetId);
        ++m_referencesMade;
    }
    holder = slot.Get();
}

} // namespace Quillon
