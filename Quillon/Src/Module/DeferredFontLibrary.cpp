// The font and shaping libraries loaded on first use (Module/DeferredFontLibrary.h).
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

// The libraries' file names, found as the dynamic loader finds the libraries
// this one needs: beside it when installed, in the build tree's run path else.
// The shaping library (the glyphs creator) needs the font library and loads
// it with itself.
constexpr std::array<const char*, 2> LibraryFiles = {QUILLON_FONT_LIBRARY_FILE, QUILLON_SHAPING_LIBRARY_FILE};

// Every class the libraries register when they load, with the library's index.
struct CDeferredClass {
    const char16_t* name;
    std::size_t library;
};
constexpr std::array<CDeferredClass, 6> DeferredClasses = {{
    {Glyphmere::PostscriptNamesClassName, 0},
    {Fonts::FontServicesClassName, 0},
    {Fonts::OpenTypeRecovererClassName, 0},
    {Fonts::BinaryDataReaderFactoryClassName, 0},
    {Varnet::PdfFontNameHelperClassName, 0},
    {Fonts::GlyphsCreatorClassName, 1},
}};

// The stand-ins of each library are registered with a type of their own.
template <std::size_t Library> struct CDeferredClasses {};

Tsl::CRegistrationType DeferredType(std::size_t library)
{
    static_assert(LibraryFiles.size() == 2, "a tag type for each library");
    return library == 0 ? Tsl::CRegistrationType(typeid(CDeferredClasses<0>))
                        : Tsl::CRegistrationType(typeid(CDeferredClasses<1>));
}

// Loads a library once for the process and keeps it loaded: its classes stay
// registered until it unloads at exit. The stand-ins of that library it did
// not replace go, so that a name it lacks is an unknown name, not a loop.
void LoadLibrary(std::size_t library)
{
    static std::array<std::once_flag, LibraryFiles.size()> loaded;
    std::call_once(loaded[library], [library] {
        // The handle is never closed: the library unloads with the process.
        static_cast<void>(dlopen(LibraryFiles[library], RTLD_NOW | RTLD_LOCAL));
        Tsl::UnregisterCreateObjectFunctions(DeferredType(library));
    });
}

template <std::size_t Index>
Tsl::CPtr<Tsl::IObject> CreateAfterLoading()
{
    LoadLibrary(DeferredClasses[Index].library);
    return Tsl::CreateObject(DeferredClasses[Index].name);
}

template <std::size_t... Index>
void RegisterStandIns(std::index_sequence<Index...>)
{
    (Tsl::RegisterDeferredCreateObjectFunction(Tsl::CUnicodeString(DeferredClasses[Index].name),
                                               &CreateAfterLoading<Index>, DeferredType(DeferredClasses[Index].library)),
     ...);
}

} // namespace

void RegisterDeferredFontLibraryClasses()
{
    RegisterStandIns(std::make_index_sequence<DeferredClasses.size()>());
}

void UnregisterDeferredFontLibraryClasses()
{
    for (std::size_t library = 0; library < LibraryFiles.size(); ++library)
        Tsl::UnregisterCreateObjectFunctions(DeferredType(library));
}

} // namespace Quillon
