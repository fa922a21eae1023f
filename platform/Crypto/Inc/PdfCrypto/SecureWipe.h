// Wiping of key material that the compiler may not optimise away.
#pragma once

#include <cstddef>
#include <string>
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

// The same for text (a password): every code unit of its storage.
template <class C> void SecureWipe(std::basic_string<C>& text) noexcept
{
    text.resize(text.capacity()); // never reallocates
    SecureWipe(text.data(), text.size() * sizeof(C));
    text.clear();
}

// The same for an array with GetCapacity, SetSize, GetData and RemoveAll (the
// base library's arrays of bytes).
template <class A> void SecureWipeArray(A& bytes) noexcept
{
    bytes.SetSize(bytes.GetCapacity()); // never reallocates
    SecureWipe(bytes.GetData(), bytes.GetSize() * sizeof(*bytes.GetData()));
    bytes.RemoveAll();
}

// Sets the bytes of a plain object (a cipher context, a digest) to zero.
template <class T> void SecureWipeObject(T& object) noexcept
{
    static_assert(std::is_trivially_copyable_v<T>, "only plain objects are wiped byte by byte");
    SecureWipe(&object, sizeof(T));
}

} // namespace PdfCrypto
