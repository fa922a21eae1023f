// A writer's record of one indirect object to write. It holds the object's
// body while the object is in use and parks it in the stored document's
// objects file cache otherwise; every access brings the body back.
#pragma once

#include "Writer/PdfStoredObjectImpl.h"
#include "Writer/PdfWriterInterfaces.h"
#include "Quillon/Export.h"

#include <cstdint>

namespace Quillon {

class CPdfObject;
class CPdfStoredDocument;
class CPdfStoredPackage;
class CPdfStoredXrefSection;

class QUILLON_API CPdfStoredObject final : public IPdfStoredEntity {
public:
    static constexpr std::int32_t NotInCache = -1;

    // The forms of the body (PdfStoredObjectImpl.h): an object the writer
    // made in the scratch document, an ordinary object, an object packed
    // into an object stream, and an object under a number and generation of
    // the caller's choice.
    CPdfStoredObject(CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section, CPdfObject* scratchObject);
    CPdfStoredObject(CPdfObject* source, CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section);
    CPdfStoredObject(CPdfObject* source, std::int32_t newNumber, CPdfStoredPackage* package,
                     CPdfStoredObjectImpl::TTakeValue take = CPdfStoredObjectImpl::TakeValueNow);
    CPdfStoredObject(CPdfObject* source, std::int32_t newNumber, std::int32_t generation,
                     CPdfStoredDocument* storedDocument, CPdfStoredXrefSection* section);

    TKind GetKind() const override { return KindObject; }

    bool IsUnloaded() const noexcept { return m_body.IsNull(); }
    // Saves the body into the objects file cache, unloads the objects it
    // names and lets the body go; nothing happens when it is parked already.
    void Unload();
    // Brings a parked body back; nothing happens when it is held.
    void Load();
    // The body, brought back when needed.
    CPdfStoredObjectImpl* GetImpl();
    std::int32_t GetCacheId() const noexcept { return m_cacheId; }

    // The body's operations most writers use.
    std::int32_t GetNewNumber() { return GetImpl()->GetNewNumber(); }
    std::int32_t GetGeneration() { return GetImpl()->GetGeneration(); }
    CPdfValue* GetValue() { return GetImpl()->GetValue(); }
    CPdfValue* GetWritableValue() { return GetImpl()->GetWritableValue(); }
    IPdfObjectStream* GetStream() { return GetImpl()->GetStream(); }
    bool IsWritten() { return GetImpl()->IsOffsetKnown(); }

private:
    ~CPdfStoredObject() override;

    CPdfStoredDocument* m_storedDocument;
    Tsl::CPtr<CPdfStoredObjectImpl> m_body;
    std::int32_t m_cacheId = NotInCache;
    // What the body refers to, kept here while it is parked.
    CPdfStoredObjectImpl::CLinks m_parkedLinks;
};

} // namespace Quillon
