/*
 * Maps numeric ids to objects in one table for the whole process, with a mutex around each access.
 * The table holds plain pointers and keeps no object alive, so an owner must release its handle
 * before the object goes away.
 */
#include "Tsl/HandleTable.h"

#include <mutex>
#include <unordered_map>

namespace Tsl {
namespace {

class CHandleTable {
public:
    static CHandleTable& Instance()
    {
        // Never destroyed: handles may be released during static destruction.
        static CHandleTable* table = new CHandleTable();
        return *table;
    }

    std::uint64_t Register(IObject* object)
    {
        std::lock_guard lock(m_mutex);
        std::uint64_t id = m_nextId++;
        m_objects.emplace(id, object);
        return id;
    }

    IObject* Lookup(std::uint64_t id) noexcept
    {
        std::lock_guard lock(m_mutex);
        auto it = m_objects.find(id);
        return it == m_objects.end() ? nullptr : it->second;
    }

    bool Release(std::uint64_t id)
    {
        std::lock_guard lock(m_mutex);
        return m_objects.erase(id) != 0;
    }

private:
    std::mutex m_mutex;
    // Ids start at 1, leaving 0 free to mean null, and count upwards without reuse, so a released
    // id does not find a later object.
    std::uint64_t m_nextId = 1;
    std::unordered_map<std::uint64_t, IObject*> m_objects;
};

} // namespace

std::uint64_t RegisterHandle(IObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    return CHandleTable::Instance().Register(object);
}

IObject* LookupHandle(std::uint64_t id) noexcept
{
    return CHandleTable::Instance().Lookup(id);
}

void ReleaseHandle(std::uint64_t id)
{
    if (!CHandleTable::Instance().Release(id))
        TSL_INTERNAL_ERROR();
}

} // namespace Tsl
