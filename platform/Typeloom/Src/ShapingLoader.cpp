// The font services' subsetter, made by the shaping library, which loads when
// the first subsetter is asked for (Shaping/ShapingLibrary.h).
#include "FontServices.h"
#include "ShapingLibrary.h"

#include "Tsl/Exception.h"

#include <dlfcn.h>

namespace Typeloom {
namespace {

// The library's file name, found as the dynamic loader finds the libraries
// this one needs: beside it when installed, in the build tree's run path else.
constexpr const char* ShapingLibraryFile = TYPELOOM_SHAPING_LIBRARY_FILE;

using TCreateSubsetter = decltype(&TypeloomShapingCreateTrueTypeSubsetter);

// Null when the library cannot be loaded. The handle is never closed: the
// library unloads with the process.
TCreateSubsetter SubsetterMaker()
{
    static const TCreateSubsetter maker = [] {
        void* library = dlopen(ShapingLibraryFile, RTLD_NOW | RTLD_LOCAL);
        return library ? reinterpret_cast<TCreateSubsetter>(dlsym(library, ShapingSubsetterFactoryName)) : nullptr;
    }();
    return maker;
}

} // namespace

void CFontServices::CreateTrueTypeSubsetter(Tsl::CPtr<Fonts::ITrueTypeSubsetter>& subsetter, Fonts::IFontData& data)
{
    if (data.GetDataKind() != Fonts::FDK_TRUETYPE && data.GetDataKind() != Fonts::FDK_CFF)
        Tsl::GenerateCheck(Fonts::ERR_FONT_INVALID, u"subset kind");
    const TCreateSubsetter create = SubsetterMaker();
    if (!create)
        TSL_INTERNAL_ERROR();
    subsetter = Tsl::CPtr<Fonts::ITrueTypeSubsetter>(create(data));
}

} // namespace Typeloom
