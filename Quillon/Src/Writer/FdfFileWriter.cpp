#include "Writer/FdfFileWriter.h"

#include "Base/QuillonMessages.h"
#include "Documents/PdfDocumentImpl.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Typified.FDFTrailerDict.h"
#include "Typified/TypifiedItem.h"
#include "Writer/PdfStoredObject.h"

#include <algorithm>

namespace Quillon {

namespace {

const Tsl::CString RootKey("Root");
const Tsl::CString LengthKey("Length");

CDocument* DocumentOf(IFdfDocument* document)
{
    // The Root is looked at before the writer's base takes the document,
    // which refuses an empty one.
    CFdfFileWriter::RequireRoot(document);
    return document->GetDocument();
}

// The stream's data read from its start, for the serializer.
class CHeldStreamData {
public:
    explicit CHeldStreamData(IPdfObjectStream& stream) : m_stream(stream) {}
    std::int32_t Read(std::int64_t offset, void* buffer, std::int32_t count)
    {
        return m_stream.Read(offset, buffer, count);
    }

private:
    IPdfObjectStream& m_stream;
};

} // namespace

CPdfObjRef* CFdfFileWriter::RequireRoot(IFdfDocument* document)
{
    if (document == nullptr)
        TSL_INTERNAL_ERROR();
    AutoTypified::IFDFTrailerDict* trailer = document->GetTrailer();
    if (trailer == nullptr)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* dictionary = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(trailer)->GetDictionary();
    if (dictionary == nullptr)
        TSL_INTERNAL_ERROR();
    // Only an indirect catalog can be named by the trailer of a file.
    CPdfValue* root = dictionary->Lookup(RootKey);
    if (root == nullptr || root->GetType() != PdfValueObjRef)
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    Tsl::CPtr<CPdfObject> object;
    root->AsObjRef()->GetObject(object, document->GetDocument());
    if (object.IsNull() || object->IsDeleted())
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    return root->AsObjRef();
}

CFdfFileWriter::CFdfFileWriter(IFdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* output)
    : CCommonFileWriter(DocumentOf(document), savingParams, output), m_fdfDocument(document)
{
    CPdfStoredDocument& stored = GetStoredDocument();
    SetSerializer(new CFdfFile(GetDocument(), savingParams, &stored, &GetOutputStream(), nullptr, false,
                               &stored.GetScratchDocument()));
}

CFdfFileWriter::~CFdfFileWriter() = default;

TPdfVersion CFdfFileWriter::GetOutputVersion()
{
    return GetSavingParams()->GetVersion();
}

std::int64_t CFdfFileWriter::WriteObjectHeader(std::int32_t number, std::int32_t generation)
{
    return GetSerializer().WriteObjectHeader(number, generation);
}

void CFdfFileWriter::Save()
{
    if (!GetSavingParams()->IsVersionSufficient())
        TSL_INTERNAL_ERROR();
    WriteHeader();
    CollectObjects(0);
    WritePendingObjects(true);
    WriteFdfTrailer();
    FlushOutput();
    // A file that held more before is cut to what was written.
    GetOutputStream().TruncateAtPosition();
}

void CFdfFileWriter::CollectObjects(std::int32_t)
{
    CPdfStoredDocument& stored = GetStoredDocument();
    Tsl::CArray<IPdfObject*> objects;
    GetDocument()->GetAllObjects(objects);
    for (IPdfObject* entry : objects) {
        if (entry == nullptr)
            TSL_INTERNAL_ERROR();
        CPdfObject* object = Tsl::CheckedCast<CPdfObject>(entry);
        // An object that never got a value reads as null wherever it is
        // named, as a number the file does not hold does.
        if (object->IsDeleted() || object->GetValue().IsNull())
            continue;
        Tsl::CPtr<CPdfStoredObject> written(new CPdfStoredObject(object, object->GetObjectNumber(),
                                                                 object->GetGeneration(), &stored, nullptr));
        stored.AddObject(written.Get());
    }
}

void CFdfFileWriter::WriteEntity(IPdfStoredEntity* entity)
{
    if (entity == nullptr || entity->GetKind() != IPdfStoredEntity::KindObject)
        TSL_INTERNAL_ERROR();
    WriteObjectBody(Tsl::CheckedCast<CPdfStoredObject>(entity), false);
}

void CFdfFileWriter::WriteObjectBody(CPdfStoredObject* object, bool headerWritten)
{
    if (object == nullptr)
        TSL_INTERNAL_ERROR();
    CPdfStoredObjectImpl& body = *object->GetImpl();
    if (body.HasPackage())
        TSL_INTERNAL_ERROR();
    if (!headerWritten)
        WriteObjectHeader(body.GetNewNumber(), body.GetGeneration());
    CPdfValue* value = body.GetValue();
    IPdfObjectStream* stream = body.GetStream();
    if (stream == nullptr) {
        WriteStoredObject(value);
    } else {
        if (value->GetType() != PdfValueDictionary)
            TSL_INTERNAL_ERROR();
        // The data goes out as it is held; its Length must say how much
        // that is, whatever the dictionary said before (an indirect Length
        // or none at all, as a stream made in memory may have).
        CPdfDictionary* dictionary = value->AsDictionary();
        const std::int64_t length = std::max<std::int64_t>(stream->GetLength(), 0);
        const CPdfValue* oldLength = dictionary->Lookup(LengthKey);
        Tsl::CPtr<CPdfDictionary> copy;
        if (oldLength == nullptr || oldLength->GetType() != PdfValueInt || oldLength->AsInt()->GetValue() != length) {
            GetValueCreator().CreateDictionary(copy);
            Tsl::CString key;
            for (std::int32_t position = 0; position < dictionary->GetCount(); ++position) {
                dictionary->GetKeyAt(key, position);
                copy->SetAt(key, dictionary->GetValueAt(position));
            }
            copy->SetAt(LengthKey, CPdfInt::Create(length).Get());
            dictionary = copy.Get();
        }
        CHeldStreamData data(*stream);
        GetSerializer().WriteDictionaryAndStream(dictionary, data);
        GetSerializer().WriteObjectFooter();
    }
    body.ReleaseSource();
}

void CFdfFileWriter::WriteFdfTrailer()
{
    CPdfObjRef* root = RequireRoot(m_fdfDocument);
    CCommonFile& serializer = GetSerializer();
    serializer.WriteTrailer(1, root, nullptr, nullptr, nullptr, CCommonFile::NoOffset, false);
    serializer.WriteStartXref(CCommonFile::NoOffset);
}

} // namespace Quillon
