#include "Objects/PdfObjectsManager.h"

#include "Base/CheckFile.h"
#include "Reader/CommonFileReader.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfCompressedObjectMoniker.h"
#include "Documents/PdfDocumentImpl.h"
#include "Values/PdfEntities.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Values/PdfValueCreator.h"
#include "Objects/PdfValueVisitors.h"
#include "Base/QuillonMessages.h"
#include "Typified.CatalogDict.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObject.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <unordered_map>
#include <vector>

namespace Quillon {

namespace {

const Tsl::CString ParentKey("Parent");
const Tsl::CString OutputIntentsKey("OutputIntents");
// A page is imported without the other pages, the page tree, the outlines and
// the structure tree that its entries may lead to.
const char* const DependencySkippedTypes[] = {"Page", "Pages"};
const char* const DependencySkippedKeys[] = {"Parent", "Pages", "Outlines", "StructTreeRoot"};
const Tsl::CString AnnotsKey("Annots");
const Tsl::CString TypeKey("Type");
constexpr std::uint32_t BroughtSetSize = 1021;

constexpr std::int32_t LargestObjectNumber = std::numeric_limits<std::int32_t>::max();

// The marks of the bindings of every manager, drawn from one count so that
// two managers never show one mark.
std::uint64_t NextBindingStamp() noexcept
{
    static std::atomic<std::uint64_t> last{0};
    return last.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Counts the object-stream members being made while one is made.
class CDepthGuard {
public:
    explicit CDepthGuard(std::int32_t& depth) noexcept : m_depth(depth) { ++m_depth; }
    ~CDepthGuard() { --m_depth; }
    CDepthGuard(const CDepthGuard&) = delete;
    CDepthGuard& operator=(const CDepthGuard&) = delete;

private:
    std::int32_t& m_depth;
};

} // namespace

CPdfObjectsManager::CPdfObjectsManager(CDocument* document)
    : m_document(document), m_bindingStamp(NextBindingStamp()),
      m_impliedIdBase(AllocateSessionUniqueIdBlock(ImpliedIdCount))
{
    if (!document)
        TSL_INTERNAL_ERROR();
}

CPdfObjectsManager::~CPdfObjectsManager() = default;

// Numbering

void CPdfObjectsManager::RaiseHighestNumber(std::int32_t objectNumber) noexcept
{
    m_highestNumber = std::max(m_highestNumber, objectNumber);
}

std::int32_t CPdfObjectsManager::NextObjectNumber()
{
    // A new number lies above every number the file's table or its scan
    // can name: where the table does not fit the file, the scan comes first.
    CheckEntriesAgainstFile();
    // A document that holds the largest number leaves none for an object
    // made now: a limit of the numbering, not damage of the file.
    if (m_highestNumber == LargestObjectNumber)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED, MSG_QUILLON_WRITER_LIMIT.GetText());
    return ++m_highestNumber;
}

void CPdfObjectsManager::SetFirstFreeNumber(std::int32_t number)
{
    m_firstFreeNumber = number;
    RaiseHighestNumber(number);
}

void CPdfObjectsManager::NoteBindingChange() noexcept
{
    m_bindingStamp = NextBindingStamp();
}

// Registration and lookup

CPdfObject* CPdfObjectsManager::FindRegistered(std::int32_t objectNumber, std::int32_t generation) const
{
    if (generation == 0) {
        if (const std::int64_t bound = SlotBinding(objectNumber); bound != NoBinding) {
            return m_objects.Lookup(bound);
        }
    }
    const Tsl::CPtr<CPdfRefTarget>* target = m_targetsByNumber.Lookup({objectNumber, generation});
    if (!target)
        return nullptr;
    return m_objects.Lookup(target->GetChecked()->GetBoundObjectId());
}

bool CPdfObjectsManager::IsRegistered(std::int32_t objectNumber, std::int32_t generation) const
{
    return FindRegistered(objectNumber, generation) != nullptr;
}

Tsl::CPtr<CPdfObject> CPdfObjectsManager::GetObjectByUniqueId(std::int64_t uniqueId) const
{
    return Tsl::CPtr<CPdfObject>(m_objects.Lookup(uniqueId));
}

Tsl::CPtr<IPdfObject> CPdfObjectsManager::GetObjectByUniqueIdPtr(std::int64_t uniqueId) const
{
    return Tsl::CPtr<IPdfObject>(GetObjectByUniqueId(uniqueId).Get());
}

std::int32_t CPdfObjectsManager::ImpliedTargetNumber(std::int64_t targetId) const
{
    if (targetId < m_impliedIdBase || targetId - m_impliedIdBase >= ImpliedIdCount)
        return -1;
    const auto number = static_cast<std::int32_t>(targetId - m_impliedIdBase);
    return number < 1 || m_retiredImpliedNumbers.Contains(number) ? -1 : number;
}

// Bound slots

std::int64_t CPdfObjectsManager::CImpliedBindings::Get(std::int32_t number) const
{
    if (number < 0)
        return NoBinding;
    const auto page = static_cast<std::size_t>(number / PageSlots);
    if (page >= m_pages.size() || !m_pages[page])
        return NoBinding;
    return (*m_pages[page])[static_cast<std::size_t>(number % PageSlots)];
}

void CPdfObjectsManager::CImpliedBindings::Set(std::int32_t number, std::int64_t objectId)
{
    if (number < 0)
        TSL_INTERNAL_ERROR();
    const auto page = static_cast<std::size_t>(number / PageSlots);
    if (page >= m_pages.size()) {
        if (objectId == NoBinding)
            return;
        m_pages.resize(page + 1);
    }
    if (!m_pages[page]) {
        if (objectId == NoBinding)
            return;
        m_pages[page] = std::make_unique<TPage>();
        m_pages[page]->fill(NoBinding);
    }
    (*m_pages[page])[static_cast<std::size_t>(number % PageSlots)] = objectId;
}

std::int64_t CPdfObjectsManager::SlotBinding(std::int32_t objectNumber) const
{
    return m_impliedBindings.Get(objectNumber);
}

void CPdfObjectsManager::StoreSlotTarget(std::int32_t objectNumber)
{
    const std::int64_t bound = SlotBinding(objectNumber);
    if (bound == NoBinding)
        return;
    NoteBindingChange();
    m_impliedBindings.Set(objectNumber, NoBinding);
    Tsl::CPtr<CPdfRefTarget> target = CPdfRefTarget::CreateWithId(m_impliedIdBase + objectNumber, objectNumber, 0);
    target->BindToObject(bound);
    m_targetsById.SetAt(target->Get(), target);
    m_targetsByNumber.SetAt({objectNumber, 0}, target);
}

CPdfRefTarget* CPdfObjectsManager::StoreRefTarget(std::int32_t objectNumber, std::int32_t generation)
{
    if (generation == 0)
        StoreSlotTarget(objectNumber);
    if (const Tsl::CPtr<CPdfRefTarget>* found = m_targetsByNumber.Lookup({objectNumber, generation}))
        return found->GetChecked();
    const bool implied = generation == 0 && objectNumber >= 1 && !m_retiredImpliedNumbers.Contains(objectNumber);
    Tsl::CPtr<CPdfRefTarget> target = implied
                                          ? CPdfRefTarget::CreateWithId(m_impliedIdBase + objectNumber, objectNumber, generation)
                                          : CPdfRefTarget::Create(objectNumber, generation);
    if (m_targetsById.Contains(target->Get()))
        TSL_INTERNAL_ERROR();
    NoteBindingChange();
    m_targetsById.SetAt(target->Get(), target);
    m_targetsByNumber.SetAt({objectNumber, generation}, target);
    return target.Get();
}

std::int64_t CPdfObjectsManager::GetOrCreateRefTargetId(std::int32_t objectNumber, std::int32_t generation)
{
    RaiseHighestNumber(objectNumber);
    m_highestTargetNumber = std::max(m_highestTargetNumber, objectNumber);
    if (const Tsl::CPtr<CPdfRefTarget>* found = m_targetsByNumber.Lookup({objectNumber, generation}))
        return found->GetChecked()->Get();
    if (generation == 0 && objectNumber >= 1 && !m_retiredImpliedNumbers.Contains(objectNumber))
        return m_impliedIdBase + objectNumber;
    return StoreRefTarget(objectNumber, generation)->Get();
}

CPdfRefTarget* CPdfObjectsManager::FindStoredTarget(std::int64_t targetId) const
{
    const Tsl::CPtr<CPdfRefTarget>* target = m_targetsById.Lookup(targetId);
    return target ? target->GetChecked() : nullptr;
}

CPdfRefTarget* CPdfObjectsManager::FindRefTarget(std::int64_t targetId)
{
    const std::int32_t number = ImpliedTargetNumber(targetId);
    if (number != -1)
        StoreSlotTarget(number);
    return FindStoredTarget(targetId);
}

Tsl::CPtr<CPdfObject> CPdfObjectsManager::GetTargetObject(std::int64_t targetId)
{
    if (const CPdfRefTarget* target = FindStoredTarget(targetId)) {
        Tsl::CPtr<CPdfObject> object;
        target->GetObject(object, m_document);
        return object;
    }
    const std::int32_t number = ImpliedTargetNumber(targetId);
    if (number == -1)
        return nullptr;
    if (const std::int64_t bound = SlotBinding(number); bound != NoBinding)
        return GetObjectByUniqueId(bound);
    return GetObject(number, 0);
}

bool CPdfObjectsManager::GetTargetPair(std::int64_t targetId, std::int32_t& objectNumber,
                                       std::int32_t& generation) const
{
    if (const CPdfRefTarget* target = FindStoredTarget(targetId)) {
        objectNumber = target->GetObjectNumber(m_document);
        generation = target->GetGeneration(m_document);
        return true;
    }
    objectNumber = ImpliedTargetNumber(targetId);
    generation = 0;
    if (objectNumber == -1)
        return false;
    // A bound slot gives its object's number, as a bound target does.
    if (const std::int64_t bound = SlotBinding(objectNumber); bound != NoBinding) {
        const Tsl::CPtr<CPdfObject> object = GetObjectByUniqueId(bound);
        if (!object)
            TSL_INTERNAL_ERROR();
        objectNumber = object->GetObjectNumber();
        generation = object->GetGeneration();
    }
    return true;
}

void CPdfObjectsManager::RegisterObject(CPdfObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    const std::int32_t objectNumber = object->GetObjectNumber();
    const std::int32_t generation = object->GetGeneration();
    if (IsRegistered(objectNumber, generation))
        TSL_INTERNAL_ERROR();
    // The table refuses an object it holds already, before anything else
    // changes; it lets go of it again where the binding fails.
    m_objects.Add(object);
    NoteBindingChange();
    try {
        BindRegisteredObject(*object, objectNumber, generation);
    } catch (...) {
        m_objects.Remove(object->GetUniqueId());
        NoteBindingChange();
        throw;
    }
    NoteBindingChange();
}

void CPdfObjectsManager::BindRegisteredObject(CPdfObject& registered, std::int32_t objectNumber,
                                              std::int32_t generation)
{
    CPdfObject* object = &registered;
    RaiseHighestNumber(objectNumber);
    m_highestTargetNumber = std::max(m_highestTargetNumber, objectNumber);
    // The implied target of the pair is bound through the number's slot; a
    // target is stored only where the pair has none left to imply.
    const bool implied = generation == 0 && objectNumber >= 1 && !m_retiredImpliedNumbers.Contains(objectNumber) &&
                         !m_targetsByNumber.Contains({objectNumber, generation}) &&
                         !m_targetsById.Contains(m_impliedIdBase + objectNumber);
    if (implied) {
        object->SetReferenceKey(m_impliedIdBase + objectNumber);
        m_impliedBindings.Set(objectNumber, object->GetUniqueId());
    } else {
        CPdfRefTarget* target = StoreRefTarget(objectNumber, generation);
        object->SetReferenceKey(target->Get());
        target->BindToObject(object->GetUniqueId());
    }
}

void CPdfObjectsManager::RegisterCopiedObject(CPdfObject* object)
{
    if (!object || m_objects.Contains(object->GetUniqueId()))
        TSL_INTERNAL_ERROR();
    const std::int64_t key = object->GetReferenceKey();
    const CObjectNumberKey pair{object->GetObjectNumber(), object->GetGeneration()};
    if (pair.generation == 0)
        StoreSlotTarget(pair.number);
    if (const std::int32_t keyNumber = ImpliedTargetNumber(key); keyNumber != -1)
        StoreSlotTarget(keyNumber);
    if (key == CPdfObject::NoReferenceKey || m_targetsById.Contains(key) || m_targetsByNumber.Contains(pair))
        TSL_INTERNAL_ERROR();
    RaiseHighestNumber(pair.number);
    m_highestTargetNumber = std::max(m_highestTargetNumber, pair.number);
    Tsl::CPtr<CPdfRefTarget> target = CPdfRefTarget::CreateBound(object->GetUniqueId(), key);
    m_objects.Add(object);
    m_targetsById.SetAt(key, target);
    m_targetsByNumber.SetAt(pair, target);
    NoteBindingChange();
}

void CPdfObjectsManager::RemoveObject(CPdfObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    // Only the object registered here is removed: an object of another
    // document shares its unique id and reference key with its copy here,
    // and its number is another object's here.
    if (m_objects.Lookup(object->GetUniqueId()) != object)
        return;
    NoteBindingChange();
    // A deleted object keeps its target under its live number.
    std::int32_t objectNumber = object->GetObjectNumber();
    if (objectNumber < 0 && objectNumber != std::numeric_limits<std::int32_t>::min())
        objectNumber = -objectNumber;
    // A target goes only when it is bound to the object: one that another
    // object holds stays with it.
    const CObjectNumberKey pair{objectNumber, object->GetGeneration()};
    if (pair.generation == 0)
        StoreSlotTarget(pair.number);
    if (const std::int32_t keyNumber = ImpliedTargetNumber(object->GetReferenceKey()); keyNumber != -1)
        StoreSlotTarget(keyNumber);
    const Tsl::CPtr<CPdfRefTarget>* byNumber = m_targetsByNumber.Lookup(pair);
    const Tsl::CPtr<CPdfRefTarget>* byId = m_targetsById.Lookup(object->GetReferenceKey());
    if (!byNumber || !byId)
        TSL_INTERNAL_ERROR();
    const std::int64_t id = object->GetUniqueId();
    if (byNumber->GetChecked()->GetBoundObjectId() == id)
        m_targetsByNumber.RemoveKey(pair);
    if (byId->GetChecked()->GetBoundObjectId() == id) {
        const std::int32_t impliedNumber = ImpliedTargetNumber(object->GetReferenceKey());
        if (impliedNumber != -1)
            m_retiredImpliedNumbers.Add(impliedNumber);
        m_targetsById.RemoveKey(object->GetReferenceKey());
    }
    // The map's reference may be the last one.
    Tsl::CPtr<CPdfObject> keep(object);
    m_objects.Remove(object->GetUniqueId());
    NoteBindingChange();
}

CPdfObject* CPdfObjectsManager::CreateNewObject()
{
    Tsl::CPtr<CPdfObject> object(new CPdfObject(m_document, NextObjectNumber()));
    RegisterObject(object.Get());
    m_createdIds.Add(object->GetUniqueId());
    return object.Get();
}

void CPdfObjectsManager::CopyObjectContent(CPdfObject* target, CPdfObject* source)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    target->CopyContentFrom(source);
}

void CPdfObjectsManager::SwapObjectContents(CPdfObject* a, CPdfObject* b)
{
    if (!a || !b)
        TSL_INTERNAL_ERROR();
    a->SwapContents(b);
}

void CPdfObjectsManager::GetAllObjects(Tsl::CArray<Tsl::CPtr<IPdfObject>>& objects)
{
    PublishPendingItems();
    objects.RemoveAll();
    objects.Reserve(m_objects.GetCount());
    m_objects.ForEach([&](CPdfObject* object) {
        if (!object->IsDeleted())
            objects.Add(Tsl::CPtr<IPdfObject>(object));
    });
    // Objects under one number come in the order of their unique ids, so
    // that the order does not hang on the table's.
    std::sort(objects.begin(), objects.end(), [](const Tsl::CPtr<IPdfObject>& a, const Tsl::CPtr<IPdfObject>& b) {
        if (a->GetObjectNumber() != b->GetObjectNumber())
            return a->GetObjectNumber() < b->GetObjectNumber();
        return a->GetUniqueId() < b->GetUniqueId();
    });
}

std::int32_t CPdfObjectsManager::GetObjectCount()
{
    PublishPendingItems();
    return static_cast<std::int32_t>(m_objects.GetCount());
}

void CPdfObjectsManager::Clear()
{
    NoteBindingChange();
    m_objects.RemoveAll();
    m_streamMarks.RemoveAll();
    m_createdIds.RemoveAll();
    m_targetsByNumber.RemoveAll();
    m_targetsById.RemoveAll();
    m_impliedBindings.Clear();
    m_impliedIdBase = AllocateSessionUniqueIdBlock(ImpliedIdCount);
    m_retiredImpliedNumbers.Clear();
    m_pendingItems = nullptr;
    m_entriesChecked = false;
    m_publishedNumbers.Clear();
    m_pendingCount = -1;
    m_xrefStreamNumbers.RemoveAll();
    m_objectStreamHeaders.Clear();
    m_scannedItems = nullptr;
    NoteBindingChange();
}

// Pending items

void CPdfObjectsManager::SetXrefItems(std::span<const CXrefItem> items,
                                      const Tsl::CHashTable<std::int32_t>& xrefStreamNumbers)
{
    SetXrefTable(Tsl::CPtr<CXrefItemList>(new CXrefItemList(items)).Get(), xrefStreamNumbers);
}

void CPdfObjectsManager::SetXrefTable(CXrefItemTable* table, const Tsl::CHashTable<std::int32_t>& xrefStreamNumbers)
{
    m_published = false;
    m_xrefStreamNumbers.RemoveAll();
    for (std::int32_t number : xrefStreamNumbers)
        m_xrefStreamNumbers.Add(number);
    m_pendingItems = table;
    m_entriesChecked = false;
    m_publishedNumbers.Clear();
    m_pendingCount = -1;
    const std::int32_t highest = table ? table->GetHighestNumber() : 0;
    m_highestNumber = std::max(highest > 0 ? highest : 1, m_highestTargetNumber);
}

std::size_t CPdfObjectsManager::GetPendingItemCount()
{
    if (m_pendingCount < 0) {
        m_pendingCount = 0;
        if (m_pendingItems)
            m_pendingItems->ForEach([this](const CXrefItem&) { ++m_pendingCount; });
    }
    return static_cast<std::size_t>(m_pendingCount);
}

bool CPdfObjectsManager::HasPendingItems()
{
    if (m_pendingCount >= 0 || !m_pendingItems)
        return m_pendingCount > 0;
    return m_pendingItems->FindFirst([](const CXrefItem&) { return true; });
}

bool CPdfObjectsManager::CNumberSet::Contains(std::int32_t number) const
{
    const TPage* page = m_pages.Lookup(number / PageBits);
    const std::int32_t bit = number % PageBits;
    return page && ((*page)[bit / WordBits] >> (bit % WordBits) & 1) != 0;
}

void CPdfObjectsManager::CNumberSet::Add(std::int32_t number)
{
    TPage* page = m_pages.Lookup(number / PageBits);
    if (!page) {
        m_pages.SetAt(number / PageBits, TPage{});
        page = m_pages.Lookup(number / PageBits);
    }
    const std::int32_t bit = number % PageBits;
    (*page)[bit / WordBits] |= std::uint64_t{1} << (bit % WordBits);
}

CPdfObject* CPdfObjectsManager::PublishPendingItem(const CXrefItem& item)
{
    // An object stream named by an object inside an object stream is damage;
    // refusing it here ends what would otherwise be an endless descent, and
    // leaves the item to be made in its own turn.
    if (item.compressed && m_compressedPublishDepth > 0)
        return nullptr;
    m_publishedNumbers.Add(item.number);
    if (m_xrefStreamNumbers.Contains(item.number))
        return nullptr;
    if (item.compressed) {
        const std::int32_t streamNumber = CheckFileInt32(item.offset);
        CDepthGuard guard(m_compressedPublishDepth);
        return AddCompressedObject(streamNumber, item.generation, item.number);
    }
    const std::int64_t headerOffset = std::max<std::int64_t>(m_document->GetHeaderOffset(), 0);
    if (item.offset <= 0 || item.offset > std::numeric_limits<std::int64_t>::max() - headerOffset)
        return nullptr;
    return AddFileObject(m_document->GetSourceFile(), headerOffset + item.offset, item.number);
}

void CPdfObjectsManager::PublishPendingItems()
{
    if (m_published) {
        PublishScannedItems();
        return;
    }
    // The object streams are plain objects, so their headers can be read
    // when the objects inside them are made.
    // An entry whose object does not load (an object stream that is none,
    // say) leaves its object out: the search for another object that made
    // every entry an object goes on.
    const auto publish = [this](const CXrefItem& item) { PassingOverDamage([&] { PublishPendingItem(item); }); };
    const bool withinObjectStream = m_compressedPublishDepth > 0;
    if (!withinObjectStream)
        m_published = true;
    // The table is held: publishing may not replace it, but holds it alive.
    const Tsl::CPtr<CXrefItemTable> table = m_pendingItems;
    if (!table)
        return;
    table->ForEach([&](const CXrefItem& item) {
        if (!item.compressed && !m_publishedNumbers.Contains(item.number))
            publish(item);
    });
    // Asked for while an object of an object stream is made: the members of
    // object streams wait for the pass that is not nested.
    if (withinObjectStream)
        return;
    table->ForEach([&](const CXrefItem& item) {
        if (m_publishedNumbers.Contains(item.number))
            return;
        if (!item.compressed)
            TSL_INTERNAL_ERROR();
        publish(item);
    });
    PublishScannedItems();
}

void CPdfObjectsManager::PublishScannedItems()
{
    // The objects only the scan of the file found are objects of the
    // document as well: every object it knows, whichever way it was found.
    const Tsl::CPtr<CXrefItemList> scanned = m_scannedItems;
    if (!scanned || m_scannedPublished || m_compressedPublishDepth > 0)
        return;
    m_scannedPublished = true;
    for (const bool compressed : {false, true}) {
        scanned->ForEach([&](const CXrefItem& item) {
            if (item.compressed != compressed || m_publishedNumbers.Contains(item.number) ||
                m_xrefStreamNumbers.Contains(item.number))
                return;
            PassingOverDamage([&] { AddScannedObject(item.number); });
        });
    }
}

Tsl::CPtr<CPdfObject> CPdfObjectsManager::GetObject(std::int32_t objectNumber, std::int32_t generation)
{
    if (CPdfObject* object = FindRegistered(objectNumber, generation))
        return Tsl::CPtr<CPdfObject>(object);
    CXrefItem item;
    if (m_pendingItems && m_pendingItems->Find(objectNumber, item)) {
        CPdfObject* object = PublishPendingItem(item);
        if (object && object->GetObjectNumber() == objectNumber && object->GetGeneration() == generation)
            return Tsl::CPtr<CPdfObject>(object);
    }
    // An entry of another number may have made it.
    if (!m_published) {
        PublishPendingItems();
        if (CPdfObject* object = FindRegistered(objectNumber, generation))
            return Tsl::CPtr<CPdfObject>(object);
    }
    // In a file whose cross-reference data was found not to fit it, an
    // object the data leaves out, or gives a place of another object, is
    // taken where the scan of the file found it.
    if (m_scannedItems && !m_publishedNumbers.Contains(objectNumber)) {
        CPdfObject* object = AddScannedObject(objectNumber);
        if (object && object->GetObjectNumber() == objectNumber && object->GetGeneration() == generation)
            return Tsl::CPtr<CPdfObject>(object);
    }
    return nullptr;
}

CPdfObject* CPdfObjectsManager::AddFileObject(Tsl::CBaseFile* file, std::int64_t offset, std::int32_t objectNumber)
{
    return AddFileObject(file, offset, objectNumber, file == m_document->GetSourceFile());
}

CPdfObject* CPdfObjectsManager::AddFileObject(Tsl::CBaseFile* file, std::int64_t offset, std::int32_t objectNumber,
                                              bool lookElsewhere)
{
    if (!file || offset < 0 || objectNumber < 1)
        TSL_INTERNAL_ERROR();
    // A header of the number found right at the offset decides the
    // generation. One of another number is damage: that object is not the
    // one the entry names, which is looked for where the file holds it.
    // Without a header there, the locator looks around the offset when the
    // object is read.
    std::int32_t number = objectNumber;
    std::int32_t generation = 0;
    bool exact = CCommonFileReader::ParseObjectHeaderBackward(*file, offset, objectNumber, number, generation);
    if (exact && number != objectNumber) {
        if (lookElsewhere)
            return AddMisplacedObject(objectNumber);
        exact = false;
    }
    if (!exact) {
        number = objectNumber;
        generation = 0;
    }
    if (IsRegistered(number, generation))
        return nullptr;
    // An object of the document's own file keeps only its place.
    Tsl::CPtr<CPdfObject> object =
        file == m_document->GetSourceFile()
            ? Tsl::CPtr<CPdfObject>(
                  new CPdfObject(m_document, CPdfContentPlace::InSourceFile(offset, exact), number, generation))
            : Tsl::CPtr<CPdfObject>(new CPdfObject(
                  m_document,
                  Tsl::CPtr<IPdfObjectMoniker>(new CPdfObjectMoniker(file, offset, number, generation, exact)), number,
                  generation));
    RegisterObject(object.Get());
    return object.Get();
}

CPdfObject* CPdfObjectsManager::AddMisplacedObject(std::int32_t objectNumber)
{
    ScanSourceFile(true);
    return AddScannedObject(objectNumber);
}

void CPdfObjectsManager::ScanSourceFile(bool misplaced)
{
    // The cross-reference data does not fit the file: the host hears of an
    // entry that leads to another object once.
    if (misplaced && !m_warnedMisplaced) {
        m_warnedMisplaced = true;
        m_document->Warning(MSG_QUILLON_MISPLACED_OBJECT, ERR_QUILLON_INVALID_FILE);
    }
    if (m_scannedItems)
        return;
    // The file is scanned for its object headers once, as the repair scans
    // it; a scan that meets damage it cannot pass finds nothing. Objects made
    // before stay as they are.
    CXrefItemArray items;
    PassingOverDamage([&] { items = CCommonFileReader::ScanObjectHeaders(*m_document); });
    m_scannedItems =
        Tsl::CPtr<CXrefItemList>(new CXrefItemList(std::span<const CXrefItem>(items.GetData(), items.GetSize())));
    m_scannedPublished = false;
    // A new object never takes the number of one the scan found, whether it
    // is looked up before or after.
    RaiseHighestNumber(m_scannedItems->GetHighestNumber());
}

void CPdfObjectsManager::CheckEntriesAgainstFile()
{
    Tsl::CBaseFile* file = m_document->GetSourceFile();
    if (m_entriesChecked || !m_pendingItems || !file)
        return;
    m_entriesChecked = true;
    // Each plain entry must lead to the header of its own object. The answer
    // is had once, for every entry, the first time it matters (the first new
    // number, or an update asking whether it may chain to the table), so that
    // what an update writes and the numbers new objects take do not hang on
    // which objects were looked up before; opening a file and reading some
    // of it reads no more than those objects.
    const std::int64_t headerOffset = std::max<std::int64_t>(m_document->GetHeaderOffset(), 0);
    bool misplaced = false;
    bool unplaced = false;
    CCommonFileReader::CHeaderWindowReader headers(*file);
    m_pendingItems->ForEach([&](const CXrefItem& item) {
        if (misplaced || item.compressed || item.offset <= 0 || m_xrefStreamNumbers.Contains(item.number))
            return;
        std::int32_t number = 0;
        std::int32_t generation = 0;
        if (item.offset > std::numeric_limits<std::int64_t>::max() - headerOffset ||
            !headers.ParseObjectHeader(headerOffset + item.offset, item.number, number, generation))
            unplaced = true;
        else if (number != item.number)
            misplaced = true;
    });
    if (!misplaced && !unplaced)
        return;
    // An update chained to the table would send readers where the table
    // says: the file is updated as a repaired one, with every object.
    m_document->SetRepaired(true);
    m_document->SetLastXrefOffset(-1);
    ScanSourceFile(misplaced);
}

CPdfObject* CPdfObjectsManager::AddScannedObject(std::int32_t objectNumber)
{
    CXrefItem item;
    if (!m_scannedItems || !m_scannedItems->Find(objectNumber, item))
        return nullptr;
    m_publishedNumbers.Add(objectNumber);
    if (item.compressed) {
        if (m_compressedPublishDepth > 0)
            return nullptr;
        const std::int32_t streamNumber = CheckFileInt32(item.offset);
        CDepthGuard guard(m_compressedPublishDepth);
        return AddCompressedObject(streamNumber, item.generation, objectNumber);
    }
    const std::int64_t headerOffset = std::max<std::int64_t>(m_document->GetHeaderOffset(), 0);
    return AddFileObject(m_document->GetSourceFile(), headerOffset + item.offset, objectNumber, false);
}

CPdfObject* CPdfObjectsManager::AddCompressedObject(std::int32_t streamNumber, std::int32_t index,
                                                    std::int32_t objectNumber)
{
    CPdfCompressedObjectsCollection* collection = GetCompressedObjectsCollection(streamNumber);
    if (!collection)
        return nullptr;
    // An update that rewrote an object stream may leave its entries with the
    // indexes of the old one: where the index holds another object, or none,
    // the object of the entry's number is looked for among the stream's.
    if (objectNumber >= 1 &&
        !(index >= 0 && index < collection->GetCount() && collection->GetObjectNumber(index) == objectNumber)) {
        const std::int32_t found = collection->FindIndex(objectNumber);
        if (found >= 0)
            index = found;
    }
    // Otherwise the header of the object stream decides the number; the
    // generation of an object in an object stream is 0.
    const std::int32_t number = collection->GetObjectNumber(index);
    constexpr std::int32_t CompressedGeneration = 0;
    if (number < 1 || IsRegistered(number, CompressedGeneration))
        return nullptr;
    Tsl::CPtr<CPdfObject> object(new CPdfObject(m_document, CPdfContentPlace::InObjectStream(streamNumber, index),
                                                number, CompressedGeneration));
    RegisterObject(object.Get());
    return object.Get();
}

CPdfCompressedObjectsCollection* CPdfObjectsManager::GetCompressedObjectsCollection(std::int32_t streamNumber)
{
    return m_objectStreamHeaders.Get(streamNumber);
}

// Importing

CPdfObject* CPdfObjectsManager::ImportObject(CPdfObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    if (object->GetDocument() == m_document)
        return nullptr;
    if (m_bringing) {
        if (const Tsl::CPtr<CPdfObject>* anew = m_madeAnew.Lookup(object->GetUniqueId()))
            return anew->Get();
    }
    if (CPdfObject* imported = m_objects.Lookup(object->GetUniqueId()))
        return imported;
    Tsl::CPtr<CPdfObject> copy(new CPdfObject(m_document, *object, NextObjectNumber()));
    RegisterCopiedObject(copy.Get());
    if (copy->GetStream())
        m_streamMarks.SetAt(copy->GetUniqueId(), MarkOf(*copy, *object));
    if (m_bringing) {
        m_broughtNow.Add(copy->GetUniqueId());
        // What it names of the objects this bringing copied anew (a page
        // brought again, which an element of the structure tree or an
        // outline item names) is the new copy, not the one an earlier
        // operation brought.
        Tsl::CPtr<CPdfValue> value = copy->GetValue();
        const CPdfValue* before = value.Get();
        NameNewCopies(value);
        if (value.Get() != before)
            copy->SetValue(value.Get());
    }
    return copy.Get();
}

void CPdfObjectsManager::BeginBringing()
{
    EndBringing();
    m_bringing = true;
    m_broughtNow.InitHashTable(BroughtSetSize);
}

void CPdfObjectsManager::EndBringing()
{
    m_bringing = false;
    m_broughtNow.RemoveAll();
    m_madeAnew.RemoveAll();
    m_renamedKeys.RemoveAll();
}

bool CPdfObjectsManager::IsBroughtNow(std::int64_t uniqueId) const
{
    return m_bringing && m_broughtNow.Contains(uniqueId);
}

Tsl::CPtr<CPdfObject> CPdfObjectsManager::CopyOf(std::int64_t sourceUniqueId) const
{
    if (m_bringing) {
        if (const Tsl::CPtr<CPdfObject>* anew = m_madeAnew.Lookup(sourceUniqueId))
            return *anew;
    }
    return Tsl::CPtr<CPdfObject>(m_objects.Lookup(sourceUniqueId));
}

void CPdfObjectsManager::NameNewCopies(Tsl::CPtr<CPdfValue>& value) const
{
    if (!value || m_renamedKeys.IsEmpty())
        return;
    const auto renamed = [this](CPdfValue* element) -> CPdfObjRef* {
        if (!element || element->GetType() != PdfValueObjRef)
            return nullptr;
        const Tsl::CPtr<CPdfObjRef>* reference = m_renamedKeys.Lookup(element->AsObjRef()->GetTargetId());
        return reference ? reference->Get() : nullptr;
    };
    // A reference of its own at each place.
    const auto fresh = [](const CPdfObjRef* reference) {
        Tsl::CPtr<CPdfObjRef> copy;
        CPdfObjRef::CreateCopy(copy, reference);
        return copy;
    };
    if (CPdfObjRef* reference = renamed(value.Get())) {
        value = Tsl::CPtr<CPdfValue>(fresh(reference).Get());
        return;
    }
    // Depth first, without recursion: a value nests as deep as its file.
    std::vector<CPdfValue*> pending{value.Get()};
    Tsl::CString key;
    while (!pending.empty()) {
        CPdfValue* current = pending.back();
        pending.pop_back();
        if (current->GetType() == PdfValueDictionary) {
            CPdfDictionary* dictionary = current->AsDictionary();
            std::vector<std::pair<Tsl::CString, CPdfObjRef*>> replaced;
            for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
                CPdfValue* entry = dictionary->GetValueAt(position);
                if (CPdfObjRef* reference = renamed(entry)) {
                    dictionary->GetKeyAt(key, position);
                    replaced.emplace_back(key, reference);
                } else if (entry && (entry->GetType() == PdfValueDictionary || entry->GetType() == PdfValueArray)) {
                    pending.push_back(entry);
                }
            }
            for (const auto& [name, reference] : replaced)
                dictionary->SetAt(name, fresh(reference).Get());
        } else if (current->GetType() == PdfValueArray) {
            CPdfArray* array = current->AsArray();
            for (std::int32_t index = 0; index < array->GetSize(); ++index) {
                CPdfValue* element = array->GetAt(index);
                if (CPdfObjRef* reference = renamed(element))
                    array->SetAt(index, fresh(reference).Get());
                else if (element && (element->GetType() == PdfValueDictionary || element->GetType() == PdfValueArray))
                    pending.push_back(element);
            }
        }
    }
}

namespace {

// The objects a page or node needs, into the finder's ids: what its entries
// but Parent lead to, not into other pages, the page tree, the outlines or
// the structure tree.
void WalkDependencies(CPdfUsedObjectsFinder& finder, CPdfDictionary& dictionary)
{
    if (finder.GetSkippedKeys().IsEmpty()) {
        for (const char* type : DependencySkippedTypes)
            finder.GetSkippedTypes().Add(type);
        for (const char* key : DependencySkippedKeys)
            finder.GetSkippedKeys().Add(key);
    }
    Tsl::CString key;
    for (std::int32_t position = 0; position < dictionary.GetCount(); ++position) {
        dictionary.GetKeyAt(key, position);
        if (key != ParentKey)
            finder.Walk(dictionary.GetValueAt(position));
    }
}

// The reference keys the value names in its entries and elements, at any
// depth (references are not followed).
void NamedKeys(CPdfValue* value, std::vector<std::int64_t>& keys)
{
    std::vector<CPdfValue*> pending{value};
    while (!pending.empty()) {
        CPdfValue* current = pending.back();
        pending.pop_back();
        if (!current)
            continue;
        if (current->GetType() == PdfValueObjRef) {
            keys.push_back(current->AsObjRef()->GetTargetId());
        } else if (current->GetType() == PdfValueDictionary) {
            CPdfDictionary* dictionary = current->AsDictionary();
            for (std::int32_t position = 0; position < dictionary->GetCount(); ++position)
                pending.push_back(dictionary->GetValueAt(position));
        } else if (current->GetType() == PdfValueArray) {
            CPdfArray* array = current->AsArray();
            for (std::int32_t index = 0; index < array->GetSize(); ++index)
                pending.push_back(array->GetAt(index));
        }
    }
}

CPdfObjectStreamBody* BodyOf(CPdfObject& object)
{
    auto* stream = dynamic_cast<CPdfObjectStream*>(object.GetStream());
    return stream ? stream->GetBody() : nullptr;
}

bool IsOfType(CPdfObject& object, const char* type)
{
    const Tsl::CPtr<CPdfValue> value = object.GetValue();
    CPdfName* name =
        value && value->GetType() == PdfValueDictionary ? value->AsDictionary()->LookupName(TypeKey) : nullptr;
    return name && name->IsName(type);
}

} // namespace

CPdfObjectsManager::TStreamMark CPdfObjectsManager::MarkOf(CPdfObject& copy, CPdfObject& source)
{
    TStreamMark mark;
    if (CPdfObjectStreamBody* body = BodyOf(source)) {
        mark.sourceBody = body;
        mark.sourceLength = body->GetLength();
        mark.sourceLevel = body->GetLevel();
    }
    if (CPdfObjectStreamBody* body = BodyOf(copy)) {
        mark.copyBody = body;
        mark.copyLength = body->GetLength();
        mark.copyLevel = body->GetLevel();
    }
    return mark;
}

// Whether the copy holds what the source object holds: equal values, and
// the same stream data (one body, or the data both had when imported).
bool CPdfObjectsManager::SameContent(CPdfObject& copy, CPdfObject& source) const
{
    const Tsl::CPtr<CPdfValue> copied = copy.GetValue();
    const Tsl::CPtr<CPdfValue> original = source.GetValue();
    if (!copied || !original) {
        if (copied || original)
            return false;
    } else if (!copied->IsEqual(original.Get())) {
        return false;
    }
    const bool copyStreams = copy.GetStream() != nullptr;
    if (copyStreams != (source.GetStream() != nullptr))
        return false;
    if (!copyStreams || BodyOf(copy) == BodyOf(source))
        return true;
    const TStreamMark* mark = m_streamMarks.Lookup(copy.GetUniqueId());
    return mark && *mark == MarkOf(copy, source);
}

Tsl::CArray<Tsl::CPtr<CPdfObject>> CPdfObjectsManager::BringObjects(CDocument* source,
                                                                    std::span<CPdfObject* const> listed)
{
    if (!source || source == m_document || !m_bringing)
        TSL_INTERNAL_ERROR();
    CPdfObjectsManager& sourceObjects = source->GetObjectsManager();
    // The listed objects first, then what they need.
    std::vector<Tsl::CPtr<CPdfObject>> members;
    std::unordered_map<std::int64_t, std::size_t> byId;
    const auto add = [&](const Tsl::CPtr<CPdfObject>& object) {
        if (object && byId.emplace(object->GetUniqueId(), members.size()).second)
            members.push_back(object);
    };
    for (CPdfObject* object : listed)
        add(Tsl::CPtr<CPdfObject>(object));
    const std::size_t listedCount = members.size();
    Tsl::CHashTable<std::int64_t> ids;
    ids.InitHashTable(BroughtSetSize);
    CPdfUsedObjectsFinder finder(source, &ids);
    for (std::size_t index = 0; index < listedCount; ++index) {
        const Tsl::CPtr<CPdfValue> value = members[index]->GetValue();
        if (value && value->GetType() == PdfValueDictionary)
            WalkDependencies(finder, *value->AsDictionary());
    }
    for (std::int64_t id : ids) {
        Tsl::CPtr<CPdfObject> object = sourceObjects.GetObjectByUniqueId(id);
        // Other pages and nodes than the listed ones stay outside.
        if (object && !byId.contains(id) && !IsOfType(*object, "Page") && !IsOfType(*object, "Pages"))
            add(object);
    }
    std::unordered_map<std::int64_t, std::size_t> byKey;
    for (std::size_t index = 0; index < members.size(); ++index)
        byKey.emplace(members[index]->GetReferenceKey(), index);

    // The entries that no longer count.
    std::vector<bool> anew(members.size(), false);
    std::vector<std::size_t> pending;
    const auto renew = [&](std::size_t index) {
        if (!anew[index]) {
            anew[index] = true;
            pending.push_back(index);
        }
    };
    for (std::size_t index = 0; index < members.size(); ++index) {
        CPdfObject& member = *members[index];
        if (m_madeAnew.Contains(member.GetUniqueId())) {
            renew(index);
            continue;
        }
        CPdfObject* copy = m_objects.Lookup(member.GetUniqueId());
        if (!copy || m_broughtNow.Contains(copy->GetUniqueId()))
            continue;
        if (index < listedCount || copy->IsDeleted() || !SameContent(*copy, member))
            renew(index);
    }
    // An annotation stands on one page: a page copied anew takes copies of
    // its annotations along.
    for (std::size_t index = 0; index < listedCount; ++index) {
        const Tsl::CPtr<CPdfValue> value = anew[index] ? members[index]->GetValue() : nullptr;
        CPdfValue* annots = value && value->GetType() == PdfValueDictionary
                                ? value->AsDictionary()->GetResolvedValue(AnnotsKey, source)
                                : nullptr;
        if (!annots || annots->GetType() != PdfValueArray)
            continue;
        std::vector<std::int64_t> keys;
        NamedKeys(annots, keys);
        for (std::int64_t named : keys) {
            if (const auto found = byKey.find(named); found != byKey.end())
                renew(found->second);
        }
    }
    // What names an object copied anew is copied anew, naming the new copy.
    std::vector<std::vector<std::size_t>> namedBy(members.size());
    for (std::size_t index = 0; index < members.size(); ++index) {
        std::vector<std::int64_t> keys;
        NamedKeys(members[index]->GetValue().Get(), keys);
        for (std::int64_t named : keys) {
            if (const auto found = byKey.find(named); found != byKey.end())
                namedBy[found->second].push_back(index);
        }
    }
    while (!pending.empty()) {
        const std::size_t index = pending.back();
        pending.pop_back();
        for (std::size_t referrer : namedBy[index])
            renew(referrer);
    }

    Tsl::CArray<Tsl::CPtr<CPdfObject>> made;
    for (std::size_t index = 0; index < members.size(); ++index) {
        CPdfObject& member = *members[index];
        if (!anew[index] || m_madeAnew.Contains(member.GetUniqueId()))
            continue;
        Tsl::CPtr<CPdfObject> copy(CreateNewObject());
        copy->CopyContentFrom(&member);
        m_broughtNow.Add(copy->GetUniqueId());
        m_madeAnew.SetAt(member.GetUniqueId(), copy);
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, copy.Get());
        m_renamedKeys.SetAt(member.GetReferenceKey(), reference);
        made.Add(copy);
    }
    for (const Tsl::CPtr<CPdfObject>& copy : made) {
        Tsl::CPtr<CPdfValue> value = copy->GetValue();
        const CPdfValue* before = value.Get();
        NameNewCopies(value);
        if (value.Get() != before)
            copy->SetValue(value.Get());
    }
    for (std::size_t index = 0; index < members.size(); ++index) {
        if (!anew[index] && !m_objects.Contains(members[index]->GetUniqueId()))
            ImportObject(members[index].Get());
    }
    return made;
}

void CPdfObjectsManager::ImportAllObjects(CDocument* source)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    Tsl::CArray<Tsl::CPtr<IPdfObject>> objects;
    source->GetObjectsManager().GetAllObjects(objects);
    for (const Tsl::CPtr<IPdfObject>& object : objects) {
        if (!m_objects.Contains(object->GetUniqueId()))
            ImportObject(Tsl::CheckedCast<CPdfObject>(object.Get()));
    }
}

void CPdfObjectsManager::ImportObjectWithDependencies(CDocument* source, std::int32_t pageIndex, bool wholeCatalog)
{
    // The page and the catalog are found through the typed page tree and
    // trailer of a PDF document.
    if (!source || !source->GetPdfDocument() || pageIndex < 0)
        TSL_INTERNAL_ERROR();
    CPdfDocument* pdf = source->GetPdfDocument();
    AutoTypified::IPageObject* page = pdf->GetPage(pageIndex);
    Tsl::CPtr<CPdfObject> pageObject =
        page ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(page)->GetBoundObject() : nullptr;
    if (!pageObject)
        TSL_INTERNAL_ERROR();
    AutoTypified::IFileTrailerDict* trailer = pdf->GetTrailer();
    Tsl::CPtr<AutoTypified::ICatalogDict> catalog = trailer ? trailer->GetRoot() : nullptr;
    CPdfDictionary* catalogDictionary =
        catalog ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(catalog.Get())->GetDictionary() : nullptr;
    ImportPageWithDependencies(source, pageObject.Get(), catalogDictionary, wholeCatalog);
}

void CPdfObjectsManager::ImportPageWithDependencies(CDocument* source, CPdfObject* page, CPdfDictionary* catalog,
                                                    bool wholeCatalog)
{
    if (!source || !page)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfValue> pageValue = page->GetValue();
    if (!pageValue)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* pageDictionary = pageValue->AsDictionary();

    Tsl::CHashTable<std::int64_t> ids;
    CPdfUsedObjectsFinder finder(source, &ids);
    WalkDependencies(finder, *pageDictionary);
    if (catalog) {
        if (wholeCatalog)
            finder.Walk(catalog);
        else
            finder.Walk(catalog->Lookup(OutputIntentsKey));
    }

    Tsl::CHashTable<CPdfObject*> dependencies;
    CPdfObjectsManager& sourceObjects = source->GetObjectsManager();
    for (std::int64_t id : ids) {
        Tsl::CPtr<CPdfObject> object = sourceObjects.GetObjectByUniqueId(id);
        if (object)
            dependencies.Add(object.Get());
    }
    for (CPdfObject* object : dependencies) {
        if (!m_objects.Contains(object->GetUniqueId()))
            ImportObject(object);
    }
    if (!m_objects.Contains(page->GetUniqueId()) && !ImportObject(page))
        TSL_INTERNAL_ERROR();
}

void CPdfObjectsManager::CopyValueFromDocument(Tsl::CPtr<CPdfValue>& copy, const CPdfValue* value, CDocument* source)
{
    copy = nullptr;
    if (!value)
        return;
    if (source && source != m_document) {
        Tsl::CHashTable<std::int64_t> ids;
        CPdfDeepCopyObjectsFinder finder(source, &ids, m_document);
        finder.Walk(const_cast<CPdfValue*>(value));
        CPdfObjectsManager& sourceObjects = source->GetObjectsManager();
        for (std::int64_t id : ids) {
            Tsl::CPtr<CPdfObject> object = sourceObjects.GetObjectByUniqueId(id);
            if (object)
                ImportObject(object.Get());
        }
    }
    m_document->GetValueCreator().CloneValue(copy, value);
    if (source && source != m_document && m_bringing)
        NameNewCopies(copy);
}

CPdfObject* CPdfObjectsManager::ImportObjectForDocument(CPdfObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    CPdfObject* copy = ImportObject(object);
    CDocument* source = object->GetDocument();
    if (!source || !source->GetPdfDocument())
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfValue> value;
    CopyValueFromDocument(value, object->GetValue().Get(), source);
    return copy;
}

} // namespace Quillon
