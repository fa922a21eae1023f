#include "CommonStreams.h"

#include "Streams/PartOfFile.h"
#include "Objects/PdfObjectStream.h"

#include <algorithm>
#include <cstring>

namespace Quillon {

// ---- CFileReadStream

CFileReadStream::CFileReadStream(Tsl::CBaseFile& file, std::int64_t start, std::int64_t length, int readAhead,
                                 std::int64_t fileLength)
    : m_file(file), m_start(start), m_length(0), m_readAhead(readAhead)
{
    TSL_CHECK_INTERNAL(start >= 0 && length >= 0 && readAhead >= 1 && readAhead <= ReadAheadSize);
    std::int64_t available = (fileLength == AskFileLength ? file.GetLength() : fileLength) - start;
    TSL_CHECK_INTERNAL(available >= 0);
    m_length = std::min(length, available);
    Rewind();
}

void CFileReadStream::Reset()
{
    Rewind();
}

void CFileReadStream::Rewind()
{
    m_position = 0;
    m_bufferIndex = m_bufferCount = 0;
    std::vector<BYTE>().swap(m_buffer);
    m_file.Seek(m_start, Tsl::SEEK_FROM_START);
}

void CFileReadStream::Refill()
{
    auto want = static_cast<int>(std::min<std::int64_t>(m_readAhead, m_length - m_position));
    m_bufferIndex = m_bufferCount = 0;
    if (want <= 0)
        return;
    if (m_buffer.size() < static_cast<std::size_t>(want)) {
        std::size_t grown = std::max<std::size_t>(static_cast<std::size_t>(want), m_buffer.size() * 3 / 2);
        m_buffer.resize(std::min<std::size_t>(grown, static_cast<std::size_t>(m_readAhead)));
    }
    m_bufferCount = static_cast<int>(m_file.Read(m_buffer.data(), want));
}

bool CFileReadStream::IsBuffered(int count) const noexcept
{
    return std::min<std::int64_t>(count, m_length - m_position) <= m_bufferCount - m_bufferIndex;
}

int CFileReadStream::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    auto n = static_cast<int>(std::min<std::int64_t>(count, m_length - m_position));
    if (n <= 0)
        return 0;
    TSL_CHECK_INTERNAL(buffer != nullptr);
    auto* out = static_cast<BYTE*>(buffer);
    int buffered = std::min(m_bufferCount - m_bufferIndex, n);
    if (buffered > 0) {
        std::memcpy(out, m_buffer.data() + m_bufferIndex, static_cast<std::size_t>(buffered));
        m_bufferIndex += buffered;
        m_position += buffered;
        if (buffered == n)
            return n;
    }
    // One read of the file for the rest: straight into the caller's buffer
    // when it takes a whole read-ahead, else into the read-ahead buffer.
    const int rest = n - buffered;
    if (rest >= m_readAhead) {
        m_bufferIndex = m_bufferCount = 0;
        auto delivered = static_cast<int>(m_file.Read(out + buffered, rest));
        m_position += delivered;
        return buffered + delivered;
    }
    Refill();
    const int taken = std::min(rest, m_bufferCount);
    std::memcpy(out + buffered, m_buffer.data(), static_cast<std::size_t>(taken));
    m_bufferIndex = taken;
    m_position += taken;
    return buffered + taken;
}

int CFileReadStream::Skip(int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    auto n = static_cast<int>(std::min<std::int64_t>(count, m_length - m_position));
    if (n <= 0)
        return 0;
    m_position += n;
    int buffered = m_bufferCount - m_bufferIndex;
    if (n > buffered) {
        m_file.Seek(n - buffered, Tsl::SEEK_FROM_CURRENT);
        m_bufferIndex = m_bufferCount = 0;
    } else {
        m_bufferIndex += n;
    }
    return n;
}

Tsl::CUnicodeString CFileReadStream::Name() const
{
    return m_file.GetFileName();
}

// ---- CSafeFileReadStream

CSafeFileReadStream::CSafeFileReadStream(Tsl::CBaseFile& file, std::int64_t start, std::int64_t length, int readAhead,
                                         std::int64_t fileLength)
    : CFileReadStream(file, start, length, readAhead, fileLength)
{
}

int CSafeFileReadStream::Read(void* buffer, int count)
{
    if (!IsBuffered(count))
        GetFile().Seek(GetFilePosition(), Tsl::SEEK_FROM_START);
    return CFileReadStream::Read(buffer, count);
}

int CSafeFileReadStream::Skip(int count)
{
    if (!IsBuffered(count))
        GetFile().Seek(GetFilePosition(), Tsl::SEEK_FROM_START);
    return CFileReadStream::Skip(count);
}

// ---- CPartOfFileReadStream

// Every read goes through the window, which keeps to its own bytes: the
// file's length is not needed and not asked.
CPartOfFileReadStream::CPartOfFileReadStream(CPartOfFile& part)
    : CFileReadStream(*part.GetFile(), part.GetStart(), part.GetLength(), ReadAheadSize,
                      part.GetStart() + part.GetLength()),
      m_part(part)
{
    m_part.SetPosition(0);
}

void CPartOfFileReadStream::Reset()
{
    m_part.SetPosition(0);
}

int CPartOfFileReadStream::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    return m_part.Read(buffer, count);
}

int CPartOfFileReadStream::Skip(int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    const std::int64_t left = std::max<std::int64_t>(m_part.GetLength() - m_part.GetPosition(), 0);
    const int skipped = static_cast<int>(std::min<std::int64_t>(count, left));
    m_part.SetPosition(m_part.GetPosition() + skipped);
    return skipped;
}

// ---- CPdfStreamReadStream

int CPdfStreamReadStream::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(buffer != nullptr && count >= 0);
    const int got = m_data.Read(m_position, buffer, count);
    m_position += got;
    return got;
}

int CPdfStreamReadStream::Skip(int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    const std::int64_t position = std::min(m_position + count, std::max<std::int64_t>(m_data.GetLength(), 0));
    const std::int64_t skipped = position - m_position;
    TSL_CHECK_INTERNAL(skipped >= 0);
    m_position = position;
    return static_cast<int>(skipped);
}

Tsl::CUnicodeString CPdfStreamReadStream::Name() const
{
    return u"IPdfObjectStream";
}

// ---- CStringReadStream

int CHeldBytesReadStream::Read(void* buffer, int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    const std::size_t n = std::min(static_cast<std::size_t>(count), m_length - m_position);
    if (n == 0)
        return 0;
    TSL_CHECK_INTERNAL(buffer != nullptr);
    std::memcpy(buffer, m_bytes + m_position, n);
    m_position += n;
    return static_cast<int>(n);
}

int CHeldBytesReadStream::Skip(int count)
{
    TSL_CHECK_INTERNAL(count >= 0);
    const std::size_t n = std::min(static_cast<std::size_t>(count), m_length - m_position);
    m_position += n;
    return static_cast<int>(n);
}

Tsl::CUnicodeString CHeldBytesReadStream::Name() const
{
    return m_name;
}

CStringReadStream::CStringReadStream(Tsl::CString text)
    : CHeldBytesReadStream(nullptr, 0, u"CStringReadStream"), m_text(std::move(text))
{
    SetBytes(reinterpret_cast<const BYTE*>(m_text.GetBytes()), m_text.GetLength());
}

} // namespace Quillon
