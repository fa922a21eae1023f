/*
 * Checks streams that present part of a file, or a string, as a readable sequence. The window
 * tests run once for each of the two window classes, over a file on disk or in memory filled by
 * Pattern, and compare what Read and Skip deliver with the same Slice of the original bytes. One
 * further test gives two CSafeFileReadStream windows the same file while its position is moved
 * between reads. The windows work on a file they are given by reference, so the tests declare the
 * file first and it outlives them.
 */
#include "FilterTestSupport.h"
#include "Streams/CommonStreams.h"
#include "Tsl/MemoryFile.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

using namespace FilterTest;

Bytes Pattern(std::size_t size)
{
    Bytes bytes(size);
    // Without i / 251 the bytes would repeat every 256, and a window displaced by 256 would go
    // unnoticed; with it, byte 0 is 0 and byte 256 is 1.
    for (std::size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<std::uint8_t>(i * 7 + i / 251);
    return bytes;
}

Bytes Slice(const Bytes& bytes, std::size_t start, std::size_t length)
{
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(start),
                 bytes.begin() + static_cast<std::ptrdiff_t>(start + length));
}

// A real file with the bytes, removed with the object.
class CTempFile {
public:
    explicit CTempFile(const Bytes& bytes)
    {
        // mkstemp writes the final name over the X's, so this must be a writable array.
        char path[] = "/tmp/quillon-window-XXXXXX";
        int descriptor = mkstemp(path);
        EXPECT_GE(descriptor, 0);
        // Only the name is needed from here on; the file is opened again through CFile below.
        close(descriptor);
        m_path = path;
        m_file.Open(Tsl::CUnicodeString::FromUtf8(m_path), Tsl::CFile::OPEN_NEW);
        m_file.Write(bytes.data(), static_cast<std::int64_t>(bytes.size()));
        m_file.Seek(0, Tsl::SEEK_FROM_START);
    }
    ~CTempFile()
    {
        m_file.Close();
        unlink(m_path.c_str());
    }
    Tsl::CFile& File() { return m_file; }

private:
    std::string m_path;
    Tsl::CFile m_file;
};

enum TWindow { PlainWindow, SafeWindow };

Image::CReadImageStreamPtr MakeWindow(TWindow kind, Tsl::CBaseFile& file, std::int64_t start, std::int64_t length)
{
    if (kind == SafeWindow)
        return Image::CReadImageStreamPtr(new Quillon::CSafeFileReadStream(file, start, length));
    return Image::CReadImageStreamPtr(new Quillon::CFileReadStream(file, start, length));
}

class FileWindows : public ::testing::TestWithParam<TWindow> {};

TEST_P(FileWindows, DeliverTheirBytesWhateverTheReadSizes)
{
    const Bytes bytes = Pattern(700000);
    CTempFile temp(bytes);
    // Small reads served from the read-ahead, reads larger than it, and reads
    // that straddle its end.
    const int sizes[] = {1, 255, 131072, 7, 200000, 3, 131071, 2, 65536};
    for (auto [start, length] : {std::pair<std::int64_t, std::int64_t>{0, 700000}, {12345, 500000}, {699999, 1}}) {
        auto window = MakeWindow(GetParam(), temp.File(), start, length);
        Bytes got;
        Bytes buffer(200000);
        // Ends only when Read returns 0: a shorter count than asked is allowed and appended as it
        // is.
        for (int i = 0;; ++i) {
            int n = window->Read(buffer.data(), sizes[i % std::size(sizes)]);
            if (n == 0)
                break;
            got.insert(got.end(), buffer.begin(), buffer.begin() + n);
        }
        EXPECT_EQ(got, Slice(bytes, static_cast<std::size_t>(start), static_cast<std::size_t>(length))) << start;
    }
}

TEST_P(FileWindows, EdgesOfTheWindow)
{
    const Bytes bytes = Pattern(1000);
    Tsl::CMemoryFile file(bytes, u"memory.pdf");
    unsigned char buffer[2000];

    // A length beyond the file: the bytes from the start to the end of the file.
    auto window = MakeWindow(GetParam(), file, 900, 4294967295LL);
    EXPECT_EQ(window->Name(), Tsl::CUnicodeString(u"memory.pdf"));
    EXPECT_EQ(window->Read(buffer, 0), 0);
    EXPECT_EQ(window->Read(buffer, 30), 30);
    EXPECT_EQ(Bytes(buffer, buffer + 30), Slice(bytes, 900, 30));
    // Skip within the read-ahead and past the end.
    EXPECT_EQ(window->Skip(10), 10);
    EXPECT_EQ(window->Read(buffer, 5), 5);
    EXPECT_EQ(Bytes(buffer, buffer + 5), Slice(bytes, 940, 5));
    // 30 + 10 + 5 bytes are used up, so 55 of the 100 remain, and Skip returns what it passed
    // over, not what was asked.
    EXPECT_EQ(window->Skip(1000), 55);
    EXPECT_EQ(window->Read(buffer, 10), 0);
    EXPECT_EQ(window->Skip(10), 0);
    // Reset after part of the window: its first bytes again.
    window->Reset();
    EXPECT_EQ(window->Read(buffer, 2000), 100);
    EXPECT_EQ(Bytes(buffer, buffer + 100), Slice(bytes, 900, 100));

    // Skip beyond the read-ahead of a fresh window.
    auto whole = MakeWindow(GetParam(), file, 0, 1000);
    EXPECT_EQ(whole->Read(buffer, 1), 1);
    // One byte read and 998 skipped leave just the last, index 999.
    EXPECT_EQ(whole->Skip(998), 998);
    EXPECT_EQ(whole->Read(buffer, 10), 1);
    EXPECT_EQ(buffer[0], bytes[999]);

    // An empty window at the end of the file.
    EXPECT_EQ(MakeWindow(GetParam(), file, 1000, 10)->Read(buffer, 10), 0);
    // The start may equal the file size, as above, but not exceed it.
    EXPECT_EQ(ErrorOf([&] { MakeWindow(GetParam(), file, 1001, 10); }), "internal");
    EXPECT_EQ(ErrorOf([&] { MakeWindow(GetParam(), file, -1, 10); }), "internal");
    EXPECT_EQ(ErrorOf([&] { whole->Read(buffer, -1); }), "internal");
    EXPECT_EQ(ErrorOf([&] { whole->Skip(-1); }), "internal");
}

INSTANTIATE_TEST_SUITE_P(Both, FileWindows, ::testing::Values(PlainWindow, SafeWindow),
                         [](const auto& info) { return info.param == SafeWindow ? "Safe" : "Plain"; });

TEST(SafeFileReadStream, WindowsOnOneFileReadAlternately)
{
    const Bytes bytes = Pattern(300000);
    CTempFile temp(bytes);
    Image::CReadImageStreamPtr first(new Quillon::CSafeFileReadStream(temp.File(), 0, 300000));
    Image::CReadImageStreamPtr second(new Quillon::CSafeFileReadStream(temp.File(), 150000, 150000));
    std::size_t position1 = 0, position2 = 150000;
    Bytes buffer(140000);
    for (int round = 0; round < 12; ++round) {
        int size = round % 3 == 0 ? 140000 : 333;
        int n = first->Read(buffer.data(), size);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), Slice(bytes, position1, static_cast<std::size_t>(n)));
        position1 += static_cast<std::size_t>(n);
        // Someone else moves the file in between.
        temp.File().Seek(12, Tsl::SEEK_FROM_START);
        // The window has to return to its own place first: reading on from the file's position
        // would give the bytes from 12 on.
        n = second->Read(buffer.data(), size);
        EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + n), Slice(bytes, position2, static_cast<std::size_t>(n)));
        position2 += static_cast<std::size_t>(n);
        // Near the end Skip passes over fewer than 100, so its result is added and not the 100.
        position2 += static_cast<std::size_t>(second->Skip(100));
    }
    // Twelve rounds are more than enough: with full reads the first window reaches the end in
    // round 6 and the second in round 3, counted from 0, and later reads return 0.
    EXPECT_EQ(position1, 300000u);
    EXPECT_EQ(position2, 300000u);
}

TEST(StringReadStream, ReadsItsText)
{
    Image::CReadImageStreamPtr stream(new Quillon::CStringReadStream("abc"));
    EXPECT_EQ(stream->Name(), Tsl::CUnicodeString(u"CStringReadStream"));
    EXPECT_EQ(stream->Skip(5), 3);
    unsigned char buffer[8];
    EXPECT_EQ(stream->Read(buffer, 8), 0);
    stream->Reset();
    EXPECT_EQ(stream->Read(buffer, 2), 2);
    EXPECT_EQ(stream->Read(buffer + 2, 8), 1);
    EXPECT_EQ(std::string(buffer, buffer + 3), "abc");
    EXPECT_EQ(ErrorOf([&] { stream->Read(buffer, -1); }), "internal");
}

} // namespace
