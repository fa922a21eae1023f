#include "FilterTestSupport.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Image/StreamsToolkit.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace FilterTest;

TEST(StreamCreators, RegisteredByNameMakeTheirStages)
{
    struct CCase {
        const char16_t* name;
        std::string input;
        std::string output;
    };
    const CCase cases[] = {
        {Quillon::AsciiHexDecoderCreatorName, "48 69>", "Hi"},
        {Quillon::Ascii85DecoderCreatorName, "87cURDZ~>", "Hello"},
        {Quillon::Ascii85EncoderCreatorName, "Hello", "87cURDZ~>"},
        {Quillon::RunLengthDecoderCreatorName, std::string("\x01Hi\xfe!\x80", 6), "Hi!!!"},
    };
    for (const CCase& c : cases) {
        auto creator = Tsl::CreateObject<Quillon::IReadImageStreamCreator>(c.name);
        // A creator serves any number of stages.
        for (int i = 0; i < 2; ++i) {
            Image::CReadImageStreamPtr stage = creator->CreateStream(MakeSource(ToBytes(c.input)).Get());
            EXPECT_EQ(stage->GetRefCount(), 1);
            EXPECT_EQ(ToText(ReadAll(*stage)), c.output);
        }
    }
}

TEST(ZipEncoderCreator, OutputDecodesToTheSource)
{
    std::string text;
    for (int i = 0; i < 5000; ++i)
        text += "stream " + std::to_string(i % 77) + "\n";
    Tsl::CPtr<Quillon::CZipEncoderCreator> creator(new Quillon::CZipEncoderCreator());
    Image::CReadImageStreamPtr encoder = creator->CreateStream(MakeSource(ToBytes(text), 100).Get());
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr decoder;
    toolkit->CreateZipDecoder(decoder, encoder.Get());
    EXPECT_EQ(ToText(ReadAll(*decoder, 1000)), text);
    EXPECT_EQ(ErrorOf([&] { creator->CreateStream(nullptr); }), "internal");
}

// Rows of 4 bytes, each written with the PNG predictor Up, then compressed.
TEST(ZipDecoderCreator, FlateThenThePredictorTheValuesAskFor)
{
    const Bytes rows = {1, 2, 3, 4, 5, 5, 5, 5, 9, 8, 7, 6};
    const Bytes predicted = {2, 1, 2, 3, 4, 2, 4, 3, 2, 1, 2, 4, 3, 2, 1};
    Tsl::CPtr<Quillon::CZipEncoderCreator> encoder(new Quillon::CZipEncoderCreator());
    Bytes compressed = ReadAll(*encoder->CreateStream(MakeSource(predicted).Get()));

    auto creator = Tsl::CreateObject<Quillon::IReadImageStreamCreator>(Quillon::ZipDecoderCreatorName);
    auto* codec = dynamic_cast<Quillon::CCodecDecoderCreator*>(creator.Get());
    ASSERT_NE(codec, nullptr);
    // Without parameters: no predictor stage.
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(compressed).Get())), predicted);
    codec->SetDecodeValues({{12, 1, 8, 4}});
    for (int sourceChunk : {1, INT_MAX})
        EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(compressed, sourceChunk).Get()), 1), rows);
    codec->SetDecodeValues({{7, 1, 8, 4}});
    EXPECT_EQ(ErrorOf([&] { creator->CreateStream(MakeSource(compressed).Get()); }), InvalidFile);
    EXPECT_EQ(ErrorOf([&] { creator->CreateStream(nullptr); }), "internal");
}

TEST(LzwDecoderCreator, HonoursEarlyChange)
{
    const std::string file = TestData("Imaging/lzw-early-change.pdf");
    auto qpdf = [&](int object, const char* option) {
        return RunCommand("qpdf --show-object=" + std::to_string(object) + " " + option + " '" + file + "'");
    };
    const Bytes expected = qpdf(3, "--filtered-stream-data");
    auto creator = Tsl::CreateObject<Quillon::IReadImageStreamCreator>(Quillon::LzwDecoderCreatorName);
    auto* codec = dynamic_cast<Quillon::CCodecDecoderCreator*>(creator.Get());
    ASSERT_NE(codec, nullptr);
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(qpdf(4, "--raw-stream-data")).Get())), expected);
    Quillon::TCodecDecodeParams late;
    late.earlyChange = 0;
    codec->SetDecodeValues(late);
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(qpdf(3, "--raw-stream-data")).Get())), expected);
}

} // namespace
