// Read streams over bytes held in memory, for feeding the lexer in tests,
// benchmarks and fuzz targets: CBytesReadStream keeps a copy of the bytes,
// CBytesViewStream reads bytes that the caller keeps alive.
#pragma once

#include "Image/ReadImageStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace QuillonTest {

template <class Storage> class CMemoryReadStream final : public Image::CReadImageStream {
public:
    explicit CMemoryReadStream(std::string_view bytes) : m_bytes(bytes) {}

    void Reset() override { m_position = 0; }
    int Read(void* buffer, int count) override
    {
        const std::size_t n = Available(count);
        if (n != 0)
            std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return static_cast<int>(n);
    }
    int Skip(int count) override
    {
        const std::size_t n = Available(count);
        m_position += n;
        return static_cast<int>(n);
    }
    Tsl::CUnicodeString Name() const override { return u"CMemoryReadStream"; }

private:
    ~CMemoryReadStream() override = default;
    std::size_t Available(int count) const noexcept
    {
        return std::min<std::size_t>(count < 0 ? 0 : static_cast<std::size_t>(count), m_bytes.size() - m_position);
    }

    Storage m_bytes;
    std::size_t m_position = 0;
};

using CBytesReadStream = CMemoryReadStream<std::string>;
using CBytesViewStream = CMemoryReadStream<std::string_view>;

} // namespace QuillonTest
