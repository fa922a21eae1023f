/*
 * Turns a stream number and an index into an object: the stream's collection supplies its number
 * and value, and the result gets generation 0 and no stream of its own.
 */
#include "Objects/PdfCompressedObjectMoniker.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfCompressedObjectsCollection.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Base/QuillonMessages.h"

namespace Quillon {

Tsl::CPtr<CPdfObjectImpl> CPdfCompressedObjectMoniker::Load(CDocument* document)
{
    TSL_CHECK_INTERNAL(document != nullptr);
    CObjectLoadNesting nesting;
    CPdfCompressedObjectsCollection* collection =
        document->GetObjectsManager().GetCompressedObjectsCollection(m_streamNumber);
    TSL_CHECK_INTERNAL(collection != nullptr);
    // The collection lives with the manager; a load nested in it must not
    // outlive it.
    Tsl::CPtr<CPdfCompressedObjectsCollection> held(collection);
    const std::int32_t objectNumber = collection->GetObjectNumber(m_index);
    // The number comes from the stream's header, which is parsed without a range check beyond 32
    // bits.
    CheckFileIsValidWithMessage(objectNumber >= 1);
    Tsl::CPtr<CPdfValue> value;
    // Leaves the value null when the stream's data cannot be decoded; the object is still made.
    collection->ReadObject(value, m_index);
    constexpr std::int32_t CompressedGeneration = 0;
    return Tsl::CPtr<CPdfObjectImpl>(
        new CPdfObjectImpl(document, objectNumber, CompressedGeneration, value, Tsl::CPtr<IPdfObjectStream>()));
}

} // namespace Quillon
