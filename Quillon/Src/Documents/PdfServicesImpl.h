// The services: the host's entry object, one per process.
//
// It holds nothing: every operation works on its arguments alone, so the one
// instance serves every caller and every thread. Readers, writers and the
// probe's document live only for the call that makes them; only the
// documents handed out survive it.
#pragma once

#include "Quillon/DocumentParams.h"
#include "Quillon/PdfServices.h"
#include "Tsl/Registry.h"

namespace Quillon {

class CPdfDocument;

class QUILLON_API CPdfServicesImpl final : public IPdfServices {
public:
    // The create function of "Quillon.PdfServices": the single instance,
    // made on first use, with one reference added.
    static Tsl::CPtr<Tsl::IObject> GetInstance();
    // The font services of a document that a host makes or opens without
    // its own.
    static Tsl::CPtr<Tsl::IObject> CreateFontServices();
    // Makes sure the catalog has the output intent that the PDF/A or PDF/E
    // mode of the parameters asks for; nothing when neither is asked for.
    static void EnsureOutputIntent(CPdfDocument* document, IPdfSavingParams* savingParams);

    Tsl::CPtr<IPdfDocument> CreateDocument(Tsl::IObject* fontServices) override;
    Tsl::CPtr<IFdfDocument> CreateFdfDocument() override;
    bool ProbeDocument(Tsl::CBaseFile* file, bool* encryptedTable, bool* compressedKey, bool* thirdFlag) override;
    Tsl::CPtr<IPdfDocument> OpenDocument(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams,
                                         IPdfWarningCallback* callback, Tsl::IObject* fontServices,
                                         bool* encryptedTable, bool* compressedKey, bool* thirdFlag) override;
    Tsl::CPtr<IFdfDocument> OpenFdfDocument(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams,
                                            IPdfWarningCallback* callback) override;
    bool AppendDocument(IPdfDocument* target, IPdfDocument* source, Tsl::IObject* object) override;
    void SaveDocument(IPdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* file,
                      Tsl::CArray<std::int32_t>* byteRanges, Tsl::IObject* object) override;
    void SaveFdfDocument(IFdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* file) override;
    Tsl::CPtr<IPdfDocument> ExtractPage(IPdfDocument* source, std::int32_t pageIndex, Tsl::IObject* object) override;
    bool InsertPage(IPdfDocument* target, std::int32_t position, IPdfDocument* source, std::int32_t pageIndex,
                    Tsl::IObject* object) override;
    bool ImportPageObjects(IPdfDocument* target, IPdfDocument* source, std::int32_t pageIndex) override;
    void ClearDictionary(AutoTypified::ITypifiedItem* item) override;
    void GetCustomKeys(AutoTypified::ITypifiedItem* item, Tsl::CArray<Tsl::CString>& keys) override;
    Tsl::CUnicodeString GetCustomStringValue(AutoTypified::ITypifiedItem* item, const Tsl::CString& key) override;
    void SetCustomStringValue(AutoTypified::ITypifiedItem* item, const Tsl::CString& key,
                              const Tsl::CUnicodeString& text) override;

private:
    CPdfServicesImpl() = default;
    ~CPdfServicesImpl() override = default;
};

void RegisterServicesClass(Tsl::CRegistrationType type);

} // namespace Quillon
