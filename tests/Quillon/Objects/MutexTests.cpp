/*
 * Exercises a named mutex between objects, threads and processes, with real forked children as
 * rivals for the lock. The fixture points the cache folder at a fresh directory, which forked
 * children inherit through the environment, so parent and child meet in the same lock files.
 * StartHolder, WaitForHolder and FinishChild are used in that order: start a child that takes the
 * lock, wait until it says so, then reap it. TakenByAnotherProcess is the one-shot probe for
 * whether the lock is free. The tests also count lock files to see when they are removed.
 */
#include "Objects/Mutex.h"
#include "Tsl/Exception.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using Cobbet::CMutex;

constexpr std::uint32_t NoWait = 0;
constexpr std::uint32_t ShortWait = 50;

// Each test gets a cache folder of its own, so that "created" answers and
// lock files never depend on earlier runs.
class MutexTest : public testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp writes the chosen name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char folder[] = "/tmp/quillon-mutex-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        m_folder = folder;
        // The last argument replaces a value that is already set, so the user's own cache folder
        // is not used. This has to come before a test makes its first mutex.
        ASSERT_EQ(setenv("XDG_CACHE_HOME", m_folder.c_str(), 1), 0);
    }
    void TearDown() override
    {
        unsetenv("XDG_CACHE_HOME");
        std::filesystem::remove_all(m_folder);
    }
    std::filesystem::path LockFolder() const { return std::filesystem::path(m_folder) / "Cobbet" / "Mutexes"; }

    std::string m_folder;
};

// Exceptions are thrown as pointers and caught the same way. The type is tested while the holder
// is still in scope. False means either that nothing was thrown or that the exception was of
// another class.
template <class F> bool RaisesCheckError(F&& f)
{
    try {
        f();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        return dynamic_cast<Tsl::CCheckException*>(e) != nullptr;
    }
    return false;
}

template <class F> bool RaisesInternalError(F&& f)
{
    try {
        f();
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        return dynamic_cast<Tsl::CInternalException*>(e) != nullptr;
    }
    return false;
}

// A child process that takes the mutex, tells the parent through a pipe, and
// then either waits for the parent's word to release it or ends holding it.
struct CChild {
    pid_t pid = -1;
    int toParent = -1;
    int toChild = -1;
};

// The child reports through its exit code: 0 after a normal end, 2 when the report could not be
// written, 3 when the pipe closed before the word to release came, and 4 when the mutex raised an
// exception. The caller owns the two returned pipe ends, which FinishChild closes.
CChild StartHolder(const char16_t* name, bool releaseWhenTold)
{
    int up[2];
    int down[2];
    if (pipe(up) != 0 || pipe(down) != 0)
        std::abort();
    pid_t pid = fork();
    if (pid == 0) {
        // Each side closes the ends it does not use. If the child kept its copy of down[1], its
        // read below could never see end of file when the parent closes the pipe.
        close(up[0]);
        close(down[1]);
        char ok = 'x';
        try {
            CMutex mutex(name, false, nullptr);
            if (mutex.Wait(CMutex::WaitInfinite))
                ok = 'y';
            // The byte is sent after Wait has returned, so a parent that has read 'y' knows the
            // lock is held. 'x' tells it that Wait returned false.
            if (write(up[1], &ok, 1) != 1)
                _exit(2);
            // _exit runs no destructors, so the process ends with the mutex object still open and
            // the lock still owned, as in a crash.
            if (!releaseWhenTold)
                _exit(0); // ends while it owns the lock
            char word = 0;
            if (read(down[0], &word, 1) != 1)
                _exit(3);
            mutex.Release();
        } catch (Tsl::CException* e) {
            e->Delete();
            _exit(4);
        }
        _exit(0);
    }
    // With the parent's copy of the write end closed, a child that dies before reporting makes the
    // parent's read return 0 instead of blocking.
    close(up[1]);
    close(down[0]);
    return {pid, up[0], down[1]};
}

// False covers both a child that did not get the lock and one that ended without a word.
bool WaitForHolder(const CChild& child)
{
    char ok = 0;
    return read(child.toParent, &ok, 1) == 1 && ok == 'y';
}

// Closing toChild first matters: a child still waiting for its word then reads end of file and
// exits with 3, so waitpid does not hang. A child killed by a signal gives -1.
int FinishChild(CChild& child)
{
    close(child.toParent);
    close(child.toChild);
    int status = 0;
    waitpid(child.pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(MutexTest, SecondObjectOfOneNameOpensTheSameMutex)
{
    CMutex first;
    EXPECT_TRUE(first.Create(u"PdfCMapCache.1F2E", false, nullptr));
    CMutex second;
    EXPECT_FALSE(second.Create(u"PdfCMapCache.1F2E", false, nullptr));
    CMutex other;
    EXPECT_TRUE(other.Create(u"PdfCMapCache.1F2F", false, nullptr));

    // One lock: the owner may wait again through either object.
    ASSERT_TRUE(first.Wait(NoWait));
    // The same thread already owns the mutex through the first object, so a wait of zero succeeds.
    // Each of the two waits is paired with a Release.
    EXPECT_TRUE(second.Wait(NoWait));
    second.Release();
    first.Release();
}

TEST_F(MutexTest, AnotherProcessWaitsWhileTheLockIsHeld)
{
    CChild child = StartHolder(u"PdfCMapCache.AB", true);
    ASSERT_TRUE(WaitForHolder(child));

    CMutex mutex(u"PdfCMapCache.AB", false, nullptr);
    const auto start = std::chrono::steady_clock::now();
    // Both waits must fail while the child holds the lock. The zero wait may return at once, but
    // the second has to use up its 50 ms, which the elapsed time proves.
    EXPECT_FALSE(mutex.Wait(NoWait));
    EXPECT_FALSE(mutex.Wait(ShortWait));
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(ShortWait));

    // One byte of any value is the word to release; the child reads it, releases and exits with 0.
    ASSERT_EQ(write(child.toChild, "r", 1), 1);
    EXPECT_TRUE(mutex.Wait(CMutex::WaitInfinite));
    mutex.Release();
    EXPECT_EQ(FinishChild(child), 0);
}

TEST_F(MutexTest, LockOfAProcessThatEndedIsTaken)
{
    CChild child = StartHolder(u"PdfCMapCache.CD", false);
    ASSERT_TRUE(WaitForHolder(child));
    // The child is reaped before the mutex is opened here, so its process is surely gone when the
    // zero wait is made.
    EXPECT_EQ(FinishChild(child), 0);

    CMutex mutex(u"PdfCMapCache.CD", false, nullptr);
    EXPECT_TRUE(mutex.Wait(NoWait));
    // Its owner ended without releasing it: the next owner is told.
    EXPECT_TRUE(mutex.WasAbandoned());
    mutex.Release();
    // The news of an abandoned lock is given once: after a proper Release, the next owner sees
    // false.
    EXPECT_TRUE(mutex.Wait(NoWait));
    EXPECT_FALSE(mutex.WasAbandoned());
    mutex.Release();
}

// Whether another process can take the mutex at once.
bool TakenByAnotherProcess(const char16_t* name)
{
    // Exit code 1 is the one answer that counts as taken. A refused wait (0), an exception (2) and
    // death by a signal all read as false.
    pid_t pid = fork();
    if (pid == 0) {
        int code = 0;
        try {
            CMutex inChild(name, false, nullptr);
            code = inChild.Wait(NoWait) ? 1 : 0;
            // Released before the process ends, so the probe itself does not leave the mutex
            // abandoned for the next owner.
            if (code == 1)
                inChild.Release();
        } catch (Tsl::CException* e) {
            e->Delete();
            code = 2;
        }
        _exit(code);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
}

std::size_t FilesIn(const std::filesystem::path& folder)
{
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST_F(MutexTest, AMutexMadeAnewHonoursInitialOwnerEveryTime)
{
    // The object dies at the end of each inner scope, so each round must find the name unused:
    // Create answers true again and the request for initial ownership is granted again.
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        {
            CMutex mutex;
            EXPECT_TRUE(mutex.Create(u"PdfCMapCache.Again", true, nullptr));
            EXPECT_FALSE(TakenByAnotherProcess(u"PdfCMapCache.Again"));
            mutex.Release();
            EXPECT_TRUE(TakenByAnotherProcess(u"PdfCMapCache.Again"));
        }
        // The last object closed: no lock file is left behind.
        EXPECT_EQ(FilesIn(LockFolder()), 0u);
    }
    // While another process has it open, the mutex exists: no initial owner.
    CChild child = StartHolder(u"PdfCMapCache.Open", true);
    ASSERT_TRUE(WaitForHolder(child));
    {
        CMutex mutex;
        // The child already has the mutex open, so Create answers false and the request for
        // ownership has no effect; the zero wait confirms that the child still owns it.
        EXPECT_FALSE(mutex.Create(u"PdfCMapCache.Open", true, nullptr));
        EXPECT_FALSE(mutex.Wait(NoWait));
        ASSERT_EQ(write(child.toChild, "r", 1), 1);
        EXPECT_TRUE(mutex.Wait(CMutex::WaitInfinite));
        EXPECT_FALSE(mutex.WasAbandoned());
        mutex.Release();
    }
    EXPECT_EQ(FinishChild(child), 0);
    EXPECT_EQ(FilesIn(LockFolder()), 0u);
}

TEST_F(MutexTest, TheFileOfAProcessThatEndedIsRemovedByTheNextUser)
{
    CChild child = StartHolder(u"PdfCMapCache.Left", false);
    ASSERT_TRUE(WaitForHolder(child));
    EXPECT_EQ(FinishChild(child), 0);
    // The child ended without destroying its object, so its one lock file is still there.
    EXPECT_EQ(FilesIn(LockFolder()), 1u);
    {
        CMutex mutex;
        // Nobody has it open: made anew, and owned at once.
        EXPECT_TRUE(mutex.Create(u"PdfCMapCache.Left", true, nullptr));
        // Create answers true although the file existed, and the new owner still learns that the
        // former one ended while holding the lock.
        EXPECT_TRUE(mutex.WasAbandoned());
        mutex.Release();
    }
    EXPECT_EQ(FilesIn(LockFolder()), 0u);
}

TEST_F(MutexTest, AThreadThatEndsOwningTheMutexAbandonsIt)
{
    // The thread's own object is gone with it, and one that outlives it.
    for (const bool ownObject : {true, false}) {
        // In the first pass the owning object is destroyed inside the thread that took the lock;
        // in the second the object lives on after its thread has ended.
        SCOPED_TRACE(ownObject);
        CMutex shared(u"Abandoned", false, nullptr);
        std::thread owner([&] {
            if (ownObject) {
                CMutex mine(u"Abandoned", false, nullptr);
                EXPECT_TRUE(mine.Wait(CMutex::WaitInfinite));
            } else {
                EXPECT_TRUE(shared.Wait(CMutex::WaitInfinite));
            }
        });
        owner.join();
        // The thread has been joined, so the lock must come free within 50 ms; an endless wait
        // would hang the test instead of failing it.
        EXPECT_TRUE(shared.Wait(ShortWait)) << "the mutex stayed with a thread that ended";
        EXPECT_TRUE(shared.WasAbandoned());
        shared.Release();
        EXPECT_TRUE(TakenByAnotherProcess(u"Abandoned"));
        EXPECT_TRUE(shared.Wait(NoWait));
        EXPECT_FALSE(shared.WasAbandoned());
        shared.Release();
    }
    // A waiter of another thread is woken when the owner ends.
    CMutex mutex(u"Woken", false, nullptr);
    // The flags fix the order: the waiter starts after the owner has the lock, and the owner ends
    // after the waiter is about to wait. The waiter may not be blocked yet when the owner ends,
    // and either way it must see the mutex as abandoned.
    std::atomic<bool> owned{false};
    std::atomic<bool> taken{false};
    std::thread owner([&] {
        EXPECT_TRUE(mutex.Wait(CMutex::WaitInfinite));
        owned = true;
        while (!taken)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    while (!owned)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::thread waiter([&] {
        taken = true;
        EXPECT_TRUE(mutex.Wait(CMutex::WaitInfinite));
        EXPECT_TRUE(mutex.WasAbandoned());
        mutex.Release();
    });
    owner.join();
    waiter.join();
}

TEST_F(MutexTest, ChildWaitsForTheParent)
{
    CMutex mutex(u"PdfCMapCache.EF", true, nullptr); // created here, so owned
    EXPECT_FALSE(TakenByAnotherProcess(u"PdfCMapCache.EF")) << "the child took a lock the parent holds";
    mutex.Release();
}

TEST_F(MutexTest, OtherThreadsOfTheProcessWait)
{
    CMutex mutex(u"Threads", false, nullptr);
    ASSERT_TRUE(mutex.Wait(CMutex::WaitInfinite));

    // -1 marks a thread that has not answered yet, apart from 0 for refused and 1 for taken.
    std::atomic<int> gotIt{-1};
    std::atomic<bool> releaseRefused{false};
    std::thread other([&] {
        gotIt = mutex.Wait(NoWait) ? 1 : 0;
        // Release by a thread that does not own the mutex raises a check error, unlike the
        // internal errors for an object that was never created.
        releaseRefused = RaisesCheckError([&] { mutex.Release(); });
    });
    other.join();
    EXPECT_EQ(gotIt, 0);
    EXPECT_TRUE(releaseRefused);

    // This thread may reach its wait before or after the Release below; the endless wait succeeds
    // in both orders, and gotIt is read after the join.
    std::thread later([&] {
        gotIt = mutex.Wait(CMutex::WaitInfinite) ? 1 : 0;
        mutex.Release();
    });
    mutex.Release();
    later.join();
    EXPECT_EQ(gotIt, 1);
}

TEST_F(MutexTest, LockFilesArePrivateToTheUser)
{
    // The name holds a parent folder step, a slash and a letter outside ASCII. It must still
    // become one plain file name inside the lock folder.
    CMutex mutex(u"../Escape/\u00e9", false, nullptr);
    const auto folder = LockFolder();
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    // The mask drops the file type bits of st_mode: 0700 lets the owner alone enter the folder,
    // and 0600 below lets the owner alone read and write the file.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(info.st_uid, geteuid());

    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        ++files;
        ASSERT_EQ(stat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0600u);
        EXPECT_EQ(entry.path().filename().string().find('/'), std::string::npos);
    }
    EXPECT_EQ(files, 1) << "the name left its folder";
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(m_folder) / "Cobbet" / "Escape"));
}

TEST_F(MutexTest, UnnamedMutexBelongsToItsObject)
{
    CMutex a(u"", false, nullptr);
    CMutex b(u"", false, nullptr);
    EXPECT_TRUE(a.Wait(NoWait));
    EXPECT_TRUE(b.Wait(NoWait));
    a.Release();
    b.Release();
}

TEST_F(MutexTest, MisuseIsAnInternalError)
{
    CMutex none;
    EXPECT_TRUE(RaisesInternalError([&] { none.Wait(NoWait); }));
    EXPECT_TRUE(RaisesInternalError([&] { none.Release(); }));
    CMutex once(u"Once", false, nullptr);
    // The constructor with a name has already created the mutex, so a second Create on the same
    // object is refused, even with the same name.
    EXPECT_TRUE(RaisesInternalError([&] { once.Create(u"Once", false, nullptr); }));
}

} // namespace
