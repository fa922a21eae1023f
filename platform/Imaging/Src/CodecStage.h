// The common part of the codec stages: the counted source, Skip through Read
// and the source's name.
#pragma once

#include "Image/ReadImageStream.h"

namespace Image {

// Bytes asked of the source at a time.
inline constexpr int CodecInputBlockSize = 65536;

class CCodecStage : public CReadImageStream {
public:
    int Skip(int count) override { return SkipByReading(*this, count); }
    Tsl::CUnicodeString Name() const override { return m_source->Name(); }

protected:
    // A null source is an internal error.
    explicit CCodecStage(CReadImageStream* source) : m_source(source) { TSL_CHECK_INTERNAL(source != nullptr); }

    CReadImageStreamPtr m_source;
};

} // namespace Image
