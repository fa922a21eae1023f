// The lexer's window on its read stream.
//
// The window holds at most `ringSize` bytes ahead, the current byte included,
// so the lexer's look-ahead and its memory are bounded whatever the input. The
// bytes are kept contiguous from the current one on: a refill first moves the
// unread bytes to the front, which lets the lexer scan runs of bytes with
// plain pointers and leaves the per-byte step as one comparison.
#pragma once

#include "Image/ReadImageStream.h"
#include "Tsl/Object.h"

#include <cstddef>
#include <cstdint>
#include <memory>

namespace Quillon {

class CPdfStreamBuffer {
public:
    // The window sizes the readers use lie between these.
    static constexpr int MinRingSize = 16;
    static constexpr int MaxRingSize = 1 << 20;

    // Fills the window once; a stream that delivers nothing leaves the buffer
    // at its end at once. A null stream is an internal error.
    CPdfStreamBuffer(Image::CReadImageStream* stream, int ringSize);
    CPdfStreamBuffer(const CPdfStreamBuffer&) = delete;
    CPdfStreamBuffer& operator=(const CPdfStreamBuffer&) = delete;
    ~CPdfStreamBuffer();

    // Whether an advance found no further byte. The current byte then stays on
    // the last byte of the data (there is none for empty data).
    bool IsEnd() const noexcept { return m_end; }
    std::uint8_t Current() const noexcept { return *m_pos; }

    // Moves to the next byte; false (and the end flag) when there is none.
    // Every call adds one to the consumed count, the one that finds the end too.
    bool Advance()
    {
        if (m_pos + 1 < m_limit) {
            ++m_pos;
            ++m_consumed;
            return true;
        }
        return AdvanceSlow();
    }

    // Advances n times; false as soon as one advance fails.
    bool Skip(int n)
    {
        for (; n > 0; --n) {
            if (!Advance())
                return false;
        }
        return true;
    }

    // Whether the byte at `offset` from the current one can be had, reading
    // more once when it is not in the window yet.
    bool IsAvailable(int offset)
    {
        if (offset < m_limit - m_pos)
            return true;
        if (offset >= m_ringSize || m_end)
            return false;
        Fill();
        return offset < m_limit - m_pos;
    }
    // As IsAvailable, but the window widens past its ring size when the byte
    // lies beyond it, up to MaxReach bytes ahead: the look-ahead over inline
    // image data, which the lexer holds whole anyway.
    bool Reach(std::int64_t offset) { return offset < m_limit - m_pos || Widen(offset); }
    static constexpr std::int64_t MaxReach = std::int64_t{1} << 26;
    // The byte at `offset`; one that cannot be brought in is an internal error.
    std::uint8_t Peek(int offset)
    {
        if (!IsAvailable(offset))
            TSL_INTERNAL_ERROR();
        return m_pos[offset];
    }

    // The bytes in the window, from the current one to the last one read.
    // Scanning loops read them in place and then move with Consume.
    const std::uint8_t* Begin() const noexcept { return m_pos; }
    const std::uint8_t* Limit() const noexcept { return m_limit; }
    // Moves the current byte `count` bytes on within the window; the new
    // current byte must be in the window.
    void Consume(std::size_t count) noexcept
    {
        m_pos += count;
        m_consumed += static_cast<std::int64_t>(count);
    }

    // The number of advances made: before the end, the offset of the current
    // byte from the start of the stream.
    std::int64_t GetConsumed() const noexcept { return m_consumed; }
    int GetRingSize() const noexcept { return m_ringSize; }

private:
    bool AdvanceSlow();
    bool Widen(std::int64_t offset);
    // Moves the unread bytes to the front and reads into the free part;
    // returns the number of bytes read.
    int Fill();

    Tsl::CPtr<Image::CReadImageStream> m_stream;
    int m_ringSize;
    std::unique_ptr<std::uint8_t[]> m_ring;
    const std::uint8_t* m_pos;   // the current byte
    const std::uint8_t* m_limit; // one past the last byte read
    bool m_exhausted = false;
    bool m_end = false;
    std::int64_t m_consumed = 0;
};

} // namespace Quillon
