/*
 * Checks GetRandomBytes on a buffer of 1 MiB, on two of 32 bytes that must differ, and on an empty
 * one given as null.
 */
#include "PdfCrypto/SecureRandom.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <vector>

namespace {

TEST(SecureRandom, FillsLargeBuffersAndDiffersBetweenDraws)
{
    std::vector<unsigned char> first(1 << 20), second(32), third(32);
    PdfCrypto::GetRandomBytes(first.data(), first.size());
    EXPECT_GT(std::count(first.begin(), first.end(), 0), 0);
    // Bytes that the call skipped would still be zero and push the count up.
    EXPECT_LT(std::count(first.begin(), first.end(), 0), 8192); // about 4096 expected
    PdfCrypto::GetRandomBytes(second.data(), second.size());
    PdfCrypto::GetRandomBytes(third.data(), third.size());
    EXPECT_NE(second, third);
    PdfCrypto::GetRandomBytes(nullptr, 0);
}

} // namespace
