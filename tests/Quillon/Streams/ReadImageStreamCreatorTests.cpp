/*
 * Makes stream creators, by their registered names or directly, gives each a source held in
 * memory, reads the resulting stage to its end and compares the bytes. The predictor tests first
 * compress prepared rows with the Zip encoder, then decode them with parameters set in one of two
 * ways: as plain values on CCodecDecoderCreator, or as a typed dictionary through
 * IPdfStreamCreator. In both, parameters are set on the creator before CreateStream, which is
 * where a bad one is reported. The LZW test takes its expected bytes from the qpdf command.
 */
#include "FilterTestSupport.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Image/StreamsToolkit.h"
#include "Tsl/Registry.h"
#include "Typified.LZWFlateDecodeParamDictImpl.h"
#include "TypifiedTestSupport.h"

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
    // In the run-length case, 0x01 copies the next 2 bytes ("Hi"), 0xfe (254) repeats the next
    // byte 257 - 254 = 3 times, and 0x80 ends the data.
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
            // A count of 1 means the returned pointer is the sole owner: the creator keeps no
            // reference to the stages it makes.
            EXPECT_EQ(stage->GetRefCount(), 1);
            EXPECT_EQ(ToText(ReadAll(*stage)), c.output);
        }
    }
}

TEST(ZipEncoderCreator, OutputDecodesToTheSource)
{
    std::string text;
    // The text comes to 49350 bytes, 650 lines of 9 and 4350 lines of 10, and its pattern repeats
    // after 77 lines.
    for (int i = 0; i < 5000; ++i)
        text += "stream " + std::to_string(i % 77) + "\n";
    Tsl::CPtr<Quillon::CZipEncoderCreator> creator(new Quillon::CZipEncoderCreator());
    Image::CReadImageStreamPtr encoder = creator->CreateStream(MakeSource(ToBytes(text), 100).Get());
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr decoder;
    // The decoder takes the encoder as its source, so reading the decoder is what drives the
    // encoder; nothing may be read from the encoder before.
    toolkit->CreateZipDecoder(decoder, encoder.Get());
    EXPECT_EQ(ToText(ReadAll(*decoder, 1000)), text);
    EXPECT_EQ(ErrorOf([&] { creator->CreateStream(nullptr); }), "internal");
}

// Rows of 4 bytes, each written with the PNG predictor Up, then compressed.
TEST(ZipDecoderCreator, FlateThenThePredictorTheValuesAskFor)
{
    const Bytes rows = {1, 2, 3, 4, 5, 5, 5, 5, 9, 8, 7, 6};
    // Each row starts with the tag 2 (Up), followed by the differences from the row above. The
    // first row has zeros above it and stays 1 2 3 4; the second gives 5-1, 5-2, 5-3, 5-4 = 4 3 2
    // 1.
    const Bytes predicted = {2, 1, 2, 3, 4, 2, 4, 3, 2, 1, 2, 4, 3, 2, 1};
    Tsl::CPtr<Quillon::CZipEncoderCreator> encoder(new Quillon::CZipEncoderCreator());
    Bytes compressed = ReadAll(*encoder->CreateStream(MakeSource(predicted).Get()));

    auto creator = Tsl::CreateObject<Quillon::IReadImageStreamCreator>(Quillon::ZipDecoderCreatorName);
    // Plain values are set through the concrete class, not the interface the registry was asked
    // for, hence the cast.
    auto* codec = dynamic_cast<Quillon::CCodecDecoderCreator*>(creator.Get());
    ASSERT_NE(codec, nullptr);
    // Without parameters: no predictor stage.
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(compressed).Get())), predicted);
    // 12 is the predictor and the last 4 the columns. Each row then takes 5 bytes, tag included,
    // so the 15 bytes decode to 12.
    codec->SetDecodeValues({{12, 1, 8, 4}});
    // The rows must come out the same whether the source is set to 1 or INT_MAX, so a row split
    // between reads has to be put together again.
    for (int sourceChunk : {1, INT_MAX})
        EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(compressed, sourceChunk).Get()), 1), rows);
    codec->SetDecodeValues({{7, 1, 8, 4}});
    // PDF defines no predictor 7. The lambda makes the stage without reading it, so the error has
    // to come from CreateStream.
    EXPECT_EQ(ErrorOf([&] { creator->CreateStream(MakeSource(compressed).Get()); }), InvalidFile);
    // The bad predictor is still set here, yet the missing source is the error reported.
    EXPECT_EQ(ErrorOf([&] { creator->CreateStream(nullptr); }), "internal");
}

// The Flate and LZW creators are IPdfStreamCreator: they keep typed decode
// parameters and read them when they make a stage.
TEST(ZipDecoderCreator, KeepsTypedDecodeParameters)
{
    const Bytes rows = {1, 2, 3, 4, 5, 5, 5, 5, 9, 8, 7, 6};
    const Bytes predicted = {2, 1, 2, 3, 4, 2, 4, 3, 2, 1, 2, 4, 3, 2, 1};
    Tsl::CPtr<Quillon::CZipEncoderCreator> encoder(new Quillon::CZipEncoderCreator());
    const Bytes compressed = ReadAll(*encoder->CreateStream(MakeSource(predicted).Get()));

    TypifiedTest::CTypifiedDocument document;
    // Colors and BitsPerComponent are left out; the PDF defaults of 1 and 8 make a row of 4
    // columns 4 bytes long.
    Tsl::CPtr<Quillon::CPdfDictionary> dictionary = document.values.Dictionary(
        {{"Predictor", ValueTest::CValues::Int(12)}, {"Columns", ValueTest::CValues::Int(4)}});
    Tsl::CPtr<Quillon::AutoTypified::ILZWFlateDecodeParamDict> params(
        document.Wrap<Quillon::AutoTypified::CLZWFlateDecodeParamDictImpl>(dictionary.Get()).Get());

    for (const char16_t* name : {Quillon::ZipDecoderCreatorName, Quillon::LzwDecoderCreatorName}) {
        auto creator = Tsl::CreateObject<Quillon::IPdfStreamCreator>(name);
        ASSERT_TRUE(creator);
        EXPECT_TRUE(creator->GetDecodeParams().IsNull());
        creator->SetDecodeParams(params.Get());
        EXPECT_EQ(creator->GetDecodeParams().Get(), params.Get());
        creator->SetDecodeParams(nullptr);
        EXPECT_TRUE(creator->GetDecodeParams().IsNull());
    }

    auto creator = Tsl::CreateObject<Quillon::IPdfStreamCreator>(Quillon::ZipDecoderCreatorName);
    creator->SetDecodeParams(params.Get());
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(compressed).Get()), 1), rows);
    // The parameters are read when a stage is made: a change shows.
    params->SetPredictor(1);
    // Predictor 1 means no prediction, so the row tags stay in the output.
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(compressed).Get())), predicted);
    params->SetPredictor(7);
    EXPECT_EQ(ErrorOf([&] { creator->CreateStream(MakeSource(compressed).Get()); }), InvalidFile);
    // Without parameters: no predictor stage.
    creator->SetDecodeParams(nullptr);
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(compressed).Get())), predicted);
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
    // Object 4 is decoded with the creator's default parameters and must give the same bytes as
    // object 3.
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(qpdf(4, "--raw-stream-data")).Get())), expected);
    Quillon::TCodecDecodeParams late;
    // With 0, LZW codes grow longer one code later than with the default of 1. Decoding object 3
    // without this would lose step with the codes at the first change of length.
    late.earlyChange = 0;
    codec->SetDecodeValues(late);
    EXPECT_EQ(ReadAll(*creator->CreateStream(MakeSource(qpdf(3, "--raw-stream-data")).Get())), expected);
}

} // namespace
