// An object store in a temporary file of its own.
#pragma once

#include "Tsl/Exception.h"
#include "Tsl/File.h"
#include "Tsl/Object.h"
#include "Tsl/String.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Varnet {

// Load was given an id that the cache never handed out. Parameters: the
// cache file's name and the id.
extern const Tsl::CError ERR_VARNET_RECORD_NOT_FOUND;

// Keeps archived objects out of memory. Save writes an object in the archive's
// object form (its registered class name and its Serialize) as a record at the
// end of the cache's file and returns the record's id; Load reads a new object
// of the same class back from the record. The file is a temporary file (mode
// 0600) made on the first Save; it only grows while the cache lives: saving an
// object again appends a new record with a new id, and old records stay
// readable. In memory the cache keeps 16 bytes per record (offset, length and a
// checksum that catches damaged records) plus one buffer of new records.
// A cache belongs to one user at a time (no locking).
//
// Failures are check errors: an id not handed out is ERR_VARNET_RECORD_NOT_FOUND,
// a record that is damaged or does not read back as it was written is
// Tsl::ERR_BAD_ARCHIVE, and file trouble is Tsl::ERR_FILE. Saving null or an
// object of an unregistered class is an internal error.
class CObjectsFileCache {
public:
    // `bufferSize`: bytes of new records gathered in memory and written to the
    // file together (a record as large or larger goes straight to the file);
    // `indexPageSize`: the index grows by pages of this many records;
    // `unlinkWhenOpen`: true removes the file's name as soon as the file is
    // open, so that nothing is left behind even after a crash; false keeps the
    // name until the cache is destroyed. Sizes below 1 are internal errors.
    CObjectsFileCache(int bufferSize, int indexPageSize, bool unlinkWhenOpen);
    ~CObjectsFileCache();
    CObjectsFileCache(const CObjectsFileCache&) = delete;
    CObjectsFileCache& operator=(const CObjectsFileCache&) = delete;

    // Ids start at 1 and count up.
    std::int32_t Save(Tsl::IObject* object);
    Tsl::CPtr<Tsl::IObject> Load(std::int32_t id);

private:
    struct CRecord {
        std::int64_t offset;
        std::uint32_t length;
        std::uint32_t checksum;
    };

    void OpenFile();
    void WritePending();
    void WriteToFile(const unsigned char* bytes, std::size_t count);
    CRecord& RecordOf(std::int32_t id);
    void ReadRecord(const CRecord& record, unsigned char* bytes);

    std::size_t m_bufferSize;
    std::size_t m_indexPageSize;
    bool m_unlinkWhenOpen;
    Tsl::CFile m_file;
    Tsl::CUnicodeString m_name;
    // Bytes in the file; the pending records follow them.
    std::int64_t m_fileLength = 0;
    std::vector<unsigned char> m_pending;
    std::vector<std::unique_ptr<CRecord[]>> m_index;
    std::int32_t m_count = 0;
};

} // namespace Varnet
