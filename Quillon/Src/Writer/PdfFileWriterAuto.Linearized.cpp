// The linearised save: the linearizer lays the file out, this writer writes
// it, and the two objects whose values only the written file tells are
// written again in place.
#include "Writer/PdfFileWriterAuto.h"

#include "Documents/PdfDocumentImpl.h"
#include "Objects/PdfObjectsManager.h"
#include "Writer/PdfLinearizer.h"

namespace Quillon {

void CPdfFileWriterAuto::SaveLinearized()
{
    // Offsets of plain objects in classic tables, whatever else was asked.
    m_useObjectStreams = false;
    m_useXrefStream = false;
    CPdfLinearizer::FetchPages(GetPdfDocument());
    // The writer's own objects are numbered above those the pages gained.
    CPdfStoredDocument& stored = GetStoredDocument();
    stored.GetScratchDocument().GetObjectsManager().SetFirstFreeNumber(
        GetDocument()->GetObjectsManager().GetMaxObjectNumber());
    if (IsEncrypting())
        CreateEncryptionDictionary();
    stored.SetZeroGenerations();
    CPdfLinearizer linearizer(GetPdfDocument(), GetTrailerDictionary(), stored, m_writtenIds,
                              m_encryptionDictionaryObject.Get());
    CollectWrittenObjects(nullptr, true,
                          [&](CPdfObject& object, CPdfStoredObject& written) { linearizer.AddObject(object, written); });
    // A document that cannot be linearised is refused here, before a byte
    // is written.
    linearizer.Run();

    WriteHeader();
    WritePendingObjects();
    CompleteDeferredSections();
    Tsl::CPtr<CPdfStoredObject> dictionary;
    Tsl::CPtr<CPdfStoredObject> hints;
    linearizer.Finish(dictionary, hints);
    if (!dictionary || !hints)
        TSL_INTERNAL_ERROR();
    RewriteInPlace(*dictionary);
    RewriteInPlace(*hints);
    GetSerializer().Seek(stored.GetEndOffset(), false);
    FlushOutput();
    GetOutputStream().TruncateAtPosition();
}

void CPdfFileWriterAuto::RewriteInPlace(CPdfStoredObject& object)
{
    CPdfStoredObjectImpl& body = *object.GetImpl();
    if (body.HasPackage())
        TSL_INTERNAL_ERROR();
    const std::int64_t start = body.GetOffset();
    const std::int64_t end = body.GetEndOffset();
    CCommonFile& serializer = GetSerializer();
    serializer.Seek(start, true);
    serializer.SetOverwriteMode(true);
    WriteObjectBody(&object, false);
    serializer.SetOverwriteMode(false);
    CPdfStoredObjectImpl& written = *object.GetImpl();
    // A longer text would have run over what follows it.
    if (written.GetOffset() != start || written.GetEndOffset() > end)
        TSL_INTERNAL_ERROR();
    if (written.GetEndOffset() < end)
        serializer.WriteSpaces(static_cast<std::int32_t>(end - written.GetEndOffset()), false);
}

} // namespace Quillon
