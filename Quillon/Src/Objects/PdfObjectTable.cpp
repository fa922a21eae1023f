#include "Objects/PdfObjectTable.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace Quillon {

namespace {

constexpr std::size_t FirstSize = 64;
constexpr std::uint64_t SpreadFactor = 0x9E3779B97F4A7C15ULL;

} // namespace

std::size_t CPdfObjectTable::SlotOf(std::int64_t uniqueId) const noexcept
{
    // Ids handed out one after the other land far apart.
    return static_cast<std::size_t>((static_cast<std::uint64_t>(uniqueId) * SpreadFactor) >> m_shift);
}

std::size_t CPdfObjectTable::Find(std::int64_t uniqueId) const noexcept
{
    const std::size_t mask = m_slots.size() - 1;
    const std::uintptr_t tag = TagOf(uniqueId);
    for (std::size_t i = SlotOf(uniqueId);; i = (i + 1) & mask) {
        const std::uintptr_t slot = m_slots[i];
        if (!slot || ((slot & TagMask) == tag && KeyOf(slot) == uniqueId))
            return i;
    }
}

CPdfObject* CPdfObjectTable::Lookup(std::int64_t uniqueId) const noexcept
{
    if (m_count == 0)
        return nullptr;
    const std::uintptr_t slot = m_slots[Find(uniqueId)];
    return slot ? ObjectOf(slot) : nullptr;
}

void CPdfObjectTable::Add(CPdfObject* object)
{
    const auto address = reinterpret_cast<std::uintptr_t>(object);
    if (!object || (address & TagMask) != 0)
        TSL_INTERNAL_ERROR();
    // At most four fifths full: a probe stays short.
    if ((m_count + 1) * 5 > m_slots.size() * 4)
        Grow();
    const std::int64_t id = object->CObjectUniqueId::Get();
    const std::size_t i = Find(id);
    if (m_slots[i])
        TSL_INTERNAL_ERROR();
    object->AddRef();
    m_slots[i] = address | TagOf(id);
    ++m_count;
}

bool CPdfObjectTable::Remove(std::int64_t uniqueId)
{
    if (m_count == 0)
        return false;
    const std::size_t mask = m_slots.size() - 1;
    std::size_t hole = Find(uniqueId);
    if (!m_slots[hole])
        return false;
    // The handle may be the last reference to its object: it goes once the
    // table is whole again.
    const Tsl::CPtr<CPdfObject> removed(ObjectOf(m_slots[hole]));
    ObjectOf(m_slots[hole])->Release();
    m_slots[hole] = 0;
    --m_count;
    // Later handles of the run move back into the hole unless their own
    // slot lies after it, so that every handle stays reachable from its slot.
    for (std::size_t next = (hole + 1) & mask; m_slots[next]; next = (next + 1) & mask) {
        const std::size_t home = SlotOf(KeyOf(m_slots[next]));
        const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        m_slots[hole] = m_slots[next];
        m_slots[next] = 0;
        hole = next;
    }
    return true;
}

CPdfObjectTable::~CPdfObjectTable()
{
    RemoveAll();
}

void CPdfObjectTable::RemoveAll()
{
    std::vector<std::uintptr_t> slots = std::move(m_slots);
    m_slots.clear();
    m_count = 0;
    m_shift = 64;
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (const std::uintptr_t slot : slots) {
        if (slot) {
            lowest = std::min(lowest, KeyOf(slot));
            highest = std::max(highest, KeyOf(slot));
        }
    }
    if (lowest <= highest && static_cast<std::uint64_t>(highest - lowest) < slots.size()) {
        // Ids made one after the other fit in the slots as they stand: each
        // handle moves to the slot of its id's rank, reading each id about
        // twice instead of at every comparison of a sort.
        const auto rank = [lowest](std::uintptr_t slot) { return static_cast<std::size_t>(KeyOf(slot) - lowest); };
        for (std::size_t i = 0; i < slots.size(); ++i) {
            while (slots[i] && rank(slots[i]) != i) {
                const std::size_t target = rank(slots[i]);
                std::swap(slots[i], slots[target]);
            }
        }
    } else {
        const auto held = std::partition(slots.begin(), slots.end(), [](std::uintptr_t slot) { return slot != 0; });
        std::sort(slots.begin(), held, [](std::uintptr_t a, std::uintptr_t b) { return KeyOf(a) < KeyOf(b); });
    }
    for (const std::uintptr_t slot : slots) {
        if (slot)
            ObjectOf(slot)->Release();
    }
}

void CPdfObjectTable::Grow()
{
    const std::size_t size = m_slots.empty() ? FirstSize : m_slots.size() * 2;
    std::vector<std::uintptr_t> old(size, 0);
    old.swap(m_slots);
    int bits = 0;
    while ((std::size_t{1} << bits) < size)
        ++bits;
    m_shift = 64 - bits;
    const std::size_t mask = size - 1;
    // The references move with the slots.
    for (const std::uintptr_t held : old) {
        if (!held)
            continue;
        std::size_t i = SlotOf(KeyOf(held));
        while (m_slots[i])
            i = (i + 1) & mask;
        m_slots[i] = held;
    }
}

} // namespace Quillon
