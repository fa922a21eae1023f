// The way from a reference to its object: the values' references resolve
// through the document's objects manager, which stands above the values.
#include "Values/PdfEntities.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"

namespace Quillon {

namespace {

void CheckDocument(const CDocument* document)
{
    if (!document)
        TSL_INTERNAL_ERROR();
}

} // namespace

namespace {

// The target ids met while one chain of references is followed; a chain that
// meets one again comes back on itself.
class CVisitedTargets {
public:
    // False when the id was met already.
    bool Visit(std::int64_t targetId)
    {
        for (std::size_t i = 0; i < m_ids.GetSize(); ++i) {
            if (m_ids[i] == targetId)
                return false;
        }
        m_ids.Add(targetId);
        return true;
    }

private:
    static constexpr std::size_t InlineIds = 8;
    Tsl::CFastArray<std::int64_t, InlineIds> m_ids;
};

// The value held by the object the reference names; null when the reference
// comes back on the chain, names no object or the object holds nothing.
Tsl::CPtr<CPdfValue> FollowReference(const CPdfObjRef& reference, CDocument* document, CVisitedTargets& visited)
{
    if (!visited.Visit(reference.GetTargetId()))
        return nullptr;
    Tsl::CPtr<CPdfObject> object;
    reference.GetObject(object, document);
    if (!object)
        return nullptr;
    return object->GetValue();
}

} // namespace

void CPdfValue::Resolve(Tsl::CPtr<CPdfValue>& result, CDocument* document)
{
    CheckDocument(document);
    CVisitedTargets visited;
    Tsl::CPtr<CPdfValue> value(this);
    while (value && value->GetType() == PdfValueObjRef)
        value = FollowReference(*value->AsObjRef(), document, visited);
    result = std::move(value);
}

void CPdfValue::ResolveReferenceChain(Tsl::CPtr<CPdfValue>& result, CDocument* document)
{
    CheckDocument(document);
    CVisitedTargets visited;
    Tsl::CPtr<CPdfValue> current(this);
    while (current->GetType() == PdfValueObjRef) {
        const CPdfObjRef& reference = *current->AsObjRef();
        Tsl::CPtr<CPdfObject> object;
        if (visited.Visit(reference.GetTargetId()))
            reference.GetObject(object, document);
        if (!object) {
            result = nullptr;
            return;
        }
        Tsl::CPtr<CPdfValue> value = object->GetValue();
        if (!value || value->GetType() != PdfValueObjRef)
            break;
        current = std::move(value);
    }
    result = std::move(current);
}

// CPdfObjRef --------------------------------------------------------------------------------------

CPdfObjRef::~CPdfObjRef() = default;

void CPdfObjRef::CreateForObject(Tsl::CPtr<CPdfObjRef>& reference, const CPdfObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    reference = new CPdfObjRef(object->GetReferenceKey());
}

void CPdfObjRef::CreateForNumber(Tsl::CPtr<CPdfObjRef>& reference, std::int32_t objectNumber, std::int32_t generation,
                                 CDocument* document)
{
    CreateForTargetId(reference, TargetIdForNumber(objectNumber, generation, document));
}

std::int64_t CPdfObjRef::TargetIdForNumber(std::int32_t objectNumber, std::int32_t generation, CDocument* document)
{
    CheckDocument(document);
    return document->GetObjectsManager().GetOrCreateRefTargetId(objectNumber, generation);
}

void CPdfObjRef::CreateForTargetId(Tsl::CPtr<CPdfObjRef>& reference, std::int64_t targetId)
{
    reference = new CPdfObjRef(targetId);
}

void CPdfObjRef::CreateCopy(Tsl::CPtr<CPdfObjRef>& reference, const CPdfObjRef* source)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    reference = new CPdfObjRef(source->m_targetId);
}

void CPdfObjRef::CreateEmpty(Tsl::CPtr<CPdfObjRef>& reference)
{
    reference = new CPdfObjRef(NoTarget);
}

void CPdfObjRef::Clone(Tsl::CPtr<CPdfValue>& copy, CPdfValueCreator*) const
{
    Tsl::CPtr<CPdfObjRef> reference;
    CreateCopy(reference, this);
    copy = std::move(reference);
}

bool CPdfObjRef::IsEqual(const CPdfValue* other) const
{
    return other && other->GetType() == PdfValueObjRef && other->AsObjRef()->m_targetId == m_targetId;
}

std::uint32_t CPdfObjRef::GetHashCode() const
{
    return static_cast<std::uint32_t>(m_targetId);
}

Tsl::CString CPdfObjRef::ToText(CDocument* document, std::int32_t objectNumber) const
{
    if (objectNumber == -1) {
        objectNumber = GetObjectNumber(document);
        if (objectNumber == -1)
            return Tsl::CString("null");
    }
    const std::int32_t generation = GetGeneration(document);
    if (objectNumber < 1 || generation < 0)
        TSL_INTERNAL_ERROR();
    return Tsl::CString::Format("%d %d R", objectNumber, generation);
}

void CPdfObjRef::GetObject(Tsl::CPtr<CPdfObject>& object, CDocument* document) const
{
    CheckDocument(document);
    object = document->GetObjectsManager().GetTargetObject(m_targetId);
}

void CPdfObjRef::GetObjectPtr(Tsl::CPtr<IPdfObject>& object, CDocument* document) const
{
    Tsl::CPtr<CPdfObject> found;
    GetObject(found, document);
    object = found.Get();
}

std::int32_t CPdfObjRef::GetObjectNumber(CDocument* document) const
{
    CheckDocument(document);
    std::int32_t objectNumber = -1;
    std::int32_t generation = 0;
    return document->GetObjectsManager().GetTargetPair(m_targetId, objectNumber, generation) ? objectNumber : -1;
}

std::int32_t CPdfObjRef::GetGeneration(CDocument* document) const
{
    CheckDocument(document);
    std::int32_t objectNumber = -1;
    std::int32_t generation = 0;
    return document->GetObjectsManager().GetTargetPair(m_targetId, objectNumber, generation) ? generation : 0;
}

// CPdfRefTarget -----------------------------------------------------------------------------------

CPdfRefTarget::CPdfRefTarget(std::int32_t objectNumber, std::int32_t generation)
    : m_objectNumber(objectNumber), m_generation(generation), m_bound(false), m_boundObjectId(-1)
{
}

CPdfRefTarget::CPdfRefTarget(std::int64_t targetId, std::int32_t objectNumber, std::int32_t generation)
    : CObjectUniqueId(targetId), m_objectNumber(objectNumber), m_generation(generation), m_bound(false),
      m_boundObjectId(-1)
{
}

CPdfRefTarget::CPdfRefTarget(std::int64_t objectId, std::int64_t targetId)
    : CObjectUniqueId(targetId), m_objectNumber(-1), m_generation(-1), m_bound(true), m_boundObjectId(objectId)
{
}

CPdfRefTarget::~CPdfRefTarget() = default;

Tsl::CPtr<CPdfRefTarget> CPdfRefTarget::Create(std::int32_t objectNumber, std::int32_t generation)
{
    return Tsl::CPtr<CPdfRefTarget>(new CPdfRefTarget(objectNumber, generation));
}

Tsl::CPtr<CPdfRefTarget> CPdfRefTarget::CreateWithId(std::int64_t targetId, std::int32_t objectNumber,
                                                     std::int32_t generation)
{
    return Tsl::CPtr<CPdfRefTarget>(new CPdfRefTarget(targetId, objectNumber, generation));
}

Tsl::CPtr<CPdfRefTarget> CPdfRefTarget::CreateBound(std::int64_t objectId, std::int64_t targetId)
{
    return Tsl::CPtr<CPdfRefTarget>(new CPdfRefTarget(objectId, targetId));
}

void CPdfRefTarget::BindToObject(std::int64_t objectId) noexcept
{
    m_boundObjectId = objectId;
    m_bound = true;
}

void CPdfRefTarget::GetObject(Tsl::CPtr<CPdfObject>& object, CDocument* document) const
{
    CheckDocument(document);
    CPdfObjectsManager& manager = document->GetObjectsManager();
    object = m_bound ? manager.GetObjectByUniqueId(m_boundObjectId) : manager.GetObject(m_objectNumber, m_generation);
}

Tsl::CPtr<CPdfObject> CPdfRefTarget::GetBoundObject(CDocument* document) const
{
    CheckDocument(document);
    Tsl::CPtr<CPdfObject> object = document->GetObjectsManager().GetObjectByUniqueId(m_boundObjectId);
    // The manager holds every bound object; a bound target without one is broken.
    if (!object)
        TSL_INTERNAL_ERROR();
    return object;
}

std::int32_t CPdfRefTarget::GetObjectNumber(CDocument* document) const
{
    return m_bound ? GetBoundObject(document)->GetObjectNumber() : m_objectNumber;
}

std::int32_t CPdfRefTarget::GetGeneration(CDocument* document) const
{
    CheckDocument(document);
    return m_bound ? GetBoundObject(document)->GetGeneration() : m_generation;
}

} // namespace Quillon
