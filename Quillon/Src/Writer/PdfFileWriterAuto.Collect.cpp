// The objects of a full save: which are written, which go into object
// streams, and how one object with its stream is written.
#include "Writer/PdfFileWriterAuto.h"

#include "Base/CheckFile.h"

#include "Streams/CommonStreams.h"
#include "Streams/CryptEncoder.h"
#include "Streams/PdfCompositeFilter.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "Base/QuillonMessages.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

namespace Quillon {

namespace {

const Tsl::CString KeyType("Type");
const Tsl::CString KeyRoot("Root");
const Tsl::CString KeyMetadata("Metadata");
const Tsl::CString KeyFilter("Filter");
const Tsl::CString KeyDecodeParms("DecodeParms");
const Tsl::CString KeyLength("Length");
const Tsl::CString NameFlateDecode("FlateDecode");
const Tsl::CString KeyPredictor("Predictor");
const Tsl::CString KeyColumns("Columns");
// The PNG predictor whose rows each say which prediction they use, here Up.
constexpr std::int32_t PngUpPredictor = 12;
constexpr BYTE PngUpTag = 2;
constexpr char NameCrypt[] = "Crypt";

// Stream data the writer keeps in memory is read into an array, whose size
// is a 32-bit count of the stream part.
constexpr std::int64_t MaxStreamDataInMemory = std::numeric_limits<std::uint32_t>::max() - 1;
constexpr std::int32_t ChainReadSize = 65536;
// A stream shorter than this is compressed by the writer itself: the hand-off
// to a worker would cost more than it saves. From this length on the
// compression (tens of microseconds a kilobyte) outweighs the hand-off (a
// few), the worker taking the compressor it kept from its last job.
constexpr std::int64_t MinStreamForWorkers = 1024;

// Rows of `width` bytes as the PNG Up predictor gives them: each row a tag
// byte, then each byte less the byte above it (the first row's above are
// zeros).
void PredictRowsUp(const CByteArray& rows, std::int32_t width, CByteArray& predicted)
{
    const std::size_t size = rows.GetSize();
    const auto rowSize = static_cast<std::size_t>(width);
    if (size % rowSize != 0)
        TSL_INTERNAL_ERROR();
    predicted.SetSize(size + size / rowSize);
    const BYTE* in = rows.GetData();
    BYTE* out = predicted.GetData();
    for (std::size_t row = 0; row < size; row += rowSize) {
        *out++ = PngUpTag;
        for (std::size_t k = 0; k < rowSize; ++k)
            *out++ = static_cast<BYTE>(in[row + k] - (row == 0 ? 0 : in[row - rowSize + k]));
    }
}

// Everything the chain gives, appended. Read here rather than through the
// chain's copy: a copy that gives up on damaged data would write less than
// the stream holds. The chunk is read into as it stands (not cleared first)
// and kept by the thread, so that a small stream costs what it holds.
void ReadWholeChain(CPdfCompositeFilter& chain, CByteArray& data)
{
    Image::CReadImageStream* output = chain.GetCurrentStream();
    thread_local const std::unique_ptr<BYTE[]> chunk = std::make_unique_for_overwrite<BYTE[]>(ChainReadSize);
    for (;;) {
        if (static_cast<std::int64_t>(data.GetSize()) > MaxStreamDataInMemory - ChainReadSize)
            GenerateInvalidFileError();
        const int read = output->Read(chunk.get(), ChainReadSize);
        if (read <= 0)
            break;
        data.Append(chunk.get(), static_cast<std::size_t>(read));
    }
}

bool IsName(const CPdfValue* value, const char* name)
{
    return value && value->GetType() == PdfValueName && value->AsName()->IsName(name);
}

// Exactly `length` bytes of stream data, read where they lie. Data that ends
// early is damage: the Length already written must stay true.
class CExactStreamData {
public:
    CExactStreamData(IPdfObjectStream& stream, std::int64_t length) : m_stream(stream), m_length(length) {}

    std::int32_t Read(std::int64_t offset, void* buffer, std::int32_t count)
    {
        if (offset >= m_length || count <= 0)
            return 0;
        const auto wanted = static_cast<std::int32_t>(std::min<std::int64_t>(count, m_length - offset));
        std::int32_t got = 0;
        while (got < wanted) {
            const std::int32_t read = m_stream.Read(offset + got, static_cast<BYTE*>(buffer) + got, wanted - got);
            if (read <= 0)
                GenerateInvalidFileError();
            got += read;
        }
        return got;
    }

private:
    IPdfObjectStream& m_stream;
    std::int64_t m_length;
};

// Stream data in memory.
class CMemoryStreamData {
public:
    explicit CMemoryStreamData(const CByteArray& bytes) : CMemoryStreamData(bytes.GetData(), bytes.GetSize()) {}
    CMemoryStreamData(const BYTE* bytes, std::size_t size) : m_bytes(bytes), m_size(static_cast<std::int64_t>(size)) {}

    std::int32_t Read(std::int64_t offset, void* buffer, std::int32_t count)
    {
        if (offset >= m_size || count <= 0)
            return 0;
        const auto n = static_cast<std::int32_t>(std::min<std::int64_t>(count, m_size - offset));
        std::memcpy(buffer, m_bytes + offset, static_cast<std::size_t>(n));
        return n;
    }

private:
    const BYTE* m_bytes;
    std::int64_t m_size;
};

// Turns array spacing off however the object's writing ends.
class CArraySpacing {
public:
    CArraySpacing(CCommonFile& serializer, bool on) : m_serializer(serializer), m_on(on)
    {
        if (on)
            serializer.SetArraySpacing(true);
    }
    ~CArraySpacing()
    {
        if (m_on)
            m_serializer.SetArraySpacing(false);
    }
    CArraySpacing(const CArraySpacing&) = delete;
    CArraySpacing& operator=(const CArraySpacing&) = delete;

private:
    CCommonFile& m_serializer;
    bool m_on;
};

Tsl::CPtr<CPdfValue> ResolvedEntry(const CPdfDictionary& dictionary, const Tsl::CString& key, CDocument* document)
{
    Tsl::CPtr<CPdfValue> resolved;
    if (CPdfValue* value = dictionary.Lookup(key))
        value->Resolve(resolved, document);
    return resolved;
}

bool IsCryptEntry(CPdfValue* entry, CDocument* document)
{
    Tsl::CPtr<CPdfValue> resolved;
    if (entry)
        entry->Resolve(resolved, document);
    return IsName(resolved.Get(), NameCrypt);
}

bool HasCryptEntry(const CPdfDictionary& dictionary, CDocument* document)
{
    const Tsl::CPtr<CPdfValue> filter = ResolvedEntry(dictionary, KeyFilter, document);
    if (!filter || filter->GetType() != PdfValueArray)
        return IsCryptEntry(filter.Get(), document);
    for (std::int32_t i = 0; i < filter->AsArray()->GetSize(); ++i) {
        if (IsCryptEntry(filter->AsArray()->GetAt(i), document))
            return true;
    }
    return false;
}

// Takes the Crypt entries out of the filters of a stream dictionary, each
// with its entry of a DecodeParms array. They name crypt filters of the
// source file's security handler, while the data written is in the clear or
// under the written file's handler for streams, which such an entry would
// override.
void RemoveCryptEntries(CPdfDictionary& dictionary, CDocument* document, CPdfValueCreator& creator)
{
    const Tsl::CPtr<CPdfValue> filter = ResolvedEntry(dictionary, KeyFilter, document);
    if (!filter || filter->GetType() != PdfValueArray) {
        dictionary.RemoveKey(KeyFilter);
        dictionary.RemoveKey(KeyDecodeParms);
        return;
    }
    const Tsl::CPtr<CPdfValue> parms = ResolvedEntry(dictionary, KeyDecodeParms, document);
    CPdfArray* parmsArray = parms && parms->GetType() == PdfValueArray ? parms->AsArray() : nullptr;
    const CPdfArray& filters = *filter->AsArray();
    // A parameter array of another length belongs to no entry in particular.
    if (parmsArray && parmsArray->GetSize() != filters.GetSize())
        parmsArray = nullptr;
    Tsl::CPtr<CPdfArray> keptFilters;
    Tsl::CPtr<CPdfArray> keptParms;
    creator.CreateArray(keptFilters);
    creator.CreateArray(keptParms);
    for (std::int32_t i = 0; i < filters.GetSize(); ++i) {
        if (IsCryptEntry(filters.GetAt(i), document))
            continue;
        keptFilters->Add(filters.GetAt(i));
        if (parmsArray)
            keptParms->Add(parmsArray->GetAt(i));
    }
    if (keptFilters->GetSize() == 0) {
        dictionary.RemoveKey(KeyFilter);
        dictionary.RemoveKey(KeyDecodeParms);
        return;
    }
    dictionary.SetAt(KeyFilter, keptFilters.Get());
    if (parmsArray)
        dictionary.SetAt(KeyDecodeParms, keptParms.Get());
}

// The objects the page tree names as its nodes and pages, from the
// catalog's Pages down the Kids of every node that reads as a dictionary.
// A node or Kids the file holds damaged where it is read names no kids, and
// a kid that cannot be looked up is none.
void FindPageTreeObjects(CDocument* document, CPdfDictionary& trailer, Tsl::CHashTable<std::int64_t>& ids)
{
    CPdfValue* root = trailer.Lookup(KeyRoot);
    CPdfDictionary* catalog = nullptr;
    PassingOverDamage([&] { catalog = root ? root->GetResolvedDictionary(document) : nullptr; });
    Tsl::CArray<Tsl::CPtr<CPdfObject>> pending;
    auto add = [&](CPdfValue* value) {
        Tsl::CPtr<CPdfObject> object;
        if (value && value->GetType() == PdfValueObjRef &&
            !PassingOverDamage([&] { value->AsObjRef()->GetObject(object, document); }))
            object = nullptr;
        if (object && ids.Add(object->GetUniqueId()))
            pending.Add(std::move(object));
    };
    add(catalog ? catalog->Lookup("Pages") : nullptr);
    while (!pending.IsEmpty()) {
        const Tsl::CPtr<CPdfObject> node = std::move(pending.GetLast());
        pending.RemoveLast();
        // A node parked in the temporary store goes back there.
        const bool wasStored = node->IsSerialized();
        PassingOverDamage([&] {
            const Tsl::CPtr<CPdfValue> value = node->GetValue();
            CPdfValue* kids =
                value && value->GetType() == PdfValueDictionary ? value->AsDictionary()->Lookup("Kids") : nullptr;
            CPdfArray* array = kids ? kids->GetResolvedArray(document) : nullptr;
            for (std::int32_t i = 0; array && i < array->GetSize(); ++i)
                add(array->GetAt(i));
        });
        if (wasStored)
            node->Unload();
    }
}

// The object of the catalog's Metadata entry, or null: none when the file
// holds it damaged where it is looked up (the walk of the save wrote the
// reference as null and told the host).
Tsl::CPtr<CPdfObject> FindDocumentMetadata(CDocument* document, CPdfDictionary& trailer)
{
    Tsl::CPtr<CPdfObject> object;
    const bool found = PassingOverDamage([&] {
        CPdfValue* root = trailer.Lookup(KeyRoot);
        CPdfDictionary* catalog = root ? root->GetResolvedDictionary(document) : nullptr;
        CPdfValue* metadata = catalog ? catalog->Lookup(KeyMetadata) : nullptr;
        if (metadata && metadata->GetType() == PdfValueObjRef)
            metadata->AsObjRef()->GetObject(object, document);
    });
    return found ? object : nullptr;
}

} // namespace

// Collection --------------------------------------------------------------------------------------

void FetchEveryPage(CPdfDocument& document)
{
    // A tree whose counts claim pages its kids do not hold is brought into
    // shape by the fetch that meets it, and then counts fewer: the count is
    // asked again at each page.
    for (std::int32_t i = 0; i < document.GetPageCount(); ++i) {
        bool fetched = false;
        try {
            fetched = document.GetPage(i) != nullptr;
        } catch (Tsl::CCheckException* e) {
            if (i < document.GetPageCount())
                throw;
            // The page went with the repair.
            Tsl::CExceptionHolder holder(e);
            break;
        }
        if (!fetched)
            GenerateInvalidFileError();
    }
}


namespace {

// Whether the reached object's value is null or, damaged in the file, does
// not load.
bool HasNoValue(CPdfObject& object)
{
    bool none = true;
    PassingOverDamage([&] { none = !object.GetValue(); });
    return none;
}

std::atomic<bool> g_quickPacking{true};

} // namespace

void CPdfFileWriterAuto::SetQuickPacking(bool on) noexcept
{
    g_quickPacking.store(on);
}

bool CPdfFileWriterAuto::GetQuickPacking() noexcept
{
    return g_quickPacking.load();
}

void CPdfFileWriterAuto::CollectAllObjects()
{
    CPdfStoredDocument& stored = GetStoredDocument();
    Tsl::CPtr<CPdfStoredXrefSection> section(new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFull, nullptr));
    // Each object is written as soon as it is queued, and what the save
    // read for it goes again: a large file is saved holding a few objects
    // at a time, not all of them.
    m_writeWhileCollecting = true;
    // Object streams are compressed on workers while the objects after
    // them are collected; the output is written in the same order.
    const std::int32_t workers = CPdfWritePipeline::GetWorkerCount();
    if (workers > 0 && m_useObjectStreams && m_compressStreams && !IsEncrypting()) {
        m_pipeline = std::make_unique<CPdfWritePipeline>(workers);
        if (m_pipeline->GetThreadCount() == 0)
            m_pipeline.reset();
    }
    if (m_useObjectStreams && !IsEncrypting() && GetQuickPacking())
        m_quickPacker = std::make_unique<CPdfQuickPacker>(*GetDocument(), *m_packageParams, stored, m_writtenIds);
    CollectWrittenObjects(section.Get(), false, [&](CPdfObject&, CPdfStoredObject& written) {
        stored.AddObject(&written);
        PrepareStream(written);
        ParkInLowMemory(written);
        WritePendingObjects(true);
    });
    m_quickPacker.reset();
    CloseOpenPackages();
    m_pipelineDraining = true;
    if (m_encryptionDictionaryObject) {
        m_encryptionDictionaryObject->GetImpl()->SetXrefSection(section.Get());
        stored.AddObject(m_encryptionDictionaryObject.Get());
    }
    stored.AddXrefSection(section.Get());
}

void CPdfFileWriterAuto::KeepOwnNumbersAboveTheDocuments()
{
    // The walk may have met objects that the file's table leaves out or
    // places wrongly, which a scan of the file found, above the highest
    // number the writer knew when it started: its own objects made from now
    // on take numbers above them, and one made before that a found object's
    // number would shadow (the encryption dictionary) takes a new one.
    CPdfObjectsManager& own = GetStoredDocument().GetScratchDocument().GetObjectsManager();
    const std::int32_t highest = GetDocument()->GetObjectsManager().GetMaxObjectNumber();
    if (highest <= own.GetMaxObjectNumber())
        return;
    own.SetFirstFreeNumber(highest);
    if (m_encryptionDictionaryObject) {
        CPdfStoredObjectImpl& body = *m_encryptionDictionaryObject->GetImpl();
        if (body.GetNewNumber() <= highest)
            body.SetNewNumber(own.NextObjectNumber());
    }
}

void CPdfFileWriterAuto::CollectWrittenObjects(CPdfStoredXrefSection* section, bool renumbered,
                                               const std::function<void(CPdfObject&, CPdfStoredObject&)>& take)
{
    CPdfStoredDocument& stored = GetStoredDocument();
    CDocument* document = GetDocument();

    CPdfDictionary& trailer = GetTrailerDictionary();
    // Writing while collecting, the walk lets go of what it reads and tells
    // which objects have no value; otherwise every object it reaches stays
    // in memory for what follows.
    const bool release = m_writeWhileCollecting;
    Tsl::CArray<std::int64_t> emptyList;
    FindUsedObjects(document, &trailer, m_writtenIds, release ? &emptyList : nullptr);
    KeepOwnNumbersAboveTheDocuments();
    Tsl::CHashTable<std::int64_t> empty;
    for (const std::int64_t id : emptyList)
        empty.Add(id);
    const Tsl::CPtr<CPdfObject> metadata = FindDocumentMetadata(document, trailer);
    const bool encrypting = IsEncrypting();
    // Found when an object turns out unreadable.
    Tsl::CHashTable<std::int64_t> pageTree;
    bool pageTreeFound = false;

    // The reached objects in the order of their numbers. Only they are
    // looked at: objects nothing reaches stay unread, and damage among them
    // does not stop the save.
    CPdfObjectsManager& manager = document->GetObjectsManager();
    Tsl::CArray<Tsl::CPtr<CPdfObject>> objects;
    {
        // Of two objects under one number the one of the higher generation
        // is written. The sort moves numbers, not the objects they are read
        // from, which lie anywhere in memory.
        struct TPlace {
            std::int32_t number;
            std::int32_t generation;
            CPdfObject* object;
        };
        std::vector<TPlace> places;
        places.reserve(m_writtenIds.GetCount());
        m_writtenIds.ForEach([&](std::int64_t id) {
            CPdfObject* object = manager.GetObjectByUniqueId(id).Get();
            if (!object)
                TSL_INTERNAL_ERROR();
            places.push_back({object->GetObjectNumber(), object->GetGeneration(), object});
        });
        std::sort(places.begin(), places.end(), [](const TPlace& a, const TPlace& b) {
            if (a.number != b.number)
                return a.number < b.number;
            return a.generation > b.generation;
        });
        objects.Reserve(places.size());
        for (const TPlace& place : places)
            objects.Add(Tsl::CPtr<CPdfObject>(place.object));
    }
    // The objects written, known before any is written: references to the
    // others are written as null.
    std::int32_t lastNumber = 0;
    std::size_t kept = 0;
    for (Tsl::CPtr<CPdfObject>& held : objects) {
        CPdfObject* object = held.Get();
        const std::int64_t id = object->GetUniqueId();
        const std::int32_t number = object->GetObjectNumber();
        // A placeholder without a value, and a second object under a number
        // already written, have no place in the file: references to them are
        // written as null. A reached object that cannot be read is lost in
        // the copy: the host hears of it and may end the save; a copy never
        // loses a page or a node of the page tree.
        const bool unreadable = number != lastNumber && (release ? empty.Contains(id) : HasNoValue(*object));
        if (unreadable) {
            if (!pageTreeFound) {
                FindPageTreeObjects(document, trailer, pageTree);
                pageTreeFound = true;
            }
            if (pageTree.Contains(id)) {
                // A kid that does not load is what the page walk makes a
                // blank page of, as a fetch of its page does: the pages are
                // fetched once, and the objects found again. Nothing has
                // been written yet.
                if (!renumbered && !m_pagesFetched) {
                    m_pagesFetched = true;
                    FetchEveryPage(GetPdfDocument());
                    CollectWrittenObjects(section, renumbered, take);
                    return;
                }
                GenerateInvalidFileError(MSG_QUILLON_NULL_OBJECT);
            }
            document->Warning(MSG_QUILLON_NULL_OBJECT, ERR_QUILLON_INVALID_FILE);
        }
        if (number == lastNumber || unreadable) {
            m_writtenIds.Remove(id);
            if (m_lowMemory)
                UnloadIfInMemory(*object);
            continue;
        }
        if (object->GetGeneration() > MaxGeneration)
            GenerateInvalidFileError();
        lastNumber = number;
        objects[kept++] = std::move(held);
    }
    objects.SetSize(kept);
    GetSerializer().SetWrittenObjects(&m_writtenIds);
    // An entry for each object, and room for those of the object streams.
    constexpr std::size_t ObjectStreamsRoom = 8;
    if (section)
        section->ReserveEntries(kept + kept / ObjectStreamsRoom + ObjectStreamsRoom);

    for (const Tsl::CPtr<CPdfObject>& held : objects) {
        CPdfObject* object = held.Get();
        const std::int32_t number = object->GetObjectNumber();
        // What the save alone reads goes again once written.
        const bool readHere = release && !object->IsLoaded() && !object->IsSerialized();
        if (m_useObjectStreams && TryPackIntoObjectStream(object, section, readHere)) {
            if (m_lowMemory)
                UnloadIfInMemory(*object);
            if (m_writeWhileCollecting)
                WritePendingObjects(true);
            continue;
        }
        // Objects that take new numbers are all written under generation 0.
        Tsl::CPtr<CPdfStoredObject> written(renumbered
                                                ? new CPdfStoredObject(object, number, 0, &stored, section)
                                                : new CPdfStoredObject(object, &stored, section));
        CPdfStoredObjectImpl& body = *written->GetImpl();
        body.SetReleaseSource(readHere);
        if (object == metadata.Get()) {
            body.SetCompress(false);
            if (encrypting && !m_encryptMetadata)
                body.SetEncrypt(false);
        } else {
            body.ApplyMetadataRules(encrypting, m_encryptMetadata);
        }
        take(*object, *written);
    }
}

bool CPdfFileWriterAuto::TryPackIntoObjectStream(CPdfObject* object, CPdfStoredXrefSection* section,
                                                 bool releaseSource)
{
    if (!object || !section)
        TSL_INTERNAL_ERROR();
    if (m_quickPacker && releaseSource && object->GetGeneration() == 0) {
        switch (m_quickPacker->Read(*object)) {
        case CPdfQuickPacker::Packable:
            AddPackageMember(*object, *section, releaseSource, &m_quickPacker->GetText());
            ++m_quickPackedCount;
            return true;
        case CPdfQuickPacker::NotPackable:
            return false;
        case CPdfQuickPacker::Unknown:
            break;
        }
    }
    if (object->GetStream() || object->GetGeneration() != 0)
        return false;
    const Tsl::CPtr<CPdfValue> value = object->GetValue();
    if (!value)
        return true;
    switch (value->GetType()) {
    case PdfValueObjRef:
    // An integer may be the Length of a stream, which a reader needs before
    // it can read any object stream.
    case PdfValueInt:
        return false;
    case PdfValueDictionary: {
        const CPdfDictionary& dictionary = *value->AsDictionary();
        // A dictionary to sign needs offsets in the file itself.
        if (dictionary.GetKeepUncompressed() || dictionary.GetWriteAsSignature())
            return false;
        // Readers look for the catalog of an encrypted file outside.
        if (IsEncrypting() && IsName(dictionary.Lookup(KeyType), "Catalog"))
            return false;
        break;
    }
    default:
        break;
    }
    // Written now, while its value is at hand, rather than when its package
    // is full and the value is met once more.
    const bool written = m_quickPacker && m_quickPacker->Write(*value);
    AddPackageMember(*object, *section, releaseSource, written ? &m_quickPacker->GetText() : nullptr);
    return true;
}

void CPdfFileWriterAuto::AddPackageMember(CPdfObject& object, CPdfStoredXrefSection& section, bool releaseSource,
                                          const std::vector<BYTE>* text)
{
    CPdfStoredPackage* package = GetOpenPackage(FullSavePackageKey, &section);
    const std::int32_t number = object.GetObjectNumber();
    Tsl::CPtr<CPdfStoredObject> member(new CPdfStoredObject(
        &object, number, package, text ? CPdfStoredObjectImpl::TakeValueOnUse : CPdfStoredObjectImpl::TakeValueNow));
    const std::int32_t index = package->Add(member.Get());
    if (text)
        package->SetMemberText(index, *text);
    CPdfStoredObjectImpl& body = *member->GetImpl();
    body.SetIndexInPackage(index);
    body.SetReleaseSource(releaseSource);
    section.AddCompressedEntry(number, package->GetStreamObject().GetNewNumber(), index);
    // The object stream is encrypted as a whole.
    body.SetEncrypt(false);
    ParkInLowMemory(*member);
}

CPdfStoredPackage* CPdfFileWriterAuto::GetOpenPackage(std::int32_t key, CPdfStoredXrefSection* section)
{
    if (key < 0 && key != FullSavePackageKey)
        TSL_INTERNAL_ERROR();
    if (CPdfStoredPackage** open = m_packageByKey.Lookup(key)) {
        CPdfStoredPackage* package = *open;
        if (!package->IsFull())
            return package;
        const auto found = std::find(m_openPackages.begin(), m_openPackages.end(), package);
        if (found == m_openPackages.end())
            TSL_INTERNAL_ERROR();
        m_openPackages.RemoveAt(static_cast<std::size_t>(found - m_openPackages.begin()));
        m_packageByKey.RemoveKey(key);
        GetStoredDocument().AddPackage(package);
        PreparePackage(package);
    }
    Tsl::CPtr<CPdfDictionary> dictionary;
    Tsl::CPtr<CPdfStoredObject> streamObject = GetStoredDocument().CreateWriterObject(section, dictionary);
    Tsl::CPtr<CPdfStoredPackage> package(
        new CPdfStoredPackage(&GetStoredDocument(), streamObject.Get(), dictionary.Get()));
    m_packages.Add(package);
    m_packageByKey.SetAt(key, package.Get());
    m_openPackages.Add(package.Get());
    return package.Get();
}

void CPdfFileWriterAuto::CloseOpenPackages()
{
    for (CPdfStoredPackage* package : m_openPackages) {
        GetStoredDocument().AddPackage(package);
        PreparePackage(package);
    }
    m_openPackages.RemoveAll();
    m_packageByKey.RemoveAll();
}

void CPdfFileWriterAuto::ParkInLowMemory(CPdfStoredObject& object)
{
    if (m_lowMemory)
        object.Unload();
}

// One object --------------------------------------------------------------------------------------

void CPdfFileWriterAuto::WriteObjectBody(CPdfStoredObject* object, bool headerWritten)
{
    // Data read when the object was queued, compressed on a worker.
    if (const CByteArray* prepared = m_pipeline && object ? m_pipeline->FindData(object) : nullptr) {
        const std::vector<BYTE>* compressed = m_pipeline->TakeCompressed(object);
        WriteObjectBody(object, headerWritten, prepared, compressed);
        return;
    }
    WriteObjectBody(object, headerWritten, nullptr);
}

void CPdfFileWriterAuto::PrepareStream(CPdfStoredObject& object)
{
    if (!m_pipeline || m_lowMemory || m_encryptor || !m_compressStreams)
        return;
    CPdfStoredObjectImpl& body = *object.GetImpl();
    if (body.HasPackage() || !body.GetCompress())
        return;
    IPdfObjectStream* stream = body.GetStream();
    CPdfValue* value = body.GetValue();
    if (!stream || !value || value->GetType() != PdfValueDictionary || value->AsDictionary()->HasKey(KeyFilter))
        return;
    // Only data of the document's own objects, in the clear, as written
    // without workers: read through the same chain, then compressed.
    CPdfObjectStream* part = Tsl::TryCast<CPdfObjectStream>(stream);
    CPdfObjectImpl* owner = part ? part->GetOwner() : nullptr;
    CDocument* document = GetDocument();
    if (!owner || owner->GetDocument() != document || document->GetObjectEncryptor() ||
        stream->GetLength() < MinStreamForWorkers)
        return;
    try {
        CByteArray data;
        Tsl::CPtr<CPdfCompositeFilter> chain(new CPdfCompositeFilter(document, *stream, nullptr));
        ReadWholeChain(*chain, data);
        // No data to compress is written as the stream stands.
        if (data.IsEmpty())
            return;
        m_pipeline->Add(&object, std::move(data));
        ++m_streamsGivenToWorkers;
    } catch (Tsl::CMemoryException* e) {
        // Written as without workers, where a failed attempt is made once more.
        Tsl::CExceptionHolder holder(e);
    } catch (const std::bad_alloc&) {
    }
}

void CPdfFileWriterAuto::WriteObjectBody(CPdfStoredObject* object, bool headerWritten, const CByteArray* data,
                                         const std::vector<BYTE>* compressed, std::int32_t rowWidth)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    CPdfStoredObjectImpl& body = *object->GetImpl();
    // Objects of a package are written by the package.
    if (body.HasPackage())
        TSL_INTERNAL_ERROR();
    CCommonFile& serializer = GetSerializer();
    const CArraySpacing spacing(serializer, body.GetSpacedArrays());
    if (m_encryptor) {
        if (body.GetEncrypt())
            m_encryptor->SetObject(body.GetNewNumber(), body.GetGeneration());
        else
            m_encryptor->ResetObject();
    }
    std::int64_t start = -1;
    if (!headerWritten)
        start = WriteObjectHeader(body.GetNewNumber(), body.GetGeneration());

    CPdfValue* value = body.GetValue();
    IPdfObjectStream* stream = data ? nullptr : body.GetStream();
    std::int64_t end = 0;
    if (stream || data) {
        if (value->GetType() != PdfValueDictionary)
            TSL_INTERNAL_ERROR();
        end = WriteObjectStream(*object, *value->AsDictionary(), stream, data, compressed, rowWidth);
    } else {
        end = WriteStoredObject(value);
    }
    if (headerWritten)
        body.SetEndOffset(end);
    else
        body.SetOffsets(start, end);
    body.ReleaseSource();
    ParkInLowMemory(*object);
}

std::int64_t CPdfFileWriterAuto::WriteObjectStream(CPdfStoredObject& object, CPdfDictionary& dictionary,
                                                   IPdfObjectStream* stream, const CByteArray* data,
                                                   const std::vector<BYTE>* compressed, std::int32_t rowWidth)
{
    if (!stream == !data || (compressed && !data) || rowWidth < 0 || (rowWidth > 0 && (!data || compressed)))
        TSL_INTERNAL_ERROR();
    CPdfStoredObjectImpl& body = *object.GetImpl();
    CPdfObjectStream* part = Tsl::TryCast<CPdfObjectStream>(stream);
    CPdfObjectImpl* owner = part ? part->GetOwner() : nullptr;
    CDocument* document = owner && owner->GetDocument() ? owner->GetDocument() : GetDocument();

    const std::int64_t length = data ? static_cast<std::int64_t>(data->GetSize()) : stream->GetLength();
    // Data as an encrypted source file stores it is decrypted first.
    const bool decrypt = owner && stream->GetLevel() == PdfStreamStored && document->GetObjectEncryptor();
    const bool compress = m_compressStreams && body.GetCompress() && !dictionary.HasKey(KeyFilter);
    const bool encrypt = m_encryptor && m_encryptor->GetObjectNumber() != CEncryptor::NoObject;
    // Crypt entries belong to the source file's handler: an encrypted source
    // gives its data decrypted, and an encrypted output applies its own.
    const bool dropCrypt = (document->GetObjectEncryptor() || m_encryptor) && HasCryptEntry(dictionary, document);

    CByteArray converted;
    const bool convert = length > 0 && (decrypt || compress || encrypt);
    // Bytes a worker compressed stand for the chain of compression alone.
    const bool precompressed = compressed && convert && compress && !decrypt && !encrypt;
    // Rows are predicted only where they are compressed.
    const bool predict = rowWidth > 0 && convert && compress;
    CByteArray predicted;
    if (predict)
        PredictRowsUp(*data, rowWidth, predicted);
    if (convert && !precompressed) {
        Tsl::CPtr<CPdfCompositeFilter> chain;
        if (data) {
            const CByteArray& source = predict ? predicted : *data;
            chain = new CPdfCompositeFilter(
                document,
                Image::CReadImageStreamPtr(
                    new CHeldBytesReadStream(source.GetData(), source.GetSize(), u"CBytesReadStream"))
                    .Get(),
                nullptr);
        }
        else if (decrypt)
            chain = part->GetBody()->BuildLevelChain(*owner, PdfStreamEncoded);
        else
            chain = new CPdfCompositeFilter(document, *stream, nullptr);
        if (compress)
            chain->AddCreator(Tsl::CPtr<IReadImageStreamCreator>(new CZipEncoderCreator()).Get());
        if (encrypt) {
            CPdfObjEncryptor& cipher = m_encryptor->GetObjectEncryptor();
            cipher.SetObject(body.GetNewNumber(), body.GetGeneration());
            chain->AddCreator(Tsl::CPtr<IReadImageStreamCreator>(new CCryptEncoderCreator(&cipher)).Get());
        }
        ReadWholeChain(*chain, converted);
    }
    const std::int64_t written = precompressed ? static_cast<std::int64_t>(compressed->size())
                                 : convert      ? static_cast<std::int64_t>(converted.GetSize())
                                                : std::max<std::int64_t>(length, 0);

    // What the dictionary says of the data must be true of what is written:
    // a new Filter (without parameters meant for no filter), and a direct
    // Length.
    const CPdfValue* oldLength = dictionary.Lookup(KeyLength);
    const bool lengthRight =
        oldLength && oldLength->GetType() == PdfValueInt && oldLength->AsInt()->GetValue() == written;
    CPdfDictionary* toWrite = &dictionary;
    Tsl::CPtr<CPdfDictionary> copy;
    if (!lengthRight || (convert && compress) || dropCrypt) {
        GetValueCreator().CreateDictionary(copy);
        Tsl::CString key;
        for (std::int32_t position = 0; position < dictionary.GetCount(); ++position) {
            dictionary.GetKeyAt(key, position);
            copy->SetAt(key, dictionary.GetValueAt(position));
        }
        if (convert && compress) {
            Tsl::CPtr<CPdfName> flate;
            GetValueCreator().CreateNameFromString(flate, NameFlateDecode);
            copy->SetAt(KeyFilter, flate.Get());
            copy->RemoveKey(KeyDecodeParms);
            if (predict) {
                Tsl::CPtr<CPdfDictionary> parameters;
                GetValueCreator().CreateDictionary(parameters);
                parameters->SetAt(KeyPredictor, CPdfInt::Create(PngUpPredictor).Get());
                parameters->SetAt(KeyColumns, CPdfInt::Create(rowWidth).Get());
                copy->SetAt(KeyDecodeParms, parameters.Get());
            }
        }
        if (dropCrypt)
            RemoveCryptEntries(*copy, document, GetValueCreator());
        copy->SetAt(KeyLength, CPdfInt::Create(written).Get());
        toWrite = copy.Get();
    }

    CCommonFile& serializer = GetSerializer();
    if (precompressed) {
        CMemoryStreamData bytes(compressed->data(), compressed->size());
        serializer.WriteDictionaryAndStream(toWrite, bytes);
    } else if (convert || data) {
        CMemoryStreamData bytes(convert ? converted : *data);
        serializer.WriteDictionaryAndStream(toWrite, bytes);
    } else {
        CExactStreamData bytes(*stream, written);
        serializer.WriteDictionaryAndStream(toWrite, bytes);
    }
    return serializer.WriteObjectFooter();
}

} // namespace Quillon
