// The objects of the factory's document as the typed layer uses them: the
// one place where it reaches into the objects manager and the indirect
// objects.
#include "TypifiedObjectsFactory.h"

#include "Base/QuillonMessages.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "Syntax/PdfReadLimits.h"

#include <algorithm>
#include <limits>

namespace Quillon::AutoTypified {

Tsl::CPtr<CPdfObject> CTypifiedObjectsFactory::CreateNewObject() const
{
    CPdfObject* object = m_document->GetObjectsManager().CreateNewObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    return Tsl::CPtr<CPdfObject>(object);
}

Tsl::CPtr<CPdfObject> CTypifiedObjectsFactory::ImportObject(CPdfObject* object) const
{
    if (!object)
        TSL_INTERNAL_ERROR();
    return Tsl::CPtr<CPdfObject>(m_document->GetObjectsManager().ImportObjectForDocument(object));
}

void CTypifiedObjectsFactory::ImportValue(Tsl::CPtr<CPdfValue>& copy, CPdfValue* value, CDocument* document) const
{
    if (!document)
        TSL_INTERNAL_ERROR();
    m_document->GetObjectsManager().CopyValueFromDocument(copy, value, document);
}

CDocument* CTypifiedObjectsFactory::GetObjectDocument(const CPdfObject& object)
{
    return object.GetDocument();
}

void CTypifiedObjectsFactory::SetObjectValue(CPdfObject& object, CPdfValue* value)
{
    object.SetValue(value);
}

void CTypifiedObjectsFactory::CopyObjectContent(CPdfObject& target, CPdfObject& source)
{
    target.CopyContentFrom(&source);
}

Tsl::CPtr<CPdfObject> CTypifiedObjectsFactory::CloneObject(CPdfObject& object)
{
    return object.Clone();
}

void CTypifiedObjectsFactory::CreateEmptyStreamPart(CPdfObject& object)
{
    if (!object.CreateEmptyStream())
        TSL_INTERNAL_ERROR();
}

bool CTypifiedObjectsFactory::ReadDecodedStreamData(CPdfObject& object, CByteArray& data, std::int64_t limit)
{
    IPdfObjectStream* stream = object.GetStream();
    if (!stream)
        return false;
    auto* own = dynamic_cast<CPdfObjectStream*>(stream);
    TSL_CHECK_INTERNAL(own != nullptr);
    // Decoded in memory, the stream left as it is. Data that does not decode
    // (damage, a filter the library does not decode) is no value: the host
    // hears why, and the encoded bytes are never taken for the value.
    try {
        own->ReadDecodedData(data, limit);
    } catch (Tsl::CCheckException* exception) {
        Tsl::CExceptionHolder holder(exception);
        data.RemoveAll();
        object.GetDocument()->Warning(MSG_QUILLON_UNREADABLE_STREAM, exception->GetError());
        return false;
    }
    return true;
}

} // namespace Quillon::AutoTypified
