#include "Documents/PdfServicesImpl.h"

#include "Documents/PdfDocumentImpl.h"
#include "Reader/PdfFileReader.h"
#include "Writer/PdfFileWriterAuto.h"
#include "Base/QuillonMessages.h"
#include "Tsl/MemoryManager.h"

#include <limits>
#include <mutex>

namespace Quillon {

namespace {

// The process-wide instance and the lock of its creation. Both are constant
// initialised, so they exist before any static constructor can ask for the
// services; the instance is released when the library unloads.
std::mutex g_instanceLock;
Tsl::CPtr<CPdfServicesImpl> g_instance;

// The font collection of a document made without one. The font component
// of the product family is not part of this build; the document and its font
// storage only keep and hand on the object, so an empty collection serves.
class CEmptyFontCollection final : public Tsl::IObject {
private:
    ~CEmptyFontCollection() override = default;
};

// The three flags a read leaves on the reader, into the outputs given.
void CopyReaderFlags(const CCommonFileReader& reader, bool* encryptedTable, bool* compressedKey, bool* thirdFlag)
{
    if (encryptedTable)
        *encryptedTable = reader.GetEncryptedFlag();
    if (compressedKey)
        *compressedKey = reader.GetCompressedKeyFlag();
    if (thirdFlag)
        *thirdFlag = reader.GetThirdProbeFlag();
}

// What the services cannot do yet in this build.
[[noreturn]] void GenerateNotImplemented()
{
    Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}

} // namespace

Tsl::CPtr<Tsl::IObject> CPdfServicesImpl::GetInstance()
{
    std::lock_guard<std::mutex> guard(g_instanceLock);
    if (!g_instance) {
        // The instance outlives any arena of the caller.
        Tsl::CMemoryManagerSwitcher heap(Tsl::RuntimeHeap());
        g_instance = new CPdfServicesImpl();
    }
    return Tsl::CPtr<Tsl::IObject>(static_cast<Tsl::IObject*>(g_instance.Get()));
}

Tsl::CPtr<Tsl::IObject> CPdfServicesImpl::CreateFontServices()
{
    return Tsl::CPtr<Tsl::IObject>(new CEmptyFontCollection());
}

// Documents

Tsl::CPtr<IPdfDocument> CPdfServicesImpl::CreateDocument(Tsl::IObject* fontServices)
{
    Tsl::CPtr<Tsl::IObject> services = fontServices ? Tsl::CPtr<Tsl::IObject>(fontServices) : CreateFontServices();
    Tsl::CPtr<CPdfDocument> document(new CPdfDocument(services.Get()));
    document->InitializeNewDocument();
    return Tsl::CPtr<IPdfDocument>(document.Get());
}

Tsl::CPtr<IFdfDocument> CPdfServicesImpl::CreateFdfDocument()
{
    GenerateNotImplemented();
}

bool CPdfServicesImpl::ProbeDocument(Tsl::CBaseFile* file, bool* encryptedTable, bool* compressedKey, bool* thirdFlag)
{
    // Nothing of the probe survives it: the document, the parameters and
    // the font services are its own.
    Tsl::CPtr<CPdfDocument> document(new CPdfDocument(CreateFontServices().Get()));
    Tsl::CPtr<IPdfParsingParams> parsingParams = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    CPdfFileReader reader(file, parsingParams.Get(), document.Get(), nullptr);
    const bool probed = reader.ReadQuick();
    if (probed)
        CopyReaderFlags(reader, encryptedTable, compressedKey, thirdFlag);
    return probed;
}

Tsl::CPtr<IPdfDocument> CPdfServicesImpl::OpenDocument(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams,
                                                       IPdfWarningCallback* callback, Tsl::IObject* fontServices,
                                                       bool* encryptedTable, bool* compressedKey, bool* thirdFlag)
{
    if (!parsingParams)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<Tsl::IObject> services = fontServices ? Tsl::CPtr<Tsl::IObject>(fontServices) : CreateFontServices();
    // The reader fills the document; a new document's catalog is not made.
    Tsl::CPtr<CPdfDocument> document(new CPdfDocument(services.Get()));
    document->SetWarningCallback(callback);
    CPdfFileReader reader(file, parsingParams, document.Get(), callback);
    if (!reader.Read())
        return nullptr;
    CopyReaderFlags(reader, encryptedTable, compressedKey, thirdFlag);
    return Tsl::CPtr<IPdfDocument>(document.Get());
}

Tsl::CPtr<IFdfDocument> CPdfServicesImpl::OpenFdfDocument(Tsl::CBaseFile*, IPdfParsingParams* parsingParams,
                                                          IPdfWarningCallback*)
{
    if (!parsingParams)
        TSL_INTERNAL_ERROR();
    GenerateNotImplemented();
}

void CPdfServicesImpl::SaveDocument(IPdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* file,
                                    Tsl::CArray<std::int32_t>* byteRanges, Tsl::IObject* object)
{
    if (!document || !savingParams)
        TSL_INTERNAL_ERROR();
    CPdfDocument* pdfDocument = Tsl::CheckedCast<CPdfDocument>(document);
    // Fonts made for new text are written by the document's font storage,
    // which this build does not have: no document holds such fonts yet.
    EnsureOutputIntent(pdfDocument, savingParams);
    CPdfFileWriterAuto writer(pdfDocument, savingParams, file, object);
    writer.Save();
    if (!byteRanges)
        return;
    // The places of a signature's gaps, for the host that signs the file.
    const Tsl::CArray<std::int64_t>& positions = writer.GetSerializer().GetSignaturePositions();
    byteRanges->RemoveAll();
    for (const std::int64_t position : positions) {
        if (position < 0 || position > std::numeric_limits<std::int32_t>::max())
            GenerateNotImplemented();
        byteRanges->Add(static_cast<std::int32_t>(position));
    }
}

void CPdfServicesImpl::SaveFdfDocument(IFdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile*)
{
    if (!document || !savingParams)
        TSL_INTERNAL_ERROR();
    GenerateNotImplemented();
}

// Operations between documents

bool CPdfServicesImpl::AppendDocument(IPdfDocument* target, IPdfDocument* source, Tsl::IObject*)
{
    if (!target)
        TSL_INTERNAL_ERROR();
    if (!source)
        return true;
    GenerateNotImplemented();
}

Tsl::CPtr<IPdfDocument> CPdfServicesImpl::ExtractPage(IPdfDocument* source, std::int32_t, Tsl::IObject*)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    GenerateNotImplemented();
}

bool CPdfServicesImpl::InsertPage(IPdfDocument* target, std::int32_t, IPdfDocument* source, std::int32_t, Tsl::IObject*)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    GenerateNotImplemented();
}

bool CPdfServicesImpl::ImportPageObjects(IPdfDocument* target, IPdfDocument* source, std::int32_t)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    GenerateNotImplemented();
}

// Custom entries of typed dictionaries

void CPdfServicesImpl::ClearDictionary(AutoTypified::ITypifiedItem*)
{
    GenerateNotImplemented();
}

void CPdfServicesImpl::GetCustomKeys(AutoTypified::ITypifiedItem*, Tsl::CArray<Tsl::CString>&)
{
    GenerateNotImplemented();
}

Tsl::CUnicodeString CPdfServicesImpl::GetCustomStringValue(AutoTypified::ITypifiedItem*, const Tsl::CString&)
{
    GenerateNotImplemented();
}

void CPdfServicesImpl::SetCustomStringValue(AutoTypified::ITypifiedItem*, const Tsl::CString&,
                                            const Tsl::CUnicodeString&)
{
    GenerateNotImplemented();
}

void RegisterServicesClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterCreateObjectFunction(PdfServicesClassName, &CPdfServicesImpl::GetInstance, type,
                                      &typeid(CPdfServicesImpl));
}

} // namespace Quillon
