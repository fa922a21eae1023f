/*
 * Moves typed values between memory and a CBaseFile through one buffer, in a single direction
 * chosen at construction. When storing, m_current counts the bytes waiting to be written; when
 * loading, the bytes from m_current to m_end have been read from the file but not yet consumed.
 * Strings, counts and objects are built from the smaller reads and writes, and malformed input
 * ends in GenerateArchiveError. Call Close explicitly to learn of a failed last write, because the
 * destructor turns that failure into a warning.
 */
#include "Tsl/Archive.h"

#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/HandleTable.h"
#include "Tsl/Registry.h"

#include <climits>
#include <string>
#include <utility>

namespace Tsl {
namespace {

constexpr unsigned SMALL_VALUE_BITS_PER_BYTE = 7;
constexpr unsigned char SMALL_VALUE_MORE = 0x80;
constexpr unsigned char SMALL_VALUE_MASK = 0x7F;
// Groups of 7 bits cover a 64-bit value in ten bytes: nine carry 63 bits and the tenth carries the
// last one.
constexpr int SMALL_VALUE_MAX_BYTES = 10;
constexpr unsigned char BOOL_FALSE = 0;
constexpr unsigned char BOOL_TRUE = 1;
constexpr std::size_t UNICODE_UNIT_SIZE = 2;

// Counts the nesting of objects being read; unwinds with exceptions.
class CDepthGuard {
public:
    explicit CDepthGuard(int& depth) : m_depth(depth) { ++m_depth; }
    ~CDepthGuard() { --m_depth; }
    CDepthGuard(const CDepthGuard&) = delete;
    CDepthGuard& operator=(const CDepthGuard&) = delete;

private:
    int& m_depth;
};

} // namespace

CArchive::CArchive(CBaseFile& file, TArchiveMode mode) : m_file(&file), m_mode(mode) {}

CArchive::~CArchive()
{
    if (!m_file)
        return;
    try {
        // An exception must not leave a destructor, so a failure of the last step is only reported
        // through Warning.
        Close();
    } catch (CException* e) {
        CExceptionHolder holder(e);
        Warning(e);
    }
}

CUnicodeString CArchive::GetName() const
{
    return m_file ? m_file->GetFileName() : CUnicodeString();
}

CBaseFile& CArchive::GetFile() const
{
    if (!m_file)
        TSL_INTERNAL_ERROR();
    return *m_file;
}

void CArchive::CheckOpen(TArchiveMode mode) const
{
    if (!m_file || m_mode != mode)
        TSL_INTERNAL_ERROR();
}

void CArchive::GenerateArchiveError() const
{
    GenerateCheck(ERR_BAD_ARCHIVE, GetName());
}

void CArchive::FlushBuffer()
{
    std::size_t count = m_current;
    // Reset before the write, so that a write that throws does not leave the same bytes to be sent
    // again by Close.
    m_current = 0;
    if (count)
        m_file->Write(m_buffer, static_cast<std::int64_t>(count));
}

void CArchive::Flush()
{
    if (!m_file)
        TSL_INTERNAL_ERROR();
    if (IsStoring()) {
        FlushBuffer();
        m_file->Flush();
    }
}

void CArchive::Close()
{
    if (!m_file)
        TSL_INTERNAL_ERROR();
    // The archive lets go of the file even when the last step fails.
    CBaseFile* file = std::exchange(m_file, nullptr);
    std::size_t pending = m_current;
    std::size_t unread = m_end - m_current;
    m_current = m_end = 0;
    if (IsStoring()) {
        if (pending)
            file->Write(m_buffer, static_cast<std::int64_t>(pending));
    } else if (unread) {
        // Reading ahead left the file beyond what was consumed. With m_current at 100 and m_end at
        // 250 the file steps back 150 bytes, and its next user starts at the first unread byte.
        file->Seek(-static_cast<std::int64_t>(unread), SEEK_FROM_CURRENT);
    }
}

// Refuses a size taken from the archive when the buffer and the rest of the file together hold
// fewer bytes, so that a damaged length fails before memory is reserved for it.
void CArchive::CheckRemaining(std::uint64_t byteCount)
{
    CheckOpen(TArchiveMode::Load);
    std::uint64_t buffered = m_end - m_current;
    if (byteCount <= buffered)
        return;
    std::int64_t inFile = m_file->GetLength() - m_file->GetPosition();
    // A position past the end gives a negative difference, which counts as nothing left; cast as
    // it is, it would become a huge number.
    std::uint64_t remaining = buffered + (inFile > 0 ? static_cast<std::uint64_t>(inFile) : 0);
    if (byteCount > remaining)
        GenerateArchiveError();
}

// Storing writes the argument and returns it; loading ignores the argument and returns the count
// from the archive. elementBytes must not exceed the least space an element takes in the archive,
// or good data would be refused.
std::int32_t CArchive::SerializeCount(std::int32_t count, std::size_t elementBytes)
{
    if (IsStoring()) {
        *this << count;
        return count;
    }
    *this >> count;
    if (count < 0)
        GenerateArchiveError();
    CheckRemaining(static_cast<std::uint64_t>(count) * elementBytes);
    return count;
}

// A block of at least BUFFER_SIZE goes straight to the file, but only after the buffered bytes, to
// keep the order. A smaller one fills the room left and may be split across a flush.
void CArchive::WriteSlow(const void* bytes, std::size_t count)
{
    CheckOpen(TArchiveMode::Store);
    const auto* source = static_cast<const unsigned char*>(bytes);
    if (count >= BUFFER_SIZE) {
        FlushBuffer();
        m_file->Write(source, static_cast<std::int64_t>(count));
        return;
    }
    while (count) {
        if (m_current == BUFFER_SIZE)
            FlushBuffer();
        std::size_t room = BUFFER_SIZE - m_current;
        std::size_t n = count < room ? count : room;
        std::memcpy(m_buffer + m_current, source, n);
        m_current += n;
        source += n;
        count -= n;
    }
}

// The caller must want at least as many bytes as are buffered, since all of those are copied out
// first. With 10 buffered and 30 wanted, 20 come from the refill and m_current ends at 20.
void CArchive::ReadSlow(void* bytes, std::size_t count)
{
    CheckOpen(TArchiveMode::Load);
    auto* target = static_cast<unsigned char*>(bytes);
    std::size_t buffered = m_end - m_current;
    if (buffered) {
        std::memcpy(target, m_buffer + m_current, buffered);
        target += buffered;
        count -= buffered;
    }
    m_current = m_end = 0;
    if (count >= BUFFER_SIZE) {
        if (m_file->Read(target, static_cast<std::int64_t>(count)) != static_cast<std::int64_t>(count))
            GenerateArchiveError();
        return;
    }
    std::int64_t got = m_file->Read(m_buffer, static_cast<std::int64_t>(BUFFER_SIZE));
    m_end = static_cast<std::size_t>(got);
    // A refill shorter than the buffer is normal near the end of the file; it is an error only
    // when it cannot cover the request.
    if (m_end < count)
        GenerateArchiveError();
    std::memcpy(target, m_buffer, count);
    m_current = count;
}

void CArchive::SerializeVersion(int& version, int highestSupported)
{
    if (IsStoring()) {
        if (version < 0)
            TSL_INTERNAL_ERROR();
        WriteSmallValue(static_cast<std::uint32_t>(version));
        return;
    }
    std::uint32_t stored = ReadSmallValue();
    // The unsigned comparison comes first, because a value above INT_MAX could turn negative in
    // the cast and pass as a supported version.
    if (stored > static_cast<std::uint32_t>(INT_MAX) || static_cast<int>(stored) > highestSupported)
        GenerateArchiveError();
    version = static_cast<int>(stored);
}

// Writes 7 bits per byte, lowest group first, with the top bit set on each byte but the last. For
// 300 the low group is 0x2C, written as 0xAC, and the remaining 2 follows as 0x02.
void CArchive::WriteSmallValue(std::uint64_t value)
{
    unsigned char bytes[SMALL_VALUE_MAX_BYTES];
    std::size_t n = 0;
    while (value > SMALL_VALUE_MASK) {
        bytes[n++] = static_cast<unsigned char>((value & SMALL_VALUE_MASK) | SMALL_VALUE_MORE);
        value >>= SMALL_VALUE_BITS_PER_BYTE;
    }
    bytes[n++] = static_cast<unsigned char>(value);
    Write(bytes, n);
}

// Reverses WriteSmallValue for a value at most bits wide, and accepts only the shortest encoding,
// so that 0x80 0x00 is refused as a form of zero.
std::uint64_t CArchive::ReadSmallValue(int bits)
{
    std::uint64_t value = 0;
    unsigned shift = 0;
    for (int index = 0;; ++index, shift += SMALL_VALUE_BITS_PER_BYTE) {
        unsigned char byte;
        Read(&byte, 1);
        std::uint64_t group = byte & SMALL_VALUE_MASK;
        // In a 32-bit value the fifth byte has shift 28 and 4 bits left, so a group above 15 is
        // refused instead of losing its high bits.
        unsigned bitsLeft = static_cast<unsigned>(bits) - shift;
        // The group must fit in what is left of the value's width.
        if (bitsLeft < SMALL_VALUE_BITS_PER_BYTE && (group >> bitsLeft) != 0)
            GenerateArchiveError();
        value |= group << shift;
        if (!(byte & SMALL_VALUE_MORE)) {
            // A last group of zero after others is a longer form than needed.
            if (byte == 0 && index > 0)
                GenerateArchiveError();
            return value;
        }
        // No further group can fit here. Stopping also keeps shift below bits in the next round,
        // so bitsLeft cannot wrap around.
        if (bitsLeft <= SMALL_VALUE_BITS_PER_BYTE)
            GenerateArchiveError();
    }
}

std::uint32_t CArchive::ReadSmallValue()
{
    return static_cast<std::uint32_t>(ReadSmallValue(32));
}

std::uint64_t CArchive::ReadSmallValue64()
{
    return ReadSmallValue(64);
}

CArchive& CArchive::operator<<(bool value)
{
    unsigned char byte = value ? BOOL_TRUE : BOOL_FALSE;
    Write(&byte, 1);
    return *this;
}

CArchive& CArchive::operator>>(bool& value)
{
    unsigned char byte;
    Read(&byte, 1);
    if (byte != BOOL_FALSE && byte != BOOL_TRUE)
        GenerateArchiveError();
    value = byte == BOOL_TRUE;
    return *this;
}

CArchive& CArchive::operator>>(float& value)
{
    std::uint32_t bits;
    *this >> bits;
    value = std::bit_cast<float>(bits);
    return *this;
}

CArchive& CArchive::operator>>(double& value)
{
    std::uint64_t bits;
    *this >> bits;
    value = std::bit_cast<double>(bits);
    return *this;
}

CArchive& CArchive::operator<<(const CString& value)
{
    WriteSmallValue(static_cast<std::uint64_t>(value.GetLength()));
    Write(value.GetBuffer(), value.GetLength());
    return *this;
}

CArchive& CArchive::operator>>(CString& value)
{
    std::uint64_t length = ReadSmallValue64();
    CheckRemaining(length);
    std::string bytes(static_cast<std::size_t>(length), '\0');
    Read(bytes.data(), bytes.size());
    value = CString(std::move(bytes));
    return *this;
}

CArchive& CArchive::operator<<(const CUnicodeString& value)
{
    WriteSmallValue(static_cast<std::uint64_t>(value.GetLength()));
    for (char16_t unit : value.Std())
        *this << static_cast<std::uint16_t>(unit);
    return *this;
}

CArchive& CArchive::operator>>(CUnicodeString& value)
{
    std::uint64_t length = ReadSmallValue64();
    // Without this test the byte count could wrap: a length of 2^63 times 2 gives 0, which
    // CheckRemaining would accept.
    if (length > UINT64_MAX / UNICODE_UNIT_SIZE)
        GenerateArchiveError();
    CheckRemaining(length * UNICODE_UNIT_SIZE);
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    for (char16_t& unit : units) {
        std::uint16_t bits;
        *this >> bits;
        unit = static_cast<char16_t>(bits);
    }
    value = CUnicodeString(std::move(units));
    return *this;
}

// Writes the registered class name and then the object's own data. An empty name stands for a null
// object, so an object whose class has no name cannot be stored.
void CArchive::WriteObject(const IObject* object)
{
    CheckOpen(TArchiveMode::Store);
    if (!object) {
        *this << CUnicodeString();
        return;
    }
    CUnicodeString name = GetRegisteredName(*object);
    if (name.IsEmpty())
        TSL_INTERNAL_ERROR();
    *this << name;
    const_cast<IObject*>(object)->Serialize(*this);
}

CPtr<IObject> CArchive::ReadObject()
{
    CheckOpen(TArchiveMode::Load);
    std::uint64_t length = ReadSmallValue64();
    if (length == 0)
        return CPtr<IObject>();
    // The length is bounded before the name is allocated, and the depth before another object is
    // entered, since each nested object adds calls to the stack.
    if (length > MAX_CLASS_NAME_LENGTH || m_depth >= MAX_OBJECT_DEPTH)
        GenerateArchiveError();
    std::u16string units(static_cast<std::size_t>(length), u'\0');
    for (char16_t& unit : units) {
        std::uint16_t bits;
        *this >> bits;
        unit = static_cast<char16_t>(bits);
    }
    CUnicodeString name(std::move(units));
    if (!IsClassRegistered(name))
        GenerateArchiveError();
    CPtr<IObject> object = CreateObject(name);
    // Taken after the depth test and held during Serialize, where nested ReadObject calls see the
    // raised count.
    CDepthGuard guard(m_depth);
    object->Serialize(*this);
    return object;
}

// Resolves the id through the handle table, so it works only while the object is registered in
// this process. Zero can stand for null because RegisterHandle starts its ids at 1.
IObject* CArchive::ReadHandle()
{
    std::uint64_t id;
    *this >> id;
    if (id == 0)
        return nullptr;
    IObject* object = LookupHandle(id);
    if (!object)
        GenerateArchiveError();
    return object;
}

} // namespace Tsl
