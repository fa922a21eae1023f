#include "FreeTypeLibrary.h"

#include "Tsl/SystemLibrary.h"

namespace Typeloom {
namespace {

// The library's file name as the build linked it, found as the loader finds
// the libraries a program needs.
constexpr const char* FreeTypeLibraryFile = TYPELOOM_FREETYPE_LIBRARY_FILE;

bool FindAll(void* library, CFreeType& functions)
{
    const Tsl::CFunctionFinder find(library);
    bool found = true;
#define TYPELOOM_FREETYPE_FIND(name) found = found && find(#name, functions.name);
    TYPELOOM_FREETYPE_FUNCTIONS(TYPELOOM_FREETYPE_FIND)
#undef TYPELOOM_FREETYPE_FIND
    return found;
}

} // namespace

const CFreeType* FreeType()
{
    return Tsl::LoadSystemFunctions<CFreeType>(FreeTypeLibraryFile, FindAll);
}

} // namespace Typeloom
