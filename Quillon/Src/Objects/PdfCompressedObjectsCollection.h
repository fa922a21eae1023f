// The parsed headers of the object streams of one document.
//
// An object stream holds N objects after a header of N pairs (object number,
// offset from /First). Its header is parsed once; the decoded data of the
// stream is held in memory while its objects are read, so that they are all
// parsed from one decoded buffer. The headers of one document keep the data of
// a few streams at a time, within a budget, and give it up once every object
// of a stream has been read.
#pragma once

#include "Base/PdfTypes.h"
#include "Tsl/Array.h"
#include "Tsl/Map.h"
#include "Tsl/Object.h"

#include <cstdint>

namespace Quillon {

class CPdfObject;
class CPdfObjectsManager;
class CPdfValue;
class CPdfCompressedObjectsCollections;

class CPdfCompressedObjectsCollection : public virtual Tsl::IObject {
public:
    // The object of the stream must be given (internal error otherwise); it
    // outlives the header. The headers of its document hold the decoded data.
    CPdfCompressedObjectsCollection(CPdfObject* streamObject, CPdfCompressedObjectsCollections* owner = nullptr);

    // The number of the object at the index. The header is parsed first: a
    // stream dictionary without an integer /First or /N raises
    // ERR_QUILLON_INVALID_FILE, and so does an index the header does not
    // hold.
    std::int32_t GetObjectNumber(std::int32_t index);
    // The value of the object at the index, or null when the stream's data
    // cannot be had.
    void ReadObject(Tsl::CPtr<CPdfValue>& value, std::int32_t index);
    // The number of objects the header lists.
    std::int32_t GetCount();
    // The first index at which the header lists the object of the number;
    // -1 when it lists none.
    std::int32_t FindIndex(std::int32_t objectNumber);

    // Gives up the decoded data held in memory; it is decoded again when
    // needed.
    void DropDecodedData() noexcept;
    std::int64_t GetHeldBytes() const noexcept { return static_cast<std::int64_t>(m_data.GetSize()); }

private:
    ~CPdfCompressedObjectsCollection() override;

    struct CEntry {
        std::int32_t objectNumber;
        std::int64_t offset;
        bool read;
    };

    void ParseIfNeeded();
    void Parse();
    // The decoded data, decoding it when it is not held; false when it
    // cannot be had.
    bool HoldData();
    std::size_t CheckedIndex(std::int32_t index);

    CPdfObject* m_streamObject;
    CPdfCompressedObjectsCollections* m_owner;
    std::int64_t m_first = -1;
    bool m_parsed = false;
    Tsl::CArray<CEntry> m_entries;
    // The first index of each number, made when an index is searched for.
    Tsl::CMap<std::int32_t, std::int32_t> m_indexesByNumber;
    std::size_t m_unreadCount = 0;
    bool m_dataHeld = false;
    CByteArray m_data;
};

// The headers of the object streams of one document, by the object number of
// the stream, and the budget of the decoded data they hold.
class CPdfCompressedObjectsCollections {
public:
    explicit CPdfCompressedObjectsCollections(CPdfObjectsManager& manager) : m_manager(manager) {}
    CPdfCompressedObjectsCollections(const CPdfCompressedObjectsCollections&) = delete;
    CPdfCompressedObjectsCollections& operator=(const CPdfCompressedObjectsCollections&) = delete;
    ~CPdfCompressedObjectsCollections();

    // The header of the object stream (number, generation 0), made on first
    // use; null while the document has no such object.
    CPdfCompressedObjectsCollection* Get(std::int32_t streamNumber);
    // Forgets every header.
    void Clear();

    // A header that now holds its decoded data; the data of the headers used
    // least recently goes while the budget is exceeded.
    void NoteHeld(CPdfCompressedObjectsCollection* collection);
    // A header that gave its data up.
    void NoteDropped(CPdfCompressedObjectsCollection* collection) noexcept;

private:
    CPdfObjectsManager& m_manager;
    Tsl::CMap<std::int32_t, Tsl::CPtr<CPdfCompressedObjectsCollection>> m_collections;
    // The headers holding data, the most recent last.
    Tsl::CArray<CPdfCompressedObjectsCollection*> m_held;
};

} // namespace Quillon
