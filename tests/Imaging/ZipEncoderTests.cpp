#include "Image/StreamsToolkit.h"
#include "StreamTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>

namespace {

using namespace StreamTest;

Image::CReadImageStreamPtr MakeStage(const Image::CReadImageStreamPtr& source, bool encode)
{
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr stage;
    if (encode)
        toolkit->CreateZipEncoder(stage, source.Get());
    else
        toolkit->CreateZipDecoder(stage, source.Get());
    return stage;
}

// Bytes that compress a little but not to nothing.
Bytes Sample(std::size_t size)
{
    Bytes bytes(size);
    std::uint32_t state = 12345;
    for (std::size_t i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes[i] = static_cast<std::uint8_t>(i % 64 < 32 ? i % 7 : state >> 24);
    }
    return bytes;
}

// Decodes zlib data with Python's zlib module.
Bytes DecodeWithPython(const Bytes& data)
{
    char path[] = "/tmp/quillon-zip-XXXXXX";
    int descriptor = mkstemp(path);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(write(descriptor, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    close(descriptor);
    Bytes decoded =
        RunCommand(std::string("python3 -c \"import sys, zlib; "
                               "sys.stdout.buffer.write(zlib.decompress(open(sys.argv[1], 'rb').read()))\" ") +
                   path);
    unlink(path);
    return decoded;
}

TEST(ZipEncoder, OutputDecodesWithPythonsZlibAndWithTheDecoder)
{
    for (std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70000}, std::size_t{300000}}) {
        Bytes plain = Sample(size);
        for (int sourceChunk : {1, INT_MAX}) {
            if (sourceChunk == 1 && size > 70000)
                continue;
            auto encoder = MakeStage(MakeSource(plain, sourceChunk), true);
            Bytes encoded = ReadAll(*encoder, sourceChunk == 1 ? 1 : 65536);
            EXPECT_LT(encoded.size(), plain.size() + 64) << size;
            EXPECT_EQ(DecodeWithPython(encoded), plain) << size << " " << sourceChunk;
            EXPECT_EQ(ReadAll(*MakeStage(MakeSource(encoded), false)), plain) << size << " " << sourceChunk;
        }
    }
}

TEST(ZipEncoder, ResetStartsTheSameOutputAgain)
{
    Bytes plain = Sample(200000);
    auto source = MakeSource(plain);
    auto encoder = MakeStage(source, true);
    Bytes whole = ReadAll(*encoder);
    encoder->Reset();
    unsigned char buffer[1000];
    ASSERT_EQ(encoder->Read(buffer, sizeof buffer), 1000);
    encoder->Reset();
    EXPECT_EQ(encoder->Skip(5), 5);
    Bytes rest = ReadAll(*encoder, 333);
    EXPECT_EQ(rest, Bytes(whole.begin() + 5, whole.end()));
    EXPECT_EQ(encoder->Read(buffer, sizeof buffer), 0);
}

} // namespace
