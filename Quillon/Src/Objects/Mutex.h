// A named lock shared by the processes of one user.
//
// Processes that read and write a shared on-disk cache serialise their work
// through a mutex found by name. The lock lives in a file of the user's cache
// folder ($XDG_CACHE_HOME, else ~/.cache, then "Cobbet/Mutexes"), which only
// that user can open, and is taken with flock; so no other user of the machine
// can hold it or keep it from being taken. The mutex exists while some
// process has it open: the last one to close it removes its file, so that the
// next Create makes it anew (and honours initialOwner), as with a system mutex.
//
// Ownership belongs to the thread that waited, as with a system mutex: the
// owning thread may wait again (each wait needs its own release), other
// threads of the process wait for it like other processes do, and only the
// owning thread may release. A thread or a process that ends while it owns
// the mutex abandons it: the next waiter gets it and WasAbandoned tells it so.
// All objects of one name in a process share one lock. An object made before
// a fork() must not be used in the child.
#pragma once

#include "Quillon/Export.h"
#include "Tsl/String.h"

#include <cstdint>
#include <string>

namespace Cobbet {

// Stand-in for the system's security attributes. The lock is private to the
// user whatever is asked, so callers pass none.
struct CSecurityAttributes;

struct CMutexHandle;

// The user's cache folder: $XDG_CACHE_HOME when it is an absolute path, else
// ~/.cache. System failures raise the check error of the system error.
QUILLON_API std::string GetUserCacheFolder();

class QUILLON_API CMutex {
public:
    // Waits without a time limit.
    static constexpr std::uint32_t WaitInfinite = 0xFFFFFFFF;

    // Holds no lock until Create.
    CMutex() noexcept = default;
    // Creates or opens the mutex (Create); the result of Create is dropped.
    CMutex(const Tsl::CUnicodeString& name, bool initialOwner, const CSecurityAttributes* securityAttributes);
    CMutex(const CMutex&) = delete;
    CMutex& operator=(const CMutex&) = delete;
    // Closes the handle. A lock still owned stays with its thread until the
    // thread releases it or ends.
    ~CMutex();

    // Creates the mutex or opens the existing one of that name: true when
    // this call created it (its lock file did not exist yet), false when it
    // was there already. An empty name makes a mutex of this process only.
    // With initialOwner a mutex created here is owned by the calling thread.
    // A second Create on the same object is an internal error, and so are
    // security attributes. System failures raise the check error of the
    // system error; lack of memory the memory exception.
    bool Create(const Tsl::CUnicodeString& name, bool initialOwner, const CSecurityAttributes* securityAttributes);

    // True once the calling thread owns the mutex; false when the time-out
    // (in milliseconds; WaitInfinite for none) passed first.
    bool Wait(std::uint32_t timeoutMilliseconds);

    // Gives up one wait of the calling thread; a thread that does not own the
    // mutex gets the check error of the system error.
    void Release();

    // True while the calling thread owns the mutex and got it from an owner
    // (a thread or a process) that ended without releasing it: what that
    // owner guarded may be left half done.
    bool WasAbandoned() const;

private:
    CMutexHandle* m_handle = nullptr;
};

} // namespace Cobbet
