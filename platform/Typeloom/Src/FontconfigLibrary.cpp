#include "FontconfigLibrary.h"

#include <dlfcn.h>
#include <mutex>

namespace Typeloom {
namespace {

// The library's file name as the build linked it, found as the loader finds
// the libraries a program needs.
constexpr const char* FontconfigLibraryFile = TYPELOOM_FONTCONFIG_LIBRARY_FILE;

std::once_flag LoadOnce;
CFontconfig Functions{};
bool Loaded = false;
bool Started = false;

template <class F> bool Find(void* library, const char* name, F& function)
{
    function = reinterpret_cast<F>(dlsym(library, name));
    return function != nullptr;
}

bool FindAll(void* library, CFontconfig& f)
{
    return Find(library, "FcInit", f.Init) && Find(library, "FcFini", f.Fini) &&
           Find(library, "FcPatternCreate", f.PatternCreate) && Find(library, "FcPatternDestroy", f.PatternDestroy) &&
           Find(library, "FcPatternAddString", f.PatternAddString) &&
           Find(library, "FcPatternAddInteger", f.PatternAddInteger) &&
           Find(library, "FcPatternAddCharSet", f.PatternAddCharSet) &&
           Find(library, "FcPatternGetString", f.PatternGetString) &&
           Find(library, "FcPatternGetCharSet", f.PatternGetCharSet) &&
           Find(library, "FcCharSetCreate", f.CharSetCreate) && Find(library, "FcCharSetDestroy", f.CharSetDestroy) &&
           Find(library, "FcCharSetAddChar", f.CharSetAddChar) && Find(library, "FcCharSetHasChar", f.CharSetHasChar) &&
           Find(library, "FcConfigSubstitute", f.ConfigSubstitute) &&
           Find(library, "FcDefaultSubstitute", f.DefaultSubstitute) && Find(library, "FcFontMatch", f.FontMatch) &&
           Find(library, "FcFontSort", f.FontSort) && Find(library, "FcFontSetDestroy", f.FontSetDestroy);
}

} // namespace

const CFontconfig* Fontconfig()
{
    std::call_once(LoadOnce, [] {
        void* library = dlopen(FontconfigLibraryFile, RTLD_NOW | RTLD_LOCAL);
        if (!library || !FindAll(library, Functions))
            return;
        Loaded = true;
        Started = Functions.Init() == FcTrue;
    });
    return Loaded ? &Functions : nullptr;
}

void ReleaseFontconfig()
{
    if (Started)
        Functions.Fini();
    Started = false;
}

} // namespace Typeloom
