// A system library loaded at its first need, by the file name the loader knows
// it by, so that a host that never needs it never maps it, relocates it nor
// looks up its symbols at start-up. (Header only, over the standard library
// alone: Lexistra, below the base library, uses it too.)
#pragma once

#include <dlfcn.h>
#include <mutex>

namespace Tsl {

// The library, its symbols kept to itself; null when it cannot be loaded.
// Loading a file again gives the same library, which stays loaded until the
// process ends.
inline void* LoadSystemLibrary(const char* file)
{
    return dlopen(file, RTLD_NOW | RTLD_LOCAL);
}

// Finds a loaded library's functions by name: find(name, function) sets the
// function to the library's function of that name, and answers false (the
// function null) when the library has none.
class CFunctionFinder {
public:
    explicit CFunctionFinder(void* library) : m_library(library) {}
    template <class F> bool operator()(const char* name, F& function) const
    {
        function = reinterpret_cast<F>(dlsym(m_library, name));
        return function != nullptr;
    }

private:
    void* m_library;
};

// The table of a library's functions, filled by `findAll` (the library, the
// table: false when one is missing) when the library is loaded at the first
// call, on whichever thread; null when it cannot be loaded or lacks one. Each
// table type has one table in the library that asks for it.
template <class Functions> const Functions* LoadSystemFunctions(const char* file, bool (*findAll)(void*, Functions&))
{
    static std::once_flag loadOnce;
    static Functions functions{};
    static bool loaded = false;
    std::call_once(loadOnce, [file, findAll] {
        void* library = LoadSystemLibrary(file);
        loaded = library && findAll(library, functions);
    });
    return loaded ? &functions : nullptr;
}

} // namespace Tsl
