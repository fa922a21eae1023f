/*
 * Checks that CKeystream masks bytes in place with a ChaCha20 key stream fixed by the key and the
 * byte offset. The key is either passed in or drawn by the object itself. Masking zero bytes shows
 * the bare stream, and a second Apply at the same offset takes the mask off again.
 */
#include "PdfCrypto/Keystream.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using PdfCrypto::CKeystream;

std::string Hex(const std::vector<unsigned char>& bytes)
{
    static const char Digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char byte : bytes) {
        text += Digits[byte >> 4];
        text += Digits[byte & 15];
    }
    return text;
}

// The first keystream block of ChaCha20 with the all-zero key and nonce.
TEST(Keystream, GivesTheChaCha20KeystreamOfTheKey)
{
    const unsigned char key[CKeystream::KeySize] = {};
    CKeystream keystream(key);
    std::vector<unsigned char> bytes(64);
    keystream.Apply(0, bytes.data(), bytes.size());
    EXPECT_EQ(Hex(bytes), "76b8e0ada0f13d90405d6ae55386bd28bdd219b8a08ded1aa836efcc8b770dc7"
                          "da41597c5157488d7724e03fb8d84a376a43b8f41518a11cc387b669b2ee6586");
}

// Spans masked on their own, at any offset and in any order, match one mask
// of the whole.
TEST(Keystream, MasksEverySpanByItsOffset)
{
    CKeystream keystream;
    std::vector<unsigned char> plain(1000);
    for (std::size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<unsigned char>(i * 7);
    std::vector<unsigned char> whole = plain;
    keystream.Apply(0, whole.data(), whole.size());

    struct TSpan {
        std::size_t offset, length;
    };
    // ChaCha20 makes its stream in blocks of 64 bytes, and the spans sit around their edges: {3,
    // 61} ends exactly at 64, {63, 2} takes one byte from either side, and {131, 200} starts 3
    // bytes into the third block and ends inside the sixth.
    const TSpan spans[] = {{500, 1}, {0, 3}, {3, 61}, {64, 64}, {131, 200}, {63, 2}, {999, 1}, {700, 299}, {1, 0}};
    for (const TSpan& span : spans) {
        std::vector<unsigned char> part(plain.begin() + span.offset, plain.begin() + span.offset + span.length);
        keystream.Apply(span.offset, part.data(), part.size());
        EXPECT_EQ(part,
                  std::vector<unsigned char>(whole.begin() + span.offset, whole.begin() + span.offset + span.length))
            << span.offset << "+" << span.length;
        keystream.Apply(span.offset, part.data(), part.size());
        EXPECT_EQ(part,
                  std::vector<unsigned char>(plain.begin() + span.offset, plain.begin() + span.offset + span.length));
    }
    keystream.Apply(0, nullptr, 0);
}

TEST(Keystream, DrawsAFreshKeyForEveryObject)
{
    CKeystream first, second;
    std::vector<unsigned char> a(32), b(32);
    // Byte 1048576 is the start of block 16384, far beyond the offsets used above.
    first.Apply(1u << 20, a.data(), a.size());
    second.Apply(1u << 20, b.data(), b.size());
    EXPECT_NE(a, b);
    // Without this check a stream of zeros in one object would pass as a difference.
    EXPECT_NE(a, std::vector<unsigned char>(32));
}

} // namespace
