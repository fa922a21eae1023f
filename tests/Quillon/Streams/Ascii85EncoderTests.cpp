/*
 * Compares the Ascii85 encoding stage with known texts, then chains it to the decoder and expects
 * the original bytes back, and lastly checks that Reset starts the output over.
 */
#include "FilterTestSupport.h"
#include "Streams/Ascii85Decoder.h"
#include "Streams/Ascii85Encoder.h"

#include <cstdint>
#include <gtest/gtest.h>

namespace {

using namespace FilterTest;

TEST(Ascii85Encoder, Cases)
{
    // Only a whole group of four zero bytes shortens to z; a single zero byte is written as !!,
    // and the end mark follows even empty input.
    RunCases(Factory<Quillon::CAscii85Encoder>(), {
                                                      {std::string(4, '\0'), "z~>"},
                                                      {std::string(1, '\0'), "!!~>"},
                                                      {std::string(5, '\0'), "z!!~>"},
                                                      {"abc", "@:E^~>"},
                                                      {"", "~>"},
                                                      {"Hello", "87cURDZ~>"},
                                                      {"\xff\xff\xff\xff", "s8W-!~>"},
                                                      {"Man is distinguished", "9jqo^BlbD-BleB1DJ+*+F(f,q~>"},
                                                  });
}

TEST(Ascii85Encoder, DecoderGivesTheBytesBack)
{
    Bytes plain(10007);
    std::uint32_t state = 7;
    for (std::size_t i = 0; i < plain.size(); ++i) {
        state = state * 1664525u + 1013904223u;
        // Puts in runs of zero bytes, so that z groups occur among ordinary ones.
        plain[i] = i % 50 < 10 ? 0 : static_cast<std::uint8_t>(state >> 24);
    }
    // The lengths 10007 down to 10004 leave 3, 2, 1 and 0 bytes for the last group.
    for (std::size_t size : {plain.size(), plain.size() - 1, plain.size() - 2, plain.size() - 3}) {
        Bytes part(plain.begin(), plain.begin() + static_cast<std::ptrdiff_t>(size));
        // Three bytes per source read never fill a group of four at once, so the encoder must
        // collect across reads.
        Image::CReadImageStreamPtr encoder(new Quillon::CAscii85Encoder(MakeSource(part, 3).Get()));
        Image::CReadImageStreamPtr decoder(new Quillon::CAscii85Decoder(encoder.Get()));
        EXPECT_EQ(ReadAll(*decoder, 999), part) << size;
    }
}

TEST(Ascii85Encoder, ResetRestarts)
{
    ExpectResetRestarts(Factory<Quillon::CAscii85Encoder>(), "Man is distinguished", "9jqo^BlbD-BleB1DJ+*+F(f,q~>");
}

} // namespace
