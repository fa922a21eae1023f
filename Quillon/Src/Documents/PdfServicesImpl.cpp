#include "Documents/PdfServicesImpl.h"

#include "Base/QuillonMessages.h"
#include "Documents/DeferredFontCollection.h"
#include "Documents/FdfDocumentImpl.h"
#include "Documents/PdfDocumentImpl.h"
#include "Documents/PdfDocumentsOperations.h"
#include "Fonts/IFontServices.h"
#include "Reader/FdfFileReader.h"
#include "Reader/PdfFileReader.h"
#include "Tsl/MemoryManager.h"
#include "Tsl/Registry.h"
#include "Typified.FDFCatalogDict.h"
#include "Typified.FDFTrailerDict.h"
#include "Typified/TypifiedItem.h"
#include "Writer/FdfFileWriter.h"
#include "Writer/PdfFileWriterAuto.h"

#include <limits>
#include <mutex>

namespace Quillon {

namespace {

// The process-wide instance and the lock of its creation. Both are constant
// initialised, so they exist before any static constructor can ask for the
// services; the instance is released when the library unloads.
std::mutex g_instanceLock;
Tsl::CPtr<CPdfServicesImpl> g_instance;

// The font collection of a document made without one when the font services
// are not loaded: the document and its font storage only keep and hand on the
// object, so an empty object serves.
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
    // The services themselves are made when a font is first looked up.
    if (Tsl::IsClassRegistered(Fonts::FontServicesClassName))
        return Tsl::CPtr<Tsl::IObject>(static_cast<Tsl::IObject*>(new CDeferredFontCollection()));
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
    Tsl::CPtr<CFdfDocument> document(new CFdfDocument());
    // The catalog is an indirect empty dictionary; its typed wrapper goes,
    // the object stays in the document.
    document->GetTrailer()->CreateRoot(true);
    return Tsl::CPtr<IFdfDocument>(document.Get());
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
    CPdfFileReader reader(file, parsingParams, document.Get(), callback);
    if (!reader.Read())
        return nullptr;
    CopyReaderFlags(reader, encryptedTable, compressedKey, thirdFlag);
    return Tsl::CPtr<IPdfDocument>(document.Get());
}

Tsl::CPtr<IFdfDocument> CPdfServicesImpl::OpenFdfDocument(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams,
                                                          IPdfWarningCallback* callback)
{
    if (!parsingParams)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CFdfDocument> document(new CFdfDocument());
    CFdfFileReader reader(file, parsingParams, document.Get(), callback);
    if (!reader.Read())
        return nullptr;
    return Tsl::CPtr<IFdfDocument>(document.Get());
}

void CPdfServicesImpl::SaveDocument(IPdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* file,
                                    Tsl::CArray<std::int32_t>* byteRanges, Tsl::IObject* object)
{
    if (!document || !savingParams)
        TSL_INTERNAL_ERROR();
    CPdfDocument* pdfDocument = Tsl::CheckedCast<CPdfDocument>(document);
    // The fonts made for new text fill their dictionaries and programs before the
    // objects are written; a font that cannot be written fails the save here.
    pdfDocument->WriteCreatedFonts();
    pdfDocument->RepairPageTreeBeforeSave();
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

void CPdfServicesImpl::SaveFdfDocument(IFdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* file)
{
    if (!document || !savingParams)
        TSL_INTERNAL_ERROR();
    CFdfFileWriter writer(Tsl::CheckedCast<CFdfDocument>(document), savingParams, file);
    writer.Save();
}

// Operations between documents

bool CPdfServicesImpl::AppendDocument(IPdfDocument* target, IPdfDocument* source, Tsl::IObject* object)
{
    if (!target)
        TSL_INTERNAL_ERROR();
    if (!source)
        return true;
    CPdfDocumentsOperations operations(object);
    return operations.AppendDocument(Tsl::CheckedCast<CPdfDocument>(target), source);
}

Tsl::CPtr<IPdfDocument> CPdfServicesImpl::ExtractPage(IPdfDocument* source, std::int32_t pageIndex,
                                                      Tsl::IObject* object)
{
    if (!source)
        TSL_INTERNAL_ERROR();
    CPdfDocumentsOperations operations(object);
    return operations.ExtractPage(source, pageIndex);
}

bool CPdfServicesImpl::InsertPage(IPdfDocument* target, std::int32_t position, IPdfDocument* source,
                                  std::int32_t pageIndex, Tsl::IObject* object)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    CPdfDocumentsOperations operations(object);
    return operations.InsertPage(target, position, source, pageIndex);
}

bool CPdfServicesImpl::ImportPageObjects(IPdfDocument* target, IPdfDocument* source, std::int32_t pageIndex)
{
    if (!target || !source)
        TSL_INTERNAL_ERROR();
    CPdfDocumentsOperations operations(nullptr);
    return operations.ImportPageObjects(target, source, pageIndex);
}

// Custom entries of typed dictionaries

namespace {

AutoTypified::CTypifiedItem& ItemOf(AutoTypified::ITypifiedItem* item)
{
    return *Tsl::CheckedCast<AutoTypified::CTypifiedItem>(item);
}

CPdfDictionary& DictionaryOf(AutoTypified::CTypifiedItem& item)
{
    CPdfDictionary* dictionary = item.GetDictionary();
    if (!dictionary)
        TSL_INTERNAL_ERROR();
    return *dictionary;
}

bool IsSchemaKey(const AutoTypified::CTypifiedItem& item, const Tsl::CString& key)
{
    for (const AutoTypified::CTypifiedKeyInfo& row : item.GetKeyTable()) {
        if (row.Key == key)
            return true;
    }
    return false;
}

} // namespace

void CPdfServicesImpl::ClearDictionary(AutoTypified::ITypifiedItem* item)
{
    DictionaryOf(ItemOf(item)).RemoveAll();
}

void CPdfServicesImpl::GetCustomKeys(AutoTypified::ITypifiedItem* item, Tsl::CArray<Tsl::CString>& keys)
{
    AutoTypified::CTypifiedItem& typified = ItemOf(item);
    const CPdfDictionary& dictionary = DictionaryOf(typified);
    Tsl::CString key;
    for (std::int32_t position = 0; position < dictionary.GetCount(); ++position) {
        dictionary.GetKeyAt(key, position);
        if (IsSchemaKey(typified, key))
            continue;
        const CPdfValue* value = dictionary.GetValueAt(position);
        if (value && value->GetType() == PdfValueString)
            keys.Add(key);
    }
}

Tsl::CUnicodeString CPdfServicesImpl::GetCustomStringValue(AutoTypified::ITypifiedItem* item, const Tsl::CString& key)
{
    AutoTypified::CTypifiedItem& typified = ItemOf(item);
    CPdfDictionary& dictionary = DictionaryOf(typified);
    Tsl::CUnicodeString text;
    CPdfValue* value = dictionary.Lookup(key);
    if (!value)
        return text;
    // A file may hold a reference to the string, or a value of another kind
    // where a string was meant: the string is followed, anything else reads
    // as no text.
    Tsl::CPtr<CPdfValue> resolved;
    value->Resolve(resolved, typified.GetDocument());
    if (resolved && resolved->GetType() == PdfValueString)
        resolved->AsString()->GetUnicodeText(text);
    return text;
}

void CPdfServicesImpl::SetCustomStringValue(AutoTypified::ITypifiedItem* item, const Tsl::CString& key,
                                            const Tsl::CUnicodeString& text)
{
    AutoTypified::CTypifiedItem& typified = ItemOf(item);
    CPdfDictionary& dictionary = DictionaryOf(typified);
    if (text.IsEmpty()) {
        dictionary.RemoveKey(key);
        return;
    }
    Tsl::CPtr<CPdfString> string;
    typified.GetDocument()->GetValueCreator().CreateStringFromText(string, text);
    dictionary.SetAt(key, string.Get());
}

void RegisterServicesClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterCreateObjectFunction(PdfServicesClassName, &CPdfServicesImpl::GetInstance, type,
                                      &typeid(CPdfServicesImpl));
}

} // namespace Quillon
