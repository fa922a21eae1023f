// Registration of the imaging library's creatable classes while it is loaded.

#include "ColorConverters.h"
#include "ExtensionsManager.h"
#include "LzwParams.h"
#include "StreamsToolkit.h"
#include "Tsl/Registry.h"

namespace Image {
namespace {

// Loading and unloading must pass the same name, since it is what identifies the module to the
// registry.
constexpr const char* ModuleName = "Imaging";

// An empty type used only for its typeid, which marks the registrations below as belonging to this
// library.
struct CImagingModule {};

// Binds each public class name to the class that implements it. A new creatable class needs a line
// here with the same tag, so that UnregisterClasses covers it.
void RegisterClasses()
{
    Tsl::RegisterClass<CExtensionsManager>(ExtensionsManagerClassName, typeid(CImagingModule));
    Tsl::RegisterClass<CStreamsToolkit>(StreamsToolkitClassName, typeid(CImagingModule));
    Tsl::RegisterClass<CLzwParams>(LzwParamsClassName, typeid(CImagingModule));
    Tsl::RegisterClass<CDeviceCMYKToRGBConverter>(DeviceCMYKToRGBConverterName, typeid(CImagingModule));
    Tsl::RegisterClass<CCalGrayToGrayConverter>(CalGrayToGrayConverterName, typeid(CImagingModule));
    Tsl::RegisterClass<CCalRGBToRGBConverter>(CalRGBToRGBConverterName, typeid(CImagingModule));
    Tsl::RegisterClass<CLabToRGBConverter>(LabToRGBConverterName, typeid(CImagingModule));
    Tsl::RegisterClass<COneComponentICCConverter>(OneComponentICCConverterName, typeid(CImagingModule));
    Tsl::RegisterClass<CThreeComponentsICCConverter>(ThreeComponentsICCConverterName, typeid(CImagingModule));
    Tsl::RegisterClass<CFourComponentsICCConverter>(FourComponentsICCConverterName, typeid(CImagingModule));
}

// One call with the tag stands for all the registrations above, so no list of names has to be kept
// in step.
void UnregisterClasses()
{
    Tsl::UnregisterCreateObjectFunctions(typeid(CImagingModule));
}

// Runs when the shared library is loaded, without any call from the host, and hands both functions
// to the registry.
__attribute__((constructor)) void LoadModule()
{
    Tsl::RegisterModule(ModuleName, RegisterClasses, UnregisterClasses);
}

// The counterpart of LoadModule, run when the library is unloaded or the process exits normally.
__attribute__((destructor)) void UnloadModule()
{
    Tsl::UnregisterModule(ModuleName);
}

} // namespace
} // namespace Image
