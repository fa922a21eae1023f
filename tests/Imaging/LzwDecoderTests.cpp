/*
 * Decodes LZW data through the stage that the streams toolkit builds and compares the output with
 * hand-worked answers and with what qpdf makes of the same streams. Raw bytes go into a source,
 * the decoder stage pulls from it, and the tests drain the stage in chunks of several sizes, which
 * must not change the result. Some tests run the qpdf program on PDF files, so both have to be at
 * hand.
 */
#include "Image/ImageErrors.h"
#include "Image/LzwParams.h"
#include "Image/StreamsToolkit.h"
#include "StreamTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace StreamTest;

Image::CReadImageStreamPtr MakeLzwDecoder(const Image::CReadImageStreamPtr& source, int earlyChange)
{
    // Callers pass a temporary as the source and read the stage later, so the stage itself has to
    // keep its source alive.
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    auto params = Tsl::CreateObject<Image::ILzwParams>(Image::LzwParamsClassName);
    // The default has to be checked before the setter overwrites it.
    EXPECT_EQ(params->GetEarlyChange(), Image::LzwEarlyChangeOn);
    params->SetEarlyChange(earlyChange);
    Image::CReadImageStreamPtr stage;
    toolkit->CreateLzwDecoder(stage, source.Get(), params.Get());
    return stage;
}

// 9-bit codes, most significant bit first.
Bytes PackCodes(const std::vector<int>& codes)
{
    Bytes bytes;
    // At most 7 bits wait here when a code arrives; bits already written move up and are dropped
    // by the cast to a byte. Codes 256 and 65 give 0x80, 0x10 and, after six zero bits of padding,
    // 0x40.
    unsigned accumulator = 0;
    int bits = 0;
    for (int code : codes) {
        accumulator = accumulator << 9 | static_cast<unsigned>(code);
        bits += 9;
        while (bits >= 8) {
            bits -= 8;
            bytes.push_back(static_cast<std::uint8_t>(accumulator >> bits));
        }
    }
    if (bits > 0)
        bytes.push_back(static_cast<std::uint8_t>(accumulator << (8 - bits)));
    return bytes;
}

constexpr int Clear = 256;
constexpr int End = 257;

struct CLzwCase {
    const char* what;
    std::vector<int> codes;
    const char* output;
    bool damaged;
};

// The first free code is 258. After 'A', 'B' it stands for "AB"; in 'a', 258, 258 it is used while
// still being defined and means the previous string plus its first byte, so the output is 1 + 2 +
// 2 letters. A damaged case lists the output due before the error.
const CLzwCase LzwCases[] = {
    {"clear, codes, end", {Clear, 'A', 'B', 258, End}, "ABAB", false},
    {"no leading clear", {'A', 'B', 258, End}, "ABAB", false},
    {"code being defined", {'a', 258, 258, End}, "aaaaa", false},
    {"clear in the middle", {'A', 'B', Clear, 'C', 258, End}, "ABCCC", false},
    {"no end code", {'A', 'B', 258}, "ABAB", false},
    {"bytes after the end code", {'A', End, 'B', 'C'}, "A", false},
    {"empty", {}, "", false},
    {"code beyond the table", {'A', 'B', 300, 'C', End}, "AB", true},
    {"string code first", {Clear, 259, End}, "", true},
};

TEST(LzwDecoder, HandMadeCodes)
{
    for (const CLzwCase& c : LzwCases) {
        for (int chunk : {1, 3, 4096}) {
            auto stage = MakeLzwDecoder(MakeSource(PackCodes(c.codes), 1), Image::LzwEarlyChangeOn);
            CReadOutcome outcome = ReadUntilError(*stage, chunk);
            EXPECT_EQ(ToText(outcome.bytes), c.output) << c.what << " " << chunk;
            EXPECT_EQ(outcome.error, c.damaged ? Image::ERR_IMAGE_LZW_CODEC_ERROR.GetId() : "") << c.what;
        }
    }
}

// Text that is not LZW data (as in qpdf's broken-lzw.pdf): its first code is a
// byte, its second one beyond the table.
TEST(LzwDecoder, TextIsDamage)
{
    // 'N', 'o', 't' are 0x4E, 0x6F, 0x74: the first nine bits make 0x9C, the next nine make 445,
    // far above 258.
    auto stage = MakeLzwDecoder(MakeSource(ToBytes("Not really compressed.\n")), Image::LzwEarlyChangeOn);
    CReadOutcome outcome = ReadUntilError(*stage);
    EXPECT_EQ(outcome.bytes, Bytes{0x9c});
    EXPECT_EQ(outcome.error, Image::ERR_IMAGE_LZW_CODEC_ERROR.GetId());
}

Bytes QpdfStream(const std::string& file, int object, bool filtered)
{
    return RunCommand("qpdf --show-object=" + std::to_string(object) +
                      (filtered ? " --filtered-stream-data '" : " --raw-stream-data '") + file + "'");
}

TEST(LzwDecoder, DecodesTheImageMagickSampleAsQpdfDoes)
{
    const std::string file =
        std::string(QUILLON_TESTS_DIR) + "/corpus/sample-files/007-imagemagick-images/imagemagick-lzw.pdf";
    for (int object : {8, 13}) {
        Bytes expected = QpdfStream(file, object, true);
        // If qpdf failed and gave nothing, two empty results would compare equal below.
        ASSERT_FALSE(expected.empty());
        for (int chunk : {1, 65536}) {
            auto stage = MakeLzwDecoder(MakeSource(QpdfStream(file, object, false)), Image::LzwEarlyChangeOn);
            EXPECT_EQ(ReadAll(*stage, chunk), expected) << object;
        }
    }
}

// Object 3 holds data written with EarlyChange 0, object 4 the same data with
// EarlyChange 1; each fills the code table several times.
TEST(LzwDecoder, HonoursEarlyChangeAsQpdfDoes)
{
    const std::string file = TestData("Imaging/lzw-early-change.pdf");
    Bytes expected = QpdfStream(file, 3, true);
    ASSERT_GT(expected.size(), 40000u);
    EXPECT_EQ(QpdfStream(file, 4, true), expected);
    for (auto [object, earlyChange] : {std::pair{3, 0}, std::pair{4, 1}}) {
        Bytes raw = QpdfStream(file, object, false);
        for (int chunk : {1, 4096}) {
            auto stage = MakeLzwDecoder(MakeSource(raw, 7), earlyChange);
            EXPECT_EQ(ReadAll(*stage, chunk), expected) << object << " " << chunk;
        }
        // The other setting reads the codes at the wrong widths.
        auto wrong = MakeLzwDecoder(MakeSource(raw), 1 - earlyChange);
        // Wrong widths may or may not end in an error, so just the bytes are compared.
        EXPECT_NE(ReadUntilError(*wrong).bytes, expected) << object;
    }
}

TEST(LzwDecoder, ResetAndSkip)
{
    const std::string file = TestData("Imaging/lzw-early-change.pdf");
    Bytes expected = QpdfStream(file, 4, true);
    auto stage = MakeLzwDecoder(MakeSource(QpdfStream(file, 4, false)), Image::LzwEarlyChangeOn);
    EXPECT_EQ(stage->Skip(30000), 30000);
    stage->Reset();
    // The count starts from the beginning again: had Reset not rewound, the rest would begin at
    // byte 42345.
    EXPECT_EQ(stage->Skip(12345), 12345);
    EXPECT_EQ(ReadAll(*stage, 1000), Bytes(expected.begin() + 12345, expected.end()));
}

TEST(LzwParams, OnlyZeroOrOne)
{
    auto params = Tsl::CreateObject<Image::ILzwParams>(Image::LzwParamsClassName);
    // A value out of range is refused by the setter, and missing parameters are refused when the
    // decoder is built.
    EXPECT_EQ(ErrorOf([&] { params->SetEarlyChange(2); }), "internal");
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr stage;
    EXPECT_EQ(ErrorOf([&] { toolkit->CreateLzwDecoder(stage, MakeSource({}).Get(), nullptr); }), "internal");
}

} // namespace
