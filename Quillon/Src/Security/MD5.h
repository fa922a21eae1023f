// MD5 message digests (RFC 1321).
#pragma once

#include "Quillon/Export.h"

#include <cstddef>
#include <cstdint>

namespace Quillon {

// A plain context, copied field by field. It holds key material while it is
// in use: the user calls Wipe as soon as the digest is taken, and the
// destructor wipes it too, so that an error passing through leaves nothing.
// Calling order: Init (the constructor runs it), any number of Update, then
// GetDigestOfCopy (or GetDigest), then Wipe.
class QUILLON_API CMd5 {
public:
    static constexpr std::size_t DigestSize = 16;
    static constexpr std::size_t BlockSize = 64;

    CMd5() noexcept { Init(); }
    CMd5(const CMd5&) = default;
    CMd5& operator=(const CMd5&) = default;
    ~CMd5() { Wipe(); }

    // Starts a new message.
    void Init() noexcept;
    // Adds bytes; `data` may be null when the length is 0. Adding to a
    // finalised context is an internal error.
    void Update(const void* data, std::size_t length);
    // Pads and closes the message; a second call is an internal error.
    void Finalize();
    // Finalises when that has not happened yet and gives the digest; calling
    // it again gives the same digest.
    void GetDigest(std::uint8_t (&digest)[DigestSize]);
    // The digest of the data so far, taken from a wiped copy; the context
    // stays open for more data.
    void GetDigestOfCopy(std::uint8_t (&digest)[DigestSize]) const;
    // Runs one 64-byte block through the compression function into the state.
    void Transform(const std::uint8_t* block) noexcept;
    // Sets every byte of the context to zero.
    void Wipe() noexcept;

private:
    std::int32_t m_finalised;
    std::uint32_t m_state[4];         // A, B, C, D
    std::uint32_t m_bitCount[2];      // low word first, modulo 2^64
    std::uint8_t m_buffer[BlockSize]; // the incomplete block
};

} // namespace Quillon
