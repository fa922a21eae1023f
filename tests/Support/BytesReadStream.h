// A read stream over bytes held in memory, for feeding the lexer in tests,
// benchmarks and fuzz targets.
#pragma once

#include "Image/ReadImageStream.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>

namespace QuillonTest {

class CBytesReadStream final : public Image::CReadImageStream {
public:
    explicit CBytesReadStream(std::string_view bytes) : m_bytes(bytes) {}

    void Reset() override { m_position = 0; }
    int Read(void* buffer, int count) override
    {
        const std::size_t n =
            std::min<std::size_t>(count < 0 ? 0 : static_cast<std::size_t>(count), m_bytes.size() - m_position);
        if (n != 0)
            std::memcpy(buffer, m_bytes.data() + m_position, n);
        m_position += n;
        return static_cast<int>(n);
    }
    int Skip(int count) override
    {
        const std::size_t n =
            std::min<std::size_t>(count < 0 ? 0 : static_cast<std::size_t>(count), m_bytes.size() - m_position);
        m_position += n;
        return static_cast<int>(n);
    }
    Tsl::CUnicodeString Name() const override { return u"CBytesReadStream"; }

private:
    ~CBytesReadStream() override = default;

    std::string m_bytes;
    std::size_t m_position = 0;
};

} // namespace QuillonTest
