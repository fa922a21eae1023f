/*
 * Turns a CMap name into a built CMap and keeps it, so that later requests for the name get the
 * same object. GetCMap takes the object lock, looks in the map and otherwise calls Build, which
 * finds the source text and then either loads the cache file beside its mutex or parses the text
 * and writes a new cache file. A cache file counts only while its header matches the source's size
 * and modification time and its digest matches the body. Loading and parsing can both come back
 * into GetCMap for a usecmap parent, so the lock is recursive and the names under construction are
 * tracked. Trouble with the cache or its mutex costs speed, not the result: the CMap is then built
 * from its source.
 */
#include "Fonts/PdfCMapCache.h"

#include "Objects/Mutex.h"
#include "Security/MD5.h"
#include "Tsl/Archive.h"
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/MemoryManager.h"
#include "Tsl/Random.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <memory>
#include <vector>

namespace Quillon {

namespace {

constexpr const char* DefaultSourceFolder = "/usr/share/poppler/cMap";
constexpr const char* SourceFolderVariable = "QUILLON_CMAP_DIR";
constexpr const char* CacheSubfolder = "VarnetCache";
constexpr const char* CacheExtension = ".cmapdata";
constexpr mode_t PrivateFolderMode = 0700;

// The cache file: the two magic numbers, the format of what follows, the size
// and modification time of the source text, the body's length and MD5, then
// the body (the archive form of the CMap).
constexpr std::uint32_t CacheFormat = 2;
// Offsets: magic numbers at 0 and 4, format at 8, four zero bytes at 12, source size at 16, source
// time at 24, body length at 32, MD5 at 40; 40 + 16 gives 56. LoadCacheFile and StoreCacheFile
// both spell these offsets out, so a new layout means changing both and raising CacheFormat, which
// makes files of the old layout be rejected.
constexpr std::size_t HeaderSize = 56;

// Folders set by the program; an empty text means not set, and the getters then fall back to their
// defaults. The lock guards both texts.
struct CSettings {
    std::mutex lock;
    Tsl::CUnicodeString sourceFolder;
    Tsl::CUnicodeString cacheFolder;
};

// Built on first use, so a call made while other static objects are being constructed still finds
// it ready.
CSettings& Settings()
{
    static CSettings settings;
    return settings;
}

// Atomic because it is set and read without a common lock; each Build reads it afresh.
std::atomic<std::uint32_t> g_mutexTimeout{CPdfCMapCache::DefaultMutexTimeoutMilliseconds};

std::mutex g_instanceLock;
Tsl::CPtr<CPdfCMapCache> g_instance;

std::string Utf8(const Tsl::CUnicodeString& text)
{
    return text.ToUtf8();
}

Tsl::CUnicodeString FromUtf8(const std::string& text)
{
    return Tsl::CUnicodeString::FromUtf8(text);
}

// The name becomes the last part of a path, so anything that could lead to another folder is
// refused: "Adobe/H" and ".." fail, "UniJIS-UTF16-H" passes. A zero byte is refused because it
// would end the path early in the C calls.
bool IsPlainFileName(const Tsl::CString& name)
{
    if (name.IsEmpty() || name == "." || name == "..")
        return false;
    for (std::size_t i = 0; i < name.GetLength(); ++i) {
        const char c = name[i];
        if (c == '\\' || c == '/' || c == ':' || c == '\0')
            return false;
    }
    return true;
}

bool IsRegularFile(const std::string& path)
{
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The time is in nanoseconds, so that two edits within one second can still differ: 2 s and 5 ns
// give 2000000005. Both outputs stay untouched on failure.
bool StatSource(const std::string& path, std::int64_t& size, std::int64_t& time)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return false;
    size = static_cast<std::int64_t>(info.st_size);
    time = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    return true;
}

// Lowest byte first whatever the machine's own order: 0x01020304 is stored as 04 03 02 01.
void PutU32(unsigned char* at, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

void PutU64(unsigned char* at, std::uint64_t value)
{
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<unsigned char>(value >> (8 * i));
}

// The inverse of PutU32: it starts at the highest byte, at[3], and shifts the lower ones in behind
// it.
std::uint32_t GetU32(const unsigned char* at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

std::uint64_t GetU64(const unsigned char* at)
{
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

void Digest(const unsigned char* bytes, std::size_t length, std::uint8_t (&digest)[CMd5::DigestSize])
{
    CMd5 md5;
    md5.Init();
    md5.Update(bytes, length);
    md5.Finalize();
    md5.GetDigest(digest);
}

// Makes the folder and its missing parents; the ones made here are private.
bool MakeFolders(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const std::size_t slash = path.find_last_of('/');
    // The test for a slash beyond position 0 ends the recursion below the root; a relative path
    // without a slash ends it too.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
        return false;
    // EEXIST counts as success because another process may have made the folder since the stat
    // above.
    return mkdir(path.c_str(), PrivateFolderMode) == 0 || errno == EEXIST;
}

// The RAII hold of the named mutex: released and closed on every way out.
class CMutexHold {
public:
    explicit CMutexHold(const Tsl::CUnicodeString& name) { m_mutex.Create(name, false, nullptr); }
    ~CMutexHold()
    {
        // Only a mutex that Wait obtained is released. An exception must not leave the destructor,
        // which may be running while another one unwinds, so it ends here.
        if (m_owned) {
            try {
                m_mutex.Release();
            } catch (Tsl::CException* e) {
                Tsl::CExceptionHolder holder(e);
            }
        }
    }
    CMutexHold(const CMutexHold&) = delete;
    CMutexHold& operator=(const CMutexHold&) = delete;
    bool Wait(std::uint32_t timeout)
    {
        m_owned = m_mutex.Wait(timeout);
        return m_owned;
    }

private:
    Cobbet::CMutex m_mutex;
    bool m_owned = false;
};

// Marks a name as being built while it is.
class CBuildingMark {
public:
    // The name must not be in the set yet, or the inner mark's end would remove the outer one;
    // GetCMap checks this first. Since the destructor erases the name, a build that fails can be
    // tried again later.
    CBuildingMark(std::set<std::string>& building, const std::string& name) : m_building(building), m_name(name)
    {
        m_building.insert(m_name);
    }
    ~CBuildingMark() { m_building.erase(m_name); }
    CBuildingMark(const CBuildingMark&) = delete;
    CBuildingMark& operator=(const CBuildingMark&) = delete;

private:
    std::set<std::string>& m_building;
    std::string m_name;
};

} // namespace

CPdfCMapCache::CPdfCMapCache() = default;

CPdfCMapCache::~CPdfCMapCache() = default;

// The lock keeps two threads from each creating an instance. The global pointer holds a reference
// of its own, so the CMaps handed out do not vanish when a caller drops the returned pointer.
Tsl::CPtr<CPdfCMapCache> CPdfCMapCache::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance) {
        Tsl::CMemoryManagerSwitcher heap(Tsl::RuntimeHeap());
        g_instance = new CPdfCMapCache();
    }
    return g_instance;
}

// The folder set by the program comes first, then the environment variable, then the default; an
// empty variable counts as unset.
Tsl::CUnicodeString CPdfCMapCache::GetSourceFolder()
{
    {
        std::lock_guard<std::mutex> guard(Settings().lock);
        if (!Settings().sourceFolder.IsEmpty())
            return Settings().sourceFolder;
    }
    const char* folder = std::getenv(SourceFolderVariable);
    return FromUtf8(folder && folder[0] ? folder : DefaultSourceFolder);
}

// An empty result means that there is no cache folder, and Build then leaves out both the cache
// file and the mutex.
Tsl::CUnicodeString CPdfCMapCache::GetCacheFolder()
{
    {
        std::lock_guard<std::mutex> guard(Settings().lock);
        if (!Settings().cacheFolder.IsEmpty())
            return Settings().cacheFolder;
    }
    try {
        return FromUtf8(Cobbet::GetUserCacheFolder() + "/" + CacheSubfolder);
    } catch (Tsl::CCheckException* e) {
        // No home: no cache files, CMaps are built in memory.
        Tsl::CExceptionHolder holder(e);
        return Tsl::CUnicodeString();
    }
}

// Affects CMaps built from now on; those already in the map stay as they are.
void CPdfCMapCache::SetSourceFolder(const Tsl::CUnicodeString& folder)
{
    std::lock_guard<std::mutex> guard(Settings().lock);
    Settings().sourceFolder = folder;
}

void CPdfCMapCache::SetCacheFolder(const Tsl::CUnicodeString& folder)
{
    std::lock_guard<std::mutex> guard(Settings().lock);
    Settings().cacheFolder = folder;
}

void CPdfCMapCache::SetMutexTimeout(std::uint32_t milliseconds)
{
    g_mutexTimeout = milliseconds;
}

// Looks in the source folder itself, then one level down in each of its entries. The result is
// empty when nothing is found.
Tsl::CUnicodeString CPdfCMapCache::FindSourceFile(const Tsl::CString& name)
{
    if (!IsPlainFileName(name))
        return Tsl::CUnicodeString();
    const std::string root = Utf8(GetSourceFolder());
    const std::string flat = root + "/" + name.Std();
    if (IsRegularFile(flat))
        return FromUtf8(flat);
    // The collection folders, in the order of their names.
    std::vector<std::string> folders;
    if (DIR* dir = opendir(root.c_str())) {
        while (dirent* entry = readdir(dir)) {
            const std::string child = entry->d_name;
            if (child != "." && child != "..")
                folders.push_back(child);
        }
        closedir(dir);
    }
    // readdir gives no fixed order; sorting makes the same file win each time when two collections
    // hold the same name.
    std::sort(folders.begin(), folders.end());
    for (const std::string& folder : folders) {
        const std::string path = root + "/" + folder + "/" + name.Std();
        if (IsRegularFile(path))
            return FromUtf8(path);
    }
    return Tsl::CUnicodeString();
}

// The name goes into the path unchecked here; GetCMap has already passed it through
// IsPlainFileName.
Tsl::CUnicodeString CPdfCMapCache::GetCacheFilePath(const Tsl::CString& name)
{
    const Tsl::CUnicodeString folder = GetCacheFolder();
    if (folder.IsEmpty())
        return folder;
    return FromUtf8(Utf8(folder) + "/" + name.Std() + CacheExtension);
}

// Depends on the CMap name alone, so processes building the same CMap meet at the same mutex.
// Different names with equal hashes share one as well.
Tsl::CUnicodeString CPdfCMapCache::GetMutexName(const Tsl::CString& name)
{
    const std::uint32_t hash = name.ToUnicode().Hash();
    return Tsl::CUnicodeString::Format("PdfCMapCache.%s", Tsl::Str(hash, 16).GetBuffer());
}

CPdfCMapCache::CStatistics CPdfCMapCache::GetStatistics() const
{
    // The cast is needed because the method is const while locking changes the mutex. The counters
    // are copied under the lock that builds hold while they count.
    std::lock_guard<std::recursive_mutex> guard(const_cast<std::recursive_mutex&>(m_lock));
    return m_statistics;
}

// The lock is held through the whole build, so a second thread asking for the same name waits and
// then finds it in the map. The returned pointer is kept alive by the map's reference.
IPdfCMap* CPdfCMapCache::GetCMap(const Tsl::CString& name)
{
    if (!IsPlainFileName(name))
        Tsl::GenerateCheck(Tsl::ERR_FILE, name.ToUnicode(), Tsl::CUnicodeString(u"not a CMap name"));
    std::lock_guard<std::recursive_mutex> guard(m_lock);
    const auto found = m_cmaps.find(name.Std());
    if (found != m_cmaps.end())
        return found->second.Get();
    Tsl::CMemoryManagerSwitcher heap(Tsl::RuntimeHeap());
    // A usecmap chain that comes back to a CMap being built, or runs too
    // deep, is corrupted text.
    if (m_building.count(name.Std()) != 0 || static_cast<int>(m_building.size()) >= MaxParentDepth)
        Tsl::GenerateCheck(ERR_QUILLON_CMAP_CORRUPTED, name.ToUnicode());
    Tsl::CPtr<CPdfCMap> cmap;
    {
        CBuildingMark mark(m_building, name.Std());
        cmap = Build(name);
    }
    // Entered only after a complete build, so an error leaves no half-filled CMap behind. Parents
    // requested during the build have entered themselves by now.
    m_cmaps.emplace(name.Std(), cmap);
    return cmap.Get();
}

// Runs under the object lock, taken by GetCMap. The source must exist even when a cache file does,
// because the cache file is checked against it.
Tsl::CPtr<CPdfCMap> CPdfCMapCache::Build(const Tsl::CString& name)
{
    const Tsl::CUnicodeString sourcePath = FindSourceFile(name);
    if (sourcePath.IsEmpty())
        Tsl::GenerateCheck(Tsl::ERR_FILE, name.ToUnicode(), Tsl::CUnicodeString(u"no CMap of this name"));
    // Passing this object as the creator is what sends a usecmap parent back through GetCMap.
    Tsl::CPtr<CPdfCMap> cmap(new CPdfCMap(name, this));
    const auto parseSource = [&]() {
        cmap->Clear();
        cmap->ParseSource(sourcePath);
        ++m_statistics.sourceParses;
    };

    const Tsl::CUnicodeString cachePath = GetCacheFilePath(name);
    if (cachePath.IsEmpty()) {
        parseSource();
        return cmap;
    }
    // Declared outside the try block so that the mutex stays held until the function returns, over
    // both the load and the store.
    std::unique_ptr<CMutexHold> hold;
    bool owned = false;
    try {
        hold = std::make_unique<CMutexHold>(GetMutexName(name));
        owned = hold->Wait(g_mutexTimeout.load());
    } catch (Tsl::CCheckException* e) {
        // The lock cannot be had: build in memory.
        Tsl::CExceptionHolder holder(e);
    }
    // Reached on a timeout and on an error of the mutex alike; both are counted as timeouts. No
    // cache file is read or written without the mutex.
    if (!owned) {
        ++m_statistics.mutexTimeouts;
        parseSource();
        return cmap;
    }
    // Tried after the wait, so a process that waited for another one's build can load the file
    // just written instead of parsing again.
    if (LoadCacheFile(*cmap, cachePath, sourcePath)) {
        ++m_statistics.cacheLoads;
        return cmap;
    }
    parseSource();
    StoreCacheFile(*cmap, cachePath, sourcePath);
    return cmap;
}

// A missing cache file gives false without being counted; one that is stale, damaged or of a wrong
// size is counted as rejected.
bool CPdfCMapCache::LoadCacheFile(CPdfCMap& cmap, const Tsl::CUnicodeString& cachePath,
                                  const Tsl::CUnicodeString& sourcePath)
{
    const std::string path = Utf8(cachePath);
    if (!IsRegularFile(path))
        return false;
    std::int64_t sourceSize = 0;
    std::int64_t sourceTime = 0;
    if (!StatSource(Utf8(sourcePath), sourceSize, sourceTime))
        return false;
    try {
        std::vector<unsigned char> bytes;
        {
            Tsl::CFile file(cachePath, Tsl::CFile::OPEN_READ);
            const std::int64_t length = file.GetLength();
            // The lower bound keeps the header reads inside the buffer and the subtraction of
            // HeaderSize below from wrapping round; the upper one limits the memory taken.
            if (length < static_cast<std::int64_t>(HeaderSize) || length > MaxCacheFileBytes) {
                ++m_statistics.rejectedCacheFiles;
                return false;
            }
            bytes.resize(static_cast<std::size_t>(length));
            if (file.Read(bytes.data(), length) != length) {
                ++m_statistics.rejectedCacheFiles;
                return false;
            }
        }
        const unsigned char* header = bytes.data();
        std::uint8_t digest[CMd5::DigestSize];
        const std::uint64_t bodyLength = GetU64(header + 32);
        bool usable = GetU32(header) == CacheMagic1 && GetU32(header + 4) == CacheMagic2 &&
                      GetU32(header + 8) == CacheFormat &&
                      static_cast<std::int64_t>(GetU64(header + 16)) == sourceSize &&
                      static_cast<std::int64_t>(GetU64(header + 24)) == sourceTime &&
                      bodyLength == bytes.size() - HeaderSize;
        // The digest is computed only once the stated body length equals the bytes really there,
        // so it cannot read past the buffer.
        if (usable) {
            Digest(header + HeaderSize, static_cast<std::size_t>(bodyLength), digest);
            usable = std::memcmp(digest, header + 40, CMd5::DigestSize) == 0;
        }
        if (!usable) {
            ++m_statistics.rejectedCacheFiles;
            return false;
        }
        Tsl::CMemoryFile body(header + HeaderSize, static_cast<std::int64_t>(bodyLength), cachePath);
        Tsl::CArchive archive(body, Tsl::TArchiveMode::Load);
        // Can build the parent CMap on the way, with its own mutex and cache file.
        cmap.Serialize(archive);
        archive.Close();
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        // The error may come halfway through loading, so what was read is dropped before Build
        // parses the source. An error from building the parent lands here too; if it persists, the
        // parse meets it again and passes it on.
        cmap.Clear();
        ++m_statistics.rejectedCacheFiles;
        return false;
    }
}

// Best effort: the CMap is already complete, so check exceptions end here and the caller is not
// told.
void CPdfCMapCache::StoreCacheFile(CPdfCMap& cmap, const Tsl::CUnicodeString& cachePath,
                                   const Tsl::CUnicodeString& sourcePath)
{
    const std::string path = Utf8(cachePath);
    const std::string folder = path.substr(0, path.find_last_of('/'));
    std::int64_t sourceSize = 0;
    std::int64_t sourceTime = 0;
    if (!StatSource(Utf8(sourcePath), sourceSize, sourceTime) || !MakeFolders(folder))
        return;
    struct stat info {};
    // Group and other rights are taken off a folder that belongs to this user: for 0755, 0755 &
    // 077 is 055, not zero, so it becomes 0700. Folders of other owners are left alone.
    if (stat(folder.c_str(), &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 077) != 0)
        chmod(folder.c_str(), PrivateFolderMode);

    // Stays empty until a file name is chosen, which tells the handler below whether there is a
    // file to remove.
    std::string temporary;
    try {
        // The body is written to memory first because the header in front of it needs its length
        // and digest.
        Tsl::CMemoryFile body;
        {
            Tsl::CArchive archive(body, Tsl::TArchiveMode::Store);
            cmap.Serialize(archive);
            archive.Close();
        }
        unsigned char header[HeaderSize] = {};
        PutU32(header, CacheMagic1);
        PutU32(header + 4, CacheMagic2);
        PutU32(header + 8, CacheFormat);
        PutU64(header + 16, static_cast<std::uint64_t>(sourceSize));
        PutU64(header + 24, static_cast<std::uint64_t>(sourceTime));
        PutU64(header + 32, static_cast<std::uint64_t>(body.GetLength()));
        std::uint8_t digest[CMd5::DigestSize];
        Digest(body.GetData(), static_cast<std::size_t>(body.GetLength()), digest);
        std::memcpy(header + 40, digest, CMd5::DigestSize);

        std::uint8_t random[8];
        Tsl::GetSystemRandomBytes(random, sizeof random);
        char suffix[64];
        // The process number and random bytes keep writers from choosing the same temporary name.
        // The longest suffix takes 34 bytes with its ending zero, well within the 64.
        std::snprintf(suffix, sizeof suffix, ".%d.%02x%02x%02x%02x%02x%02x%02x%02x.tmp", static_cast<int>(getpid()),
                      random[0], random[1], random[2], random[3], random[4], random[5], random[6], random[7]);
        temporary = path + suffix;
        Tsl::CFile file(FromUtf8(temporary), Tsl::CFile::OPEN_NEW | Tsl::CFile::OPEN_EXCLUSIVE);
        file.Write(header, HeaderSize);
        file.Write(body.GetData(), body.GetLength());
        file.Close();
        // The temporary file lies in the same folder, so the rename replaces the old cache file in
        // one step and a reader sees either the old file or the complete new one. It must follow
        // the close.
        if (rename(temporary.c_str(), path.c_str()) != 0) {
            unlink(temporary.c_str());
            return;
        }
        ++m_statistics.cacheWrites;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        if (!temporary.empty())
            unlink(temporary.c_str());
    }
}

namespace {

// Gives out the process-wide instance rather than a new object, so creators obtained by class name
// share their CMaps with direct users of GetInstance.
Tsl::CPtr<Tsl::IObject> CreateCMapCreator()
{
    Tsl::CPtr<CPdfCMapCache> cache = CPdfCMapCache::GetInstance();
    return Tsl::CPtr<Tsl::IObject>(static_cast<Tsl::IObject*>(cache.Get()));
}

} // namespace

void RegisterCMapClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterCreateObjectFunction(u"Quillon.IPdfCMapCreator", &CreateCMapCreator, type, &typeid(CPdfCMapCache));
}

} // namespace Quillon
