// What a save writes, as the writer's own records that live for the save:
// the queue of entities in writing order (stored objects, object-stream
// packages, cross-reference sections), the renumbering from the document's
// object numbers to those of the output, the scratch document in which the
// writer makes the objects the saved document does not have, and the objects
// file cache that holds the bodies of stored objects not in use, so that a
// large document is saved without holding every body in memory.
#pragma once

#include "Objects/ObjectIdSet.h"
#include "Writer/PdfWriterInterfaces.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"
#include "Varnet/ObjectsFileCache.h"

#include <cstddef>
#include <cstdint>

namespace Tsl {
class CMemoryFile;
class IObject;
} // namespace Tsl

namespace Quillon {

class CDocument;
class CPdfDictionary;
class CPdfDocument;
class CPdfObject;
class CPdfStoredObject;
class CPdfStoredPackage;
class CPdfStoredXrefSection;
class IPdfObjectStream;

class QUILLON_API CPdfStoredDocument final : public IRenumberingInfo {
public:
    // The objects file cache gathers this many bytes of records before it
    // writes them, and grows its index by pages of this many records.
    static constexpr int CacheBufferSize = 4096;
    static constexpr int CacheIndexPageSize = 1024;
    static constexpr std::int64_t NoOffset = -1;

    // Makes the scratch document: an empty PDF document with the font
    // services of the document being saved, or with the library's own when
    // none are given (an FDF document).
    explicit CPdfStoredDocument(Tsl::IObject* fontServices);
    ~CPdfStoredDocument() override;
    CPdfStoredDocument(const CPdfStoredDocument&) = delete;
    CPdfStoredDocument& operator=(const CPdfStoredDocument&) = delete;

    std::int32_t GetNewNumber(std::int32_t objectNumber) const override;
    // Only pairs that change a number are kept.
    void SetNewNumber(std::int32_t oldNumber, std::int32_t newNumber);
    // Once set, every object is written under generation 0.
    std::int32_t GetNewGeneration(std::int32_t generation) const override
    {
        return m_zeroGenerations ? 0 : generation;
    }
    void SetZeroGenerations() noexcept { m_zeroGenerations = true; }

    void AddObject(CPdfStoredObject* object);
    void AddPackage(CPdfStoredPackage* package);
    // A section is queued once.
    void AddXrefSection(CPdfStoredXrefSection* section);

    std::size_t GetEntityCount() const noexcept { return m_entities.GetSize(); }
    // Lets a written entity go; its place in the queue stays, empty.
    void ReleaseEntity(std::size_t index);
    IPdfStoredEntity* GetEntity(std::size_t index) const;
    IPdfStoredEntity* GetLastEntity() const;
    std::size_t GetPackageCount() const noexcept { return m_packages.GetSize(); }
    CPdfStoredPackage* GetPackage(std::size_t index) const;
    std::size_t GetXrefSectionCount() const noexcept { return m_sections.GetSize(); }
    CPdfStoredXrefSection* GetXrefSection(std::size_t index) const;

    // The lengths of the three lists, so that a writer that writes an entity
    // once more can first drop what the failed attempt queued.
    struct CQueueMark {
        std::size_t entities;
        std::size_t packages;
        std::size_t sections;
    };
    CQueueMark GetQueueMark() const noexcept;
    void TruncateQueue(const CQueueMark& mark);

    // A new stored object whose value is a new empty dictionary of a new
    // scratch object, listed in no section: the encryption dictionary.
    Tsl::CPtr<CPdfStoredObject> CreateDictionaryObject(Tsl::CPtr<CPdfDictionary>& dictionary);
    // The same in the scratch form; a given section lists it.
    Tsl::CPtr<CPdfStoredObject> CreateWriterObject(CPdfStoredXrefSection* section,
                                                   Tsl::CPtr<CPdfDictionary>& dictionary);
    // A scratch object with a new empty stream (pinned when asked), listed
    // in the section when one is given: object streams and cross-reference
    // streams.
    Tsl::CPtr<CPdfStoredObject> CreateStreamDictionaryObject(CPdfStoredXrefSection* section, bool pin,
                                                             IPdfObjectStream*& stream,
                                                             Tsl::CPtr<CPdfDictionary>& dictionary);
    // A new scratch object whose stream data is the whole file.
    CPdfObject* CreateStreamObject(Tsl::CMemoryFile* file);

    CPdfDocument& GetScratchDocument() const;
    Varnet::CObjectsFileCache& GetObjectsCache() noexcept { return m_objectsCache; }

    // The length of the written file, recorded once by the writer.
    std::int64_t GetEndOffset() const noexcept { return m_endOffset; }
    void SetEndOffset(std::int64_t offset);

private:
    CPdfObject* CreateScratchObject();
    Tsl::CPtr<CPdfDictionary> GiveNewDictionary(CPdfObject& object);

    static constexpr std::uint32_t RenumberingHashSize = 31;

    Tsl::CArray<Tsl::CPtr<IPdfStoredEntity>> m_entities;
    Tsl::CArray<Tsl::CPtr<CPdfStoredPackage>> m_packages;
    Tsl::CArray<Tsl::CPtr<CPdfStoredXrefSection>> m_sections;
    Tsl::CPtr<CPdfDocument> m_scratchDocument;
    Tsl::CMap<std::int32_t, std::int32_t> m_renumbering{RenumberingHashSize};
    std::int64_t m_endOffset = NoOffset;
    bool m_zeroGenerations = false;
    Varnet::CObjectsFileCache m_objectsCache{CacheBufferSize, CacheIndexPageSize, true};
};

// Whether a full save leaves the value under a dictionary's key unfollowed
// (Pg, Stm and StmOwn): an object reached only through such values is not
// written, and references to it are written as null.
QUILLON_API bool IsUnfollowedKey(const Tsl::CString& key);

// Empties the set and fills it with the unique ids of the live objects
// reachable from the trailer's Root and then its Info, without following the
// values of Pg, Stm and StmOwn: what a full save writes.
QUILLON_API void FindUsedObjects(CDocument* document, Tsl::CHashTable<std::int64_t>& ids);
// The same from a trailer dictionary given by the caller. With
// `emptyObjects`, the objects the walk reads from the file are let go again
// once walked, and the list receives the ids of those reached whose value is
// null. A reached object that the file holds damaged is walked no further
// (its value counts as null); one that cannot be found at all is reached by
// nothing, and the document's host hears of it.
QUILLON_API void FindUsedObjects(CDocument* document, CPdfDictionary* trailer, Tsl::CHashTable<std::int64_t>& ids,
                                 Tsl::CArray<std::int64_t>* emptyObjects = nullptr);
// The same into a set of bits, as a save of a large file needs.
QUILLON_API void FindUsedObjects(CDocument* document, CPdfDictionary* trailer, CObjectIdSet& ids,
                                 Tsl::CArray<std::int64_t>* emptyObjects = nullptr);

} // namespace Quillon
