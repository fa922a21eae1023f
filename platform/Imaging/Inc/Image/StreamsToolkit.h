// The stream codecs ("Image.StreamsToolkit"): Flate encoding and decoding in
// the zlib format, and LZW decoding.
//
// Each operation makes a new stage over the source, which the stage holds
// counted and reads on demand, never more than the caller's reads ask for.
// Damaged Flate data raises ERR_IMAGE_ZIP_CODEC_ERROR, damaged LZW data
// ERR_IMAGE_LZW_CODEC_ERROR, once every byte decoded before the damage has been
// delivered. Data that ends before its end marker ends the stage's output
// without an error; a Flate stage tells its listener, if it has one. Reset
// restarts the stage, and the source, from the first byte.
#pragma once

#include "Image/Export.h"
#include "Image/LzwParams.h"
#include "Image/ReadImageStream.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Image {

inline constexpr const char16_t* StreamsToolkitClassName = u"Image.StreamsToolkit";

// Hears of Flate data that ends before its end marker and the checksum after
// it: what decoded is delivered all the same. Data of no bytes, or of line
// ends alone, is no such end.
class IMAGE_API IZipEndListener : public virtual Tsl::IObject {
public:
    virtual void DataEndedEarly() = 0;

protected:
    ~IZipEndListener() override;
};

class IMAGE_API IStreamsToolkit : public virtual Tsl::IObject {
public:
    // Compresses the source (zlib format).
    virtual void CreateZipEncoder(CReadImageStreamPtr& stream, CReadImageStream* source) = 0;
    // Decompresses zlib-format data; bare deflate data without the zlib
    // header is read too, and the checksum after the data is not checked.
    virtual void CreateZipDecoder(CReadImageStreamPtr& stream, CReadImageStream* source) = 0;
    // The same, telling the listener (which the stage holds) of data that
    // ends early; a null listener hears nothing.
    virtual void CreateZipDecoder(CReadImageStreamPtr& stream, CReadImageStream* source,
                                  IZipEndListener* listener) = 0;
    // Decodes LZW data (codes of 9 to 12 bits, most significant bit first,
    // clear code 256, end code 257) with the settings given; null settings
    // are an internal error.
    virtual void CreateLzwDecoder(CReadImageStreamPtr& stream, CReadImageStream* source, ILzwParams* params) = 0;

protected:
    ~IStreamsToolkit() override;
};

// The Flate compressors the calling thread has set up. An encoder takes a
// compressor its thread kept from an encoder that ended, reset, where there
// is one: the output is the same bytes.
IMAGE_API std::int64_t GetZipCompressorSetUps() noexcept;

} // namespace Image
