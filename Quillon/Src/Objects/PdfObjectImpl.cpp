/*
 * Holds an indirect object's number, generation, root value and stream part, and clones, swaps,
 * merges and archives them. New values come from the document's value creator, so operations that
 * build one need a document. The stream part reads its filters, length and object key through the
 * content that owns it, so whatever moves a part between contents must set its owner again. For
 * the temporary object store, Serialize writes the content, DropStreamCache then detaches the
 * bytes, and a later Serialize into an empty content restores it.
 */
#include "Objects/PdfObjectImpl.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Values/PdfValueCreator.h"
#include "Tsl/Archive.h"
#include "Tsl/Exception.h"

namespace Quillon {

namespace {

Tsl::CPtr<IPdfObjectStream> MakeStreamPart(CPdfObjectImpl& owner, Tsl::CBaseFile* file, std::int64_t start,
                                           std::int64_t length, std::int32_t level)
{
    return Tsl::CPtr<IPdfObjectStream>(new CPdfObjectStream(&owner, file, start, length, level));
}

// A stream part of the owner that shares the source's data.
Tsl::CPtr<IPdfObjectStream> CopyStreamPart(CPdfObjectImpl& owner, IPdfObjectStream* source)
{
    // The stream's copy constructor may touch the shared data first. If the source document has an
    // encryptor, data at the stored level is brought to the encoded level, since its key belongs
    // to the source object. Data still in a source file is copied when the two owners belong to
    // different documents.
    return Tsl::CPtr<IPdfObjectStream>(new CPdfObjectStream(&owner, *Tsl::CheckedCast<CPdfObjectStream>(source)));
}

void DetachStreamData(IPdfObjectStream* stream)
{
    Tsl::CheckedCast<CPdfObjectStream>(stream)->DetachBodyPart();
}

// A stream part answers for the content that holds it: its document, object
// key and dictionary.
void AdoptStreamPart(IPdfObjectStream* stream, CPdfObjectImpl& owner)
{
    // A null stream fails the cast and is skipped, so callers can pass m_stream.Get() unchecked.
    if (auto* part = dynamic_cast<CPdfObjectStream*>(stream))
        part->SetOwner(&owner);
}

constexpr std::int32_t NoObjectNumber = -1;

CPdfValueCreator& GetCreatorOf(CDocument* document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
    return document->GetValueCreator();
}

} // namespace

static_assert(sizeof(CPdfObjectImpl) <= 72, "a content takes one block of 80 bytes");

CPdfObjectImpl::CPdfObjectImpl() noexcept
    : m_document(nullptr), m_objectNumber(NoObjectNumber), m_generation(NoObjectNumber)
{
}

CPdfObjectImpl::CPdfObjectImpl(CDocument* document, std::int32_t objectNumber, std::int32_t generation,
                               Tsl::CPtr<CPdfValue> value, Tsl::CPtr<IPdfObjectStream> stream) noexcept
    : m_document(document), m_objectNumber(objectNumber), m_generation(generation), m_value(std::move(value)),
      m_stream(std::move(stream))
{
}

CPdfObjectImpl::CPdfObjectImpl(CDocument* targetDocument, CPdfObjectImpl& source, std::int32_t objectNumber)
    : m_document(targetDocument), m_objectNumber(objectNumber), m_generation(source.m_generation)
{
    // Number 0 is refused, while 7 and -1 pass. A source that is still an empty content has
    // generation -1 and stops here.
    if ((objectNumber <= 0 && objectNumber != NoObjectNumber) || m_generation < 0)
        TSL_INTERNAL_ERROR();
    GetCreatorOf(targetDocument).CloneValue(m_value, source.m_value.Get());
    // The copy asks its owner for the document, which the initializer list has already set to the
    // target. That is how data from another document's file lands in the target's temporary file.
    if (source.m_stream)
        m_stream = CopyStreamPart(*this, source.m_stream.Get());
}

CPdfObjectImpl::~CPdfObjectImpl() = default;

CPdfDictionary* CPdfObjectImpl::GetDictionaryValue() const
{
    if (!m_value)
        TSL_INTERNAL_ERROR();
    return m_value->AsDictionary();
}

void CPdfObjectImpl::ClearDictionary()
{
    // A missing value is let pass here, whereas GetDictionaryValue raises an internal error for
    // it.
    if (m_value && m_value->GetType() == PdfValueDictionary)
        m_value->AsDictionary()->RemoveAll();
}

void CPdfObjectImpl::SetValue(CPdfValue* value)
{
    // The stream part looks up Filter and DecodeParms in this value through its owner, so
    // replacing the value also changes how existing stream data is decoded.
    m_value = value;
}

IPdfObjectStream* CPdfObjectImpl::GetStream()
{
    return m_stream.Get();
}

void CPdfObjectImpl::SetStream(IPdfObjectStream* stream)
{
    // A stream of another class becomes null here, which leaves the content without one. The part
    // itself is kept, not a copy, so a content that held it before is no longer its owner.
    m_stream = dynamic_cast<CPdfObjectStream*>(stream);
    AdoptStreamPart(m_stream.Get(), *this);
}

IPdfObjectStream* CPdfObjectImpl::CreateStream(Tsl::CBaseFile* file, std::int64_t start, std::uint32_t length)
{
    // The dictionary must exist before the stream part, whose constructor may look there for the
    // length. A value of another kind, such as an integer, stays as it is.
    if (!m_value || m_value->GetType() == PdfValueNull) {
        Tsl::CPtr<CPdfDictionary> dictionary;
        GetCreatorOf(m_document).CreateDictionary(dictionary);
        m_value = dictionary;
    }
    // The unsigned length widens without a sign, so 3000000000 stays positive.
    m_stream = MakeStreamPart(*this, file, start, static_cast<std::int64_t>(length), PdfStreamDecoded);
    return m_stream.Get();
}

IPdfObjectStream* CPdfObjectImpl::CreateEmptyStream()
{
    if (!m_document)
        TSL_INTERNAL_ERROR();
    constexpr std::int64_t Unplaced = -1;
    return CreateStream(m_document->GetTempFile(), Unplaced, 0);
}

IPdfObjectStream* CPdfObjectImpl::GetOrCreateStream()
{
    return m_stream ? m_stream.Get() : CreateEmptyStream();
}

void CPdfObjectImpl::RemoveStream()
{
    // The dictionary keeps its filter and length entries.
    m_stream = nullptr;
}

void CPdfObjectImpl::SetMark(bool mark)
{
    m_mark = mark;
}

bool CPdfObjectImpl::GetMark() const
{
    return m_mark;
}

void CPdfObjectImpl::CopyFrom(CPdfObjectImpl* source)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    if (source == this) {
        m_mark = false;
        return;
    }
    // Both copies are finished in locals before a member changes, so a failed clone or stream copy
    // leaves this content as it was.
    Tsl::CPtr<CPdfValue> value;
    GetCreatorOf(m_document).CloneValue(value, source->m_value.Get());
    Tsl::CPtr<IPdfObjectStream> stream;
    if (source->m_stream)
        stream = CopyStreamPart(*this, source->m_stream.Get());
    m_value = std::move(value);
    m_stream = std::move(stream);
    m_mark = false;
}

void CPdfObjectImpl::Swap(CPdfObjectImpl* other)
{
    if (!other)
        TSL_INTERNAL_ERROR();
    if (other == this)
        return;
    std::swap(m_value, other->m_value);
    std::swap(m_stream, other->m_stream);
    // The stream parts follow their values: a part keeping the content it
    // left would answer with the wrong object, or with a content gone.
    AdoptStreamPart(m_stream.Get(), *this);
    AdoptStreamPart(other->m_stream.Get(), *other);
}

void CPdfObjectImpl::MergeDictionary(CPdfObjectImpl* source)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* target = GetDictionaryValue();
    const CPdfDictionary* from = source->GetDictionaryValue();
    CPdfValueCreator& creator = GetCreatorOf(m_document);
    Tsl::CString key;
    // Entries go in one by one: an exception while cloning the third leaves the first two in the
    // target.
    for (std::int32_t position = 0; position < from->GetCount(); ++position) {
        from->GetKeyAt(key, position);
        Tsl::CPtr<CPdfValue> copy;
        creator.CloneValue(copy, from->GetValueAt(position));
        target->SetAt(key, copy.Get());
    }
}

void CPdfObjectImpl::SetKeepUncompressed(bool keep)
{
    GetDictionaryValue()->SetKeepUncompressed(keep);
}

std::int32_t CPdfObjectImpl::GetObjectNumber() const
{
    return m_objectNumber;
}

std::int32_t CPdfObjectImpl::GetGeneration() const
{
    return m_generation;
}

CDocument* CPdfObjectImpl::GetDocument() const
{
    return m_document;
}

Tsl::CPtr<CPdfObject> CPdfObjectImpl::Clone()
{
    if (!m_document)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObject> copy(m_document->GetObjectsManager().CreateNewObject());
    Tsl::CPtr<CPdfValue> value;
    m_document->GetValueCreator().CloneValue(value, m_value.Get());
    copy->SetValue(value.Get());
    if (m_stream) {
        CPdfObjectImpl* content = copy->GetImpl();
        // The part is built with the new content as its owner, so no adoption step follows.
        content->m_stream = CopyStreamPart(*content, m_stream.Get());
    }
    return copy;
}

void CPdfObjectImpl::GetFileSpan(std::int64_t& start, std::int64_t& end) const
{
    start = m_fileSpanStart;
    end = m_fileSpanEnd;
}

bool CPdfObjectImpl::IsFake() const
{
    return false;
}

void CPdfObjectImpl::SetFileSpan(std::int64_t start, std::int64_t end) noexcept
{
    m_fileSpanStart = start;
    m_fileSpanEnd = end;
}

void CPdfObjectImpl::DropStreamCache()
{
    // Storing the content added a use to the stream data, so giving this one back still leaves the
    // stored record as a user. The stream part has no data afterwards; the content must be about
    // to go.
    if (m_stream)
        DetachStreamData(m_stream.Get());
}

void CPdfObjectImpl::Serialize(Tsl::CArchive& archive)
{
    // Both branches must keep the same order: document handle, number, generation, value, stream
    // part, mark, span start, span end.
    if (archive.IsStoring()) {
        // The document is named through its process-local handle.
        archive.WriteHandle(m_document ? m_document->GetArchiveId() : 0);
        archive << m_objectNumber << m_generation;
        archive.WriteObject(m_value.Get());
        archive.WriteObject(m_stream.Get());
        // The casts turn the two bit-fields into a plain bool and a full 64-bit integer, the types
        // read back below.
        archive << static_cast<bool>(m_mark) << static_cast<std::int64_t>(m_fileSpanStart) << m_fileSpanEnd;
        return;
    }
    Tsl::IObject* handle = archive.ReadHandle();
    auto* document = dynamic_cast<CDocument*>(handle);
    // A null handle is accepted and gives a content without a document; an object of any other
    // class is an archive error.
    if (handle && !document)
        archive.GenerateArchiveError();
    // Everything is read into locals first, so an archive that fails midway leaves the members
    // untouched.
    std::int32_t objectNumber = 0;
    std::int32_t generation = 0;
    archive >> objectNumber >> generation;
    Tsl::CPtr<CPdfValue> value;
    archive >> value;
    Tsl::CPtr<IPdfObjectStream> stream = archive.ReadObjectOf<IPdfObjectStream>();
    bool mark = false;
    std::int64_t start = 0;
    std::int64_t end = 0;
    archive >> mark >> start >> end;

    m_document = document;
    m_objectNumber = objectNumber;
    m_generation = generation;
    m_value = std::move(value);
    m_stream = std::move(stream);
    m_mark = mark;
    m_fileSpanStart = start;
    m_fileSpanEnd = end;
    // The stream part's archive form does not include its owner, which it needs to find its
    // document, key and dictionary.
    if (m_stream)
        AdoptStreamPart(m_stream.Get(), *this);
}

CFakePdfObject::CFakePdfObject(CDocument* document, std::int32_t objectNumber, std::int32_t generation)
    : CPdfObjectImpl(document, objectNumber, generation, nullptr, nullptr)
{
    // The dictionary comes from the document's creator, so a null document is an internal error
    // here too.
    Tsl::CPtr<CPdfDictionary> dictionary;
    GetCreatorOf(document).CreateDictionary(dictionary);
    m_value = dictionary;
}

void RegisterPdfObjectClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfObjectImpl>(PdfObjectImplClassName, type);
    Tsl::RegisterClass<CPdfObjectStream>(PdfObjectStreamClassName, type);
    Tsl::RegisterClass<CPdfObjectStreamBody>(PdfObjectStreamBodyClassName, type);
}

} // namespace Quillon
