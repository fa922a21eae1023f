/*
 * Creates the Zip and LZW codec stages, each put on top of a source stream and returned through
 * the caller's stream pointer.
 */
#include "StreamsToolkit.h"

#include "LzwDecoder.h"
#include "ZipDecoder.h"
#include "ZipEncoder.h"

namespace Image {

IStreamsToolkit::~IStreamsToolkit() = default;
IZipEndListener::~IZipEndListener() = default;

void CStreamsToolkit::CreateZipEncoder(CReadImageStreamPtr& stream, CReadImageStream* source)
{
    stream = new CZipEncoder(source);
}

void CStreamsToolkit::CreateZipDecoder(CReadImageStreamPtr& stream, CReadImageStream* source)
{
    // Without a listener, data that ends early just ends the stream, with no notice.
    stream = new CZipDecoder(source, nullptr);
}

void CStreamsToolkit::CreateZipDecoder(CReadImageStreamPtr& stream, CReadImageStream* source,
                                       IZipEndListener* listener)
{
    stream = new CZipDecoder(source, listener);
}

void CStreamsToolkit::CreateLzwDecoder(CReadImageStreamPtr& stream, CReadImageStream* source, ILzwParams* params)
{
    TSL_CHECK_INTERNAL(params != nullptr);
    // The setting is copied out here, so later changes to `params` do not reach this decoder.
    stream = new CLzwDecoder(source, params->GetEarlyChange());
}

} // namespace Image
