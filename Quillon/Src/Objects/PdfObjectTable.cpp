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
    const std::uint32_t tag = TagOf(uniqueId);
    for (std::size_t i = SlotOf(uniqueId);; i = (i + 1) & mask) {
        const Tsl::CPtr<CPdfObject>& slot = m_slots[i];
        if (!slot || (m_tags[i] == tag && KeyOf(slot) == uniqueId))
            return i;
    }
}

CPdfObject* CPdfObjectTable::Lookup(std::int64_t uniqueId) const noexcept
{
    if (m_count == 0)
        return nullptr;
    return m_slots[Find(uniqueId)].Get();
}

void CPdfObjectTable::Add(CPdfObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    // At most four fifths full: a probe stays short.
    if ((m_count + 1) * 5 > m_slots.size() * 4)
        Grow();
    const std::int64_t id = object->CObjectUniqueId::Get();
    const std::size_t i = Find(id);
    if (m_slots[i])
        TSL_INTERNAL_ERROR();
    m_slots[i] = object;
    m_tags[i] = TagOf(id);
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
    Tsl::CPtr<CPdfObject> removed = std::move(m_slots[hole]);
    --m_count;
    // Later handles of the run move back into the hole unless their own
    // slot lies after it, so that every handle stays reachable from its slot.
    for (std::size_t next = (hole + 1) & mask; m_slots[next]; next = (next + 1) & mask) {
        const std::size_t home = SlotOf(KeyOf(m_slots[next]));
        const bool stays = hole <= next ? (hole < home && home <= next) : (hole < home || home <= next);
        if (stays)
            continue;
        m_slots[hole] = std::move(m_slots[next]);
        m_tags[hole] = m_tags[next];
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
    std::vector<Tsl::CPtr<CPdfObject>> slots = std::move(m_slots);
    m_slots.clear();
    m_tags.clear();
    m_count = 0;
    m_shift = 64;
    std::int64_t lowest = std::numeric_limits<std::int64_t>::max();
    std::int64_t highest = std::numeric_limits<std::int64_t>::min();
    for (const Tsl::CPtr<CPdfObject>& slot : slots) {
        if (slot) {
            lowest = std::min(lowest, KeyOf(slot));
            highest = std::max(highest, KeyOf(slot));
        }
    }
    if (lowest <= highest && static_cast<std::uint64_t>(highest - lowest) < slots.size()) {
        // Ids made one after the other fit in the slots as they stand: each
        // handle moves to the slot of its id's rank, reading each id about
        // twice instead of at every comparison of a sort.
        const auto rank = [lowest](const Tsl::CPtr<CPdfObject>& slot) {
            return static_cast<std::size_t>(KeyOf(slot) - lowest);
        };
        for (std::size_t i = 0; i < slots.size(); ++i) {
            while (slots[i] && rank(slots[i]) != i) {
                const std::size_t target = rank(slots[i]);
                std::swap(slots[i], slots[target]);
            }
        }
    } else {
        const auto held = std::partition(slots.begin(), slots.end(),
                                         [](const Tsl::CPtr<CPdfObject>& slot) { return !slot.IsNull(); });
        std::sort(slots.begin(), held,
                  [](const Tsl::CPtr<CPdfObject>& a, const Tsl::CPtr<CPdfObject>& b) { return KeyOf(a) < KeyOf(b); });
    }
    for (Tsl::CPtr<CPdfObject>& slot : slots)
        slot = nullptr;
}

void CPdfObjectTable::Grow()
{
    const std::size_t size = m_slots.empty() ? FirstSize : m_slots.size() * 2;
    std::vector<Tsl::CPtr<CPdfObject>> old(size);
    old.swap(m_slots);
    m_tags.assign(size, 0);
    int bits = 0;
    while ((std::size_t{1} << bits) < size)
        ++bits;
    m_shift = 64 - bits;
    const std::size_t mask = size - 1;
    for (Tsl::CPtr<CPdfObject>& held : old) {
        if (!held)
            continue;
        const std::int64_t id = KeyOf(held);
        std::size_t i = SlotOf(id);
        while (m_slots[i])
            i = (i + 1) & mask;
        m_slots[i] = std::move(held);
        m_tags[i] = TagOf(id);
    }
}

} // namespace Quillon
