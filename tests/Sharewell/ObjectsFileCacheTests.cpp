/*
 * Exercises a cache that stores objects as numbered records, in a memory buffer and a temporary
 * file, and makes them anew on each load. The tests save small objects, load them by id and check
 * content, errors, the life of the file and the memory used. The classes to be loaded are
 * registered once by the fixture. Where a test looks at or damages the file, a helper first moves
 * TMPDIR to a folder of its own, so it has to be made before the cache.
 */
#include "Tsl/Archive.h"
#include "Tsl/Exception.h"
#include "Tsl/Registry.h"
#include "Tsl/TempFile.h"
#include "Varnet/ObjectsFileCache.h"

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <malloc.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
// GCC defines a macro for the address sanitizer, and Clang answers through __has_feature. That
// test is nested because a compiler without __has_feature could not parse it in one condition with
// the check for its presence.
#define TEST_UNDER_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TEST_UNDER_ASAN 1
#endif
#endif
#ifdef TEST_UNDER_ASAN
// From the sanitizer runtime (its header does not come with every compiler).
extern "C" std::size_t __sanitizer_get_current_allocated_bytes();
#endif

namespace {

// The values documents build their caches with.
constexpr int BUFFER_SIZE = 4096;
constexpr int INDEX_PAGE_SIZE = 1024;

class CItem : public virtual Tsl::IObject {
public:
    void Serialize(Tsl::CArchive& archive) override
    {
        if (failToStore && archive.IsStoring())
            Tsl::GenerateCheck(Tsl::ERR_FILE, u"item");
        int version = 0;
        archive.SerializeVersion(version);
        if (archive.IsStoring())
            archive << number << text;
        else
            archive >> number >> text;
    }
    std::int64_t number = 0;
    Tsl::CString text;
    bool failToStore = false;
};

// Writes more than it reads back.
class CLopsided : public virtual Tsl::IObject {
public:
    void Serialize(Tsl::CArchive& archive) override
    {
        std::int32_t value = 0;
        if (archive.IsStoring())
            archive << value << value;
        else
            archive >> value;
    }
};

class CUnregistered : public virtual Tsl::IObject {
public:
    void Serialize(Tsl::CArchive&) override {}
};

// Its typeid marks the registrations of these tests, so the teardown can take them out together by
// this one key.
struct CCacheTestTag {};

Tsl::CPtr<CItem> MakeItem(std::int64_t number, std::size_t textLength = 8)
{
    Tsl::CPtr<CItem> item(new CItem());
    item->number = number;
    item->text = Tsl::CString(std::string(textLength, static_cast<char>('a' + number % 26)));
    return item;
}

void ExpectItem(Varnet::CObjectsFileCache& cache, std::int32_t id, std::int64_t number, std::size_t textLength = 8)
{
    Tsl::CPtr<CItem> item = Tsl::CheckedCast<CItem>(cache.Load(id));
    ASSERT_TRUE(item) << id;
    EXPECT_EQ(item->number, number) << id;
    EXPECT_EQ(item->text.GetLength(), textLength) << id;
}

// The error is thrown as a pointer, which goes to a holder first, because the ASSERT below may
// leave the block early. A call that does not throw counts as a failure.
template <class F> void ExpectCheck(const Tsl::CError& error, F&& f, const std::string& what)
{
    try {
        f();
        ADD_FAILURE() << what << ": no error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        ASSERT_NE(check, nullptr) << what << ": " << e->GetDescription().ToUtf8();
        EXPECT_EQ(check->GetError(), error) << what << ": " << check->GetError().GetId();
    }
}

template <class F> void ExpectInternalError(F&& f)
{
    try {
        f();
        ADD_FAILURE() << "no error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_NE(dynamic_cast<Tsl::CInternalException*>(e), nullptr) << e->GetDescription().ToUtf8();
    }
}

std::size_t HeapInUse()
{
#ifdef TEST_UNDER_ASAN
    return __sanitizer_get_current_allocated_bytes();
#else
    return mallinfo2().uordblks;
#endif
}

// Points TMPDIR at a folder of the test's own, so that the cache's file can
// be found and damaged.
class CPrivateTempFolder {
public:
    CPrivateTempFolder()
    {
        // The value is copied before setenv runs, since that may invalidate the pointer from
        // getenv. m_hadSaved keeps an unset variable apart from one set to an empty text, so the
        // destructor can restore either.
        const char* saved = std::getenv("TMPDIR");
        m_hadSaved = saved != nullptr;
        if (saved)
            m_saved = saved;
        // GetFolder is asked while TMPDIR still has its old value, and the process id keeps runs
        // side by side apart.
        m_folder = Tsl::TempFile::GetFolder().ToUtf8() + "/objcache-test-" + std::to_string(::getpid());
        ::mkdir(m_folder.c_str(), 0700);
        ::setenv("TMPDIR", m_folder.c_str(), 1);
    }
    ~CPrivateTempFolder()
    {
        for (const std::string& name : Files())
            ::unlink(name.c_str());
        ::rmdir(m_folder.c_str());
        if (m_hadSaved)
            ::setenv("TMPDIR", m_saved.c_str(), 1);
        else
            ::unsetenv("TMPDIR");
    }
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (DIR* dir = ::opendir(m_folder.c_str())) {
            while (dirent* entry = ::readdir(dir))
                if (entry->d_name[0] != '.')
                    names.push_back(m_folder + "/" + entry->d_name);
            ::closedir(dir);
        }
        return names;
    }

private:
    std::string m_folder;
    std::string m_saved;
    bool m_hadSaved = false;
};

class ObjectsFileCacheTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        Tsl::RegisterClass<CItem>(u"ObjectsFileCacheTest.Item", typeid(CCacheTestTag));
        Tsl::RegisterClass<CLopsided>(u"ObjectsFileCacheTest.Lopsided", typeid(CCacheTestTag));
    }
    static void TearDownTestSuite() { Tsl::UnregisterCreateObjectFunctions(typeid(CCacheTestTag)); }
};

TEST_F(ObjectsFileCacheTest, ObjectsReadBackFromMemoryAndFromTheFile)
{
    Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, true);
    // Small records wait in the buffer, large ones go to the file at once.
    const std::size_t lengths[] = {0, 10, 3 * BUFFER_SIZE, 100, BUFFER_SIZE, 1, 2 * BUFFER_SIZE / 3, 7};
    std::vector<std::int32_t> ids;
    for (int round = 0; round < 3; ++round)
        for (std::size_t i = 0; i < std::size(lengths); ++i)
            ids.push_back(cache.Save(MakeItem(static_cast<std::int64_t>(ids.size()), lengths[i]).Get()));
    // Loading starts after all 24 saves, so it covers records still in the buffer as well as those
    // in the file. Ids count from 1 and the lengths repeat by eight: ids[10] is 11, with number 10
    // and lengths[2], three buffers long.
    for (std::size_t i = 0; i < ids.size(); ++i) {
        EXPECT_EQ(ids[i], static_cast<std::int32_t>(i + 1));
        ExpectItem(cache, ids[i], static_cast<std::int64_t>(i), lengths[i % std::size(lengths)]);
    }
    // Each load makes a new object.
    EXPECT_NE(cache.Load(ids[0]).Get(), cache.Load(ids[0]).Get());
}

TEST_F(ObjectsFileCacheTest, SavingAgainGivesANewIdAndKeepsTheOldRecord)
{
    Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, true);
    Tsl::CPtr<CItem> item = MakeItem(1);
    std::int32_t first = cache.Save(item.Get());
    // The object is changed after its first save, and the first record keeps the 1: a record holds
    // the content at the time of the save, not a link to the object.
    item->number = 2;
    std::int32_t second = cache.Save(item.Get());
    EXPECT_NE(first, second);
    ExpectItem(cache, first, 1);
    ExpectItem(cache, second, 2);
}

TEST_F(ObjectsFileCacheTest, UnknownIdsAreCheckErrors)
{
    Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, true);
    ExpectCheck(
        Varnet::ERR_VARNET_RECORD_NOT_FOUND, [&] { cache.Load(1); }, "empty cache");
    std::int32_t id = cache.Save(MakeItem(5).Get());
    // id is 1 here, so 0 and 2 are the neighbours just outside, and the extremes of the type try
    // the range check for overflow.
    for (std::int32_t unknown : {0, -1, id + 1, INT32_MAX, INT32_MIN})
        ExpectCheck(
            Varnet::ERR_VARNET_RECORD_NOT_FOUND, [&] { cache.Load(unknown); }, std::to_string(unknown));
    ExpectItem(cache, id, 5);
}

TEST_F(ObjectsFileCacheTest, FailedSaveLeavesTheCacheAsItWas)
{
    Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, true);
    std::int32_t first = cache.Save(MakeItem(1).Get());
    Tsl::CPtr<CItem> failing = MakeItem(2);
    failing->failToStore = true;
    ExpectCheck(
        Tsl::ERR_FILE, [&] { cache.Save(failing.Get()); }, "failing save");
    std::int32_t next = cache.Save(MakeItem(3).Get());
    // The failed save used up no id and left no part of a record in front of the next one.
    EXPECT_EQ(next, first + 1);
    ExpectItem(cache, first, 1);
    ExpectItem(cache, next, 3);

    ExpectInternalError([&] { cache.Save(nullptr); });
    Tsl::CPtr<Tsl::IObject> unregistered(new CUnregistered());
    ExpectInternalError([&] { cache.Save(unregistered.Get()); });
}

TEST_F(ObjectsFileCacheTest, RecordThatReadsBackShortIsTheArchiveError)
{
    Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, true);
    Tsl::CPtr<Tsl::IObject> lopsided(new CLopsided());
    std::int32_t id = cache.Save(lopsided.Get());
    ExpectCheck(
        Tsl::ERR_BAD_ARCHIVE, [&] { cache.Load(id); }, "lopsided");
}

TEST_F(ObjectsFileCacheTest, FileIsPrivateAndGoesAway)
{
    CPrivateTempFolder folder;
    {
        Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, false);
        EXPECT_TRUE(folder.Files().empty()) << "made before the first save";
        cache.Save(MakeItem(1).Get());
        std::vector<std::string> files = folder.Files();
        ASSERT_EQ(files.size(), 1u);
        struct stat status;
        ASSERT_EQ(::stat(files[0].c_str(), &status), 0);
        EXPECT_EQ(status.st_mode & 0777, 0600u);
    }
    EXPECT_TRUE(folder.Files().empty());
    {
        Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, true);
        std::int32_t id = cache.Save(MakeItem(1, 2 * BUFFER_SIZE).Get());
        // With true the name goes at once. The record is larger than the buffer, so it is in the
        // file by now, and it still loads because on POSIX an open file stays usable after its
        // name is removed.
        EXPECT_TRUE(folder.Files().empty()) << "the name stays while the file is open";
        ExpectItem(cache, id, 1, 2 * BUFFER_SIZE);
    }
}

TEST_F(ObjectsFileCacheTest, DamagedRecordsAreTheArchiveError)
{
    CPrivateTempFolder folder;
    // The file has to keep its name so that it can be opened a second time, hence false. The
    // folder is declared first, so the cache is destroyed before the folder is cleared.
    Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, false);
    std::int32_t first = cache.Save(MakeItem(1, 2 * BUFFER_SIZE).Get());
    std::int32_t second = cache.Save(MakeItem(2, 2 * BUFFER_SIZE).Get());
    std::vector<std::string> files = folder.Files();
    ASSERT_EQ(files.size(), 1u);
    int descriptor = ::open(files[0].c_str(), O_RDWR);
    ASSERT_GE(descriptor, 0);
    const char junk = '!';
    // Both records are longer than the buffer, so they are in the file already. Byte 100 lies in
    // the first one, and the second still loads, so damage is told record by record.
    ASSERT_EQ(::pwrite(descriptor, &junk, 1, 100), 1);
    ExpectCheck(
        Tsl::ERR_BAD_ARCHIVE, [&] { cache.Load(first); }, "changed byte");
    ExpectItem(cache, second, 2, 2 * BUFFER_SIZE);
    // The two texts alone take 16384 bytes, so a cut at 12288 takes away the end of the second
    // record.
    ASSERT_EQ(::ftruncate(descriptor, 3 * BUFFER_SIZE), 0);
    ::close(descriptor);
    ExpectCheck(
        Tsl::ERR_BAD_ARCHIVE, [&] { cache.Load(second); }, "cut file");
}

TEST_F(ObjectsFileCacheTest, MemoryStaysFlatWithManyObjects)
{
    constexpr int COUNT = 100000;
    // The index takes 16 bytes a record; the records themselves are in the file.
    constexpr std::size_t MAX_BYTES_PER_RECORD = 32;
    Varnet::CObjectsFileCache cache(BUFFER_SIZE, INDEX_PAGE_SIZE, true);
    Tsl::CPtr<CItem> item = MakeItem(0, 40);
    // Saved before measuring, so that what the cache sets up on its first save is not counted as
    // growth.
    cache.Save(item.Get());
    std::size_t before = HeapInUse();
    for (int i = 1; i <= COUNT; ++i) {
        item->number = i;
        cache.Save(item.Get());
    }
    std::size_t after = HeapInUse();
    std::size_t growth = after > before ? after - before : 0;
    // The limit is 3,200,000 bytes, while the texts alone would take 4,000,000 if kept in memory,
    // so the check fails once records pile up there.
    EXPECT_LT(growth, MAX_BYTES_PER_RECORD * COUNT) << growth / COUNT << " bytes per record";
    // The save before the loop took id 1, so id COUNT + 1 holds number COUNT.
    for (int id : {1, 2, COUNT / 2, COUNT + 1})
        ExpectItem(cache, id, id - 1, 40);
}

} // namespace
