/*
 * Applies the same keystream on the way out and on the way in, indexed by the file position of the
 * first byte.
 */
#include "Streams/TransformedFile.h"

#include <cstring>

namespace Quillon {

std::int64_t CTransformedFile::Read(void* buffer, std::int64_t count)
{
    // Taken before the read, which moves the position.
    const std::int64_t offset = GetPosition();
    const std::int64_t got = Tsl::CFile::Read(buffer, count);
    if (got > 0)
        m_keystream.Apply(static_cast<std::uint64_t>(offset), static_cast<unsigned char*>(buffer),
                          static_cast<std::size_t>(got));
    return got;
}

void CTransformedFile::Write(const void* buffer, std::int64_t count)
{
    if (count <= 0 || !buffer) {
        // The base class judges empty and malformed requests.
        Tsl::CFile::Write(buffer, count);
        return;
    }
    unsigned char inlineScratch[InlineScratchSize];
    unsigned char* scratch = inlineScratch;
    if (count > InlineScratchSize) {
        // The vector never shrinks, so later writes of this size need no allocation.
        if (m_scratch.size() < static_cast<std::size_t>(count))
            m_scratch.resize(static_cast<std::size_t>(count));
        scratch = m_scratch.data();
    }
    std::memcpy(scratch, buffer, static_cast<std::size_t>(count));
    // Must come before the write, while the position is still that of the first byte.
    m_keystream.Apply(static_cast<std::uint64_t>(GetPosition()), scratch, static_cast<std::size_t>(count));
    Tsl::CFile::Write(scratch, count);
}

} // namespace Quillon
