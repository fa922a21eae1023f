// The lexer's window on its read stream.
#include "Syntax/PdfStreamBuffer.h"

#include <algorithm>
#include <cstring>

namespace Quillon {

// Keeps the unread stream bytes contiguous between m_pos and m_limit. When they run short, Fill
// slides them to the front of the ring and reads behind them. AdvanceSlow uses it to step past the
// last byte, Widen to look further ahead, in a larger ring if needed. Either way, pointers taken
// earlier from Begin or Limit become stale.
CPdfStreamBuffer::CPdfStreamBuffer(Image::CReadImageStream* stream, int ringSize)
    : m_stream(stream), m_ringSize(ringSize)
{
    if (stream == nullptr || ringSize < MinRingSize || ringSize > MaxRingSize)
        TSL_INTERNAL_ERROR();
    m_ring.reset(new std::uint8_t[static_cast<std::size_t>(ringSize)]);
    m_pos = m_ring.get();
    m_limit = m_ring.get();
    if (Fill() <= 0)
        m_end = true;
}

CPdfStreamBuffer::~CPdfStreamBuffer() = default;

int CPdfStreamBuffer::Fill()
{
    if (m_exhausted)
        return 0;
    std::uint8_t* ring = m_ring.get();
    const std::size_t kept = static_cast<std::size_t>(m_limit - m_pos);
    if (m_pos != ring && kept != 0)
        std::memmove(ring, m_pos, kept);
    m_pos = ring;
    m_limit = ring + kept;
    const int wanted = m_ringSize - static_cast<int>(kept);
    if (wanted <= 0)
        return 0;
    const int got = m_stream->Read(ring + kept, wanted);
    if (got > wanted)
        TSL_INTERNAL_ERROR();
    // A short read counts as the end of the stream: Read is not called again.
    if (got < wanted)
        m_exhausted = true;
    if (got <= 0)
        return 0;
    m_limit += got;
    return got;
}

bool CPdfStreamBuffer::Widen(std::int64_t offset)
{
    if (offset < 0 || offset >= MaxReach)
        return false;
    // With a full ring of 16 and offset 40, the ring grows to 32, then 64, refilling each time.
    while (offset >= m_limit - m_pos) {
        if (m_exhausted)
            return false;
        const std::size_t kept = static_cast<std::size_t>(m_limit - m_pos);
        if (kept >= static_cast<std::size_t>(m_ringSize)) {
            // The window is full: a larger ring takes the unread bytes over.
            const int size = static_cast<int>(std::min<std::int64_t>(MaxReach, std::int64_t{m_ringSize} * 2));
            std::unique_ptr<std::uint8_t[]> ring(new std::uint8_t[static_cast<std::size_t>(size)]);
            // Copy before m_ring is replaced, since m_pos points into the old ring.
            std::memcpy(ring.get(), m_pos, kept);
            m_ring = std::move(ring);
            m_pos = m_ring.get();
            m_limit = m_pos + kept;
            m_ringSize = size;
        }
        if (Fill() <= 0)
            return offset < m_limit - m_pos;
    }
    return true;
}

bool CPdfStreamBuffer::AdvanceSlow()
{
    if (m_end)
        return false;
    ++m_consumed;
    // The current byte survives the refill at the front, so the increment below reaches the first
    // new byte.
    if (m_pos + 1 >= m_limit && Fill() <= 0) {
        m_end = true;
        return false;
    }
    ++m_pos;
    return true;
}

} // namespace Quillon
