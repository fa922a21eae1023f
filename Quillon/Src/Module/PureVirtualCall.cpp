// The handler of a call to a pure virtual function, the library's own.
//
// Every table of virtual functions of an interface points its pure functions
// at this handler. The C++ runtime's handler is a symbol of another library:
// each such entry was then looked up by the dynamic loader whenever a process
// loaded this library, tens of thousands of lookups at every start. Defined
// here, hidden, the entries are fixed up as offsets within the library.
// It does what the runtime's does: report the fault and terminate.
#include <cstdio>
#include <exception>

extern "C" __attribute__((visibility("hidden"), noreturn)) void __cxa_pure_virtual()
{
    std::fputs("pure virtual method called\n", stderr);
    std::terminate();
}
