// Password hashing of the standard security handler.
#pragma once

#include "Quillon/Export.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace Quillon {

// Sizes of the revision 6 hash's inputs and result.
constexpr std::size_t Revision6SaltSize = 8;
constexpr std::size_t Revision6UserDataSize = 48; // the U value, for the owner's hashes
constexpr std::size_t Revision6HashSize = 32;

// The password hash of revision 6 (ISO 32000-2, Algorithm 2.B): the hashes
// stored in U and O and the keys that wrap the file key into UE and OE.
// `password` is UTF-8, already cut to at most 127 bytes; `salt` is 8 bytes
// and `userData` empty or 48 bytes, else internal error. SHA-2 and AES come
// from the registered cipher and digest services.
QUILLON_API void ComputeRevision6Hash(std::span<const std::uint8_t> password, std::span<const std::uint8_t> salt,
                                      std::span<const std::uint8_t> userData,
                                      std::uint8_t (&result)[Revision6HashSize]);

} // namespace Quillon
