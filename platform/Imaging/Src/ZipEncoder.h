// The Flate encoding stage (zlib format, the default compression level).
#pragma once

#include "Image/ReadImageStream.h"

#include <memory>
#include <zlib.h>

namespace Image {

class CZipEncoder final : public CReadImageStream {
public:
    explicit CZipEncoder(CReadImageStream* source);

    void Reset() override;
    int Read(void* buffer, int count) override;
    int Skip(int count) override;
    Tsl::CUnicodeString Name() const override;

private:
    ~CZipEncoder() override;

    CReadImageStreamPtr m_source;
    std::unique_ptr<unsigned char[]> m_input;
    z_stream m_zip{};
    bool m_sourceEnded = false;
    bool m_finished = false;
};

} // namespace Image
