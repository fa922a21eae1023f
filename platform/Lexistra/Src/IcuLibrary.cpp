#include "IcuLibrary.h"

#include "Tsl/SystemLibrary.h"

#include <stdexcept>
#include <string>

namespace Lexistra {
namespace {

// The library's file name as the build linked it, found as the loader finds
// the libraries a program needs.
constexpr const char* IcuLibraryFile = LEXISTRA_ICU_LIBRARY_FILE;

// The symbol of a function: its name once the version renaming has expanded.
#define LEXISTRA_ICU_SYMBOL(name) LEXISTRA_ICU_QUOTED(name)
#define LEXISTRA_ICU_QUOTED(name) #name

bool FindAll(void* library, CIcu& functions)
{
    const Tsl::CFunctionFinder find(library);
    bool found = true;
#define LEXISTRA_ICU_FIND(name) found = found && find(LEXISTRA_ICU_SYMBOL(name), functions.name);
    LEXISTRA_ICU_FUNCTIONS(LEXISTRA_ICU_FIND)
#undef LEXISTRA_ICU_FIND
    return found;
}

} // namespace

const CIcu& Icu()
{
    const CIcu* functions = Tsl::LoadSystemFunctions<CIcu>(IcuLibraryFile, FindAll);
    if (!functions)
        throw std::runtime_error(std::string("the ICU library ") + IcuLibraryFile + " cannot be loaded");
    return *functions;
}

} // namespace Lexistra
