#include "Writer/PdfIncrementalFileWriter.h"

#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Security/MD5.h"
#include "Tsl/File.h"
#include "Tsl/Random.h"
#include "Tsl/Time.h"
#include "Typified.AcroFormDict.h"
#include "Typified.CatalogDict.h"
#include "Typified.FieldDictImpl.h"
#include "Typified.FileTrailerDict.h"
#include "Typified.PageObjectImpl.h"
#include "Typified.WidgetAnnotationDictImpl.h"
#include "Typified/TypifiedItem.h"
#include "Objects/PdfValueVisitors.h"
#include "Writer/PdfFileWriterAuto.h"
#include "Writer/PdfStoredObject.h"
#include "Writer/PdfStoredXrefSection.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace Quillon {

namespace {

const Tsl::CString KeyParent("Parent");
const Tsl::CString KeyKids("Kids");
const Tsl::CString KeyP("P");
const Tsl::CString KeyAnnots("Annots");
const Tsl::CString KeyRoot("Root");
const Tsl::CString KeyInfo("Info");
const Tsl::CString KeyId("ID");
const Tsl::CString KeyAcroForm("AcroForm");
const Tsl::CString KeyFields("Fields");
const Tsl::CString KeyType("Type");
const Tsl::CString KeySize("Size");
const Tsl::CString KeyW("W");
const Tsl::CString KeyIndex("Index");
const Tsl::CString KeyPrev("Prev");
const Tsl::CString KeyEncrypt("Encrypt");
const Tsl::CString NameXRef("XRef");

// An information dictionary held by an object or, as some files hold it,
// direct in the trailer.
bool IsInfoEntry(const CPdfValue* info)
{
    return info && (info->GetType() == PdfValueObjRef || info->GetType() == PdfValueDictionary);
}

constexpr std::size_t CopyChunkSize = 4096;
constexpr std::size_t RandomIdBytes = 16;
constexpr std::int32_t BitsPerByte = 8;
constexpr std::int32_t MaxGeneration = 65535;
constexpr std::int32_t FreeHeadGeneration = 65535;

// The object a reference value names, or null (another kind of value, a
// dangling reference, an object that holds nothing, one the file holds
// damaged where it is looked up or read).
Tsl::CPtr<CPdfObject> ReferencedObject(CPdfValue* value, CDocument* document)
{
    Tsl::CPtr<CPdfObject> object;
    if (!value || value->GetType() != PdfValueObjRef)
        return object;
    const bool read = PassingOverDamage([&] {
        value->AsObjRef()->GetObject(object, document);
        if (object && (object->IsDeleted() || !object->GetValue()))
            object = nullptr;
    });
    return read ? object : nullptr;
}

CPdfDictionary* DictionaryOf(CPdfObject& object)
{
    const Tsl::CPtr<CPdfValue> value = object.GetValue();
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

bool ListsObject(CPdfArray* array, const CPdfObject& object, CDocument* document)
{
    for (std::int32_t i = 0; array && i < array->GetSize(); ++i) {
        if (ReferencedObject(array->GetAt(i), document).Get() == &object)
            return true;
    }
    return false;
}

// Collects the objects of a set (those made since the open) that a walk
// reaches, entering those objects only: the objects the file holds are
// written as the file holds them, whatever they name in memory.
class CCreatedObjectsFinder : public CPdfValueVisitor {
public:
    CCreatedObjectsFinder(CDocument* document, const Tsl::CHashTable<std::int64_t>& created,
                          Tsl::CArray<Tsl::CPtr<CPdfObject>>& found)
        : CPdfValueVisitor(document), m_created(created), m_found(found)
    {
    }

protected:
    bool VisitReferenceTo(CPdfObjRef*, CPdfObject* object) override
    {
        if (!object || object->IsDeleted() || !m_created.Contains(object->GetUniqueId()))
            return false;
        m_found.Add(Tsl::CPtr<CPdfObject>(object));
        return true;
    }

private:
    const Tsl::CHashTable<std::int64_t>& m_created;
    Tsl::CArray<Tsl::CPtr<CPdfObject>>& m_found;
};

void AppendBigEndian(CByteArray& rows, std::uint64_t value, std::int32_t width)
{
    for (std::int32_t shift = (width - 1) * BitsPerByte; shift >= 0; shift -= BitsPerByte)
        rows.Add(static_cast<BYTE>((value >> shift) & 0xFF));
}

} // namespace

CPdfIncrementalFileWriter::CPdfIncrementalFileWriter(CPdfFileWriterAuto& driver, CPdfDocument& document)
    : m_driver(driver), m_document(document), m_headerOffset(std::max<std::int64_t>(document.GetHeaderOffset(), 0))
{
    if (!document.GetIncrementalUpdateField())
        TSL_INTERNAL_ERROR();
}

CPdfIncrementalFileWriter::~CPdfIncrementalFileWriter() = default;

void CPdfIncrementalFileWriter::CheckOutputIsNotSource(const CPdfDocument& document, Tsl::CBaseFile* output)
{
    Tsl::CBaseFile* source = document.GetSourceFile();
    if (!source || !output)
        return;
    bool same = source == output;
    const Tsl::CUnicodeString sourceName = source->GetFileName();
    const Tsl::CUnicodeString outputName = output->GetFileName();
    if (!same && !sourceName.IsEmpty() && !outputName.IsEmpty()) {
        std::error_code error;
        same = std::filesystem::equivalent(sourceName.ToUtf8(), outputName.ToUtf8(), error) && !error;
    }
    if (same)
        Tsl::GenerateCheck(Tsl::ERR_FILE, outputName, Tsl::CUnicodeString::FromUtf8("is the file being saved"));
}

void CPdfIncrementalFileWriter::Run()
{
    if (!m_document.GetSourceFile())
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    CollectObjects();
    CopySourceFile();
    WriteObjects();
    if (m_document.HasXrefStreams())
        WriteXrefStream();
    else
        WriteXrefTableAndTrailer();
}

// What the update holds ---------------------------------------------------------------------------

bool CPdfIncrementalFileWriter::IsCreated(const CPdfObject& object) const
{
    return m_createdIds.Contains(object.GetUniqueId());
}

void CPdfIncrementalFileWriter::Add(CPdfObject* object)
{
    if (!object || object->IsDeleted() || !object->GetValue())
        return;
    if (!m_ids.Add(object->GetUniqueId()))
        return;
    m_objects.Add(Tsl::CPtr<CPdfObject>(object));
}

void CPdfIncrementalFileWriter::AddKeyHolder(AutoTypified::CTypifiedItem& holder, const Tsl::CString& key)
{
    const Tsl::CPtr<CPdfObject> object = holder.GetBoundObject();
    if (!object || !DictionaryOf(*object))
        GenerateInvalidFileError();
    const Tsl::CPtr<CPdfObject> target = ReferencedObject(holder.GetValue(key).Get(), &m_document);
    // A list the file holds as an object of its own is written alone; a new
    // one is written anyway, and the holder with it since it now names it.
    if (target && !IsCreated(*target))
        Add(target.Get());
    else
        Add(object.Get());
}

void CPdfIncrementalFileWriter::AddFieldListHolder(AutoTypified::CTypifiedItem& field)
{
    CDocument* document = &m_document;
    AutoTypified::CTypifiedObjectsFactory& factory = *m_document.GetTypifiedFactory();
    if (const Tsl::CPtr<CPdfValue> parent = field.GetValue(KeyParent)) {
        const Tsl::CPtr<CPdfObject> parentObject = ReferencedObject(parent.Get(), document);
        if (!parentObject || !DictionaryOf(*parentObject))
            GenerateInvalidFileError();
        AddKeyHolder(*factory.CreateTypifiedFromObject<AutoTypified::CFieldDictImpl>(parentObject.Get()), KeyKids);
        return;
    }
    const Tsl::CPtr<AutoTypified::ICatalogDict> catalog = m_document.GetTrailer()->GetRoot();
    auto* catalogItem = catalog ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(catalog.Get()) : nullptr;
    const Tsl::CPtr<CPdfObject> catalogObject = catalogItem ? catalogItem->GetBoundObject() : nullptr;
    if (!catalogObject || !DictionaryOf(*catalogObject))
        GenerateInvalidFileError();
    const Tsl::CPtr<CPdfValue> formValue = catalogItem->GetValue(KeyAcroForm);
    const Tsl::CPtr<AutoTypified::IAcroFormDict> form = formValue ? catalog->GetAcroForm() : nullptr;
    auto* formItem = form ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(form.Get()) : nullptr;
    if (formItem && formItem->IsIndirect()) {
        const Tsl::CPtr<CPdfObject> formObject = formItem->GetBoundObject();
        if (formObject && IsCreated(*formObject))
            Add(catalogObject.Get());
        else
            AddKeyHolder(*formItem, KeyFields);
        return;
    }
    if (formItem) {
        // The catalog holds the form: its Fields, when the file holds them
        // as an object, is all that changed.
        const Tsl::CPtr<CPdfObject> fields = ReferencedObject(formItem->GetValue(KeyFields).Get(), document);
        Add(fields && !IsCreated(*fields) ? fields.Get() : catalogObject.Get());
        return;
    }
    // No form lists the field: the update gives the file one, an object of
    // its own that lists the field.
    const Tsl::CPtr<AutoTypified::IAcroFormDict> newForm = catalog->CreateAcroForm(true);
    newForm->AppendFields(Tsl::CheckedCast<AutoTypified::IFieldDict>(&field));
    const Tsl::CPtr<CPdfObject> formObject =
        Tsl::CheckedCast<AutoTypified::CTypifiedItem>(newForm.Get())->GetBoundObject();
    if (!formObject)
        TSL_INTERNAL_ERROR();
    m_createdIds.Add(formObject->GetUniqueId());
    Add(catalogObject.Get());
}

Tsl::CPtr<AutoTypified::CTypifiedItem> CPdfIncrementalFileWriter::FindPageListing(const CPdfObject& object)
{
    const std::int32_t count = m_document.GetPageCount();
    for (std::int32_t index = 0; index < count; ++index) {
        AutoTypified::IPageObject* page = m_document.GetPage(index);
        auto* item = page ? Tsl::CheckedCast<AutoTypified::CTypifiedItem>(page) : nullptr;
        if (item && ListsObject(item->GetArray(KeyAnnots), object, &m_document))
            return Tsl::CPtr<AutoTypified::CTypifiedItem>(item);
    }
    return nullptr;
}

Tsl::CPtr<CPdfObject> CPdfIncrementalFileWriter::FindWrittenParent(CPdfObject& page)
{
    CPdfDictionary* dictionary = DictionaryOf(page);
    Tsl::CPtr<CPdfObject> node = ReferencedObject(dictionary ? dictionary->Lookup(KeyParent) : nullptr, &m_document);
    // A chain of references may loop: it is followed no further than the
    // document has objects.
    for (std::int32_t steps = m_document.GetObjectsManager().GetMaxObjectNumber(); node && IsCreated(*node); --steps) {
        CPdfDictionary* nodeDictionary = DictionaryOf(*node);
        if (steps <= 0 || !nodeDictionary)
            return nullptr;
        node = ReferencedObject(nodeDictionary->Lookup(KeyParent), &m_document);
    }
    return node;
}

void CPdfIncrementalFileWriter::AddWidgetHolder(AutoTypified::CTypifiedItem& field)
{
    const Tsl::CPtr<CPdfObject> fieldObject = field.GetBoundObject();
    // The field read as its widget (a wrap writes nothing): its page, when
    // P names an object that holds a page dictionary.
    const Tsl::CPtr<AutoTypified::CWidgetAnnotationDictImpl> widget =
        m_document.GetTypifiedFactory()->CreateTypifiedFromObject<AutoTypified::CWidgetAnnotationDictImpl>(
            fieldObject.Get());
    Tsl::CPtr<AutoTypified::CTypifiedItem> page;
    if (ReferencedObject(widget->GetValue(KeyP).Get(), &m_document))
        page = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(widget->GetP().Get());
    // P is optional, and may name another page than the one that shows the
    // widget: the page tree decides.
    if (!page || !ListsObject(page->GetArray(KeyAnnots), *fieldObject, &m_document))
        page = FindPageListing(*fieldObject);
    // A widget no page lists changes no page.
    if (!page)
        return;
    const std::size_t before = m_objects.GetSize();
    AddKeyHolder(*page, KeyAnnots);
    if (m_objects.GetSize() > before && m_objects.GetLast().Get() == page->GetBoundObject().Get()) {
        m_page = page->GetBoundObject();
        m_pageWrittenParent = FindWrittenParent(*m_page);
    }
}

void CPdfIncrementalFileWriter::CollectObjects()
{
    CPdfObjectsManager& manager = m_document.GetObjectsManager();
    for (const std::int64_t id : manager.GetCreatedObjectIds())
        m_createdIds.Add(id);

    AutoTypified::CTypifiedItem& item =
        *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_document.GetIncrementalUpdateField());
    if (item.GetDocument() != &m_document)
        TSL_INTERNAL_ERROR();
    // A direct field lives in another object, which the update cannot tell.
    const Tsl::CPtr<CPdfObject> field = item.GetBoundObject();
    if (!field)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    CPdfDictionary* fieldDictionary = DictionaryOf(*field);
    if (field->IsDeleted() || !fieldDictionary)
        GenerateInvalidFileError();

    AddFieldListHolder(item);
    AddWidgetHolder(item);
    Add(field.Get());

    // What the field reaches, up to its parent and its page.
    Tsl::CHashTable<std::int64_t> reached;
    CPdfUsedObjectsFinder finder(&m_document, &reached);
    finder.GetSkippedKeys().Add(KeyParent);
    finder.GetSkippedKeys().Add(KeyP);
    finder.Walk(fieldDictionary);
    for (const std::int64_t id : reached)
        Add(manager.GetObjectByUniqueId(id).Get());
    if (m_document.CheckWhetherRepaired())
        AddEveryFileObject();
    AddNamedCreatedObjects();

    // In the order of their numbers, each number once: of two objects under
    // one number, the one of the higher generation. The number of the
    // encryption dictionary the update writes is the dictionary's alone.
    const std::int32_t encryption = m_encryptionDictionary ? m_document.GetEncryptEntry().number : -1;
    std::sort(m_objects.begin(), m_objects.end(), [](const Tsl::CPtr<CPdfObject>& a, const Tsl::CPtr<CPdfObject>& b) {
        if (a->GetObjectNumber() != b->GetObjectNumber())
            return a->GetObjectNumber() < b->GetObjectNumber();
        return a->GetGeneration() > b->GetGeneration();
    });
    Tsl::CArray<Tsl::CPtr<CPdfObject>> unique;
    for (Tsl::CPtr<CPdfObject>& object : m_objects) {
        if ((!unique.IsEmpty() && unique.GetLast()->GetObjectNumber() == object->GetObjectNumber()) ||
            object->GetObjectNumber() == encryption)
            continue;
        // A generation no cross-reference entry holds is one no reference
        // the parser reads can name: the object found under it by the scan
        // of a repaired file is left out, and the host hears of it.
        if (object->GetGeneration() < 0 || object->GetGeneration() > MaxGeneration) {
            m_document.Warning(MSG_QUILLON_NULL_OBJECT, ERR_QUILLON_INVALID_FILE);
            continue;
        }
        unique.Add(std::move(object));
    }
    m_objects = std::move(unique);
}

void CPdfIncrementalFileWriter::AddEveryFileObject()
{
    // A file read as a repaired one (decided when it was read) is given
    // every object the document knows, however it was found: the section
    // lists them all, and chains to no table of the file. That holds for an
    // object whose type says object stream too: the file's readers may reach
    // it (a damaged file may name one as a page, say), whether or not an
    // edit since the open still names it, and its members are written as
    // objects of their own besides. The cross-reference streams the file
    // was read through are no objects of the document.
    Tsl::CArray<Tsl::CPtr<IPdfObject>> all;
    m_document.GetObjectsManager().GetAllObjects(all);
    for (const Tsl::CPtr<IPdfObject>& object : all) {
        auto* pdfObject = Tsl::CheckedCast<CPdfObject>(object.Get());
        // What the scan found may not read as an object after all: it is
        // left out, as a full save leaves out a reached object that does
        // not load, and the host hears of it.
        if (!IsCreated(*pdfObject) && !PassingOverDamage([&] { Add(pdfObject); }))
            m_document.Warning(MSG_QUILLON_NULL_OBJECT, ERR_QUILLON_INVALID_FILE);
    }
    // Without Prev no reader finds the file's encryption dictionary, which
    // is no object of the document: the section lists the file's security
    // handler, written as every save writes it, under the number the
    // trailer's Encrypt names.
    const CDocument::CEncryptEntry& entry = m_document.GetEncryptEntry();
    if (m_driver.IsEncrypting() && !entry.dictionary) {
        if (entry.number < 1 || entry.generation != 0)
            TSL_INTERNAL_ERROR();
        m_encryptionDictionary = &m_driver.GetEncryptionDictionaryObject();
        m_encryptionDictionary->GetImpl()->SetNewNumber(entry.number);
        // A section of its own, as each object has: it keeps the offset.
        m_encryptionSection = new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFull, nullptr);
        m_encryptionDictionary->GetImpl()->SetXrefSection(m_encryptionSection.Get());
    }
}

void CPdfIncrementalFileWriter::AddNamedCreatedObjects()
{
    Tsl::CArray<Tsl::CPtr<CPdfObject>> found;
    CCreatedObjectsFinder finder(&m_document, m_createdIds, found);
    // What the file holds damaged is no object the edits made.
    finder.SetPassOverUnreadable(true);
    for (std::size_t index = 0; index < m_objects.GetSize(); ++index) {
        const Tsl::CPtr<CPdfObject> object = m_objects[index];
        const Tsl::CPtr<CPdfValue> value = object->GetValue();
        CPdfDictionary* page = object == m_page ? DictionaryOf(*object) : nullptr;
        if (!page) {
            finder.Walk(value.Get());
            continue;
        }
        // The page is written naming the node the file holds as its Parent.
        Tsl::CString key;
        for (std::int32_t position = 0; position < page->GetCount(); ++position) {
            page->GetKeyAt(key, position);
            if (key != KeyParent)
                finder.Walk(page->GetValueAt(position));
        }
    }
    finder.WalkFromTrailerDictionary(
        Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_document.GetTrailer())->GetDictionary());
    for (const Tsl::CPtr<CPdfObject>& object : found)
        Add(object.Get());
}

// Writing -----------------------------------------------------------------------------------------

void CPdfIncrementalFileWriter::CopySourceFile()
{
    Tsl::CBaseFile& source = *m_document.GetSourceFile();
    CCommonFile& serializer = m_driver.GetSerializer();
    source.Seek(0, Tsl::SEEK_FROM_START);
    BYTE buffer[CopyChunkSize];
    BYTE last = '\n';
    for (;;) {
        const std::int64_t read = source.Read(buffer, static_cast<std::int64_t>(sizeof buffer));
        if (read <= 0)
            break;
        serializer.Write(buffer, read);
        last = buffer[read - 1];
        if (read < static_cast<std::int64_t>(sizeof buffer))
            break;
    }
    // The first object of the update starts a line of its own, even after a
    // file whose last "%%EOF" ends none.
    if (last != '\n' && last != '\r')
        serializer.WriteLineEnd(true);
    serializer.ResumeBetweenObjects();
}

void CPdfIncrementalFileWriter::WriteObject(CPdfObject& object)
{
    CPdfStoredDocument& stored = m_driver.GetStoredDocument();
    // A section of its own per object: it only keeps the object's offset.
    Tsl::CPtr<CPdfStoredXrefSection> section(new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFull, nullptr));
    Tsl::CPtr<CPdfStoredObject> written(new CPdfStoredObject(&object, &stored, section.Get()));
    CPdfStoredObjectImpl& body = *written->GetImpl();
    const TPdfEncryptionSettings* settings = m_driver.GetEncryptionSettings();
    body.ApplyMetadataRules(settings != nullptr, settings && settings->EncryptMetadata);
    if (&object == m_page.Get()) {
        // The writer's own copy of the page names the node the file holds;
        // the document's page keeps its Parent.
        CPdfDictionary* page = body.GetWritableValue()->AsDictionary();
        Tsl::CPtr<CPdfObjRef> parent;
        if (m_pageWrittenParent)
            CPdfObjRef::CreateForObject(parent, m_pageWrittenParent.Get());
        if (parent)
            page->SetAt(KeyParent, parent.Get());
        else
            page->RemoveKey(KeyParent);
    }
    m_driver.WriteObjectBody(written.Get(), false);
    // The body may have been parked in the objects file cache meanwhile.
    m_entries.Add({object.GetObjectNumber(), object.GetGeneration(), written->GetImpl()->GetOffset() - m_headerOffset});
}

void CPdfIncrementalFileWriter::WriteObjects()
{
    // The encryption dictionary an update lists goes in the order of the
    // numbers, as the other objects do.
    CPdfStoredObject* encryption = m_encryptionDictionary;
    const auto writeEncryption = [&] {
        m_driver.WriteObjectBody(encryption, false);
        m_entries.Add({encryption->GetImpl()->GetNewNumber(), encryption->GetImpl()->GetGeneration(),
                       encryption->GetImpl()->GetOffset() - m_headerOffset});
        encryption = nullptr;
    };
    for (const Tsl::CPtr<CPdfObject>& object : m_objects) {
        if (encryption && encryption->GetImpl()->GetNewNumber() < object->GetObjectNumber())
            writeEncryption();
        WriteObject(*object);
    }
    if (encryption)
        writeEncryption();
}

void CPdfIncrementalFileWriter::GetRuns(const Tsl::CArray<CWrittenEntry>& entries,
                                        Tsl::CArray<std::pair<std::int32_t, std::int32_t>>& runs)
{
    runs.RemoveAll();
    for (std::size_t i = 0; i < entries.GetSize();) {
        std::size_t next = i + 1;
        while (next < entries.GetSize() && entries[next].number == entries[next - 1].number + 1)
            ++next;
        runs.Add({entries[i].number, static_cast<std::int32_t>(next - i)});
        i = next;
    }
}

std::int32_t CPdfIncrementalFileWriter::GetSize(std::int32_t highestWritten) const
{
    return std::max(m_document.GetObjectsManager().GetMaxObjectNumber(), highestWritten) + 1;
}

std::int64_t CPdfIncrementalFileWriter::GetPreviousOffset() const
{
    // An offset no section can stand at names none.
    const std::int64_t previous = m_document.GetLastXrefOffset();
    return previous > 0 ? previous : CCommonFile::NoOffset;
}

Tsl::CPtr<CPdfArray> CPdfIncrementalFileWriter::MakeFileId()
{
    CPdfDictionary& trailer = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_document.GetTrailer())->GetDictionary();
    CPdfValue* entry = trailer.Lookup(KeyId);
    CPdfArray* id = entry ? entry->GetResolvedArray(&m_document) : nullptr;
    CPdfString* first = id && id->GetSize() >= 1 ? id->GetAt(0)->GetResolvedString(&m_document) : nullptr;
    CByteArray firstBytes;
    // The key of an encrypted file depends on the first string it was read
    // with.
    if (const TPdfEncryptionSettings* settings = m_document.GetEncryptionSettings();
        settings && !settings->FirstIdString.IsEmpty())
        firstBytes.Append(settings->FirstIdString.GetData(), settings->FirstIdString.GetSize());
    else if (first)
        first->GetBytes(firstBytes);
    else
        return nullptr;
    CByteArray second;
    MakeFileIdSecond(m_document.GetSourceLength(), second);
    CPdfValueCreator& creator = m_driver.GetValueCreator();
    Tsl::CPtr<CPdfArray> result;
    creator.CreateArray(result);
    for (const CByteArray* bytes : {&firstBytes, &second}) {
        Tsl::CPtr<CPdfString> string;
        creator.CreateStringFromBytes(string, *bytes);
        string->SetHexForm(true);
        result->Add(string.Get());
    }
    return result;
}

Tsl::CPtr<CPdfValue> CPdfIncrementalFileWriter::MakeEncryptEntry()
{
    if (!m_driver.IsEncrypting())
        return nullptr;
    const CDocument::CEncryptEntry& entry = m_document.GetEncryptEntry();
    if (entry.dictionary)
        return Tsl::CPtr<CPdfValue>(entry.dictionary.Get());
    if (m_encryptionDictionary)
        return Tsl::CPtr<CPdfValue>(m_encryptionDictionary->GetImpl()->MakeReference().Get());
    // The file's encryption dictionary is no object of the document, and a
    // reference to what the document does not hold is written as null: the
    // reference names a writer's object of its own that the output takes
    // for the dictionary's number (the driver allows generation 0 only).
    if (entry.number < 1 || entry.generation != 0)
        TSL_INTERNAL_ERROR();
    CPdfStoredDocument& stored = m_driver.GetStoredDocument();
    Tsl::CPtr<CPdfDictionary> unused;
    const Tsl::CPtr<CPdfStoredObject> stand = stored.CreateDictionaryObject(unused);
    stored.SetNewNumber(stand->GetNewNumber(), entry.number);
    return Tsl::CPtr<CPdfValue>(stand->GetImpl()->MakeReference().Get());
}

void CPdfIncrementalFileWriter::MakeFileIdSecond(std::int64_t fileLength, CByteArray& id)
{
    Tsl::SYSTEMTIME_t now{};
    Tsl::CTime::GetCurrentTime().GetAsSystemTime(now);
    const std::uint16_t fields[] = {now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                                    now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
    BYTE record[sizeof fields + sizeof(std::int64_t) + RandomIdBytes];
    std::size_t at = 0;
    for (const std::uint16_t field : fields) {
        record[at++] = static_cast<BYTE>(field & 0xFF);
        record[at++] = static_cast<BYTE>(field >> BitsPerByte);
    }
    for (std::int32_t shift = 0; shift < 64; shift += BitsPerByte)
        record[at++] = static_cast<BYTE>((static_cast<std::uint64_t>(fileLength) >> shift) & 0xFF);
    Tsl::GetSystemRandomBytes(record + at, RandomIdBytes);
    CMd5 md5;
    md5.Update(record, sizeof record);
    std::uint8_t digest[CMd5::DigestSize];
    md5.GetDigest(digest);
    md5.Wipe();
    id.SetSize(sizeof digest);
    std::copy(std::begin(digest), std::end(digest), id.GetData());
}

void CPdfIncrementalFileWriter::WriteXrefTableAndTrailer()
{
    if (m_entries.IsEmpty())
        TSL_INTERNAL_ERROR();
    CCommonFile& serializer = m_driver.GetSerializer();
    const std::int64_t start = serializer.WriteXrefTable() - m_headerOffset;
    Tsl::CArray<std::pair<std::int32_t, std::int32_t>> runs;
    GetRuns(m_entries, runs);
    std::size_t entry = 0;
    // A section that lists every object starts, as a whole table does,
    // with the head of the free list.
    bool head = m_document.CheckWhetherRepaired();
    for (const auto& [first, count] : runs) {
        if (head) {
            const bool joined = first == 1;
            serializer.WriteXrefSubsection(0, joined ? count + 1 : 1);
            serializer.WriteXrefEntry(0, FreeHeadGeneration, false);
            if (!joined)
                serializer.WriteXrefSubsection(first, count);
            head = false;
        } else {
            serializer.WriteXrefSubsection(first, count);
        }
        for (std::int32_t i = 0; i < count; ++i, ++entry)
            serializer.WriteXrefEntry(m_entries[entry].offset, m_entries[entry].generation, true);
    }
    CPdfDictionary& trailer = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_document.GetTrailer())->GetDictionary();
    const Tsl::CPtr<CPdfArray> id = MakeFileId();
    const Tsl::CPtr<CPdfValue> encrypt = MakeEncryptEntry();
    CPdfValue* info = trailer.Lookup(KeyInfo);
    // The identifier and the encryption dictionary are never encrypted.
    m_driver.ResetEncryptorObject();
    serializer.WriteTrailer(GetSize(m_entries.GetLast().number), trailer.Lookup(KeyRoot),
                            IsInfoEntry(info) ? info : nullptr, id.Get(), encrypt.Get(),
                            GetPreviousOffset(), false);
    serializer.WriteStartXref(start);
}

void CPdfIncrementalFileWriter::WriteXrefStream()
{
    CPdfStoredDocument& stored = m_driver.GetStoredDocument();
    Tsl::CPtr<CPdfStoredXrefSection> section(new CPdfStoredXrefSection(CPdfStoredXrefSection::KindFull, nullptr));
    IPdfObjectStream* stream = nullptr;
    Tsl::CPtr<CPdfDictionary> dictionary;
    Tsl::CPtr<CPdfStoredObject> xref = stored.CreateStreamDictionaryObject(section.Get(), true, stream, dictionary);
    CPdfStoredObjectImpl& body = *xref->GetImpl();
    body.SetEncrypt(false);
    const std::int32_t number = body.GetNewNumber();
    if (!m_entries.IsEmpty() && number <= m_entries.GetLast().number)
        TSL_INTERNAL_ERROR();

    const std::int64_t position = m_driver.WriteObjectHeader(number, body.GetGeneration());
    body.SetOffset(position);
    m_entries.Add({number, body.GetGeneration(), position - m_headerOffset});

    std::int64_t largestOffset = 0;
    std::int32_t largestGeneration = 0;
    for (const CWrittenEntry& entry : m_entries) {
        largestOffset = std::max(largestOffset, entry.offset);
        largestGeneration = std::max(largestGeneration, entry.generation);
    }
    const std::int32_t w2 = std::max(CPdfFileWriterAuto::GetByteCount(static_cast<std::uint64_t>(largestOffset)), 1);
    const std::int32_t w3 =
        std::max(CPdfFileWriterAuto::GetByteCount(static_cast<std::uint64_t>(largestGeneration)), 1);
    CByteArray rows;
    for (const CWrittenEntry& entry : m_entries) {
        AppendBigEndian(rows, CPdfStoredXrefEntry::TypeInUse, 1);
        AppendBigEndian(rows, static_cast<std::uint64_t>(entry.offset), w2);
        AppendBigEndian(rows, static_cast<std::uint64_t>(entry.generation), w3);
    }
    if (rows.GetSize() != m_entries.GetSize() * static_cast<std::size_t>(1 + w2 + w3))
        TSL_INTERNAL_ERROR();
    stream->Write(rows.GetData(), static_cast<std::int32_t>(rows.GetSize()));

    CPdfValueCreator& creator = body.GetScratchValueCreator();
    Tsl::CPtr<CPdfName> type;
    creator.CreateNameFromString(type, NameXRef);
    dictionary->SetAt(KeyType, type.Get());
    dictionary->SetAt(KeySize, CPdfInt::Create(GetSize(number)).Get());
    Tsl::CPtr<CPdfArray> widths;
    creator.CreateArray(widths);
    for (const std::int32_t width : {1, w2, w3})
        widths->Add(CPdfInt::Create(width).Get());
    dictionary->SetAt(KeyW, widths.Get());
    Tsl::CArray<std::pair<std::int32_t, std::int32_t>> runs;
    GetRuns(m_entries, runs);
    Tsl::CPtr<CPdfArray> index;
    creator.CreateArray(index);
    for (const auto& [first, count] : runs) {
        index->Add(CPdfInt::Create(first).Get());
        index->Add(CPdfInt::Create(count).Get());
    }
    dictionary->SetAt(KeyIndex, index.Get());
    CPdfDictionary& trailer = *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(m_document.GetTrailer())->GetDictionary();
    dictionary->SetAt(KeyRoot, trailer.Lookup(KeyRoot));
    if (CPdfValue* info = trailer.Lookup(KeyInfo); IsInfoEntry(info))
        dictionary->SetAt(KeyInfo, info);
    if (const Tsl::CPtr<CPdfArray> id = MakeFileId())
        dictionary->SetAt(KeyId, id.Get());
    if (const Tsl::CPtr<CPdfValue> encrypt = MakeEncryptEntry())
        dictionary->SetAt(KeyEncrypt, encrypt.Get());
    if (const std::int64_t previous = GetPreviousOffset(); previous != CCommonFile::NoOffset)
        dictionary->SetAt(KeyPrev, CPdfInt::Create(previous).Get());
    m_driver.WriteObjectBody(xref.Get(), true);
    m_driver.GetSerializer().WriteStartXref(position - m_headerOffset);
}

} // namespace Quillon
