#include "PdfDocumentImpl.h"

#include "PdfDecryptor.h"
#include "PdfEncryption.Utils.h"
#include "PdfObjEncryptor.h"
#include "Quillon/Encryption.h"
#include "QuillonMessages.h"

namespace Quillon {

namespace {

// What the document cannot do yet in this build.
[[noreturn]] void GenerateNotImplemented()
{
    Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}

} // namespace

CPdfDocument::CPdfDocument(Tsl::IObject* fontServices) : m_fontServices(fontServices)
{
    if (!fontServices)
        TSL_INTERNAL_ERROR();
}

CPdfDocument::~CPdfDocument()
{
    m_fontServices = nullptr;
    m_savingParams = nullptr;
}

void CPdfDocument::ResetObjects()
{
    m_pageCount = UncountedPages;
    CDocument::ResetObjects();
}

void CPdfDocument::Unsupported(std::int32_t)
{
    TSL_INTERNAL_ERROR();
}

// Pages

std::int32_t CPdfDocument::FindPage(const AutoTypified::ITypifiedItem* page)
{
    if (!page)
        TSL_INTERNAL_ERROR();
    GenerateNotImplemented();
}

std::int32_t CPdfDocument::FindPageObject(IPdfObject* object)
{
    if (!object)
        TSL_INTERNAL_ERROR();
    GenerateNotImplemented();
}

AutoTypified::IPageObject* CPdfDocument::CreatePage()
{
    GenerateNotImplemented();
}

void CPdfDocument::ReorderPages(const Tsl::CArray<std::int32_t>&)
{
    GenerateNotImplemented();
}

void CPdfDocument::RemovePage(std::int32_t)
{
    GenerateNotImplemented();
}

void CPdfDocument::InsertPage(Tsl::CPtr<AutoTypified::IPageObject>, std::int32_t, const Tsl::CArray<std::int32_t>&)
{
    GenerateNotImplemented();
}

void CPdfDocument::GetPagePath(AutoTypified::IPageObject*, Tsl::CArray<std::int32_t>&)
{
    GenerateNotImplemented();
}

std::int32_t CPdfDocument::GetPageCount()
{
    GenerateNotImplemented();
}

AutoTypified::IPageObject* CPdfDocument::GetPage(std::int32_t)
{
    GenerateNotImplemented();
}

AutoTypified::IFileTrailerDict* CPdfDocument::GetTrailer()
{
    GenerateNotImplemented();
}

// Security

void CPdfDocument::Authenticate(const Tsl::CUnicodeString& password)
{
    TPdfEncryptionSettings* settings = GetEncryptionSettings();
    if (!settings)
        TSL_INTERNAL_ERROR();
    const std::int32_t level = GetAccessLevel();
    if (level == PdfAccessFull)
        return;

    // The checks use the first ID string the security handler was read
    // with, so that every later check derives the key the first one did.
    CPdfDecryptor decryptor(*settings, AsSpan(settings->FirstIdString));
    std::int32_t newLevel = level;
    if (decryptor.CheckOwnerPassword(password))
        newLevel = PdfAccessFull;
    else if (level == PdfAccessNone && decryptor.CheckUserPassword(password))
        newLevel = PdfAccessUser;
    if (newLevel == level)
        return;

    SetAccessLevel(newLevel);
    decryptor.GetFileKey(*settings);
    Tsl::CPtr<IPdfEncryptor> encryptor(new CPdfObjEncryptor(AsSpan(settings->FileKey), settings->Aes, settings->R));
    SetObjectEncryptor(encryptor.Get());
}

bool CPdfDocument::RunDigitalSignatureValidator(const Tsl::CArray<std::int32_t>&)
{
    GenerateNotImplemented();
}

void CPdfDocument::PackPageObjects(std::int32_t)
{
    GenerateNotImplemented();
}

// Services of content

PdfFonts::IPdfFontStorage* CPdfDocument::GetFontStorage()
{
    GenerateNotImplemented();
}

HighlevelContent::CColorSpaceStorage* CPdfDocument::GetColorSpaceStorage()
{
    GenerateNotImplemented();
}

IICCProfileStorage* CPdfDocument::GetICCProfilesManager()
{
    GenerateNotImplemented();
}

HighlevelContent::ILogicalStructure* CPdfDocument::GetLogicalStructure()
{
    GenerateNotImplemented();
}

} // namespace Quillon
