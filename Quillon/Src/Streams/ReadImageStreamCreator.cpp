/*
 * Builds the stages of decode and encode chains over a source stream. Creators without parameters
 * call a factory function fixed at construction. The Flate and LZW decoders share one path: decode
 * values are read, the imaging toolkit makes the codec stage, and a predictor stage goes on top
 * when one is asked for, so data runs from the source through the codec into the predictor.
 * Registration at the end is what makes creators available by name.
 */
#include "ReadImageStreamCreator.h"

#include "Ascii85Decoder.h"
#include "Ascii85Encoder.h"
#include "AsciiHexDecoder.h"
#include "PredictorReader.h"
#include "Base/QuillonMessages.h"
#include "RunLengthDecoder.h"
#include "Typified.LZWFlateDecodeParamDict.h"

namespace Quillon {
namespace {

// The two accepted Predictor values outside the PNG range.
constexpr std::int64_t NoPredictor = 1;
constexpr std::int64_t TiffPredictor = 2;

// Gives every stage class the same function signature, so that CStageCreator can hold a plain
// function pointer instead of being a template itself.
template <class TStage> Image::CReadImageStream* MakeStage(Image::CReadImageStream* source)
{
    return new TStage(source);
}

// Flate data cut short is damage the host hears of, once per stage; what
// decoded is kept.
class CZipEndWarning final : public Image::IZipEndListener {
public:
    explicit CZipEndWarning(IPdfWarningCallback* callback) : m_callback(callback) {}
    void DataEndedEarly() override
    {
        // The flag is set before the report, so even a call made from within the callback reports
        // nothing more.
        if (m_reported)
            return;
        m_reported = true;
        ReportWarning(m_callback.Get(), MSG_QUILLON_DAMAGED_STREAM, ERR_QUILLON_BAD_STREAM);
    }

private:
    Tsl::CPtr<IPdfWarningCallback> m_callback;
    bool m_reported = false;
};

} // namespace

Image::CReadImageStreamPtr CStageCreator::CreateStream(Image::CReadImageStream* source)
{
    return Image::CReadImageStreamPtr(m_factory(source));
}

CAsciiHexDecoderCreator::CAsciiHexDecoderCreator() : CStageCreator(&MakeStage<CAsciiHexDecoder>) {}
CAscii85DecoderCreator::CAscii85DecoderCreator() : CStageCreator(&MakeStage<CAscii85Decoder>) {}
CAscii85EncoderCreator::CAscii85EncoderCreator() : CStageCreator(&MakeStage<CAscii85Encoder>) {}
CRunLengthDecoderCreator::CRunLengthDecoderCreator() : CStageCreator(&MakeStage<CRunLengthDecoder>) {}

Image::CReadImageStreamPtr CZipEncoderCreator::CreateStream(Image::CReadImageStream* source)
{
    TSL_CHECK_INTERNAL(source != nullptr);
    // Replaces the source of the previous call before the new stage exists, so it stays replaced
    // even if making the stage throws.
    m_source = source;
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr stage;
    toolkit->CreateZipEncoder(stage, source);
    return stage;
}

CCodecDecoderCreator::CCodecDecoderCreator() = default;
CCodecDecoderCreator::~CCodecDecoderCreator() = default;

// The values are read once and handed to both steps, so the codec and the predictor are built from
// the same set. The derived class only supplies the codec through CreateCodec.
Image::CReadImageStreamPtr CCodecDecoderCreator::CreateStream(Image::CReadImageStream* source)
{
    TSL_CHECK_INTERNAL(source != nullptr);
    m_source = source;
    const TCodecDecodeParams values = GetDecodeValues();
    auto toolkit = Tsl::CreateObject<Image::IStreamsToolkit>(Image::StreamsToolkitClassName);
    Image::CReadImageStreamPtr stage = CreateCodec(*toolkit, source, values);
    // Prediction was applied before compression, so it is undone on the decoded bytes, above the
    // codec. If the parameters are refused here, the codec stage just made is released with the
    // local pointer.
    WrapWithPredictor(values.predictor, stage, m_callback.Get());
    return stage;
}

Tsl::CPtr<AutoTypified::ILZWFlateDecodeParamDict> CCodecDecoderCreator::GetDecodeParams() const
{
    return m_params;
}

void CCodecDecoderCreator::SetDecodeParams(AutoTypified::ILZWFlateDecodeParamDict* params)
{
    m_params = params;
    // Plain values set earlier are dropped too; otherwise they would come back once the typed
    // parameters are null.
    m_values = TCodecDecodeParams();
}

void CCodecDecoderCreator::SetDecodeValues(const TCodecDecodeParams& values)
{
    // GetDecodeValues prefers typed parameters, so they must go for the plain values to count.
    m_params = nullptr;
    m_values = values;
}

// The dictionary is read again on each call, so changes made to it since the last stage are picked
// up by the next one.
TCodecDecodeParams CCodecDecoderCreator::GetDecodeValues() const
{
    return m_params ? ReadDecodeValues(*m_params) : m_values;
}

// Copies the values without judging them; the predictor's ranges are checked in WrapWithPredictor.
TCodecDecodeParams CCodecDecoderCreator::ReadDecodeValues(AutoTypified::ILZWFlateDecodeParamDict& params)
{
    TCodecDecodeParams values;
    values.predictor.predictor = params.GetPredictor();
    values.predictor.colors = params.GetColors();
    values.predictor.bitsPerComponent = params.GetBitsPerComponent();
    values.predictor.columns = params.GetColumns();
    values.earlyChange = params.GetEarlyChange();
    return values;
}

// Flate uses none of the decode values itself. Each stage gets a listener of its own, because the
// listener reports only once; without a callback none is made.
Image::CReadImageStreamPtr CZipDecoderCreator::CreateCodec(Image::IStreamsToolkit& toolkit,
                                                           Image::CReadImageStream* source, const TCodecDecodeParams&)
{
    Image::CReadImageStreamPtr stage;
    Tsl::CPtr<CZipEndWarning> listener;
    if (IPdfWarningCallback* callback = GetWarningCallback())
        listener = Tsl::MakeObject<CZipEndWarning>(callback);
    toolkit.CreateZipDecoder(stage, source, listener.Get());
    return stage;
}

// Only the early change matters here and travels in a parameter object; the predictor values are
// applied by CreateStream afterwards.
Image::CReadImageStreamPtr CLzwDecoderCreator::CreateCodec(Image::IStreamsToolkit& toolkit,
                                                           Image::CReadImageStream* source,
                                                           const TCodecDecodeParams& values)
{
    auto params = Tsl::CreateObject<Image::ILzwParams>(Image::LzwParamsClassName);
    params->SetEarlyChange(values.earlyChange == 0 ? Image::LzwEarlyChangeOff : Image::LzwEarlyChangeOn);
    Image::CReadImageStreamPtr stage;
    toolkit.CreateLzwDecoder(stage, source, params.Get());
    return stage;
}

// The stream is replaced only after all checks have passed, so refused parameters leave the
// caller's stream as it was. With Predictor 1 the other values are not even looked at.
void WrapWithPredictor(const TPredictorParams& params, Image::CReadImageStreamPtr& stream,
                       IPdfWarningCallback* callback)
{
    const std::int64_t predictor = params.predictor;
    if (predictor == NoPredictor)
        return;
    bool png = predictor >= FirstPngPredictor && predictor <= LastPngPredictor;
    if (!png && predictor != TiffPredictor)
        Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILE);

    CheckFileIsValidWithMessage(params.colors >= 1 && params.colors <= MaxPredictorColors);
    CheckFileIsValidWithMessage(IsValidPredictorBits(params.bitsPerComponent));
    // Columns are limited before the product so that it cannot overflow.
    CheckFileIsValidWithMessage(params.columns >= 1 && params.columns <= MaxPredictorRowLength * 8);
    // Bits are rounded up to whole bytes per row: 1 color of 1 bit in 10 columns is 10 bits, (10 +
    // 7) / 8 = 2 bytes; 3 colors of 8 bits in 1000 columns are 3000 bytes.
    std::int64_t rowBits = params.colors * params.bitsPerComponent * params.columns;
    CheckFileIsValidWithMessage((rowBits + 7) / 8 <= MaxPredictorRowLength);

    // The limits above make these casts to int lossless.
    auto colors = static_cast<int>(params.colors);
    auto bits = static_cast<int>(params.bitsPerComponent);
    auto columns = static_cast<int>(params.columns);
    // The two constructors take the same int values in a different order, which the compiler
    // cannot check: colors, bits, columns for PNG, but columns, colors, bits for TIFF.
    if (png)
        stream = new CPdfPredictor(stream.GetChecked(), static_cast<int>(predictor), colors, bits, columns, callback);
    else
        stream = new CDiffPredictor(stream.GetChecked(), columns, colors, bits, callback);
}

void RegisterStreamCreators(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CAsciiHexDecoderCreator>(AsciiHexDecoderCreatorName, type);
    Tsl::RegisterClass<CAscii85DecoderCreator>(Ascii85DecoderCreatorName, type);
    Tsl::RegisterClass<CAscii85EncoderCreator>(Ascii85EncoderCreatorName, type);
    Tsl::RegisterClass<CRunLengthDecoderCreator>(RunLengthDecoderCreatorName, type);
    Tsl::RegisterClass<CZipDecoderCreator>(ZipDecoderCreatorName, type);
    Tsl::RegisterClass<CLzwDecoderCreator>(LzwDecoderCreatorName, type);
}

} // namespace Quillon
