// A file in memory.
#pragma once

#include "Tsl/File.h"

#include <cstdint>
#include <vector>

namespace Tsl {

// Either a growable file over bytes of its own, or a read-only view of bytes
// that the caller keeps alive for the life of the file. Writing to a view is a
// file error. Close empties a growable file; the file stays usable.
class TSL_API CMemoryFile : public CBaseFile {
public:
    // An empty growable file.
    explicit CMemoryFile(CUnicodeString name = {});
    // A growable file that starts with the bytes.
    explicit CMemoryFile(std::vector<unsigned char> bytes, CUnicodeString name = {});
    // A read-only view of `length` bytes.
    CMemoryFile(const void* bytes, std::int64_t length, CUnicodeString name = {});
    ~CMemoryFile() override;

    bool IsReadOnly() const noexcept { return m_view != nullptr; }
    // The bytes of the file, GetLength() of them.
    const unsigned char* GetData() const noexcept;
    // Hands out the bytes of a growable file and leaves it empty.
    std::vector<unsigned char> DetachData();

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
    void CheckWritable() const;
    void Resize(std::int64_t length);

    std::vector<unsigned char> m_bytes;
    const unsigned char* m_view = nullptr;
    std::int64_t m_viewLength = 0;
    std::int64_t m_position = 0;
    CUnicodeString m_name;
};

} // namespace Tsl
