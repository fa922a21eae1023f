/*
 * Decodes Flate data through the toolkit's zip stage and compares it with text that is computed
 * afresh, so the fixtures need no stored plain copy. The tests cover sound, cut, damaged and
 * oversized data, and keep three outcomes apart: output that ends with no error, a codec error for
 * damage, and an internal error for misuse by the caller. A listener may also be given to the
 * stage, which it calls when data stops early. Several tests vary the chunk sizes of the source
 * and of the reads, because neither may change the output.
 */
#include "Image/ImageErrors.h"
#include "Image/StreamsToolkit.h"
#include "StreamTestSupport.h"
#include "Tsl/Registry.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace StreamTest;

// The text the Flate fixtures hold: "line <i>: <i*i mod 9973>\n" per line.
Bytes TextLines(int count)
{
    std::string text;
    for (long long i = 0; i < count; ++i)
        text += "line " + std::to_string(i) + ": " + std::to_string(i * i % 9973) + "\n";
    return ToBytes(text);
}

Image::CReadImageStreamPtr MakeZipDecoder(const Image::CReadImageStreamPtr& source)
{
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr stage;
    toolkit->CreateZipDecoder(stage, source.Get());
    return stage;
}

// Counts what a Flate stage tells of data that ends early.
class CEndCounter final : public Image::IZipEndListener {
public:
    void DataEndedEarly() override { ++ends; }
    // Never set back here, so it adds up over every pass the stage makes.
    int ends = 0;
};

Image::CReadImageStreamPtr MakeZipDecoder(const Image::CReadImageStreamPtr& source, Image::IZipEndListener* listener)
{
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr stage;
    toolkit->CreateZipDecoder(stage, source.Get(), listener);
    return stage;
}

Bytes Fixture(const std::string& name)
{
    return ReadFile(TestData("Imaging/" + name));
}

struct CZipCase {
    // Becomes the last part of the test name, where GoogleTest wants unique names of letters and
    // digits.
    const char* name;
    const char* fixture;
    int lines; // of the text; 0 for no data
};

class ZipDecoderFixtures : public ::testing::TestWithParam<CZipCase> {};

TEST_P(ZipDecoderFixtures, DecodeAsPythonWroteThemWhateverTheReadSizes)
{
    const CZipCase& c = GetParam();
    Bytes expected = c.lines ? TextLines(c.lines) : Bytes();
    // Chunks of 1 split headers, codes and checksum across reads, so the decoder must carry its
    // state from one call to the next.
    for (int sourceChunk : {1, 5, INT_MAX}) {
        for (int chunk : {1, 1000, 131072}) {
            auto stage = MakeZipDecoder(MakeSource(Fixture(c.fixture), sourceChunk));
            EXPECT_EQ(ReadAll(*stage, chunk), expected) << c.fixture << " " << sourceChunk << " " << chunk;
        }
    }
}

// The bare deflate fixture has no zlib header, yet goes through the same call and must give the
// same 2000 lines.
INSTANTIATE_TEST_SUITE_P(Python, ZipDecoderFixtures,
                         ::testing::Values(CZipCase{"Level9", "flate-level9.zlib", 2000},
                                           CZipCase{"Stored", "flate-level0.zlib", 2000},
                                           CZipCase{"Flushed", "flate-flushed.zlib", 2000},
                                           CZipCase{"BareDeflate", "flate-bare-deflate.bin", 2000},
                                           CZipCase{"Empty", "flate-empty.zlib", 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ZipDecoder, BombIsDecodedNoFasterThanItIsAskedFor)
{
    auto source = MakeSource(Fixture("flate-zeros.zlib"));
    auto stage = MakeZipDecoder(source);
    unsigned char buffer[4096];
    // A small read must return just what was asked for, however much output the input still holds.
    EXPECT_EQ(stage->Read(buffer, 10), 10);
    EXPECT_EQ(stage->Read(buffer, sizeof buffer), static_cast<int>(sizeof buffer));
    Bytes rest = ReadAll(*stage, 1 << 20);
    // The whole is 16 MiB, or 16777216 bytes; 10 and 4096 are already taken, so 16773110 must be
    // left.
    EXPECT_EQ(rest.size() + 10 + sizeof buffer, std::size_t{16} << 20);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), 0), static_cast<std::ptrdiff_t>(rest.size()));
}

TEST(ZipDecoder, DamageComesAfterEveryByteDecodedBeforeIt)
{
    Bytes good = TextLines(14000);
    // The 14000 lines are longer than this, so the call cuts the text at the place where the
    // damage stops the decoder.
    good.resize(200000);
    for (int chunk : {131072, 1}) {
        auto source = MakeSource(Fixture("flate-damaged.zlib"));
        auto stage = MakeZipDecoder(source);
        for (int pass = 0; pass < 2; ++pass) {
            // With reads of 131072 bytes the second one has only 68928 sound bytes before the
            // damage. They must be handed over, and the error must wait for them.
            CReadOutcome outcome = ReadUntilError(*stage, chunk);
            EXPECT_EQ(outcome.bytes, good) << chunk;
            EXPECT_EQ(outcome.error, Image::ERR_IMAGE_ZIP_CODEC_ERROR.GetId());
            // The error stays until the stage is reset; then it all comes again.
            EXPECT_EQ(ReadUntilError(*stage, chunk).error, Image::ERR_IMAGE_ZIP_CODEC_ERROR.GetId());
            stage->Reset();
        }
    }
}

TEST(ZipDecoder, DataThatIsNotFlateIsDamage)
{
    // Neither text can start a block. The first has no zlib header, and its first byte, 0x6E,
    // taken as bare deflate, asks for the reserved block type 3; the second has a valid header,
    // but the 0xFF after it asks for the same type.
    for (const char* text : {"not flate data", "\x78\x9c\xff\xff\xff"}) {
        auto stage = MakeZipDecoder(MakeSource(ToBytes(text)));
        CReadOutcome outcome = ReadUntilError(*stage);
        EXPECT_TRUE(outcome.bytes.empty()) << text;
        EXPECT_EQ(outcome.error, Image::ERR_IMAGE_ZIP_CODEC_ERROR.GetId()) << text;
    }
}

TEST(ZipDecoder, TruncatedDataEndsTheOutputQuietly)
{
    Bytes plain = TextLines(2000);
    Bytes data = Fixture("flate-level9.zlib");
    for (std::size_t keep : {std::size_t{0}, std::size_t{1}, std::size_t{2}, data.size() / 2, data.size() - 1}) {
        Bytes cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep));
        auto stage = MakeZipDecoder(MakeSource(cut));
        CReadOutcome outcome = ReadUntilError(*stage);
        EXPECT_EQ(outcome.error, "") << keep;
        // Has to stop the test, because the comparison below walks the plain text for as many
        // bytes as were decoded and would run past its end.
        ASSERT_LE(outcome.bytes.size(), plain.size());
        EXPECT_TRUE(std::equal(outcome.bytes.begin(), outcome.bytes.end(), plain.begin())) << keep;
        // The shortest cuts may give no output at all; from half the data on, a good part of the
        // text must appear, so that a decoder that drops everything cannot pass.
        if (keep >= data.size() / 2) {
            EXPECT_GT(outcome.bytes.size(), plain.size() / 3) << keep;
        }
    }
}

// Data cut anywhere before the end of its checksum ends early, as qpdf and
// MuPDF find too; data of no bytes at all, sound data with a wrong checksum
// or bytes after it, and bare deflate data that ends its last block, do not.
TEST(ZipDecoder, TheListenerHearsOfDataThatEndsEarlyOnceEachTime)
{
    const Bytes data = Fixture("flate-level9.zlib");
    const auto cut = [&](std::size_t keep) { return Bytes(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(keep)); };
    Bytes wrongChecksum = data;
    // The last byte belongs to the Adler-32 checksum, and XOR with a value other than zero is sure
    // to change it.
    wrongChecksum.back() ^= 0x55;
    Bytes trailing = data;
    const Bytes tail = ToBytes("\r\nendstream garbage");
    trailing.insert(trailing.end(), tail.begin(), tail.end());
    struct TCase {
        const char* name;
        Bytes bytes;
        int ends;
    };
    // The checksum takes the last four bytes. Cutting all four off leaves the compressed data
    // whole but still counts as an early end, while a full checksum with a wrong value does not.
    // Line ends alone count as no data.
    const TCase cases[] = {
        {"sound", data, 0},
        {"no bytes", Bytes(), 0},
        {"line ends alone", ToBytes("\r\n"), 0},
        {"the header alone", cut(2), 1},
        {"one byte", cut(1), 1},
        {"half", cut(data.size() / 2), 1},
        {"without the checksum", cut(data.size() - 4), 1},
        {"half the checksum", cut(data.size() - 2), 1},
        {"a wrong checksum", wrongChecksum, 0},
        {"bytes after the checksum", trailing, 0},
        {"bare deflate data", Fixture("flate-bare-deflate.bin"), 0},
        {"nothing compressed", Fixture("flate-empty.zlib"), 0},
    };
    for (const TCase& c : cases) {
        for (int chunk : {1, 131072}) {
            // Declared before the stage, so it is destroyed after it and the raw pointer given to
            // the stage stays valid.
            Tsl::CPtr<CEndCounter> listener = Tsl::MakeObject<CEndCounter>();
            auto stage = MakeZipDecoder(MakeSource(c.bytes, 7), listener.Get());
            const CReadOutcome outcome = ReadUntilError(*stage, chunk);
            EXPECT_EQ(outcome.error, "") << c.name;
            EXPECT_EQ(listener->ends, c.ends) << c.name << " " << chunk;
            // Reading on after the end tells nothing more; a read again from
            // the start tells again.
            unsigned char byte = 0;
            EXPECT_EQ(stage->Read(&byte, 1), 0);
            EXPECT_EQ(listener->ends, c.ends) << c.name;
            stage->Reset();
            EXPECT_EQ(ReadAll(*stage, chunk), outcome.bytes) << c.name;
            // One call for each pass: the "half" case counts 1, still 1 after the extra read, then
            // 2 after the reset. Cases with no early end stay at 0.
            EXPECT_EQ(listener->ends, 2 * c.ends) << c.name;
        }
    }
}

TEST(ZipDecoder, AWrongChecksumAfterSoundDataIsNoDamage)
{
    Bytes data = Fixture("flate-level9.zlib");
    data.back() ^= 0x55;
    auto stage = MakeZipDecoder(MakeSource(data));
    CReadOutcome outcome = ReadUntilError(*stage);
    EXPECT_EQ(outcome.error, "");
    EXPECT_EQ(outcome.bytes, TextLines(2000));
}

TEST(ZipDecoder, BytesAfterTheEndOfTheDataAreIgnored)
{
    Bytes data = Fixture("flate-level9.zlib");
    Bytes tail = ToBytes("\r\nendstream garbage");
    data.insert(data.end(), tail.begin(), tail.end());
    auto stage = MakeZipDecoder(MakeSource(data));
    EXPECT_EQ(ReadAll(*stage), TextLines(2000));
}

TEST(ZipDecoder, ResetAndSkip)
{
    Bytes plain = TextLines(2000);
    auto source = MakeSource(Fixture("flate-level9.zlib"), 3);
    auto stage = MakeZipDecoder(source);
    unsigned char buffer[100];
    ASSERT_EQ(stage->Read(buffer, sizeof buffer), 100);
    stage->Reset();
    // The stage must pass the reset on to its source, exactly once. The cast relies on MakeSource
    // giving a CBytesSource.
    EXPECT_EQ(static_cast<CBytesSource*>(source.Get())->GetResets(), 1);
    EXPECT_EQ(stage->Skip(1000), 1000);
    Bytes rest = ReadAll(*stage, 777);
    EXPECT_EQ(rest, Bytes(plain.begin() + 1000, plain.end()));
    // Skipping at the end returns 0 and is no error, as is a read of no bytes.
    EXPECT_EQ(stage->Skip(10), 0);
    EXPECT_EQ(stage->Read(buffer, 0), 0);
    EXPECT_EQ(stage->Name(), Tsl::CUnicodeString(u"test source"));
}

TEST(ZipDecoder, CallerMistakesAreInternalErrors)
{
    auto stage = MakeZipDecoder(MakeSource(Fixture("flate-level9.zlib")));
    unsigned char buffer[4];
    // These mistakes must not look like damaged data, so they carry another error than the
    // codec's.
    EXPECT_EQ(ErrorOf([&] { stage->Read(buffer, -1); }), "internal");
    EXPECT_EQ(ErrorOf([&] { stage->Read(nullptr, 4); }), "internal");
    EXPECT_EQ(ErrorOf([&] { stage->Skip(-1); }), "internal");
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr none;
    EXPECT_EQ(ErrorOf([&] { toolkit->CreateZipDecoder(none, nullptr); }), "internal");
}

} // namespace
