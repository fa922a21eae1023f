// Byte vectors shared by the cipher and digest tests, and the check for internal errors.
#pragma once

#include "ErrorTestSupport.h"

#include <gtest/gtest.h>
#include <string_view>
#include <vector>

namespace CryptoTest {

using Bytes = std::vector<unsigned char>;

inline Bytes FromHex(std::string_view hex)
{
    auto digit = [](char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; };
    Bytes bytes;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<unsigned char>(digit(hex[i]) << 4 | digit(hex[i + 1])));
    return bytes;
}

inline Bytes FromText(std::string_view text)
{
    return Bytes(text.begin(), text.end());
}

using ErrorTest::ExpectInternalError;

} // namespace CryptoTest
