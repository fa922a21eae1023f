#include "ZipEncoder.h"

#include "Tsl/Exception.h"

#include <algorithm>

namespace Image {
CZipEncoder::CZipEncoder(CReadImageStream* source)
    : CCodecStage(source), m_input(new unsigned char[CodecInputBlockSize])
{
    if (deflateInit(&m_zip, Z_DEFAULT_COMPRESSION) != Z_OK)
        Tsl::ThrowMemoryException();
}

CZipEncoder::~CZipEncoder()
{
    deflateEnd(&m_zip);
}

void CZipEncoder::Reset()
{
    m_source->Reset();
    deflateReset(&m_zip);
    m_zip.next_in = nullptr;
    m_zip.avail_in = 0;
    m_sourceEnded = false;
    m_finished = false;
}

int CZipEncoder::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    if (count == 0 || m_finished)
        return 0;
    TSL_CHECK_INTERNAL(buffer != nullptr);

    m_zip.next_out = static_cast<Bytef*>(buffer);
    m_zip.avail_out = static_cast<uInt>(count);
    while (m_zip.avail_out > 0) {
        if (m_zip.avail_in == 0 && !m_sourceEnded) {
            int got = m_source->Read(m_input.get(), CodecInputBlockSize);
            if (got <= 0)
                m_sourceEnded = true;
            m_zip.next_in = m_input.get();
            m_zip.avail_in = static_cast<uInt>(std::max(got, 0));
        }
        int result = deflate(&m_zip, m_sourceEnded ? Z_FINISH : Z_NO_FLUSH);
        if (result == Z_STREAM_END) {
            m_finished = true;
            break;
        }
        // Z_BUF_ERROR only says that no progress was possible this time.
        if (result != Z_OK && result != Z_BUF_ERROR)
            TSL_INTERNAL_ERROR();
    }
    return count - static_cast<int>(m_zip.avail_out);
}

} // namespace Image
