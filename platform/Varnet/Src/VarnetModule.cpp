// Registration of the text tools while the library is loaded.
#include "TextTools.h"
#include "Tsl/Registry.h"

#include <typeindex>

namespace Varnet {
namespace {

constexpr char ModuleName[] = "Varnet";

// Registration tag of the module's classes.
struct CVarnetModule {};

void LoadModule()
{
    Tsl::RegisterClass<CTextTools>(TextToolsClassName, Tsl::CRegistrationType(typeid(CVarnetModule)));
}

void UnloadModule()
{
    Tsl::UnregisterCreateObjectFunctions(Tsl::CRegistrationType(typeid(CVarnetModule)));
}

__attribute__((constructor)) void OnLibraryLoad()
{
    Tsl::RegisterModuleFromLibraryLoad(ModuleName, LoadModule, UnloadModule);
}

__attribute__((destructor)) void OnLibraryUnload()
{
    Tsl::UnregisterModuleFromLibraryUnload(ModuleName);
}

} // namespace
} // namespace Varnet
