// The PDF document.
//
// A PDF document is the document base (objects, typed-object factory,
// temporary store, security settings) plus what only a PDF file has: the
// typed file trailer, the pages with their cache, the per-document services
// of content (font services and the storages built on them), the saving
// options recorded for the file and the choice of an incremental save. Only
// the services make PDF documents; hosts hold them as IPdfDocument.
//
// The pages are handed out by index from a cache that is filled from the page
// tree one index at a time; the page tree itself lives in the document's
// objects, and the cache only holds typed pages over them. The walk that
// fills it keeps its way down and what the nodes hand down to their pages
// until the tree changes through the document or a node it passed is changed
// through the typed dictionaries; a host that changes the tree's values
// otherwise resets the page cache (IPdfDocument::ResetPageCache).
#pragma once

#include "Documents/FieldNameRecord.h"
#include "Documents/KidsWriteWatch.h"
#include "Documents/NameTreeRecord.h"
#include "Documents/PageTreeTools.h"
#include "Objects/DocumentImpl.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/HighlevelColors.h"
#include "Quillon/ICCProfileStorage.h"
#include "Quillon/LogicalStructure.h"
#include "Quillon/PdfDocument.h"
#include "Tsl/Array.h"
#include "Tsl/HashTable.h"
#include "Tsl/Map.h"
#include "Typified.CatalogDict.h"
#include "Typified.FieldDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeNodeDict.h"

#include <cstdint>
#include <map>
#include <utility>

namespace Quillon {

class QUILLON_API CPdfDocument : public IPdfDocument, public CDocument {
public:
    // The font services stay with the document for its whole life; null is
    // an internal error.
    explicit CPdfDocument(Tsl::IObject* fontServices);

    // IPdfDocument
    std::int32_t FindPage(const AutoTypified::ITypifiedItem* page) override;
    std::int32_t FindPageObject(IPdfObject* object) override;
    AutoTypified::IPageObject* CreatePage() override;
    void ReorderPages(const Tsl::CArray<std::int32_t>& newIndexOfPage) override;
    void RemovePage(std::int32_t index) override;
    void InsertPage(Tsl::CPtr<AutoTypified::IPageObject> page, std::int32_t index,
                    const Tsl::CArray<std::int32_t>& path) override;
    void GetPagePath(AutoTypified::IPageObject* page, Tsl::CArray<std::int32_t>& path) override;
    std::int32_t GetPageCount() override;
    AutoTypified::IPageObject* GetPage(std::int32_t index) override;
    AutoTypified::IFileTrailerDict* GetTrailer() override;
    IPdfSavingParams* GetSavingParams() override { return m_savingParams.Get(); }
    void SetSavingParams(Tsl::CPtr<IPdfSavingParams> params) override { m_savingParams = std::move(params); }
    void Authenticate(const Tsl::CUnicodeString& password) override;
    bool RunDigitalSignatureValidator(const Tsl::CArray<std::int32_t>& byteRanges) override;
    void PackPageObjects(std::int32_t pageIndex) override;
    const CDocument* GetConstDocument() const override { return this; }
    CDocument* GetDocument() override { return this; }
    PdfFonts::IPdfFontStorage* GetFontStorage() override;
    // Writes the fonts made for new text, when the document has a font storage.
    void WriteCreatedFonts();
    HighlevelContent::CColorSpaceStorage* GetColorSpaceStorage() override;
    Tsl::IObject* GetFontServices() override { return m_fontServices.Get(); }
    IICCProfileStorage* GetICCProfilesManager() override;
    HighlevelContent::ILogicalStructure* GetLogicalStructure() override;
    std::int32_t SetIncrementalSave(std::int32_t value) override { return m_incrementalSave = value; }
    std::int32_t GetIncrementalSave() override { return m_incrementalSave; }
    void SetIncrementalUpdateField(AutoTypified::IFieldDict* field) override { m_incrementalField = field; }
    AutoTypified::IFieldDict* GetIncrementalUpdateField() override { return m_incrementalField.Get(); }

    // Answers nothing but an internal error.
    [[noreturn]] virtual void Unsupported(std::int32_t argument);

    // What the logical structure keeps of the document between its calls
    // (Structure/StructureRecord.h), made there on first need and held for
    // the document's life.
    Tsl::IObject* GetStructureRecord() const noexcept { return m_structureRecord.Get(); }
    void SetStructureRecord(Tsl::CPtr<Tsl::IObject> record) { m_structureRecord = std::move(record); }

    // IDocument: a PDF document answers for itself as one.
    CPdfDocument* GetPdfDocument() override { return GetPdfDocumentPtr(); }
    CPdfDocument* GetPdfDocumentPtr() override { return this; }
    // Forgets the page tree, the pages and the trailer with the objects, as
    // before the reader rebuilds a damaged file's object table.
    void ResetObjects() override;

    // One entry of the page cache: a page fetched from the tree, or nothing
    // yet (null page, id -1).
    struct TPageCacheEntry {
        Tsl::CPtr<AutoTypified::IPageObject> page;
        std::int64_t id = NoPageId;
    };
    static constexpr std::int64_t NoPageId = -1;

    // A new document: a catalog and an empty page-tree root, both indirect.
    void InitializeNewDocument();
    // The root of the page tree, found (and repaired when the catalog names
    // none) on first use; a document without one raises
    // ERR_QUILLON_INVALID_FILE with MSG_QUILLON_PAGES_ROOT_NOT_FOUND.
    AutoTypified::IPageTreeNodeDict* GetPagesRoot();

    // The cache entry of the page at the index, filled from the tree on
    // first use (0 <= index < GetPageCount()). A page that a Count claims
    // but the tree does not hold is ERR_QUILLON_INVALID_FILE; the count is
    // then what the tree holds, and the indexes up to the count given
    // before stay file errors.
    TPageCacheEntry& GetCachedPage(std::int32_t index);
    // For the page-list edits: 0 <= index <= GetPageCount().
    void InsertIntoPageCache(const TPageCacheEntry& entry, std::int32_t index);
    // Puts the page (of this document, listed nowhere in the tree) into the
    // tree so that it becomes the page at the position (0 <= position <=
    // GetPageCount()): before the page that stands there, among its
    // parent's Kids, or at the end after the last kid of the last node down
    // the tree's last kids. The Counts above it gain one, a node grown to
    // the bound is cut (PageTree::SplitGrownNodes), so that the tree stays
    // about as deep as the logarithm of its pages whatever the order of
    // insertion; the cache keeps the entries before the position, the walk
    // what it found of the nodes. (PageTreePlacing.cpp)
    void PutPageInTree(AutoTypified::IPageObject& page, std::int32_t position);
    // For the page-list edits: drops the entry of the index (0 <= index <
    // GetPageCount()), later entries moving down by one.
    void RemoveFromPageCache(std::int32_t index);
    // Empties every entry (keeping the size) and forgets the count and what
    // the walk down the tree kept; the pages the entries held stay with the
    // document and are handed out again when fetched. For the document's own
    // edits, which keep every listing a page of its own.
    void ForgetPagePlaces();
    // The same for a host that changed the tree otherwise than through the
    // typed dictionaries: its listings are read again by the next edit or
    // operation (AreListingsParted).
    void ResetPageCache() override;
    // A stamp of which page each listing of the tree names, new at every
    // change of the page cache's listings (a page inserted or removed, the
    // cache emptied or let go): unique in the process, so that no two
    // documents, nor two states of one, share a stamp.
    std::int64_t GetListingsStamp() const noexcept { return m_listingsStamp.Get(); }
    // The count is -1 until the pages are counted again; the walk down the
    // tree starts anew.
    void InvalidatePageCount() noexcept
    {
        m_pageCount = UncountedPages;
        m_pageWalk.Reset();
    }
    // Gives each Kids entry that lists a page object listed before it in the
    // tree a page of its own (DuplicatePage), so that every listing is one
    // page to edit, with MSG_QUILLON_PAGE_LISTED_AGAIN to the callback. Done
    // once, by the first edit of the page list or operation between
    // documents; reading and saving leave the tree as the file has it.
    void SeparateRepeatedPages();
    // The same after an operation that brought pages into the tree: a page
    // the tree held before it (its ids in `held`, each listed once) listed
    // once more is what the operation brought (a page inserted from a
    // document comes again with the whole document), a page brought twice
    // is damage of the file it came from, which the callback hears of.
    void SeparatePagesListedAgain(const Tsl::CHashTable<std::int64_t>& held);
    // Whether every listing of the tree is a page or node of its own, as the
    // first edit or operation between documents made it and the later ones
    // keep it (SeparateRepeatedPages). A Kids entry of a node written since
    // through the typed dictionaries, other than by the document's own page
    // edits and operations, may list a page again: the listings are read
    // again by the next edit or operation. So are they after the host's
    // ResetPageCache, which tells of a tree changed in other ways.
    bool AreListingsParted() const noexcept { return m_repeatsSeparated && !m_kidsWatch.KidsWrittenFromOutside(); }
    // The watch of the Kids writes: the document's own edits and the
    // operations between documents hold a CKidsWriteWatch::COwnEdits of it
    // while they change the tree.
    CKidsWriteWatch& GetKidsWriteWatch() noexcept { return m_kidsWatch; }
    // The names of the form's top-level fields, for the merges of forms.
    CFieldNameRecord& GetFieldNameRecord() noexcept { return m_fieldNames; }
    CNameTreeRecord& GetNameTreeRecord() noexcept { return m_nameTrees; }
    // The entries of Kids arrays and of the form's Fields that the edits and
    // the operations between documents read or parted in this document's
    // tree and form: the work they did.
    std::int64_t GetListingSteps() const noexcept { return m_listingSteps; }
    void AddListingSteps(std::int64_t steps) noexcept { m_listingSteps += steps; }
    // The page a write-back of the content of `page` (a page this document
    // handed out) writes into, once every listing is a page of its own
    // (SeparateRepeatedPages): the page itself. A page handed out stands for
    // its listing: where the tree listed its object more than once, the
    // listing it was handed out for took a copy (the first listing keeps the
    // object, the others take copies, which the structure tree does not
    // name), and the page handed out stands for that copy from then on,
    // through every later edit; once removed it stands for the removed page.
    Tsl::CPtr<AutoTypified::IPageObject> GetPageForWriting(AutoTypified::IPageObject& page);
    // Before a save: a tree that its Counts misdescribe, whose Kids loop or
    // whose root names a Parent is repaired (RepairPageTree), so that the
    // file holds the counts the tree holds; a sound tree is written as read.
    void RepairPageTreeBeforeSave();
    // The work of the walks that filled the cache (CPageTreeWalk::GetSteps).
    std::int64_t GetPageWalkSteps() const noexcept { return m_pageWalk.GetSteps(); }
    // The number of entries of the cache, filled or not.
    std::int32_t GetPageCacheSize() const noexcept { return static_cast<std::int32_t>(m_pageCache.GetSize()); }

protected:
    ~CPdfDocument() override;

private:
    static constexpr std::int32_t UncountedPages = -1;

    // A new empty trailer dictionary.
    void ResetTrailer();
    // Drops every entry of the page cache, the last first.
    void ReleasePageCache();
    // Empties the entries from the index on (keeping the size), and forgets
    // the count; the pages they held stay with the document and are handed
    // out again when fetched.
    void LetGoOfPagesFrom(std::size_t first);
    // The trailer's typed catalog; a catalog of another Type is given the
    // Type Catalog. A trailer without Root is an internal error.
    Tsl::CPtr<AutoTypified::ICatalogDict> GetCatalog();
    AutoTypified::IPageTreeNodeDict* FindPagesRoot();
    // A new root whose one kid is the page the catalog names as its root,
    // with MSG_QUILLON_PAGE_AS_PAGES_ROOT to the callback.
    Tsl::CPtr<AutoTypified::IPageTreeNodeDict> MakeRootOverPage(AutoTypified::IPageTreeNodeDict& page);
    // The topmost Pages node above a Pages object of the document, for a
    // catalog that names none (a Pages object without Parent when no other
    // is found); null when there is none.
    Tsl::CPtr<CPdfObject> FindPagesRootByScan();
    // The cache entry of the page at the index (below the page count),
    // taken from the tree when it is empty; null when the tree turns out
    // not to hold that page.
    TPageCacheEntry* FindCachedPage(std::int32_t index);
    // Makes every Count of the tree true and counts the pages it holds.
    void RepairPageTree();
    // The indirect objects of the signature values of the form's fields.
    void CollectSignatureDictionaries(Tsl::CArray<Tsl::CPtr<IPdfObject>>& signatures);
    // The index of the first page whose id is the id; -1 when none.
    std::int32_t FindPageById(std::int64_t id);
    // The page to hand out for the listing at the index, of which the tree
    // gave `found`: the page handed out for that listing before the cache
    // let it go, made to stand for `found` where the listing was given a
    // page of its own since; else the page handed out before under that id;
    // else `found`.
    Tsl::CPtr<AutoTypified::IPageObject> HandOutAgain(std::int32_t index, Tsl::CPtr<AutoTypified::IPageObject> found);
    // The pages the cache let go by listing (m_listingHandles) taken back
    // into the cache, each at its listing, or kept by id where its listing
    // is gone: after the listings part, or before a repair moves them.
    void SettleListingHandles(bool listingsKept);

    Tsl::CPtr<IPdfSavingParams> m_savingParams;
    Tsl::CPtr<AutoTypified::IPageTreeNodeDict> m_pagesRoot;
    Tsl::CArray<TPageCacheEntry> m_pageCache;
    CObjectUniqueId m_listingsStamp;
    // The pages the cache let go (ResetPageCache), under their ids, until
    // they are fetched again or the objects go: pointers to them that the
    // host holds stay valid.
    Tsl::CMap<std::int64_t, Tsl::CPtr<AutoTypified::IPageObject>> m_pagesHandedOut;
    // The same, while the tree may list one page object more than once
    // (before SeparateRepeatedPages), under the index of the listing each was
    // handed out for: the listings of one object share its id.
    std::map<std::int32_t, Tsl::CPtr<AutoTypified::IPageObject>> m_listingHandles;
    // Pages handed out that the cache will not hand out again (their
    // listing moved in a repair of the tree, and another page of the same
    // object came back in their place): held while the document lives.
    Tsl::CArray<Tsl::CPtr<AutoTypified::IPageObject>> m_handlesOfNoListing;
    CPageTreeWalk m_pageWalk;
    // Each passes the typed edits on to the next: Kids writes, names,
    // fields, walk.
    CFieldNameRecord m_fieldNames{&m_pageWalk};
    CNameTreeRecord m_nameTrees{&m_fieldNames};
    CKidsWriteWatch m_kidsWatch{&m_nameTrees};
    std::int64_t m_listingSteps = 0;
    std::int32_t m_pageCount = UncountedPages;
    Tsl::CPtr<AutoTypified::IFileTrailerDict> m_trailer;
    Tsl::CPtr<Tsl::IObject> m_fontServices;
    std::int32_t m_incrementalSave = 0;
    // Made on the first request.
    Tsl::CPtr<IICCProfileStorage> m_iccProfiles;
    // Made on the first request and kept for the document's life: the
    // spaces it hands out stay valid as long as the document.
    Tsl::CPtr<HighlevelContent::IColorSpaceStorage> m_colorSpaces;
    Tsl::CPtr<HighlevelContent::ILogicalStructure> m_logicalStructure;
    // Made on the first request, over the document's font services.
    Tsl::CPtr<PdfFonts::IPdfFontStorage> m_fontStorage;
    Tsl::CPtr<AutoTypified::IFieldDict> m_incrementalField;
    // Whether the page tree was brought into shape (its Counts made true)
    // since the objects were last reset; it is done at most once.
    bool m_pageTreeRepaired = false;
    // Whether the root's Count was found to agree with its kids (or made
    // true), which the edits keep so, since the objects were last reset.
    bool m_rootCountBelieved = false;
    // Whether SeparateRepeatedPages ran since the objects were last reset.
    bool m_repeatsSeparated = false;
    // The page count given out before the repair found the tree holds fewer.
    std::int32_t m_countBeforeRepair = 0;
    // Last: it goes first, while every other member still stands.
    Tsl::CPtr<Tsl::IObject> m_structureRecord;
};

} // namespace Quillon
