// Stream creators: each makes one stage of a decode or encode chain over a
// source stream. The decoders, the library's own and the Flate and LZW codecs
// of the imaging library, and the ASCII85 encoder are made by creators
// registered by name; the Flate encoder creator is built directly by the
// writers. Also the choice of the predictor stage that undoes the prediction
// of Flate and LZW data.
#pragma once

#include "Image/ReadImageStream.h"
#include "Image/StreamsToolkit.h"
#include "Quillon/PdfWarningCallback.h"
#include "Tsl/Object.h"
#include "Tsl/Registry.h"

#include <cstdint>

namespace Quillon {

namespace AutoTypified {
class ILZWFlateDecodeParamDict;
}

class IReadImageStreamCreator : public virtual Tsl::IObject {
public:
    // A new stage over the source, held by the caller.
    virtual Image::CReadImageStreamPtr CreateStream(Image::CReadImageStream* source) = 0;
};

// A creator of a Flate or LZW stage, which takes its predictor (and LZW's
// early change) from the typed decode parameters it keeps.
class IPdfStreamCreator : public IReadImageStreamCreator {
public:
    // The kept decode parameters; null when none.
    virtual Tsl::CPtr<AutoTypified::ILZWFlateDecodeParamDict> GetDecodeParams() const = 0;
    // Keeps the parameters (counted, or none for null), releasing the
    // previous ones; the stages made after it follow them.
    virtual void SetDecodeParams(AutoTypified::ILZWFlateDecodeParamDict* params) = 0;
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

// The decode parameters that choose a predictor stage, with the defaults that
// stand for absent keys.
struct TPredictorParams {
    std::int64_t predictor = 1;
    std::int64_t colors = 1;
    std::int64_t bitsPerComponent = 8;
    std::int64_t columns = 1;
};

// The values of /DecodeParms that the Flate and LZW stages use.
struct TCodecDecodeParams {
    TPredictorParams predictor;
    // LZW only: 0 widens the codes as late as possible, any other value one
    // code early.
    std::int64_t earlyChange = 1;
};

// The Flate and LZW decoders of the imaging library with the predictor stage
// their parameters ask for. Each keeps the source of the last stage it made.
// The parameters come from the typed decode-parameter dictionary that is
// kept, read when a stage is made, or, for streams of no document, as plain
// values.
class CCodecDecoderCreator : public IPdfStreamCreator {
public:
    // A null source is an internal error.
    Image::CReadImageStreamPtr CreateStream(Image::CReadImageStream* source) override;
    Tsl::CPtr<AutoTypified::ILZWFlateDecodeParamDict> GetDecodeParams() const override;
    void SetDecodeParams(AutoTypified::ILZWFlateDecodeParamDict* params) override;

    // Plain values in place of typed parameters, which are released.
    void SetDecodeValues(const TCodecDecodeParams& values);
    // The values the next stage is made with.
    TCodecDecodeParams GetDecodeValues() const;
    // The values of typed parameters, with the defaults of absent keys.
    static TCodecDecodeParams ReadDecodeValues(AutoTypified::ILZWFlateDecodeParamDict& params);
    // Where the predictor stage reports data that is only short, and the
    // Flate stage data that ends early (null for nowhere).
    void SetWarningCallback(IPdfWarningCallback* callback) { m_callback = callback; }

protected:
    CCodecDecoderCreator();
    ~CCodecDecoderCreator() override;
    // The codec stage over the source, with the values of the parameters.
    virtual Image::CReadImageStreamPtr CreateCodec(Image::IStreamsToolkit& toolkit, Image::CReadImageStream* source,
                                                   const TCodecDecodeParams& values) = 0;
    IPdfWarningCallback* GetWarningCallback() const noexcept { return m_callback.Get(); }

private:
    Image::CReadImageStreamPtr m_source;
    Tsl::CPtr<AutoTypified::ILZWFlateDecodeParamDict> m_params;
    TCodecDecodeParams m_values;
    Tsl::CPtr<IPdfWarningCallback> m_callback;
};

// "Quillon.ZipPdfStreamCreator"
class CZipDecoderCreator final : public CCodecDecoderCreator {
protected:
    Image::CReadImageStreamPtr CreateCodec(Image::IStreamsToolkit& toolkit, Image::CReadImageStream* source,
                                           const TCodecDecodeParams& values) override;
};

// "Quillon.LzwPdfStreamCreator"
class CLzwDecoderCreator final : public CCodecDecoderCreator {
protected:
    Image::CReadImageStreamPtr CreateCodec(Image::IStreamsToolkit& toolkit, Image::CReadImageStream* source,
                                           const TCodecDecodeParams& values) override;
};

inline constexpr const char16_t* ZipDecoderCreatorName = u"Quillon.ZipPdfStreamCreator";
inline constexpr const char16_t* LzwDecoderCreatorName = u"Quillon.LzwPdfStreamCreator";

// The Flate encoder of the imaging library (zlib format). It keeps the source
// of the last stage it made.
class CZipEncoderCreator final : public IReadImageStreamCreator {
public:
    // A null source is an internal error.
    Image::CReadImageStreamPtr CreateStream(Image::CReadImageStream* source) override;

private:
    Image::CReadImageStreamPtr m_source;
};

// Puts the predictor stage that the parameters ask for on top of the stream:
// none for Predictor 1, the TIFF stage for 2, the PNG stage for 10 to 15. Any
// other Predictor raises ERR_QUILLON_INVALID_FILE without parameters; Colors
// outside 1..32, BitsPerComponent other than 1, 2, 4, 8 and 16, Columns below 1
// or rows longer than 128 MB raise it with the text of MSG_QUILLON_GENERAL_ERROR.
// The PNG stage reports rows cut short by the end of the data to the callback
// (null for none).
void WrapWithPredictor(const TPredictorParams& params, Image::CReadImageStreamPtr& stream,
                       IPdfWarningCallback* callback = nullptr);

// Registers the creators above by name.
void RegisterStreamCreators(Tsl::CRegistrationType type);

} // namespace Quillon
