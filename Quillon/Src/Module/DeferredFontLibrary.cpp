// The font library loaded on first use (Module/DeferredFontLibrary.h).
#include "Module/DeferredFontLibrary.h"

#include "Fonts/IFontServices.h"
#include "Fonts/IGlyphsCreator.h"
#include "Glyphmere/IPostscriptNames.h"
#include "Tsl/DeferredRegistration.h"
#include "Tsl/Exception.h"
#include "Varnet/IPdfFontNameHelper.h"

#include <array>
#include <cstddef>
#include <dlfcn.h>
#include <mutex>
#include <typeindex>
#include <utility>

namespace Quillon {
namespace {

// The library's file name, found as the dynamic loader finds the libraries
// this one needs: beside it when installed, in the build tree's run path else.
constexpr const char* FontLibraryFile = QUILLON_FONT_LIBRARY_FILE;

// Every class the font library registers when it loads.
constexpr std::array<const char16_t*, 6> FontLibraryNames = {
    Glyphmere::PostscriptNamesClassName,   Fonts::FontServicesClassName,
    Fonts::OpenTypeRecovererClassName,     Fonts::BinaryDataReaderFactoryClassName,
    Fonts::GlyphsCreatorClassName,         Varnet::PdfFontNameHelperClassName,
};

struct CDeferredFontClasses {};

Tsl::CRegistrationType DeferredType()
{
    return typeid(CDeferredFontClasses);
}

// Loads the library once for the process and keeps it loaded: its classes
// stay registered until it unloads at exit. The stand-ins it did not replace
// go, so that a name it lacks is an unknown name, not a loop.
void LoadFontLibrary()
{
    static std::once_flag loaded;
    std::call_once(loaded, [] {
        // The handle is never closed: the library unloads with the process.
        static_cast<void>(dlopen(FontLibraryFile, RTLD_NOW | RTLD_LOCAL));
        Tsl::UnregisterCreateObjectFunctions(DeferredType());
    });
}

template <std::size_t Index>
Tsl::CPtr<Tsl::IObject> CreateAfterLoading()
{
    LoadFontLibrary();
    return Tsl::CreateObject(FontLibraryNames[Index]);
}

template <std::size_t... Index>
void RegisterStandIns(std::index_sequence<Index...>)
{
    (Tsl::RegisterDeferredCreateObjectFunction(Tsl::CUnicodeString(FontLibraryNames[Index]),
                                               &CreateAfterLoading<Index>, DeferredType()),
     ...);
}

} // namespace

void RegisterDeferredFontLibraryClasses()
{
    RegisterStandIns(std::make_index_sequence<FontLibraryNames.size()>());
}

void UnregisterDeferredFontLibraryClasses()
{
    Tsl::UnregisterCreateObjectFunctions(DeferredType());
}

} // namespace Quillon
