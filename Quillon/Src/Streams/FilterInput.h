// Block reads from the stream below a decoding stage. A stage takes its input
// byte by byte or span by span from the block without a call per byte, and
// asks the source for the next block only when this one is used up.
#pragma once

#include "Image/ReadImageStream.h"
#include "Base/PdfTypes.h"

#include <memory>

namespace Quillon {

class CFilterInput {
public:
    // A null source is an internal error.
    CFilterInput(Image::CReadImageStream* source, int blockSize);
    CFilterInput(const CFilterInput&) = delete;
    CFilterInput& operator=(const CFilterInput&) = delete;

    Image::CReadImageStream& GetSource() const { return *m_source; }

    // True when a byte is there, reading the next block when needed; false
    // once the source is exhausted.
    bool HasByte() { return m_next != m_end || Refill(); }
    // The next byte; only after HasByte said true.
    BYTE TakeByte() noexcept { return *m_next++; }
    // The next byte, or -1 when the source is exhausted.
    int NextByte() { return HasByte() ? *m_next++ : -1; }

    // The bytes left in the block, reading the next block when none are: an
    // empty span only once the source is exhausted.
    const BYTE* GetSpan(int& count)
    {
        if (m_next == m_end)
            Refill();
        count = static_cast<int>(m_end - m_next);
        return m_next;
    }
    // Consumes `count` bytes of the span.
    void Advance(int count) noexcept { m_next += count; }

    // Copies up to `count` bytes, across blocks; fewer only at the end.
    int ReadInto(BYTE* out, int count);

    // Drops the block and resets the source.
    void Reset();

private:
    bool Refill();

    Image::CReadImageStreamPtr m_source;
    std::unique_ptr<BYTE[]> m_block;
    int m_blockSize;
    const BYTE* m_next = nullptr;
    const BYTE* m_end = nullptr;
    bool m_exhausted = false;
};

} // namespace Quillon
