#include "Objects/Mutex.h"

#include "Tsl/Exception.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <pwd.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Cobbet {

// The lock of one name in this process, shared by every CMutex of that name.
struct CMutexHandle {
    std::string path; // the lock file; empty for a mutex without a name
    int descriptor = -1;
    pid_t process = 0;   // the process that opened the descriptor
    int handleCount = 0; // guarded by the table lock

    std::mutex lock;
    std::condition_variable released;
    std::thread::id owner; // no thread while unowned
    std::uint32_t recursion = 0;
};

namespace {

using Clock = std::chrono::steady_clock;

constexpr mode_t PrivateFolderMode = 0700;
constexpr mode_t PrivateFileMode = 0600;
constexpr mode_t GroupAndOtherBits = 0077;
// Longest escaped name kept whole; longer ones keep a prefix and a hash, so
// that the file name stays well below the system's limit of 255 bytes.
constexpr std::size_t MaxEscapedName = 200;
constexpr std::size_t KeptPrefixOfLongName = 150;
constexpr std::uint64_t FnvOffsetBasis = 0xCBF29CE484222325ULL;
constexpr std::uint64_t FnvPrime = 0x100000001B3ULL;
constexpr int HexDigitsOfHash = 16;
constexpr int BitsPerHexDigit = 4;
constexpr unsigned HexDigitMask = 0xF;
// Polling of a lock held elsewhere, while a time-out runs.
constexpr auto FirstPollInterval = std::chrono::milliseconds(1);
constexpr auto LongestPollInterval = std::chrono::milliseconds(20);
constexpr int OpenAttempts = 8;
constexpr std::size_t PasswordBufferSize = 16384;

const char* const CacheSubfolders[] = {"Cobbet", "Mutexes"};

[[noreturn]] void RaiseSystemError(int code)
{
    errno = code;
    Tsl::GenerateCheckLastError();
}

// Named mutexes of this process by lock file; entries go when their last
// handle closes. Built once, never rebuilt.
struct CMutexTable {
    std::mutex lock;
    std::map<std::string, CMutexHandle*> handles;
};

CMutexTable& GetTable()
{
    static CMutexTable* table = new CMutexTable();
    return *table;
}

std::string GetHomeFolder()
{
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return home;
    std::vector<char> buffer(PasswordBufferSize);
    passwd entry{};
    passwd* found = nullptr;
    int code = getpwuid_r(geteuid(), &entry, buffer.data(), buffer.size(), &found);
    if (code != 0)
        RaiseSystemError(code);
    if (!found || !found->pw_dir || found->pw_dir[0] != '/')
        RaiseSystemError(ENOENT);
    return found->pw_dir;
}

std::string GetCacheFolder()
{
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache && cache[0] == '/')
        return cache;
    return GetHomeFolder() + "/.cache";
}

// Makes the folder when it is missing; an existing one must be a real folder.
void MakeFolder(const std::string& path)
{
    if (mkdir(path.c_str(), PrivateFolderMode) == 0 || errno == EEXIST)
        return;
    Tsl::GenerateCheckLastError();
}

// The folder of the lock files: owned by this user and closed to others.
std::string GetLockFolder()
{
    std::string folder = GetCacheFolder();
    MakeFolder(folder);
    for (const char* part : CacheSubfolders) {
        folder += '/';
        folder += part;
        MakeFolder(folder);
    }
    struct stat info {};
    if (lstat(folder.c_str(), &info) != 0)
        Tsl::GenerateCheckLastError();
    if (!S_ISDIR(info.st_mode))
        RaiseSystemError(ENOTDIR);
    if (info.st_uid != geteuid())
        RaiseSystemError(EACCES);
    if ((info.st_mode & GroupAndOtherBits) != 0 && chmod(folder.c_str(), PrivateFolderMode) != 0)
        Tsl::GenerateCheckLastError();
    return folder;
}

bool IsPlainNameByte(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

void AppendHex(std::string& out, std::uint64_t value, int digits)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    for (int i = digits - 1; i >= 0; --i)
        out += Digits[(value >> (i * BitsPerHexDigit)) & HexDigitMask];
}

// The file name of a mutex name: its UTF-8 bytes with every byte outside
// letters, digits and ". _ -" written as %XX, so that no name can leave the
// folder and different names give different files.
std::string GetLockFileName(const Tsl::CUnicodeString& name)
{
    const std::string utf8 = name.ToUtf8();
    std::string escaped;
    for (unsigned char c : utf8) {
        if (IsPlainNameByte(c)) {
            escaped += static_cast<char>(c);
        } else {
            escaped += '%';
            AppendHex(escaped, c, 2);
        }
    }
    if (escaped.size() > MaxEscapedName) {
        std::uint64_t hash = FnvOffsetBasis;
        for (unsigned char c : utf8)
            hash = (hash ^ c) * FnvPrime;
        escaped.resize(KeptPrefixOfLongName);
        escaped += '~';
        AppendHex(escaped, hash, HexDigitsOfHash);
    }
    return escaped + ".lock";
}

// Opens the lock file, making it when it is missing; `created` tells which.
int OpenLockFile(const std::string& path, bool& created)
{
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, PrivateFileMode);
        if (fd >= 0) {
            created = true;
            return fd;
        }
        if (errno != EEXIST)
            Tsl::GenerateCheckLastError();
        fd = open(path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            struct stat info {};
            if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid()) {
                close(fd);
                RaiseSystemError(EACCES);
            }
            created = false;
            return fd;
        }
        // Removed between the two opens: try again.
        if (errno != ENOENT)
            Tsl::GenerateCheckLastError();
    }
    RaiseSystemError(EAGAIN);
}

CMutexHandle* NewHandle()
{
    auto* handle = new (std::nothrow) CMutexHandle();
    if (!handle)
        Tsl::ThrowMemoryException();
    handle->process = getpid();
    handle->handleCount = 1;
    return handle;
}

// Takes the file lock; false when the deadline passed first.
bool LockFile(int fd, bool limited, Clock::time_point deadline)
{
    if (!limited) {
        while (flock(fd, LOCK_EX) != 0) {
            if (errno != EINTR)
                Tsl::GenerateCheckLastError();
        }
        return true;
    }
    auto interval = FirstPollInterval;
    for (;;) {
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            return true;
        if (errno != EWOULDBLOCK && errno != EINTR)
            Tsl::GenerateCheckLastError();
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(interval, deadline - now));
        interval = std::min(interval * 2, LongestPollInterval);
    }
}

void CheckUsable(const CMutexHandle* handle)
{
    // A handle inherited through fork() shares its lock with the parent.
    if (!handle || handle->process != getpid())
        TSL_INTERNAL_ERROR();
}

} // namespace

CMutex::CMutex(const Tsl::CUnicodeString& name, bool initialOwner, const CSecurityAttributes* securityAttributes)
{
    Create(name, initialOwner, securityAttributes);
}

CMutex::~CMutex()
{
    CMutexHandle* handle = m_handle;
    if (!handle)
        return;
    m_handle = nullptr;
    if (handle->path.empty()) {
        delete handle;
        return;
    }
    CMutexTable& table = GetTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (--handle->handleCount > 0)
        return;
    auto found = table.handles.find(handle->path);
    if (found != table.handles.end() && found->second == handle)
        table.handles.erase(found);
    // Closing the last descriptor gives up a lock still held.
    if (handle->descriptor >= 0)
        close(handle->descriptor);
    delete handle;
}

bool CMutex::Create(const Tsl::CUnicodeString& name, bool initialOwner, const CSecurityAttributes* securityAttributes)
{
    if (m_handle || securityAttributes)
        TSL_INTERNAL_ERROR();

    bool created = true;
    if (name.IsEmpty()) {
        m_handle = NewHandle();
    } else {
        const std::string path = GetLockFolder() + '/' + GetLockFileName(name);
        CMutexTable& table = GetTable();
        std::lock_guard<std::mutex> guard(table.lock);
        auto found = table.handles.find(path);
        if (found != table.handles.end() && found->second->process == getpid()) {
            ++found->second->handleCount;
            m_handle = found->second;
            created = false;
        } else {
            const int fd = OpenLockFile(path, created);
            CMutexHandle* handle = nullptr;
            try {
                handle = NewHandle();
                handle->path = path;
                handle->descriptor = fd;
                // An entry inherited from a parent process stays with the
                // objects that still name it.
                table.handles[path] = handle;
            } catch (...) {
                close(fd);
                delete handle;
                throw;
            }
            m_handle = handle;
        }
    }
    if (created && initialOwner)
        Wait(WaitInfinite);
    return created;
}

bool CMutex::Wait(std::uint32_t timeoutMilliseconds)
{
    CMutexHandle* handle = m_handle;
    CheckUsable(handle);
    const bool limited = timeoutMilliseconds != WaitInfinite;
    const auto deadline = Clock::now() + std::chrono::milliseconds(limited ? timeoutMilliseconds : 0);
    const auto self = std::this_thread::get_id();

    std::unique_lock<std::mutex> guard(handle->lock);
    if (handle->owner == self) {
        ++handle->recursion;
        return true;
    }
    // Other threads of this process queue here; the file lock orders processes.
    const auto unowned = [handle] { return handle->owner == std::thread::id(); };
    if (!limited)
        handle->released.wait(guard, unowned);
    else if (!handle->released.wait_until(guard, deadline, unowned))
        return false;
    handle->owner = self;
    handle->recursion = 1;
    guard.unlock();

    bool locked = false;
    try {
        locked = handle->descriptor < 0 || LockFile(handle->descriptor, limited, deadline);
    } catch (...) {
        guard.lock();
        handle->owner = std::thread::id();
        handle->recursion = 0;
        handle->released.notify_all();
        throw;
    }
    if (!locked) {
        guard.lock();
        handle->owner = std::thread::id();
        handle->recursion = 0;
        handle->released.notify_all();
    }
    return locked;
}

void CMutex::Release()
{
    CMutexHandle* handle = m_handle;
    CheckUsable(handle);
    std::lock_guard<std::mutex> guard(handle->lock);
    if (handle->owner != std::this_thread::get_id())
        RaiseSystemError(EPERM);
    if (--handle->recursion > 0)
        return;
    if (handle->descriptor >= 0 && flock(handle->descriptor, LOCK_UN) != 0) {
        ++handle->recursion;
        Tsl::GenerateCheckLastError();
    }
    handle->owner = std::thread::id();
    handle->released.notify_all();
}

} // namespace Cobbet
