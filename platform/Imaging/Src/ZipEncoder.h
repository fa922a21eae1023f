// The Flate encoding stage (zlib format, the default compression level).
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

private:
    ~CZipEncoder() override;

    std::unique_ptr<unsigned char[]> m_input;
    z_stream m_zip{};
    bool m_sourceEnded = false;
    bool m_finished = false;
};

} // namespace Image
