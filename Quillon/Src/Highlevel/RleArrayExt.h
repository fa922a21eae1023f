// A run-length array: positions 0 .. total - 1 covered by entries {length,
// value} one after the other, values compared by identity. A cursor keeps the
// entry of the last lookup so that a scan in order costs one step per entry.
#pragma once

#include "Tsl/Object.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace HighlevelContent {

// Outside archive reading the lengths are at least 1 and add up to the total, and Insert and
// Delete join neighbours that come to hold the same value. The cursor is a pair: m_cursorStart
// must be the first position of entry m_cursorIndex, so code that changes entries before or at the
// cursor must correct both. Lookups move the cursor, so even reads from two threads need a lock.
template <class T>
class CRleArrayExt {
public:
    struct CEntry {
        std::int32_t Length = 0;
        Tsl::CPtr<T> Value;
    };

    std::int32_t GetTotal() const noexcept { return m_total; }
    std::int32_t GetEntryCount() const noexcept { return static_cast<std::int32_t>(m_entries.size()); }
    // The reference lasts only until the entries change, since they live in a vector.
    const CEntry& GetEntry(std::int32_t index) const
    {
        TSL_CHECK_INTERNAL(index >= 0 && index < GetEntryCount());
        return m_entries[static_cast<std::size_t>(index)];
    }

    void Clear()
    {
        m_entries.clear();
        m_total = 0;
        m_cursorIndex = 0;
        m_cursorStart = 0;
    }

    // For archive reading: appends an entry as it stands (a length below 1
    // is refused by the caller).
    void AppendEntry(std::int32_t length, Tsl::CPtr<T> value)
    {
        // Neither the total nor equal neighbours are looked after here; positions can be looked up
        // only after SetTotal, which must be given the sum of the lengths.
        m_entries.push_back(CEntry{length, std::move(value)});
    }
    void SetTotal(std::int32_t total) noexcept
    {
        m_total = total;
        m_cursorIndex = 0;
        m_cursorStart = 0;
    }
    // The sum of the entries' lengths (64-bit, so a damaged archive cannot
    // overflow it).
    std::int64_t SumOfLengths() const noexcept
    {
        std::int64_t sum = 0;
        for (const CEntry& entry : m_entries)
            sum += entry.Length;
        return sum;
    }

    // The value that covers the position, not counted.
    T* GetAt(std::int32_t position)
    {
        const std::int32_t i = Lookup(position);
        return m_entries[static_cast<std::size_t>(i)].Value.Get();
    }

    // Adds count positions before the given one; position == total appends. A null value is stored
    // like another one.
    void Insert(std::int32_t position, std::int32_t count, T* value)
    {
        TSL_CHECK_INTERNAL(count >= 0 && position >= 0 && position <= m_total);
        if (count == 0)
            return;
        // Appending moves no entry's start, so the cursor stays right. This branch also serves the
        // empty array, on which Lookup would fail.
        if (position == m_total) {
            if (!m_entries.empty() && m_entries.back().Value.Get() == value)
                m_entries.back().Length += count;
            else
                m_entries.push_back(CEntry{count, Tsl::CPtr<T>(value)});
        } else {
            const std::int32_t i = Lookup(position);
            // Lookup has just put the cursor on entry i, so s is the first position of that entry.
            const std::int32_t s = m_cursorStart;
            CEntry& entry = m_entries[static_cast<std::size_t>(i)];
            if (entry.Value.Get() == value) {
                entry.Length += count;
            } else if (position == s) {
                // On a border the entry before may hold the value too. Growing it pushes entry i
                // back by count, so the cursor start moves with it.
                if (i >= 1 && m_entries[static_cast<std::size_t>(i - 1)].Value.Get() == value) {
                    m_entries[static_cast<std::size_t>(i - 1)].Length += count;
                    m_cursorIndex = i;
                    m_cursorStart = s + count;
                } else {
                    m_entries.insert(m_entries.begin() + i, CEntry{count, Tsl::CPtr<T>(value)});
                    m_cursorIndex = i;
                    m_cursorStart = s;
                }
            } else {
                // Splits the entry around the new one: inserting 2 of B at position 3 of {5, A}
                // gives keep = 3 and rest = 2, so {3, A}, {2, B}, {2, A}. The first part still
                // starts at s, so the cursor holds.
                const std::int32_t keep = position - s;
                const std::int32_t rest = entry.Length - keep;
                // Copied before the insertion, which may move the vector's storage and leave the
                // reference entry dangling.
                Tsl::CPtr<T> old = entry.Value;
                entry.Length = keep;
                auto at = m_entries.begin() + i + 1;
                at = m_entries.insert(at, CEntry{count, Tsl::CPtr<T>(value)});
                if (rest > 0)
                    m_entries.insert(at + 1, CEntry{rest, old});
            }
        }
        m_total += count;
    }

    void Delete(std::int32_t position, std::int32_t count)
    {
        TSL_CHECK_INTERNAL(count >= 0 && position >= 0);
        if (count == 0)
            return;
        // Summed in 64 bits, since position + count could overflow 32.
        TSL_CHECK_INTERNAL(static_cast<std::int64_t>(position) + count <= m_total);
        std::int32_t i = Lookup(position);
        std::int32_t s = m_cursorStart;
        // The entries before i keep their places (a merge below only grows
        // entry i - 1), so the cursor on entry i - 1 stays right.
        if (i == 0) {
            m_cursorIndex = 0;
            m_cursorStart = 0;
        } else {
            m_cursorIndex = i - 1;
            m_cursorStart = s - m_entries[static_cast<std::size_t>(i - 1)].Length;
        }
        // Position stays fixed while the positions behind it close up; s is the start of entry i
        // in each round. Deleting 4 at position 3 from {5, A}, {3, B} takes 2 from A, then 2 from
        // B, and leaves {3, A}, {1, B}.
        while (count > 0) {
            TSL_CHECK_INTERNAL(i < GetEntryCount());
            CEntry& entry = m_entries[static_cast<std::size_t>(i)];
            const std::int32_t take = std::min(count, s + entry.Length - position);
            if (take < entry.Length) {
                entry.Length -= take;
                ++i;
                s = position;
            } else {
                m_entries.erase(m_entries.begin() + i);
                // Removing a whole entry can bring equal neighbours together. From {3, A}, {2, B},
                // {4, A}, deleting 2 at position 3 erases B and joins the rest to {7, A}; s goes
                // back from 3 to 0, the start of the joined entry.
                if (i >= 1 && i < GetEntryCount() &&
                    m_entries[static_cast<std::size_t>(i - 1)].Value.Get() ==
                        m_entries[static_cast<std::size_t>(i)].Value.Get()) {
                    CEntry& previous = m_entries[static_cast<std::size_t>(i - 1)];
                    s -= previous.Length;
                    previous.Length += m_entries[static_cast<std::size_t>(i)].Length;
                    m_entries.erase(m_entries.begin() + i);
                    --i;
                }
            }
            m_total -= take;
            count -= take;
        }
    }

private:
    // The entry covering the position; it becomes the cursor.
    std::int32_t Lookup(std::int32_t position)
    {
        TSL_CHECK_INTERNAL(position >= 0 && position < m_total && !m_entries.empty());
        std::int32_t i = m_cursorIndex;
        std::int64_t s = m_cursorStart;
        if (i >= GetEntryCount()) {
            i = 0;
            s = 0;
        }
        if (position < s) {
            while (i > 0) {
                --i;
                s -= m_entries[static_cast<std::size_t>(i)].Length;
                if (s <= position)
                    break;
            }
            TSL_CHECK_INTERNAL(s <= position);
        } else {
            while (true) {
                // Reached only when the total exceeds the sum of the lengths, as a wrong SetTotal
                // would make it.
                TSL_CHECK_INTERNAL(i < GetEntryCount());
                const std::int64_t end = s + m_entries[static_cast<std::size_t>(i)].Length;
                if (end > position)
                    break;
                s = end;
                ++i;
            }
        }
        m_cursorIndex = i;
        m_cursorStart = static_cast<std::int32_t>(s);
        return i;
    }

    std::vector<CEntry> m_entries;
    std::int32_t m_total = 0;
    std::int32_t m_cursorIndex = 0;
    std::int32_t m_cursorStart = 0;
};

} // namespace HighlevelContent
