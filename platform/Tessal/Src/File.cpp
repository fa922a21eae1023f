/*
 * Implements CBaseFile over a POSIX descriptor that the object owns and closes. The class keeps
 * its own position and uses positioned system calls, except on descriptors that cannot seek, where
 * m_position is UNKNOWN_POSITION and the system's position applies. Files opened only for reading
 * serve small reads from a few cached blocks. System errors become exceptions that carry the file
 * name, and calls interrupted by a signal are repeated, apart from close.
 */
#include "Tsl/File.h"

#include "Tsl/Exception.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tsl {
namespace {

constexpr mode_t SHARED_FILE_MODE = 0666;
constexpr mode_t PRIVATE_FILE_MODE = 0600;
// One system call moves at most this much, well below SSIZE_MAX.
constexpr std::int64_t MAX_TRANSFER = std::int64_t(1) << 30;
constexpr std::size_t ERROR_TEXT_SIZE = 256;

int ToOpenFlags(unsigned flags)
{
    int result = O_CLOEXEC;
    bool read = (flags & CFile::OPEN_READ) != 0;
    bool write = (flags & CFile::OPEN_WRITE) != 0;
    if (read && write)
        result |= O_RDWR;
    else if (write)
        result |= O_WRONLY;
    else if (read)
        result |= O_RDONLY;
    else
        TSL_INTERNAL_ERROR();
    if (flags & CFile::OPEN_CREATE)
        result |= O_CREAT;
    if (flags & CFile::OPEN_TRUNCATE)
        result |= O_TRUNC;
    if (flags & CFile::OPEN_EXCLUSIVE) {
        // O_EXCL has a defined meaning only together with O_CREAT for ordinary files, so the
        // combination is enforced here.
        if (!(flags & CFile::OPEN_CREATE))
            TSL_INTERNAL_ERROR();
        result |= O_EXCL;
    }
    return result;
}

} // namespace

CBaseFile::~CBaseFile() = default;

void GenerateFileError(const CUnicodeString& fileName, int errorCode)
{
    if (errorCode == ENOMEM)
        ThrowMemoryException();
    char buffer[ERROR_TEXT_SIZE];
    // This is the GNU form of strerror_r, which may return a text outside the buffer, so only the
    // returned pointer is used.
    const char* text = strerror_r(errorCode, buffer, sizeof buffer);
    GenerateCheck(ERR_FILE, fileName, CUnicodeString::FromUtf8(text ? text : "unknown error"));
}

CFile::CFile(const CUnicodeString& name, unsigned flags)
{
    Open(name, flags);
}

CFile::~CFile()
{
    Abort();
}

void CFile::Open(const CUnicodeString& name, unsigned flags)
{
    // Whatever was open is given up first, even if the new open then fails; the members below
    // change only on success.
    Abort();
    int openFlags = ToOpenFlags(flags);
    // The mode matters only when the call creates the file, and the process umask can still narrow
    // it.
    mode_t mode = (flags & OPEN_EXCLUSIVE) ? PRIVATE_FILE_MODE : SHARED_FILE_MODE;
    std::string path = name.ToUtf8();
    int descriptor;
    do {
        descriptor = ::open(path.c_str(), openFlags, mode);
    } while (descriptor < 0 && errno == EINTR);
    if (descriptor < 0)
        GenerateFileError(name, errno);
    m_descriptor = descriptor;
    m_name = name;
    m_position = 0;
    m_readOnly = (flags & OPEN_WRITE) == 0;
}

// Takes over the descriptor, which Abort or Close will later close. Its access mode is not
// examined, so m_readOnly stays false and reads bypass the cached blocks.
void CFile::Attach(int descriptor, const CUnicodeString& name)
{
    if (descriptor < 0)
        TSL_INTERNAL_ERROR();
    Abort();
    m_descriptor = descriptor;
    m_name = name;
    m_readOnly = false;
    // A descriptor that cannot seek (a pipe) is read and written at the
    // system's position.
    off_t position = ::lseek(descriptor, 0, SEEK_CUR);
    m_position = position < 0 ? UNKNOWN_POSITION : position;
}

int CFile::CheckedDescriptor() const
{
    if (m_descriptor < 0)
        TSL_INTERNAL_ERROR();
    return m_descriptor;
}

void CFile::GenerateError(int errorCode) const
{
    GenerateFileError(m_name, errorCode);
}

CUnicodeString CFile::GetFileName() const
{
    return m_name;
}

// Repeats system reads until count bytes have arrived or the file ends, because one call may
// deliver less. A small read answered by ReadFromBlock returns what that block could supply.
std::int64_t CFile::Read(void* buffer, std::int64_t count)
{
    int descriptor = CheckedDescriptor();
    if (count < 0 || (count > 0 && !buffer))
        TSL_INTERNAL_ERROR();
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::int64_t done = 0;
    if (ReadFromBlock(buffer, count, done)) {
        Advance(done);
        return done;
    }
    while (done < count) {
        std::int64_t chunk = count - done < MAX_TRANSFER ? count - done : MAX_TRANSFER;
        ssize_t got = m_position == UNKNOWN_POSITION
                          ? ::read(descriptor, bytes + done, static_cast<std::size_t>(chunk))
                          : ::pread(descriptor, bytes + done, static_cast<std::size_t>(chunk),
                                    static_cast<off_t>(m_position + done));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            // The bytes already delivered are counted before the exception leaves, so the position
            // matches what reached the buffer.
            Advance(done);
            GenerateError(errno);
        }
        if (got == 0)
            break;
        done += got;
    }
    Advance(done);
    return done;
}

// Tries to serve a read from a cached block, filling the least recently used one on a miss. True
// means that done holds the result, with 0 at the end of the file; false leaves the whole read to
// the caller. Only files opened without write access qualify, since Write does not update the
// blocks.
bool CFile::ReadFromBlock(void* buffer, std::int64_t count, std::int64_t& done)
{
    if (!m_readOnly || m_position == UNKNOWN_POSITION || count > MAX_BLOCK_READ)
        return false;
    CReadBlock* block = nullptr;
    CReadBlock* leastUsed = &m_blocks[0];
    for (CReadBlock& candidate : m_blocks) {
        if (candidate.bytes && m_position >= candidate.start &&
            m_position + count <= candidate.start + candidate.length) {
            block = &candidate;
            break;
        }
        if (candidate.lastUse < leastUsed->lastUse)
            leastUsed = &candidate;
    }
    if (!block) {
        block = leastUsed;
        if (!block->bytes)
            block->bytes.reset(new unsigned char[READ_BLOCK_SIZE]);
        // Cleared before the read, so that after a failure the old range no longer matches the
        // bytes in the block.
        block->length = 0;
        // Some of the block lies before the position: a reader that looks
        // back from an offset and then reads on from it is served by one
        // block.
        const std::int64_t start = m_position > MAX_BLOCK_READ ? m_position - MAX_BLOCK_READ : 0;
        ssize_t got;
        do {
            got = ::pread(m_descriptor, block->bytes.get(), static_cast<std::size_t>(READ_BLOCK_SIZE),
                          static_cast<off_t>(start));
        } while (got < 0 && errno == EINTR);
        // The direct read reports the error.
        if (got < 0)
            return false;
        block->start = start;
        block->length = got;
    }
    block->lastUse = ++m_blockUses;
    // The block may end before the request does. If it ends at offset 1500 and the position is
    // 1400, a read of 200 yields 100; from position 1600 the difference is negative and the read
    // yields 0.
    const std::int64_t available = block->start + block->length - m_position;
    done = available < count ? (available > 0 ? available : 0) : count;
    if (done > 0)
        std::memcpy(buffer, block->bytes.get() + (m_position - block->start), static_cast<std::size_t>(done));
    return true;
}

void CFile::DropBlock() noexcept
{
    for (CReadBlock& block : m_blocks)
        block = CReadBlock();
    m_blockUses = 0;
}

// Returns only when all bytes are written, looping over partial writes. On failure the position
// covers the bytes that did get written.
void CFile::Write(const void* buffer, std::int64_t count)
{
    int descriptor = CheckedDescriptor();
    if (count < 0 || (count > 0 && !buffer))
        TSL_INTERNAL_ERROR();
    const auto* bytes = static_cast<const unsigned char*>(buffer);
    std::int64_t done = 0;
    while (done < count) {
        std::int64_t chunk = count - done < MAX_TRANSFER ? count - done : MAX_TRANSFER;
        ssize_t put = m_position == UNKNOWN_POSITION
                          ? ::write(descriptor, bytes + done, static_cast<std::size_t>(chunk))
                          : ::pwrite(descriptor, bytes + done, static_cast<std::size_t>(chunk),
                                     static_cast<off_t>(m_position + done));
        if (put < 0) {
            if (errno == EINTR)
                continue;
            Advance(done);
            GenerateError(errno);
        }
        // No progress and no error code: treated as an I/O error, as repeating the call might
        // never end.
        if (put == 0) {
            Advance(done);
            GenerateError(EIO);
        }
        done += put;
    }
    Advance(done);
}

// With an unknown position there is nothing to update, because the system moves its own on plain
// reads and writes.
void CFile::Advance(std::int64_t count) noexcept
{
    if (m_position != UNKNOWN_POSITION)
        m_position += count;
}

std::int64_t CFile::GetPosition() const
{
    int descriptor = CheckedDescriptor();
    if (m_position != UNKNOWN_POSITION)
        return m_position;
    off_t position = ::lseek(descriptor, 0, SEEK_CUR);
    if (position < 0)
        GenerateError(errno);
    return position;
}

// With a known position this makes no seek call, since reads and writes pass their offset
// explicitly. A result beyond the end is accepted, but one below zero is not.
std::int64_t CFile::Seek(std::int64_t offset, int origin)
{
    int whence;
    switch (origin) {
    case SEEK_FROM_START:
        whence = SEEK_SET;
        break;
    case SEEK_FROM_CURRENT:
        whence = SEEK_CUR;
        break;
    case SEEK_FROM_END:
        whence = SEEK_END;
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
    int descriptor = CheckedDescriptor();
    if (m_position == UNKNOWN_POSITION) {
        // The system refuses a negative result with EINVAL and leaves the
        // position.
        off_t position = ::lseek(descriptor, static_cast<off_t>(offset), whence);
        if (position < 0)
            GenerateError(errno);
        return position;
    }
    // As the system would: a result before the start, or past the largest
    // offset, is refused and the position stays.
    std::int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? m_position : GetLength();
    std::int64_t position = 0;
    if (__builtin_add_overflow(base, offset, &position))
        GenerateError(EOVERFLOW);
    if (position < 0)
        GenerateError(EINVAL);
    m_position = position;
    return position;
}

// Leaves m_position alone, so after shortening the file it may lie past the end.
void CFile::SetLength(std::int64_t length)
{
    int descriptor = CheckedDescriptor();
    if (length < 0)
        TSL_INTERNAL_ERROR();
    int result;
    do {
        result = ::ftruncate(descriptor, static_cast<off_t>(length));
    } while (result < 0 && errno == EINTR);
    if (result < 0)
        GenerateError(errno);
}

std::int64_t CFile::GetLength() const
{
    struct stat status;
    if (::fstat(CheckedDescriptor(), &status) < 0)
        GenerateError(errno);
    return status.st_size;
}

// Closes without reporting errors and accepts a file that is not open, which lets the destructor,
// Open and Attach call it freely.
void CFile::Abort()
{
    DropBlock();
    if (m_descriptor >= 0) {
        // Linux frees the descriptor even when close reports an error, so it
        // is never retried.
        ::close(m_descriptor);
        m_descriptor = -1;
    }
}

// Write hands its bytes directly to the system and keeps none here, so only the open state is
// checked.
void CFile::Flush()
{
    CheckedDescriptor();
}

void CFile::Close()
{
    int descriptor = CheckedDescriptor();
    DropBlock();
    // Cleared before the close, so that an error thrown below does not lead the destructor to
    // close the same number again, which may by then belong to another file.
    m_descriptor = -1;
    if (::close(descriptor) < 0 && errno != EINTR)
        GenerateError(errno);
}

bool CFile::IsEndOfFile() const
{
    return GetPosition() >= GetLength();
}

} // namespace Tsl
