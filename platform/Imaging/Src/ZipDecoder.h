// The Flate decoding stage (zlib format).
#pragma once

#include "CodecStage.h"
#include "Image/StreamsToolkit.h"

#include <memory>
#include <zlib.h>

namespace Image {

class CZipDecoder final : public CCodecStage {
public:
    // The listener, which may be null, hears of data that ends early.
    CZipDecoder(CReadImageStream* source, IZipEndListener* listener);

    void Reset() override;
    int Read(void* buffer, int count) override;

private:
    ~CZipDecoder() override;
    // The zlib format (MAX_WBITS) or bare deflate data (-MAX_WBITS).
    void StartFormat(int windowBits);
    // Reads the first bytes and chooses the format.
    void Start();
    [[noreturn]] void RaiseDamage() const;

    Tsl::CPtr<IZipEndListener> m_listener;
    std::unique_ptr<unsigned char[]> m_input;
    z_stream m_zip{};
    // The first two bytes, read before the rest to tell the format.
    unsigned char m_head[2] = {};
    bool m_started = false;
    bool m_sourceEnded = false;
    // Some byte of data came from the source.
    bool m_anyInput = false;
    bool m_finished = false;
    // Set when the data proved damaged after some bytes were delivered; the
    // next Read raises the error.
    bool m_damaged = false;
    Tsl::CUnicodeString m_damage;
};

} // namespace Image
