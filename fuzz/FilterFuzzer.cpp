// Fuzz target of the decoding stages: the first byte chooses the stage (and
// the predictor over a Flate or LZW stage), the second how many bytes each
// Read asks for; the rest is the encoded data. Every stage must end with the
// bytes it could decode and at most a file or codec error.
#include "BytesReadStream.h"
#include "Streams/Ascii85Decoder.h"
#include "Streams/AsciiHexDecoder.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Streams/RunLengthDecoder.h"
#include "Image/ImageErrors.h"
#include "Base/QuillonMessages.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace {

using namespace Quillon;

constexpr Quillon::TPredictorParams Predictors[] = {
    {1, 1, 8, 1}, {12, 3, 8, 7}, {15, 1, 1, 9}, {11, 4, 16, 3},
    {2, 3, 8, 5}, {2, 1, 4, 7},  {2, 2, 16, 3}, {10, 1, 2, 1},
};
constexpr int PredictorCount = static_cast<int>(sizeof Predictors / sizeof Predictors[0]);
constexpr int MaxReadSize = 70000;
constexpr std::size_t MaxOutput = 64 << 20;

Image::CReadImageStreamPtr MakeStage(std::uint8_t selector, Image::CReadImageStream* source)
{
    switch (selector % 6) {
    case 0:
        return Image::CReadImageStreamPtr(new CAsciiHexDecoder(source));
    case 1:
        return Image::CReadImageStreamPtr(new CAscii85Decoder(source));
    case 2:
        return Image::CReadImageStreamPtr(new CRunLengthDecoder(source));
    default:
        break;
    }
    Tsl::CPtr<CCodecDecoderCreator> creator;
    if (selector % 6 == 3)
        creator = new CZipDecoderCreator();
    else
        creator = new CLzwDecoderCreator();
    TCodecDecodeParams values;
    values.predictor = Predictors[(selector / 6) % PredictorCount];
    values.earlyChange = selector % 6 == 5 ? 0 : 1;
    creator->SetDecodeValues(values);
    return creator->CreateStream(source);
}

bool IsExpected(const Tsl::CCheckException& e)
{
    const Tsl::CError& error = e.GetError();
    return error == ERR_QUILLON_INVALID_FILE || error == Image::ERR_IMAGE_ZIP_CODEC_ERROR ||
           error == Image::ERR_IMAGE_LZW_CODEC_ERROR;
}

void DecodeAll(Image::CReadImageStream& stage, int readSize)
{
    std::vector<std::uint8_t> buffer(static_cast<std::size_t>(readSize));
    std::size_t total = 0;
    try {
        while (int got = stage.Read(buffer.data(), readSize)) {
            if (got < 0 || got > readSize)
                __builtin_trap();
            total += static_cast<std::size_t>(got);
            if (total > MaxOutput)
                return;
        }
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        if (!IsExpected(*e))
            __builtin_trap();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size < 2)
        return 0;
    const std::uint8_t selector = data[0];
    const int readSize = data[1] < 128 ? 1 + data[1] % 16 : 1 + data[1] * (MaxReadSize / 256);
    const std::string_view bytes(reinterpret_cast<const char*>(data + 2), size - 2);
    try {
        Image::CReadImageStreamPtr stage = MakeStage(selector, new QuillonTest::CBytesReadStream(bytes));
        DecodeAll(*stage, readSize);
        stage->Reset();
        DecodeAll(*stage, MaxReadSize);
    } catch (Tsl::CException* e) {
        // Choosing a predictor the parameters do not allow is the only other
        // error; nothing may raise an internal one.
        Tsl::CExceptionHolder holder(e);
        auto* check = dynamic_cast<Tsl::CCheckException*>(e);
        if (!check || !IsExpected(*check))
            __builtin_trap();
    }
    return 0;
}
