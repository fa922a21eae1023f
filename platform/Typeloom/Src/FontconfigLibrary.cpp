#include "FontconfigLibrary.h"

#include "Tsl/SystemLibrary.h"

namespace Typeloom {
namespace {

// The library's file name as the build linked it, found as the loader finds
// the libraries a program needs.
constexpr const char* FontconfigLibraryFile = TYPELOOM_FONTCONFIG_LIBRARY_FILE;

// Whether FcInit succeeded, so that FcFini is owed.
bool Started = false;

template <class F> bool Find(void* library, const char* name, F& function)
{
    return Tsl::FindLibraryFunction(library, name, function);
}

// Finds the functions and starts the library.
bool FindAll(void* library, CFontconfig& f)
{
    const bool found =
        Find(library, "FcInit", f.Init) && Find(library, "FcFini", f.Fini) &&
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
    if (found)
        Started = f.Init() == FcTrue;
    return found;
}

} // namespace

const CFontconfig* Fontconfig()
{
    return Tsl::LoadSystemFunctions<CFontconfig>(FontconfigLibraryFile, FindAll);
}

void ReleaseFontconfig()
{
    if (Started)
        Fontconfig()->Fini();
    Started = false;
}

} // namespace Typeloom
