/*
 * Compresses data through the toolkit's zip stage and checks it in two ways: the output must
 * decode to the input, and it must equal byte for byte what Python's zlib writes. The second check
 * also shows that nothing is left over when encoders follow one another, because a compressor is
 * kept and used again on its thread. A counter of compressor set-ups tells whether that reuse
 * takes place. The Python checks need python3 and a writable /tmp.
 */
#include "Image/StreamsToolkit.h"
#include "StreamTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <algorithm>
#include <cstdint>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace StreamTest;

// Both directions share this helper, so a test can feed the encoder's output straight back to the
// decoder.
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
        // Unsigned arithmetic wraps, so the sequence is the same on each run. The state moves on
        // for every byte, patterned or not, which makes a shorter sample a prefix of a longer one.
        state = state * 1103515245u + 12345u;
        // Out of each 64 bytes the first 32 follow a short pattern and the other 32 are the top
        // byte of the state.
        bytes[i] = static_cast<std::uint8_t>(i % 64 < 32 ? i % 7 : state >> 24);
    }
    return bytes;
}

// The data through Python's zlib module: `call` is "decompress", or
// "compress" (at its defaults: the default level, window and memory level,
// as the encoder compresses).
Bytes ThroughPython(const Bytes& data, const char* call)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char path[] = "/tmp/quillon-zip-XXXXXX";
    int descriptor = mkstemp(path);
    EXPECT_GE(descriptor, 0);
    EXPECT_EQ(write(descriptor, data.data(), data.size()), static_cast<ssize_t>(data.size()));
    // Python opens the file by its name, so the data must be written before the command runs, and
    // the file may go only after it.
    close(descriptor);
    Bytes result = RunCommand(std::string("python3 -c \"import sys, zlib; sys.stdout.buffer.write(zlib.") + call +
                              "(open(sys.argv[1], 'rb').read()))\" " + path);
    unlink(path);
    return result;
}

Bytes DecodeWithPython(const Bytes& data)
{
    return ThroughPython(data, "decompress");
}

Bytes EncodeWithPython(const Bytes& data)
{
    return ThroughPython(data, "compress");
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
            // The allowance is needed for tiny inputs: even no data at all yields a header, an
            // empty block and a checksum.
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
    // Stops in the middle of the output, so the reset has to discard a half-used compressor as
    // well as a finished one.
    ASSERT_EQ(encoder->Read(buffer, sizeof buffer), 1000);
    encoder->Reset();
    EXPECT_EQ(encoder->Skip(5), 5);
    Bytes rest = ReadAll(*encoder, 333);
    EXPECT_EQ(rest, Bytes(whole.begin() + 5, whole.end()));
    EXPECT_EQ(encoder->Read(buffer, sizeof buffer), 0);
}

TEST(ZipEncoder, EncodersOneAfterAnotherGiveTheBytesOfAFreshCompressor)
{
    // Long data first, so that what follows finds its tables used; then
    // shorter data sharing its start, data of nothing, a byte, and data that
    // ends inside what the long one held.
    const Bytes longest = Sample(300000);
    // A match found in tables left by earlier data would change the output even where it still
    // decodes. Equality with Python holds only while both sides' compressors make the same
    // choices.
    std::vector<Bytes> inputs{longest,
                              Bytes(longest.begin(), longest.begin() + 70000),
                              {},
                              {'x'},
                              Sample(1000),
                              Bytes(longest.begin() + 12345, longest.begin() + 40000),
                              Bytes(longest.begin(), longest.begin() + 258)};
    for (const Bytes& plain : inputs) {
        auto encoder = MakeStage(MakeSource(plain), true);
        EXPECT_EQ(ReadAll(*encoder), EncodeWithPython(plain)) << plain.size();
    }
    // Two open at once, read in turns.
    auto first = MakeStage(MakeSource(inputs[1]), true);
    auto second = MakeStage(MakeSource(inputs[4]), true);
    Bytes firstBytes;
    Bytes secondBytes;
    unsigned char buffer[512];
    // Runs until both encoders give 0 in the same round. The second has just 1000 bytes to encode
    // and ends first, so it is read on past its end, which must keep giving 0.
    for (int read = 1; read > 0;) {
        read = first->Read(buffer, sizeof buffer);
        firstBytes.insert(firstBytes.end(), buffer, buffer + std::max(read, 0));
        const int other = second->Read(buffer, sizeof buffer);
        secondBytes.insert(secondBytes.end(), buffer, buffer + std::max(other, 0));
        read = std::max(read, other);
    }
    EXPECT_EQ(firstBytes, EncodeWithPython(inputs[1]));
    EXPECT_EQ(secondBytes, EncodeWithPython(inputs[4]));
}

TEST(ZipEncoder, EncodersOneAfterAnotherSetUpOneCompressorHoweverMany)
{
    const Bytes plain = Sample(3000);
    const Bytes expected = ReadAll(*MakeStage(MakeSource(plain), true));
    for (int count : {10, 40}) {
        // Starts at a value that no count can have, so a thread that never stored its result would
        // fail the check.
        std::int64_t setUps = -1;
        bool same = true;
        // On a thread of its own, which has kept no compressor yet.
        std::thread([&] {
            const std::int64_t before = Image::GetZipCompressorSetUps();
            // The encoder is a temporary and dies at the end of each statement, which frees its
            // compressor for the next one.
            for (int i = 0; i < count; ++i)
                same = same && ReadAll(*MakeStage(MakeSource(plain), true)) == expected;
            // A difference, because the counter may already stand above zero. The join makes the
            // result visible to the checks that follow.
            setUps = Image::GetZipCompressorSetUps() - before;
        }).join();
        EXPECT_EQ(setUps, 1) << count;
        EXPECT_TRUE(same) << count;
    }
    // Encoders open at once each have their own.
    std::int64_t setUps = -1;
    std::thread([&] {
        const std::int64_t before = Image::GetZipCompressorSetUps();
        // Holds all three encoders alive until the count is taken, so none can take over the
        // compressor of another.
        std::vector<Image::CReadImageStreamPtr> open;
        for (int i = 0; i < 3; ++i)
            open.push_back(MakeStage(MakeSource(plain), true));
        for (const Image::CReadImageStreamPtr& encoder : open)
            EXPECT_EQ(ReadAll(*encoder), expected);
        setUps = Image::GetZipCompressorSetUps() - before;
    }).join();
    EXPECT_EQ(setUps, 3);
}

} // namespace
