#include "Tsl/Prime.h"

#include "Tsl/Object.h"

namespace Tsl {
namespace {

// Below this every number is settled by trial division by the small primes.
constexpr std::uint32_t SMALL_PRIMES[] = {2, 3, 5, 7, 11, 13, 17, 19, 23, 29, 31, 37};
constexpr std::uint32_t TRIAL_DIVISION_LIMIT = 41 * 41;

// Miller-Rabin with these bases is exact for every number below 2^32.
constexpr std::uint32_t WITNESSES[] = {2, 7, 61};

std::uint32_t MultiplyModulo(std::uint32_t a, std::uint32_t b, std::uint32_t m) noexcept
{
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(a) * b % m);
}

std::uint32_t PowerModulo(std::uint32_t base, std::uint32_t exponent, std::uint32_t m) noexcept
{
    std::uint32_t result = 1;
    base %= m;
    while (exponent) {
        if (exponent & 1)
            result = MultiplyModulo(result, base, m);
        base = MultiplyModulo(base, base, m);
        exponent >>= 1;
    }
    return result;
}

// Whether odd n > the witness passes the strong probable-prime test to that base.
bool PassesWitness(std::uint32_t n, std::uint32_t witness) noexcept
{
    std::uint32_t odd = n - 1;
    int twos = 0;
    while ((odd & 1) == 0) {
        odd >>= 1;
        ++twos;
    }
    std::uint32_t x = PowerModulo(witness, odd, n);
    if (x == 1 || x == n - 1)
        return true;
    for (int i = 1; i < twos; ++i) {
        x = MultiplyModulo(x, x, n);
        if (x == n - 1)
            return true;
    }
    return false;
}

} // namespace

bool IsPrimeNumber(std::uint32_t n) noexcept
{
    if (n < 2)
        return false;
    for (std::uint32_t p : SMALL_PRIMES) {
        if (n % p == 0)
            return n == p;
    }
    if (n < TRIAL_DIVISION_LIMIT)
        return true;
    for (std::uint32_t witness : WITNESSES) {
        if (!PassesWitness(n, witness))
            return false;
    }
    return true;
}

std::uint32_t UpperPrimeNumber(std::uint32_t n)
{
    if (n <= 2)
        return 2;
    if (n > LARGEST_32_BIT_PRIME)
        TSL_INTERNAL_ERROR();
    std::uint32_t candidate = n | 1; // even numbers above 2 are never prime
    while (!IsPrimeNumber(candidate))
        candidate += 2;
    return candidate;
}

} // namespace Tsl
