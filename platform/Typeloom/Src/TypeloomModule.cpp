// Registration of the font module's classes while the library is loaded.
#include "FontHelpers.h"
#include "FontconfigLibrary.h"
#include "FontServices.h"
#include "PostscriptNames.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"

#include <typeindex>

namespace Typeloom {
namespace {

constexpr char ModuleName[] = "Typeloom";

// Registration tag of the module's classes.
struct CTypeloomModule {};

void LoadModule()
{
    // One tag marks all these registrations. UnloadModule makes an equal tag from the same type,
    // so a class registered here under another tag would stay behind.
    const Tsl::CRegistrationType tag(typeid(CTypeloomModule));
    Tsl::RegisterClass<CPostscriptNames>(Glyphmere::PostscriptNamesClassName, tag);
    Tsl::RegisterClass<CFontServices>(Fonts::FontServicesClassName, tag);
    Tsl::RegisterClass<COpenTypeRecoverer>(Fonts::OpenTypeRecovererClassName, tag);
    Tsl::RegisterClass<CStreamsFactory>(Fonts::BinaryDataReaderFactoryClassName, tag);
    Tsl::RegisterClass<CPdfFontNameHelper>(Varnet::PdfFontNameHelperClassName, tag);
}

void UnloadModule()
{
    // The create functions are withdrawn before Fontconfig is released, so the order matters to
    // anyone adding a step.
    Tsl::UnregisterCreateObjectFunctions(Tsl::CRegistrationType(typeid(CTypeloomModule)));
    ReleaseFontconfig();
}

// The dynamic loader runs this by itself when the library is loaded, and the destructor below when
// it is unloaded or the process ends; both must give the same module name.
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
