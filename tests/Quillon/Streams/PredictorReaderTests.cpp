/*
 * Encodes rows with reference encoders, or takes rows written out by hand, and checks that the
 * predictor stages restore the bytes for many read sizes. Wrap puts the stage that fits the
 * parameters on top of a test source; the tests then read it in chunks and compare bytes, errors
 * and warnings. PNG rows carry a tag byte in front, TIFF rows do not, so the same input yields
 * different lengths. The later tests cover damaged tags, short rows and parameters that must be
 * refused.
 */
#include "FileReaderTestSupport.h"
#include "FilterTestSupport.h"
#include "Streams/PredictorReader.h"
#include "Streams/ReadImageStreamCreator.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

using namespace FilterTest;

struct CLayout {
    int colors;
    int bits;
    int columns;
    // A row is rounded up to whole bytes: 3 colors of 1 bit in 5 columns are 15 bits, hence 2
    // bytes.
    int RowLength() const { return (colors * bits * columns + 7) / 8; }
    // This is the distance the PNG predictors look back. It is at least 1, so pixels smaller than
    // a byte are predicted from the byte before: 3 colors of 1 bit give 1.
    int BytesPerPixel() const { return (colors * bits + 7) / 8; }
};

Bytes RandomBytes(std::size_t size, std::uint32_t seed)
{
    Bytes bytes(size);
    for (auto& b : bytes) {
        seed = seed * 1103515245u + 12345u;
        // Takes bits 23 to 30 of the seed, since the low bits of such a generator repeat after
        // short periods.
        b = static_cast<std::uint8_t>(seed >> 23);
    }
    return bytes;
}

// Reference encoders, written from the definitions of the predictors.

int PaethReference(int left, int up, int upperLeft)
{
    int estimate = left + up - upperLeft;
    int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up),
        toUpperLeft = std::abs(estimate - upperLeft);
    // The order of the comparisons settles ties: left, then up, then upper left. For left 15, up 0
    // and upper left 10 the estimate is 5, the distances are 10, 5 and 5, and up wins.
    if (toLeft <= toUp && toLeft <= toUpperLeft)
        return left;
    return toUp <= toUpperLeft ? up : upperLeft;
}

// Each row gets the tag tags[row % tags.size()].
Bytes EncodePng(const Bytes& raw, const CLayout& layout, const std::vector<int>& tags)
{
    const int length = layout.RowLength(), bpp = layout.BytesPerPixel();
    Bytes encoded;
    // The row above the first one counts as zeros, so Up leaves the first row unchanged.
    Bytes previous(static_cast<std::size_t>(length), 0);
    for (std::size_t start = 0, row = 0; start < raw.size(); start += length, ++row) {
        const std::uint8_t* line = raw.data() + start;
        int tag = tags[row % tags.size()];
        encoded.push_back(static_cast<std::uint8_t>(tag));
        for (int i = 0; i < length; ++i) {
            int left = i >= bpp ? line[i - bpp] : 0;
            int up = previous[i];
            int upperLeft = i >= bpp ? previous[i - bpp] : 0;
            // Indexed by the tag, which must therefore be 0 to 4. The average is taken from the
            // full sum before it is cut to a byte: 200 and 100 give 150, not 22.
            int prediction[] = {0, left, up, (left + up) / 2, PaethReference(left, up, upperLeft)};
            // The difference wraps modulo 256: 5 predicted as 10 is stored as 251, and adding 10
            // gives 5 again.
            encoded.push_back(static_cast<std::uint8_t>(line[i] - prediction[tag]));
        }
        // Keeps the raw row, not the encoded one, because the decoder predicts from bytes it has
        // already restored.
        previous.assign(line, line + length);
    }
    return encoded;
}

// Components are packed from the high bit down, and 16-bit ones are stored high byte first. With 2
// bits, index 5 begins at bit 10: byte 1 is shifted right by 4 and masked with 3.
unsigned GetComponent(const std::uint8_t* row, int bits, int index)
{
    if (bits == 16)
        return static_cast<unsigned>(row[2 * index] << 8 | row[2 * index + 1]);
    int bit = index * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

void SetComponent(std::uint8_t* row, int bits, int index, unsigned value)
{
    if (bits == 16) {
        row[2 * index] = static_cast<std::uint8_t>(value >> 8);
        row[2 * index + 1] = static_cast<std::uint8_t>(value);
        return;
    }
    int bit = index * bits;
    int shift = 8 - bits - bit % 8;
    // Clears just the bits of this component, so its neighbours in the same byte keep their
    // values.
    unsigned mask = ((1u << bits) - 1) << shift;
    row[bit / 8] = static_cast<std::uint8_t>((row[bit / 8] & ~mask) | ((value << shift) & mask));
}

Bytes EncodeTiff(const Bytes& raw, const CLayout& layout)
{
    const int length = layout.RowLength();
    const unsigned mask = (1u << layout.bits) - 1;
    // Starting from a copy leaves the first pixel of each row and the padding bits as they are.
    // The decoder must pass those padding bits through too, since its output is compared with the
    // raw bytes.
    Bytes encoded = raw;
    for (std::size_t start = 0; start < raw.size(); start += length) {
        for (int q = layout.colors * layout.columns - 1; q >= layout.colors; --q) {
            unsigned value = GetComponent(raw.data() + start, layout.bits, q);
            unsigned left = GetComponent(raw.data() + start, layout.bits, q - layout.colors);
            // Differences wrap within the component's width: with 4 bits, 3 after 9 is stored as
            // 10. Both operands are read from the raw row, never from the differences already
            // written.
            SetComponent(encoded.data() + start, layout.bits, q, (value - left) & mask);
        }
    }
    return encoded;
}

Image::CReadImageStreamPtr Wrap(const Bytes& encoded, int sourceChunk, int predictor, const CLayout& layout)
{
    Image::CReadImageStreamPtr stream = MakeSource(encoded, sourceChunk);
    // Replaces the stream held in the variable by the predictor stage, or leaves it in place when
    // no prediction is wanted.
    Quillon::WrapWithPredictor({predictor, layout.colors, layout.bits, layout.columns}, stream);
    return stream;
}

class PredictorLayouts : public ::testing::TestWithParam<std::tuple<int, int, int>> {};

TEST_P(PredictorLayouts, DecodeWhatTheReferenceEncoded)
{
    auto [bits, colors, columns] = GetParam();
    CLayout layout{colors, bits, columns};
    // With 11 rows each of the five tags in the mixed list is used at least twice, and every one
    // follows a row with a different tag.
    const int rows = 11;
    Bytes raw = RandomBytes(static_cast<std::size_t>(layout.RowLength() * rows), bits * 1000 + colors * 100 + columns);
    struct CEncoding {
        int predictor;
        Bytes data;
    };
    std::vector<CEncoding> encodings = {
        {2, EncodeTiff(raw, layout)},
        {10, EncodePng(raw, layout, {0})},
        {11, EncodePng(raw, layout, {1})},
        {12, EncodePng(raw, layout, {2})},
        {13, EncodePng(raw, layout, {3})},
        {14, EncodePng(raw, layout, {4})},
        // 15 lets every row choose; so does any PNG predictor value
        {15, EncodePng(raw, layout, {4, 0, 3, 1, 2})},
        {10, EncodePng(raw, layout, {2, 4, 1, 3})},
    };
    for (const CEncoding& e : encodings) {
        for (int sourceChunk : {1, 3, INT_MAX}) {
            for (int chunk : {1, 7, 65536}) {
                auto stage = Wrap(e.data, sourceChunk, e.predictor, layout);
                EXPECT_EQ(ReadAll(*stage, chunk), raw)
                    << "predictor " << e.predictor << " source " << sourceChunk << " chunk " << chunk;
            }
        }
        auto stage = Wrap(e.data, 2, e.predictor, layout);
        // One byte more than a row leaves the stage inside the second row. Reset must then forget
        // both the position and the row above, or the second pass would differ from the raw bytes.
        Bytes some(static_cast<std::size_t>(layout.RowLength()) + 1);
        stage->Read(some.data(), static_cast<int>(some.size()));
        stage->Reset();
        EXPECT_EQ(ReadAll(*stage, 5), raw) << "predictor " << e.predictor << " after Reset";
    }
}

// Gives 60 layouts. With 1 bit, 1 color and 17 columns a row has 3 bytes, 7 bits of them padding;
// a single column leaves no earlier pixel to predict from. The names must be unique and hold
// letters and digits, such as Bits16Colors3Columns17.
INSTANTIATE_TEST_SUITE_P(All, PredictorLayouts,
                         ::testing::Combine(::testing::Values(1, 2, 4, 8, 16), ::testing::Values(1, 2, 3, 4),
                                            ::testing::Values(1, 5, 17)),
                         [](const auto& info) {
                             return "Bits" + std::to_string(std::get<0>(info.param)) + "Colors" +
                                    std::to_string(std::get<1>(info.param)) + "Columns" +
                                    std::to_string(std::get<2>(info.param));
                         });

Bytes Of(std::initializer_list<int> values)
{
    Bytes bytes;
    for (int v : values)
        bytes.push_back(static_cast<std::uint8_t>(v));
    return bytes;
}

TEST(PdfPredictor, RowsAndTheirEnds)
{
    const CLayout three{1, 8, 3};
    struct CCase {
        const char* what;
        Bytes input;
        Bytes output;
        bool damaged;
    };
    // Each row is a tag and 3 bytes. In the first case tag 2 adds the row above: 1, 1, 1 over 1,
    // 2, 3 gives 2, 3, 4. Tags 128 and 255 end the data quietly even when more follows, while 5
    // and 127 are file errors that come after the rows already decoded.
    const CCase cases[] = {
        {"none then sub", Of({0, 1, 2, 3, 2, 1, 1, 1}), Of({1, 2, 3, 2, 3, 4}), false},
        {"an end tag ends the data", Of({0, 1, 2, 3, 128, 9, 9, 9, 0, 4, 5, 6}), Of({1, 2, 3}), false},
        {"tag 255", Of({2, 1, 2, 3, 255}), Of({1, 2, 3}), false},
        {"a short last row goes as far as it goes", Of({0, 1, 2, 3, 2, 1, 1}), Of({1, 2, 3, 2, 3}), false},
        {"a tag alone", Of({0, 1, 2, 3, 1}), Of({1, 2, 3}), false},
        {"no data", Of({}), Of({}), false},
        {"tag 5", Of({0, 1, 2, 3, 5, 1, 1, 1}), Of({1, 2, 3}), true},
        {"tag 127 first", Of({127, 1, 1, 1}), Of({}), true},
    };
    for (const CCase& c : cases) {
        for (int chunk : {1, 5}) {
            auto stage = Wrap(c.input, 1, 12, three);
            CReadOutcome outcome = ReadUntilError(*stage, chunk);
            EXPECT_EQ(outcome.bytes, c.output) << c.what;
            EXPECT_EQ(outcome.error, c.damaged ? InvalidFile : "") << c.what;
        }
    }
}

// A row that the end of the data cuts short is delivered as far as it goes,
// with a warning, by the PNG and the TIFF predictors alike; a host that takes
// the warning for an error gets the bytes before it and then
// ERR_QUILLON_BAD_STREAM.
TEST(PdfPredictor, AShortLastRowIsAWarningTheHostMayTurnIntoAnError)
{
    const CLayout three{1, 8, 3};
    const CLayout rgb{3, 8, 2};
    const CLayout wide{1, 16, 2};
    // A lone tag counts as a short row, although no byte of it is delivered; an end tag does not.
    // A TIFF row cut inside a pixel still decodes its whole components: 1 and 2 after 10, 20, 30
    // give 11 and 22. Half a 16-bit component passes through unchanged.
    const struct {
        const char* what;
        int predictor;
        CLayout layout;
        Bytes input;
        Bytes output;
        int warnings;
    } cases[] = {
        {"whole rows", 12, three, Of({0, 1, 2, 3, 2, 1, 1, 1}), Of({1, 2, 3, 2, 3, 4}), 0},
        {"a short last row", 12, three, Of({0, 1, 2, 3, 2, 1, 1}), Of({1, 2, 3, 2, 3}), 1},
        {"a tag alone", 12, three, Of({0, 1, 2, 3, 1}), Of({1, 2, 3}), 1},
        {"an end tag", 12, three, Of({0, 1, 2, 3, 128}), Of({1, 2, 3}), 0},
        {"TIFF whole rows", 2, rgb, Of({10, 20, 30, 1, 2, 3}), Of({10, 20, 30, 11, 22, 33}), 0},
        {"TIFF inside a pixel", 2, rgb, Of({10, 20, 30, 1, 2}), Of({10, 20, 30, 11, 22}), 1},
        {"TIFF after a pixel", 2, rgb, Of({10, 20, 30, 1, 2, 3, 5, 5, 5}), Of({10, 20, 30, 11, 22, 33, 5, 5, 5}), 1},
        {"TIFF inside a 16-bit component", 2, wide, Of({1, 0, 0}), Of({1, 0, 0}), 1},
    };
    for (const auto& c : cases) {
        for (const int answer : {0, 1}) {
            for (const int chunk : {1, 5}) {
                SCOPED_TRACE(std::string(c.what) + " answer " + std::to_string(answer) + " chunk " +
                             std::to_string(chunk));
                Tsl::CPtr<QuillonTest::CRecordingCallback> callback = Tsl::MakeObject<QuillonTest::CRecordingCallback>();
                // With 0 the host accepts the warning and the data simply ends; with 1 the same
                // warning becomes an error. The bytes and the number of warnings must be the same
                // either way.
                callback->warningAnswer = answer;
                Image::CReadImageStreamPtr stage = MakeSource(c.input, 1);
                Quillon::WrapWithPredictor({c.predictor, c.layout.colors, c.layout.bits, c.layout.columns}, stage,
                                           callback.Get());
                const CReadOutcome outcome = ReadUntilError(*stage, chunk);
                EXPECT_EQ(outcome.bytes, c.output);
                EXPECT_EQ(callback->warnings,
                          std::vector<std::string>(static_cast<std::size_t>(c.warnings), "MSG_QUILLON_SHORT_PREDICTOR_ROW"));
                EXPECT_EQ(outcome.error, answer != 0 && c.warnings != 0 ? "ERR_QUILLON_BAD_STREAM" : "");
            }
        }
    }
}

TEST(PdfPredictor, SubLooksThreeBytesBackForThreeColours)
{
    auto stage = Wrap(Of({1, 10, 20, 30, 1, 2, 3}), INT_MAX, 11, {3, 8, 2});
    EXPECT_EQ(ReadAll(*stage), Of({10, 20, 30, 11, 22, 33}));
}

TEST(DiffPredictor, ContinuesRowsAcrossReads)
{
    Bytes input = Of({10, 20, 30, 1, 2, 3, 5, 5, 5, 1, 1, 1});
    Bytes expected = Of({10, 20, 30, 11, 22, 33, 5, 5, 5, 6, 6, 6});
    // Reads of 1 and 4 bytes end inside a pixel, so the stage must remember the pixel to the left
    // between calls. A new row starts afresh: 5, 5, 5 is not added to 11, 22, 33.
    for (int chunk : {1, 3, 4, 12}) {
        auto stage = Wrap(input, chunk, 2, {3, 8, 2});
        EXPECT_EQ(ReadAll(*stage, chunk), expected) << chunk;
    }
    // A last 16-bit component cut in half keeps its first byte.
    auto stage = Wrap(Of({1, 0, 0, 1, 7}), 1, 2, {1, 16, 3});
    // 0x0100 and the difference 0x0001 give 0x0101. The byte 7 is half of the third component and
    // is delivered undecoded.
    EXPECT_EQ(ReadAll(*stage), Of({1, 0, 1, 1, 7}));
}

TEST(WrapWithPredictor, ChoosesTheStage)
{
    Image::CReadImageStreamPtr source = MakeSource(Of({0, 1}));
    Image::CReadImageStreamPtr stream = source;
    Quillon::WrapWithPredictor({}, stream);
    EXPECT_EQ(stream.Get(), source.Get());
    // Predictor 1 means no prediction, so the other parameters do not matter and no stage is
    // added.
    Quillon::WrapWithPredictor({1, 3, 16, 1000}, stream);
    EXPECT_EQ(stream.Get(), source.Get());
    Quillon::WrapWithPredictor({2, 1, 8, 2}, stream);
    EXPECT_NE(dynamic_cast<Quillon::CDiffPredictor*>(stream.Get()), nullptr);
    EXPECT_EQ(stream->Name(), Tsl::CUnicodeString(u"test source"));
    // Goes back to the bare source; otherwise the PNG stage would be put on top of the TIFF one.
    stream = source;
    Quillon::WrapWithPredictor({13, 1, 8, 2}, stream);
    EXPECT_NE(dynamic_cast<Quillon::CPdfPredictor*>(stream.Get()), nullptr);
    EXPECT_EQ(stream->Name(), Tsl::CUnicodeString(u"test source"));
}

TEST(WrapWithPredictor, ParametersFromTheFileThatCannotWork)
{
    // The rows cover, in turn, unknown predictors, color counts, component widths and column
    // counts. The last two are too long as a whole: 32 colors of 16 bits in 1 << 22 columns make
    // 2^31 bits, one more than a 32-bit int holds.
    const Quillon::TPredictorParams bad[] = {
        {0, 1, 8, 1},  {3, 1, 8, 1},   {9, 1, 8, 1},  {16, 1, 8, 1},          {-12, 1, 8, 1},
        {12, 0, 8, 1}, {12, 33, 8, 1}, {2, -1, 8, 1}, {12, 1, 3, 1},          {2, 1, 32, 1},
        {12, 1, 0, 1}, {12, 1, 8, 0},  {2, 1, 8, -5}, {12, 4, 16, 1LL << 40}, {12, 32, 16, 1 << 22},
    };
    for (const auto& params : bad) {
        Image::CReadImageStreamPtr stream = MakeSource({});
        EXPECT_EQ(ErrorOf([&] { Quillon::WrapWithPredictor(params, stream); }), InvalidFile)
            << params.predictor << " " << params.colors << " " << params.bitsPerComponent << " " << params.columns;
    }
}

// Rows as long as a file may declare them cost memory only for the bytes
// that arrive.
TEST(WrapWithPredictor, LongRowsOfLittleData)
{
    for (int predictor : {2, 12}) {
        // A row would be 134 217 720 bytes long, but just 5 bytes arrive. The TIFF stage delivers
        // all 5; the PNG stage takes the first as the tag 0 and delivers 4.
        auto stage = Wrap(Of({0, 1, 2, 3, 4}), INT_MAX, predictor, {4, 16, (1 << 24) - 1});
        EXPECT_EQ(ReadAll(*stage).size(), predictor == 2 ? 5u : 4u) << predictor;
    }
}

} // namespace
