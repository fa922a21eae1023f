// The objects of the factory's document as the typed layer uses them: the
// one place where it reaches into the objects manager and the indirect
// objects.
#include "TypifiedObjectsFactory.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"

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

bool CTypifiedObjectsFactory::ReadDecodedStreamData(CPdfObject& object, CByteArray& data)
{
    IPdfObjectStream* stream = object.GetStream();
    if (!stream)
        return false;
    // Damaged filter data raises the file error here.
    stream->ConvertToLevel(PdfStreamDecoded);
    const std::int64_t length = std::max<std::int64_t>(stream->GetLength(), 0);
    data.SetSize(static_cast<std::size_t>(length));
    std::int64_t read = 0;
    while (read < length) {
        const auto chunk =
            static_cast<std::int32_t>(std::min<std::int64_t>(length - read, std::numeric_limits<std::int32_t>::max()));
        const std::int32_t count = stream->Read(read, data.GetData() + read, chunk);
        if (count <= 0)
            break;
        read += count;
    }
    data.SetSize(static_cast<std::size_t>(read));
    return true;
}

} // namespace Quillon::AutoTypified
