// Archives: the stored form of objects and values on a file.
//
// An archive either loads or stores, through a buffer of its own over a
// CBaseFile that the caller keeps open for the life of the archive. Its bytes
// are read back only by the same process, but they are still treated as
// outside input: whatever is read back that does not fit the forms below is
// the archive error ERR_BAD_ARCHIVE with the archive's name as parameter,
// never a crash or an allocation larger than the bytes that remain.
//
// Forms (all multi-byte numbers little-endian):
// - fixed-size integers, float and double: their bytes;
// - bool: one byte, 0 or 1;
// - small value: 7 bits a byte, low group first, the high bit set on every
//   byte but the last; the shortest encoding only;
// - version: a small value;
// - CString: its length as a small value, then its bytes;
// - CUnicodeString: its length in code units as a small value, then each
//   unit in two bytes;
// - object: the registered name of its class as a CUnicodeString, then the
//   object's own Serialize; the empty name stands for a null object;
// - handle: the 64-bit id of a process-local handle (HandleTable.h), 0 for
//   none. Pointers are never stored.
#pragma once

#include "Tsl/Export.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <bit>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

namespace Tsl {

class CBaseFile;

enum class TArchiveMode { Load, Store };

class TSL_API CArchive {
public:
    static constexpr std::size_t BUFFER_SIZE = 4096;
    // Objects read back nest at most this deep.
    static constexpr int MAX_OBJECT_DEPTH = 1000;
    // Registered class names read back are at most this long (code units).
    static constexpr std::size_t MAX_CLASS_NAME_LENGTH = 256;

    // Loads from or stores at the file's current position.
    CArchive(CBaseFile& file, TArchiveMode mode);
    // Closes when the caller did not; errors found then are only reported
    // (Warning), so callers that care call Close themselves.
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    bool IsLoading() const noexcept { return m_mode == TArchiveMode::Load; }
    bool IsStoring() const noexcept { return m_mode == TArchiveMode::Store; }
    // The name of the file (the parameter of archive errors).
    CUnicodeString GetName() const;
    CBaseFile& GetFile() const;

    // Storing: writes the buffer to the file. Loading: nothing.
    void Flush();
    // Storing: flushes. Loading: moves the file back to just after the last
    // byte consumed. Either way the archive is done; the file stays open.
    void Close();

    // Raises ERR_BAD_ARCHIVE with the archive's name.
    [[noreturn]] void GenerateArchiveError() const;
    // Loading: raises the archive error unless at least `byteCount` bytes
    // remain to be read. Forms that read a count check it through this before
    // they allocate for it.
    void CheckRemaining(std::uint64_t byteCount);
    // The count of the elements that follow, each taking at least
    // `elementBytes` in the archive: storing writes it; loading reads it and
    // raises the archive error for a negative count or one the bytes left
    // cannot hold.
    std::int32_t SerializeCount(std::int32_t count, std::size_t elementBytes);

    // Storing writes `version`. Loading reads the stored version into
    // `version`; the value passed in is the highest the caller reads, and a
    // stored version above it is the archive error.
    void SerializeVersion(int& version) { SerializeVersion(version, version); }
    void SerializeVersion(int& version, int highestSupported);

    void WriteSmallValue(std::uint32_t value) { WriteSmallValue(static_cast<std::uint64_t>(value)); }
    void WriteSmallValue(std::uint64_t value);
    // Signed and other integers go in as their unsigned form of 32 or 64 bits.
    template <std::integral T>
    requires(!std::same_as<T, std::uint32_t> && !std::same_as<T, std::uint64_t> &&
             !std::same_as<T, bool>) void WriteSmallValue(T value)
    {
        if constexpr (sizeof(T) <= sizeof(std::uint32_t))
            WriteSmallValue(static_cast<std::uint32_t>(value));
        else
            WriteSmallValue(static_cast<std::uint64_t>(value));
    }
    // A value that does not fit in 32 bits is the archive error.
    std::uint32_t ReadSmallValue();
    std::uint64_t ReadSmallValue64();

    // Raw bytes. Reading past the end of the file is the archive error.
    void Write(const void* bytes, std::size_t count)
    {
        if (IsStoring() && m_file && count <= BUFFER_SIZE - m_current) {
            if (count)
                std::memcpy(m_buffer + m_current, bytes, count);
            m_current += count;
        } else {
            WriteSlow(bytes, count);
        }
    }
    void Read(void* bytes, std::size_t count)
    {
        if (IsLoading() && m_file && count <= m_end - m_current) {
            if (count)
                std::memcpy(bytes, m_buffer + m_current, count);
            m_current += count;
        } else {
            ReadSlow(bytes, count);
        }
    }

    template <std::integral T>
    requires(!std::same_as<T, bool>) CArchive& operator<<(T value)
    {
        auto bits = static_cast<std::make_unsigned_t<T>>(value);
        unsigned char bytes[sizeof(T)];
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bytes[i] = static_cast<unsigned char>(static_cast<std::uint64_t>(bits) >> (8 * i));
        Write(bytes, sizeof bytes);
        return *this;
    }
    template <std::integral T>
    requires(!std::same_as<T, bool>) CArchive& operator>>(T& value)
    {
        unsigned char bytes[sizeof(T)];
        Read(bytes, sizeof bytes);
        std::uint64_t bits = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            bits |= static_cast<std::uint64_t>(bytes[i]) << (8 * i);
        value = static_cast<T>(static_cast<std::make_unsigned_t<T>>(bits));
        return *this;
    }
    // Pointers are never stored; without this a text literal would silently
    // be written as a bool.
    template <class T> CArchive& operator<<(T*) = delete;
    CArchive& operator<<(bool value);
    CArchive& operator>>(bool& value);
    CArchive& operator<<(float value) { return *this << std::bit_cast<std::uint32_t>(value); }
    CArchive& operator>>(float& value);
    CArchive& operator<<(double value) { return *this << std::bit_cast<std::uint64_t>(value); }
    CArchive& operator>>(double& value);
    CArchive& operator<<(const CString& value);
    CArchive& operator>>(CString& value);
    CArchive& operator<<(const CUnicodeString& value);
    CArchive& operator>>(CUnicodeString& value);

    // Writes the object's class name and its Serialize (which, when storing,
    // leaves the object as it was), or the null marker. An object whose class
    // is not registered is an internal error.
    void WriteObject(const IObject* object);
    // Reads an object written by WriteObject: null for the null marker. A class
    // name that is not registered is the archive error.
    CPtr<IObject> ReadObject();
    // ReadObject, and the archive error when the object is not a T.
    template <class T> CPtr<T> ReadObjectOf()
    {
        CPtr<IObject> object = ReadObject();
        if (!object)
            return CPtr<T>();
        T* typed = dynamic_cast<T*>(object.Get());
        if (!typed)
            GenerateArchiveError();
        return CPtr<T>(typed);
    }

    // Process-local handles: 0 writes and reads back as no object; an id that
    // is not in the handle table is the archive error.
    void WriteHandle(std::uint64_t id) { *this << id; }
    IObject* ReadHandle();

private:
    void WriteSlow(const void* bytes, std::size_t count);
    void ReadSlow(void* bytes, std::size_t count);
    void CheckOpen(TArchiveMode mode) const;
    void FlushBuffer();
    std::uint64_t ReadSmallValue(int bits);

    CBaseFile* m_file;
    TArchiveMode m_mode;
    // Storing: m_current bytes wait in the buffer. Loading: the bytes from
    // m_current to m_end are read from the file but not yet consumed.
    std::size_t m_current = 0;
    std::size_t m_end = 0;
    int m_depth = 0;
    unsigned char m_buffer[BUFFER_SIZE];
};

} // namespace Tsl
