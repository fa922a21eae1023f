#include "Security/MD5.h"

#include "PdfCrypto/SecureWipe.h"
#include "Tsl/Object.h"

#include <cstring>

namespace Quillon {
namespace {

constexpr std::uint32_t InitialState[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
// The message is padded until 8 bytes, the bit count, are left of a block.
constexpr std::size_t CountOffset = CMd5::BlockSize - 8;
constexpr std::uint8_t Padding[CMd5::BlockSize] = {0x80};

inline std::uint32_t Rotate(std::uint32_t x, int bits) noexcept
{
    return (x << bits) | (x >> (32 - bits));
}

inline std::uint32_t F(std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept
{
    return (x & y) | (~x & z);
}
inline std::uint32_t G(std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept
{
    return (x & z) | (y & ~z);
}
inline std::uint32_t H(std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept
{
    return x ^ y ^ z;
}
inline std::uint32_t I(std::uint32_t x, std::uint32_t y, std::uint32_t z) noexcept
{
    return y ^ (x | ~z);
}

// One step of a round: a = b + ((a + f(b, c, d) + x + t) <<< s).
#define MD5_STEP(f, a, b, c, d, x, s, t) (a) = (b) + Rotate((a) + f((b), (c), (d)) + (x) + (t), (s))

inline std::uint32_t ReadLittleEndian(const std::uint8_t* p) noexcept
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[3]) << 24;
}

inline void WriteLittleEndian(std::uint32_t value, std::uint8_t* p) noexcept
{
    p[0] = static_cast<std::uint8_t>(value);
    p[1] = static_cast<std::uint8_t>(value >> 8);
    p[2] = static_cast<std::uint8_t>(value >> 16);
    p[3] = static_cast<std::uint8_t>(value >> 24);
}

} // namespace

void CMd5::Init() noexcept
{
    m_finalised = 0;
    std::memcpy(m_state, InitialState, sizeof(m_state));
    m_bitCount[0] = m_bitCount[1] = 0;
    std::memset(m_buffer, 0, sizeof(m_buffer));
}

void CMd5::Update(const void* data, std::size_t length)
{
    if (m_finalised)
        TSL_INTERNAL_ERROR();
    if (length == 0)
        return;
    if (!data)
        TSL_INTERNAL_ERROR();
    const auto* input = static_cast<const std::uint8_t*>(data);

    std::size_t index = (m_bitCount[0] >> 3) % BlockSize;
    const std::uint64_t bits = ((std::uint64_t(m_bitCount[1]) << 32) | m_bitCount[0]) + (std::uint64_t(length) << 3);
    m_bitCount[0] = static_cast<std::uint32_t>(bits);
    m_bitCount[1] = static_cast<std::uint32_t>(bits >> 32);

    std::size_t done = 0;
    const std::size_t room = BlockSize - index;
    if (length >= room) {
        std::memcpy(m_buffer + index, input, room);
        Transform(m_buffer);
        // Whole blocks straight from the caller's buffer.
        for (done = room; done + BlockSize <= length; done += BlockSize)
            Transform(input + done);
        index = 0;
    }
    std::memcpy(m_buffer + index, input + done, length - done);
}

void CMd5::Finalize()
{
    if (m_finalised)
        TSL_INTERNAL_ERROR();
    std::uint8_t count[8];
    WriteLittleEndian(m_bitCount[0], count);
    WriteLittleEndian(m_bitCount[1], count + 4);

    const std::size_t index = (m_bitCount[0] >> 3) % BlockSize;
    const std::size_t padding = index < CountOffset ? CountOffset - index : BlockSize + CountOffset - index;
    Update(Padding, padding);
    Update(count, sizeof(count));

    std::memset(m_buffer, 0, sizeof(m_buffer));
    m_finalised = 1;
}

void CMd5::GetDigest(std::uint8_t (&digest)[DigestSize])
{
    if (!m_finalised)
        Finalize();
    for (int i = 0; i < 4; ++i)
        WriteLittleEndian(m_state[i], digest + 4 * i);
}

void CMd5::GetDigestOfCopy(std::uint8_t (&digest)[DigestSize]) const
{
    CMd5 copy(*this);
    copy.GetDigest(digest);
    copy.Wipe();
}

void CMd5::Wipe() noexcept
{
    PdfCrypto::SecureWipeObject(m_finalised);
    PdfCrypto::SecureWipeObject(m_state);
    PdfCrypto::SecureWipeObject(m_bitCount);
    PdfCrypto::SecureWipeObject(m_buffer);
}

void CMd5::Transform(const std::uint8_t* block) noexcept
{
    std::uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = ReadLittleEndian(block + 4 * i);
    std::uint32_t a = m_state[0], b = m_state[1], c = m_state[2], d = m_state[3];

    // Round 1
    MD5_STEP(F, a, b, c, d, x[0], 7, 0xd76aa478);
    MD5_STEP(F, d, a, b, c, x[1], 12, 0xe8c7b756);
    MD5_STEP(F, c, d, a, b, x[2], 17, 0x242070db);
    MD5_STEP(F, b, c, d, a, x[3], 22, 0xc1bdceee);
    MD5_STEP(F, a, b, c, d, x[4], 7, 0xf57c0faf);
    MD5_STEP(F, d, a, b, c, x[5], 12, 0x4787c62a);
    MD5_STEP(F, c, d, a, b, x[6], 17, 0xa8304613);
    MD5_STEP(F, b, c, d, a, x[7], 22, 0xfd469501);
    MD5_STEP(F, a, b, c, d, x[8], 7, 0x698098d8);
    MD5_STEP(F, d, a, b, c, x[9], 12, 0x8b44f7af);
    MD5_STEP(F, c, d, a, b, x[10], 17, 0xffff5bb1);
    MD5_STEP(F, b, c, d, a, x[11], 22, 0x895cd7be);
    MD5_STEP(F, a, b, c, d, x[12], 7, 0x6b901122);
    MD5_STEP(F, d, a, b, c, x[13], 12, 0xfd987193);
    MD5_STEP(F, c, d, a, b, x[14], 17, 0xa679438e);
    MD5_STEP(F, b, c, d, a, x[15], 22, 0x49b40821);

    // Round 2
    MD5_STEP(G, a, b, c, d, x[1], 5, 0xf61e2562);
    MD5_STEP(G, d, a, b, c, x[6], 9, 0xc040b340);
    MD5_STEP(G, c, d, a, b, x[11], 14, 0x265e5a51);
    MD5_STEP(G, b, c, d, a, x[0], 20, 0xe9b6c7aa);
    MD5_STEP(G, a, b, c, d, x[5], 5, 0xd62f105d);
    MD5_STEP(G, d, a, b, c, x[10], 9, 0x02441453);
    MD5_STEP(G, c, d, a, b, x[15], 14, 0xd8a1e681);
    MD5_STEP(G, b, c, d, a, x[4], 20, 0xe7d3fbc8);
    MD5_STEP(G, a, b, c, d, x[9], 5, 0x21e1cde6);
    MD5_STEP(G, d, a, b, c, x[14], 9, 0xc33707d6);
    MD5_STEP(G, c, d, a, b, x[3], 14, 0xf4d50d87);
    MD5_STEP(G, b, c, d, a, x[8], 20, 0x455a14ed);
    MD5_STEP(G, a, b, c, d, x[13], 5, 0xa9e3e905);
    MD5_STEP(G, d, a, b, c, x[2], 9, 0xfcefa3f8);
    MD5_STEP(G, c, d, a, b, x[7], 14, 0x676f02d9);
    MD5_STEP(G, b, c, d, a, x[12], 20, 0x8d2a4c8a);

    // Round 3
    MD5_STEP(H, a, b, c, d, x[5], 4, 0xfffa3942);
    MD5_STEP(H, d, a, b, c, x[8], 11, 0x8771f681);
    MD5_STEP(H, c, d, a, b, x[11], 16, 0x6d9d6122);
    MD5_STEP(H, b, c, d, a, x[14], 23, 0xfde5380c);
    MD5_STEP(H, a, b, c, d, x[1], 4, 0xa4beea44);
    MD5_STEP(H, d, a, b, c, x[4], 11, 0x4bdecfa9);
    MD5_STEP(H, c, d, a, b, x[7], 16, 0xf6bb4b60);
    MD5_STEP(H, b, c, d, a, x[10], 23, 0xbebfbc70);
    MD5_STEP(H, a, b, c, d, x[13], 4, 0x289b7ec6);
    MD5_STEP(H, d, a, b, c, x[0], 11, 0xeaa127fa);
    MD5_STEP(H, c, d, a, b, x[3], 16, 0xd4ef3085);
    MD5_STEP(H, b, c, d, a, x[6], 23, 0x04881d05);
    MD5_STEP(H, a, b, c, d, x[9], 4, 0xd9d4d039);
    MD5_STEP(H, d, a, b, c, x[12], 11, 0xe6db99e5);
    MD5_STEP(H, c, d, a, b, x[15], 16, 0x1fa27cf8);
    MD5_STEP(H, b, c, d, a, x[2], 23, 0xc4ac5665);

    // Round 4
    MD5_STEP(I, a, b, c, d, x[0], 6, 0xf4292244);
    MD5_STEP(I, d, a, b, c, x[7], 10, 0x432aff97);
    MD5_STEP(I, c, d, a, b, x[14], 15, 0xab9423a7);
    MD5_STEP(I, b, c, d, a, x[5], 21, 0xfc93a039);
    MD5_STEP(I, a, b, c, d, x[12], 6, 0x655b59c3);
    MD5_STEP(I, d, a, b, c, x[3], 10, 0x8f0ccc92);
    MD5_STEP(I, c, d, a, b, x[10], 15, 0xffeff47d);
    MD5_STEP(I, b, c, d, a, x[1], 21, 0x85845dd1);
    MD5_STEP(I, a, b, c, d, x[8], 6, 0x6fa87e4f);
    MD5_STEP(I, d, a, b, c, x[15], 10, 0xfe2ce6e0);
    MD5_STEP(I, c, d, a, b, x[6], 15, 0xa3014314);
    MD5_STEP(I, b, c, d, a, x[13], 21, 0x4e0811a1);
    MD5_STEP(I, a, b, c, d, x[4], 6, 0xf7537e82);
    MD5_STEP(I, d, a, b, c, x[11], 10, 0xbd3af235);
    MD5_STEP(I, c, d, a, b, x[2], 15, 0x2ad7d2bb);
    MD5_STEP(I, b, c, d, a, x[9], 21, 0xeb86d391);

    m_state[0] += a;
    m_state[1] += b;
    m_state[2] += c;
    m_state[3] += d;
    PdfCrypto::SecureWipeObject(x);
}

#undef MD5_STEP

} // namespace Quillon
