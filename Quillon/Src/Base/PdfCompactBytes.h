// The bytes of a name or of a dictionary key, in 16 bytes.
#pragma once

#include "Tsl/String.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace Quillon {

// Up to 15 bytes are kept in the object itself, which holds nearly every
// name and key a file has; longer ones go to a block of their own. A plain
// byte array would take 32 bytes and a block for the same, a string 32 bytes.
class CPdfCompactBytes {
public:
    static constexpr std::size_t InlineBytes = 15;

    CPdfCompactBytes() noexcept { m_bytes[TagByte] = 0; }
    CPdfCompactBytes(const void* bytes, std::size_t length)
    {
        m_bytes[TagByte] = 0;
        Assign(bytes, length);
    }
    explicit CPdfCompactBytes(const Tsl::CString& text) : CPdfCompactBytes(text.GetBuffer(), text.GetLength()) {}
    CPdfCompactBytes(const CPdfCompactBytes& other) : CPdfCompactBytes(other.GetData(), other.GetSize()) {}
    CPdfCompactBytes(CPdfCompactBytes&& other) noexcept
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        other.m_bytes[TagByte] = 0;
    }
    CPdfCompactBytes& operator=(const CPdfCompactBytes& other)
    {
        if (this != &other)
            Assign(other.GetData(), other.GetSize());
        return *this;
    }
    CPdfCompactBytes& operator=(CPdfCompactBytes&& other) noexcept
    {
        if (this != &other) {
            Free();
            std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
            other.m_bytes[TagByte] = 0;
        }
        return *this;
    }
    ~CPdfCompactBytes() { Free(); }

    std::size_t GetSize() const noexcept
    {
        if (!IsOutside())
            return static_cast<unsigned char>(m_bytes[TagByte]);
        std::size_t length;
        std::memcpy(&length, Block(), sizeof length);
        return length;
    }
    bool IsEmpty() const noexcept { return GetSize() == 0; }
    const std::uint8_t* GetData() const noexcept
    {
        return reinterpret_cast<const std::uint8_t*>(IsOutside() ? Block() + sizeof(std::size_t) : m_bytes);
    }
    std::uint8_t* GetData() noexcept
    {
        return reinterpret_cast<std::uint8_t*>(IsOutside() ? Block() + sizeof(std::size_t) : m_bytes);
    }
    const char* GetChars() const noexcept { return reinterpret_cast<const char*>(GetData()); }

    // The first bytes stay, up to the new size; bytes added are zero.
    void SetSize(std::size_t size)
    {
        const std::size_t old = GetSize();
        if (size == old)
            return;
        CPdfCompactBytes resized;
        resized.Allocate(size);
        const std::size_t kept = old < size ? old : size;
        if (kept)
            std::memcpy(resized.GetData(), GetData(), kept);
        if (size > kept)
            std::memset(resized.GetData() + kept, 0, size - kept);
        *this = static_cast<CPdfCompactBytes&&>(resized);
    }
    void Add(std::uint8_t byte)
    {
        const std::size_t size = GetSize();
        SetSize(size + 1);
        GetData()[size] = byte;
    }
    void Assign(const void* bytes, std::size_t length)
    {
        CPdfCompactBytes copy;
        copy.Allocate(length);
        if (length)
            std::memcpy(copy.GetData(), bytes, length);
        *this = static_cast<CPdfCompactBytes&&>(copy);
    }

    // Byte for byte.
    bool Equals(const void* bytes, std::size_t length) const noexcept
    {
        return GetSize() == length && (length == 0 || std::memcmp(GetData(), bytes, length) == 0);
    }
    bool Equals(const Tsl::CString& text) const noexcept { return Equals(text.GetBuffer(), text.GetLength()); }
    void CopyTo(Tsl::CString& text) const { text = Tsl::CString(GetChars(), GetSize()); }
    Tsl::CString ToString() const { return Tsl::CString(GetChars(), GetSize()); }

private:
    static constexpr std::size_t TagByte = InlineBytes;
    static constexpr char OutsideTag = static_cast<char>(0xFF);

    bool IsOutside() const noexcept { return m_bytes[TagByte] == OutsideTag; }
    char* Block() const noexcept
    {
        char* block;
        std::memcpy(&block, m_bytes, sizeof block);
        return block;
    }
    // Room for `size` bytes in an empty object, left raw.
    void Allocate(std::size_t size)
    {
        if (size <= InlineBytes) {
            m_bytes[TagByte] = static_cast<char>(size);
            return;
        }
        char* block = new char[sizeof(std::size_t) + size];
        std::memcpy(block, &size, sizeof size);
        std::memcpy(m_bytes, &block, sizeof block);
        m_bytes[TagByte] = OutsideTag;
    }
    void Free() noexcept
    {
        if (IsOutside())
            delete[] Block();
        m_bytes[TagByte] = 0;
    }

    // Inside: the bytes, then their count in the last byte. Outside: the
    // block's address (the block holds the count, then the bytes), and
    // OutsideTag in the last byte.
    alignas(sizeof(char*)) char m_bytes[InlineBytes + 1];
};

static_assert(sizeof(CPdfCompactBytes) == 16);

} // namespace Quillon
