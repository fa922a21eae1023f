// Damaged and random input through every decoding stage: each ends, with the
// bytes it could decode and at most a file or codec error, never an internal
// error, a crash or endless output.
#include "FilterTestSupport.h"
#include "Streams/Ascii85Decoder.h"
#include "Streams/AsciiHexDecoder.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Streams/RunLengthDecoder.h"
#include "Image/ImageErrors.h"
#include "Image/StreamsToolkit.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <random>
#include <string>

namespace {

using namespace FilterTest;

// The toolkit hands the stage back through its first argument, and the local pointer to the
// toolkit ends on return, so the caller has only the stage to hold on to.
Image::CReadImageStreamPtr ZipStage(Image::CReadImageStream* source)
{
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr stage;
    toolkit->CreateZipDecoder(stage, source);
    return stage;
}

// earlyChange is 1 when the code width grows one code early, as PDF does by default, and 0 when it
// does not; Stages lists both.
Image::CReadImageStreamPtr LzwStage(Image::CReadImageStream* source, int earlyChange)
{
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    auto params = Tsl::CreateObject<Image::ILzwParams>(Image::LzwParamsClassName);
    params->SetEarlyChange(earlyChange);
    Image::CReadImageStreamPtr stage;
    toolkit->CreateLzwDecoder(stage, source, params.Get());
    return stage;
}

StageFactory WithPredictor(Quillon::TPredictorParams params)
{
    // Captures params by value, because the factory is kept in a table and called after
    // WithPredictor has returned. WrapWithPredictor works on the pointer it is given, so the same
    // variable is returned.
    return [params](Image::CReadImageStream* source) {
        Image::CReadImageStreamPtr stream(source);
        Quillon::WrapWithPredictor(params, stream);
        return stream;
    };
}

struct CStage {
    const char* name;
    StageFactory factory;
    const char* alphabet; // bytes the random input is drawn from; null for any byte
};

const std::vector<CStage>& Stages()
{
    static const std::vector<CStage> stages = {
        {"AsciiHex", Factory<Quillon::CAsciiHexDecoder>(), "0123456789abcdefABCDEF \n>g"},
        {"Ascii85", Factory<Quillon::CAscii85Decoder>(),
         "!#$%&()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[]^_`abcdefghijklmnopqrstuz~ \n"},
        {"Ascii85 digits", Factory<Quillon::CAscii85Decoder>(), "rstu~z "},
        {"RunLength", Factory<Quillon::CRunLengthDecoder>(), nullptr},
        {"Flate", ZipStage, nullptr},
        {"LZW", [](Image::CReadImageStream* s) { return LzwStage(s, 1); }, nullptr},
        {"LZW late", [](Image::CReadImageStream* s) { return LzwStage(s, 0); }, nullptr},
        {"PNG", WithPredictor({12, 3, 8, 7}), "\x00\x01\x02\x03\x04\x05\x80\x7f\xff\x10"},
        {"PNG bits", WithPredictor({15, 1, 2, 9}), nullptr},
        {"TIFF", WithPredictor({2, 4, 16, 5}), nullptr},
        {"TIFF bits", WithPredictor({2, 3, 4, 3}), nullptr},
    };
    return stages;
}

bool IsExpectedError(const std::string& error)
{
    // An empty string means that reading ended without an error. "internal" is not in this list,
    // so it fails the test.
    return error.empty() || error == InvalidFile || error == Image::ERR_IMAGE_ZIP_CODEC_ERROR.GetId() ||
           error == Image::ERR_IMAGE_LZW_CODEC_ERROR.GetId();
}

Bytes RandomInput(std::mt19937& random, const char* alphabet)
{
    std::size_t length = random() % 3000;
    std::string letters = alphabet ? std::string(alphabet) : std::string();
    // An empty set of letters would make the modulo below divide by zero.
    if (alphabet && letters.empty())
        letters.assign(1, '\0');
    Bytes input(length);
    for (auto& b : input)
        b = alphabet ? static_cast<std::uint8_t>(letters[random() % letters.size()])
                     : static_cast<std::uint8_t>(random());
    return input;
}

// Reads with changing sizes; anything but a file or codec error fails.
void ReadBounded(Image::CReadImageStream& stage, std::mt19937& random, const std::string& what)
{
    // 64 MiB, or 67108864 bytes: a stage that reaches this bound is taken to be producing output
    // without end.
    constexpr std::size_t MaxOutput = 64 << 20;
    Bytes buffer(70000);
    std::size_t total = 0;
    // A failing ASSERT leaves only this lambda, which stops the reading; the failure is recorded
    // and the check of the error below still runs.
    std::string error = ErrorOf([&] {
        for (;;) {
            // About one request in four is for a single byte, the others for 1 to 70000, the size
            // of the buffer. Zero is never asked for, since a result of 0 means the end.
            int size = random() % 4 == 0 ? 1 : static_cast<int>(random() % buffer.size()) + 1;
            int got = stage.Read(buffer.data(), size);
            if (got == 0)
                break;
            ASSERT_TRUE(got > 0 && got <= size) << what;
            total += static_cast<std::size_t>(got);
            ASSERT_LT(total, MaxOutput) << what;
        }
    });
    EXPECT_TRUE(IsExpectedError(error)) << what << ": " << error;
}

TEST(FilterRobustness, RandomInput)
{
    // A fixed seed makes a failing round come back. ReadBounded draws from the same generator, so
    // the input of a round depends on the rounds before it.
    std::mt19937 random(20240917);
    for (const CStage& stage : Stages()) {
        for (int round = 0; round < 150; ++round) {
            Bytes input = RandomInput(random, stage.alphabet);
            int sourceChunk = round % 3 == 0 ? 1 : INT_MAX;
            Image::CReadImageStreamPtr decoder = stage.factory(MakeSource(input, sourceChunk).Get());
            ReadBounded(*decoder, random, std::string(stage.name) + " round " + std::to_string(round));
            // Reset comes whether the first pass ended normally or in an error, and the second
            // pass has to stay within the same limits.
            decoder->Reset();
            ReadBounded(*decoder, random, std::string(stage.name) + " again, round " + std::to_string(round));
        }
    }
}

// Every cut of valid data, and valid data with one byte changed.
TEST(FilterRobustness, CutAndChangedData)
{
    const std::string file = TestData("Imaging/lzw-early-change.pdf");
    const Bytes lzw = RunCommand("qpdf --show-object=4 --raw-stream-data '" + file + "'");
    const Bytes flate = ReadFile(TestData("Imaging/flate-level9.zlib"));
    struct CData {
        const char* name;
        StageFactory factory;
        const Bytes& data;
    };
    const CData sets[] = {
        {"LZW", [](Image::CReadImageStream* s) { return LzwStage(s, 1); }, lzw},
        {"Flate", ZipStage, flate},
    };
    std::mt19937 random(7);
    for (const CData& set : sets) {
        // Empty data would skip the cuts and divide by zero in random() % input.size() below.
        ASSERT_GT(set.data.size(), 1000u);
        // The step grows with the position: 0 to 8 one by one, then 10, 12, 14, 16, 19 and so on,
        // dense at the start of the data and sparse later.
        for (std::size_t cut = 0; cut < set.data.size(); cut += 1 + cut / 8) {
            Bytes input(set.data.begin(), set.data.begin() + static_cast<std::ptrdiff_t>(cut));
            Image::CReadImageStreamPtr decoder = set.factory(MakeSource(input).Get());
            ReadBounded(*decoder, random, std::string(set.name) + " cut at " + std::to_string(cut));
        }
        for (int round = 0; round < 200; ++round) {
            Bytes input = set.data;
            // The mask is 1 to 255 and never 0, so the chosen byte is sure to change.
            input[random() % input.size()] ^= static_cast<std::uint8_t>(1 + random() % 255);
            // Rounds 0 to 199 give source reads of at most 1 to 200 bytes.
            Image::CReadImageStreamPtr decoder = set.factory(MakeSource(input, 1 + round % 5000).Get());
            ReadBounded(*decoder, random, std::string(set.name) + " changed, round " + std::to_string(round));
        }
    }
}

} // namespace
