#include "Varnet/ObjectsFileCache.h"

#include "Tsl/Archive.h"
#include "Tsl/MemoryFile.h"
#include "Tsl/TempFile.h"

#include <climits>
#include <cstring>

namespace Varnet {
namespace {

const char16_t* const FILE_PREFIX = u"objcache";
const char16_t* const FILE_EXTENSION = u"tmp";
const char16_t* const RECORD_TOO_LARGE_TEXT = u"an object's record is too large";
const char16_t* const TOO_MANY_RECORDS_TEXT = u"the cache holds too many records";
constexpr std::uint32_t CHECKSUM_SEED = 2166136261u;
constexpr std::uint32_t CHECKSUM_PRIME = 16777619u;

// FNV-1a: cheap, and enough to tell a damaged record from a good one.
std::uint32_t Checksum(const unsigned char* bytes, std::size_t count) noexcept
{
    std::uint32_t hash = CHECKSUM_SEED;
    for (std::size_t i = 0; i < count; ++i) {
        hash ^= bytes[i];
        hash *= CHECKSUM_PRIME;
    }
    return hash;
}

} // namespace

const Tsl::CError ERR_VARNET_RECORD_NOT_FOUND("ERR_VARNET_RECORD_NOT_FOUND");

CObjectsFileCache::CObjectsFileCache(int bufferSize, int indexPageSize, bool unlinkWhenOpen)
    : m_bufferSize(static_cast<std::size_t>(bufferSize)), m_indexPageSize(static_cast<std::size_t>(indexPageSize)),
      m_unlinkWhenOpen(unlinkWhenOpen)
{
    if (bufferSize < 1 || indexPageSize < 1)
        TSL_INTERNAL_ERROR();
}

CObjectsFileCache::~CObjectsFileCache()
{
    m_file.Abort();
    if (!m_unlinkWhenOpen && !m_name.IsEmpty())
        Tsl::TempFile::Delete(m_name);
}

void CObjectsFileCache::OpenFile()
{
    m_name = Tsl::TempFile::Open(m_file, FILE_PREFIX, FILE_EXTENSION);
    if (m_unlinkWhenOpen)
        Tsl::TempFile::Delete(m_name);
}

void CObjectsFileCache::WriteToFile(const unsigned char* bytes, std::size_t count)
{
    m_file.Seek(m_fileLength, Tsl::SEEK_FROM_START);
    m_file.Write(bytes, static_cast<std::int64_t>(count));
    m_fileLength += static_cast<std::int64_t>(count);
}

void CObjectsFileCache::WritePending()
{
    if (m_pending.empty())
        return;
    WriteToFile(m_pending.data(), m_pending.size());
    m_pending.clear();
}

CObjectsFileCache::CRecord& CObjectsFileCache::RecordOf(std::int32_t id)
{
    auto index = static_cast<std::size_t>(id - 1);
    return m_index[index / m_indexPageSize][index % m_indexPageSize];
}

std::int32_t CObjectsFileCache::Save(Tsl::IObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    if (!m_file.IsOpen())
        OpenFile();
    if (m_count == INT32_MAX)
        Tsl::GenerateCheck(Tsl::ERR_FILE, m_name, TOO_MANY_RECORDS_TEXT);

    Tsl::CMemoryFile scratch(m_name);
    {
        Tsl::CArchive archive(scratch, Tsl::TArchiveMode::Store);
        archive.WriteObject(object);
        archive.Close();
    }
    const unsigned char* bytes = scratch.GetData();
    std::int64_t length = scratch.GetLength();
    if (length > static_cast<std::int64_t>(UINT32_MAX))
        Tsl::GenerateCheck(Tsl::ERR_FILE, m_name, RECORD_TOO_LARGE_TEXT);
    auto count = static_cast<std::size_t>(length);

    auto index = static_cast<std::size_t>(m_count);
    if (index % m_indexPageSize == 0 && index / m_indexPageSize == m_index.size())
        m_index.push_back(std::make_unique<CRecord[]>(m_indexPageSize));

    CRecord record{m_fileLength + static_cast<std::int64_t>(m_pending.size()), static_cast<std::uint32_t>(count),
                   Checksum(bytes, count)};
    if (m_pending.size() + count > m_bufferSize)
        WritePending();
    if (count >= m_bufferSize) {
        WriteToFile(bytes, count);
    } else {
        if (m_pending.capacity() < m_bufferSize)
            m_pending.reserve(m_bufferSize);
        m_pending.insert(m_pending.end(), bytes, bytes + count);
    }
    ++m_count;
    RecordOf(m_count) = record;
    return m_count;
}

void CObjectsFileCache::ReadRecord(const CRecord& record, unsigned char* bytes)
{
    if (record.offset >= m_fileLength) {
        auto start = static_cast<std::size_t>(record.offset - m_fileLength);
        if (start + record.length > m_pending.size())
            TSL_INTERNAL_ERROR();
        std::memcpy(bytes, m_pending.data() + start, record.length);
        return;
    }
    m_file.Seek(record.offset, Tsl::SEEK_FROM_START);
    if (m_file.Read(bytes, record.length) != static_cast<std::int64_t>(record.length))
        Tsl::GenerateCheck(Tsl::ERR_BAD_ARCHIVE, m_name);
}

Tsl::CPtr<Tsl::IObject> CObjectsFileCache::Load(std::int32_t id)
{
    if (id < 1 || id > m_count)
        Tsl::GenerateCheck(ERR_VARNET_RECORD_NOT_FOUND, m_name, Tsl::UnicodeStr(static_cast<std::int64_t>(id)));
    const CRecord& record = RecordOf(id);
    std::vector<unsigned char> bytes(record.length);
    ReadRecord(record, bytes.data());
    if (Checksum(bytes.data(), bytes.size()) != record.checksum)
        Tsl::GenerateCheck(Tsl::ERR_BAD_ARCHIVE, m_name);

    Tsl::CMemoryFile view(bytes.data(), static_cast<std::int64_t>(bytes.size()), m_name);
    Tsl::CArchive archive(view, Tsl::TArchiveMode::Load);
    Tsl::CPtr<Tsl::IObject> object = archive.ReadObject();
    archive.Close();
    // A class that reads back other than it wrote leaves bytes over.
    if (!object || view.GetPosition() != view.GetLength())
        Tsl::GenerateCheck(Tsl::ERR_BAD_ARCHIVE, m_name);
    return object;
}

} // namespace Varnet
