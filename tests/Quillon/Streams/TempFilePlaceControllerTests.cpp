/*
 * Tests the controller that supplies a temporary file for stream data and keeps track of the
 * places in it. The file is made by the first GetFile call, has no name on disk and holds its data
 * masked. Some tests go through CPartOfFile as a client would, while others read the descriptor
 * directly to see what is really stored.
 */
#include "DescriptorCount.h"
#include "ErrorTestSupport.h"
#include "Streams/PartOfFile.h"
#include "Streams/TempFilePlaceController.h"
#include "Streams/TransformedFile.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

using namespace Quillon;

Tsl::CPtr<IFilePlaceControler> NewControler()
{
    return Tsl::CPtr<IFilePlaceControler>(new CTempFilePlaceControlerImpl());
}

// Calling this makes the file if there is none yet, since it goes through GetFile.
int DescriptorOf(IFilePlaceControler& controler)
{
    return dynamic_cast<CTransformedFile&>(*controler.GetFile()).GetDescriptor();
}

std::string StoredBytes(IFilePlaceControler& controler, std::size_t count)
{
    std::string bytes(count, '\0');
    // pread goes past the masking and leaves the file position alone. The string is cut to the
    // bytes really read, so callers check its size.
    bytes.resize(static_cast<std::size_t>(::pread(DescriptorOf(controler), bytes.data(), count, 0)));
    return bytes;
}

TEST(TempFilePlaceController, TheFileIsPrivateAndHasNoName)
{
    Tsl::CPtr<IFilePlaceControler> controler = NewControler();
    struct stat status {};
    ASSERT_EQ(::fstat(DescriptorOf(*controler), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    // A link count of 0 means no directory entry is left, so the system frees the file once its
    // last descriptor is closed.
    EXPECT_EQ(status.st_nlink, 0u);
}

using QuillonTest::OpenDescriptors;

// A document that never stores stream data of its own makes no file.
TEST(TempFilePlaceController, TheFileIsMadeOnTheFirstRequest)
{
    const std::size_t before = OpenDescriptors();
    std::vector<Tsl::CPtr<IFilePlaceControler>> controlers;
    for (int index = 0; index < 8; ++index)
        controlers.push_back(NewControler());
    EXPECT_EQ(OpenDescriptors(), before);
    auto& first = dynamic_cast<CTempFilePlaceControlerImpl&>(*controlers.front());
    // There is no file yet, and a null argument must not count as a match for that.
    EXPECT_FALSE(first.IsOwnFile(nullptr));
    Tsl::CBaseFile* file = first.GetFile();
    EXPECT_EQ(OpenDescriptors(), before + 1);
    EXPECT_EQ(first.GetFile(), file);
    EXPECT_TRUE(first.IsOwnFile(file));
    EXPECT_FALSE(dynamic_cast<CTempFilePlaceControlerImpl&>(*controlers.back()).IsOwnFile(file));
}

TEST(TempFilePlaceController, DataIsStoredMaskedWithAKeyOfItsOwn)
{
    const std::string text(3000, 'q');
    Tsl::CPtr<IFilePlaceControler> first = NewControler(), second = NewControler();
    for (IFilePlaceControler* controler : {first.Get(), second.Get()}) {
        CPartOfFile part(controler, -1, 0);
        part.Write(text.data(), static_cast<int>(text.size()));
        part.SetPosition(0);
        std::string back(text.size(), '\0');
        EXPECT_EQ(part.Read(back.data(), static_cast<int>(back.size())), static_cast<int>(text.size()));
        EXPECT_EQ(back, text);
        part.FreePlace();
    }
    // This reads from offset 0 after FreePlace, so the test relies on the part having been stored
    // at the start and on its bytes staying in the file.
    const std::string stored = StoredBytes(*first, text.size());
    ASSERT_EQ(stored.size(), text.size());
    EXPECT_EQ(stored.find("qqqq"), std::string::npos);
    // Both files got the same text, so different stored bytes show that the masks differ.
    EXPECT_NE(stored, StoredBytes(*second, text.size()));
}

TEST(TempFilePlaceController, PlacesAreFoundByTheirStart)
{
    Tsl::CPtr<IFilePlaceControler> controler = NewControler();
    controler->AddPlace(100);
    controler->AddPlace(10);
    controler->AddPlace(40);
    // A length is the distance to the next start, in order of position and not of insertion: 40 -
    // 10 = 30 and 100 - 40 = 60. The last place has no next one, so its length is unknown.
    EXPECT_EQ(controler->GetPlaceLength(10), 30);
    EXPECT_EQ(controler->GetPlaceLength(40), 60);
    EXPECT_EQ(controler->GetPlaceLength(100), UnknownLength);
    controler->AddPlace(40);
    // A start added twice is kept twice, and the distance between the two is 0. Each RemovePlace
    // takes away one of them; with both gone, place 10 reaches to 100, which makes 90.
    EXPECT_EQ(controler->GetPlaceLength(40), 0);
    controler->RemovePlace(40);
    EXPECT_EQ(controler->GetPlaceLength(40), 60);
    controler->RemovePlace(40);
    EXPECT_EQ(controler->GetPlaceLength(10), 90);
    ErrorTest::ExpectInternalError([&] { controler->RemovePlace(40); });
    // 11 lies inside the place that starts at 10, but only an exact start is accepted.
    ErrorTest::ExpectInternalError([&] { controler->GetPlaceLength(11); });
}

} // namespace
