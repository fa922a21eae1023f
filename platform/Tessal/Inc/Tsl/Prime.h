// Prime numbers for the sizes of hash tables.
#pragma once

#include "Tsl/Export.h"

#include <cstdint>

namespace Tsl {

// The largest prime that a 32-bit number holds.
inline constexpr std::uint32_t LARGEST_32_BIT_PRIME = 4294967291u;

// The smallest prime >= n (2 for 0, 1 and 2). There is no such 32-bit number
// above LARGEST_32_BIT_PRIME: asking for one is an internal error.
TSL_API std::uint32_t UpperPrimeNumber(std::uint32_t n);

// Whether n is prime; exact for every 32-bit number.
TSL_API bool IsPrimeNumber(std::uint32_t n) noexcept;

} // namespace Tsl
