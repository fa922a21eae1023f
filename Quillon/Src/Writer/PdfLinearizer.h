// The layout of a linearised file ("fast web view"): which part of the file
// each object goes into, the order and numbers of the objects, the
// linearisation parameter dictionary and the primary hint stream.
//
// The parts, in file order:
//   the linearisation dictionary and the first-page cross-reference section;
//   the catalog with the objects a viewer needs to open the document
//     (ViewerPreferences, PageMode, Threads, OpenAction, AcroForm) that no
//     outline item reaches, and the encryption dictionary;
//   the primary hint stream;
//   the first page: its page object and every object it uses, with the
//     outlines when the document opens showing them;
//   each later page: its page object and the objects only it uses;
//   the objects several later pages share;
//   the outlines (otherwise), and every other object;
//   the main cross-reference section.
// A page uses what its entries reach, without going up to its parent, into
// its thumbnail or into other pages, together with the attributes it
// inherits from the page tree. The parts after the first page are numbered
// from 1 in file order, then the first part, and the hint stream last.
//
// The linearizer writes no byte: it queues the entities in the writer's
// stored document, and once the writer has written them it fills in what
// only the written file tells (the dictionary's L, H, O, E and T, and the
// hint tables), which the writer writes again in place.
#pragma once

#include "Objects/ObjectIdSet.h"
#include "Writer/PdfLinearizationHints.h"
#include "Writer/PdfStoredObject.h"
#include "Writer/PdfStoredXrefSection.h"
#include "Quillon/Export.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"

#include <cstdint>
#include <functional>

namespace Quillon {

class CPdfDictionary;
class CPdfDocument;
class CPdfObject;
class CPdfStoredDocument;
class IPdfObjectStream;

class QUILLON_API CPdfLinearizer {
public:
    // The parts of the file, in file order.
    enum TPart : std::int32_t {
        PartUnplaced = -1,
        PartOpenDocument = 0,
        PartFirstPage = 1,
        PartPage = 2,
        PartShared = 3,
        PartOutlines = 4,
        PartOther = 5,
    };
    // Placeholders at least as wide as any final value.
    static constexpr std::int64_t OffsetPlaceholder = 10737418240;
    static constexpr std::int64_t NumberPlaceholder = 2147483647;

    // `trailer` is the document's trailer dictionary; `written` the unique
    // ids of the objects the file holds. The encryption dictionary may be
    // null.
    CPdfLinearizer(CPdfDocument& document, CPdfDictionary& trailer, CPdfStoredDocument& stored,
                   const CObjectIdSet& written, CPdfStoredObject* encryptionDictionary);
    ~CPdfLinearizer();
    CPdfLinearizer(const CPdfLinearizer&) = delete;
    CPdfLinearizer& operator=(const CPdfLinearizer&) = delete;

    // Fetches every page once, before the objects are collected and before
    // the writer makes objects of its own: a page takes what it inherits
    // when it is fetched, which may give the document new objects. A document without pages
    // cannot be linearised: ERR_QUILLON_FEATURE_NOT_IMPLEMENTED.
    static void FetchPages(CPdfDocument& document);
    // Each object the file holds, once, with its stored object (listed in no
    // section yet).
    void AddObject(CPdfObject& object, CPdfStoredObject& stored);
    // Finds what each page uses, places, orders and numbers every object and
    // queues the entities. A document whose pages cannot be told apart
    // cannot be linearised: ERR_QUILLON_FEATURE_NOT_IMPLEMENTED (nothing is
    // written before this).
    void Run();
    // After every entity is written and the file length recorded: the final
    // dictionary and hint tables. Returns the two objects to write again in
    // place, the linearisation dictionary first.
    void Finish(Tsl::CPtr<CPdfStoredObject>& dictionary, Tsl::CPtr<CPdfStoredObject>& hints);

    std::int32_t GetPageCount() const noexcept { return static_cast<std::int32_t>(m_pages.GetSize()); }
    // The part an object of the document went into, or PartUnplaced.
    TPart GetPartOf(const CPdfObject& object) const;
    const TPdfLinearizationHintData& GetHintData() const noexcept { return m_hintData; }

private:
    struct TRecord {
        CPdfObject* object = nullptr;
        Tsl::CPtr<CPdfStoredObject> stored;
        // The one later page that uses it, -1 for none.
        std::int32_t page = -1;
        // The page whose page object it is, -1 for none.
        std::int32_t pageOf = -1;
        std::int32_t stamp = -1;
        bool firstPage = false;
        bool manyPages = false;
        bool openDocument = false;
        bool outlines = false;
        bool other = false;
        TPart part = PartUnplaced;
        // The index in the shared object hint table, -1 for none.
        std::int32_t sharedId = -1;
    };
    struct TPage {
        std::int32_t record = -1;
        // For a page given an object of its own, its dictionary in the
        // document.
        Tsl::CPtr<CPdfDictionary> source;
        // The record of its first content stream, -1 for none.
        std::int32_t content = -1;
        // Every object the page uses (records), and its own part.
        Tsl::CArray<std::int32_t> used;
        Tsl::CArray<std::int32_t> own;
    };
    // The place of a page in the page tree: the record whose value holds
    // the Kids array (the node's, or the array's own), the position there,
    // and the record the place names (-1 for a direct dictionary).
    struct TKidPlace {
        std::int32_t holder = -1;
        bool holderIsArray = false;
        std::int32_t position = -1;
        std::int32_t record = -1;
    };
    class CUsageWalk;

    std::int32_t FindRecord(const CPdfObject* object) const;
    std::int32_t FindRecord(CPdfValue* reference) const;
    void CollectPages();
    // The places of the pages in page order; false when the tree cannot be
    // followed.
    bool LocatePages(Tsl::CArray<TKidPlace>& places) const;
    // A new object of the writer's own holding a copy of the dictionary;
    // returns its record.
    std::int32_t CopyIntoObject(CPdfDictionary& source);
    // Gives the page at the place an object of its own; returns its record.
    std::int32_t CopyPage(CPdfDictionary& page, const TKidPlace& place);
    void FindUsage();
    // Walks the value for the user: each record reached is given to `mark`.
    template <class TMark> void WalkFor(CPdfValue* value, TMark mark);
    void WalkPage(std::int32_t index);
    // Gives an outline root written inside the catalog an object of its
    // own; returns its record.
    std::int32_t GiveOutlinesAnObject(CPdfDictionary& outlines);
    void WalkPageTree(CPdfValue* root);
    void Classify();
    void Layout();
    void Place(std::int32_t record, CPdfStoredXrefSection& section, std::int32_t number);
    void BuildDictionary();
    void BuildHintStream();
    void Measure();
    std::int64_t StartOf(std::size_t entity) const;

    CPdfDocument& m_document;
    CPdfDictionary& m_trailer;
    CPdfStoredDocument& m_stored;
    const CObjectIdSet& m_written;
    Tsl::CPtr<CPdfStoredObject> m_encryptionDictionary;

    Tsl::CArray<TRecord> m_records;
    Tsl::CMap<std::int64_t, std::int32_t> m_recordById;
    Tsl::CArray<TPage> m_pages;
    std::int32_t m_catalog = -1;
    // The page tree's nodes.
    Tsl::CArray<std::int32_t> m_treeNodes;
    std::int32_t m_outlineRoot = -1;
    bool m_outlinesFirst = false;
    std::int32_t m_stamp = 0;

    // The records of each part in file order (the pages' own in m_pages).
    Tsl::CArray<std::int32_t> m_openDocument;
    Tsl::CArray<std::int32_t> m_firstPart;
    Tsl::CArray<std::int32_t> m_shared;
    Tsl::CArray<std::int32_t> m_outlineGroup;
    Tsl::CArray<std::int32_t> m_otherObjects;

    Tsl::CPtr<CPdfStoredXrefSection> m_mainSection;
    Tsl::CPtr<CPdfStoredXrefSection> m_firstPageSection;
    Tsl::CPtr<CPdfStoredObject> m_dictionaryObject;
    Tsl::CPtr<CPdfDictionary> m_dictionary;
    Tsl::CPtr<CPdfStoredObject> m_hintObject;
    Tsl::CPtr<CPdfDictionary> m_hintDictionary;
    IPdfObjectStream* m_hintStream = nullptr;
    // Entity indexes: the hint stream, the first page object, the last
    // object of the first part.
    std::size_t m_hintEntity = 0;
    std::size_t m_firstPageEntity = 0;
    std::size_t m_endOfFirstPart = 0;
    // The entity index of each record placed, by record.
    Tsl::CArray<std::size_t> m_entityOf;

    TPdfLinearizationHintData m_hintData;
    CPdfLinearizationHints::TRoom m_hintRoom;
};

} // namespace Quillon
