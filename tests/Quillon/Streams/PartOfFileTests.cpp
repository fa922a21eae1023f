/*
 * Checks windows onto a shared file: where a window lands, when it has to move, how long it is
 * after a write, and which bytes it reads back. Within a fixture test all windows share one place
 * controller, so placing, growing or freeing one changes the room the others report. The expected
 * start positions therefore depend on the order of the writes. The last test puts windows straight
 * on a memory file, without a controller.
 */
#include "ErrorTestSupport.h"
#include "Streams/PartOfFile.h"
#include "Streams/TempFilePlaceController.h"
#include "Tsl/MemoryFile.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace Quillon;

class PartOfFileTest : public ::testing::Test {
protected:
    Tsl::CPtr<IFilePlaceControler> m_controler = Tsl::CPtr<IFilePlaceControler>(new CTempFilePlaceControlerImpl());

    static void Write(CPartOfFile& part, const std::string& text)
    {
        part.Write(text.data(), static_cast<int>(text.size()));
    }
    // Asks for 8 bytes more than the length, so that bytes delivered past the window's end would
    // show. The position stays at the end, which makes a following Write append.
    static std::string ReadAll(CPartOfFile& part)
    {
        part.SetPosition(0);
        std::string text(static_cast<std::size_t>(part.GetLength()) + 8, '\0');
        text.resize(static_cast<std::size_t>(part.Read(text.data(), static_cast<int>(text.size()))));
        return text;
    }
};

TEST_F(PartOfFileTest, AnUnplacedWindowIsPlacedAtTheEndOfTheFileByItsFirstWrite)
{
    // A start of -1 means no place yet: a read gives 0 bytes, and an empty write does not claim a
    // place either.
    CPartOfFile first(m_controler.Get(), -1, 0);
    char byte;
    EXPECT_EQ(first.Read(&byte, 1), 0);
    first.Write(nullptr, 0);
    EXPECT_FALSE(first.IsPlaced());
    Write(first, "abc");
    EXPECT_EQ(first.GetStart(), 0);
    CPartOfFile second(m_controler.Get(), -1, 0);
    Write(second, "defg");
    EXPECT_EQ(second.GetStart(), 3);
    EXPECT_EQ(ReadAll(first), "abc");
    EXPECT_EQ(ReadAll(second), "defg");
    first.FreePlace();
    second.FreePlace();
}

TEST_F(PartOfFileTest, AWindowThatOutgrowsItsRoomMovesBehindTheNextAndFreesItsPlace)
{
    CPartOfFile before(m_controler.Get(), -1, 0);
    CPartOfFile a(m_controler.Get(), -1, 0);
    CPartOfFile b(m_controler.Get(), -1, 0);
    Write(before, "0123");
    Write(a, "AAAA");
    Write(b, "BBBB");
    // A lies at 4 and B at 8, hence 4 bytes of room; nothing lies behind B. Two more bytes make A
    // 6 long, so it moves to 12, where B ends.
    EXPECT_EQ(a.GetAvailableLength(), 4);
    EXPECT_EQ(b.GetAvailableLength(), UnknownLength);
    Write(a, "aa");
    EXPECT_EQ(a.GetStart(), 12);
    EXPECT_EQ(ReadAll(a), "AAAAaa");
    EXPECT_EQ(ReadAll(b), "BBBB");
    // The old place of A is free: the window before it may now grow up to B.
    EXPECT_EQ(before.GetAvailableLength(), 8);
    Write(before, "4567");
    EXPECT_EQ(before.GetStart(), 0);
    EXPECT_EQ(ReadAll(before), "01234567");
    // Offset 4 now lies inside the first window and no longer starts a place, so it has no place
    // length.
    ErrorTest::ExpectInternalError([&] { m_controler->GetPlaceLength(4); });
    // The last window grows in place.
    Write(a, std::string(3000, 'x'));
    EXPECT_EQ(a.GetStart(), 12);
    EXPECT_EQ(a.GetLength(), 3006);
    EXPECT_EQ(ReadAll(a), "AAAAaa" + std::string(3000, 'x'));
    for (CPartOfFile* part : {&before, &a, &b})
        part->FreePlace();
}

TEST_F(PartOfFileTest, TheLengthEndsAtTheLastByteWritten)
{
    CPartOfFile part(m_controler.Get(), -1, 0);
    Write(part, "0123456789");
    // Writing 2 bytes at 3 ends the window at 5, although 10 bytes were there before.
    part.SetPosition(3);
    Write(part, "ab");
    EXPECT_EQ(part.GetLength(), 5);
    EXPECT_EQ(ReadAll(part), "012ab");
    part.FreePlace();
}

TEST_F(PartOfFileTest, SetLengthMovesOnlyBeyondTheRoom)
{
    CPartOfFile a(m_controler.Get(), -1, 0);
    CPartOfFile b(m_controler.Get(), -1, 0);
    Write(a, "AAAAAAAA");
    Write(b, "B");
    a.SetLength(5);
    EXPECT_EQ(a.GetStart(), 0);
    a.SetLength(8);
    EXPECT_EQ(a.GetStart(), 0);
    // Bytes given up and taken back again are zeros, as in a truncated file.
    EXPECT_EQ(ReadAll(a), std::string("AAAAA\0\0\0", 8));
    // B occupies byte 8, so 20 bytes do not fit at 0. A goes to 9 and ends at 29.
    a.SetLength(20);
    EXPECT_EQ(a.GetStart(), 9);
    EXPECT_EQ(ReadAll(a), "AAAAA" + std::string(15, '\0'));
    // The bytes added belong to the window: the next one goes behind them.
    CPartOfFile c(m_controler.Get(), -1, 0);
    Write(c, "C");
    EXPECT_EQ(c.GetStart(), 29);
    c.FreePlace();
    ErrorTest::ExpectInternalError([&] { a.SetLength(-1); });
    a.FreePlace();
    b.FreePlace();
}

TEST_F(PartOfFileTest, WindowsSharingAStartMoveApartBeforeTheyWrite)
{
    CPartOfFile a(m_controler.Get(), -1, 0);
    Write(a, "AAAA");
    CPartOfFile b(m_controler.Get(), 4, 0);
    CPartOfFile c(m_controler.Get(), 4, 0);
    // B and C both start at 4, where A ends, so B has no room until it gets a place of its own.
    EXPECT_EQ(b.GetAvailableLength(), 0);
    Write(b, "BB");
    Write(c, "CCC");
    EXPECT_EQ(ReadAll(a), "AAAA");
    EXPECT_EQ(ReadAll(b), "BB");
    EXPECT_EQ(ReadAll(c), "CCC");
    for (CPartOfFile* part : {&a, &b, &c})
        part->FreePlace();
}

TEST_F(PartOfFileTest, ReadingAWindowOfUnknownLengthIsAnInternalError)
{
    CPartOfFile part(m_controler.Get(), 0, UnknownLength);
    char byte;
    ErrorTest::ExpectInternalError([&] { part.Read(&byte, 1); });
    part.FreePlace();
    ErrorTest::ExpectInternalError([] { CPartOfFile(static_cast<IFilePlaceControler*>(nullptr), 0, 0); });
}

TEST(PartOfFile, AWindowOnAPlainFileReadsItsBytesOnly)
{
    std::string text = "0123456789";
    Tsl::CMemoryFile file(text.data(), static_cast<std::int64_t>(text.size()));
    CPartOfFile part(&file, 2, 5);
    std::string got(16, '\0');
    got.resize(static_cast<std::size_t>(part.Read(got.data(), 16)));
    EXPECT_EQ(got, "23456");
    // The window covers bytes 2 to 6; once they are read, the rest of the file stays out of reach.
    EXPECT_EQ(part.Read(got.data(), 16), 0);
    EXPECT_EQ(part.GetAvailableLength(), UnknownLength);
    CPartOfFile unplaced(&file, -1, 5);
    EXPECT_EQ(unplaced.Read(got.data(), 16), 0);
}

} // namespace
