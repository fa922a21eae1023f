#include "Writer/PdfFileWriterAuto.h"

#include "Base/CheckFile.h"

#include "Writer/PdfIncrementalFileWriter.h"

#include "Security/MD5.h"
#include "Base/PdfCharacterClasses.h"
#include "Reader/CommonFileReader.h"
#include "Documents/PdfDocumentImpl.h"
#include "Security/PdfEncryption.Utils.h"
#include "Objects/PdfObject.h"
#include "Base/QuillonMessages.h"
#include "Tsl/Time.h"
#include "Typified/TypifiedItem.h"

#include <cstring>

namespace Quillon {

namespace {

const Tsl::CString KeyId("ID");
const Tsl::CString KeyLength("Length");
const Tsl::CString KeyO("O");
const Tsl::CString KeyU("U");
const Tsl::CString KeyR("R");
const Tsl::CString KeyV("V");
const Tsl::CString KeyP("P");
const Tsl::CString KeyUE("UE");
const Tsl::CString KeyOE("OE");
const Tsl::CString KeyPerms("Perms");
const Tsl::CString KeyFilter("Filter");
const Tsl::CString KeyStmF("StmF");
const Tsl::CString KeyStrF("StrF");
const Tsl::CString KeyEncryptMetadata("EncryptMetadata");
const Tsl::CString KeyCF("CF");
const Tsl::CString KeyCFM("CFM");
const Tsl::CString NameStandard("Standard");
const Tsl::CString NameStdCF("StdCF");
const Tsl::CString NameV2("V2");
const Tsl::CString NameAESV2("AESV2");
const Tsl::CString NameAESV3("AESV3");

// The Info strings that make the first string of a new file identifier, in
// the order they are digested.
const char* const FileIdInfoKeys[] = {"Author",  "Creator", "Keywords",     "Producer",
                                      "Subject", "Title",   "CreationDate", "ModDate"};

constexpr std::int32_t BitsPerByte = 8;

// The version the catalog's Version names ("/1.7", "/2.0"); 1.0 when it
// names none or the catalog cannot be read (the save meets that damage
// where it writes the catalog). A name that is no version of PDF ("/0.4",
// "/1.x") is damage the host hears of, and the header's version serves.
TPdfVersion CatalogVersion(CDocument* document, CPdfDictionary& trailer)
{
    constexpr TPdfVersion none = static_cast<TPdfVersion>(0);
    std::int32_t version = -1;
    try {
        CPdfValue* root = trailer.Lookup("Root");
        CPdfDictionary* catalog = root ? root->GetResolvedDictionary(document) : nullptr;
        CPdfValue* value = catalog ? catalog->Lookup("Version") : nullptr;
        CPdfName* name = value ? value->GetResolvedName(document) : nullptr;
        if (!name)
            return none;
        const Tsl::CString text = name->GetName();
        if (text.GetLength() == 3 && text[1] == '.' && PdfChars::IsDigit(static_cast<BYTE>(text[0])) &&
            PdfChars::IsDigit(static_cast<BYTE>(text[2])) && text[0] != '0')
            version = CCommonFileReader::VersionFromDigits(text[0] - '0', text[2] - '0');
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return none;
    }
    if (version < 0) {
        ReportWarning(document->GetWarningCallback(), MSG_QUILLON_UNKNOWN_VERSION);
        return none;
    }
    return static_cast<TPdfVersion>(version);
}
// V 4 and above name crypt filters; V 5 is AES-256.
constexpr std::int32_t CryptFiltersVersion = 4;
constexpr std::int32_t Aes256Version = 5;
constexpr std::int32_t FileIdElements = 2;

void DigestUtf16Le(CMd5& md5, const Tsl::CUnicodeString& text)
{
    const std::u16string& units = text.Std();
    for (const char16_t unit : units) {
        const std::uint8_t bytes[2] = {static_cast<std::uint8_t>(unit & 0xFF), static_cast<std::uint8_t>(unit >> 8)};
        md5.Update(bytes, sizeof bytes);
    }
}

void TakeDigest(CMd5& md5, CByteArray& id)
{
    std::uint8_t digest[CMd5::DigestSize];
    md5.GetDigest(digest);
    md5.Wipe();
    id.SetSize(sizeof digest);
    std::memcpy(id.GetData(), digest, sizeof digest);
}

// The string element of an identifier array, resolved; null when it is none.
CPdfString* IdElement(CPdfArray& id, std::int32_t index, CDocument* document)
{
    return id.GetAt(index)->GetResolvedString(document);
}

} // namespace

CPdfFileWriterAuto::CPdfFileWriterAuto(CPdfDocument* document, IPdfSavingParams* savingParams, Tsl::CBaseFile* output,
                                       Tsl::IObject* heldObject)
    : CCommonFileWriter(document ? document->GetDocument() : nullptr, savingParams, output), m_pdfDocument(document),
      m_heldObject(heldObject)
{
    // Strings and streams of a document that no password opened cannot be
    // read, so nothing of it can be written.
    if (document->GetEncryptionSettings() && document->GetAccessLevel() == PdfAccessNone)
        Tsl::GenerateCheck(ERR_QUILLON_PASSWORD_NOT_FOUND);
    CPdfIncrementalFileWriter::CheckOutputIsNotSource(*document, output);
    if (document->GetIncrementalUpdateField())
        SetUpUpdateEncryption();
    else
        SetUpEncryption();
    m_compressStreams = savingParams->GetCompressStreams();
    m_useObjectStreams = savingParams->GetUseObjectStreams();
    // Object streams are indexed by a cross-reference stream only.
    m_useXrefStream = savingParams->GetUseXrefStream() || m_useObjectStreams;
    m_lowMemory = savingParams->GetUnloadWrittenObjects();
    m_packageParams = Tsl::CreateObject<IPdfSavingParams>(PdfSavingParamsClassName);
    m_packageParams->SetLayoutLevel(PackageLayoutLevel);
    // The objects inside object streams get the numbers' precision of the rest.
    m_packageParams->SetAdaptivePrecision(savingParams->GetAdaptivePrecision());
    CPdfStoredDocument& stored = GetStoredDocument();
    SetSerializer(new CPdfFile(GetDocument(), savingParams, &stored, &GetOutputStream(), m_encryptor.Get(), false,
                               &stored.GetScratchDocument()));
}

CPdfFileWriterAuto::~CPdfFileWriterAuto()
{
    // The workers end first.
    m_pipeline.reset();
    m_packageParams = nullptr;
    m_packageByKey.RemoveAll();
    m_openPackages.RemoveAll();
    m_packages.RemoveAll();
    m_encryptionDictionaryObject = nullptr;
    m_deferredSections.RemoveAll();
    m_xrefStreamObjects.RemoveAll();
}

TPdfVersion CPdfFileWriterAuto::GetOutputVersion()
{
    TPdfVersion version = GetSavingParams()->GetVersion();
    if (IPdfSavingParams* own = GetPdfDocument().GetSavingParams())
        version = std::max(version, own->GetVersion());
    // A copy is never older than the file it was read from: the features of
    // that version may be in use.
    version = std::max(version, GetDocument()->GetVersion());
    return std::max(version, CatalogVersion(GetDocument(), GetTrailerDictionary()));
}

std::int64_t CPdfFileWriterAuto::WriteObjectHeader(std::int32_t number, std::int32_t generation)
{
    return GetSerializer().WriteObjectHeader(number, generation);
}

void CPdfFileWriterAuto::WriteEntity(IPdfStoredEntity* entity)
{
    if (!entity)
        TSL_INTERNAL_ERROR();
    switch (entity->GetKind()) {
    case IPdfStoredEntity::KindObject:
        WriteObjectBody(Tsl::CheckedCast<CPdfStoredObject>(entity), false);
        break;
    case IPdfStoredEntity::KindPackage:
        WritePackage(Tsl::CheckedCast<CPdfStoredPackage>(entity));
        break;
    case IPdfStoredEntity::KindXrefSection:
        WriteXrefSection(Tsl::CheckedCast<CPdfStoredXrefSection>(entity));
        break;
    default:
        TSL_INTERNAL_ERROR();
    }
}

void CPdfFileWriterAuto::CollectObjects(std::int32_t mode)
{
    if (mode != CollectAllMode)
        TSL_INTERNAL_ERROR();
    CollectAllObjects();
}

// The save ----------------------------------------------------------------------------------------

void CPdfFileWriterAuto::Save()
{
    IPdfSavingParams* params = GetSavingParams();
    if (!params->IsVersionSufficient())
        TSL_INTERNAL_ERROR();
    // An update around the document's field, whatever else the parameters ask.
    if (GetPdfDocument().GetIncrementalUpdateField()) {
        CPdfIncrementalFileWriter writer(*this, GetPdfDocument());
        writer.Run();
        FlushOutput();
        GetOutputStream().TruncateAtPosition();
        return;
    }
    // An incremental mark without a field names nothing to write.
    if (GetPdfDocument().GetIncrementalSave() != 0)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    if (params->GetLinearize()) {
        SaveLinearized();
        return;
    }

    // The copy holds the page tree as the document reads it: where the
    // catalog does not name one, the reading finds it (and the catalog names
    // it from then on) before the objects are collected. A document whose
    // tree is nowhere is written as it stands.
    PassingOverDamage([&] { GetPdfDocument().GetPagesRoot(); });
    WriteHeader();
    if (IsEncrypting())
        CreateEncryptionDictionary();
    CollectObjects(CollectAllMode);
    WritePendingObjects(m_writeWhileCollecting);
    CompleteDeferredSections();
    FlushOutput();
    // A file that held more before is cut to what was written.
    GetOutputStream().TruncateAtPosition();
}

void CPdfFileWriterAuto::CompleteDeferredSections()
{
    CCommonFile& serializer = GetSerializer();
    const std::int64_t end = serializer.GetPosition();
    if (end <= 0)
        TSL_INTERNAL_ERROR();
    GetStoredDocument().SetEndOffset(end);
    if (m_deferredSections.IsEmpty())
        return;
    for (const Tsl::CPtr<IPdfStoredEntity>& entity : m_deferredSections)
        CompleteXrefSection(Tsl::CheckedCast<CPdfStoredXrefSection>(entity.Get()));
    // The output ends where the last section ended.
    serializer.Seek(end, false);
}

// Encryption --------------------------------------------------------------------------------------

void CPdfFileWriterAuto::SetUpEncryption()
{
    const TPdfEncryptionRequest& request = GetSavingParams()->GetEncryption();
    if (request.Method == PdfEncryptionNone)
        return;
    const TPdfEncryptionSettings* own = GetPdfDocument().GetEncryptionSettings();
    if (request.Method == PdfEncryptionKeep && !own)
        return;

    CPdfArray* id = GetFileId(true);
    CPdfString* first = IdElement(*id, 0, GetDocument());
    if (!first)
        TSL_INTERNAL_ERROR();
    const CStringBytes& firstBytes = first->GetStringBytes();
    const CByteSpan firstId(firstBytes.GetData(), firstBytes.GetSize());
    if (request.Method == PdfEncryptionKeep) {
        // The file key of revisions 2 to 4 depends on the first string.
        const CByteSpan ownFirst = AsSpan(own->FirstIdString);
        if (ownFirst.size() != firstId.size() || !std::equal(ownFirst.begin(), ownFirst.end(), firstId.begin()))
            TSL_INTERNAL_ERROR();
        m_encryptionSettings.Reset(new TPdfEncryptionSettings(*own));
    } else {
        m_encryptionSettings.Reset(new TPdfEncryptionSettings(SetUpStandardSecurityHandler(request, firstId)));
    }
    m_encryptMetadata = m_encryptionSettings->EncryptMetadata;
    m_encryptor.Reset(
        new CEncryptor(AsSpan(m_encryptionSettings->FileKey), m_encryptionSettings->Aes, m_encryptionSettings->R));
}

void CPdfFileWriterAuto::SetUpUpdateEncryption()
{
    const TPdfEncryptionSettings* own = GetPdfDocument().GetEncryptionSettings();
    if (!own)
        return;
    // The update's strings and streams are encrypted with the file's key and
    // its trailer names the file's encryption dictionary; a handler that
    // leaves strings or streams in the clear is not written here.
    const CDocument::CEncryptEntry& entry = GetPdfDocument().GetEncryptEntry();
    const bool named = entry.dictionary || (entry.number >= 1 && entry.generation == 0);
    if (!own->EncryptStreams || !own->EncryptStrings || own->FileKey.IsEmpty() || !named)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    m_encryptionSettings.Reset(new TPdfEncryptionSettings(*own));
    m_encryptMetadata = own->EncryptMetadata;
    m_encryptor.Reset(new CEncryptor(AsSpan(own->FileKey), own->Aes, own->R));
}

void CPdfFileWriterAuto::CreateEncryptionDictionary()
{
    const TPdfEncryptionSettings& settings = *m_encryptionSettings;
    Tsl::CPtr<CPdfDictionary> dictionary;
    m_encryptionDictionaryObject = GetStoredDocument().CreateDictionaryObject(dictionary);
    m_encryptionDictionaryObject->GetImpl()->SetEncrypt(false);
    CPdfValueCreator& creator = GetStoredDocument().GetScratchDocument().GetValueCreator();

    const auto setName = [&](CPdfDictionary& target, const Tsl::CString& key, const Tsl::CString& text) {
        Tsl::CPtr<CPdfName> name;
        creator.CreateNameFromString(name, text);
        target.SetAt(key, name.Get());
    };
    const auto setBytes = [&](const Tsl::CString& key, const TPdfEncryptionSettings::CBytes& bytes) {
        Tsl::CPtr<CPdfString> string;
        creator.CreateStringFromBytes(string, bytes.GetData(), bytes.GetSize());
        string->SetHexForm(true);
        dictionary->SetAt(key, string.Get());
    };
    const auto setInt = [&](CPdfDictionary& target, const Tsl::CString& key, std::int64_t value) {
        target.SetAt(key, CPdfInt::Create(value).Get());
    };

    if (settings.V != 1)
        setInt(*dictionary, KeyLength, std::int64_t{settings.KeyLength} * BitsPerByte);
    setBytes(KeyO, settings.O);
    setBytes(KeyU, settings.U);
    setInt(*dictionary, KeyR, settings.R);
    setInt(*dictionary, KeyV, settings.V);
    // The permission bits as the unsigned number they are.
    setInt(*dictionary, KeyP, static_cast<std::int64_t>(static_cast<std::uint32_t>(settings.P)));
    if (settings.V >= Aes256Version) {
        setBytes(KeyUE, settings.UE);
        setBytes(KeyOE, settings.OE);
        setBytes(KeyPerms, settings.Perms);
    }
    setName(*dictionary, KeyFilter, NameStandard);
    if (settings.V >= CryptFiltersVersion) {
        setName(*dictionary, KeyStmF, NameStdCF);
        setName(*dictionary, KeyStrF, NameStdCF);
        if (!settings.EncryptMetadata)
            dictionary->SetAt(KeyEncryptMetadata, CPdfBool::Create(false).Get());
        Tsl::CPtr<CPdfDictionary> filters;
        Tsl::CPtr<CPdfDictionary> standard;
        creator.CreateDictionary(filters);
        creator.CreateDictionary(standard);
        setName(*standard, KeyCFM, !settings.Aes ? NameV2 : (settings.V < Aes256Version ? NameAESV2 : NameAESV3));
        if (settings.Aes)
            setInt(*standard, KeyLength, settings.KeyLength);
        filters->SetAt(NameStdCF, standard.Get());
        dictionary->SetAt(KeyCF, filters.Get());
    }
}

void CPdfFileWriterAuto::ResetEncryptorObject()
{
    if (m_encryptor)
        m_encryptor->ResetObject();
}

CPdfStoredObject& CPdfFileWriterAuto::GetEncryptionDictionaryObject()
{
    if (!m_encryptionSettings)
        TSL_INTERNAL_ERROR();
    if (!m_encryptionDictionaryObject)
        CreateEncryptionDictionary();
    return *m_encryptionDictionaryObject;
}

// The file identifier -----------------------------------------------------------------------------

CPdfDictionary& CPdfFileWriterAuto::GetTrailerDictionary() const
{
    AutoTypified::IFileTrailerDict* trailer = GetPdfDocument().GetTrailer();
    if (!trailer)
        TSL_INTERNAL_ERROR();
    CPdfDictionary* dictionary = Tsl::CheckedCast<AutoTypified::CTypifiedItem>(trailer)->GetDictionary();
    if (!dictionary)
        TSL_INTERNAL_ERROR();
    return *dictionary;
}

CPdfArray* CPdfFileWriterAuto::GetFileId(bool forEncryption)
{
    CPdfDictionary& trailer = GetTrailerDictionary();
    CDocument* document = GetDocument();
    CPdfValueCreator& creator = GetValueCreator();
    CPdfValue* entry = trailer.Lookup(KeyId);
    CPdfArray* found = entry ? entry->GetResolvedArray(document) : nullptr;
    Tsl::CPtr<CPdfArray> id;
    creator.CreateArray(id);
    const auto addString = [&](const BYTE* bytes, std::size_t length) {
        Tsl::CPtr<CPdfString> string;
        creator.CreateStringFromBytes(string, bytes, length);
        string->SetHexForm(true);
        id->Add(string.Get());
    };

    // What the trailer holds is kept as far as it is an identifier: two
    // strings, or one that stands for both; anything else is replaced.
    CPdfString* first = found && found->GetSize() >= 1 ? IdElement(*found, 0, document) : nullptr;
    if (first) {
        CPdfString* second = found->GetSize() >= FileIdElements ? IdElement(*found, 1, document) : nullptr;
        if (found == entry && found->GetSize() == FileIdElements && second &&
            found->GetAt(0) == first && found->GetAt(1) == second)
            return found;
        const Tsl::CPtr<CPdfString> heldFirst(first);
        const Tsl::CPtr<CPdfString> heldSecond(second ? second : first);
        const CStringBytes& a = heldFirst->GetStringBytes();
        const CStringBytes& b = heldSecond->GetStringBytes();
        addString(a.GetData(), a.GetSize());
        addString(b.GetData(), b.GetSize());
    } else {
        CByteArray bytes;
        if (forEncryption) {
            CPdfValue* info = trailer.Lookup(Tsl::CString("Info"));
            MakeFileIdFirst(info ? info->GetResolvedDictionary(document) : nullptr, document, bytes);
        } else {
            MakeFileIdSecond(bytes);
        }
        addString(bytes.GetData(), bytes.GetSize());
        addString(bytes.GetData(), bytes.GetSize());
    }
    trailer.SetAt(KeyId, id.Get());
    return id.Get();
}

void CPdfFileWriterAuto::MakeFileIdFirst(CPdfDictionary* info, CDocument* document, CByteArray& id)
{
    CMd5 md5;
    if (info) {
        Tsl::CUnicodeString text;
        for (const char* key : FileIdInfoKeys) {
            CPdfValue* value = info->Lookup(Tsl::CString(key));
            CPdfString* string = value ? value->GetResolvedString(document) : nullptr;
            if (!string)
                continue;
            string->GetUnicodeText(text);
            DigestUtf16Le(md5, text);
        }
    }
    DigestUtf16Le(md5, Tsl::CUnicodeString::FromUtf8(FileIdText));
    TakeDigest(md5, id);
}

void CPdfFileWriterAuto::MakeFileIdSecond(CByteArray& id)
{
    Tsl::SYSTEMTIME_t now{};
    Tsl::CTime::GetCurrentTime().GetAsSystemTime(now);
    const std::uint16_t fields[] = {now.wYear, now.wMonth,  now.wDayOfWeek, now.wDay,
                                    now.wHour, now.wMinute, now.wSecond,    now.wMilliseconds};
    std::uint8_t record[sizeof fields];
    for (std::size_t i = 0; i < std::size(fields); ++i) {
        record[2 * i] = static_cast<std::uint8_t>(fields[i] & 0xFF);
        record[2 * i + 1] = static_cast<std::uint8_t>(fields[i] >> 8);
    }
    CMd5 md5;
    md5.Update(record, sizeof record);
    TakeDigest(md5, id);
}

} // namespace Quillon
