#include "Syntax/PdfRecentValues.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectsManager.h"

#include <cstring>

namespace Quillon {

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
    const std::int64_t targetId = document->GetObjectsManager().GetOrCreateRefTargetId(objectNumber, generation);
    Tsl::CPtr<CPdfObjRef>& slot = m_references[SlotOf(static_cast<std::uint64_t>(targetId))];
    if (!slot || slot->GetTargetId() != targetId)
        CPdfObjRef::CreateForNumber(slot, objectNumber, generation, document);
    holder = slot.Get();
}

} // namespace Quillon
