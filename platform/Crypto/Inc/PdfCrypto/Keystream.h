// A keyed keystream that masks bytes by their offset: ChaCha20 over nettle,
// with a 256-bit key and the 64-bit block counter taken from the offset, so
// that any span of a file can be masked or unmasked on its own, in any order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace PdfCrypto {

class CKeystream {
public:
    static constexpr std::size_t KeySize = 32;

    // A fresh random key from the system's secure source; it lives only in
    // this object.
    CKeystream();
    // The given key of KeySize bytes; null is an internal error.
    explicit CKeystream(const unsigned char* key);
    // Wipes the key.
    ~CKeystream();
    CKeystream(const CKeystream&) = delete;
    CKeystream& operator=(const CKeystream&) = delete;

    // Combines the bytes with the keystream bytes at the same offsets
    // (exclusive or): applying it twice at one offset gives the bytes back.
    // `data` may be null when the length is 0.
    void Apply(std::uint64_t offset, unsigned char* data, std::size_t length);

private:
    struct CState;
    std::unique_ptr<CState> m_state;
};

} // namespace PdfCrypto
