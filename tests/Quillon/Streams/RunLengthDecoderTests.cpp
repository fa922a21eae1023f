/*
 * Runs a run-length decoder over short inputs spelled as byte values and compares the text it
 * gives, including inputs that are cut short. A second test checks that a reset starts the
 * decoding over.
 */
#include "FilterTestSupport.h"
#include "Streams/RunLengthDecoder.h"

#include <gtest/gtest.h>

namespace {

using namespace FilterTest;

// Takes numbers because a length byte may be 0, which would end a C string literal early.
std::string RunBytes(std::initializer_list<int> bytes)
{
    std::string text;
    for (int b : bytes)
        text += static_cast<char>(b);
    return text;
}

TEST(RunLengthDecoder, Cases)
{
    // A length byte L up to 127 copies the next L + 1 bytes, one from 129 repeats the next byte
    // 257 - L times, and 128 ends the data. So 127 and 129 both give the longest output, 128
    // bytes.
    std::string literal128(128, 'q');
    RunCases(Factory<Quillon::CRunLengthDecoder>(), {
                                                        {RunBytes({2, 'a', 'b', 'c', 254, 'x', 128}), "abcxxx"},
                                                        {RunBytes({2, 'a', 'b', 'c', 254, 'x', 128, 0, 'n'}), "abcxxx"},
                                                        {RunBytes({0, 'a'}), "a"},
                                                        {RunBytes({129, 'x', 128}), std::string(128, 'x')},
                                                        {RunBytes({255, 'y'}), "yy"},
                                                        {RunBytes({127}) + literal128, literal128},
                                                        {RunBytes({128}), ""},
                                                        {"", ""},
                                                        // Input that ends inside a run or right after a length
                                                        {RunBytes({255}), "", true},
                                                        {RunBytes({0, 'a', 200}), "a", true},
                                                        {RunBytes({3, 'a', 'b'}), "ab", true},
                                                        {RunBytes({5}), "", true},
                                                    });
}

TEST(RunLengthDecoder, ResetRestarts)
{
    // 252 gives 257 - 252 = 5 dashes, so the input goes from literals to a run and back.
    ExpectResetRestarts(Factory<Quillon::CRunLengthDecoder>(), RunBytes({2, 'a', 'b', 'c', 252, '-', 1, 'd', 'e', 128}),
                        "abc-----de");
}

} // namespace
