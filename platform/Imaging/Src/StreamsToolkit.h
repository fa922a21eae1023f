// The codec object behind "Image.StreamsToolkit". It holds no state.
#pragma once

#include "Image/StreamsToolkit.h"

namespace Image {

// Each method replaces the caller's `stream` with a new stage that reads from `source`. The two
// CreateZipDecoder overloads differ only in the listener, which the shorter one leaves null.
class CStreamsToolkit final : public IStreamsToolkit {
public:
    void CreateZipEncoder(CReadImageStreamPtr& stream, CReadImageStream* source) override;
    void CreateZipDecoder(CReadImageStreamPtr& stream, CReadImageStream* source) override;
    void CreateZipDecoder(CReadImageStreamPtr& stream, CReadImageStream* source, IZipEndListener* listener) override;
    void CreateLzwDecoder(CReadImageStreamPtr& stream, CReadImageStream* source, ILzwParams* params) override;
};

} // namespace Image
