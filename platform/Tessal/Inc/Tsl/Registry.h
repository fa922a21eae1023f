// The class registry and module registration.
//
// Creatable classes are registered under a dotted UTF-16 name ("Quillon.PdfServices")
// together with a type tag, usually the module that registers them, so that a
// module unregisters all its classes at once when it unloads.
#pragma once

#include <typeindex>
#include <typeinfo>

#include "Tsl/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

namespace Tsl {

// Makes a new object and returns it with its first reference added.
using CreateObjectFunction = CPtr<IObject> (*)();

// A registration tag: any type, usually one per module.
using CRegistrationType = std::type_index;

// `classType`, when given, is the class the function makes, so that the name of
// an object's class can be found again (GetRegisteredName). A name registered
// twice is an internal error.
TSL_API void RegisterCreateObjectFunction(const CUnicodeString& name, CreateObjectFunction create,
                                          CRegistrationType type, const std::type_info* classType = nullptr);
// Removes every class registered with the type.
TSL_API void UnregisterCreateObjectFunctions(CRegistrationType type);
TSL_API bool IsClassRegistered(const CUnicodeString& name);

// Creates an object by registered name; an unknown name is an internal error.
TSL_API CPtr<IObject> CreateObject(const CUnicodeString& name);
// The same for a name given as text (a class-name constant): no string is
// made for the lookup. A null name is an internal error.
TSL_API CPtr<IObject> CreateObject(const char16_t* name);

// Creates by name and casts to the interface; a class that lacks the
// interface is an internal error.
template <class I>
CPtr<I> CreateObject(const CUnicodeString& name)
{
    CPtr<IObject> object = CreateObject(name);
    return CPtr<I>(CheckedCast<I>(object.Get()));
}

template <class I>
CPtr<I> CreateObject(const char16_t* name)
{
    CPtr<IObject> object = CreateObject(name);
    return CPtr<I>(CheckedCast<I>(object.Get()));
}

// The registered name of an object's class, empty when its class was not
// registered (the archive's object form uses it).
TSL_API CUnicodeString GetRegisteredName(const IObject& object);

// Registers one class: the name and a create function that makes T.
template <class T>
void RegisterClass(const CUnicodeString& name, CRegistrationType type)
{
    RegisterCreateObjectFunction(
        name, []() -> CPtr<IObject> { return CPtr<IObject>(static_cast<IObject*>(new T())); }, type, &typeid(T));
}

// Modules: a load hook runs once when the module registers, the unload hook
// when it unregisters.
using ModuleHook = void (*)();
TSL_API void RegisterModule(const char* moduleName, ModuleHook load, ModuleHook unload);
TSL_API void UnregisterModule(const char* moduleName);
TSL_API bool IsModuleRegistered(const char* moduleName);
// The same, for the load and unload hooks of a shared library, which no error
// may leave: an error is reported as a warning. Unregistering a module that
// is not registered does nothing.
TSL_API void RegisterModuleFromLibraryLoad(const char* moduleName, ModuleHook load, ModuleHook unload) noexcept;
TSL_API void UnregisterModuleFromLibraryUnload(const char* moduleName) noexcept;

}  // namespace Tsl
