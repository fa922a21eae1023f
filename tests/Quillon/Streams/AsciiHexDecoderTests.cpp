/*
 * Feeds hex text to the decoding stage and compares the bytes, the error and the error's contents.
 * The case table marks damaged input with true and still expects the bytes decoded before the
 * damage. The other tests cover how the error is thrown, replay after Reset and reads of zero or
 * negative size.
 */
#include "FilterTestSupport.h"
#include "Streams/AsciiHexDecoder.h"

#include <gtest/gtest.h>

namespace {

using namespace FilterTest;

TEST(AsciiHexDecoder, Cases)
{
    // An odd last digit counts as the high half of a byte: 7 becomes 0x70, "p", and 414 becomes
    // 0x41 0x40. In 4G the pending 4 is dropped, because the bad character comes before the byte
    // is complete.
    RunCases(Factory<Quillon::CAsciiHexDecoder>(), {
                                                       {"48 65 6C 6c6F>", "Hello"},
                                                       {"7>", "p"},
                                                       {"414", "A@"},
                                                       {"41 4\n>", "A@"},
                                                       {"41>42", "A"},
                                                       {">", ""},
                                                       {"", ""},
                                                       {std::string("\0\t\n\f\r 4\t1\n", 10) + "  42 \r\n>", "AB"},
                                                       {"4142", "AB"},
                                                       {"4G", "", true},
                                                       {"4142zz43", "AB", true},
                                                       {"41%42", "A", true},
                                                       {"41 <42>", "A", true},
                                                       {"\x80", "", true},
                                                   });
}

TEST(AsciiHexDecoder, ErrorCarriesTheGeneralMessage)
{
    Image::CReadImageStreamPtr stage(new Quillon::CAsciiHexDecoder(MakeSource(ToBytes("zz")).Get()));
    unsigned char buffer[4];
    try {
        stage->Read(buffer, 4);
        FAIL() << "no error";
    } catch (Tsl::CException* e) {
        // Errors are thrown as pointers. The holder gets this one before the assertions, since a
        // failing ASSERT_NE returns from the test at once.
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        ASSERT_NE(check, nullptr);
        EXPECT_EQ(check->GetError(), Quillon::ERR_QUILLON_INVALID_FILE);
        EXPECT_EQ(check->GetParam(0), Quillon::MSG_QUILLON_GENERAL_ERROR.GetText());
    }
    // Reset forgets the damage.
    stage->Reset();
    // The source begins with zz again after the replay, so the same error has to come back and not
    // a normal end of data.
    EXPECT_EQ(ReadUntilError(*stage).error, InvalidFile);
}

TEST(AsciiHexDecoder, ResetRestarts)
{
    ExpectResetRestarts(Factory<Quillon::CAsciiHexDecoder>(), "48656C6C6F2C20776F726C64>", "Hello, world");
    Image::CReadImageStreamPtr stage(new Quillon::CAsciiHexDecoder(MakeSource(ToBytes("41")).Get()));
    EXPECT_EQ(stage->Name(), Tsl::CUnicodeString());
    unsigned char byte;
    EXPECT_EQ(stage->Read(&byte, 0), 0);
    EXPECT_EQ(ErrorOf([&] { stage->Read(&byte, -1); }), "internal");
}

} // namespace
