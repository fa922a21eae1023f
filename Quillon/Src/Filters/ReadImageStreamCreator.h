// Stream creators: each makes one stage of a decode or encode chain over a
// source stream. The library's own stages are made by the creators registered
// by name below; the Flate encoder creator is built directly by the writers.
// Also the choice of the predictor stage that undoes the prediction of Flate
// and LZW data.
#pragma once

#include "Image/ReadImageStream.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Quillon {

class IReadImageStreamCreator : public virtual Tsl::IObject {
public:
    // A new stage over the source, held by the caller.
    virtual Image::CReadImageStreamPtr CreateStream(Image::CReadImageStream* source) = 0;
};

// The creators of the stages that hold no state of their own.
class CStageCreator : public IReadImageStreamCreator {
public:
    Image::CReadImageStreamPtr CreateStream(Image::CReadImageStream* source) override;

protected:
    using StageFactory = Image::CReadImageStream* (*)(Image::CReadImageStream* source);
    explicit CStageCreator(StageFactory factory) : m_factory(factory) {}

private:
    StageFactory m_factory;
};

// "Quillon.AsciiHexImageStreamCreator"
class CAsciiHexDecoderCreator final : public CStageCreator {
public:
    CAsciiHexDecoderCreator();
};
// "Quillon.Ascii85DecodeImageStreamCreator"
class CAscii85DecoderCreator final : public CStageCreator {
public:
    CAscii85DecoderCreator();
};
// "Quillon.Ascii85EncodeImageStreamCreator"
class CAscii85EncoderCreator final : public CStageCreator {
public:
    CAscii85EncoderCreator();
};
// "Quillon.RunLengthImageStreamCreator"
class CRunLengthDecoderCreator final : public CStageCreator {
public:
    CRunLengthDecoderCreator();
};

inline constexpr const char16_t* AsciiHexDecoderCreatorName = u"Quillon.AsciiHexImageStreamCreator";
inline constexpr const char16_t* Ascii85DecoderCreatorName = u"Quillon.Ascii85DecodeImageStreamCreator";
inline constexpr const char16_t* Ascii85EncoderCreatorName = u"Quillon.Ascii85EncodeImageStreamCreator";
inline constexpr const char16_t* RunLengthDecoderCreatorName = u"Quillon.RunLengthImageStreamCreator";

// The Flate encoder of the imaging library (zlib format). It keeps the source
// of the last stage it made.
class CZipEncoderCreator final : public IReadImageStreamCreator {
public:
    // A null source is an internal error.
    Image::CReadImageStreamPtr CreateStream(Image::CReadImageStream* source) override;

private:
    Image::CReadImageStreamPtr m_source;
};

// The decode parameters that choose a predictor stage, with the defaults that
// stand for absent keys.
struct TPredictorParams {
    std::int64_t predictor = 1;
    std::int64_t colors = 1;
    std::int64_t bitsPerComponent = 8;
    std::int64_t columns = 1;
};

// Puts the predictor stage that the parameters ask for on top of the stream:
// none for Predictor 1, the TIFF stage for 2, the PNG stage for 10 to 15. Any
// other Predictor raises ERR_QUILLON_INVALID_FILE without parameters; Colors
// outside 1..32, BitsPerComponent other than 1, 2, 4, 8 and 16, Columns below 1
// or rows longer than 128 MB raise it with the text of MSG_QUILLON_GENERAL_ERROR.
void WrapWithPredictor(const TPredictorParams& params, Image::CReadImageStreamPtr& stream);

// Registers the creators above by name.
void RegisterStreamCreators(Tsl::CRegistrationType type);

} // namespace Quillon
