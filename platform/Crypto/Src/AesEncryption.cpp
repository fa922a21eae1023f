/*
 * Encrypts and decrypts whole buffers in place with AES in CBC mode, leaving the block arithmetic
 * to nettle. SetKey has to come first: it expands the key into an encrypting and a decrypting
 * schedule and records the key length, by which later calls pick the pair. Encrypt and Decrypt
 * deal with the vector, the padding and the buffer's size, then hand whole blocks to EncryptBlocks
 * or DecryptBlocks, which give nettle's CBC routine the matching schedule and block function.
 */
#include "AesEncryption.h"

#include "NettleLibrary.h"
#include "PdfCrypto/SecureRandom.h"
#include "PdfCrypto/SecureWipe.h"

#include <cstring>
#include <nettle/cbc.h>

namespace PdfCrypto {
namespace {

constexpr std::size_t BlockSize = Varnet::IAesEncryption::BlockSize;
static_assert(BlockSize == AES_BLOCK_SIZE);

// Block functions with the signature that nettle's CBC mode calls, once a
// block: each keeps the function it calls, the library being loaded when the
// key was set.
void Encrypt128(const void* context, std::size_t length, std::uint8_t* dst, const std::uint8_t* src)
{
    static const auto block = Nettle().Aes128Encrypt;
    block(static_cast<const aes128_ctx*>(context), length, dst, src);
}
void Decrypt128(const void* context, std::size_t length, std::uint8_t* dst, const std::uint8_t* src)
{
    static const auto block = Nettle().Aes128Decrypt;
    block(static_cast<const aes128_ctx*>(context), length, dst, src);
}
void Encrypt256(const void* context, std::size_t length, std::uint8_t* dst, const std::uint8_t* src)
{
    static const auto block = Nettle().Aes256Encrypt;
    block(static_cast<const aes256_ctx*>(context), length, dst, src);
}
void Decrypt256(const void* context, std::size_t length, std::uint8_t* dst, const std::uint8_t* src)
{
    static const auto block = Nettle().Aes256Decrypt;
    block(static_cast<const aes256_ctx*>(context), length, dst, src);
}

// Length of a valid PKCS #7 padding at the end of the data, 0 when the data
// does not end in one.
std::size_t PaddingLength(const unsigned char* data, std::size_t length)
{
    // Without this check, data[length - 1] would read in front of the data.
    if (length == 0)
        return 0;
    const unsigned char count = data[length - 1];
    // A count above the length would also make the loop's start, length - count, wrap round. Data
    // ending in 03 03 03 gives 3; data ending in 02 03 03 fails the comparison below and gives 0.
    if (count == 0 || count > BlockSize || count > length)
        return 0;
    for (std::size_t i = length - count; i < length; ++i)
        if (data[i] != count)
            return 0;
    return count;
}

} // namespace

CAesEncryption::~CAesEncryption()
{
    SecureWipeObject(m_schedules);
}

void CAesEncryption::SetKey(const unsigned char* key, std::size_t length)
{
    if (!key)
        TSL_INTERNAL_ERROR();
    switch (length) {
    case AES128_KEY_SIZE:
        Nettle().Aes128SetEncryptKey(&m_schedules.encrypt128, key);
        // The decrypting schedule is derived from the encrypting one, so that one must be set
        // first.
        Nettle().Aes128InvertKey(&m_schedules.decrypt128, &m_schedules.encrypt128);
        break;
    case AES256_KEY_SIZE:
        Nettle().Aes256SetEncryptKey(&m_schedules.encrypt256, key);
        Nettle().Aes256InvertKey(&m_schedules.decrypt256, &m_schedules.encrypt256);
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    // Doubles as the mark that a key is set: 0 before the first key, then 16 or 32.
    m_keyLength = length;
}

// CBC leaves the last cipher block in `iv`, so the caller's vector is overwritten; callers pass a
// local copy.
void CAesEncryption::EncryptBlocks(unsigned char* data, std::size_t length, unsigned char* iv) const
{
    if (length == 0)
        return;
    if (m_keyLength == AES128_KEY_SIZE)
        Nettle().CbcEncrypt(&m_schedules.encrypt128, Encrypt128, BlockSize, iv, length, data, data);
    else if (m_keyLength == AES256_KEY_SIZE)
        Nettle().CbcEncrypt(&m_schedules.encrypt256, Encrypt256, BlockSize, iv, length, data, data);
    else
        TSL_INTERNAL_ERROR();
}

void CAesEncryption::DecryptBlocks(unsigned char* data, std::size_t length, unsigned char* iv) const
{
    if (length == 0)
        return;
    if (m_keyLength == AES128_KEY_SIZE)
        Nettle().CbcDecrypt(&m_schedules.decrypt128, Decrypt128, BlockSize, iv, length, data, data);
    else if (m_keyLength == AES256_KEY_SIZE)
        Nettle().CbcDecrypt(&m_schedules.decrypt256, Decrypt256, BlockSize, iv, length, data, data);
    else
        TSL_INTERNAL_ERROR();
}

void CAesEncryption::Encrypt(std::vector<unsigned char>& buffer, bool pad, bool prefixIv, const unsigned char* iv)
{
    if (m_keyLength == 0)
        TSL_INTERNAL_ERROR();
    const std::size_t length = buffer.size();
    // Padding is never empty: 20 bytes get 12 more, and 32 bytes get a full block of 16, so that
    // decryption can always find a count at the end.
    const std::size_t padding = pad ? BlockSize - length % BlockSize : 0;
    if (!pad && length % BlockSize != 0)
        TSL_INTERNAL_ERROR();

    // The vector is copied before the buffer is resized, so `iv` may point into the buffer itself.
    // Without `iv` and `prefixIv` it stays zero.
    unsigned char chain[BlockSize] = {};
    if (iv)
        std::memcpy(chain, iv, BlockSize);
    else if (prefixIv)
        GetRandomBytes(chain, BlockSize);

    const std::size_t front = prefixIv ? BlockSize : 0;
    buffer.resize(front + length + padding);
    if (front) {
        // Source and destination overlap once the text is longer than a block, hence memmove.
        std::memmove(buffer.data() + front, buffer.data(), length);
        // Must happen before EncryptBlocks, which changes the chain.
        std::memcpy(buffer.data(), chain, BlockSize);
    }
    // Each padding byte holds the padding's length; with no padding this writes nothing.
    std::memset(buffer.data() + front + length, static_cast<int>(padding), padding);
    EncryptBlocks(buffer.data() + front, length + padding, chain);
}

// For example, 53 bytes with the vector in front leave 37 after it, of which 32 are decrypted; a
// valid padding of 5 then leaves 27 bytes of text.
void CAesEncryption::Decrypt(std::vector<unsigned char>& buffer, bool pad, bool ivInFront)
{
    if (m_keyLength == 0)
        TSL_INTERNAL_ERROR();
    unsigned char chain[BlockSize] = {};
    std::size_t front = 0;
    if (ivInFront) {
        if (buffer.size() < BlockSize) {
            buffer.clear();
            return;
        }
        std::memcpy(chain, buffer.data(), BlockSize);
        front = BlockSize;
    }
    // Only whole blocks decrypt; a broken tail is dropped.
    const std::size_t length = (buffer.size() - front) / BlockSize * BlockSize;
    unsigned char* data = buffer.data() + front;
    DecryptBlocks(data, length, chain);
    const std::size_t padding = pad ? PaddingLength(data, length) : 0;
    if (front)
        std::memmove(buffer.data(), data, length - padding);
    // Cuts off the padding, the broken tail and the room the vector took, all in one step.
    buffer.resize(length - padding);
}

} // namespace PdfCrypto
