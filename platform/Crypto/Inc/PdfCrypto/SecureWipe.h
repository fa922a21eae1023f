// Wiping of key material that the compiler may not optimise away.
#pragma once

#include <cstddef>
#include <type_traits>
#include <vector>

namespace PdfCrypto {

// Sets the bytes to zero.
void SecureWipe(void* buffer, std::size_t length) noexcept;

// Sets every byte of the vector's storage to zero, also the bytes that a
// shrinking left behind its end, and empties it.
inline void SecureWipe(std::vector<unsigned char>& bytes) noexcept
{
    bytes.resize(bytes.capacity()); // never reallocates
    SecureWipe(bytes.data(), bytes.size());
    bytes.clear();
}

// Sets the bytes of a plain object (a cipher context, a digest) to zero.
template <class T> void SecureWipeObject(T& object) noexcept
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain objects are wiped byte by byte");
    SecureWipe(&object, sizeof(T));
}

} // namespace PdfCrypto
