// Hash values of map keys.
//
// HashKey(key) gives the 32-bit hash that CMap and CHashTable place a key by:
// numbers of up to 32 bits are their own hash, 64-bit numbers the exclusive-or
// of their halves, pointers (and counted holders) their address folded the
// same way, strings the
// fixed hash of their bytes or code units. A key type of another namespace
// gets its own HashKey overload beside it (found by argument-dependent
// lookup); a container may also be given a hasher type instead.
#pragma once

#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <concepts>
#include <cstdint>
#include <type_traits>

namespace Tsl {

constexpr std::uint32_t FoldToHash(std::uint64_t value) noexcept
{
    constexpr int halfBits = 32;
    return static_cast<std::uint32_t>(value ^ (value >> halfBits));
}

template <std::integral T> constexpr std::uint32_t HashKey(T key) noexcept
{
    if constexpr (sizeof(T) <= sizeof(std::uint32_t))
        return static_cast<std::uint32_t>(key);
    else
        return FoldToHash(static_cast<std::uint64_t>(key));
}

template <class T>
requires std::is_enum_v<T>
constexpr std::uint32_t HashKey(T key) noexcept
{
    return HashKey(static_cast<std::underlying_type_t<T>>(key));
}

template <class T> std::uint32_t HashKey(T* key) noexcept
{
    return FoldToHash(reinterpret_cast<std::uintptr_t>(key));
}

template <class T> std::uint32_t HashKey(const CPtr<T>& key) noexcept
{
    return HashKey(key.Get());
}

inline std::uint32_t HashKey(const CString& key) noexcept
{
    return key.Hash();
}

inline std::uint32_t HashKey(const CUnicodeString& key) noexcept
{
    return key.Hash();
}

// The hasher of the containers when none is given: the key's HashKey.
template <class K> struct DefaultHasher {
    std::uint32_t operator()(const K& key) const noexcept(noexcept(HashKey(key))) { return HashKey(key); }
};

} // namespace Tsl
