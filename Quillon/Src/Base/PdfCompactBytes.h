// The bytes of a name or of a dictionary key, in 16 bytes.
#pragma once

#include "Tsl/String.h"

#include <bit>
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

    CPdfCompactBytes() noexcept { std::memset(m_bytes, 0, sizeof m_bytes); }
    CPdfCompactBytes(const void* bytes, std::size_t length) : CPdfCompactBytes() { Assign(bytes, length); }
    explicit CPdfCompactBytes(const Tsl::CString& text) : CPdfCompactBytes(text.GetBuffer(), text.GetLength()) {}
    CPdfCompactBytes(const CPdfCompactBytes& other) : CPdfCompactBytes(other.GetData(), other.GetSize()) {}
    CPdfCompactBytes(CPdfCompactBytes&& other) noexcept
    {
        std::memcpy(m_bytes, other.m_bytes, sizeof m_bytes);
        std::memset(other.m_bytes, 0, sizeof other.m_bytes);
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
            std::memset(other.m_bytes, 0, sizeof other.m_bytes);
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

    // Bytes to compare with many: made once, then each comparison with a
    // short form is two 8-byte compares of the inside image.
    class CSought {
    public:
        CSought(const void* bytes, std::size_t length) noexcept : m_bytes(bytes), m_length(length)
        {
            if (length > InlineBytes) {
                m_image[0] = 0;
                m_image[1] = std::uint64_t{static_cast<unsigned char>(OutsideTag)} << 56;
            } else if constexpr (std::endian::native == std::endian::little) {
                // Overlapping loads of the bytes there are, so that no byte
                // beyond them is read and none is copied one at a time.
                const auto* at = static_cast<const unsigned char*>(bytes);
                std::uint64_t low = 0;
                std::uint64_t high = 0;
                if (length >= 8) {
                    low = Load<std::uint64_t>(at);
                    if (length > 8)
                        high = Load<std::uint64_t>(at + length - 8) >> (8 * (16 - length));
                } else if (length >= 4) {
                    low = Load<std::uint32_t>(at) | Load<std::uint32_t>(at + length - 4) << (8 * (length - 4));
                } else if (length > 0) {
                    low = std::uint64_t{at[0]} | std::uint64_t{at[length / 2]} << (8 * (length / 2)) |
                          std::uint64_t{at[length - 1]} << (8 * (length - 1));
                }
                m_image[0] = low;
                m_image[1] = high | std::uint64_t{length} << 56;
            } else {
                char image[sizeof m_image] = {};
                if (length)
                    std::memcpy(image, bytes, length);
                image[TagByte] = static_cast<char>(length);
                std::memcpy(m_image, image, sizeof m_image);
            }
        }
        explicit CSought(const Tsl::CString& text) noexcept : CSought(text.GetBuffer(), text.GetLength()) {}

        // Whether the bytes fit inside a compact form.
        bool IsShort() const noexcept { return m_length <= InlineBytes; }
        // A mix of every bit of the inside image, equal for equal bytes.
        std::uint64_t GetDigest() const noexcept
        {
            constexpr std::uint64_t Golden = 0x9E3779B97F4A7C15ull;
            return (m_image[0] ^ std::rotl(m_image[1], 29)) * Golden;
        }

    private:
        friend class CPdfCompactBytes;
        template <typename TWord> static std::uint64_t Load(const unsigned char* at) noexcept
        {
            TWord word;
            std::memcpy(&word, at, sizeof word);
            return word;
        }
        std::uint64_t m_image[2];
        const void* m_bytes;
        std::size_t m_length;
    };
    bool Equals(const CSought& sought) const noexcept
    {
        std::uint64_t image[2];
        std::memcpy(image, m_bytes, sizeof image);
        if (sought.m_length <= InlineBytes)
            return image[0] == sought.m_image[0] && image[1] == sought.m_image[1];
        return IsOutside() && Equals(sought.m_bytes, sought.m_length);
    }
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
            std::memset(m_bytes, 0, sizeof m_bytes);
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

    // Inside: the bytes, zeros up to the last byte and their count in it, so
    // that two short forms are equal when their 16 bytes are. Outside: the
    // block's address (the block holds the count, then the bytes), and
    // OutsideTag in the last byte.
    alignas(sizeof(char*)) char m_bytes[InlineBytes + 1];
};

static_assert(sizeof(CPdfCompactBytes) == 16);

} // namespace Quillon
