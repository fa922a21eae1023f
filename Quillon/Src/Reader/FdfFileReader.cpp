#include "Reader/FdfFileReader.h"

#include "Base/CheckFile.h"
#include "Base/QuillonMessages.h"
#include "Objects/PdfObject.h"
#include "Typified.FDFCatalogDictImpl.h"
#include "Typified.FDFTrailerDict.h"

namespace Quillon {

namespace {

CDocument* DocumentOf(IFdfDocument* document)
{
    if (document == nullptr)
        TSL_INTERNAL_ERROR();
    return document->GetDocument();
}

} // namespace

CFdfFileReader::CFdfFileReader(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams, IFdfDocument* document,
                               IPdfWarningCallback* callback)
    : CCommonFileReader(file, parsingParams, DocumentOf(document), callback), m_fdfDocument(document)
{
}

CFdfFileReader::~CFdfFileReader() = default;

void CFdfFileReader::ResetReadState()
{
    // An FDF document read from a file has no saving parameters.
    ForgetTablesAndItems();
}

void CFdfFileReader::ReadEncryption(const TEncryptReference&)
{
    // An encrypted FDF file is a file this library cannot open, not a fault
    // of the library: the host hears of it like of any unreadable file.
    Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}

void CFdfFileReader::ReadTrailerInfo(bool afterRepair)
{
    AutoTypified::IFDFTrailerDict* trailer = m_fdfDocument->GetTrailer();
    if (trailer == nullptr)
        TSL_INTERNAL_ERROR();
    const Tsl::CPtr<CPdfObject> catalog = FindCatalog(afterRepair);
    // The typed catalog is bound to a dictionary the file holds: a Root that
    // names nothing, or no dictionary, is damage (which a repair may mend),
    // never an empty catalog made up for it.
    const Tsl::CPtr<CPdfValue> value = catalog->GetValue();
    if (value.IsNull() || value->GetType() != PdfValueDictionary || catalog->IsFake())
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    AutoTypified::CTypifiedObjectsFactory* factory = GetDocument()->GetTypifiedFactory();
    trailer->SetRoot(factory->CreateTypifiedFromObject<AutoTypified::CFDFCatalogDictImpl>(catalog.Get()).Get());
}

void CFdfFileReader::CheckDocument()
{
    CCommonFileReader::CheckDocument();
}

} // namespace Quillon
