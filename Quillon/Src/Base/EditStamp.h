// When an object that a high-level item hands out was last changed: a value
// of the process-wide counter of unique ids, taken at each change, so that
// one comparison tells whether the object changed since a given moment (a
// value of the same counter taken then). An object never changed has 0.
#pragma once

#include "Quillon/Types.h"

#include <cstdint>

namespace Quillon {

class IEditStamped {
public:
    // The stamp of the object's last change, 0 when it never changed.
    virtual std::int64_t GetEditStamp() const noexcept = 0;

protected:
    ~IEditStamped() = default;
};

class CEditStamp {
public:
    void Touch() noexcept { m_stamp = AllocateNewSessionUniqueId(); }
    std::int64_t Get() const noexcept { return m_stamp; }
    // A copy of an object keeps the latest stamp of what it copies, so that
    // a change made before the copy still tells after it.
    void Keep(std::int64_t stamp) noexcept { m_stamp = stamp > m_stamp ? stamp : m_stamp; }

private:
    std::int64_t m_stamp = 0;
};

// The stamp of an object that keeps one, 0 for an object that does not.
template <class T> std::int64_t EditStampOf(const T* object) noexcept
{
    const auto* stamped = dynamic_cast<const IEditStamped*>(object);
    return stamped ? stamped->GetEditStamp() : 0;
}

} // namespace Quillon
