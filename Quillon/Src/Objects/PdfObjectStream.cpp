#include "Objects/PdfObjectStream.h"

#include "Quillon/ContentItems.h"

#include <atomic>

#include "Objects/DocumentImpl.h"
#include "Streams/CommonStreams.h"
#include "Streams/CryptEncoder.h"
#include "Streams/PdfCompositeFilter.h"
#include "Security/PdfEncryptor.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectsDepository.h"
#include "Quillon/Encryption.h"
#include "Base/QuillonMessages.h"
#include "Streams/TempFilePlaceController.h"
#include "Tsl/Archive.h"

#include <algorithm>
#include <memory>

namespace Quillon {
namespace {

constexpr char FilterKey[] = "Filter";
constexpr char DecodeParmsKey[] = "DecodeParms";
constexpr char ExternalFileKey[] = "F";
constexpr char ExternalFilterKey[] = "FFilter";
constexpr char ExternalDecodeParmsKey[] = "FDecodeParms";
constexpr char LengthKey[] = "Length";
constexpr char TypeKey[] = "Type";
constexpr char MetadataType[] = "Metadata";
constexpr char EmbeddedFileType[] = "EmbeddedFile";
constexpr char CryptFilterNameKey[] = "Name";
// Crypt filters, and with them CF, came with V 4 of the security handler.
constexpr std::int32_t FirstCryptFilterVersion = 4;

// Bytes moved at a time when data is copied between windows.
constexpr int CopyChunkSize = CPdfCompositeFilter::CopyChunkSize;

bool IsValidLevel(std::int32_t level) noexcept
{
    return level >= PdfStreamDecoded && level <= PdfStreamStored;
}

CDocument& DocumentOf(CPdfObjectImpl& owner)
{
    CDocument* document = owner.GetDocument();
    TSL_CHECK_INTERNAL(document != nullptr);
    return *document;
}

// The stream dictionary, or null when the object's value is something else
// (an integer standing for the length is one).
CPdfDictionary* DictionaryOf(CPdfObjectImpl& owner)
{
    const Tsl::CPtr<CPdfValue> value = owner.GetValue();
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

Tsl::CPtr<CPdfValue> ResolvedEntry(CPdfDictionary& dictionary, const char* key, CDocument& document)
{
    Tsl::CPtr<CPdfValue> resolved;
    if (CPdfValue* value = dictionary.Lookup(key))
        value->Resolve(resolved, &document);
    return resolved;
}

// Whether the dictionary's Type, references followed, is the name.
bool HasType(CPdfDictionary* dictionary, CDocument& document, const char* typeName)
{
    if (!dictionary)
        return false;
    const Tsl::CPtr<CPdfValue> type = ResolvedEntry(*dictionary, TypeKey, document);
    return type && type->GetType() == PdfValueName && type->AsName()->IsName(typeName);
}

// The parameters of the first Crypt entry of the filters, and whether there
// is one.
bool FindCryptEntry(CPdfDictionary* dictionary, CDocument& document, Tsl::CPtr<CPdfDictionary>& params)
{
    if (!dictionary)
        return false;
    const Tsl::CPtr<CPdfValue> filter = ResolvedEntry(*dictionary, FilterKey, document);
    const Tsl::CPtr<CPdfValue> parms = ResolvedEntry(*dictionary, DecodeParmsKey, document);
    auto isCrypt = [&](CPdfValue* value) {
        Tsl::CPtr<CPdfValue> name;
        if (value)
            value->Resolve(name, &document);
        return name && name->GetType() == PdfValueName && name->AsName()->IsName("Crypt");
    };
    auto dictionaryOf = [&](CPdfValue* value) {
        Tsl::CPtr<CPdfValue> resolved;
        if (value)
            value->Resolve(resolved, &document);
        params = resolved && resolved->GetType() == PdfValueDictionary ? resolved->AsDictionary() : nullptr;
    };
    if (!filter)
        return false;
    if (filter->GetType() == PdfValueName) {
        if (!isCrypt(filter.Get()))
            return false;
        dictionaryOf(parms && parms->GetType() == PdfValueArray && parms->AsArray()->GetSize() > 0
                         ? parms->AsArray()->GetAt(0)
                         : parms.Get());
        return true;
    }
    if (filter->GetType() != PdfValueArray)
        return false;
    CPdfArray& filters = *filter->AsArray();
    for (std::int32_t i = 0; i < filters.GetSize(); ++i) {
        if (!isCrypt(filters.GetAt(i)))
            continue;
        if (parms && parms->GetType() == PdfValueArray)
            dictionaryOf(i < parms->AsArray()->GetSize() ? parms->AsArray()->GetAt(i) : nullptr);
        else
            dictionaryOf(parms.Get());
        return true;
    }
    return false;
}

// A crypt filter that a Crypt entry names must be one of the handler's own
// method, which the file key serves; handlers without crypt filters have no
// other.
void CheckNamedCryptFilter(const TPdfEncryptionSettings* settings, CPdfDictionary& params, CDocument& document)
{
    if (!settings || settings->V < FirstCryptFilterVersion)
        return;
    const Tsl::CPtr<CPdfValue> name = ResolvedEntry(params, CryptFilterNameKey, document);
    const Tsl::CArray<Tsl::CString>& names = settings->CryptFilterNames;
    if (std::find(names.begin(), names.end(), name->AsName()->GetName()) == names.end())
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}

// Whether the document's security handler applies to the stream: not to a
// metadata stream of a document that leaves metadata in the clear, whatever
// its filters say. A Crypt entry among the filters names the stream's own
// crypt filter; without one, embedded files follow the handler's filter for
// them and other streams its filter for streams.
bool IsEncryptedByDocument(CPdfObjectImpl& owner)
{
    CDocument& document = DocumentOf(owner);
    if (!document.GetObjectEncryptor())
        return false;
    CPdfDictionary* dictionary = DictionaryOf(owner);
    const TPdfEncryptionSettings* settings = document.GetEncryptionSettings();
    if (settings && !settings->EncryptMetadata && HasType(dictionary, document, MetadataType))
        return false;
    Tsl::CPtr<CPdfDictionary> cryptParams;
    if (FindCryptEntry(dictionary, document, cryptParams)) {
        if (IsIdentityCryptFilter(cryptParams.Get(), &document))
            return false;
        CheckNamedCryptFilter(settings, *cryptParams, document);
        return true;
    }
    if (!settings)
        return true;
    if (HasType(dictionary, document, EmbeddedFileType))
        return settings->EncryptEmbeddedFiles;
    return settings->EncryptStreams;
}

void CopyWindow(CPartOfFile& source, CPartOfFile& target)
{
    std::unique_ptr<BYTE[]> buffer(new BYTE[CopyChunkSize]);
    source.SetPosition(0);
    for (int got; (got = source.Read(buffer.get(), CopyChunkSize)) > 0;)
        target.Write(buffer.get(), got);
}

// The /Length of the dictionary, references followed; -1 when there is none
// or it cannot be had (a damaged file, or a length that needs the very object
// being read).
std::int64_t LengthFromDictionary(CPdfObjectImpl& owner)
{
    CPdfDictionary* dictionary = DictionaryOf(owner);
    if (!dictionary)
        return -1;
    try {
        const Tsl::CPtr<CPdfValue> length = ResolvedEntry(*dictionary, LengthKey, DocumentOf(owner));
        if (length && length->GetType() == PdfValueInt && length->AsInt()->GetValue() >= 0)
            return length->AsInt()->GetValue();
    } catch (Tsl::CCheckException* exception) {
        exception->Delete();
    }
    return -1;
}

// A fresh unplaced window in the document's temporary file.
Tsl::CPtrOwner<CPartOfFile> NewTemporaryPart(CDocument& document)
{
    IFilePlaceControler* controler = document.GetPlaceControler();
    TSL_CHECK_INTERNAL(controler != nullptr);
    return Tsl::CPtrOwner<CPartOfFile>(new CPartOfFile(controler, -1, 0));
}

// A level change that gives no data: the target window stays empty.
bool IsEmptyData(const CPartOfFile& part)
{
    return !part.IsPlaced() || part.GetLength() == 0;
}

// Once the data is decoded no filter and none of its parameters apply to it
// any more; left in place they would be taken up again by a later encoding.
void RemoveFilterEntries(CPdfObjectImpl& owner)
{
    CPdfDictionary* dictionary = DictionaryOf(owner);
    if (!dictionary)
        return;
    dictionary->RemoveKey(FilterKey);
    dictionary->RemoveKey(DecodeParmsKey);
    // Without /F these describe the stream's own data, as /Filter does.
    if (!dictionary->HasKey(ExternalFileKey)) {
        dictionary->RemoveKey(ExternalFilterKey);
        dictionary->RemoveKey(ExternalDecodeParmsKey);
    }
}

void CheckKnownLength(const CPartOfFile& part)
{
    // Data of a stream whose length was never learned: no usable /Length.
    if (part.GetLength() == UnknownLength)
        GenerateInvalidFileError();
}

} // namespace

// ---- CPdfObjectStreamBody

CPdfObjectStreamBody::CPdfObjectStreamBody(Tsl::CPtrOwner<CPartOfFile> part, std::int32_t level)
    : m_part(std::move(part)), m_level(level)
{
    TSL_CHECK_INTERNAL(!m_part.IsNull() && IsValidLevel(level));
}

CPdfObjectStreamBody::~CPdfObjectStreamBody()
{
    if (m_part)
        m_part->FreePlace();
}

CPartOfFile& CPdfObjectStreamBody::GetPart() const
{
    return *m_part;
}

std::int32_t CPdfObjectStreamBody::ReadAt(std::int64_t offset, void* buffer, std::int32_t count)
{
    TSL_CHECK_INTERNAL(offset >= 0);
    CPartOfFile& part = GetPart();
    if (count <= 0 || IsEmptyData(part))
        return 0;
    CheckKnownLength(part);
    const std::int64_t position = part.GetPosition();
    part.SetPosition(offset);
    const std::int32_t got = part.Read(buffer, count);
    part.SetPosition(position);
    return got;
}

void CPdfObjectStreamBody::Write(const void* buffer, std::int32_t count)
{
    GetPart().Write(buffer, count);
}

void CPdfObjectStreamBody::SetPosition(std::int64_t position)
{
    GetPart().SetPosition(position);
}

std::int64_t CPdfObjectStreamBody::GetPosition() const
{
    return GetPart().GetPosition();
}

std::int64_t CPdfObjectStreamBody::GetLength() const
{
    return m_part ? m_part->GetLength() : 0;
}

void CPdfObjectStreamBody::SetLength(std::int64_t length)
{
    GetPart().SetLength(length);
}

std::int32_t CPdfObjectStreamBody::GetLevel() const
{
    return m_level;
}

void CPdfObjectStreamBody::SetLevel(std::int32_t level)
{
    TSL_CHECK_INTERNAL(IsValidLevel(level));
    m_level = level;
}

Tsl::CPtr<CPdfCompositeFilter> CPdfObjectStreamBody::BuildLevelChain(CPdfObjectImpl& owner, std::int32_t target)
{
    TSL_CHECK_INTERNAL(IsValidLevel(target));
    CPartOfFile& part = GetPart();
    TSL_CHECK_INTERNAL(!IsEmptyData(part));
    CheckKnownLength(part);
    CDocument& document = DocumentOf(owner);
    part.SetPosition(0);

    IPdfEncryptor* encryptor = nullptr;
    std::int32_t level = m_level;
    if ((level == PdfStreamStored || target == PdfStreamStored) && IsEncryptedByDocument(owner)) {
        encryptor = document.GetObjectEncryptor();
        encryptor->SetObject(owner.GetObjectNumber(), owner.GetGeneration());
    }
    // Decryption is offered to the chain only where the data is encrypted,
    // so that a Crypt entry of /Filter never decrypts twice.
    Tsl::CPtr<CPdfCompositeFilter> chain(
        new CPdfCompositeFilter(&document, part, target < level && level == PdfStreamStored ? encryptor : nullptr));

    if (target < level) {
        if (level == PdfStreamStored) {
            chain->AddDecryption();
            level = PdfStreamEncoded;
        }
        CPdfDictionary* dictionary = DictionaryOf(owner);
        const Tsl::CPtr<CPdfValue> filter =
            dictionary ? ResolvedEntry(*dictionary, FilterKey, document) : Tsl::CPtr<CPdfValue>();
        if (target < PdfStreamEncoded && filter) {
            const Tsl::CPtr<CPdfValue> parms = ResolvedEntry(*dictionary, DecodeParmsKey, document);
            if (filter->GetType() == PdfValueArray) {
                chain->AddFilters(filter->AsArray(), parms.Get());
            } else if (filter->GetType() == PdfValueName) {
                // A lone filter with its parameters in an array of one.
                Tsl::CPtr<CPdfValue> params = parms;
                if (parms && parms->GetType() == PdfValueArray && parms->AsArray()->GetSize() > 0)
                    parms->AsArray()->GetAt(0)->Resolve(params, &document);
                CPdfDictionary* dictionaryParams =
                    params && params->GetType() == PdfValueDictionary ? params->AsDictionary() : nullptr;
                const Tsl::CString name = filter->AsName()->GetName();
                if (name.IsEmpty())
                    Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILTER_NAME, Tsl::CUnicodeString());
                chain->AddFilter(name, dictionaryParams);
            } else {
                Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILTER_NAME, Tsl::CUnicodeString());
            }
        }
    } else if (target > level && target == PdfStreamStored && encryptor) {
        // Level 0 data stands for level 1 data: no filter is applied.
        encryptor->SetObject(owner.GetObjectNumber(), owner.GetGeneration());
        chain->AddCreator(Tsl::MakeObject<CCryptEncoderCreator>(encryptor).Get());
    }
    return chain;
}

Tsl::CPtrOwner<CPartOfFile> CPdfObjectStreamBody::ConvertedPart(CPdfObjectImpl& owner, std::int32_t target)
{
    Tsl::CPtrOwner<CPartOfFile> converted = NewTemporaryPart(DocumentOf(owner));
    try {
        if (!IsEmptyData(GetPart()))
            BuildLevelChain(owner, target)->CopyToPart(*converted);
    } catch (...) {
        converted->FreePlace();
        throw;
    }
    converted->SetPosition(0);
    return converted;
}

void CPdfObjectStreamBody::ReplacePart(Tsl::CPtrOwner<CPartOfFile> part, std::int32_t level)
{
    TSL_CHECK_INTERNAL(!part.IsNull() && IsValidLevel(level));
    if (m_part)
        m_part->FreePlace();
    m_part = std::move(part);
    m_level = level;
}

void CPdfObjectStreamBody::ChangeLevel(CPdfObjectImpl& owner, std::int32_t target)
{
    TSL_CHECK_INTERNAL(IsValidLevel(target));
    if (target == m_level)
        return;
    ReplacePart(ConvertedPart(owner, target), target);
    if (target == PdfStreamDecoded)
        RemoveFilterEntries(owner);
}

// ---- CPdfObjectStream

CPdfObjectStream::CPdfObjectStream(CPdfObjectImpl* owner, Tsl::CBaseFile* file, std::int64_t offset,
                                   std::int64_t length, std::int32_t level)
    : m_owner(owner), m_writePosition(0)
{
    TSL_CHECK_INTERNAL(owner != nullptr && file != nullptr && IsValidLevel(level));
    CDocument& document = DocumentOf(*owner);
    if (length == UnknownLength) {
        const std::int64_t fromDictionary = LengthFromDictionary(*owner);
        if (fromDictionary >= 0)
            length = fromDictionary;
    }
    TSL_CHECK_INTERNAL(length >= 0);
    IFilePlaceControler* controler = document.GetPlaceControler();
    // Asked of the data of a file the document reads, the controller makes
    // no temporary file of its own.
    const auto* temporary = dynamic_cast<const CTempFilePlaceControlerImpl*>(controler);
    const bool inTemporaryFile =
        controler && (temporary ? temporary->IsOwnFile(file) : file == controler->GetFile());
    Tsl::CPtrOwner<CPartOfFile> part(inTemporaryFile
                                         ? new CPartOfFile(controler, offset, length)
                                         : new CPartOfFile(file, offset, length));
    m_body = Tsl::CPtr<CPdfObjectStreamBody>(new CPdfObjectStreamBody(std::move(part), level));
}

CPdfObjectStream::CPdfObjectStream(CPdfObjectImpl* owner, CPdfObjectStream& source)
    : m_owner(owner), m_body(source.m_body), m_writePosition(0)
{
    TSL_CHECK_INTERNAL(owner != nullptr);
    if (!m_body)
        return;
    m_body->AddUse();
    CPdfObjectImpl* sourceOwner = source.m_owner;
    if (sourceOwner && m_body->GetLevel() == PdfStreamStored && DocumentOf(*sourceOwner).GetObjectEncryptor()) {
        // Under the source object's key: decrypted once for both.
        try {
            m_body->ChangeLevel(*sourceOwner, PdfStreamEncoded);
        } catch (Tsl::CCheckException* exception) {
            Tsl::CExceptionHolder holder(exception);
            WarnWhileMade(DocumentOf(*sourceOwner), exception->GetError());
        }
    }
    // Data as read lies in the source document's file, which its host may
    // close and free with that document: a copy for another document takes
    // the bytes into its own temporary file. (Data in a temporary file stays
    // shared: its place controller, and with it the file, is held counted.)
    if (!m_body->IsInTemporaryFile() && (!sourceOwner || &DocumentOf(*sourceOwner) != &DocumentOf(*owner))) {
        try {
            MakeWritable();
        } catch (Tsl::CCheckException* exception) {
            // Data that cannot be read (a length never learned) is never
            // read from the file either: sharing it is harmless.
            Tsl::CExceptionHolder holder(exception);
            WarnWhileMade(DocumentOf(sourceOwner ? *sourceOwner : *owner), exception->GetError());
        }
    }
}

void CPdfObjectStream::WarnWhileMade(CDocument& document, const Tsl::CError& error)
{
    try {
        document.Warning(MSG_QUILLON_UNREADABLE_STREAM, error);
    } catch (...) {
        // The host takes the damage for an error, which ends the copy: the
        // data's use is given back, as the destructor would.
        m_body->DropUse();
        m_body = nullptr;
        throw;
    }
}

CPdfObjectStream::~CPdfObjectStream()
{
    if (m_body)
        m_body->DropUse();
}

void CPdfObjectStream::DetachBodyPart() noexcept
{
    if (m_body)
        m_body->DropUse();
    m_body = nullptr;
}

CPdfObjectStreamBody& CPdfObjectStream::Body() const
{
    return *m_body;
}

CPdfObjectImpl& CPdfObjectStream::Owner() const
{
    TSL_CHECK_INTERNAL(m_owner != nullptr);
    return *m_owner;
}

void CPdfObjectStream::MakeWritable()
{
    CPdfObjectStreamBody& body = Body();
    if (body.GetUseCount() <= 1 && body.IsInTemporaryFile())
        return;
    CPartOfFile& source = body.GetPart();
    Tsl::CPtrOwner<CPartOfFile> copy = NewTemporaryPart(DocumentOf(Owner()));
    try {
        // A source file shorter than its stream claims gives what it holds.
        if (!IsEmptyData(source)) {
            CheckKnownLength(source);
            CopyWindow(source, *copy);
        }
    } catch (...) {
        copy->FreePlace();
        throw;
    }
    copy->SetPosition(0);
    Tsl::CPtr<CPdfObjectStreamBody> own(new CPdfObjectStreamBody(std::move(copy), body.GetLevel()));
    body.DropUse();
    m_body = std::move(own);
}

std::int32_t CPdfObjectStream::Read(std::int64_t offset, void* buffer, std::int32_t count)
{
    return Body().ReadAt(offset, buffer, count);
}

void CPdfObjectStream::Write(const void* buffer, std::int32_t count)
{
    Body();
    MakeWritable();
    CPdfObjectStreamBody& body = Body();
    const std::int64_t position = body.GetPosition();
    body.SetPosition(m_writePosition);
    body.Write(buffer, count);
    m_writePosition = body.GetPosition();
    body.SetPosition(position);
}

std::int64_t CPdfObjectStream::GetLength()
{
    return Body().GetLength();
}

void CPdfObjectStream::SetLength(std::int64_t length)
{
    Body();
    MakeWritable();
    Body().SetLength(length);
}

std::int32_t CPdfObjectStream::GetLevel() const
{
    return Body().GetLevel();
}

void CPdfObjectStream::ChangeLevel(std::int32_t level)
{
    TSL_CHECK_INTERNAL(IsValidLevel(level));
    if (Body().GetLevel() == level)
        return;
    CPdfObjectStreamBody& body = Body();
    if (body.GetUseCount() <= 1) {
        body.ChangeLevel(Owner(), level);
        return;
    }
    // Shared data stays as it is for the others: the converted data becomes
    // this stream's own.
    Tsl::CPtr<CPdfObjectStreamBody> own(new CPdfObjectStreamBody(body.ConvertedPart(Owner(), level), level));
    body.DropUse();
    m_body = std::move(own);
    if (level == PdfStreamDecoded)
        RemoveFilterEntries(Owner());
}

bool CPdfObjectStream::ConvertToLevel(std::int32_t level)
{
    try {
        ChangeLevel(level);
        return true;
    } catch (Tsl::CCheckException* exception) {
        Tsl::CExceptionHolder holder(exception);
        DocumentOf(Owner()).Warning(MSG_QUILLON_UNREADABLE_STREAM, exception->GetError());
        return false;
    }
}

void CPdfObjectStream::AppendToFile(std::int32_t level, Tsl::CBaseFile* file)
{
    TSL_CHECK_INTERNAL(file != nullptr && IsValidLevel(level));
    CPdfObjectStreamBody& body = Body();
    CPartOfFile target(file, file->GetLength(), 0);
    if (!IsEmptyData(body.GetPart()))
        body.BuildLevelChain(Owner(), level)->CopyToPart(target);
    m_writePosition = body.GetPosition();
}

namespace {
std::atomic<TContentStreamParse> g_contentStreamParse{nullptr};
std::atomic<TContentStreamWrite> g_contentStreamWrite{nullptr};
// Decoded content streams longer than this are damage, not content.
constexpr std::int64_t MaxContentStreamLength = std::int64_t{256} * 1024 * 1024;
} // namespace

void SetContentStreamParser(TContentStreamParse parse) noexcept
{
    g_contentStreamParse.store(parse, std::memory_order_release);
}

void SetContentStreamWriter(TContentStreamWrite write) noexcept
{
    g_contentStreamWrite.store(write, std::memory_order_release);
}

void CPdfObjectStream::ParseContent(Tsl::CPtr<IContent>& content)
{
    const TContentStreamParse parse = g_contentStreamParse.load(std::memory_order_acquire);
    if (!parse)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    content = Tsl::CreateObject<IContent>(ContentClassName);
    if (!m_body || IsEmptyData(Body().GetPart()))
        return;
    // The stream is decoded into memory and stays as it is: a parse changes
    // nothing of the document, and one that fails leaves the object as it was.
    CDocument& document = DocumentOf(Owner());
    CByteArray data;
    try {
        ReadDecodedData(data, MaxContentStreamLength);
    } catch (Tsl::CCheckException* error) {
        // Data that does not decode gives an empty content and a warning.
        Tsl::CExceptionHolder holder(error);
        document.Warning(MSG_QUILLON_DAMAGED_CONTENT_STREAM, ERR_QUILLON_INVALID_FILE);
        return;
    }
    Image::CReadImageStreamPtr stream(new CHeldBytesReadStream(data.GetData(), data.GetSize(), u"ContentStream"));
    parse(document, *stream, *content);
}

void CPdfObjectStream::StoreContent(IContent* content)
{
    const TContentStreamWrite write = g_contentStreamWrite.load(std::memory_order_acquire);
    if (!write)
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    TSL_CHECK_INTERNAL(content != nullptr);
    // The whole text is made before the stream changes.
    CByteArray text;
    write(DocumentOf(Owner()), *content, text);
    ReplaceDecodedData(text);
}

void CPdfObjectStream::ReplaceDecodedData(const CByteArray& data)
{
    Tsl::CPtrOwner<CPartOfFile> part = NewTemporaryPart(DocumentOf(Owner()));
    try {
        constexpr std::size_t Chunk = 1 << 20;
        for (std::size_t done = 0; done < data.GetSize(); done += Chunk) {
            const std::size_t count = std::min(Chunk, data.GetSize() - done);
            part->Write(data.GetData() + done, static_cast<int>(count));
        }
    } catch (...) {
        part->FreePlace();
        throw;
    }
    part->SetPosition(0);
    if (m_body && m_body->GetUseCount() <= 1 && m_body->IsInTemporaryFile()) {
        m_body->ReplacePart(std::move(part), PdfStreamDecoded);
    } else {
        // Data shared with another copy, or as read, stays for the others.
        if (m_body)
            m_body->DropUse();
        m_body = Tsl::CPtr<CPdfObjectStreamBody>(new CPdfObjectStreamBody(std::move(part), PdfStreamDecoded));
    }
    m_writePosition = 0;
    RemoveFilterEntries(Owner());
}

void CPdfObjectStream::DecodeIfExternal()
{
    const Tsl::CPtr<CPdfValue> value = Owner().GetValue();
    TSL_CHECK_INTERNAL(!value.IsNull());
    if (value->GetType() != PdfValueDictionary)
        return;
    CPdfDictionary& dictionary = *value->AsDictionary();
    if (dictionary.HasKey(ExternalFileKey) || dictionary.HasKey(ExternalFilterKey) ||
        dictionary.HasKey(ExternalDecodeParmsKey))
        ConvertToLevel(PdfStreamDecoded);
}

std::int64_t CPdfObjectStream::GetDataOffset() const
{
    return Body().GetPart().GetStart();
}

Image::CReadImageStreamPtr CPdfObjectStream::OpenDataStream()
{
    CPartOfFile& part = Body().GetPart();
    if (IsEmptyData(part))
        return nullptr;
    CheckKnownLength(part);
    return Image::CReadImageStreamPtr(new CSafeFileReadStream(*part.GetFile(), part.GetStart(), part.GetLength()));
}

Image::CReadImageStreamPtr CPdfObjectStream::GetDecodedData()
{
    if (!ConvertToLevel(PdfStreamDecoded))
        return nullptr;
    return OpenDataStream();
}

void CPdfObjectStream::ReadDecodedData(CByteArray& data, std::int64_t limit)
{
    data.RemoveAll();
    CPdfObjectStreamBody& body = Body();
    if (IsEmptyData(body.GetPart()))
        return;
    body.BuildLevelChain(Owner(), PdfStreamDecoded)->ReadToMemory(data, limit);
}

void CPdfObjectStream::Serialize(Tsl::CArchive& archive)
{
    if (archive.IsStoring()) {
        // The stored copy is one more user of the data until it is read back,
        // so that no other user changes it meanwhile.
        CDocument& document = DocumentOf(Owner());
        archive << document.GetDepository().KeepStreamData(m_body.GetChecked()) << m_writePosition;
        m_body->AddUse();
        return;
    }
    std::uint64_t handle = 0;
    archive >> handle;
    Tsl::CPtr<Tsl::IObject> data = CPdfObjectsDepository::TakeStreamData(handle);
    auto* body = dynamic_cast<CPdfObjectStreamBody*>(data.Get());
    if (!body)
        archive.GenerateArchiveError();
    archive >> m_writePosition;
    m_body = body;
}

} // namespace Quillon
