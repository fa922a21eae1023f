// A read-only view of bytes that counts the bytes read from it: the work a
// reader or a decoder does over what the bytes hold, seen from outside.
#pragma once

#include "Tsl/MemoryFile.h"

#include <cstdint>

namespace QuillonTest {

class CCountingFile final : public Tsl::CMemoryFile {
public:
    using Tsl::CMemoryFile::CMemoryFile;
    std::int64_t Read(void* buffer, std::int64_t count) override
    {
        const std::int64_t got = Tsl::CMemoryFile::Read(buffer, count);
        m_bytesRead += got > 0 ? got : 0;
        return got;
    }
    std::int64_t BytesRead() const noexcept { return m_bytesRead; }

private:
    std::int64_t m_bytesRead = 0;
};

} // namespace QuillonTest
