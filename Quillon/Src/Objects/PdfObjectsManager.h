// The store of the indirect objects of one document.
//
// The manager holds every object handle under its unique id, hands out object
// numbers, owns the reference targets through which references name objects,
// and keeps the cross-reference entries that the file announced but that are
// not objects yet ("pending items"): a pending item becomes an object only
// when its number, or every object, is asked for. It also imports objects
// from other documents, keeping their unique ids and reference keys so that
// references copied along with them resolve to the copies.
//
// Objects are handed out as plain pointers that the manager keeps alive,
// unless a counted pointer is returned.
#pragma once

#include "Objects/PdfCompressedObjectsCollection.h"
#include "Objects/PdfObjectTable.h"
#include "Quillon/Export.h"
#include "Reader/XrefItem.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"
#include "Tsl/Object.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace Tsl {
class CBaseFile;
}

namespace Quillon {

class CDocument;
class CPdfDictionary;
class CPdfObject;
class CPdfObjRef;
class CPdfRefTarget;
class CPdfValue;
class IPdfObject;

// The key of the reference targets by object number and generation.
struct CObjectNumberKey {
    std::int32_t number;
    std::int32_t generation;

    friend bool operator==(const CObjectNumberKey& a, const CObjectNumberKey& b) noexcept = default;
};

// number × 32 + generation.
inline std::uint32_t HashKey(const CObjectNumberKey& key) noexcept
{
    constexpr std::uint32_t GenerationsPerNumber = 32;
    return static_cast<std::uint32_t>(key.number) * GenerationsPerNumber + static_cast<std::uint32_t>(key.generation);
}

class QUILLON_API CPdfObjectsManager {
public:
    explicit CPdfObjectsManager(CDocument* document);
    virtual ~CPdfObjectsManager();
    CPdfObjectsManager(const CPdfObjectsManager&) = delete;
    CPdfObjectsManager& operator=(const CPdfObjectsManager&) = delete;

    CDocument* GetDocument() const noexcept { return m_document; }

    // Replaces the pending items by the reader's entries (one per number is
    // kept: the one of the smallest order), and the numbers of the
    // cross-reference streams, which never become objects.
    void SetXrefItems(std::span<const CXrefItem> items, const Tsl::CHashTable<std::int32_t>& xrefStreamNumbers);
    // The same with the reader's table, which finds the entry of a number
    // when it is asked for; null for none.
    void SetXrefTable(CXrefItemTable* table, const Tsl::CHashTable<std::int32_t>& xrefStreamNumbers);
    // Turns every pending item into an object, once per SetXrefItems: plain
    // objects first, then the objects inside object streams.
    void PublishPendingItems();
    // Counted once, by a walk over the table.
    std::size_t GetPendingItemCount();
    // Whether the table holds any item: the walk stops at the first.
    bool HasPendingItems();
    // Once for a table of the file, at the first new number or the first
    // question whether the document is read as repaired: where an entry
    // leads to no header, or to the header of another object, the document
    // is read as a repaired one (an update lists every object) and the file
    // is scanned for its objects, before any new number is handed out.
    void CheckEntriesAgainstFile();

    // The object of the pair, making it from its pending item when needed.
    Tsl::CPtr<CPdfObject> GetObject(std::int32_t objectNumber, std::int32_t generation);
    Tsl::CPtr<CPdfObject> GetObjectByUniqueId(std::int64_t uniqueId) const;
    Tsl::CPtr<IPdfObject> GetObjectByUniqueIdPtr(std::int64_t uniqueId) const;
    bool IsRegistered(std::int32_t objectNumber, std::int32_t generation) const;
    // Every live object (marked deleted ones left out) by ascending number.
    void GetAllObjects(Tsl::CArray<Tsl::CPtr<IPdfObject>>& objects);
    // Every registered object, deleted ones included.
    std::int32_t GetObjectCount();

    std::int32_t GetMaxObjectNumber() const noexcept { return m_highestNumber; }
    // One more than the highest number; it becomes the highest. A document
    // whose numbers reach the largest 32-bit number gives
    // ERR_QUILLON_INVALID_FILE.
    std::int32_t NextObjectNumber();
    void SetFirstFreeNumber(std::int32_t number);
    std::int32_t GetFirstFreeNumber() const noexcept { return m_firstFreeNumber; }

    // A new empty object with the next number, registered.
    CPdfObject* CreateNewObject();
    // A registered object whose content lies at the offset of the file, or
    // null when the pair read at the offset is registered already. Where the
    // object locators of source files come in.
    virtual CPdfObject* AddFileObject(Tsl::CBaseFile* file, std::int64_t offset, std::int32_t objectNumber);
    // A registered object stored inside an object stream, or null. The
    // object at the index is taken, unless the stream's header holds the
    // object of the number given (when it is 1 or more) at another index.
    // Where the object-stream locators come in.
    virtual CPdfObject* AddCompressedObject(std::int32_t streamNumber, std::int32_t index, std::int32_t objectNumber);
    // The parsed header of the object stream with that number, made on first
    // use and kept until Clear; null while there is no such object.
    CPdfCompressedObjectsCollection* GetCompressedObjectsCollection(std::int32_t streamNumber);

    // The id of the target of the pair. A pair of generation 0 that no
    // object holds yet has an implied target: its id is the number's place in
    // a block of ids kept for this manager, and nothing is stored for it until
    // an object is registered for the pair. Other pairs get a stored unbound
    // target when there is none yet.
    std::int64_t GetOrCreateRefTargetId(std::int32_t objectNumber, std::int32_t generation);
    // The stored target of the id, or null (an implied target is not stored
    // while no object holds it; one bound through its number's slot is
    // stored now).
    CPdfRefTarget* FindRefTarget(std::int64_t targetId);
    // What a reference of the id leads to: its object (made from its pending
    // item when needed), or null when the id names no target here.
    Tsl::CPtr<CPdfObject> GetTargetObject(std::int64_t targetId);
    // The pair of the target of the id; false when the id names no target here.
    bool GetTargetPair(std::int64_t targetId, std::int32_t& objectNumber, std::int32_t& generation) const;
    // A mark of what the references of the document name: it changes with
    // every object registered or removed and every binding of a target or a
    // number, and no two managers ever show the same mark. While it stays,
    // GetTargetObject answers every target as it answered it before, so a
    // holder may keep the object it was given beside the mark.
    std::uint64_t GetBindingStamp() const noexcept { return m_bindingStamp; }

    // Registers an object made in this document: binds the target of its pair
    // (references made before keep working) and gives it the target's id as
    // its reference key.
    void RegisterObject(CPdfObject* object);
    // Registers an object imported from another document, which keeps its
    // reference key.
    void RegisterCopiedObject(CPdfObject* object);
    // Forgets the object and its targets; an object not registered here is
    // left alone.
    void RemoveObject(CPdfObject* object);
    void CopyObjectContent(CPdfObject* target, CPdfObject* source);
    void SwapObjectContents(CPdfObject* a, CPdfObject* b);

    // The record of imports: the copy here of an object of another document
    // is the object registered under that object's unique id (an import
    // keeps the unique id and the reference key, so that references cloned
    // from the other document lead to the copy). The entry of a copy counts
    // while the copy stands as it was brought: not marked deleted, its
    // content (the value, and a stream's data) equal to the source object's,
    // and, for a page or node an operation lists, not brought by an earlier
    // operation (which lists it already, or listed it and lost it).
    //
    // An operation between documents opens a bringing; BringObjects then
    // copies anew, under new unique ids and reference keys, every object an
    // entry of which does not count and every object that names such an
    // object (their references naming the new copies), and until the
    // bringing ends ImportObject answers those new copies and CopyOf names
    // them: nothing is copied twice within one operation.
    void BeginBringing();
    void EndBringing();
    // Brings the listed objects of the source (the pages and nodes the
    // operation lists) and what they need, as the dependency import finds
    // it (their entries but Parent, not into other pages, the page tree,
    // the outlines or the structure tree); the annotations of a page copied
    // anew are copied anew with it. Answers the copies made anew.
    Tsl::CArray<Tsl::CPtr<CPdfObject>> BringObjects(CDocument* source, std::span<CPdfObject* const> listed);
    // Whether the object of the unique id was made by the open bringing.
    bool IsBroughtNow(std::int64_t uniqueId) const;
    // The copy here of the source object of the unique id: the one made anew
    // by the open bringing, else the record's (null for none).
    Tsl::CPtr<CPdfObject> CopyOf(std::int64_t sourceUniqueId) const;
    // The references of the value (a clone of a source value) that name
    // objects copied anew name the new copies.
    void NameNewCopies(Tsl::CPtr<CPdfValue>& value) const;

    // The copy of an object of another document (made once; a second import
    // gives the same copy, or the new copy of the open bringing), or null
    // for an object of this document.
    CPdfObject* ImportObject(CPdfObject* object);
    // Imports every live object of the source not imported yet.
    void ImportAllObjects(CDocument* source);
    // Imports a page of a PDF document with every object it needs, the page's
    // own object last.
    void ImportObjectWithDependencies(CDocument* source, std::int32_t pageIndex, bool wholeCatalog);
    // The same for a page object and the catalog dictionary of the source:
    // the objects reached from the page's entries (not through Parent) and
    // from the catalog (the whole catalog, or only its OutputIntents), without
    // entering other pages, the page tree, the outlines or the structure tree.
    void ImportPageWithDependencies(CDocument* source, CPdfObject* page, CPdfDictionary* catalog, bool wholeCatalog);
    // Imports the object and everything its value reaches.
    CPdfObject* ImportObjectForDocument(CPdfObject* object);
    // A value of this document for a value of the source: the objects it
    // reaches are imported first, so that its references resolve here.
    void CopyValueFromDocument(Tsl::CPtr<CPdfValue>& copy, const CPdfValue* value, CDocument* source);

    // The unique ids of the objects made by CreateNewObject, in order.
    const Tsl::CArray<std::int64_t>& GetCreatedObjectIds() const noexcept { return m_createdIds; }

    // Forgets every object, target and pending item; the numbering stays.
    void Clear();

private:
    // The binding of RegisterObject, for an object the table holds already.
    void BindRegisteredObject(CPdfObject& registered, std::int32_t objectNumber, std::int32_t generation);
    CPdfObject* FindRegistered(std::int32_t objectNumber, std::int32_t generation) const;
    // The number whose implied target has the id, or -1 when the id is not
    // one of a live implied target.
    std::int32_t ImpliedTargetNumber(std::int64_t targetId) const;
    // The stored target of the pair, made bound or unbound with the implied
    // id when the pair still has one, otherwise with a fresh id.
    CPdfRefTarget* StoreRefTarget(std::int32_t objectNumber, std::int32_t generation);
    void RaiseHighestNumber(std::int32_t objectNumber) noexcept;
    CPdfObject* PublishPendingItem(const CXrefItem& item);
    // AddFileObject; with `lookElsewhere`, an offset that holds the header of
    // another object makes the object of the number where the file holds it.
    CPdfObject* AddFileObject(Tsl::CBaseFile* file, std::int64_t offset, std::int32_t objectNumber, bool lookElsewhere);
    // The object of the number where the scan of the file's object headers
    // found it, the scan made (with a warning) on the first such need; null
    // when the file holds none.
    CPdfObject* AddMisplacedObject(std::int32_t objectNumber);
    // The same once the scan was made; null before it.
    CPdfObject* AddScannedObject(std::int32_t objectNumber);
    // Scans the file for its object headers, once, and raises the highest
    // number to the highest found; `misplaced` warns of an entry that leads
    // to another object (once).
    void ScanSourceFile(bool misplaced);
    // Makes the objects of the scanned items no entry of the table made,
    // once per scan.
    void PublishScannedItems();
    // The stored target of the id, without making one for a bound slot.
    CPdfRefTarget* FindStoredTarget(std::int64_t targetId) const;
    // The unique id of the object bound to the implied target of the number
    // through its slot, or NoBinding.
    std::int64_t SlotBinding(std::int32_t objectNumber) const;
    // Stores the target that the number's slot stands for, as registering
    // its object would have stored it, and empties the slot; nothing without
    // a binding. What needs the target itself calls this first.
    void StoreSlotTarget(std::int32_t objectNumber);
    void NoteBindingChange() noexcept;

    // The numbers whose pending items were handled, in pages of bits made
    // when a number of theirs is added.
    class CNumberSet {
    public:
        bool Contains(std::int32_t number) const;
        void Add(std::int32_t number);
        void Clear() { m_pages.RemoveAll(); }

    private:
        static constexpr std::int32_t PageBits = 4096;
        static constexpr std::int32_t WordBits = 64;
        using TPage = std::array<std::uint64_t, PageBits / WordBits>;
        Tsl::CMap<std::int32_t, TPage> m_pages;
    };

    // The unique ids of the objects bound to the implied targets of their
    // numbers, by number, in pages made when a number of theirs is bound: an
    // object of generation 0 registered under its number's implied id needs
    // no stored target until something asks for the target itself.
    class CImpliedBindings {
    public:
        static constexpr std::int64_t NoBinding = -1;
        std::int64_t Get(std::int32_t number) const;
        void Set(std::int32_t number, std::int64_t objectId);
        void Clear() { m_pages.clear(); }

    private:
        static constexpr std::int32_t PageSlots = 256;
        using TPage = std::array<std::int64_t, PageSlots>;
        std::vector<std::unique_ptr<TPage>> m_pages;
    };
    static constexpr std::int64_t NoBinding = CImpliedBindings::NoBinding;

    CDocument* m_document;
    std::uint64_t m_bindingStamp;
    CPdfObjectTable m_objects;
    CImpliedBindings m_impliedBindings;
    Tsl::CArray<std::int64_t> m_createdIds;
    std::int32_t m_firstFreeNumber = 1;
    std::int32_t m_highestNumber = 1;
    Tsl::CMap<CObjectNumberKey, Tsl::CPtr<CPdfRefTarget>> m_targetsByNumber;
    Tsl::CMap<std::int64_t, Tsl::CPtr<CPdfRefTarget>> m_targetsById;
    // The block of the implied targets' ids: the id of number n is base + n.
    // A new block comes with Clear, so that references made before it lead
    // nowhere, as stored targets forgotten do.
    static constexpr std::int64_t ImpliedIdCount = std::int64_t{1} << 31;
    std::int64_t m_impliedIdBase;
    // The numbers whose implied target was stored and then removed with its
    // object: their ids lead nowhere from then on.
    CNumberSet m_retiredImpliedNumbers;
    Tsl::CPtr<CXrefItemTable> m_pendingItems;
    CNumberSet m_publishedNumbers;
    // -1 until counted.
    std::int64_t m_pendingCount = -1;
    Tsl::CHashTable<std::int32_t> m_xrefStreamNumbers;
    bool m_published = false;
    // The objects of the file as the scan of its object headers found them;
    // null until a cross-reference entry was found to lead to another object.
    Tsl::CPtr<CXrefItemList> m_scannedItems;
    bool m_scannedPublished = false;
    bool m_warnedMisplaced = false;
    // Whether the entries of the table were checked against the file.
    bool m_entriesChecked = false;
    // The highest number any target was made for, so that new objects are
    // never numbered into a target that references already hold.
    std::int32_t m_highestTargetNumber = 0;
    // Objects inside object streams being made; an object stream cannot
    // itself lie in an object stream.
    std::int32_t m_compressedPublishDepth = 0;
    CPdfCompressedObjectsCollections m_objectStreamHeaders{*this};
    // The open bringing: the unique ids of the objects it made, the copies
    // it made anew by the source object's unique id, and references to them
    // by the source object's reference key.
    bool m_bringing = false;
    Tsl::CHashTable<std::int64_t> m_broughtNow;
    Tsl::CMap<std::int64_t, Tsl::CPtr<CPdfObject>> m_madeAnew;
    Tsl::CMap<std::int64_t, Tsl::CPtr<CPdfObjRef>> m_renamedKeys;
    // The stream data of each copy of a stream and of its source as the
    // import left them (a copy takes the data into a window of its own):
    // the body, its length and level, by the copy's unique id. The data of
    // either changed is no longer the data brought.
    struct TStreamMark {
        const void* sourceBody = nullptr;
        std::int64_t sourceLength = 0;
        std::int32_t sourceLevel = 0;
        const void* copyBody = nullptr;
        std::int64_t copyLength = 0;
        std::int32_t copyLevel = 0;
        friend bool operator==(const TStreamMark&, const TStreamMark&) = default;
    };
    static TStreamMark MarkOf(CPdfObject& copy, CPdfObject& source);
    bool SameContent(CPdfObject& copy, CPdfObject& source) const;
    Tsl::CMap<std::int64_t, TStreamMark> m_streamMarks;
};

} // namespace Quillon
