// Registration of the shaping library's classes while it is loaded.
#include "GlyphsCreator.h"
#include "Tsl/Registry.h"

#include <typeindex>

namespace Typeloom {
namespace {

constexpr char ModuleName[] = "TypeloomShaping";

// Registration tag of the library's classes.
struct CShapingModule {};

void LoadModule()
{
    Tsl::RegisterClass<CGlyphsCreator>(Fonts::GlyphsCreatorClassName,
                                       Tsl::CRegistrationType(typeid(CShapingModule)));
}

void UnloadModule()
{
    Tsl::UnregisterCreateObjectFunctions(Tsl::CRegistrationType(typeid(CShapingModule)));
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
} // namespace Typeloom
