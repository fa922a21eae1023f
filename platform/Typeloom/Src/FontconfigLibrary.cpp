#include "FontconfigLibrary.h"

#include "Tsl/SystemLibrary.h"

namespace Typeloom {
namespace {

// The library's file name as the build linked it, found as the loader finds
// the libraries a program needs.
constexpr const char* FontconfigLibraryFile = TYPELOOM_FONTCONFIG_LIBRARY_FILE;

// Whether FcInit succeeded, so that FcFini is owed.
bool Started = false;

// Finds the functions and starts the library.
bool FindAll(void* library, CFontconfig& f)
{
    const Tsl::CFunctionFinder find(library);
    const bool found = find("FcInit", f.Init) && find("FcFini", f.Fini) && find("FcPatternCreate", f.PatternCreate) &&
                       find("FcPatternDestroy", f.PatternDestroy) && find("FcPatternAddString", f.PatternAddString) &&
                       find("FcPatternAddInteger", f.PatternAddInteger) &&
                       find("FcPatternAddCharSet", f.PatternAddCharSet) &&
                       find("FcPatternGetString", f.PatternGetString) &&
                       find("FcPatternGetCharSet", f.PatternGetCharSet) && find("FcCharSetCreate", f.CharSetCreate) &&
                       find("FcCharSetDestroy", f.CharSetDestroy) && find("FcCharSetAddChar", f.CharSetAddChar) &&
                       find("FcCharSetHasChar", f.CharSetHasChar) && find("FcConfigSubstitute", f.ConfigSubstitute) &&
                       find("FcDefaultSubstitute", f.DefaultSubstitute) && find("FcFontMatch", f.FontMatch) &&
                       find("FcFontSort", f.FontSort) && find("FcFontSetDestroy", f.FontSetDestroy);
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
