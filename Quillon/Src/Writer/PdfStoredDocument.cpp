/*
 * Holds the queue a save is written from: stored objects, packages and cross-reference sections
 * share one entity list in the order they were added, and packages and sections are also listed by
 * themselves. Beside the queue it keeps a map from old object numbers to new ones and a scratch
 * document in which the writer's own objects are made. The Create methods make such objects but
 * queue none of them; that takes a separate Add call. The free functions at the end collect the
 * ids of the objects reachable from a trailer.
 */
#include "Writer/PdfStoredDocument.h"

#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Documents/PdfServicesImpl.h"
#include "Writer/PdfStoredObject.h"
#include "Writer/PdfStoredPackage.h"
#include "Writer/PdfStoredXrefSection.h"
#include "Objects/PdfValueVisitors.h"
#include "Tsl/MemoryFile.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace Quillon {

namespace {

// Values under these keys lead away from what a save needs: a page's
// back-reference of structure elements and the streams of marked-content
// references and object references.
const char* const UnfollowedKeys[] = {"Pg", "Stm", "StmOwn"};

// The finder and IsUnfollowedKey read the same key table, so a key added there changes every walk
// and that test alike.
void SetUpUsedObjectsFinder(CPdfUsedObjectsFinder& finder)
{
    for (const char* key : UnfollowedKeys)
        finder.GetSkippedKeys().Add(Tsl::CString(key));
}

template <class TIds>
void FindUsedObjectsInto(CDocument* document, CPdfDictionary* trailer, TIds& ids, Tsl::CArray<std::int64_t>* emptyObjects)
{
    // Ids left from an earlier walk would otherwise count as used.
    ids.RemoveAll();
    CPdfUsedObjectsFinder finder(document, &ids);
    SetUpUsedObjectsFinder(finder);
    // Asking for the list of empty objects also turns on the release of objects the walk reads; a
    // caller passing null gets neither.
    finder.SetReleaseReadObjects(emptyObjects != nullptr);
    // A copy holds what the document holds: damage in the file where a
    // reached object is read loses that object alone.
    finder.SetPassOverUnreadable(true);
    finder.WalkFromTrailerDictionary(trailer);
    if (emptyObjects)
        *emptyObjects = finder.GetEmptyObjects();
}

} // namespace

// Font services are created only when the caller passes none.
CPdfStoredDocument::CPdfStoredDocument(Tsl::IObject* fontServices)
{
    // Only the writer's objects live here: no catalog and no page tree.
    const Tsl::CPtr<Tsl::IObject> libraryFonts = fontServices ? nullptr : CPdfServicesImpl::CreateFontServices();
    m_scratchDocument = new CPdfDocument(fontServices ? fontServices : libraryFonts.Get());
}

CPdfStoredDocument::~CPdfStoredDocument() = default;

// A number without an entry keeps its value: with only 5 to 9 stored, 5 gives 9 and 7 gives 7.
// Numbers below 1 are an internal error, on the way in and on the way out.
std::int32_t CPdfStoredDocument::GetNewNumber(std::int32_t objectNumber) const
{
    if (objectNumber < 1)
        TSL_INTERNAL_ERROR();
    if (m_renumbering.IsEmpty())
        return objectNumber;
    const std::int32_t* found = m_renumbering.Lookup(objectNumber);
    if (!found)
        return objectNumber;
    if (*found < 1)
        TSL_INTERNAL_ERROR();
    return *found;
}

void CPdfStoredDocument::SetNewNumber(std::int32_t oldNumber, std::int32_t newNumber)
{
    if (oldNumber < 1 || newNumber < 1)
        TSL_INTERNAL_ERROR();
    // An identity pair can be dropped only while the map is empty. Later it may have to replace an
    // entry: after 5 to 9, setting 5 to 5 must overwrite it, or GetNewNumber(5) would still give
    // 9.
    if (oldNumber == newNumber && m_renumbering.IsEmpty())
        return;
    m_renumbering.SetAt(oldNumber, newNumber);
}

void CPdfStoredDocument::AddObject(CPdfStoredObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    m_entities.Add(Tsl::CPtr<IPdfStoredEntity>(object));
}

// The package goes into both lists, so GetPackage still finds it after ReleaseEntity has emptied
// its place in the queue.
void CPdfStoredDocument::AddPackage(CPdfStoredPackage* package)
{
    if (!package)
        TSL_INTERNAL_ERROR();
    m_entities.Add(Tsl::CPtr<IPdfStoredEntity>(package));
    m_packages.Add(Tsl::CPtr<CPdfStoredPackage>(package));
}

void CPdfStoredDocument::AddXrefSection(CPdfStoredXrefSection* section)
{
    if (!section)
        TSL_INTERNAL_ERROR();
    // A section may be queued only once. The search runs before either list changes, so a refused
    // section leaves both as they were.
    for (const Tsl::CPtr<CPdfStoredXrefSection>& queued : m_sections) {
        if (queued.Get() == section)
            TSL_INTERNAL_ERROR();
    }
    m_sections.Add(Tsl::CPtr<CPdfStoredXrefSection>(section));
    m_entities.Add(Tsl::CPtr<IPdfStoredEntity>(section));
}

void CPdfStoredDocument::ReleaseEntity(std::size_t index)
{
    if (index >= m_entities.GetSize())
        TSL_INTERNAL_ERROR();
    // The slot is emptied, not removed, so entity indexes and queue marks taken earlier stay
    // valid: releasing entity 2 of 5 leaves five slots, with entity 3 still at index 3.
    m_entities[index] = nullptr;
}

IPdfStoredEntity* CPdfStoredDocument::GetEntity(std::size_t index) const
{
    return m_entities[index].GetChecked();
}

IPdfStoredEntity* CPdfStoredDocument::GetLastEntity() const
{
    if (m_entities.IsEmpty())
        TSL_INTERNAL_ERROR();
    return m_entities.GetLast().GetChecked();
}

CPdfStoredPackage* CPdfStoredDocument::GetPackage(std::size_t index) const
{
    return m_packages[index].GetChecked();
}

CPdfStoredXrefSection* CPdfStoredDocument::GetXrefSection(std::size_t index) const
{
    return m_sections[index].GetChecked();
}

CPdfStoredDocument::CQueueMark CPdfStoredDocument::GetQueueMark() const noexcept
{
    return CQueueMark{m_entities.GetSize(), m_packages.GetSize(), m_sections.GetSize()};
}

// Cuts each list back to its size at the mark. With a mark of 10 entities, 2 packages and 1
// section and a queue now at 14, 3 and 1, it removes four, one and none from the ends. New numbers
// set and scratch objects made since the mark stay.
void CPdfStoredDocument::TruncateQueue(const CQueueMark& mark)
{
    // All three sizes are checked before anything is removed, since the subtractions below need
    // lists at least as long as the mark. A queue already cut back further is refused.
    if (mark.entities > m_entities.GetSize() || mark.packages > m_packages.GetSize() ||
        mark.sections > m_sections.GetSize())
        TSL_INTERNAL_ERROR();
    m_entities.RemoveAt(mark.entities, m_entities.GetSize() - mark.entities);
    m_packages.RemoveAt(mark.packages, m_packages.GetSize() - mark.packages);
    m_sections.RemoveAt(mark.sections, m_sections.GetSize() - mark.sections);
}

CPdfDocument& CPdfStoredDocument::GetScratchDocument() const
{
    return *m_scratchDocument;
}

void CPdfStoredDocument::SetEndOffset(std::int64_t offset)
{
    if (offset <= 0)
        TSL_INTERNAL_ERROR();
    m_endOffset = offset;
}

// Objects of the scratch document -----------------------------------------------------------------

CPdfObject* CPdfStoredDocument::CreateScratchObject()
{
    CPdfObject* object = m_scratchDocument->GetObjectsManager().CreateNewObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    return object;
}

Tsl::CPtr<CPdfDictionary> CPdfStoredDocument::GiveNewDictionary(CPdfObject& object)
{
    Tsl::CPtr<CPdfDictionary> dictionary;
    m_scratchDocument->GetValueCreator().CreateDictionary(dictionary);
    object.SetValue(dictionary.Get());
    return dictionary;
}

Tsl::CPtr<CPdfStoredObject> CPdfStoredDocument::CreateDictionaryObject(Tsl::CPtr<CPdfDictionary>& dictionary)
{
    CPdfObject* object = CreateScratchObject();
    dictionary = GiveNewDictionary(*object);
    // No section is passed here, whereas CreateWriterObject hands on its caller's. The two also
    // call different constructors of CPdfStoredObject, told apart by argument order, so the calls
    // are not interchangeable.
    return Tsl::CPtr<CPdfStoredObject>(new CPdfStoredObject(object, this, nullptr));
}

Tsl::CPtr<CPdfStoredObject> CPdfStoredDocument::CreateWriterObject(CPdfStoredXrefSection* section,
                                                                   Tsl::CPtr<CPdfDictionary>& dictionary)
{
    CPdfObject* object = CreateScratchObject();
    dictionary = GiveNewDictionary(*object);
    return Tsl::CPtr<CPdfStoredObject>(new CPdfStoredObject(this, section, object));
}

Tsl::CPtr<CPdfStoredObject> CPdfStoredDocument::CreateStreamDictionaryObject(CPdfStoredXrefSection* section, bool pin,
                                                                             IPdfObjectStream*& stream,
                                                                             Tsl::CPtr<CPdfDictionary>& dictionary)
{
    CPdfObject* object = CreateScratchObject();
    if (pin)
        object->SetPinned(true);
    stream = object->CreateEmptyStream();
    if (!stream)
        TSL_INTERNAL_ERROR();
    // The dictionary is the one the object holds once its stream exists, not a new one as in
    // GiveNewDictionary, so the caller's entries go to the stream's own dictionary.
    const Tsl::CPtr<CPdfValue> value = object->GetValue();
    if (!value || value->GetType() != PdfValueDictionary)
        TSL_INTERNAL_ERROR();
    dictionary = value->AsDictionary();
    return Tsl::CPtr<CPdfStoredObject>(new CPdfStoredObject(object, this, section));
}

CPdfObject* CPdfStoredDocument::CreateStreamObject(Tsl::CMemoryFile* file)
{
    if (!file)
        TSL_INTERNAL_ERROR();
    CPdfObject* object = CreateScratchObject();
    const std::int64_t length = file->GetLength();
    // All bits of 32 set would mean "take the length from the dictionary".
    if (length < 0 || length >= std::int64_t{std::numeric_limits<std::uint32_t>::max()})
        TSL_INTERNAL_ERROR();
    // The check above leaves lengths from 0 to 4294967294, so the cast loses nothing and an empty
    // file is accepted.
    if (!object->CreateStream(file, 0, static_cast<std::uint32_t>(length)))
        TSL_INTERNAL_ERROR();
    return object;
}

// The objects of a full save ----------------------------------------------------------------------

bool IsUnfollowedKey(const Tsl::CString& key)
{
    return std::any_of(std::begin(UnfollowedKeys), std::end(UnfollowedKeys),
                       [&](const char* unfollowed) { return key == unfollowed; });
}

// Starts from the document's own trailer and leaves the finder's settings for releasing objects
// and for unreadable ones untouched, unlike the overloads that take a trailer.
void FindUsedObjects(CDocument* document, Tsl::CHashTable<std::int64_t>& ids)
{
    ids.RemoveAll();
    CPdfUsedObjectsFinder finder(document, &ids);
    SetUpUsedObjectsFinder(finder);
    finder.WalkFromTrailer();
}

void FindUsedObjects(CDocument* document, CPdfDictionary* trailer, Tsl::CHashTable<std::int64_t>& ids,
                     Tsl::CArray<std::int64_t>* emptyObjects)
{
    FindUsedObjectsInto(document, trailer, ids, emptyObjects);
}

void FindUsedObjects(CDocument* document, CPdfDictionary* trailer, CObjectIdSet& ids,
                     Tsl::CArray<std::int64_t>* emptyObjects)
{
    FindUsedObjectsInto(document, trailer, ids, emptyObjects);
}

} // namespace Quillon
