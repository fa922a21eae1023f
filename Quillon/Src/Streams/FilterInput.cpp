#include "FilterInput.h"

#include <algorithm>
#include <cstring>

namespace Quillon {

CFilterInput::CFilterInput(Image::CReadImageStream* source, int blockSize)
    : m_source(source), m_block(new BYTE[static_cast<std::size_t>(blockSize)]), m_blockSize(blockSize)
{
    TSL_CHECK_INTERNAL(source != nullptr);
    TSL_CHECK_INTERNAL(blockSize > 0);
}

bool CFilterInput::Refill()
{
    if (m_exhausted)
        return false;
    int got = m_source->Read(m_block.get(), m_blockSize);
    if (got <= 0) {
        m_exhausted = true;
        m_next = m_end = nullptr;
        return false;
    }
    m_next = m_block.get();
    m_end = m_next + got;
    return true;
}

int CFilterInput::ReadInto(BYTE* out, int count)
{
    int copied = 0;
    while (copied < count) {
        int available = 0;
        const BYTE* span = GetSpan(available);
        if (available == 0)
            break;
        int n = std::min(available, count - copied);
        std::memcpy(out + copied, span, static_cast<std::size_t>(n));
        Advance(n);
        copied += n;
    }
    return copied;
}

void CFilterInput::Reset()
{
    m_source->Reset();
    m_next = m_end = nullptr;
    m_exhausted = false;
}

} // namespace Quillon
