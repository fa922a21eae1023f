#include "FilterTestSupport.h"
#include "Filters/ReadImageStreamCreator.h"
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

} // namespace
