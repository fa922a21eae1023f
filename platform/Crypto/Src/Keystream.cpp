#include "PdfCrypto/Keystream.h"

#include "NettleLibrary.h"
#include "PdfCrypto/SecureRandom.h"
#include "PdfCrypto/SecureWipe.h"
#include "Tsl/Object.h"

#include <cstring>
#include <nettle/chacha.h>

namespace PdfCrypto {
namespace {

static_assert(CKeystream::KeySize == CHACHA_KEY_SIZE);

constexpr std::size_t BlockSize = CHACHA_BLOCK_SIZE;

// Every key is fresh, so one fixed nonce serves.
constexpr std::uint8_t Nonce[CHACHA_NONCE_SIZE] = {};

void StoreLittleEndian(std::uint64_t value, std::uint8_t (&bytes)[CHACHA_COUNTER_SIZE])
{
    for (std::uint8_t& byte : bytes) {
        byte = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

} // namespace

// The key is set into the cipher at the first use: a keystream made and never
// applied (the temporary file of a document that only reads) never needs the
// cipher library.
struct CKeystream::CState {
    unsigned char key[KeySize];
    bool keyed = false;
    chacha_ctx context;

    chacha_ctx& Context()
    {
        if (!keyed) {
            Nettle().ChachaSetKey(&context, key);
            Nettle().ChachaSetNonce(&context, Nonce);
            SecureWipe(key, sizeof key);
            keyed = true;
        }
        return context;
    }
};

CKeystream::CKeystream() : m_state(std::make_unique<CState>())
{
    GetRandomBytes(m_state->key, sizeof m_state->key);
}

CKeystream::CKeystream(const unsigned char* key) : m_state(std::make_unique<CState>())
{
    TSL_CHECK_INTERNAL(key != nullptr);
    std::memcpy(m_state->key, key, sizeof m_state->key);
}

CKeystream::~CKeystream()
{
    SecureWipeObject(*m_state);
}

void CKeystream::Apply(std::uint64_t offset, unsigned char* data, std::size_t length)
{
    if (length == 0)
        return;
    TSL_CHECK_INTERNAL(data != nullptr);
    chacha_ctx& context = m_state->Context();
    std::uint8_t counter[CHACHA_COUNTER_SIZE];
    StoreLittleEndian(offset / BlockSize, counter);
    Nettle().ChachaSetCounter(&context, counter);
    const std::size_t skip = static_cast<std::size_t>(offset % BlockSize);
    if (skip != 0) {
        // The block the offset falls in: its keystream in full, of which the
        // bytes from the offset on are used; the counter then stands at the
        // next block.
        std::uint8_t block[BlockSize] = {};
        Nettle().ChachaCrypt(&context, BlockSize, block, block);
        const std::size_t head = length < BlockSize - skip ? length : BlockSize - skip;
        for (std::size_t i = 0; i < head; ++i)
            data[i] ^= block[skip + i];
        SecureWipe(block, sizeof block);
        data += head;
        length -= head;
    }
    if (length != 0)
        Nettle().ChachaCrypt(&context, length, data, data);
}

} // namespace PdfCrypto
