// Outputs, stream data and renumbering for the serializer and writer tests.
#pragma once

#include "Image/WriteStream.h"
#include "Writer/PdfWriterInterfaces.h"
#include "Tsl/Exception.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace WriterTest {

// Bytes written in memory, with seeking from the start, so that writing over
// earlier bytes can be checked.
class CMemoryWriteStream final : public Image::IWriteStream {
public:
    void Write(const void* buffer, std::int64_t count) override
    {
        const auto* bytes = static_cast<const char*>(buffer);
        const auto n = static_cast<std::size_t>(count);
        if (m_position + n > m_bytes.size())
            m_bytes.resize(m_position + n);
        std::memcpy(m_bytes.data() + m_position, bytes, n);
        m_position += n;
        ++m_writes;
    }
    bool CanSeek() const override { return true; }
    std::int64_t Seek(std::int64_t offset, int origin) override
    {
        if (origin != Image::WriteSeekFromStart)
            TSL_INTERNAL_ERROR();
        m_position = static_cast<std::size_t>(offset);
        return offset;
    }

    const std::string& GetText() const { return m_bytes; }
    int GetWriteCount() const { return m_writes; }

private:
    ~CMemoryWriteStream() override = default;

    std::string m_bytes;
    std::size_t m_position = 0;
    int m_writes = 0;
};

// Stream data over bytes; records the count of every read that gave bytes.
class CTextStreamData {
public:
    explicit CTextStreamData(std::string bytes) : m_bytes(std::move(bytes)) {}

    std::int32_t Read(std::int64_t offset, void* buffer, std::int32_t count)
    {
        const auto start = std::min(static_cast<std::size_t>(offset), m_bytes.size());
        const std::size_t n = std::min(static_cast<std::size_t>(count), m_bytes.size() - start);
        std::memcpy(buffer, m_bytes.data() + start, n);
        if (n)
            m_reads.push_back(static_cast<std::int32_t>(n));
        return static_cast<std::int32_t>(n);
    }

    const std::vector<std::int32_t>& GetReads() const { return m_reads; }

private:
    std::string m_bytes;
    std::vector<std::int32_t> m_reads;
};

class CRenumbering final : public Quillon::IRenumberingInfo {
public:
    void Set(std::int32_t from, std::int32_t to) { m_numbers[from] = to; }
    std::int32_t GetNewNumber(std::int32_t number) const override
    {
        const auto found = m_numbers.find(number);
        return found == m_numbers.end() ? number : found->second;
    }

private:
    std::map<std::int32_t, std::int32_t> m_numbers;
};

// Adds one to every byte: visible, and never the identity.
class CShiftingEncryptor final : public Quillon::IStringEncryptor {
public:
    void Encrypt(const Quillon::BYTE* bytes, std::size_t length, Quillon::CByteArray& out) override
    {
        out.SetSize(0);
        for (std::size_t i = 0; i < length; ++i)
            out.Add(static_cast<Quillon::BYTE>(bytes[i] + 1));
    }
};

} // namespace WriterTest
