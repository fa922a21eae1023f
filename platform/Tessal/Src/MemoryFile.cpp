/*
 * Implements CBaseFile in memory, either over a vector that the object owns and can grow, or over
 * a read-only view of the caller's bytes. A non-null m_view marks the second kind, and the methods
 * that change the content test for it first. The caller must keep viewed bytes alive as long as
 * the file is used.
 */
#include "Tsl/MemoryFile.h"

#include "Tsl/Exception.h"

#include <cstring>
#include <new>
#include <stdexcept>

namespace Tsl {
namespace {

const char16_t* const READ_ONLY_TEXT = u"the file is read-only";
const char16_t* const BAD_POSITION_TEXT = u"the position is out of range";

} // namespace

CMemoryFile::CMemoryFile(CUnicodeString name) : m_name(std::move(name)) {}

CMemoryFile::CMemoryFile(std::vector<unsigned char> bytes, CUnicodeString name)
    : m_bytes(std::move(bytes)), m_name(std::move(name))
{
}

CMemoryFile::CMemoryFile(const void* bytes, std::int64_t length, CUnicodeString name)
    : m_view(static_cast<const unsigned char*>(bytes)), m_viewLength(length), m_name(std::move(name))
{
    static const unsigned char empty = 0;
    if (length < 0 || (length > 0 && !bytes))
        TSL_INTERNAL_ERROR();
    // An empty view may come with a null pointer, but null in m_view would mark the file as owned
    // and writable, so it points at a static byte.
    if (!m_view)
        m_view = &empty;
}

CMemoryFile::~CMemoryFile() = default;

const unsigned char* CMemoryFile::GetData() const noexcept
{
    return m_view ? m_view : m_bytes.data();
}

// Hands over the bytes without copying and leaves an empty, writable file at position 0.
std::vector<unsigned char> CMemoryFile::DetachData()
{
    CheckWritable();
    m_position = 0;
    return std::exchange(m_bytes, {});
}

void CMemoryFile::CheckWritable() const
{
    if (m_view)
        GenerateCheck(ERR_FILE, m_name, READ_ONLY_TEXT);
}

// Works on the owned vector only, so callers check for a view first. Added bytes are zero, and
// both vector failures become the library's memory exception.
void CMemoryFile::Resize(std::int64_t length)
{
    if (length < 0)
        TSL_INTERNAL_ERROR();
    try {
        if (static_cast<std::uint64_t>(length) > m_bytes.max_size())
            throw std::bad_alloc();
        m_bytes.resize(static_cast<std::size_t>(length));
    } catch (const std::bad_alloc&) {
        ThrowMemoryException();
    } catch (const std::length_error&) {
        ThrowMemoryException();
    }
}

CUnicodeString CMemoryFile::GetFileName() const
{
    return m_name;
}

std::int64_t CMemoryFile::Read(void* buffer, std::int64_t count)
{
    if (count < 0 || (count > 0 && !buffer))
        TSL_INTERNAL_ERROR();
    std::int64_t length = GetLength();
    // Seek may have moved past the end, where a read yields nothing.
    if (m_position >= length)
        return 0;
    std::int64_t available = length - m_position;
    std::int64_t n = count < available ? count : available;
    if (n > 0)
        std::memcpy(buffer, GetData() + m_position, static_cast<std::size_t>(n));
    m_position += n;
    return n;
}

void CMemoryFile::Write(const void* buffer, std::int64_t count)
{
    if (count < 0 || (count > 0 && !buffer))
        TSL_INTERNAL_ERROR();
    CheckWritable();
    // Writing nothing does not extend the file, even from a position past its end.
    if (count == 0)
        return;
    // Tested by subtraction, because adding first could overflow.
    if (count > INT64_MAX - m_position)
        ThrowMemoryException();
    std::int64_t end = m_position + count;
    // A write past the end fills the gap with zeros: 3 bytes at position 10 of a 4-byte file make
    // it 13 long, with bytes 4 to 9 zero.
    if (end > GetLength())
        Resize(end);
    std::memcpy(m_bytes.data() + m_position, buffer, static_cast<std::size_t>(count));
    m_position = end;
}

std::int64_t CMemoryFile::GetPosition() const
{
    return m_position;
}

std::int64_t CMemoryFile::Seek(std::int64_t offset, int origin)
{
    std::int64_t base;
    switch (origin) {
    case SEEK_FROM_START:
        base = 0;
        break;
    case SEEK_FROM_CURRENT:
        base = m_position;
        break;
    case SEEK_FROM_END:
        base = GetLength();
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    std::int64_t position;
    if (__builtin_add_overflow(base, offset, &position) || position < 0)
        GenerateCheck(ERR_FILE, m_name, BAD_POSITION_TEXT);
    m_position = position;
    return position;
}

void CMemoryFile::SetLength(std::int64_t length)
{
    if (length < 0)
        TSL_INTERNAL_ERROR();
    CheckWritable();
    Resize(length);
}

std::int64_t CMemoryFile::GetLength() const
{
    return m_view ? m_viewLength : static_cast<std::int64_t>(m_bytes.size());
}

void CMemoryFile::Abort()
{
    Close();
}

void CMemoryFile::Flush() {}

void CMemoryFile::Close()
{
    // Swapping with an empty vector gives up the storage as well as the content. A view stays in
    // place and can be read again from the start.
    if (!m_view)
        std::vector<unsigned char>().swap(m_bytes);
    m_position = 0;
}

bool CMemoryFile::IsEndOfFile() const
{
    return m_position >= GetLength();
}

} // namespace Tsl
