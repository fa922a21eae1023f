#include "Documents/PdfDocumentsOperations.h"

#include "Documents/PageListTools.h"
#include "Documents/PageTreeKids.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Tsl/HashTable.h"
#include "Tsl/Registry.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.KeyNames.h"
#include "Typified.PageObject.h"
#include "Typified.PageTreeItemArray.h"
#include "Typified.PageTreeNodeDict.h"
#include "Typified/TypifiedArray.h"
#include "Typified/TypifiedItem.h"

#include <vector>

namespace Quillon {

using AutoTypified::IPageObject;

namespace {

const Tsl::CString IdKey("ID");
const Tsl::CString StructTreeRootKey("StructTreeRoot");

// Every saving option of the source but its encryption: the request holds the
// passwords a host gave for the source, and the file's encryption parameters
// are the source's security handler, neither of which the new document gets.
constexpr std::uint32_t CopiedSavingGroups = ~IPdfSavingParams::CopyEncryption;

CPdfDocument* AsPdfDocument(IPdfDocument* document)
{
    return document ? Tsl::CheckedCast<CPdfDocument>(document) : nullptr;
}

// The page's indirect object; an internal error for a page that has none.
Tsl::CPtr<CPdfObject> PageObjectOf(IPageObject* page)
{
    Tsl::CPtr<CPdfObject> object =
        page ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(page)->GetBoundObject() : nullptr;
    if (!object)
        TSL_INTERNAL_ERROR();
    return object;
}

// The page at the index, bound to an object of its own. A page written
// straight into its node's Kids (which readers take as a page, and qpdf
// turns into an object of its own with a warning) is given one in its
// place, so that it can be copied, listed and named like any other page.
IPageObject* PageWithObject(CPdfDocument& document, std::int32_t index)
{
    IPageObject* page = document.GetPage(index);
    auto* item = page ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(page) : nullptr;
    CPdfDictionary* dictionary = item ? item->GetDictionary() : nullptr;
    if (!dictionary || item->GetBoundObject())
        return page;
    Tsl::CPtr<AutoTypified::IPageTreeNodeDict> node = page->GetParent();
    Tsl::CPtr<AutoTypified::IPageTreeItemArray> kids = node ? node->GetKids() : nullptr;
    if (!kids)
        return page;
    CPdfArray* array = Tsl::CheckedCast<AutoTypified::CTypifiedArray>(kids.Get())->GetArray();
    for (std::int32_t at = 0; array && at < array->GetSize(); ++at) {
        if (array->GetAt(at) != dictionary)
            continue;
        CPdfDictionary* copy = nullptr;
        PageTree::GiveKidObjectOfItsOwn(document, *array, at, copy);
        document.ForgetPagePlaces();
        return document.GetPage(index);
    }
    return page;
}

// Takes the copy of the source page of that object id out of the
// document's logical structure, where the operation brought the copy.
void ForgetStructureOf(CPdfDocument& document, std::int64_t sourcePageId)
{
    CPdfObjectsManager& objects = document.GetObjectsManager();
    Tsl::CPtr<CPdfObject> page = objects.CopyOf(sourcePageId);
    Tsl::CPtr<CPdfValue> value = page && objects.IsBroughtNow(page->GetUniqueId()) ? page->GetValue() : nullptr;
    if (value && value->GetType() == PdfValueDictionary)
        ForgetStructure(document, *value->AsDictionary());
}

// Whether the document's catalog names a structure tree.
bool HasStructureTree(CPdfDocument& document)
{
    Tsl::CPtr<AutoTypified::ICatalogDict> catalog = document.GetTrailer()->GetRoot();
    CPdfDictionary* dictionary =
        catalog ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(catalog.Get())->GetDictionary() : nullptr;
    return dictionary && dictionary->HasKey(StructTreeRootKey);
}

void CheckPageIndex(CPdfDocument& document, std::int32_t index)
{
    if (index < 0 || index >= document.GetPageCount())
        TSL_INTERNAL_ERROR();
}

} // namespace

void GiveDirectPagesObjects(CPdfDocument& document)
{
    CDocument* base = &document;
    const Tsl::CString kidsKey("Kids");
    const Tsl::CString typeKey("Type");
    CPdfDictionary* root = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(document.GetPagesRoot())->GetDictionary();
    Tsl::CHashTable<std::int64_t> seen;
    seen.InitHashTable(IdSetSize);
    std::vector<CPdfDictionary*> pending{root};
    bool changed = false;
    while (!pending.empty()) {
        CPdfDictionary* node = pending.back();
        pending.pop_back();
        CPdfValue* kidsValue = node ? node->GetResolvedValue(kidsKey, base) : nullptr;
        if (!node || !seen.Add(node->CObjectUniqueId::Get()) || !kidsValue || kidsValue->GetType() != PdfValueArray)
            continue;
        CPdfArray* kids = kidsValue->AsArray();
        for (std::int32_t index = 0; index < kids->GetSize(); ++index) {
            CPdfValue* kid = kids->GetAt(index);
            CPdfDictionary* dictionary = kid ? kid->GetResolvedDictionary(base) : nullptr;
            CPdfName* type = dictionary ? dictionary->LookupName(typeKey) : nullptr;
            if (type && type->IsName("Pages")) {
                pending.push_back(dictionary);
            } else if (dictionary && kid->GetType() == PdfValueDictionary) {
                PageTree::GiveKidObjectOfItsOwn(document, *kids, index, dictionary);
                changed = true;
            }
        }
    }
    if (changed)
        document.ForgetPagePlaces();
}

CPdfDocumentsOperations::CPdfDocumentsOperations(Tsl::IObject* object) : m_object(object) {}

CPdfDocumentsOperations::~CPdfDocumentsOperations()
{
    m_ownEdits.reset();
    if (m_target)
        m_target->GetObjectsManager().EndBringing();
    m_object = nullptr;
    m_created = nullptr;
}

bool CPdfDocumentsOperations::SetDocuments(CPdfDocument* target, IPdfDocument* source)
{
    if (!target || !source)
        return false;
    m_target = target;
    m_source = Tsl::CheckedCast<CPdfDocument>(source);
    m_ownEdits.emplace(m_target->GetKidsWriteWatch());
    m_target->GetObjectsManager().BeginBringing();
    return true;
}

void CPdfDocumentsOperations::RaiseTargetVersion()
{
    if (m_target->GetVersion() < m_source->GetVersion())
        m_target->SetVersion(m_source->GetVersion());
}

CPdfValueCreator& CPdfDocumentsOperations::GetTargetValueCreator()
{
    return m_target->GetValueCreator();
}

bool CPdfDocumentsOperations::AppendDocument(IPdfDocument* target, IPdfDocument* source)
{
    if (!SetDocuments(AsPdfDocument(target), source))
        return false;
    // Appending a document to itself would hang its tree under its root.
    if (m_target == m_source)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObject> sourceRoot =
        Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_source->GetPagesRoot())->GetBoundObject();
    if (!sourceRoot)
        TSL_INTERNAL_ERROR();
    // Every page of the source through its cache: a tree that its Counts
    // misdescribe is repaired before anything of it moves, and each page
    // carries the boxes and resources it inherits, which then go with it
    // under the target's root. The pages and the nodes above them are what
    // the target lists anew, known by their objects' unique ids (the ids an
    // import keeps).
    const std::int32_t pages = m_source->GetPageCount();
    Tsl::CArray<Tsl::CPtr<CPdfObject>> listed;
    Tsl::CHashTable<std::int64_t> nodes;
    nodes.InitHashTable(IdSetSize);
    listed.Add(sourceRoot);
    nodes.Add(sourceRoot->GetUniqueId());
    for (std::int32_t index = 0; index < pages; ++index) {
        IPageObject* page = PageWithObject(*m_source, index);
        Tsl::CPtr<CPdfObject> object = PageObjectOf(page);
        m_sourcePageIds.Add(object->GetUniqueId());
        listed.Add(object);
        for (Tsl::CPtr<AutoTypified::IPageTreeNodeDict> node = page->GetParent(); node; node = node->GetParent()) {
            Tsl::CPtr<CPdfObject> nodeObject =
                Tsl::CheckedCast<AutoTypified::CTypifiedItem>(node.Get())->GetBoundObject();
            if (!nodeObject || !nodes.Add(nodeObject->GetUniqueId()))
                break;
            listed.Add(nodeObject);
        }
    }
    // The listings the source repeats are given objects of their own at the
    // end: refused before anything changes where that is too many. The
    // target's own were parted by its first edit or operation, which the
    // later ones keep so: only a target never edited is read whole, once.
    const TTreeListings brought = ReadTreeListings(*m_source, m_source->GetPagesRoot());
    m_source->AddListingSteps(brought.steps);
    std::int64_t repeated = 0;
    if (!m_target->AreListingsParted()) {
        const TTreeListings held = ReadTreeListings(*m_target, m_target->GetPagesRoot());
        m_target->AddListingSteps(held.steps);
        repeated = held.repeated;
    }
    RefuseListingsOverBudget(*m_target, PageTree::SaturatedSum(PageTree::SaturatedSum(repeated, brought.repeated), pages));
    m_target->SeparateRepeatedPages();
    // The catalog merge copies the source's structure tree only into a
    // target without one.
    const bool structureComes = !HasStructureTree(*m_target) && HasStructureTree(*m_source);

    // A source appended or inserted from before comes again as copies of its
    // own: the target's copies are listed already, or were edited.
    std::vector<CPdfObject*> listedObjects;
    for (const Tsl::CPtr<CPdfObject>& object : listed)
        listedObjects.push_back(object.Get());
    m_copiedAnew = m_target->GetObjectsManager().BringObjects(m_source, listedObjects);
    const Tsl::CPtr<AutoTypified::IPageTreeNodeDict> appended = AppendPageTree();
    RaiseTargetVersion();
    // The objects come over before the catalogs merge, so that the merge
    // relinks and renames the target's copies and never the source.
    m_target->GetObjectsManager().ImportAllObjects(m_source);
    MergeCatalogs();
    RewriteRenamedDestinations();
    // A target that keeps its own structure tree keeps the keys its pages
    // index it by: the pages brought carry keys into the source's tree,
    // which stays behind, and lose them.
    if (!structureComes) {
        for (const std::int64_t id : m_sourcePageIds)
            ForgetStructureOf(*m_target, id);
    }
    JoinFieldsOfCopiedWidgets();
    // Last, so that the pages made for repeated listings copy annotations
    // that name the merged fields and the renamed destinations. The target
    // lists nothing twice that it held before, and shares no page or node
    // with what came (what it held of the source came again as copies):
    // what is listed again is the source's, under the copy of its root. A
    // source tree that needs a repair before its listings part is parted
    // with the whole tree.
    Tsl::CHashTable<std::int64_t> none;
    none.InitHashTable(IdSetSize);
    if (ListingsPartAsRead(brought))
        PartListingsUnder(*m_target, *appended, none);
    else
        m_target->SeparatePagesListedAgain(none);
    return true;
}

Tsl::CPtr<IPdfDocument> CPdfDocumentsOperations::ExtractPage(IPdfDocument* source, std::int32_t pageIndex)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    m_source = Tsl::CheckedCast<CPdfDocument>(source);
    CheckPageIndex(*m_source, pageIndex);

    Tsl::CPtr<IPdfServices> services = Tsl::CreateObject<IPdfServices>(PdfServicesClassName);
    m_created = services->CreateDocument(m_source->GetFontServices());
    if (!m_created)
        TSL_INTERNAL_ERROR();
    m_target = Tsl::CheckedCast<CPdfDocument>(m_created.Get());
    m_ownEdits.emplace(m_target->GetKidsWriteWatch());
    m_target->GetObjectsManager().BeginBringing();

    Tsl::CPtr<IPdfSavingParams> saving = Tsl::CreateObject<IPdfSavingParams>(PdfSavingParamsClassName);
    if (IPdfSavingParams* sourceSaving = m_source->GetSavingParams())
        saving->CopyFrom(sourceSaving, CopiedSavingGroups);
    m_target->SetSavingParams(saving);
    // The new document holds the source's objects decrypted (objects read
    // from an encrypted file are plain once read, and copied streams are
    // decrypted as they are copied): it has no security handler of its own.

    // The file identifier, when the source has one.
    CPdfDictionary* sourceTrailer =
        Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_source->GetTrailer())->GetDictionary();
    CPdfValue* ids = sourceTrailer ? sourceTrailer->GetResolvedValue(IdKey, m_source) : nullptr;
    if (ids && ids->GetType() == PdfValueArray) {
        CPdfArray* sourceIds = ids->AsArray();
        CPdfString* first = sourceIds->GetSize() > 0 ? sourceIds->GetAt(0)->GetResolvedString(m_source) : nullptr;
        CPdfString* second = sourceIds->GetSize() > 1 ? sourceIds->GetAt(1)->GetResolvedString(m_source) : nullptr;
        if (first && !first->GetStringBytes().IsEmpty()) {
            Tsl::CPtr<CPdfArray> copy;
            GetTargetValueCreator().CreateArray(copy);
            for (CPdfString* string : {first, second}) {
                Tsl::CPtr<CPdfString> element;
                if (string)
                    element = Tsl::CPtr<CPdfString>(Clone(string)->AsString());
                else
                    GetTargetValueCreator().CreateString(element);
                copy->Add(element.Get());
            }
            Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_target->GetTrailer())->SetValue(IdKey, copy.Get());
        }
    }

    PageWithObject(*m_source, pageIndex);
    m_target->GetObjectsManager().ImportObjectWithDependencies(m_source, pageIndex, false);
    AppendExtractedPage(pageIndex);
    RaiseTargetVersion();
    CopyCatalogEntries();
    ImportPageFields(m_source->GetPage(pageIndex));
    RemoveDanglingCatalogEntries();
    // The source's structure tree stays behind.
    ForgetStructureOf(*m_target, PageObjectOf(m_source->GetPage(pageIndex))->GetUniqueId());
    return m_created;
}

bool CPdfDocumentsOperations::InsertPage(IPdfDocument* target, std::int32_t position, IPdfDocument* source,
                                         std::int32_t pageIndex)
{
    CPdfDocument* pdfTarget = Tsl::CheckedCast<CPdfDocument>(target);
    if (!SetDocuments(pdfTarget, source))
        return false;
    if (m_target == m_source || position < 0 || position > m_target->GetPageCount())
        TSL_INTERNAL_ERROR();
    CheckPageIndex(*m_source, pageIndex);
    // Through the source's cache: the page carries what it inherits.
    IPageObject* sourcePage = PageWithObject(*m_source, pageIndex);
    m_target->SeparateRepeatedPages();
    // A page brought before is listed in the target already, or was removed
    // or edited there: this insertion is a copy of its own.
    const Tsl::CPtr<CPdfObject> pageObject = PageObjectOf(sourcePage);
    CPdfObject* const listed[] = {pageObject.Get()};
    m_copiedAnew = m_target->GetObjectsManager().BringObjects(m_source, listed);

    Tsl::CPtr<IPageObject> copy = ImportPage(sourcePage);
    InsertPageAt(position, copy.Get());
    RaiseTargetVersion();
    m_target->GetObjectsManager().ImportObjectWithDependencies(m_source, pageIndex, true);
    CopyCatalogEntries();
    ImportPageFields(sourcePage);
    JoinFieldsOfCopiedWidgets();
    // Entries naming what did not come over (the structure tree, above all)
    // would be dangling references in the target; the page's keys index
    // that tree.
    RemoveDanglingCatalogEntries();
    ForgetStructureOf(*m_target, pageObject->GetUniqueId());
    return true;
}

bool CPdfDocumentsOperations::ImportPageObjects(IPdfDocument* target, IPdfDocument* source, std::int32_t pageIndex)
{
    CPdfDocument* pdfTarget = Tsl::CheckedCast<CPdfDocument>(target);
    if (!SetDocuments(pdfTarget, source))
        return false;
    if (m_target == m_source)
        TSL_INTERNAL_ERROR();
    CheckPageIndex(*m_source, pageIndex);
    PageWithObject(*m_source, pageIndex);
    RaiseTargetVersion();
    m_target->GetObjectsManager().ImportObjectWithDependencies(m_source, pageIndex, true);
    return true;
}

} // namespace Quillon
