// The reader of PDF files.
//
// The PDF side of the common reader: the header markers, fresh saving
// parameters that record how the file was stored, the encryption dictionary
// read into the document's security settings with the document opened by the
// empty password or one the host gives, the trailer's catalog, file
// identifier and document information copied into the document's typed
// trailer, and the check that the page tree's root lies in the file.
#pragma once

#include "Reader/CommonFileReader.h"
#include "Quillon/PdfDocument.h"

namespace Quillon {

class CPdfDocument;

class QUILLON_API CPdfFileReader final : public CCommonFileReader {
public:
    // A null document is an internal error; the callback may be null.
    CPdfFileReader(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams, IPdfDocument* document,
                   IPdfWarningCallback* callback);
    ~CPdfFileReader() override;

protected:
    void ResetReadState() override;
    void ReadEncryption(const TEncryptReference& reference) override;
    void ReadTrailerInfo(bool afterRepair) override;
    void CheckDocument() override;
    void CheckCatalog() override;
    Tsl::CString GetHeaderMarker() const override { return "%PDF"; }
    Tsl::CString GetAlternativeHeaderMarker() const override { return "%!PS-Adobe-"; }
    Tsl::CString GetVersionPrefix() const override { return "PDF-"; }

    // Reads the security handler's values into a settings record that the
    // document keeps, and opens the document with a password. A null
    // dictionary is an internal error.
    void ReadEncryptionDictionary(const CPdfDictionary* dictionary);

private:
    CPdfDocument& GetPdfDocument() const;
    // The file identifier the security handler is keyed with: the newest
    // trailer's only, or the trailer of the repair.
    Tsl::CPtr<CPdfValue> FindFileIdentifier();
    // The value of the encryption dictionary's object, read where its item
    // says: at a file offset or inside an object stream.
    Tsl::CPtr<CPdfValue> ReadEncryptionObject(std::int32_t number, std::int32_t generation);
    // The same, null when the file has no such object.
    Tsl::CPtr<CPdfValue> FindEncryptionObject(std::int32_t number, std::int32_t generation);
    // A copy of a value of the encryption dictionary in which every reference
    // is replaced by its object, read as the file holds it (nothing of the
    // handler is encrypted); null for a reference to nothing.
    Tsl::CPtr<CPdfValue> ResolveEncryptionValue(CPdfValue* value, std::int32_t depth);

    // The catalog found for the typed trailer, for the final check, which
    // must not depend on whether the typed catalog accepts its dictionary.
    Tsl::CPtr<CPdfObject> m_catalog;
    // The host's password that opened the file, tried again before the host
    // is asked when a repair reads the security handler anew.
    Tsl::CUnicodeString m_openingPassword;
};

} // namespace Quillon
