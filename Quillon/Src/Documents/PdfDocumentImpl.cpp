#include "Documents/PdfDocumentImpl.h"

#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Colour/ColorSpaceStorage.h"
#include "Documents/PageTreeKids.h"
#include "Documents/PageTreeTools.h"
#include "Fonts/IFontServices.h"
#include "Fonts/PdfFontStorage.h"
#include "Metadata/ICCProfilesManager.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Objects/PdfValueVisitors.h"
#include "Quillon/Encryption.h"
#include "Security/PdfDecryptor.h"
#include "Security/PdfEncryption.Utils.h"
#include "Security/PdfObjEncryptor.h"
#include "Structure/LogicalStructure.h"
#include "Tsl/HashTable.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDictImpl.h"
#include "Typified.KeyNames.h"
#include "Typified.PageTreeNodeDictImpl.h"
#include "Typified.ResourceDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <limits>

namespace Quillon {

using AutoTypified::ICatalogDict;
using AutoTypified::IFileTrailerDict;
using AutoTypified::IPageObject;
using AutoTypified::IPageTreeNodeDict;

namespace {

// A page the tree's counts claim that its kids do not hold.
const Tsl::CMessage MSG_QUILLON_PAGE_NOT_IN_TREE("MSG_QUILLON_PAGE_NOT_IN_TREE");

// The initial table size of the sets of ids.
constexpr std::uint32_t InitialSetSize = 31;

// The entries of the interactive form that hold signatures.
const Tsl::CString FieldsKey("Fields");
const Tsl::CString FieldTypeKey("FT");
const Tsl::CString SignatureFieldType("Sig");
const Tsl::CString PagesTypeName("Pages");
const Tsl::CString PageTypeName("Page");
const Tsl::CString CatalogTypeName("Catalog");

// The object a Parent entry of the object's dictionary names; null when the
// entry is absent, no reference, or names no object.
// The object's value, or null where the file holds it damaged: the scans
// over every object pass over one that does not read.
Tsl::CPtr<CPdfValue> ValueOrNull(CPdfObject& object)
{
    Tsl::CPtr<CPdfValue> value;
    PassingOverDamage([&] { value = object.GetValue(); });
    return value;
}

// The object the value names when it is a reference; null for another value
// and where the file holds the object damaged where it is looked up.
Tsl::CPtr<CPdfObject> ObjectNamed(CPdfValue* value, CDocument* document)
{
    Tsl::CPtr<CPdfObject> result;
    if (value && value->GetType() == PdfValueObjRef &&
        !PassingOverDamage([&] { value->AsObjRef()->GetObject(result, document); }))
        result = nullptr;
    return result;
}

Tsl::CPtr<CPdfObject> ParentObjectOf(CPdfObject& object)
{
    Tsl::CPtr<CPdfValue> value = ValueOrNull(object);
    if (!value || value->GetType() != PdfValueDictionary)
        return nullptr;
    return ObjectNamed(value->AsDictionary()->Lookup(AutoTypified::Key_Parent), object.GetDocument());
}

bool IsPagesObject(CPdfObject& object)
{
    Tsl::CPtr<CPdfValue> value = ValueOrNull(object);
    if (!value || value->GetType() != PdfValueDictionary)
        return false;
    CPdfName* type = value->AsDictionary()->LookupName(AutoTypified::Key_Type);
    return type && type->GetName() == PagesTypeName;
}

} // namespace

CPdfDocument::CPdfDocument(Tsl::IObject* fontServices) : m_fontServices(fontServices)
{
    if (!fontServices)
        TSL_INTERNAL_ERROR();
    ResetTrailer();
    SetValueEditListener(&m_kidsWatch);
}

CPdfDocument::~CPdfDocument()
{
    // The fonts hold typed views of the document's objects.
    m_fontStorage = nullptr;
    SetValueEditListener(nullptr);
    m_fontServices = nullptr;
    m_trailer = nullptr;
    ReleasePageCache();
    m_pagesRoot = nullptr;
    m_savingParams = nullptr;
}

void CPdfDocument::ReleasePageCache()
{
    m_listingsStamp = CObjectUniqueId();
    m_pageWalk.Reset();
    for (std::size_t index = m_pageCache.GetSize(); index-- > 0;)
        m_pageCache[index].page = nullptr;
    m_pageCache.RemoveAll();
    m_pagesHandedOut.RemoveAll();
    m_listingHandles.clear();
    m_handlesOfNoListing.RemoveAll();
}

void CPdfDocument::ResetTrailer()
{
    Tsl::CPtr<CPdfDictionary> dictionary;
    GetValueCreator().CreateDictionary(dictionary);
    m_trailer = GetTypifiedFactory()->CreateTypifiedFromDictionary<AutoTypified::CFileTrailerDictImpl>(dictionary);
}

void CPdfDocument::InitializeNewDocument()
{
    Tsl::CPtr<ICatalogDict> catalog = m_trailer->GetOrCreateRoot(true);
    catalog->GetOrCreatePages(true);
}

void CPdfDocument::ResetObjects()
{
    m_pagesRoot = nullptr;
    ReleasePageCache();
    m_pageCount = UncountedPages;
    m_pageTreeRepaired = false;
    m_rootCountBelieved = false;
    m_repeatsSeparated = false;
    m_kidsWatch.Clear();
    m_countBeforeRepair = 0;
    m_fieldNames.Forget();
    m_nameTrees.Forget();
    // The profile streams the store made go with the objects.
    m_iccProfiles = nullptr;
    // The fonts were made over the objects that go.
    m_fontStorage = nullptr;
    ResetTrailer();
    CDocument::ResetObjects();
}

void CPdfDocument::Unsupported(std::int32_t)
{
    TSL_INTERNAL_ERROR();
}

IFileTrailerDict* CPdfDocument::GetTrailer()
{
    return m_trailer.Get();
}

Tsl::CPtr<ICatalogDict> CPdfDocument::GetCatalog()
{
    Tsl::CPtr<ICatalogDict> catalog = m_trailer->GetRoot();
    if (catalog)
        return catalog;
    // The reader makes sure the trailer names a catalog, but a file may give
    // it another Type, which the typed catalog refuses to read. What the
    // trailer names is the catalog all the same.
    CPdfDictionary* trailer = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_trailer.Get())->GetDictionary();
    if (!trailer || !trailer->HasKey(AutoTypified::Key_Root))
        TSL_INTERNAL_ERROR();
    CPdfValue* root = trailer->GetResolvedValue(AutoTypified::Key_Root, this);
    if (!root || root->GetType() != PdfValueDictionary)
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    Tsl::CPtr<CPdfName> type;
    GetValueCreator().CreateNameFromString(type, CatalogTypeName);
    root->AsDictionary()->SetAt(AutoTypified::Key_Type, type.Get());
    catalog = m_trailer->GetRoot();
    if (!catalog)
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    return catalog;
}

// The page tree

IPageTreeNodeDict* CPdfDocument::GetPagesRoot()
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    IPageTreeNodeDict* root = FindPagesRoot();
    if (!root)
        TSL_INTERNAL_ERROR();
    return root;
}

namespace {

// The root of the page tree is a Pages node whatever its Type says: a root
// without one is given it, as the walk gives an untyped kid its kind (reading
// a dictionary through its class writes nothing of itself).
void RepairRootType(IPageTreeNodeDict& root)
{
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&root);
    Tsl::CString type;
    if (item.GetDictionary() && !item.GetName(AutoTypified::Key_Type, type))
        item.SetName(AutoTypified::Key_Type, Tsl::CString("Pages"));
}

// Whether what the catalog names as the root of the page tree is a page: its
// Type says so, or, without a Type, it has Contents and no Kids.
bool IsPageAsRoot(IPageTreeNodeDict& root)
{
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&root);
    CPdfDictionary* dictionary = item.GetDictionary();
    if (!dictionary)
        return false;
    CPdfValue* type = dictionary->GetResolvedValue(AutoTypified::Key_Type, item.GetDocument());
    if (type && type->GetType() == PdfValueName)
        return type->AsName()->GetName() == PageTypeName;
    return !dictionary->HasKey(AutoTypified::Key_Kids) && dictionary->HasKey(AutoTypified::Key_Contents);
}

// The top of the chain of nodes above a page, each named by the Parent of
// the one below and listing it among its Kids; null when the page's Parent
// names no such node. A node met again ends the chain, and so does a Parent
// or Kids the file holds damaged where it is read.
Tsl::CPtr<CPdfObject> FindTreeAbovePage(CDocument& document, CPdfObject& page)
{
    Tsl::CHashTable<std::int64_t> met;
    met.Add(page.GetUniqueId());
    Tsl::CPtr<CPdfObject> child(&page);
    Tsl::CPtr<CPdfObject> top;
    for (;;) {
        const Tsl::CPtr<CPdfObject> parent = ParentObjectOf(*child);
        if (!parent || !met.Add(parent->GetUniqueId()))
            break;
        const Tsl::CPtr<CPdfValue> parentBody = ValueOrNull(*parent);
        CPdfValue* kidsValue = parentBody && parentBody->GetType() == PdfValueDictionary
                                   ? parentBody->AsDictionary()->Lookup(AutoTypified::Key_Kids)
                                   : nullptr;
        CPdfArray* kids = nullptr;
        PassingOverDamage([&] { kids = kidsValue ? kidsValue->GetResolvedArray(&document) : nullptr; });
        bool listed = false;
        for (std::int32_t i = 0; kids && !listed && i < kids->GetSize(); ++i)
            listed = ObjectNamed(kids->GetAt(i), &document).Get() == child.Get();
        if (!listed)
            break;
        top = parent;
        child = parent;
    }
    return top;
}

} // namespace

Tsl::CPtr<IPageTreeNodeDict> CPdfDocument::MakeRootOverPage(IPageTreeNodeDict& page)
{
    auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(&page);
    CPdfDictionary* pageDictionary = item.GetDictionary();
    CPdfValueCreator& creator = GetValueCreator();
    CPdfObject* object = GetObjectsManager().CreateNewObject();
    Tsl::CPtr<CPdfDictionary> root;
    creator.CreateDictionary(root);
    object->SetValue(root.Get());
    Tsl::CPtr<CPdfArray> kids;
    creator.CreateArray(kids);
    // A page written into the catalog itself is given an object of its own,
    // as readers want of a page.
    Tsl::CPtr<CPdfObject> pageObject = item.GetBoundObject();
    if (!pageObject) {
        Tsl::CPtr<CPdfValue> copy;
        creator.CloneValue(copy, pageDictionary);
        pageObject = GetObjectsManager().CreateNewObject();
        pageObject->SetValue(copy.Get());
        pageDictionary = copy->AsDictionary();
    }
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, pageObject.Get());
    kids->Add(reference.Get());
    Tsl::CPtr<CPdfName> type;
    creator.CreateNameFromString(type, PagesTypeName);
    root->SetAt(AutoTypified::Key_Type, type.Get());
    root->SetAt(AutoTypified::Key_Kids, kids.Get());
    root->SetAt(AutoTypified::Key_Count, CPdfInt::Create(1).Get());
    Tsl::CPtr<CPdfObjRef> parent;
    CPdfObjRef::CreateForObject(parent, object);
    pageDictionary->SetAt(AutoTypified::Key_Parent, parent.Get());
    Warning(MSG_QUILLON_PAGE_AS_PAGES_ROOT, ERR_QUILLON_INVALID_FILE);
    return GetTypifiedFactory()->CreateTypifiedFromObject<AutoTypified::CPageTreeNodeDictImpl>(object);
}

IPageTreeNodeDict* CPdfDocument::FindPagesRoot()
{
    if (m_pagesRoot)
        return m_pagesRoot.Get();
    Tsl::CPtr<ICatalogDict> catalog = GetCatalog();
    // A root the file holds damaged where it is read (a header that does
    // not parse, say) is none: the scan below looks for another, and
    // without one the tree is not found.
    Tsl::CPtr<IPageTreeNodeDict> named;
    PassingOverDamage([&] { named = catalog->GetPages(); });
    if (named && IsPageAsRoot(*named)) {
        // A catalog may name a page of the tree in place of its root: the
        // nodes above the page, each listing the one below, lead to the
        // root, with every page it holds.
        const Tsl::CPtr<CPdfObject> pageObject = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(named.Get())->GetBoundObject();
        if (const Tsl::CPtr<CPdfObject> top = pageObject ? FindTreeAbovePage(*this, *pageObject) : nullptr) {
            Warning(MSG_QUILLON_PAGE_AS_PAGES_ROOT, ERR_QUILLON_INVALID_FILE);
            m_pagesRoot = GetTypifiedFactory()->CreateTypifiedFromObject<AutoTypified::CPageTreeNodeDictImpl>(top.Get());
            RepairRootType(*m_pagesRoot);
            catalog->SetPages(m_pagesRoot.Get());
            return m_pagesRoot.Get();
        }
        // A file of one page may name it as the tree: it becomes the one
        // kid of a root of its own, and no node's entries go into the page.
        m_pagesRoot = MakeRootOverPage(*named);
        catalog->SetPages(m_pagesRoot.Get());
        return m_pagesRoot.Get();
    }
    m_pagesRoot = named;
    if (m_pagesRoot) {
        RepairRootType(*m_pagesRoot);
        return m_pagesRoot.Get();
    }

    Tsl::CPtr<CPdfObject> candidate = FindPagesRootByScan();
    if (!candidate)
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    m_pagesRoot = GetTypifiedFactory()->CreateTypifiedFromObject<AutoTypified::CPageTreeNodeDictImpl>(candidate.Get());
    RepairRootType(*m_pagesRoot);
    catalog->SetPages(m_pagesRoot.Get());
    return m_pagesRoot.Get();
}

Tsl::CPtr<CPdfObject> CPdfDocument::FindPagesRootByScan()
{
    Tsl::CArray<Tsl::CPtr<IPdfObject>> objects;
    GetObjectsManager().GetAllObjects(objects);
    // A Pages object without a Parent is the root of its own tree: taken
    // when no object has a Pages ancestor.
    Tsl::CPtr<CPdfObject> parentless;
    for (const Tsl::CPtr<IPdfObject>& listed : objects) {
        CPdfObject* object = Tsl::CheckedCast<CPdfObject>(listed.Get());
        if (!IsPagesObject(*object))
            continue;
        // The topmost Pages ancestor by Parent; a loop ends the climb at the
        // last object reached before it comes round again, and so does a
        // Parent that names something other than a Pages node.
        Tsl::CHashTable<std::int64_t> seen;
        seen.InitHashTable(InitialSetSize);
        seen.Add(object->GetUniqueId());
        Tsl::CPtr<CPdfObject> candidate;
        for (Tsl::CPtr<CPdfObject> step = ParentObjectOf(*object); step; step = ParentObjectOf(*step)) {
            if (!IsPagesObject(*step) || !seen.Add(step->GetUniqueId()))
                break;
            candidate = step;
        }
        if (candidate)
            return candidate;
        if (!parentless && !ParentObjectOf(*object))
            parentless = object;
    }
    return parentless;
}

std::int32_t CPdfDocument::GetPageCount()
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    if (m_pageCount != UncountedPages)
        return m_pageCount;
    IPageTreeNodeDict* root = FindPagesRoot();
    // The root's Count is believed where the Counts below agree with their
    // kids (a page counting one, a node its own Count), read level by level
    // (CountsAgreeDown): every node is read once, its kids by their Type, so
    // that a root that lists every page is counted without fetching a page
    // and no Count is believed over kids that are nodes holding more or
    // fewer; the walk down checks each node it enters the same way, once. A
    // Count the kids do not back, one no tree of 32-bit counts holds, and one
    // that is missing or no integer make the tree be counted page by page.
    // Once believed, the edits keep it true.
    const auto& item = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(root);
    const std::int64_t count = root->GetCount();
    const auto kidsAgree = [&] {
        return item.GetDictionary() && PageTree::CountsAgreeDown(*this, *item.GetDictionary());
    };
    if (item.GetValueKind(AutoTypified::Key_Count) == PdfValueInt && count >= 0 &&
        count <= std::numeric_limits<std::int32_t>::max() &&
        (m_rootCountBelieved || m_pageTreeRepaired || kidsAgree())) {
        m_pageCount = static_cast<std::int32_t>(count);
        m_rootCountBelieved = true;
    } else {
        RepairPageTree();
    }
    return m_pageCount;
}

void CPdfDocument::RepairPageTreeBeforeSave()
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    if (m_pageTreeRepaired)
        return;
    // A document without a page tree is written as it is, and so is one
    // whose catalog names a root the file holds damaged where it is read
    // (the save writes the reference as null and tells the host).
    if (!m_pagesRoot) {
        Tsl::CPtr<ICatalogDict> catalog = m_trailer->GetRoot();
        bool rootRead = false;
        if (!catalog || !PassingOverDamage([&] { rootRead = catalog->GetPages() != nullptr; }) || !rootRead)
            return;
    }
    const TTreeListings listings = ReadTreeListings(*this, FindPagesRoot());
    if (!listings.countsTrue || listings.loops || listings.direct || listings.neither)
        RepairPageTree();
}

void CPdfDocument::RepairPageTree()
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    m_countBeforeRepair = std::max(m_countBeforeRepair, m_pageCount);
    ForgetPagePlaces();
    // The pages may stand at other places in the tree brought into shape.
    SettleListingHandles(false);
    m_pageCount = Quillon::RepairPageTree(*this, FindPagesRoot());
    m_pageTreeRepaired = true;
}

// The page cache

IPageObject* CPdfDocument::GetPage(std::int32_t index)
{
    return GetCachedPage(index).page.Get();
}

CPdfDocument::TPageCacheEntry& CPdfDocument::GetCachedPage(std::int32_t index)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    if (index < 0)
        TSL_INTERNAL_ERROR();
    if (index >= GetPageCount()) {
        // A host that walks to the count it was given before a repair of
        // the tree found fewer pages meets pages that only the file claims.
        if (index < m_countBeforeRepair)
            GenerateInvalidFileError(MSG_QUILLON_PAGE_NOT_IN_TREE);
        TSL_INTERNAL_ERROR();
    }
    TPageCacheEntry* entry = FindCachedPage(index);
    if (!entry)
        GenerateInvalidFileError(MSG_QUILLON_PAGE_NOT_IN_TREE);
    return *entry;
}

CPdfDocument::TPageCacheEntry* CPdfDocument::FindCachedPage(std::int32_t index)
{
    // The cache grows only to pages the tree turned out to hold, never to
    // what a Count claims.
    if (m_pageCache.GetSize() > static_cast<std::size_t>(index) && m_pageCache[index].page)
        return &m_pageCache[index];
    Tsl::CPtr<IPageObject> page = m_pageWalk.PageAt(FindPagesRoot(), index);
    if (!page && !m_pageTreeRepaired) {
        // The Counts claim pages the kids do not hold, or the Kids loop:
        // bring the tree into shape once and look again. The pages fetched
        // before may stand at other places now, so the cache starts anew.
        RepairPageTree();
        if (index < m_pageCount)
            page = m_pageWalk.PageAt(FindPagesRoot(), index);
    }
    if (!page)
        return nullptr;
    if (m_pageCache.GetSize() <= static_cast<std::size_t>(index))
        m_pageCache.SetSize(static_cast<std::size_t>(index) + 1);
    TPageCacheEntry& entry = m_pageCache[index];
    // A page handed out before the cache was emptied is handed out again,
    // so that the host's pointer and the cache agree.
    page = HandOutAgain(index, std::move(page));
    entry.page = page;
    m_pageWalk.InheritAttributes(*page);
    entry.id = page->GetUniqueId();
    return &entry;
}

void CPdfDocument::InsertIntoPageCache(const TPageCacheEntry& entry, std::int32_t index)
{
    if (index < 0 || index > GetPageCount())
        TSL_INTERNAL_ERROR();
    m_pageWalk.Reset();
    m_listingsStamp = CObjectUniqueId();
    if (m_pageCache.GetSize() < static_cast<std::size_t>(index))
        m_pageCache.SetSize(static_cast<std::size_t>(index));
    m_pageCache.InsertAt(static_cast<std::size_t>(index), entry);
}

void CPdfDocument::RemoveFromPageCache(std::int32_t index)
{
    if (index < 0 || index >= GetPageCount())
        TSL_INTERNAL_ERROR();
    m_pageWalk.Reset();
    m_listingsStamp = CObjectUniqueId();
    if (static_cast<std::size_t>(index) < m_pageCache.GetSize())
        m_pageCache.RemoveAt(static_cast<std::size_t>(index));
}

void CPdfDocument::ForgetPagePlaces()
{
    LetGoOfPagesFrom(0);
    m_pageWalk.Reset();
}

void CPdfDocument::ResetPageCache()
{
    ForgetPagePlaces();
    m_repeatsSeparated = false;
}

void CPdfDocument::LetGoOfPagesFrom(std::size_t first)
{
    m_listingsStamp = CObjectUniqueId();
    // The host holds the pages it was given by plain pointers: they stay
    // with the document, and the pages fetched again are the same. While one
    // page object may have many listings, each page is kept for its own (the
    // edits that let go of only the pages from a position part the listings
    // first, so that pages are kept by id there).
    for (std::size_t index = first; index < m_pageCache.GetSize(); ++index) {
        TPageCacheEntry& entry = m_pageCache[index];
        if (entry.page && AreListingsParted())
            m_pagesHandedOut.SetAt(entry.page->GetUniqueId(), entry.page);
        else if (entry.page)
            m_listingHandles[static_cast<std::int32_t>(index)] = entry.page;
        entry.page = nullptr;
        entry.id = NoPageId;
    }
    m_pageCount = UncountedPages;
}

Tsl::CPtr<IPageObject> CPdfDocument::HandOutAgain(std::int32_t index, Tsl::CPtr<IPageObject> found)
{
    const auto kept = m_listingHandles.find(index);
    if (kept != m_listingHandles.end()) {
        Tsl::CPtr<IPageObject> page = std::move(kept->second);
        m_listingHandles.erase(kept);
        // The listing was given a page of its own since (its object is
        // listed before it): the page handed out for it stands for that one.
        if (page->GetUniqueId() != found->GetUniqueId())
            Tsl::CheckedCast<AutoTypified::CTypifiedItem>(page.Get())
                ->StandFor(*Tsl::CheckedCast<AutoTypified::CTypifiedItem>(found.Get()));
        return page;
    }
    const std::int64_t id = found->GetUniqueId();
    if (const Tsl::CPtr<IPageObject>* handedOut = m_pagesHandedOut.Lookup(id)) {
        Tsl::CPtr<IPageObject> page = *handedOut;
        m_pagesHandedOut.RemoveKey(id);
        return page;
    }
    return found;
}

void CPdfDocument::SettleListingHandles(bool listingsKept)
{
    // Each page goes back to the listing it was handed out for; the walk to
    // it may find the tree in need of repair, which settles what is left.
    Tsl::CArray<std::int32_t> listings;
    for (const auto& [index, page] : m_listingHandles)
        listings.Add(index);
    for (const std::int32_t index : listings) {
        if (listingsKept && index < GetPageCount() && m_listingHandles.count(index) > 0)
            FindCachedPage(index);
    }
    // Where its listing is gone or moved, a page is handed out again for
    // the first listing of its object, the others kept while the document
    // lives (the host's pointers to them stay valid).
    for (auto& [index, page] : m_listingHandles) {
        if (!m_pagesHandedOut.Lookup(page->GetUniqueId()))
            m_pagesHandedOut.SetAt(page->GetUniqueId(), page);
        else
            m_handlesOfNoListing.Add(page);
    }
    m_listingHandles.clear();
}

std::int32_t CPdfDocument::FindPageById(std::int64_t id)
{
    // The count is read again at every step: a repair of the tree on the
    // way may leave fewer pages than the root's Count claimed.
    for (std::int32_t index = 0; index < GetPageCount(); ++index) {
        const TPageCacheEntry* entry = FindCachedPage(index);
        if (entry && entry->id == id)
            return index;
    }
    return -1;
}

std::int32_t CPdfDocument::FindPage(const AutoTypified::ITypifiedItem* page)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    if (!page)
        TSL_INTERNAL_ERROR();
    return FindPageById(page->GetUniqueId());
}

std::int32_t CPdfDocument::FindPageObject(IPdfObject* object)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    if (!object)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfValue> value = Tsl::CheckedCast<CPdfObject>(object)->GetValue();
    if (!value || value->GetType() != PdfValueDictionary)
        return -1;
    return FindPageById(value->AsDictionary()->CObjectUniqueId::Get());
}

// The page-list edits are in PdfDocumentEdits.cpp.

// Security

void CPdfDocument::Authenticate(const Tsl::CUnicodeString& password)
{
    TPdfEncryptionSettings* settings = GetEncryptionSettings();
    if (!settings)
        TSL_INTERNAL_ERROR();
    const std::int32_t level = GetAccessLevel();
    if (level == PdfAccessFull)
        return;

    // The checks use the first ID string the security handler was read
    // with, so that every later check derives the key the first one did.
    CPdfDecryptor decryptor(*settings, AsSpan(settings->FirstIdString));
    std::int32_t newLevel = level;
    if (decryptor.CheckOwnerPassword(password))
        newLevel = PdfAccessFull;
    else if (level == PdfAccessNone && decryptor.CheckUserPassword(password))
        newLevel = PdfAccessUser;
    if (newLevel == level)
        return;

    SetAccessLevel(newLevel);
    decryptor.GetFileKey(*settings);
    Tsl::CPtr<IPdfEncryptor> encryptor(new CPdfObjEncryptor(AsSpan(settings->FileKey), settings->Aes, settings->R));
    SetObjectEncryptor(encryptor.Get());
}

// Document visitors

void CPdfDocument::CollectSignatureDictionaries(Tsl::CArray<Tsl::CPtr<IPdfObject>>& signatures)
{
    Tsl::CPtr<ICatalogDict> catalog = GetCatalog();
    CPdfDictionary* catalogDictionary =
        catalog ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(catalog.Get())->GetDictionary() : nullptr;
    if (!catalogDictionary)
        return;
    CPdfDictionary* form = nullptr;
    if (CPdfValue* value = catalogDictionary->GetResolvedValue(AutoTypified::Key_AcroForm, this))
        form = value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
    CPdfValue* fields = form ? form->GetResolvedValue(FieldsKey, this) : nullptr;
    if (!fields || fields->GetType() != PdfValueArray)
        return;

    // The field tree depth first, fields in order and each field before its
    // kids; a field reached a second time is not visited again, so that a
    // loop of Kids ends.
    Tsl::CHashTable<std::int64_t> visited;
    visited.InitHashTable(InitialSetSize);
    Tsl::CArray<Tsl::CPtr<CPdfValue>> pending;
    auto pushReversed = [&pending](CPdfArray& array) {
        for (std::int32_t index = array.GetSize(); index-- > 0;)
            pending.Add(Tsl::CPtr<CPdfValue>(array.GetAt(index)));
    };
    pushReversed(*fields->AsArray());
    while (!pending.IsEmpty()) {
        Tsl::CPtr<CPdfValue> value = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        Tsl::CPtr<CPdfValue> resolved;
        value->Resolve(resolved, this);
        if (!resolved || resolved->GetType() != PdfValueDictionary)
            continue;
        CPdfDictionary* field = resolved->AsDictionary();
        if (!visited.Add(field->CObjectUniqueId::Get()))
            continue;
        CPdfName* fieldType = field->LookupName(FieldTypeKey);
        CPdfValue* signature = field->Lookup(AutoTypified::Key_V);
        if (fieldType && fieldType->GetName() == SignatureFieldType && signature) {
            Tsl::CPtr<CPdfObject> object;
            if (signature->GetType() == PdfValueObjRef)
                signature->AsObjRef()->GetObject(object, this);
            signatures.Add(Tsl::CPtr<IPdfObject>(object.Get()));
        }
        if (CPdfValue* kids = field->GetResolvedValue(AutoTypified::Key_Kids, this)) {
            if (kids->GetType() == PdfValueArray)
                pushReversed(*kids->AsArray());
        }
    }
}

bool CPdfDocument::RunDigitalSignatureValidator(const Tsl::CArray<std::int32_t>& byteRanges)
{
    Tsl::CArray<Tsl::CPtr<IPdfObject>> signatures;
    CollectSignatureDictionaries(signatures);
    CPdfDigitalSignatureValidator validator(this, byteRanges, signatures);
    Tsl::CPtr<ICatalogDict> catalog = GetCatalog();
    Tsl::CPtr<CPdfObject> catalogObject =
        catalog ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(catalog.Get())->GetBoundObject() : nullptr;
    if (!catalogObject)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, catalogObject.Get());
    validator.Walk(reference.Get());
    return validator.GetValidFlag() != 0;
}

void CPdfDocument::PackPageObjects(std::int32_t pageIndex)
{
    CKidsWriteWatch::COwnEdits own(m_kidsWatch);
    IPageObject* page = GetPage(pageIndex);
    if (!page)
        TSL_INTERNAL_ERROR();
    // A file may write a page straight into its parent's Kids: its own
    // dictionary is walked then.
    Tsl::CPtr<CPdfDictionary> dictionary = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(page)->GetDictionaryPtr();
    if (!dictionary)
        return;
    Tsl::CArray<IPdfObject*> objects;
    CPdfObjectsPackerVisitor packer(this, &objects);
    packer.Walk(dictionary.Get());
    // An object that a reference names but the file does not hold has no
    // content to move; one named again (each page names its parent) went
    // the first time, and asking it more would load it back.
    for (IPdfObject* object : objects) {
        CPdfObject& pdfObject = *Tsl::CheckedCast<CPdfObject>(object);
        if (pdfObject.IsLoaded() && !pdfObject.IsFake())
            object->Unload();
    }
}

// Services of content

PdfFonts::IPdfFontStorage* CPdfDocument::GetFontStorage()
{
    if (!m_fontStorage) {
        m_fontStorage = Tsl::CPtr<PdfFonts::IPdfFontStorage>(new PdfFonts::CPdfFontStorage(this));
        m_fontStorage->SetFontCollection(dynamic_cast<Fonts::IFontCollection*>(m_fontServices.Get()));
    }
    return m_fontStorage.Get();
}

void CPdfDocument::WriteCreatedFonts()
{
    if (m_fontStorage)
        m_fontStorage->WriteCreatedFonts();
}

HighlevelContent::CColorSpaceStorage* CPdfDocument::GetColorSpaceStorage()
{
    if (!m_colorSpaces)
        m_colorSpaces = new HighlevelContent::CColorSpaceStorage();
    return static_cast<HighlevelContent::CColorSpaceStorage*>(m_colorSpaces.Get());
}

IICCProfileStorage* CPdfDocument::GetICCProfilesManager()
{
    if (!m_iccProfiles)
        m_iccProfiles = new CICCProfilesManager(this);
    return m_iccProfiles.Get();
}

HighlevelContent::ILogicalStructure* CPdfDocument::GetLogicalStructure()
{
    // Made on the first request; the document's structure tree stays until
    // the logical structure writes a new one.
    if (!m_logicalStructure)
        m_logicalStructure = HighlevelContent::CreateLogicalStructure(this);
    return m_logicalStructure.Get();
}

} // namespace Quillon
