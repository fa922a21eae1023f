/*
 * Checks which bytes a set of CIDs becomes in a stream, and that a processor hands back the set it
 * was given. SetOf builds the bit set, Written passes it through a new processor into a stream
 * object and returns the data, and the tests compare those bytes with literal ones. The processor
 * is given its set before it writes.
 */
#include "ErrorTestSupport.h"
#include "Metadata/CIDSetProcessorImpl.h"
#include "MetadataTestSupport.h"
#include "Quillon/TypifiedValues.h"

#include <gtest/gtest.h>

namespace {

using Quillon::ICIDSetProcessor;

Tsl::CPagedBitSet SetOf(std::initializer_list<std::uint32_t> cids)
{
    Tsl::CPagedBitSet set(65536, 256);
    for (const std::uint32_t cid : cids)
        set.Set(cid);
    return set;
}

// The bytes the processor writes into a stream.
std::string Written(const Tsl::CPagedBitSet& set)
{
    MetadataTest::TStreamObject stream;
    Tsl::CPtr<ICIDSetProcessor> processor = Tsl::CreateObject<ICIDSetProcessor>(Quillon::CIDSetProcessorClassName);
    processor->SetCIDSet(set);
    Tsl::CPtr<Quillon::AutoTypified::ITypifiedStream> typed = stream.item->GetStream();
    processor->WriteCIDSet(typed.Get());
    return stream.Data();
}

TEST(CCIDSetProcessorImpl, SetsTheBitOfEveryCid)
{
    // Bits run from the highest of each byte down: CID 9 is 0x40 of byte 1, and with CID 15, 0x01,
    // makes 0x41. The empty set still gives one zero byte. Strings holding a zero byte need an
    // explicit length.
    const struct {
        std::initializer_list<std::uint32_t> cids;
        std::string bytes;
    } cases[] = {
        {{}, std::string(1, '\0')},
        {{0}, "\x80"},
        {{7}, "\x01"},
        {{8}, std::string("\x00\x80", 2)},
        {{0, 1, 9, 15}, std::string("\xC0\x41", 2)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Written(SetOf(c.cids)), c.bytes);
    // CID 65535 is the lowest bit of byte 8191, so this set needs the full 8192 bytes, the others
    // all zero.
    const std::string last = Written(SetOf({65535}));
    ASSERT_EQ(last.size(), 8192u);
    EXPECT_EQ(last.back(), '\x01');
    EXPECT_EQ(last.find_first_not_of('\0'), 8191u);
}

TEST(CCIDSetProcessorImpl, EveryCidRoundTrips)
{
    Tsl::CPagedBitSet all(65536, 256);
    for (std::uint32_t cid = 0; cid < 65536; ++cid)
        all.Set(cid);
    EXPECT_EQ(Written(all), std::string(8192, '\xFF'));

    Tsl::CPtr<ICIDSetProcessor> processor = Tsl::CreateObject<ICIDSetProcessor>(Quillon::CIDSetProcessorClassName);
    processor->SetCIDSet(all);
    Tsl::CPagedBitSet back(65536, 256);
    processor->GetCIDSet(back);
    EXPECT_TRUE(back == all);
    EXPECT_EQ(back.CountSet(), 65536u);
    // What the set held before is not kept.
    processor->SetCIDSet(SetOf({3}));
    processor->GetCIDSet(back);
    EXPECT_TRUE(back == SetOf({3}));
    ErrorTest::ExpectInternalError([&] { processor->WriteCIDSet(nullptr); });
}

} // namespace
