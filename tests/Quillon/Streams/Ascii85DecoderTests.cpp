/*
 * Feeds short texts to the Ascii85 decoding stage and compares the bytes that come out. A case
 * lists the input, the bytes expected and, where the third value is true, that decoding ends in an
 * error after those bytes. A second test covers replay after Reset and calls that break the
 * stage's contract.
 */
#include "FilterTestSupport.h"
#include "Streams/Ascii85Decoder.h"

#include <gtest/gtest.h>

namespace {

using namespace FilterTest;

// Built by count, because a literal of null characters would end at the first one.
const std::string Zeros4(4, '\0');

TEST(Ascii85Decoder, Cases)
{
    // Five characters give four bytes and a last group of n gives n - 1: in 87cURDZ, 87cUR is
    // "Hell" and DZ is "o". A group must fit in 32 bits: s8W-! is exactly 4294967295, so s8W-" is
    // one too many. A short group is filled up with the highest digit, 84, which takes s8 to
    // 4295190249, above the limit too.
    RunCases(Factory<Quillon::CAscii85Decoder>(), {
                                                      {"87cURDZ~>", "Hello"},
                                                      {"87cURDZ", "Hello"},
                                                      {"87cUR~>", "Hell"},
                                                      {"9jqo^", "Man "},
                                                      {"9jqo^BlbD-BleB1DJ+*+F(f,q~>", "Man is distinguished"},
                                                      {std::string("8 7\nc\tU\rR\fD") + '\0' + "Z ~ >", "Hello"},
                                                      {"z", Zeros4},
                                                      {"zz~>", Zeros4 + Zeros4},
                                                      {"z!!~>", Zeros4 + std::string(1, '\0')},
                                                      {"s8W-!~>", "\xff\xff\xff\xff"},
                                                      {"~>", ""},
                                                      {"", ""},
                                                      {"87cURDZ~>9jqo^", "Hello"},
                                                      {"87cURDZ~", "Hello"},
                                                      // 'z' inside a group, a last group of one character
                                                      {"!!z", "", true},
                                                      {"9jqo^B", "Man ", true},
                                                      {"9jqo^B~>", "Man ", true},
                                                      // Above 2^32 - 1, the smallest and the largest such group
                                                      {"s8W-\"", "", true},
                                                      {"9jqo^uuuuu", "Man ", true},
                                                      {"s8~>", "", true},
                                                      // Characters outside '!'..'u'
                                                      {"87cvR", "", true},
                                                      {"9jqo^87c{R", "Man ", true},
                                                  });
}

TEST(Ascii85Decoder, ResetRestartsAndCallerMistakes)
{
    ExpectResetRestarts(Factory<Quillon::CAscii85Decoder>(), "9jqo^BlbD-BleB1DJ+*+F(f,q~>", "Man is distinguished");
    Image::CReadImageStreamPtr stage(new Quillon::CAscii85Decoder(MakeSource(ToBytes("z")).Get()));
    unsigned char byte;
    // Misuse by the caller is reported as "internal", apart from the error for damaged input.
    EXPECT_EQ(ErrorOf([&] { stage->Read(&byte, -1); }), "internal");
    EXPECT_EQ(ErrorOf([&] { stage->Read(nullptr, 1); }), "internal");
    EXPECT_EQ(ErrorOf([&] { Quillon::CAscii85Decoder decoder(nullptr); }), "internal");
}

} // namespace
