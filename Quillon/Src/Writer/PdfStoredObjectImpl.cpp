/*
 * Holds what is written for one object: its value, a private value for changes, its numbers and
 * offsets, its stream and the links to the objects behind them. Both values carry an origin: one
 * taken from the source can be dropped and is fetched again by ResolveSourceValues, while an own
 * value is serialized with the body. The links stay out of the archive; DetachLinks hands them out
 * before the body is parked and AttachLinks puts them back. Offsets can be set only once a section
 * is linked, either through SetXrefSection or taken over from a package.
 */
#include "Writer/PdfStoredObjectImpl.h"

#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Writer/PdfStoredDocument.h"
#include "Writer/PdfStoredObject.h"
#include "Writer/PdfStoredPackage.h"
#include "Writer/PdfStoredXrefSection.h"
#include "Values/PdfValueCreator.h"
#include "Tsl/Archive.h"

#include <cstdint>
#include <limits>
#include <utility>

namespace Quillon {

namespace {

const Tsl::CString KeyType("Type");
const Tsl::CString KeySubtype("Subtype");

// A null value, as from a missing key, counts as no match.
bool IsNameValue(const CPdfValue* value, const char* name)
{
    return value && value->GetType() == PdfValueName && value->AsName()->IsName(name);
}

// A stream length that the stream part takes literally: all bits of 32 set
// mean "take it from the dictionary".
constexpr std::int64_t LengthFromDictionary = std::numeric_limits<std::uint32_t>::max();

} // namespace

CPdfStoredObjectImpl::CPdfStoredObjectImpl() = default;

CPdfStoredObjectImpl::CPdfStoredObjectImpl(CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section,
                                           CPdfObject* scratchObject)
{
    if (!storedDocument || !scratchObject)
        TSL_INTERNAL_ERROR();
    m_links.storedDocument = storedDocument;
    // Of the constructors only this one sets writtenObject, which SetStreamData and RemoveStream
    // require.
    m_links.source = m_links.writtenObject = scratchObject;
    TakeSourceValue(scratchObject);
    // Both values are the same object here, so GetWritableValue hands out the scratch object's own
    // dictionary and changes reach it without a clone.
    m_privateValue = m_value;
    m_privateValueOrigin = ValueOfSource;
    m_oldNumber = m_newNumber = scratchObject->GetObjectNumber();
    m_generation = 0;
    if (m_newNumber < 1 || m_value->GetType() != PdfValueDictionary)
        TSL_INTERNAL_ERROR();
    if (section)
        SetXrefSection(section);
}

CPdfStoredObjectImpl::CPdfStoredObjectImpl(CPdfObject* source, CPdfStoredDocument* storedDocument,
                                           CPdfStoredXrefSection* section)
{
    if (!source || !storedDocument)
        TSL_INTERNAL_ERROR();
    m_links.storedDocument = storedDocument;
    m_links.source = source;
    TakeSourceValue(source);
    m_oldNumber = m_newNumber = source->GetObjectNumber();
    m_generation = source->GetGeneration();
    if (m_newNumber < 1 || m_generation < 0)
        TSL_INTERNAL_ERROR();
    // Comes last because the section's entry is made from m_newNumber and m_generation, which must
    // be set and checked by then.
    if (section)
        SetXrefSection(section);
}

CPdfStoredObjectImpl::CPdfStoredObjectImpl(CPdfObject* source, std::int32_t newNumber, CPdfStoredPackage* package,
                                           TTakeValue take)
{
    if (!source || !package || newNumber < 1)
        TSL_INTERNAL_ERROR();
    m_links.source = source;
    m_links.package = package;
    m_links.storedDocument = package->GetStoredDocument();
    // A packed object shares the section of its package's stream object. The link is set directly,
    // so no entry is added to the section here.
    m_links.section = package->GetStreamObject().GetImpl()->GetXrefSection();
    // When the value is not taken now, only its origin is marked, and ResolveSourceValues fetches
    // it at the first access. A source without a value is then noticed only at that point.
    if (take == TakeValueNow)
        TakeSourceValue(source);
    else
        m_valueOrigin = ValueOfSource;
    m_oldNumber = source->GetObjectNumber();
    m_newNumber = newNumber;
    m_generation = 0;
    // What a packed object holds is written with its package.
    m_encrypt = false;
    m_compress = false;
}

// The old number stays that of the source, so the two may differ. The pair is not entered into the
// stored document's renumbering here, as SetNewNumber would do.
CPdfStoredObjectImpl::CPdfStoredObjectImpl(CPdfObject* source, std::int32_t newNumber, std::int32_t generation,
                                           CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section)
{
    if (!source || !storedDocument || newNumber < 1 || generation < 0)
        TSL_INTERNAL_ERROR();
    m_links.storedDocument = storedDocument;
    m_links.source = source;
    TakeSourceValue(source);
    m_oldNumber = source->GetObjectNumber();
    m_newNumber = newNumber;
    m_generation = generation;
    if (section)
        SetXrefSection(section);
}

CPdfStoredObjectImpl::~CPdfStoredObjectImpl()
{
    // The stream over the memory file goes before the file.
    m_links.dataStream = nullptr;
}

void CPdfStoredObjectImpl::TakeSourceValue(CPdfObject* source)
{
    m_value = source->GetValue();
    if (!m_value)
        TSL_INTERNAL_ERROR();
    m_valueOrigin = ValueOfSource;
}

void CPdfStoredObjectImpl::ResolveSourceValues()
{
    // True for a value whose taking was put off and for one dropped by DetachLinks or
    // ReleaseSource. If either is missing, both source values are set from one fetch, so two
    // values that were one object before, as in the scratch form, are one object again.
    if ((m_valueOrigin == ValueOfSource && !m_value) || (m_privateValueOrigin == ValueOfSource && !m_privateValue)) {
        if (!m_links.source)
            TSL_INTERNAL_ERROR();
        const Tsl::CPtr<CPdfValue> value = m_links.source->GetValue();
        if (!value)
            TSL_INTERNAL_ERROR();
        if (m_valueOrigin == ValueOfSource)
            m_value = value;
        if (m_privateValueOrigin == ValueOfSource)
            m_privateValue = value;
    }
}

// Values ------------------------------------------------------------------------------------------

CPdfValue* CPdfStoredObjectImpl::GetValue()
{
    ResolveSourceValues();
    // The private value wins over m_value, so changes made through GetWritableValue are what later
    // reads see.
    if (m_privateValue)
        return m_privateValue.Get();
    if (!m_value)
        TSL_INTERNAL_ERROR();
    return m_value.Get();
}

CPdfValue* CPdfStoredObjectImpl::GetWritableValue()
{
    ResolveSourceValues();
    // Copy on first write: the clone is made by the scratch document's value creator and the
    // source's value stays as it was. Its origin becomes ValueOwn, so it survives ReleaseSource
    // and is saved with the body. Later calls return the same clone.
    if (!m_privateValue) {
        if (!m_value)
            TSL_INTERNAL_ERROR();
        GetScratchValueCreator().CloneValue(m_privateValue, m_value.Get());
        m_privateValueOrigin = ValueOwn;
    }
    return m_privateValue.Get();
}

// Null is accepted and leaves the origin at ValueNone; GetValue then raises an internal error
// unless there is a private value.
void CPdfStoredObjectImpl::SetValue(CPdfValue* value)
{
    m_value = value;
    m_valueOrigin = value ? ValueOwn : ValueNone;
}

Tsl::CPtr<CPdfObjRef> CPdfStoredObjectImpl::MakeReference() const
{
    if (!m_links.source)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, m_links.source);
    return reference;
}

CPdfValueCreator& CPdfStoredObjectImpl::GetScratchValueCreator() const
{
    if (!m_links.storedDocument)
        TSL_INTERNAL_ERROR();
    return m_links.storedDocument->GetScratchDocument().GetValueCreator();
}

// Streams -----------------------------------------------------------------------------------------

IPdfObjectStream* CPdfStoredObjectImpl::GetStream()
{
    // The data stream hides the source's stream for as long as it exists. The result is null when
    // there is neither.
    if (m_links.dataStream)
        return m_links.dataStream.Get();
    return m_links.source ? m_links.source->GetStream() : nullptr;
}

IPdfObjectStream* CPdfStoredObjectImpl::GetDataStream(Tsl::CMemoryFile* memoryFile)
{
    // The stream is made once. Later calls may pass null or the same file and get the existing
    // stream; a different file is an internal error, since the stream already stands over the
    // first one.
    if (m_links.dataStream) {
        if (memoryFile && memoryFile != m_links.memoryFile.Get())
            TSL_INTERNAL_ERROR();
        return m_links.dataStream.Get();
    }
    if (!m_links.storedDocument)
        TSL_INTERNAL_ERROR();
    m_links.memoryFile.Reset(memoryFile ? memoryFile : new Tsl::CMemoryFile());
    CPdfObject* scratch = m_links.storedDocument->CreateStreamObject(m_links.memoryFile.Get());
    IPdfObjectStream* stream = scratch->GetStream();
    if (!stream)
        TSL_INTERNAL_ERROR();
    m_links.scratchObject = scratch;
    m_links.dataStream = stream;
    return stream;
}

void CPdfStoredObjectImpl::DropDataStream()
{
    if (!m_links.dataStream)
        return;
    // Both holders of the stream, this link and the scratch object, let go of it before the memory
    // file under it is released. Afterwards GetDataStream can start afresh with another file.
    m_links.dataStream = nullptr;
    if (m_links.scratchObject)
        m_links.scratchObject->RemoveStream();
    m_links.scratchObject = nullptr;
    m_links.memoryFile.Reset();
}

void CPdfStoredObjectImpl::SetStreamData(Tsl::CBaseFile* file)
{
    if (!m_links.writtenObject || !file)
        TSL_INTERNAL_ERROR();
    const std::int64_t length = file->GetLength();
    // The limit itself is refused because it has a special meaning: 4294967294 is the longest
    // length that passes, 4294967295 is not. The check also keeps the cast below from cutting off
    // bits.
    if (length < 0 || length >= LengthFromDictionary)
        TSL_INTERNAL_ERROR();
    if (!m_links.writtenObject->CreateStream(file, 0, static_cast<std::uint32_t>(length)))
        TSL_INTERNAL_ERROR();
}

void CPdfStoredObjectImpl::RemoveStream()
{
    if (!m_links.writtenObject || !m_links.writtenObject->GetStream())
        TSL_INTERNAL_ERROR();
    m_links.writtenObject->RemoveStream();
}

// Numbers, places and offsets ---------------------------------------------------------------------

void CPdfStoredObjectImpl::SetNewNumber(std::int32_t number)
{
    if (number < 1 || !m_links.storedDocument)
        TSL_INTERNAL_ERROR();
    m_newNumber = number;
    // The renumbering is keyed by the source's number, so references to the old number can be
    // turned into the new one.
    m_links.storedDocument->SetNewNumber(m_oldNumber, number);
}

void CPdfStoredObjectImpl::SetXrefSection(CPdfStoredXrefSection* section)
{
    // An object joins one section, once; packed objects already have theirs from the package. The
    // entry is made under the number and generation held at this moment, and SetOffset names it by
    // the pair it finds later.
    if (m_links.section || !section)
        TSL_INTERNAL_ERROR();
    section->AddEntry(m_newNumber, m_generation);
    m_links.section = section;
}

std::int32_t CPdfStoredObjectImpl::GetIndexInPackage() const
{
    if (!m_links.package)
        TSL_INTERNAL_ERROR();
    return m_index;
}

void CPdfStoredObjectImpl::SetIndexInPackage(std::int32_t index)
{
    if (!m_links.package || index < 0)
        TSL_INTERNAL_ERROR();
    m_index = index;
}

void CPdfStoredObjectImpl::SetOffset(std::int64_t offset)
{
    if (!m_links.section || offset < 0)
        TSL_INTERNAL_ERROR();
    // A negative offset means that none is known yet. The section is told of the first offset
    // only; later calls change just the record here.
    const bool first = m_offset < 0;
    m_offset = offset;
    if (first)
        m_links.section->SetEntryOffset(m_newNumber, m_generation, offset);
}

void CPdfStoredObjectImpl::SetOffsets(std::int64_t offset, std::int64_t end)
{
    // The whole range is checked before SetOffset, so a bad end tells the section nothing. An
    // object cannot be empty: 100 to 101 passes, 100 to 100 does not.
    if (!m_links.section || offset < 0 || end <= offset)
        TSL_INTERNAL_ERROR();
    SetOffset(offset);
    m_endOffset = end;
}

void CPdfStoredObjectImpl::SetEndOffset(std::int64_t end)
{
    // The start must be known first, as the end is checked against it.
    if (m_offset < 0 || end <= m_offset)
        TSL_INTERNAL_ERROR();
    m_endOffset = end;
}

std::int64_t CPdfStoredObjectImpl::GetOffset() const
{
    if (m_offset < 0)
        TSL_INTERNAL_ERROR();
    return m_offset;
}

std::int64_t CPdfStoredObjectImpl::GetEndOffset() const
{
    if (m_endOffset < 0)
        TSL_INTERNAL_ERROR();
    return m_endOffset;
}

// The flags are only ever cleared here, and the two rules are independent. With encrypted output
// and encryptMetadata true, an XML metadata stream keeps its m_encrypt but loses m_compress; with
// encryptMetadata false it loses both. Objects without a stream, or whose Type is not Metadata,
// are left as they are.
void CPdfStoredObjectImpl::ApplyMetadataRules(bool outputEncrypted, bool encryptMetadata)
{
    if (!GetStream())
        return;
    CPdfValue* value = GetValue();
    if (value->GetType() != PdfValueDictionary)
        return;
    const CPdfDictionary& dictionary = *value->AsDictionary();
    if (!IsNameValue(dictionary.Lookup(KeyType), "Metadata"))
        return;
    // Readers leave every metadata stream of such a file as it is, whatever
    // its Subtype.
    if (outputEncrypted && !encryptMetadata)
        m_encrypt = false;
    if (IsNameValue(dictionary.Lookup(KeySubtype), "XML"))
        m_compress = false;
}

// Parking -----------------------------------------------------------------------------------------

void UnloadIfInMemory(CPdfObject& object)
{
    // Pinned and fake objects stay in memory even when their body is parked.
    if (object.IsLoaded() && !object.IsPinned() && !object.IsFake())
        object.Unload();
}

void CPdfStoredObjectImpl::ReleaseContent()
{
    if (m_links.source)
        UnloadIfInMemory(*m_links.source);
    // In the scratch form both links name the same object, which has been dealt with above.
    if (m_links.writtenObject && m_links.writtenObject != m_links.source)
        UnloadIfInMemory(*m_links.writtenObject);
}

void CPdfStoredObjectImpl::ReleaseSource()
{
    if (!m_releaseSource || !m_links.source)
        return;
    // The values go before the source drops its content, while their origins stay, so the next
    // access reads them from the source again. A clone made by GetWritableValue is kept.
    if (m_valueOrigin == ValueOfSource)
        m_value = nullptr;
    if (m_privateValueOrigin == ValueOfSource)
        m_privateValue = nullptr;
    m_links.source->DropFileContent();
}

CPdfStoredObjectImpl::CLinks CPdfStoredObjectImpl::DetachLinks()
{
    // The values of the source are taken from it again once the links are back.
    if (m_valueOrigin == ValueOfSource)
        m_value = nullptr;
    if (m_privateValueOrigin == ValueOfSource)
        m_privateValue = nullptr;
    // Leaves the body with empty links, so letting it go releases none of the objects or streams
    // they name; the caller now holds them.
    return std::exchange(m_links, CLinks());
}

void CPdfStoredObjectImpl::AttachLinks(CLinks&& links)
{
    m_links = std::move(links);
}

// The origin is written first, and the value follows only for ValueOwn. A value of the source is
// stored as its origin alone and comes back as null, to be fetched once the links are attached.
void CPdfStoredObjectImpl::SerializeValue(Tsl::CArchive& archive, Tsl::CPtr<CPdfValue>& value, TValueOrigin& origin)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::uint8_t>(origin);
        if (origin == ValueOwn)
            archive.WriteObject(value.Get());
        return;
    }
    std::uint8_t stored = 0;
    archive >> stored;
    // The byte is checked before the cast, so a damaged record cannot yield an origin outside the
    // enumeration.
    if (stored > ValueOwn)
        archive.GenerateArchiveError();
    origin = static_cast<TValueOrigin>(stored);
    value = nullptr;
    if (origin == ValueOwn) {
        archive >> value;
        if (!value)
            archive.GenerateArchiveError();
    }
}

// Reading must follow the writing field by field, with the same types and order, so a new field
// goes into both branches at the same place. The links are not part of the record.
void CPdfStoredObjectImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeValue(archive, m_value, m_valueOrigin);
    SerializeValue(archive, m_privateValue, m_privateValueOrigin);
    if (archive.IsStoring()) {
        archive << m_oldNumber << m_newNumber << m_generation << m_index << m_offset << m_endOffset;
        archive << m_spacedArrays << m_encrypt << m_compress << m_releaseSource;
    } else {
        archive >> m_oldNumber >> m_newNumber >> m_generation >> m_index >> m_offset >> m_endOffset;
        archive >> m_spacedArrays >> m_encrypt >> m_compress >> m_releaseSource;
    }
}

void RegisterStoredObjectClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfStoredObjectImpl>(PdfStoredObjectImplClassName, type);
}

} // namespace Quillon
