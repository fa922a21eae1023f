#include "Tsl/Registry.h"
#include "Tsl/DeferredRegistration.h"
#include "Tsl/RegisteredClassTable.h"

#include "Tsl/Exception.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Tsl {
namespace {

struct CRegisteredClass {
    CreateObjectFunction create;
    CRegistrationType type;
    const std::type_info* classType;
    // A stand-in for a class of a library not loaded yet, which the
    // library's own registration replaces.
    bool deferred;
    // The order of registration: a class registered under several names
    // keeps the first as its name.
    std::uint64_t order;
    // The name, when the registry keeps a copy of it; a name of a table of
    // classes is the table's own text, which lives until its classes are
    // removed.
    std::unique_ptr<std::u16string> ownName;
};

struct CModuleRecord {
    std::string name;
    ModuleHook unload;
};

// Process-wide registry. Registration happens while modules load and unload;
// lookups may come from any thread, so every access takes the lock.
class CRegistry {
public:
    static CRegistry& Instance()
    {
        // Never destroyed: modules may unregister after static destruction began.
        static CRegistry* registry = new CRegistry();
        return *registry;
    }

    void Register(const CUnicodeString& name, CreateObjectFunction create, CRegistrationType type,
                  const std::type_info* classType)
    {
        if (!create || name.IsEmpty())
            TSL_INTERNAL_ERROR();
        std::lock_guard lock(m_mutex);
        Reserve();
        Add(CopiedName(name), create, type, classType);
    }

    void RegisterTable(const TRegisteredClass* classes, std::size_t count, CRegistrationType type)
    {
        if (count != 0 && !classes)
            TSL_INTERNAL_ERROR();
        for (std::size_t index = 0; index < count; ++index)
            if (!classes[index].create || !classes[index].name || !classes[index].name[0])
                TSL_INTERNAL_ERROR();
        std::lock_guard lock(m_mutex);
        // All or nothing: a name registered already, but by a stand-in, is
        // found before any row is added.
        for (std::size_t index = 0; index < count; ++index) {
            auto it = m_classes.find(std::u16string_view(classes[index].name));
            if (it != m_classes.end() && !it->second.deferred)
                TSL_INTERNAL_ERROR();
        }
        Reserve();
        for (std::size_t index = 0; index < count; ++index)
            Add(CRegisteredClass{classes[index].create, type, classes[index].classType, false, 0, nullptr},
                classes[index].name);
    }

    void RegisterDeferred(const CUnicodeString& name, CreateObjectFunction create, CRegistrationType type)
    {
        if (!create || name.IsEmpty())
            TSL_INTERNAL_ERROR();
        std::lock_guard lock(m_mutex);
        Reserve();
        // The library may have registered the class already.
        if (m_classes.find(std::u16string_view(name.Std())) != m_classes.end())
            return;
        CRegisteredClass entry{create, type, nullptr, true, ++m_lastOrder, CopiedName(name)};
        const std::u16string_view key(*entry.ownName);
        m_classes.emplace(key, std::move(entry));
    }

    void Unregister(CRegistrationType type)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_classes.begin(); it != m_classes.end();) {
            if (it->second.type == type) {
                it = m_classes.erase(it);
                m_namesComplete = false;
            } else {
                ++it;
            }
        }
    }

    CreateObjectFunction Find(std::u16string_view name)
    {
        std::lock_guard lock(m_mutex);
        auto it = m_classes.find(name);
        return it == m_classes.end() ? nullptr : it->second.create;
    }

    CUnicodeString NameOf(const std::type_info& type)
    {
        std::lock_guard lock(m_mutex);
        if (!m_namesComplete) {
            // Made when first asked for, not at every registration: most
            // processes never ask for the name of a class.
            m_names.clear();
            m_names.reserve(m_classes.size());
            for (const auto& [name, entry] : m_classes) {
                if (!entry.classType)
                    continue;
                auto [it, inserted] = m_names.emplace(std::type_index(*entry.classType), name);
                if (!inserted && entry.order < m_classes.find(it->second)->second.order)
                    it->second = name;
            }
            m_namesComplete = true;
        }
        auto it = m_names.find(std::type_index(type));
        return it == m_names.end() ? CUnicodeString() : CUnicodeString(std::u16string(it->second));
    }

    void AddModule(const char* name, ModuleHook unload)
    {
        std::lock_guard lock(m_mutex);
        for (const auto& module : m_modules)
            if (module.name == name)
                TSL_INTERNAL_ERROR();
        m_modules.push_back({name, unload});
    }

    ModuleHook RemoveModule(const char* name)
    {
        std::lock_guard lock(m_mutex);
        for (auto it = m_modules.begin(); it != m_modules.end(); ++it) {
            if (it->name == name) {
                ModuleHook unload = it->unload;
                m_modules.erase(it);
                return unload;
            }
        }
        TSL_INTERNAL_ERROR();
    }

    bool HasModule(const char* name)
    {
        std::lock_guard lock(m_mutex);
        for (const auto& module : m_modules)
            if (module.name == name)
                return true;
        return false;
    }

private:
    static std::unique_ptr<std::u16string> CopiedName(const CUnicodeString& name)
    {
        return std::make_unique<std::u16string>(name.Std());
    }

    // Adds a class under its own copy of the name; a table's class (no copy)
    // under the table's text. Replaces a stand-in of the same name: the
    // stand-in goes with its name, whose text may be its own.
    void Add(std::unique_ptr<std::u16string> ownName, CreateObjectFunction create, CRegistrationType type,
             const std::type_info* classType)
    {
        const std::u16string_view key(*ownName);
        Add(CRegisteredClass{create, type, classType, false, 0, std::move(ownName)}, key);
    }

    void Add(CRegisteredClass entry, std::u16string_view key)
    {
        auto it = m_classes.find(key);
        if (it != m_classes.end()) {
            if (!it->second.deferred)
                TSL_INTERNAL_ERROR();
            m_classes.erase(it);
        }
        entry.order = ++m_lastOrder;
        m_classes.emplace(key, std::move(entry));
        m_namesComplete = false;
    }

    std::mutex m_mutex;
    // Hashed, and looked up by a view of the name: objects are made by name
    // for every item of a page, so a lookup neither copies the name nor
    // compares it with a row of others.
    struct CNameHash {
        using is_transparent = void;
        std::size_t operator()(std::u16string_view name) const noexcept
        {
            return std::hash<std::u16string_view>()(name);
        }
    };
    // Room for the classes a process registers at its start, so that the
    // registration does not grow the table again and again.
    static constexpr std::size_t ExpectedClasses = 2048;

    void Reserve()
    {
        if (m_classes.bucket_count() < ExpectedClasses)
            m_classes.reserve(ExpectedClasses);
    }

    // Keyed by a view of the name, which the entry's copy of it or the table
    // of classes it came from keeps.
    std::unordered_map<std::u16string_view, CRegisteredClass, CNameHash> m_classes;
    // The registered name of each class, viewing the keys of m_classes;
    // complete only while m_namesComplete holds.
    std::unordered_map<std::type_index, std::u16string_view> m_names;
    bool m_namesComplete = false;
    std::uint64_t m_lastOrder = 0;
    std::vector<CModuleRecord> m_modules;
};

}  // namespace

void RegisterCreateObjectFunction(const CUnicodeString& name, CreateObjectFunction create, CRegistrationType type,
                                  const std::type_info* classType)
{
    CRegistry::Instance().Register(name, create, type, classType);
}

void RegisterCreateObjectFunctions(const TRegisteredClass* classes, std::size_t count, CRegistrationType type)
{
    CRegistry::Instance().RegisterTable(classes, count, type);
}

void RegisterDeferredCreateObjectFunction(const CUnicodeString& name, CreateObjectFunction create,
                                          CRegistrationType type)
{
    CRegistry::Instance().RegisterDeferred(name, create, type);
}

void UnregisterCreateObjectFunctions(CRegistrationType type)
{
    CRegistry::Instance().Unregister(type);
}

bool IsClassRegistered(const CUnicodeString& name)
{
    return CRegistry::Instance().Find(name.Std()) != nullptr;
}

CPtr<IObject> CreateObject(const CUnicodeString& name)
{
    return CreateObject(name.Std().c_str());
}

CPtr<IObject> CreateObject(const char16_t* name)
{
    if (!name)
        TSL_INTERNAL_ERROR();
    CreateObjectFunction create = CRegistry::Instance().Find(name);
    if (!create)
        TSL_INTERNAL_ERROR();
    CPtr<IObject> object = create();
    if (!object)
        TSL_INTERNAL_ERROR();
    return object;
}

CUnicodeString GetRegisteredName(const IObject& object)
{
    return CRegistry::Instance().NameOf(typeid(object));
}

void RegisterModule(const char* moduleName, ModuleHook load, ModuleHook unload)
{
    if (!moduleName)
        TSL_INTERNAL_ERROR();
    CRegistry::Instance().AddModule(moduleName, unload);
    if (load)
        load();
}

void UnregisterModule(const char* moduleName)
{
    if (!moduleName)
        TSL_INTERNAL_ERROR();
    ModuleHook unload = CRegistry::Instance().RemoveModule(moduleName);
    if (unload)
        unload();
}

bool IsModuleRegistered(const char* moduleName)
{
    return moduleName && CRegistry::Instance().HasModule(moduleName);
}

void RegisterModuleFromLibraryLoad(const char* moduleName, ModuleHook load, ModuleHook unload) noexcept
{
    try {
        RegisterModule(moduleName, load, unload);
    } catch (CException* e) {
        CExceptionHolder holder(e);
        Warning(e);
    }
}

void UnregisterModuleFromLibraryUnload(const char* moduleName) noexcept
{
    try {
        if (IsModuleRegistered(moduleName))
            UnregisterModule(moduleName);
    } catch (CException* e) {
        CExceptionHolder holder(e);
        Warning(e);
    }
}

}  // namespace Tsl
