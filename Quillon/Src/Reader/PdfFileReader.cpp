// The reader of PDF files: saving parameters, the security handler, the
// trailer's document-level entries and the page tree's root.
#include "Reader/PdfFileReader.h"

#include "Base/CheckFile.h"
#include "PdfCrypto/SecureWipe.h"
#include "Documents/PdfDocumentImpl.h"
#include "Security/PdfEncryption.Utils.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Quillon/DocumentParams.h"
#include "Quillon/Encryption.h"
#include "Base/QuillonMessages.h"
#include "Tsl/Registry.h"
#include "Typified.CatalogDictImpl.h"
#include "Typified.DocumentInformationDictImpl.h"
#include "Typified.FileTrailerDict.h"
#include "Typified/TypifiedItem.h"

#include <algorithm>

namespace Quillon {
namespace {

// The revisions of the standard security handler.
constexpr std::int32_t FirstRevision = 2;
constexpr std::int32_t FirstSha2Revision = 5;
constexpr std::int32_t LastRevision = 6;
constexpr std::int32_t BitsPerByte = 8;
// Key lengths in bytes: 40 bits when Length is absent, 128 bits for AES-128,
// 256 bits from revision 5 on (RC4's bound is the set-up's).
constexpr std::int32_t DefaultKeyLength = 5;
constexpr std::int32_t Aes128KeyLength = 16;
constexpr std::int32_t Aes256KeyLength = 32;
// What the password checks compare: U of revision 2 whole, the first 16
// bytes of U of revisions 3 and 4, the 48 bytes of U and O of revisions 5
// and 6, and their 32-byte wrapped keys.
constexpr std::size_t Revision2UserBytes = 32;
constexpr std::size_t Revision3UserBytes = 16;
constexpr std::size_t WrappedKeyBytes = 32;
// The encryption dictionary, its CF and a crypt filter nest three deep;
// references add a level each.
constexpr std::int32_t MaxEncryptionNesting = 16;

// The parameters of the unknown-handler error: the cipher kind and two zeros.
const char16_t* const UnknownCipherText = u"3";
const char16_t* const ZeroText = u"0";
const Tsl::CString EncryptKey("Encrypt");
const Tsl::CString InfoKey("Info");

[[noreturn]] void GenerateUnknownEncryptor()
{
    Tsl::GenerateCheck(ERR_QUILLON_UNKNOWN_ENCRYPTOR, UnknownCipherText, ZeroText, ZeroText);
}

const CPdfValue* RequireKind(const CPdfDictionary& dictionary, const char* key, TPdfValueType type)
{
    const CPdfValue* value = dictionary.Lookup(key);
    if (value == nullptr || value->GetType() != type)
        GenerateInvalidFileError();
    return value;
}

// An optional string: absent leaves the bytes empty; another kind is damage.
void ReadOptionalString(const CPdfDictionary& dictionary, const char* key, CEncryptionBytes& bytes)
{
    const CPdfValue* value = dictionary.Lookup(key);
    if (value == nullptr)
        return;
    if (value->GetType() != PdfValueString)
        GenerateInvalidFileError();
    const CStringBytes& source = value->AsString()->GetStringBytes();
    bytes.RemoveAll();
    bytes.Append(source.GetData(), source.GetSize());
}

void ReadString(const CPdfDictionary& dictionary, const char* key, CEncryptionBytes& bytes)
{
    RequireKind(dictionary, key, PdfValueString);
    ReadOptionalString(dictionary, key, bytes);
}

// The checks of the security handler read these bytes without asking: a
// file whose values are shorter than its revision needs is damaged.
void CheckPasswordValues(TPdfEncryptionSettings& settings)
{
    if (settings.R < FirstSha2Revision) {
        const std::size_t userBytes = settings.R == FirstRevision ? Revision2UserBytes : Revision3UserBytes;
        CheckFileIsValidWithMessage(settings.U.GetSize() >= userBytes && settings.O.GetSize() >= Revision2UserBytes);
        return;
    }
    CheckFileIsValidWithMessage(settings.U.GetSize() >= SaltedValueSize && settings.O.GetSize() >= SaltedValueSize &&
                                settings.UE.GetSize() >= WrappedKeyBytes && settings.OE.GetSize() >= WrappedKeyBytes);
    // Only the 32 bytes of a wrapped key are the key.
    settings.UE.SetSize(WrappedKeyBytes);
    settings.OE.SetSize(WrappedKeyBytes);
}

// The names of the crypt filters of CF whose method is the handler's, for
// the streams that name their own filter. Entries that are no crypt filter
// dictionary, or of another method, are left out: a stream naming one of
// them is refused when it is read.
void ReadCryptFilterNames(const CPdfDictionary& dictionary, TPdfCipherKind method, TPdfEncryptionSettings& settings)
{
    const CPdfValue* filters = dictionary.Lookup("CF");
    if (filters == nullptr || filters->GetType() != PdfValueDictionary)
        return;
    const CPdfDictionary& table = *filters->AsDictionary();
    for (std::int32_t position = 0; position < table.GetCount(); ++position) {
        const CPdfValue* filter = table.GetValueAt(position);
        if (filter == nullptr || filter->GetType() != PdfValueDictionary)
            continue;
        const CPdfValue* cfm = filter->AsDictionary()->Lookup("CFM");
        if (cfm == nullptr || cfm->GetType() != PdfValueName)
            continue;
        if (CipherOfMethod(*cfm->AsName()) != method)
            continue;
        Tsl::CString name;
        table.GetKeyAt(name, position);
        settings.CryptFilterNames.Add(name);
    }
}

} // namespace

CPdfFileReader::CPdfFileReader(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams, IPdfDocument* document,
                               IPdfWarningCallback* callback)
    : CCommonFileReader(file, parsingParams, document == nullptr ? nullptr : document->GetDocument(), callback)
{
}

CPdfFileReader::~CPdfFileReader()
{
    PdfCrypto::SecureWipe(m_openingPassword.Std());
}

CPdfDocument& CPdfFileReader::GetPdfDocument() const
{
    CPdfDocument* document = GetDocument()->GetPdfDocument();
    if (document == nullptr)
        TSL_INTERNAL_ERROR();
    return *document;
}

void CPdfFileReader::ResetReadState()
{
    ForgetTablesAndItems();
    m_savingParams = Tsl::CreateObject<IPdfSavingParams>(PdfSavingParamsClassName);
    if (m_savingParams.IsNull())
        TSL_INTERNAL_ERROR();
    GetPdfDocument().SetSavingParams(m_savingParams);
    // A save keeps the file as it was stored; the reader switches the
    // cross-reference stream on again when it meets one.
    m_savingParams->SetCompressStreams(false);
    m_savingParams->SetUseObjectStreams(false);
    m_savingParams->SetUseXrefStream(false);
    m_savingParams->SetLinearize(false);
}

void CPdfFileReader::ReadEncryption(const TEncryptReference& reference)
{
    if (!reference.IsSet())
        TSL_INTERNAL_ERROR();
    if (!reference.dictionary.IsNull()) {
        GetPdfDocument().SetEncryptEntry({-1, -1, reference.dictionary, reference.dictionary});
        ReadEncryptionDictionary(reference.dictionary.Get());
        return;
    }
    if (reference.objectNumber < 0 || reference.generation < 0)
        TSL_INTERNAL_ERROR();
    GetPdfDocument().SetEncryptEntry({reference.objectNumber, reference.generation, nullptr, nullptr});
    const Tsl::CPtr<CPdfValue> value = ReadEncryptionObject(reference.objectNumber, reference.generation);
    if (value.IsNull() || value->GetType() != PdfValueDictionary)
        GenerateInvalidFileError();
    // The encryption dictionary is no object of the document: the objects
    // manager never sees its entry.
    RemoveItems(reference.objectNumber, reference.generation);
    GetPdfDocument().SetEncryptEntry(
        {reference.objectNumber, reference.generation, nullptr, Tsl::CPtr<CPdfDictionary>(value->AsDictionary())});
    ReadEncryptionDictionary(value->AsDictionary());
}

Tsl::CPtr<CPdfValue> CPdfFileReader::ReadEncryptionObject(std::int32_t number, std::int32_t generation)
{
    Tsl::CPtr<CPdfValue> value = FindEncryptionObject(number, generation);
    if (value.IsNull())
        GenerateInvalidFileError();
    return value;
}

Tsl::CPtr<CPdfValue> CPdfFileReader::ResolveEncryptionValue(CPdfValue* value, std::int32_t depth)
{
    // Deeper than any handler goes, and the end of a chain of references
    // that leads back to itself.
    if (depth > MaxEncryptionNesting)
        GenerateInvalidFileError();
    switch (value->GetType()) {
    case PdfValueObjRef: {
        const CPdfObjRef& reference = *value->AsObjRef();
        const std::int32_t number = reference.GetObjectNumber(GetDocument());
        if (number < 1)
            return nullptr;
        const Tsl::CPtr<CPdfValue> target = FindEncryptionObject(number, reference.GetGeneration(GetDocument()));
        return target.IsNull() ? nullptr : ResolveEncryptionValue(target.Get(), depth + 1);
    }
    case PdfValueDictionary: {
        const CPdfDictionary& source = *value->AsDictionary();
        Tsl::CPtr<CPdfDictionary> copy;
        GetValueCreator().CreateDictionary(copy);
        Tsl::CString key;
        for (std::int32_t position = 0; position < source.GetCount(); ++position) {
            source.GetKeyAt(key, position);
            const Tsl::CPtr<CPdfValue> resolved = ResolveEncryptionValue(source.GetValueAt(position), depth + 1);
            if (!resolved.IsNull())
                copy->SetAt(key, resolved.Get());
        }
        return Tsl::CPtr<CPdfValue>(copy.Get());
    }
    case PdfValueArray: {
        const CPdfArray& source = *value->AsArray();
        Tsl::CPtr<CPdfArray> copy;
        GetValueCreator().CreateArray(copy);
        for (std::int32_t index = 0; index < source.GetSize(); ++index) {
            const Tsl::CPtr<CPdfValue> resolved = ResolveEncryptionValue(source.GetAt(index), depth + 1);
            if (!resolved.IsNull())
                copy->Add(resolved.Get());
        }
        return Tsl::CPtr<CPdfValue>(copy.Get());
    }
    default:
        return Tsl::CPtr<CPdfValue>(value);
    }
}

Tsl::CPtr<CPdfValue> CPdfFileReader::FindEncryptionObject(std::int32_t number, std::int32_t generation)
{
    for (const CXrefItem& item : CollectReadItems(number)) {
        if (item.number != number || (!item.compressed && item.generation != generation))
            continue;
        if (!item.compressed) {
            TPdfFileObject object;
            if (!ReadFileObject(ToPosition(item.offset), number, object))
                GenerateInvalidFileError();
            return object.value;
        }
        // Inside an object stream: read through the stream, whose data is
        // not encrypted while the key is not known yet.
        const std::int32_t streamNumber = CheckFileInt32(item.offset);
        for (const CXrefItem& stream : CollectReadItems(streamNumber)) {
            if (stream.number != streamNumber || stream.compressed)
                continue;
            std::int32_t inner = -1;
            Tsl::CPtr<CPdfValue> value =
                ReadObjectStreamValue(ToPosition(stream.offset), streamNumber, item.generation, inner);
            if (inner != number)
                GenerateInvalidFileError();
            return value;
        }
        GenerateInvalidFileError();
    }
    return nullptr;
}

Tsl::CPtr<CPdfValue> CPdfFileReader::FindFileIdentifier()
{
    if (GetTablesRead().IsEmpty())
        return FindTrailerBackward("ID", -1);
    // Only the newest trailer: an update that dropped the identifier keys
    // the handler with none.
    return GetTablesRead()[0]->GetTrailerValue("ID");
}

void CPdfFileReader::ReadEncryptionDictionary(const CPdfDictionary* given)
{
    if (given == nullptr)
        TSL_INTERNAL_ERROR();
    // Any entry may be given as a reference, also inside CF and its filters.
    const Tsl::CPtr<CPdfValue> resolved = ResolveEncryptionValue(const_cast<CPdfDictionary*>(given), 0);
    const CPdfDictionary* dictionary = resolved->AsDictionary();
    // Only the standard security handler is known.
    const CPdfValue* filter = dictionary->Lookup("Filter");
    if (filter != nullptr && filter->GetType() == PdfValueName && !filter->AsName()->IsName("Standard"))
        GenerateUnknownEncryptor();

    TPdfEncryptionSettings settings;
    settings.V = CheckFileInt32(RequireKind(*dictionary, "V", PdfValueInt)->AsInt()->GetValue());
    // Written as unsigned 32-bit numbers too: the same bits.
    settings.P = static_cast<std::int32_t>(RequireKind(*dictionary, "P", PdfValueInt)->AsInt()->GetValue());
    settings.R = CheckFileInt32(RequireKind(*dictionary, "R", PdfValueInt)->AsInt()->GetValue());

    // Streams, strings and embedded files each follow their crypt filter;
    // only when all three are the identity is the file not encrypted at all.
    // The handler has one method: the filters that encrypt must share it.
    const TPdfCipherKind streams = ReadCryptFilters(dictionary);
    const TPdfCipherKind strings = ReadStringCryptFilter(dictionary);
    const TPdfCipherKind files = dictionary->Lookup("EFF") == nullptr ? streams : ReadCryptFilter(dictionary, "EFF");
    TPdfCipherKind method = PdfCipherIdentity;
    for (const TPdfCipherKind kind : {streams, strings, files}) {
        if (kind == PdfCipherUnknown || (kind != PdfCipherIdentity && method != PdfCipherIdentity && kind != method))
            GenerateUnknownEncryptor();
        if (kind != PdfCipherIdentity)
            method = kind;
    }
    if (method == PdfCipherIdentity)
        return;
    if (settings.R < FirstRevision || settings.R > LastRevision)
        GenerateUnknownEncryptor();
    settings.Aes = method == PdfCipherAes;
    settings.EncryptStreams = streams != PdfCipherIdentity;
    settings.EncryptStrings = strings != PdfCipherIdentity;
    settings.EncryptEmbeddedFiles = files != PdfCipherIdentity;
    ReadCryptFilterNames(*dictionary, method, settings);

    const CPdfValue* encryptMetadata = dictionary->Lookup("EncryptMetadata");
    if (encryptMetadata != nullptr && encryptMetadata->GetType() == PdfValueBool)
        settings.EncryptMetadata = encryptMetadata->AsBool()->GetValue();
    settings.KeyLength = DefaultKeyLength;
    const bool statedLength = dictionary->Lookup("Length") != nullptr;
    if (statedLength)
        settings.KeyLength =
            CheckFileInt32(RequireKind(*dictionary, "Length", PdfValueInt)->AsInt()->GetValue()) / BitsPerByte;
    // Revision 2 is 40-bit RC4, AES-128 has a 16-byte key and revisions 5
    // and 6 a 32-byte one, whatever Length says; RC4 keys are 40 to 128 bits.
    if (settings.R >= FirstSha2Revision) {
        CheckFileIsValidWithMessage(settings.Aes);
        settings.KeyLength = Aes256KeyLength;
    } else if (settings.R == FirstRevision) {
        settings.KeyLength = DefaultKeyLength;
    } else if (settings.Aes) {
        settings.KeyLength = Aes128KeyLength;
    } else {
        CheckFileIsValidWithMessage(IsRc4FileKeyLength(settings.KeyLength));
    }

    ReadString(*dictionary, "O", settings.O);
    ReadString(*dictionary, "U", settings.U);
    ReadOptionalString(*dictionary, "OE", settings.OE);
    ReadOptionalString(*dictionary, "UE", settings.UE);
    ReadOptionalString(*dictionary, "Perms", settings.Perms);
    CheckPasswordValues(settings);

    AutoTypified::IFileTrailerDict* trailer = GetPdfDocument().GetTrailer();
    if (trailer->GetIDCount() != 0)
        TSL_INTERNAL_ERROR();
    const Tsl::CPtr<CPdfValue> id = FindFileIdentifier();
    if (id.IsNull()) {
        // Keyed with an empty first string; a save writes two empty ones.
        const CByteArray empty;
        trailer->AppendID(empty);
        trailer->AppendID(empty);
    } else {
        if (id->GetType() != PdfValueArray || id->AsArray()->GetSize() == 0 ||
            id->AsArray()->GetAt(0)->GetType() != PdfValueString)
            GenerateInvalidFileError();
        const CStringBytes& first = id->AsArray()->GetAt(0)->AsString()->GetStringBytes();
        settings.FirstIdString.Append(first.GetData(), first.GetSize());
        CByteArray bytes;
        id->AsArray()->GetAt(0)->AsString()->GetBytes(bytes);
        trailer->AppendID(bytes);
    }

    // An RC4 handler of revision 3 or 4 without Length has the 40 bits the
    // format gives by default, or else the 128 bits that writers forgot to
    // state: each password is tried with both.
    Tsl::CArray<std::int32_t> keyLengths;
    keyLengths.Add(settings.KeyLength);
    if (!statedLength && !settings.Aes && settings.R > FirstRevision && settings.R < FirstSha2Revision)
        keyLengths.Add(Aes128KeyLength);
    CPdfDocument& document = GetPdfDocument();
    auto authenticate = [&](const Tsl::CUnicodeString& password) {
        for (const std::int32_t keyLength : keyLengths) {
            settings.KeyLength = keyLength;
            document.SetEncryptionSettings(settings);
            document.Authenticate(password);
            if (document.GetAccessLevel() != PdfAccessNone)
                return;
        }
    };
    authenticate(Tsl::CUnicodeString());
    if (document.GetAccessLevel() == PdfAccessNone && !m_openingPassword.IsEmpty())
        authenticate(m_openingPassword);
    IPdfWarningCallback* callback = GetCallback();
    while (document.GetAccessLevel() == PdfAccessNone) {
        Tsl::CUnicodeString password;
        if (callback == nullptr || callback->RequestPassword(password) == PdfPasswordGiveUp) {
            PdfCrypto::SecureWipe(password.Std());
            Tsl::GenerateCheck(ERR_QUILLON_PASSWORD_NOT_FOUND);
        }
        authenticate(password);
        if (document.GetAccessLevel() != PdfAccessNone) {
            PdfCrypto::SecureWipe(m_openingPassword.Std());
            m_openingPassword = password;
        }
        PdfCrypto::SecureWipe(password.Std());
    }
}

void CPdfFileReader::ReadTrailerInfo(bool afterRepair)
{
    CPdfDocument& document = GetPdfDocument();
    // The encryption dictionary is no object of the document, yet its number
    // is not free: an object made later, which an incremental update would
    // write under that number, must not take it.
    CPdfObjectsManager& objects = document.GetObjectsManager();
    if (document.GetEncryptEntry().number > objects.GetMaxObjectNumber())
        objects.SetFirstFreeNumber(document.GetEncryptEntry().number);
    AutoTypified::IFileTrailerDict* trailer = document.GetTrailer();
    // The file's encryption dictionary reads through the trailer as the file
    // holds it, its strings as stored. The trailer holds a copy: the writers
    // write the handler from the document's settings, so nothing done to the
    // copy reaches a save, nor the dictionary an update names.
    if (const CPdfDictionary* encryption = document.GetEncryptEntry().asRead.Get()) {
        Tsl::CPtr<CPdfValue> copy;
        document.GetValueCreator().CloneValue(copy, encryption);
        Tsl::CheckedCast<AutoTypified::CTypifiedItem>(trailer)->SetValue(EncryptKey, copy.Get());
    }
    m_catalog = FindCatalog(afterRepair);
    AutoTypified::CTypifiedObjectsFactory* factory = document.GetTypifiedFactory();
    trailer->SetRoot(factory->CreateTypifiedFromObject<AutoTypified::CCatalogDictImpl>(m_catalog.Get()).Get());

    // An identifier whose elements are not all strings is not copied: it
    // keys nothing once the security handler is read.
    const CPdfArray* id = GetTrailerId();
    bool strings = id != nullptr;
    for (std::int32_t i = 0; strings && i < id->GetSize(); ++i)
        strings = id->GetAt(i)->GetType() == PdfValueString;
    if (strings) {
        trailer->ClearID();
        for (std::int32_t i = 0; i < id->GetSize(); ++i) {
            CByteArray bytes;
            id->GetAt(i)->AsString()->GetBytes(bytes);
            trailer->AppendID(bytes);
        }
    }

    const CPdfValue* info = GetTrailerInfo();
    if (info != nullptr && info->GetType() == PdfValueDictionary) {
        // Kept direct, as the file holds it: the trailer holds a copy of its
        // own.
        Tsl::CPtr<CPdfValue> copy;
        document.GetValueCreator().CloneValue(copy, info);
        Tsl::CheckedCast<AutoTypified::CTypifiedItem>(trailer)->SetValue(InfoKey, copy.Get());
    } else if (info != nullptr) {
        Tsl::CPtr<CPdfObject> object;
        info->AsObjRef()->GetObject(object, &document);
        // The information dictionary is the file's metadata only: one that
        // does not load is left out, not the whole file.
        if (!object.IsNull())
            PassingOverDamage([&] {
                trailer->SetInfo(
                    factory->CreateTypifiedFromObject<AutoTypified::CDocumentInformationDictImpl>(object.Get()).Get());
            });
    }
}

void CPdfFileReader::CheckCatalog()
{
    CPdfDocument& document = GetPdfDocument();
    // The catalog's Pages must name a dictionary object that lies in the file.
    const Tsl::CPtr<CPdfValue> value = m_catalog.IsNull() ? nullptr : m_catalog->GetValue();
    const CPdfValue* pages =
        value.IsNull() || value->GetType() != PdfValueDictionary ? nullptr : value->AsDictionary()->Lookup("Pages");
    if (pages == nullptr || pages->GetType() != PdfValueObjRef)
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    Tsl::CPtr<CPdfObject> root;
    pages->AsObjRef()->GetObject(root, &document);
    if (root.IsNull() || root->IsFake())
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    const Tsl::CPtr<CPdfValue> rootValue = root->GetValue();
    if (rootValue.IsNull() || rootValue->GetType() != PdfValueDictionary)
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
}

void CPdfFileReader::CheckDocument()
{
    CheckCatalog();
    CCommonFileReader::CheckDocument();
}

} // namespace Quillon
