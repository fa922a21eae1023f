#include "Objects/PdfObject.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfGeneralObjectMoniker.h"
#include "Objects/PdfObjectImpl.h"

#include <limits>

namespace Quillon {

namespace {

CPdfObject& AsPdfObject(IPdfObject* object)
{
    auto* handle = Tsl::CheckedCast<CPdfObject>(object);
    if (!handle)
        TSL_INTERNAL_ERROR();
    return *handle;
}

} // namespace

CPdfObject::CPdfObject(CDocument* document, std::int32_t objectNumber)
    : m_proxy(document, Tsl::MakeObject<CPdfObjectImpl>(document, objectNumber, 0, nullptr, nullptr)),
      m_objectNumber(objectNumber), m_generation(0)
{
}

CPdfObject::CPdfObject(CDocument* document, Tsl::CPtr<IPdfObjectMoniker> locator, std::int32_t objectNumber,
                       std::int32_t generation)
    : m_proxy(document, std::move(locator)), m_objectNumber(objectNumber), m_generation(generation)
{
}

CPdfObject::CPdfObject(CDocument* document, const CPdfContentPlace& place, std::int32_t objectNumber,
                       std::int32_t generation)
    : m_proxy(document, place), m_objectNumber(objectNumber), m_generation(generation)
{
}

CPdfObject::CPdfObject(CDocument* targetDocument, CPdfObject& source, std::int32_t objectNumber)
    : CObjectUniqueId(source.Get()),
      m_proxy(targetDocument, Tsl::MakeObject<CPdfObjectImpl>(targetDocument, *source.GetImpl(), objectNumber)),
      m_objectNumber(objectNumber), m_generation(0), m_referenceKey(source.m_referenceKey)
{
}

CPdfObject::~CPdfObject() = default;

void CPdfObject::ClearDictionary()
{
    GetImpl()->ClearDictionary();
}

IPdfObjectStream* CPdfObject::GetStream()
{
    return GetImpl()->GetStream();
}

void CPdfObject::SetStream(IPdfObjectStream* stream)
{
    GetImpl()->SetStream(stream);
}

IPdfObjectStream* CPdfObject::CreateStream(Tsl::CBaseFile* file, std::int64_t start, std::uint32_t length)
{
    return GetImpl()->CreateStream(file, start, length);
}

IPdfObjectStream* CPdfObject::CreateEmptyStream()
{
    return GetImpl()->CreateEmptyStream();
}

IPdfObjectStream* CPdfObject::GetOrCreateStream()
{
    return GetImpl()->GetOrCreateStream();
}

void CPdfObject::RemoveStream()
{
    GetImpl()->RemoveStream();
}

// The handle knows its document without reading the content, which may lie
// in a damaged file.
CDocument* CPdfObject::GetDocument() const
{
    return m_proxy.GetDocument();
}

Tsl::CPtr<CPdfObject> CPdfObject::Clone()
{
    return GetImpl()->Clone();
}

void CPdfObject::SetDeleted(bool deleted)
{
    // The lowest number has no positive counterpart; it stays deleted.
    if (deleted != IsDeleted() && m_objectNumber != std::numeric_limits<std::int32_t>::min())
        m_objectNumber = -m_objectNumber;
}

void CPdfObject::CopyContentFrom(IPdfObject* source)
{
    CPdfObject& from = AsPdfObject(source);
    GetImpl()->CopyFrom(from.GetImpl());
}

void CPdfObject::MergeDictionary(IPdfObject* source)
{
    CPdfObject& from = AsPdfObject(source);
    GetImpl()->MergeDictionary(from.GetImpl());
}

void CPdfObject::SetKeepUncompressed(bool keep)
{
    GetImpl()->SetKeepUncompressed(keep);
}

void CPdfObject::Unload()
{
    m_proxy.Unload();
}

CPdfObjectImpl* CPdfObject::GetImpl()
{
    return m_proxy.GetImpl(LiveNumber(), m_generation);
}

bool CPdfObject::IsSerialized() const
{
    return m_proxy.IsSerialized();
}

void CPdfObject::SetPinned(bool pinned)
{
    m_proxy.SetPinned(pinned);
}

bool CPdfObject::IsPinned() const
{
    return m_proxy.IsPinned();
}

Tsl::CPtr<CPdfValue> CPdfObject::GetValue()
{
    if (m_proxy.IsLoading())
        return nullptr;
    return GetImpl()->GetValue();
}

void CPdfObject::SetValue(CPdfValue* value)
{
    GetImpl()->SetValue(value);
}

void CPdfObject::SwapContents(IPdfObject* other)
{
    CPdfObject& with = AsPdfObject(other);
    GetImpl()->Swap(with.GetImpl());
}

void CPdfObject::GetFileSpan(std::int64_t& start, std::int64_t& end)
{
    GetImpl()->GetFileSpan(start, end);
}

bool CPdfObject::IsFake()
{
    return GetImpl()->IsFake();
}

} // namespace Quillon
