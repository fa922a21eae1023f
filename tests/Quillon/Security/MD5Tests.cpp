/*
 * Checks an MD5 context against published digests and against nettle, which serves as an
 * independent reference. The helpers turn a message into a digest by either route, so the tests
 * compare plain byte vectors. The later tests cover the life of one context: reading a digest
 * midway, finalising, starting again with Init, and wiping.
 */
#include "CryptoTestSupport.h"
#include "Security/MD5.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <nettle/md5.h>
#include <random>
#include <vector>

namespace {

using namespace CryptoTest;
using Quillon::CMd5;

// Takes the context by const reference, so a caller can go on feeding it afterwards.
Bytes DigestOf(const CMd5& md5)
{
    std::uint8_t digest[CMd5::DigestSize];
    md5.GetDigestOfCopy(digest);
    return Bytes(digest, digest + CMd5::DigestSize);
}

// Feeds the message in pieces whose sizes repeat the pattern; an empty
// pattern feeds it whole.
Bytes DigestInPieces(const Bytes& message, const std::vector<std::size_t>& pattern)
{
    CMd5 md5;
    std::size_t done = 0;
    // A piece of zero bytes makes no progress, so a pattern needs at least one nonzero size or
    // this loop never ends on a nonempty message.
    for (std::size_t i = 0; !pattern.empty() && done < message.size(); ++i) {
        const std::size_t piece = std::min(pattern[i % pattern.size()], message.size() - done);
        md5.Update(message.data() + done, piece);
        done += piece;
    }
    // Feeds the whole message when the pattern is empty; otherwise nothing is left and this is an
    // update of zero bytes, which must not change the digest.
    md5.Update(message.data() + done, message.size() - done);
    Bytes digest = DigestOf(md5);
    md5.Wipe();
    return digest;
}

Bytes NettleDigest(const Bytes& message)
{
    md5_ctx context;
    md5_init(&context);
    md5_update(&context, message.size(), message.data());
    Bytes digest(MD5_DIGEST_SIZE);
    md5_digest(&context, digest.size(), digest.data());
    return digest;
}

struct CDigestVector {
    const char* message;
    const char* digest;
};

// RFC 1321, appendix A.5.
const CDigestVector Rfc1321Suite[] = {
    {"", "d41d8cd98f00b204e9800998ecf8427e"},
    {"a", "0cc175b9c0f1b6a831c399e269772661"},
    {"abc", "900150983cd24fb0d6963f7d28e17f72"},
    {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
    {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
    {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
    {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
     "57edf4a22be3c955ac49da2e2107b67a"},
};

TEST(CMd5, MatchesTheRfc1321Suite)
{
    for (const auto& vector : Rfc1321Suite) {
        SCOPED_TRACE(vector.message);
        EXPECT_EQ(DigestInPieces(FromText(vector.message), {}), FromHex(vector.digest));
    }
}

TEST(CMd5, MatchesNettleForEveryLengthAndEveryWayOfFeeding)
{
    // The fixed seed gives the same messages on each run with the same standard library, so a
    // failing length can be reproduced.
    std::mt19937 random(1321);
    std::uniform_int_distribution<int> byte(0, 255);
    // The sizes sit around the 64-byte block: 63 then 1 fills a block over two calls, 65 runs one
    // byte past it, and 55 then 2 crosses byte 56, where the length field starts in the padding.
    const std::vector<std::vector<std::size_t>> feedings = {{}, {1}, {63, 1}, {64, 65}, {55, 2}, {0, 7, 120}, {130}};
    for (std::size_t length = 0; length <= 300; ++length) {
        Bytes message(length);
        std::generate(message.begin(), message.end(), [&] { return static_cast<unsigned char>(byte(random)); });
        const Bytes expected = NettleDigest(message);
        for (const auto& feeding : feedings)
            ASSERT_EQ(DigestInPieces(message, feeding), expected) << "length " << length;
    }
    Bytes large(1 << 20);
    std::generate(large.begin(), large.end(), [&] { return static_cast<unsigned char>(byte(random)); });
    EXPECT_EQ(DigestInPieces(large, {1000, 333333}), NettleDigest(large));
}

TEST(CMd5, DigestOfCopyLeavesTheContextOpen)
{
    const Bytes message = FromText("12345678901234567890123456789012345678901234567890123456789012345678901234567890");
    CMd5 md5;
    md5.Update(message.data(), 40);
    EXPECT_EQ(DigestOf(md5), NettleDigest(Bytes(message.begin(), message.begin() + 40)));
    // The first 40 bytes leave a partly filled block; these 40 complete it and leave 16 over, so a
    // digest taken midway that disturbed the buffer would show here.
    md5.Update(message.data() + 40, message.size() - 40);
    EXPECT_EQ(DigestOf(md5), FromHex("57edf4a22be3c955ac49da2e2107b67a"));
}

TEST(CMd5, FinalisedContextTakesNoMoreData)
{
    CMd5 md5;
    md5.Update("abc", 3);
    std::uint8_t first[CMd5::DigestSize], second[CMd5::DigestSize];
    md5.GetDigest(first);
    md5.GetDigest(second);
    EXPECT_EQ(Bytes(first, first + 16), FromHex("900150983cd24fb0d6963f7d28e17f72"));
    EXPECT_EQ(Bytes(second, second + 16), Bytes(first, first + 16));
    ExpectInternalError([&] { md5.Update("d", 1); });
    ExpectInternalError([&] { md5.Finalize(); });
    // Init makes the finalised context usable again, and a null pointer with zero length counts as
    // an empty message.
    md5.Init();
    md5.Update(nullptr, 0);
    EXPECT_EQ(DigestOf(md5), FromHex("d41d8cd98f00b204e9800998ecf8427e"));
}

TEST(CMd5, WipeClearsEveryByteOfTheContext)
{
    // Padding bytes could hold anything, and the check below reads the object's whole memory.
    static_assert(sizeof(CMd5) == 4 + 16 + 8 + CMd5::BlockSize, "no padding that a wipe could miss");
    CMd5 md5;
    md5.Update("secret password bytes", 21);
    std::uint8_t digest[CMd5::DigestSize];
    md5.GetDigest(digest);
    md5.Wipe();
    const auto* bytes = reinterpret_cast<const unsigned char*>(&md5);
    EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(CMd5), [](unsigned char b) { return b == 0; }));
}

} // namespace
