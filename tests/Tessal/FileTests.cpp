/*
 * Exercises disk files, memory files and temporary files through their shared base interface and
 * through what is special to each. One parameterized suite runs the same seeks, reads and writes
 * on a disk file and a memory file; the other tests cover large offsets, read buffering, open
 * errors, attached descriptors and temporary names. Errors are thrown as pointers, so the tests
 * pass them to a holder that outlives the checks made on them.
 */
#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/TempFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

constexpr std::int64_t GIB = std::int64_t(1) << 30;

// Runs f and expects a check error equal to the given one. The holder takes over the thrown
// object, so the returned pointer is good only while the caller's holder keeps it. The result is
// null when nothing was thrown or the exception is of another kind, and callers that read its
// parameters assert on that first.
template <class F>
const Tsl::CCheckException* ExpectCheck(const Tsl::CError& error, F&& f, Tsl::CExceptionHolder& holder)
{
    try {
        f();
    } catch (Tsl::CException* e) {
        holder.reset(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        EXPECT_NE(check, nullptr) << "not a check error";
        if (check) {
            EXPECT_EQ(check->GetError(), error) << check->GetError().GetId();
        }
        return check;
    }
    ADD_FAILURE() << "no error";
    return nullptr;
}

// A temporary file that goes away with the test.
struct CScratchFile {
    Tsl::CFile file;
    // Must stay declared after file: members are initialized in order, and this initializer opens
    // the file it names.
    Tsl::CUnicodeString name = Tsl::TempFile::Open(file, u"filetest", u"bin");
    // The body runs before the members are destroyed, so the name is removed while the file may
    // still be open, which POSIX allows.
    ~CScratchFile() { Tsl::TempFile::Delete(name); }
};

// The same behaviour is asked of every kind of file.
struct CFileKind {
    const char* label;
    // Makes a new, empty, writable file for each test, so no test sees another's bytes or
    // position.
    std::function<std::shared_ptr<Tsl::CBaseFile>()> make;
};

class BaseFileTest : public ::testing::TestWithParam<CFileKind> {};

TEST_P(BaseFileTest, SeeksReadsWritesAndResizes)
{
    std::shared_ptr<Tsl::CBaseFile> file = GetParam().make();
    const char text[] = "0123456789";
    file->Write(text, 10);
    EXPECT_EQ(file->GetLength(), 10);
    EXPECT_TRUE(file->IsEndOfFile());

    // The rows run in order and build on each other: the seek of -1 from the current position
    // gives 3 only because the row before left it at 4. The last row stops at 15, five bytes past
    // the end, which the write below relies on.
    struct {
        std::int64_t offset;
        int origin;
        std::int64_t position;
    } const seeks[] = {
        {0, Tsl::SEEK_FROM_START, 0}, {4, Tsl::SEEK_FROM_CURRENT, 4}, {-1, Tsl::SEEK_FROM_CURRENT, 3},
        {-2, Tsl::SEEK_FROM_END, 8},  {0, Tsl::SEEK_FROM_END, 10},    {15, Tsl::SEEK_FROM_START, 15},
    };
    for (const auto& s : seeks) {
        EXPECT_EQ(file->Seek(s.offset, s.origin), s.position) << s.offset << " from " << s.origin;
        EXPECT_EQ(file->GetPosition(), s.position);
    }

    // A write past the end fills the gap with zeros.
    file->Write("X", 1);
    // One byte written at position 15 makes 16 bytes: ten digits, five zeros at 10 to 14, and the
    // X.
    EXPECT_EQ(file->GetLength(), 16);
    char back[20] = {};
    file->Seek(8, Tsl::SEEK_FROM_START);
    EXPECT_EQ(file->Read(back, sizeof back), 8);
    // The length is passed explicitly because the text holds zero bytes, at which a plain C string
    // would end.
    EXPECT_EQ(std::string(back, 8), std::string("89\0\0\0\0\0X", 8));
    EXPECT_EQ(file->Read(back, 1), 0);

    // The position is still 16 here, beyond the new end, so the test seeks to the start before it
    // reads the three bytes left.
    file->SetLength(3);
    EXPECT_EQ(file->GetLength(), 3);
    file->Seek(0, Tsl::SEEK_FROM_START);
    EXPECT_EQ(file->Read(back, sizeof back), 3);
    EXPECT_EQ(std::string(back, 3), "012");
}

TEST_P(BaseFileTest, PositionBeforeTheStartIsAFileError)
{
    std::shared_ptr<Tsl::CBaseFile> file = GetParam().make();
    file->Write("abc", 3);
    // With three bytes written and the position at 3, an offset of -4 leads to -4 from the start
    // and to -1 from the other two origins. A refused seek must leave the position at 3, which the
    // next round also starts from.
    for (int origin : {Tsl::SEEK_FROM_START, Tsl::SEEK_FROM_CURRENT, Tsl::SEEK_FROM_END}) {
        Tsl::CExceptionHolder holder;
        ExpectCheck(
            Tsl::ERR_FILE, [&] { file->Seek(-4, origin); }, holder);
        EXPECT_EQ(file->GetPosition(), 3) << "origin " << origin;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Files, BaseFileTest,
    ::testing::Values(CFileKind{"File",
                                [] {
                                    auto scratch = std::make_shared<CScratchFile>();
                                    // Points at the file member but shares ownership of the whole
                                    // scratch object, so the temporary file is deleted when the
                                    // test lets go of the pointer.
                                    return std::shared_ptr<Tsl::CBaseFile>(scratch, &scratch->file);
                                }},
                      CFileKind{"MemoryFile",
                                [] { return std::shared_ptr<Tsl::CBaseFile>(std::make_shared<Tsl::CMemoryFile>()); }}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(File, OffsetsBeyondFourGibibytes)
{
    CScratchFile scratch;
    Tsl::CFile& file = scratch.file;
    // Cut to 32 bits this offset would become 1 GiB + 3, and the length and position checks below
    // would show it. Only four bytes are written; the range before them is a gap that reads as
    // zeros.
    const std::int64_t far = 5 * GIB + 3;
    EXPECT_EQ(file.Seek(far, Tsl::SEEK_FROM_START), far);
    file.Write("tail", 4);
    EXPECT_EQ(file.GetLength(), far + 4);
    EXPECT_EQ(file.GetPosition(), far + 4);
    EXPECT_EQ(file.Seek(-4, Tsl::SEEK_FROM_END), far);
    char back[8] = {};
    EXPECT_EQ(file.Read(back, sizeof back), 4);
    EXPECT_EQ(std::string(back, 4), "tail");

    // Lies in the gap, past the 32-bit limit and well before the tail, so the bytes read must be
    // zero.
    EXPECT_EQ(file.Seek(4 * GIB + 1, Tsl::SEEK_FROM_START), 4 * GIB + 1);
    EXPECT_EQ(file.Read(back, 2), 2);
    EXPECT_EQ(back[0], 0);
    file.SetLength(6 * GIB);
    EXPECT_EQ(file.GetLength(), 6 * GIB);
}

// A file opened for reading alone keeps a few blocks of what it read: small
// reads that hop between places of the file, back and forth and across
// block ends, give the file's bytes wherever they land.
TEST(File, SmallReadsHoppingBetweenPlacesGiveTheFilesBytes)
{
    std::vector<unsigned char> bytes(200000);
    std::uint32_t state = 12345;
    // A fixed seed makes each run take the same steps, so a failure can be repeated. The shift
    // drops the lowest bits, which in a generator of this kind repeat after a short period.
    auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return state >> 8;
    };
    for (unsigned char& byte : bytes)
        byte = static_cast<unsigned char>(next());
    Tsl::CUnicodeString name;
    {
        Tsl::CFile file;
        name = Tsl::TempFile::Open(file, u"filetest", u"bin");
        file.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        // Closed before the file is opened again for reading, so that all of the bytes are in it
        // by then.
        file.Close();
    }
    {
        Tsl::CFile file(name, Tsl::CFile::OPEN_READ);
        // Places far apart, visited in turn, more of them than the file keeps
        // blocks for; each read a little before or after the last at its place.
        const std::int64_t places[] = {10, 60000, 120000, 199000, 30000, 90000};
        std::int64_t offsets[6] = {};
        for (int step = 0; step < 3000; ++step) {
            // The first 1500 steps hop between two places, the rest among all six, so both few and
            // many places in use at once are covered.
            const int place = static_cast<int>(next() % (step < 1500 ? 2 : 6));
            offsets[place] += static_cast<std::int64_t>(next() % 400) - 200;
            // Each place drifts by -200 to 199 a step, so the sum can leave the file; the clamp
            // keeps the start on an existing byte, 0 to 199999.
            const std::int64_t at = std::clamp<std::int64_t>(places[place] + offsets[place], 0,
                                                             static_cast<std::int64_t>(bytes.size()) - 1);
            const std::int64_t count = 1 + static_cast<std::int64_t>(next() % 3000);
            // A read is cut short at the end of the file: 3000 bytes asked for at 199000 give
            // 1000.
            const std::int64_t expected = std::min<std::int64_t>(count, static_cast<std::int64_t>(bytes.size()) - at);
            std::vector<unsigned char> got(static_cast<std::size_t>(count));
            ASSERT_EQ(file.Seek(at, Tsl::SEEK_FROM_START), at);
            ASSERT_EQ(file.Read(got.data(), count), expected) << "at " << at;
            ASSERT_EQ(std::memcmp(got.data(), bytes.data() + at, static_cast<std::size_t>(expected)), 0) << "at " << at;
            ASSERT_EQ(file.GetPosition(), at + expected);
        }
        file.Close();
    }
    Tsl::TempFile::Delete(name);
}

TEST(File, OpenErrorsNameTheFile)
{
    const Tsl::CUnicodeString missing = Tsl::TempFile::GetFolder() + Tsl::CUnicodeString(u"/no-such-dir/x.bin");
    Tsl::CFile file;
    Tsl::CExceptionHolder holder;
    const Tsl::CCheckException* error = ExpectCheck(
        Tsl::ERR_FILE, [&] { file.Open(missing, Tsl::CFile::OPEN_READ); }, holder);
    ASSERT_NE(error, nullptr);
    // The first parameter of the error is the file name as passed to Open, the second a text that
    // must not be empty. The file object stays closed after the failure.
    EXPECT_EQ(error->GetParam(0), missing);
    EXPECT_FALSE(error->GetParam(1).IsEmpty());
    EXPECT_FALSE(file.IsOpen());
}

TEST(File, ExclusiveCreationRefusesAnExistingFile)
{
    CScratchFile scratch;
    Tsl::CFile other;
    Tsl::CExceptionHolder holder;
    // The scratch file already exists under this name, so exclusive creation has to fail. The same
    // object then opens the file without the flag, which shows that a failed Open leaves it
    // usable.
    ExpectCheck(
        Tsl::ERR_FILE, [&] { other.Open(scratch.name, Tsl::CFile::OPEN_NEW | Tsl::CFile::OPEN_EXCLUSIVE); }, holder);
    // Opened again without the exclusive flag, it is truncated.
    scratch.file.Write("abc", 3);
    other.Open(scratch.name, Tsl::CFile::OPEN_NEW);
    EXPECT_EQ(other.GetLength(), 0);
}

TEST(File, WorksOnAfterItsNameIsDeleted)
{
    Tsl::CFile file;
    Tsl::CUnicodeString name = Tsl::TempFile::Open(file, u"filetest", u"bin");
    ASSERT_TRUE(Tsl::TempFile::Delete(name));
    // The second call finds no such name and reports false instead of throwing.
    EXPECT_FALSE(Tsl::TempFile::Delete(name));
    // On POSIX systems an unlinked file lives on while a descriptor to it is open, so writing and
    // reading go on as before, and the object keeps the name it was opened with.
    file.Write("abc", 3);
    file.Seek(0, Tsl::SEEK_FROM_START);
    char back[3];
    EXPECT_EQ(file.Read(back, 3), 3);
    EXPECT_EQ(file.GetFileName(), name);
    file.Close();
    EXPECT_FALSE(file.IsOpen());
}

// An attached descriptor: a file's starts where the descriptor stands, and
// its reads and writes never move the descriptor under it; a pipe's go
// through the descriptor as a stream.
TEST(File, AttachedDescriptorsKeepTheirPlace)
{
    CScratchFile scratch;
    scratch.file.Write("0123456789", 10);
    // A duplicated descriptor shares its offset with the original, so the offset is set to 4
    // explicitly before Attach reads it.
    const int descriptor = ::dup(scratch.file.GetDescriptor());
    ASSERT_GE(descriptor, 0);
    ASSERT_EQ(::lseek(descriptor, 4, SEEK_SET), 4);
    Tsl::CFile attached;
    attached.Attach(descriptor, u"attached");
    EXPECT_EQ(attached.GetPosition(), 4);
    char back[3] = {};
    EXPECT_EQ(attached.Read(back, 3), 3);
    EXPECT_EQ(std::string(back, 3), "456");
    EXPECT_EQ(attached.Seek(-2, Tsl::SEEK_FROM_END), 8);
    attached.Write("xy", 2);
    EXPECT_EQ(attached.GetPosition(), 10);
    // The file object has moved from 4 to 7 by reading, to 8 by seeking and to 10 by writing, yet
    // the descriptor's own offset is still 4.
    EXPECT_EQ(::lseek(descriptor, 0, SEEK_CUR), 4);

    int ends[2];
    ASSERT_EQ(::pipe(ends), 0);
    Tsl::CFile reader, writer;
    reader.Attach(ends[0], u"pipe");
    writer.Attach(ends[1], u"pipe");
    writer.Write("abc", 3);
    // The write end must be closed before the last read: a pipe reports its end, a count of 0,
    // only once no writer is left, and until then the read would wait.
    writer.Close();
    EXPECT_EQ(reader.Read(back, 3), 3);
    EXPECT_EQ(std::string(back, 3), "abc");
    EXPECT_EQ(reader.Read(back, 3), 0);
}

TEST(TempFile, IsNewPrivateAndNamedFromItsParts)
{
    Tsl::CUnicodeString first = Tsl::TempFile::New(u"pdf", u"tmp");
    Tsl::CUnicodeString second = Tsl::TempFile::New(u"pdf", u"tmp");
    // Both files exist at the same time, so the second call cannot return the first name again.
    EXPECT_NE(first, second);
    for (const auto& name : {first, second}) {
        std::string path = name.ToUtf8();
        std::string folder = Tsl::TempFile::GetFolder().ToUtf8();
        EXPECT_EQ(path.rfind(folder, 0), 0u) << path;
        EXPECT_NE(path.find("/pdf"), std::string::npos) << path;
        EXPECT_EQ(path.substr(path.size() - 4), ".tmp");
        struct stat status;
        ASSERT_EQ(::stat(path.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        // Only the owner may read and write, and the file is already there, empty, when New
        // returns.
        EXPECT_EQ(status.st_mode & 0777, 0600u);
        EXPECT_EQ(status.st_size, 0);
        EXPECT_TRUE(Tsl::TempFile::Delete(name));
    }
}

TEST(TempFile, FollowsTmpdir)
{
    const char* saved = std::getenv("TMPDIR");
    // Copied because the setenv calls below may invalidate the pointer getenv returned. The
    // pointer itself is later only compared with null, to tell an unset variable from an empty
    // one.
    std::string savedValue = saved ? saved : "";
    std::string folder = Tsl::TempFile::GetFolder().ToUtf8() + "/tsl-tmpdir-test";
    ::mkdir(folder.c_str(), 0700);
    ::setenv("TMPDIR", folder.c_str(), 1);
    Tsl::CUnicodeString name = Tsl::TempFile::New(u"t", u"");
    EXPECT_EQ(name.ToUtf8().rfind(folder + "/t", 0), 0u);
    // An empty extension adds no dot. The search starts after the folder, whose own path may
    // contain one.
    EXPECT_EQ(name.ToUtf8().find('.', folder.size()), std::string::npos);
    EXPECT_TRUE(Tsl::TempFile::Delete(name));
    // A folder name that is not UTF-8 falls back to the default.
    ::setenv("TMPDIR", "/tmp/\xff", 1);
    EXPECT_EQ(Tsl::TempFile::GetFolder(), Tsl::CUnicodeString(u"/tmp"));
    if (saved)
        ::setenv("TMPDIR", savedValue.c_str(), 1);
    else
        ::unsetenv("TMPDIR");
    ::rmdir(folder.c_str());
}

TEST(MemoryFile, ViewIsReadOnly)
{
    const unsigned char bytes[] = {1, 2, 3};
    Tsl::CMemoryFile view(bytes, sizeof bytes, u"view");
    EXPECT_TRUE(view.IsReadOnly());
    // The view reads the caller's array in place, so the array has to outlive it.
    EXPECT_EQ(view.GetData(), bytes);
    unsigned char back[4];
    EXPECT_EQ(view.Read(back, 4), 3);
    // Both ways of changing the file are refused with an error that carries the view's name, and
    // the length stays 3.
    for (auto write : std::vector<std::function<void()>>{[&] { view.Write("x", 1); }, [&] { view.SetLength(1); }}) {
        Tsl::CExceptionHolder holder;
        const Tsl::CCheckException* error = ExpectCheck(Tsl::ERR_FILE, write, holder);
        ASSERT_NE(error, nullptr);
        EXPECT_EQ(error->GetParam(0), Tsl::CUnicodeString(u"view"));
    }
    EXPECT_EQ(view.GetLength(), 3);
}

TEST(MemoryFile, HandsOutItsBytes)
{
    Tsl::CMemoryFile file(std::vector<unsigned char>{7, 8});
    // The write has to start at the end to append 9 and not overwrite the 7.
    file.Seek(0, Tsl::SEEK_FROM_END);
    file.Write("\x09", 1);
    // Detaching leaves an empty file at position 0.
    EXPECT_EQ(file.DetachData(), (std::vector<unsigned char>{7, 8, 9}));
    EXPECT_EQ(file.GetLength(), 0);
    EXPECT_EQ(file.GetPosition(), 0);
}

} // namespace
