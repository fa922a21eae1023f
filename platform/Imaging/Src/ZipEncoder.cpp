#include "ZipEncoder.h"

#include "Image/StreamsToolkit.h"
#include "Tsl/Exception.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Image {

struct CZipEncoder::TCompressor {
    // Held where it was set up: zlib's state points back at it.
    z_stream zip{};
    std::unique_ptr<unsigned char[]> input{new unsigned char[CodecInputBlockSize]};

    TCompressor() = default;
    TCompressor(const TCompressor&) = delete;
    TCompressor& operator=(const TCompressor&) = delete;
    ~TCompressor() { deflateEnd(&zip); }
};

namespace {

// Compressors a thread keeps for its next encoders: enough for the few a
// writer has open at once.
constexpr std::size_t KeptCompressors = 2;

thread_local std::int64_t t_setUps = 0;
// False once the thread's store has gone (an encoder that ends after it, at
// the thread's end, frees its compressor).
thread_local bool t_storeLive = false;

class CCompressorStore {
public:
    CCompressorStore() { t_storeLive = true; }
    ~CCompressorStore() { t_storeLive = false; }
    CCompressorStore(const CCompressorStore&) = delete;
    CCompressorStore& operator=(const CCompressorStore&) = delete;

    std::unique_ptr<CZipEncoder::TCompressor> Take()
    {
        if (m_kept.empty())
            return nullptr;
        std::unique_ptr<CZipEncoder::TCompressor> compressor = std::move(m_kept.back());
        m_kept.pop_back();
        return compressor;
    }

    void Keep(std::unique_ptr<CZipEncoder::TCompressor> compressor) noexcept
    {
        if (m_kept.size() >= KeptCompressors)
            return;
        try {
            m_kept.push_back(std::move(compressor));
        } catch (...) {
            // Freed instead.
        }
    }

private:
    std::vector<std::unique_ptr<CZipEncoder::TCompressor>> m_kept;
};

CCompressorStore& GetStore()
{
    thread_local CCompressorStore store;
    return store;
}

} // namespace

std::int64_t GetZipCompressorSetUps() noexcept
{
    return t_setUps;
}

CZipEncoder::CZipEncoder(CReadImageStream* source) : CCodecStage(source)
{
    m_compressor = GetStore().Take();
    if (m_compressor) {
        if (deflateReset(&m_compressor->zip) == Z_OK)
            return;
        m_compressor.reset();
    }
    auto compressor = std::make_unique<TCompressor>();
    if (deflateInit(&compressor->zip, Z_DEFAULT_COMPRESSION) != Z_OK)
        Tsl::ThrowMemoryException();
    ++t_setUps;
    m_compressor = std::move(compressor);
}

CZipEncoder::~CZipEncoder()
{
    if (t_storeLive) {
        // Ready for a reset: the next encoder starts with no input.
        m_compressor->zip.next_in = nullptr;
        m_compressor->zip.avail_in = 0;
        m_compressor->zip.next_out = nullptr;
        m_compressor->zip.avail_out = 0;
        GetStore().Keep(std::move(m_compressor));
    }
}

void CZipEncoder::Reset()
{
    m_source->Reset();
    deflateReset(&m_compressor->zip);
    m_compressor->zip.next_in = nullptr;
    m_compressor->zip.avail_in = 0;
    m_sourceEnded = false;
    m_finished = false;
}

int CZipEncoder::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    if (count == 0 || m_finished)
        return 0;
    TSL_CHECK_INTERNAL(buffer != nullptr);

    z_stream& zip = m_compressor->zip;
    zip.next_out = static_cast<Bytef*>(buffer);
    zip.avail_out = static_cast<uInt>(count);
    while (zip.avail_out > 0) {
        if (zip.avail_in == 0 && !m_sourceEnded) {
            int got = m_source->Read(m_compressor->input.get(), CodecInputBlockSize);
            if (got <= 0)
                m_sourceEnded = true;
            zip.next_in = m_compressor->input.get();
            zip.avail_in = static_cast<uInt>(std::max(got, 0));
        }
        int result = deflate(&zip, m_sourceEnded ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_finished = true;
            break;
        }
        // Z_BUF_ERROR only says that no progress was possible this time.
        if (result != Z_OK && result != Z_BUF_ERROR)
            TSL_INTERNAL_ERROR();
    }
    return count - static_cast<int>(zip.avail_out);
}

} // namespace Image
