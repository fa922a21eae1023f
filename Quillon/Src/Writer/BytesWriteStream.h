// Bytes written into memory through the write stream interface.
#pragma once

#include "Image/WriteStream.h"
#include "Base/PdfTypes.h"
#include "Tsl/Exception.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace Quillon {

// Bytes written into memory one token at a time: the bodies of a package.
class CBytesWriteStream final : public Image::IWriteStream {
public:
    // Bytes are laid over what stands from the position on, and the rest is appended: with 10
    // bytes held and the position at 7, a write of 5 replaces 3 and adds 2. A count of zero may
    // come with a null buffer.
    void Write(const void* buffer, std::int64_t count) override
    {
        if (count < 0 || (count && !buffer))
            TSL_INTERNAL_ERROR();
        const auto* bytes = static_cast<const BYTE*>(buffer);
        const auto size = static_cast<std::size_t>(count);
        const std::size_t overwritten = std::min(size, m_bytes.size() - m_position);
        std::copy(bytes, bytes + overwritten, m_bytes.begin() + static_cast<std::ptrdiff_t>(m_position));
        m_bytes.insert(m_bytes.end(), bytes + overwritten, bytes + size);
        m_position += size;
    }
    bool CanSeek() const override { return true; }
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        std::int64_t base = 0;
        if (origin == Image::WriteSeekFromCurrent)
            base = static_cast<std::int64_t>(m_position);
        else if (origin == Image::WriteSeekFromEnd)
            base = static_cast<std::int64_t>(m_bytes.size());
        else if (origin != Image::WriteSeekFromStart)
            TSL_INTERNAL_ERROR();
        const std::int64_t position = base + offset;
        // The end itself is allowed, so that writing can go on there. A position past it is
        // refused, which keeps the subtraction in Write from wrapping below zero.
        if (position < 0 || position > static_cast<std::int64_t>(m_bytes.size()))
            TSL_INTERNAL_ERROR();
        m_position = static_cast<std::size_t>(position);
        return position;
    }
    // The reference is to the live buffer: a later Write or Clear changes what it shows.
    const std::vector<BYTE>& GetBytes() const noexcept { return m_bytes; }
    // Starts again with nothing written, keeping the memory.
    void Clear() noexcept
    {
        m_bytes.clear();
        m_position = 0;
    }

private:
    // Being private, it keeps the object off the stack and from being deleted through this class.
    ~CBytesWriteStream() override = default;

    std::vector<BYTE> m_bytes;
    std::size_t m_position = 0;
};


} // namespace Quillon
