// Byte vectors and error checks shared by the cipher and digest tests.
#pragma once

#include "Tsl/Exception.h"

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

template <class F> void ExpectInternalError(F&& f)
{
    try {
        f();
        ADD_FAILURE() << "no internal error";
    } catch (Tsl::CException* e) {
        Tsl::CExceptionHolder holder(e);
        EXPECT_NE(dynamic_cast<Tsl::CInternalException*>(e), nullptr) << "another kind of error";
    }
}

} // namespace CryptoTest
