// The Flate encoding stage (zlib format, the default compression level).
//
// Setting up a compressor allocates and clears a few hundred kilobytes of
// tables, more than a short stream costs to compress: a thread keeps the
// compressors of its ended encoders (a few), and a new encoder on that thread
// takes one of them, reset to the state a new one starts in. Every
// compressor is made with the same parameters, so the output is the same
// bytes either way.
#pragma once

#include "CodecStage.h"

#include <memory>
#include <zlib.h>

namespace Image {

class CZipEncoder final : public CCodecStage {
public:
    explicit CZipEncoder(CReadImageStream* source);

    void Reset() override;
    int Read(void* buffer, int count) override;

    // The compressor with its input block, kept by a thread between encoders.
    struct TCompressor;

private:
    ~CZipEncoder() override;

    std::unique_ptr<TCompressor> m_compressor;
    bool m_sourceEnded = false;
    bool m_finished = false;
};

} // namespace Image
