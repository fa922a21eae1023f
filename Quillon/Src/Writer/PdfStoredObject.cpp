/*
 * Moves the body of a stored object between memory and the stored document's objects file cache.
 * While m_body is set, the object is in use and m_cacheId is NotInCache; while it is parked,
 * m_cacheId names the cache record and m_parkedLinks holds what the record does not carry. GetImpl
 * goes through Load first, so callers get a body in either state.
 */
#include "Writer/PdfStoredObject.h"

#include "Writer/PdfStoredDocument.h"
#include "Writer/PdfStoredPackage.h"

namespace Quillon {

CPdfStoredObject::CPdfStoredObject(CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section,
                                   CPdfObject* scratchObject)
    : m_storedDocument(storedDocument), m_body(new CPdfStoredObjectImpl(storedDocument, section, scratchObject))
{
}

CPdfStoredObject::CPdfStoredObject(CPdfObject* source, CPdfStoredDocument* storedDocument,
                                   CPdfStoredXrefSection* section)
    : m_storedDocument(storedDocument), m_body(new CPdfStoredObjectImpl(source, storedDocument, section))
{
}

// The test for null keeps the initializer from reaching through a missing package; the body's
// constructor then raises the internal error.
CPdfStoredObject::CPdfStoredObject(CPdfObject* source, std::int32_t newNumber, CPdfStoredPackage* package,
                                   CPdfStoredObjectImpl::TTakeValue take)
    : m_storedDocument(package ? package->GetStoredDocument() : nullptr),
      m_body(new CPdfStoredObjectImpl(source, newNumber, package, take))
{
}

CPdfStoredObject::CPdfStoredObject(CPdfObject* source, std::int32_t newNumber, std::int32_t generation,
                                   CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section)
    : m_storedDocument(storedDocument),
      m_body(new CPdfStoredObjectImpl(source, newNumber, generation, storedDocument, section))
{
}

CPdfStoredObject::~CPdfStoredObject() = default;

void CPdfStoredObject::Unload()
{
    if (!m_body)
        return;
    // The order counts: ReleaseContent reaches the source through the links, so it runs before
    // DetachLinks empties them, and the links must be out before the body goes.
    m_cacheId = m_storedDocument->GetObjectsCache().Save(m_body.Get());
    m_body->ReleaseContent();
    m_parkedLinks = m_body->DetachLinks();
    m_body = nullptr;
}

void CPdfStoredObject::Load()
{
    if (m_body)
        return;
    if (m_cacheId == NotInCache)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<Tsl::IObject> loaded = m_storedDocument->GetObjectsCache().Load(m_cacheId);
    Tsl::CPtr<CPdfStoredObjectImpl> body(Tsl::CheckedCast<CPdfStoredObjectImpl>(loaded.Get()));
    body->AttachLinks(std::move(m_parkedLinks));
    m_parkedLinks = CPdfStoredObjectImpl::CLinks();
    m_body = std::move(body);
    // The id is spent once the body is back; the next Unload saves again and takes a new id.
    m_cacheId = NotInCache;
}

CPdfStoredObjectImpl* CPdfStoredObject::GetImpl()
{
    Load();
    if (!m_body)
        TSL_INTERNAL_ERROR();
    return m_body.Get();
}

} // namespace Quillon
