// The process-wide cache of predefined CMaps ("Quillon.IPdfCMapCreator").
//
// The CMap of a name is built on first request and kept for the life of the
// process. Building loads its parsed form from a cache file that every process
// of the user shares, or, when there is no usable cache file, parses the
// CMap's source text and writes the cache file for the next time. A named
// mutex per CMap name makes one process at a time build it.
//
// Folders:
// - source texts: the folder named by QUILLON_CMAP_DIR, by default the
//   poppler-data CMaps (/usr/share/poppler/cMap); a CMap N is the file N of
//   that folder or of one of its collection folders (Adobe-Japan1/N ...);
// - cache files: "VarnetCache" in $XDG_CACHE_HOME (else ~/.cache), made with
//   mode 0700; the file of N is "N.cmapdata".
// SetSourceFolder and SetCacheFolder replace either for the process.
//
// A cache file is its two magic numbers, the size and modification time of
// the source text it was made from, the MD5 of its body and the body's
// length, then the body: the archive form of the CMap. A file whose source
// changed, or whose body does not match, is rebuilt and never trusted. Cache
// files are written to a temporary file of the same folder and renamed.
#pragma once

#include "Fonts/PdfCMap.h"
#include "Quillon/Export.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"
#include "Tsl/String.h"

#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

namespace Quillon {

class QUILLON_API CPdfCMapCache final : public IPdfCMapCreator {
public:
    static constexpr std::uint32_t CacheMagic1 = 0x32A64008;
    static constexpr std::uint32_t CacheMagic2 = 0x68077D66;
    // The wait for another process that builds the same CMap; past it the
    // CMap is built in memory and no cache file is touched.
    static constexpr std::uint32_t DefaultMutexTimeoutMilliseconds = 20000;
    // Parents named by usecmap, one within another, at most this deep.
    static constexpr int MaxParentDepth = 16;
    // Cache files larger than this are not read.
    static constexpr std::int64_t MaxCacheFileBytes = 64 * 1024 * 1024;

    // A cache of its own, apart from the process-wide one (tests).
    CPdfCMapCache();

    // The process-wide cache, with a reference added for the caller.
    static Tsl::CPtr<CPdfCMapCache> GetInstance();

    // The CMap of the name. A name that is not a plain file name is refused
    // as a CMap without a source text is: the file error ERR_FILE. Corrupted
    // source text raises ERR_QUILLON_CMAP_CORRUPTED; a usecmap chain that
    // comes back to a CMap being built raises it too. Nothing enters the
    // cache then, and the next request tries again.
    IPdfCMap* GetCMap(const Tsl::CString& name) override;

    // The path of the source text of the name; empty when there is none.
    static Tsl::CUnicodeString FindSourceFile(const Tsl::CString& name);
    // The path of the cache file of the name.
    static Tsl::CUnicodeString GetCacheFilePath(const Tsl::CString& name);
    // The folders in use now.
    static Tsl::CUnicodeString GetSourceFolder();
    static Tsl::CUnicodeString GetCacheFolder();
    // Replace the folders for the process; an empty path restores the default.
    static void SetSourceFolder(const Tsl::CUnicodeString& folder);
    static void SetCacheFolder(const Tsl::CUnicodeString& folder);
    static void SetMutexTimeout(std::uint32_t milliseconds);
    // The name of the mutex that guards the building of the name.
    static Tsl::CUnicodeString GetMutexName(const Tsl::CString& name);

    // What the builds of this cache did, for the tests and the timings.
    struct CStatistics {
        std::int32_t sourceParses = 0;
        std::int32_t cacheLoads = 0;
        std::int32_t cacheWrites = 0;
        std::int32_t rejectedCacheFiles = 0;
        std::int32_t mutexTimeouts = 0;
    };
    CStatistics GetStatistics() const;

private:
    ~CPdfCMapCache() override;
    Tsl::CPtr<CPdfCMap> Build(const Tsl::CString& name);
    // The CMap read from its cache file; false when the file cannot be used.
    bool LoadCacheFile(CPdfCMap& cmap, const Tsl::CUnicodeString& cachePath, const Tsl::CUnicodeString& sourcePath);
    void StoreCacheFile(CPdfCMap& cmap, const Tsl::CUnicodeString& cachePath, const Tsl::CUnicodeString& sourcePath);

    std::recursive_mutex m_lock;
    std::unordered_map<std::string, Tsl::CPtr<CPdfCMap>> m_cmaps;
    // The names being built now, parents within children.
    std::set<std::string> m_building;
    CStatistics m_statistics;
};

void RegisterCMapClasses(Tsl::CRegistrationType type);

} // namespace Quillon
