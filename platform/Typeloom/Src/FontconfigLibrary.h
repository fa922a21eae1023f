// fontconfig, loaded when an installed font is first looked for: a host that
// reads only embedded and standard fonts never maps it (nor expat under it).
#pragma once

#include <fontconfig/fontconfig.h>

namespace Typeloom {

// The fontconfig functions the font services call.
struct CFontconfig {
    decltype(&::FcInit) Init;
    decltype(&::FcFini) Fini;
    decltype(&::FcPatternCreate) PatternCreate;
    decltype(&::FcPatternDestroy) PatternDestroy;
    decltype(&::FcPatternAddString) PatternAddString;
    decltype(&::FcPatternAddInteger) PatternAddInteger;
    decltype(&::FcPatternAddCharSet) PatternAddCharSet;
    decltype(&::FcPatternGetString) PatternGetString;
    decltype(&::FcPatternGetCharSet) PatternGetCharSet;
    decltype(&::FcCharSetCreate) CharSetCreate;
    decltype(&::FcCharSetDestroy) CharSetDestroy;
    decltype(&::FcCharSetAddChar) CharSetAddChar;
    decltype(&::FcCharSetHasChar) CharSetHasChar;
    decltype(&::FcConfigSubstitute) ConfigSubstitute;
    decltype(&::FcDefaultSubstitute) DefaultSubstitute;
    decltype(&::FcFontMatch) FontMatch;
    decltype(&::FcFontSort) FontSort;
    decltype(&::FcFontSetDestroy) FontSetDestroy;
};

// The functions, the library loaded and started (FcInit) on the first call, on
// whichever thread; null when the library cannot be loaded or lacks one of
// them, which finds no installed font. The library stays loaded until the
// process ends.
const CFontconfig* Fontconfig();

// Frees fontconfig's tables, when it was started, as the module unloads.
void ReleaseFontconfig();

} // namespace Typeloom
