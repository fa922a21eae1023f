/*
 * Tests the search for the smallest prime at or above a number, first on chosen values that weak
 * primality tests get wrong, then against a sieve, and last beyond the largest 32-bit prime.
 */
#include "ContainerTestSupport.h"
#include "Tsl/Prime.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(UpperPrimeNumber, GivesTheSmallestPrimeAtOrAboveTheNumber)
{
    struct CCase {
        std::uint32_t n;
        std::uint32_t prime;
    };
    const CCase cases[] = {
        {0, 2},
        {1, 2},
        {2, 2},
        {3, 3},
        {4, 5},
        {30, 31},
        {31, 31},
        {32, 37},
        {64, 67},
        {1000, 1009},
        {1681, 1693}, // 41 * 41
        {2047, 2053}, // a strong pseudoprime to base 2
        {65536, 65537},
        {1373653, 1373677},         // a strong pseudoprime to bases 2 and 3
        {25326001, 25326023},       // a strong pseudoprime to bases 2, 3 and 5
        {2147483647, 2147483647},   // 2^31 - 1
        {3215031751u, 3215031767u}, // a strong pseudoprime to bases 2, 3, 5 and 7
        {4294967290u, Tsl::LARGEST_32_BIT_PRIME},
        {Tsl::LARGEST_32_BIT_PRIME, Tsl::LARGEST_32_BIT_PRIME},
    };
    for (const CCase& c : cases)
        EXPECT_EQ(Tsl::UpperPrimeNumber(c.n), c.prime) << c.n;
}

TEST(UpperPrimeNumber, AgreesWithASieve)
{
    constexpr std::uint32_t limit = 100000;
    std::vector<bool> composite(limit + 1);
    // Stopping at the square root is enough: a composite up to 100000 has a factor of at most 316.
    // Striking starts at i * i because smaller multiples already fell to smaller primes.
    for (std::uint32_t i = 2; i * i <= limit; ++i) {
        if (!composite[i]) {
            for (std::uint32_t j = i * i; j <= limit; j += i)
                composite[j] = true;
        }
    }
    std::uint32_t next = 0; // the smallest prime >= n, found walking down
    for (std::uint32_t n = limit; n >= 2; --n) {
        if (!composite[n])
            next = n;
        ASSERT_EQ(Tsl::IsPrimeNumber(n), !composite[n]) << n;
        // From 100000 down to 99992 no prime has been met yet, and the answer lies above the
        // sieve, so only IsPrimeNumber is checked there. From 99991 on, both are.
        if (next) {
            ASSERT_EQ(Tsl::UpperPrimeNumber(n), next) << n;
        }
    }
}

TEST(UpperPrimeNumber, NoPrimeAboveTheLargestIsAnInternalError)
{
    // The argument still fits in 32 bits, but no 32-bit prime follows it; the search must raise an
    // error rather than wrap round to a small prime.
    ContainerTest::ExpectInternalError([] { Tsl::UpperPrimeNumber(Tsl::LARGEST_32_BIT_PRIME + 1); });
    ContainerTest::ExpectInternalError([] { Tsl::UpperPrimeNumber(UINT32_MAX); });
}

} // namespace
