// The reader of FDF files.
//
// The FDF side of the common reader: the "%FDF" header, the catalog the
// trailer names (or that a repair finds) set as the Root of the document's
// typed FDF trailer, and the common final check. FDF files written by the
// library carry no cross-reference data, so they are read through the repair
// when the parsing parameters allow it.
#pragma once

#include "Reader/CommonFileReader.h"
#include "Quillon/Export.h"
#include "Quillon/FdfDocument.h"

namespace Quillon {

class QUILLON_API CFdfFileReader final : public CCommonFileReader {
public:
    // A null document is an internal error; the callback may be null.
    CFdfFileReader(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams, IFdfDocument* document,
                   IPdfWarningCallback* callback);
    ~CFdfFileReader() override;

protected:
    void ResetReadState() override;
    // Encrypted FDF files are not read: ERR_QUILLON_FEATURE_NOT_IMPLEMENTED.
    void ReadEncryption(const TEncryptReference& reference) override;
    void ReadTrailerInfo(bool afterRepair) override;
    void CheckDocument() override;
    Tsl::CString GetHeaderMarker() const override { return "%FDF"; }
    Tsl::CString GetAlternativeHeaderMarker() const override { return Tsl::CString(); }
    Tsl::CString GetVersionPrefix() const override { return "FDF-"; }

private:
    IFdfDocument* m_fdfDocument;
};

} // namespace Quillon
