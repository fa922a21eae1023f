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
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace Cobbet {

// The lock of one name in this process, shared by every CMutex of that name.
struct CMutexHandle {
    std::string path; // the lock file; empty for a mutex without a name
    int descriptor = -1;
    pid_t process = 0; // the process that opened the descriptor
    // The objects of this name and the thread that owns it, if any; guarded
    // by the table lock.
    int handleCount = 0;

    std::mutex lock;
    std::condition_variable released;
    std::thread::id owner; // no thread while unowned
    std::uint32_t recursion = 0;
    // A thread of this process ended while it owned the mutex.
    bool abandoned = false;
    // The owner's wait found the mutex abandoned.
    bool ownedAfterAbandon = false;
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
// Byte ranges of the lock file, locked as open file description locks:
// whoever owns the mutex holds a write lock on the first byte, and every
// process that has the mutex open holds a read lock on the second. The first
// byte of the file's data is 1 while an owner holds the mutex, so that the
// next owner can tell one that ended without releasing it.
constexpr off_t OwnerByte = 0;
constexpr off_t PresenceByte = 1;
constexpr char OwnedMark = 1;
constexpr char ReleasedMark = 0;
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

// Sets an open file description lock on one byte; false when another holds
// a conflicting lock and `wait` is not set.
bool LockByte(int fd, short type, off_t byte, bool wait)
{
    struct flock range {};
    range.l_type = type;
    range.l_whence = SEEK_SET;
    range.l_start = byte;
    range.l_len = 1;
    for (;;) {
        if (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &range) == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (!wait && (errno == EAGAIN || errno == EACCES))
            return false;
        Tsl::GenerateCheckLastError();
    }
}

// Whether the path still names the file of the descriptor: a lock file is
// removed by the last process that closes it.
bool IsFileAtPath(int fd, const std::string& path)
{
    struct stat opened {};
    struct stat named {};
    if (fstat(fd, &opened) != 0)
        Tsl::GenerateCheckLastError();
    if (lstat(path.c_str(), &named) != 0) {
        if (errno == ENOENT)
            return false;
        Tsl::GenerateCheckLastError();
    }
    return opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Opens the lock file, making it when it is missing, and marks this process
// as one that has it open. `created` tells whether no other process had it
// open: then the mutex is new, as a system mutex is when its last handle has
// gone, whether or not an earlier file was left behind.
int OpenLockFile(const std::string& path, bool& created)
{
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, PrivateFileMode);
        if (fd < 0)
            Tsl::GenerateCheckLastError();
        try {
            struct stat info {};
            if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != geteuid())
                RaiseSystemError(EACCES);
            // Alone with the file: this call makes the mutex. Otherwise wait
            // only while a process makes it or removes its file.
            created = LockByte(fd, F_WRLCK, PresenceByte, false);
            LockByte(fd, F_RDLCK, PresenceByte, true);
            if (IsFileAtPath(fd, path))
                return fd;
        } catch (...) {
            close(fd);
            throw;
        }
        // Removed while this call opened it: open the new file.
        close(fd);
    }
    RaiseSystemError(EAGAIN);
}

// Closes the lock file; the last process that has it open removes it.
void CloseLockFile(const std::string& path, int fd) noexcept
{
    try {
        if (LockByte(fd, F_WRLCK, PresenceByte, false) && IsFileAtPath(fd, path))
            unlink(path.c_str());
    } catch (Tsl::CException* e) {
        e->Delete(); // the file stays for the next user, who can remove it
    }
    close(fd);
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

// Drops one reference to the handle (an object's, or its owning thread's);
// the last one closes the lock file and frees the handle.
void ReleaseReference(CMutexHandle* handle) noexcept
{
    CMutexTable& table = GetTable();
    std::lock_guard<std::mutex> guard(table.lock);
    if (--handle->handleCount > 0)
        return;
    if (!handle->path.empty()) {
        auto found = table.handles.find(handle->path);
        if (found != table.handles.end() && found->second == handle)
            table.handles.erase(found);
    }
    // Closing the descriptor gives up a lock still held.
    if (handle->descriptor >= 0 && handle->process == getpid())
        CloseLockFile(handle->path, handle->descriptor);
    else if (handle->descriptor >= 0)
        close(handle->descriptor);
    delete handle;
}

void AddReference(CMutexHandle* handle) noexcept
{
    CMutexTable& table = GetTable();
    std::lock_guard<std::mutex> guard(table.lock);
    ++handle->handleCount;
}

// Takes the owner's lock of the file; false when the deadline passed first.
bool LockFile(int fd, bool limited, Clock::time_point deadline)
{
    if (!limited)
        return LockByte(fd, F_WRLCK, OwnerByte, true);
    auto interval = FirstPollInterval;
    for (;;) {
        if (LockByte(fd, F_WRLCK, OwnerByte, false))
            return true;
        const auto now = Clock::now();
        if (now >= deadline)
            return false;
        std::this_thread::sleep_for(std::min<Clock::duration>(interval, deadline - now));
        interval = std::min(interval * 2, LongestPollInterval);
    }
}

// Marks the file owned; true when the last owner ended without releasing it.
// The mark only informs: a file that cannot take it still locks.
bool MarkOwned(int fd) noexcept
{
    char mark = ReleasedMark;
    const bool abandoned = pread(fd, &mark, 1, 0) == 1 && mark == OwnedMark;
    mark = OwnedMark;
    [[maybe_unused]] const ssize_t written = pwrite(fd, &mark, 1, 0);
    return abandoned;
}

void MarkReleased(int fd) noexcept
{
    const char mark = ReleasedMark;
    [[maybe_unused]] const ssize_t written = pwrite(fd, &mark, 1, 0);
}

// The mutexes the thread owns. When the thread ends they are abandoned: the
// next waiter gets them and is told so.
class COwnedMutexes {
public:
    COwnedMutexes() = default;
    COwnedMutexes(const COwnedMutexes&) = delete;
    COwnedMutexes& operator=(const COwnedMutexes&) = delete;
    ~COwnedMutexes()
    {
        const auto self = std::this_thread::get_id();
        for (CMutexHandle* handle : m_handles) {
            {
                std::lock_guard<std::mutex> guard(handle->lock);
                if (handle->owner == self) {
                    // The file keeps its mark: other processes learn of it too.
                    if (handle->descriptor >= 0 && handle->process == getpid())
                        LockByte(handle->descriptor, F_UNLCK, OwnerByte, false);
                    handle->owner = std::thread::id();
                    handle->recursion = 0;
                    handle->abandoned = true;
                    handle->released.notify_all();
                }
            }
            ReleaseReference(handle);
        }
    }

    void Add(CMutexHandle* handle)
    {
        m_handles.push_back(handle);
        AddReference(handle);
    }
    void Remove(CMutexHandle* handle) noexcept
    {
        auto found = std::find(m_handles.begin(), m_handles.end(), handle);
        if (found == m_handles.end())
            return;
        m_handles.erase(found);
        ReleaseReference(handle);
    }

private:
    std::vector<CMutexHandle*> m_handles;
};

COwnedMutexes& OwnedByThisThread()
{
    thread_local COwnedMutexes owned;
    return owned;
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
    // A mutex still owned stays owned by its thread until that thread
    // releases it or ends.
    ReleaseReference(handle);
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

    const auto giveBack = [&] {
        guard.lock();
        handle->owner = std::thread::id();
        handle->recursion = 0;
        handle->released.notify_all();
    };
    bool locked = false;
    try {
        locked = handle->descriptor < 0 || LockFile(handle->descriptor, limited, deadline);
        if (locked)
            OwnedByThisThread().Add(handle);
    } catch (...) {
        if (locked && handle->descriptor >= 0)
            LockByte(handle->descriptor, F_UNLCK, OwnerByte, false);
        giveBack();
        throw;
    }
    if (!locked) {
        giveBack();
        return false;
    }
    const bool abandonedInFile = handle->descriptor >= 0 && MarkOwned(handle->descriptor);
    guard.lock();
    handle->ownedAfterAbandon = handle->abandoned || abandonedInFile;
    handle->abandoned = false;
    return true;
}

bool CMutex::WasAbandoned() const
{
    CMutexHandle* handle = m_handle;
    CheckUsable(handle);
    std::lock_guard<std::mutex> guard(handle->lock);
    return handle->owner == std::this_thread::get_id() && handle->ownedAfterAbandon;
}

void CMutex::Release()
{
    CMutexHandle* handle = m_handle;
    CheckUsable(handle);
    std::unique_lock<std::mutex> guard(handle->lock);
    if (handle->owner != std::this_thread::get_id())
        RaiseSystemError(EPERM);
    if (handle->recursion > 1) {
        --handle->recursion;
        return;
    }
    if (handle->descriptor >= 0) {
        MarkReleased(handle->descriptor);
        LockByte(handle->descriptor, F_UNLCK, OwnerByte, false);
    }
    handle->recursion = 0;
    handle->owner = std::thread::id();
    handle->ownedAfterAbandon = false;
    handle->released.notify_all();
    guard.unlock();
    OwnedByThisThread().Remove(handle);
}

std::string GetUserCacheFolder()
{
    return GetCacheFolder();
}

} // namespace Cobbet
