// The writer of FDF files.
//
// An FDF file as the library writes it: the "%FDF-1.n" header, every object
// of the document in increasing number order under its own number and
// generation, streams as they are held (neither compressed nor encrypted),
// then "trailer" with Size 1 and Root, and "%%EOF". There is no
// cross-reference table and no "startxref".
#pragma once

#include "Writer/CommonFileWriter.h"
#include "Quillon/Export.h"
#include "Quillon/FdfDocument.h"

namespace Quillon {

class CPdfObjRef;

class QUILLON_API CFdfFileWriter final : public CCommonFileWriter {
public:
    // The document must have a Root in its trailer (RequireRoot).
    CFdfFileWriter(IFdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* output);
    ~CFdfFileWriter() override;

    void Save() override;
    void CollectObjects(std::int32_t mode) override;
    void WriteEntity(IPdfStoredEntity* entity) override;
    void WriteObjectBody(CPdfStoredObject* object, bool headerWritten) override;
    std::int64_t WriteObjectHeader(std::int32_t number, std::int32_t generation) override;
    TPdfVersion GetOutputVersion() override;

    // The trailer's Root as a reference to an object of the document. A
    // document without one cannot be written as an FDF file:
    // ERR_QUILLON_INVALID_FILE with MSG_QUILLON_PAGES_ROOT_NOT_FOUND, before
    // anything is written. A null document is an internal error.
    static CPdfObjRef* RequireRoot(IFdfDocument* document);

private:
    void WriteFdfTrailer();

    IFdfDocument* m_fdfDocument;
};

} // namespace Quillon
