// Files: the abstract file and the file over a POSIX descriptor.
//
// Offsets, sizes and counts are 64-bit throughout. A file derives virtually
// from IObject so that it can be shared through CPtr; its destructor is public,
// so a file may equally live on the stack, as a member or in a CPtrOwner. A
// file that is handed to a CPtr must not also be owned another way.
#pragma once

#include "Tsl/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <memory>

namespace Tsl {

// Origins of CBaseFile::Seek.
inline constexpr int SEEK_FROM_START = 0;
inline constexpr int SEEK_FROM_CURRENT = 1;
inline constexpr int SEEK_FROM_END = 2;

class TSL_API CBaseFile : public virtual IObject {
public:
    CBaseFile() = default;
    ~CBaseFile() override;

    // The name the file was opened with (empty for an unnamed file).
    virtual CUnicodeString GetFileName() const = 0;
    // Reads up to `count` bytes at the position and advances it; returns the
    // number read, fewer than asked only at the end of the file.
    virtual std::int64_t Read(void* buffer, std::int64_t count) = 0;
    // Writes all `count` bytes at the position and advances it.
    virtual void Write(const void* buffer, std::int64_t count) = 0;
    virtual std::int64_t GetPosition() const = 0;
    // Moves the position relative to an origin (SEEK_FROM_*) and returns the
    // new position. A position before the start is a file error; a position
    // past the end is allowed (a later write fills the gap with zeros).
    virtual std::int64_t Seek(std::int64_t offset, int origin) = 0;
    virtual void SetLength(std::int64_t length) = 0;
    virtual std::int64_t GetLength() const = 0;
    // Closes without reporting errors.
    virtual void Abort() = 0;
    virtual void Flush() = 0;
    virtual void Close() = 0;
    virtual bool IsEndOfFile() const = 0;
};

// Raises the file error (ERR_FILE) for a system error code, with the file's
// name and the system's text of the code as parameters.
[[noreturn]] TSL_API void GenerateFileError(const CUnicodeString& fileName, int errorCode);

// A file over a POSIX descriptor. Reads and writes go straight to the
// descriptor, so Flush has nothing to do; only a file opened for reading
// alone keeps the last few blocks it read, so that many small reads close
// together cost one system call a block, also when a reader goes back and
// forth between a few places of the file (an object and its table row). The
// file keeps its position itself and reads and writes at it (pread, pwrite),
// so that a seek costs no system call; a descriptor that cannot seek is read
// and written at the system's position. Operations on a file that is not open
// are internal errors.
class TSL_API CFile : public CBaseFile {
public:
    // Open flags; they combine.
    static constexpr unsigned OPEN_READ = 0x0001;
    static constexpr unsigned OPEN_WRITE = 0x0002;
    static constexpr unsigned OPEN_READ_WRITE = OPEN_READ | OPEN_WRITE;
    static constexpr unsigned OPEN_TRUNCATE = 0x0040;
    static constexpr unsigned OPEN_CREATE = 0x1000;
    // With OPEN_CREATE: fails when the file exists already.
    static constexpr unsigned OPEN_EXCLUSIVE = 0x2000;
    // A new, empty file for reading and writing.
    static constexpr unsigned OPEN_NEW = OPEN_READ_WRITE | OPEN_TRUNCATE | OPEN_CREATE;

    CFile() = default;
    // Opens at once (see Open).
    CFile(const CUnicodeString& name, unsigned flags);
    ~CFile() override;

    // Opens the file; a file created here gets the mode 0666 less the umask,
    // 0600 with OPEN_EXCLUSIVE. A file that is open already is closed first.
    void Open(const CUnicodeString& name, unsigned flags);
    // Takes over an open descriptor, which the file then owns and closes; the
    // position starts where the descriptor's stands.
    void Attach(int descriptor, const CUnicodeString& name);
    bool IsOpen() const noexcept { return m_descriptor >= 0; }
    int GetDescriptor() const noexcept { return m_descriptor; }

    CUnicodeString GetFileName() const override;
    std::int64_t Read(void* buffer, std::int64_t count) override;
    void Write(const void* buffer, std::int64_t count) override;
    std::int64_t GetPosition() const override;
    std::int64_t Seek(std::int64_t offset, int origin) override;
    void SetLength(std::int64_t length) override;
    std::int64_t GetLength() const override;
    void Abort() override;
    void Flush() override;
    void Close() override;
    bool IsEndOfFile() const override;

private:
    static constexpr std::int64_t UNKNOWN_POSITION = -1;

    int CheckedDescriptor() const;
    [[noreturn]] void GenerateError(int errorCode) const;
    // Moves the position past bytes read or written.
    void Advance(std::int64_t count) noexcept;
    // Serves a small read from a block, read first when none holds the
    // bytes (in place of the block used least recently); false when the read
    // goes straight to the descriptor.
    bool ReadFromBlock(void* buffer, std::int64_t count, std::int64_t& done);
    void DropBlock() noexcept;

    static constexpr std::int64_t READ_BLOCK_SIZE = 16384;
    static constexpr int READ_BLOCK_COUNT = 4;
    // Reads larger than this go straight to the descriptor.
    static constexpr std::int64_t MAX_BLOCK_READ = READ_BLOCK_SIZE / 4;

    struct CReadBlock {
        std::unique_ptr<unsigned char[]> bytes;
        std::int64_t start = 0;
        std::int64_t length = 0;
        std::uint64_t lastUse = 0;
    };

    int m_descriptor = -1;
    CUnicodeString m_name;
    // UNKNOWN_POSITION for a descriptor that cannot seek.
    std::int64_t m_position = UNKNOWN_POSITION;
    bool m_readOnly = false;
    CReadBlock m_blocks[READ_BLOCK_COUNT];
    std::uint64_t m_blockUses = 0;
};

} // namespace Tsl
