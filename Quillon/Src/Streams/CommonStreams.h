// The read streams that start a chain or feed the lexer: windows on a file and
// a text held in memory.
#pragma once

#include "Image/ReadImageStream.h"
#include "Base/PdfTypes.h"
#include "Tsl/File.h"
#include "Tsl/String.h"

#include <cstdint>
#include <vector>

namespace Quillon {

class CPartOfFile;
class IPdfObjectStream;

// A window on a file, read ahead in blocks. The file is not counted and must
// outlive the window; nothing else may move it between the window's
// operations, and it must stand at the window's start before the first Read.
class CFileReadStream : public Image::CReadImageStream {
public:
    // Read-ahead limit.
    static constexpr int ReadAheadSize = 0x20000;

    // The file's length is asked of the file.
    static constexpr std::int64_t AskFileLength = -1;

    // A negative start, or a start past the end of the file, is an internal
    // error; the length is clipped to what the file holds after the start.
    // Reads ahead up to `readAhead` bytes (1 to ReadAheadSize): readers of
    // small objects ask for less than the default. A caller that has just
    // learned the file's length passes it, which saves asking the system.
    CFileReadStream(Tsl::CBaseFile& file, std::int64_t start, std::int64_t length, int readAhead = ReadAheadSize,
                    std::int64_t fileLength = AskFileLength);

    void Reset() override;
    int Read(void* buffer, int count) override;
    int Skip(int count) override;
    // The file's name.
    Tsl::CUnicodeString Name() const override;

    std::int64_t GetStart() const noexcept { return m_start; }
    std::int64_t GetLength() const noexcept { return m_length; }

protected:
    Tsl::CBaseFile& GetFile() const noexcept { return m_file; }
    // Where the file stands after the window's last operation: past the
    // bytes delivered and those read ahead.
    std::int64_t GetFilePosition() const noexcept { return m_start + m_position + (m_bufferCount - m_bufferIndex); }
    // Whether a Read of `count` bytes takes them all from the read-ahead
    // buffer (or has none to give), without touching the file.
    bool IsBuffered(int count) const noexcept;

private:
    // Back to the first byte with an empty read-ahead buffer.
    void Rewind();
    void Refill();

    Tsl::CBaseFile& m_file;
    std::int64_t m_start;
    std::int64_t m_length;
    std::int64_t m_position = 0;
    int m_readAhead;
    std::vector<BYTE> m_buffer;
    int m_bufferIndex = 0;
    int m_bufferCount = 0;
};

// A file window that may share its file with other windows and users: each
// operation that needs the file first puts it back where the window left it.
class CSafeFileReadStream final : public CFileReadStream {
public:
    CSafeFileReadStream(Tsl::CBaseFile& file, std::int64_t start, std::int64_t length, int readAhead = ReadAheadSize,
                        std::int64_t fileLength = AskFileLength);

    int Read(void* buffer, int count) override;
    int Skip(int count) override;
};

// The bytes of a stream body's window (CPartOfFile), read through the window
// itself: every read positions the file, so the window may share its file
// with anything else. The window is not owned and must outlive the stream.
class CPartOfFileReadStream final : public CFileReadStream {
public:
    // The window must be placed.
    explicit CPartOfFileReadStream(CPartOfFile& part);

    // Back to the window's first byte.
    void Reset() override;
    int Read(void* buffer, int count) override;
    // Moves over the bytes without reading them.
    int Skip(int count) override;

private:
    CPartOfFile& m_part;
};

// The data of a stream part at the level it has now, read through the stream
// part, which keeps its own positions. The stream part is not counted and must
// outlive the stream.
class CPdfStreamReadStream final : public Image::CReadImageStream {
public:
    explicit CPdfStreamReadStream(IPdfObjectStream& data) : m_data(data) {}

    void Reset() override { m_position = 0; }
    // A null buffer or a negative count is an internal error.
    int Read(void* buffer, int count) override;
    int Skip(int count) override;
    // "IPdfObjectStream"
    Tsl::CUnicodeString Name() const override;

private:
    IPdfObjectStream& m_data;
    std::int64_t m_position = 0;
};

// Bytes held by its owner, which must outlive the stream; Name() gives the
// name it was made with.
class CHeldBytesReadStream : public Image::CReadImageStream {
public:
    CHeldBytesReadStream(const BYTE* bytes, std::size_t length, const char16_t* name)
        : m_bytes(bytes), m_length(length), m_name(name)
    {
    }

    void Reset() override { m_position = 0; }
    // A null buffer with bytes left or a negative count is an internal error.
    int Read(void* buffer, int count) override;
    int Skip(int count) override;
    Tsl::CUnicodeString Name() const override;

protected:
    void SetBytes(const BYTE* bytes, std::size_t length) noexcept
    {
        m_bytes = bytes;
        m_length = length;
    }

private:
    const BYTE* m_bytes;
    std::size_t m_length;
    const char16_t* m_name;
    std::size_t m_position = 0;
};

// The bytes of a text it keeps; named "CStringReadStream".
class CStringReadStream final : public CHeldBytesReadStream {
public:
    explicit CStringReadStream(Tsl::CString text);

private:
    Tsl::CString m_text;
};

} // namespace Quillon
