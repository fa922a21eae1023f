#include "PdfCompositeFilter.h"

#include "CommonStreams.h"
#include "CryptDecoder.h"
#include "Objects/DocumentImpl.h"
#include "Image/ImageErrors.h"
#include "Streams/PartOfFile.h"
#include "Base/QuillonMessages.h"
#include "Tsl/Registry.h"
#include "Typified.Enumerations.h"
#include "Typified.KeyNames.h"
#include "Typified.LZWFlateDecodeParamDictImpl.h"
#include "Typified/TypifiedObjectsFactory.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace Quillon {
namespace {

using namespace AutoTypified;

constexpr char NameKey[] = "Name";
constexpr char IdentityCryptFilterName[] = "Identity";

const CStringToEnumFastConverter<TStreamFilter>& FilterNames()
{
    return CStringToEnumFastConverter<TStreamFilter>::GetInstance(StreamFilterTable);
}

TStreamFilter FilterOf(const Tsl::CString& name)
{
    // A name with a zero byte inside is none of the table's.
    if (std::strlen(name.c_str()) != name.GetLength())
        return StreamFilter_NotInTable;
    return FilterNames().StringToEnum(name);
}

// The integer under the key, references resolved, or the default.
std::int64_t IntegerOf(CPdfDictionary& params, const Tsl::CString& key, std::int64_t defaultValue, CDocument* document)
{
    CPdfValue* value = params.Lookup(key);
    if (!value)
        return defaultValue;
    CPdfInt* number =
        document ? value->GetResolvedInt(document) : (value->GetType() == PdfValueInt ? value->AsInt() : nullptr);
    return number ? number->GetValue() : defaultValue;
}

// The value itself, or what a reference leads to (references are followed
// only with a document).
Tsl::CPtr<CPdfValue> Resolved(CPdfValue* value, CDocument* document)
{
    Tsl::CPtr<CPdfValue> resolved;
    if (value && document)
        value->Resolve(resolved, document);
    else if (value && value->GetType() != PdfValueObjRef)
        resolved = value;
    return resolved;
}

CPdfDictionary* AsDictionaryOrNull(CPdfValue* value)
{
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

// Where a copy sends the bytes it reads.
class CPartSink {
public:
    explicit CPartSink(CPartOfFile& part) : m_part(part), m_origin(part.GetPosition()) {}
    void Write(const BYTE* bytes, int count) { m_part.Write(bytes, count); }
    // Back to nothing copied.
    void Clear()
    {
        m_part.SetPosition(m_origin);
        m_part.SetLength(m_origin);
    }

private:
    CPartOfFile& m_part;
    std::int64_t m_origin;
};

class CMemorySink {
public:
    CMemorySink(CByteArray& bytes, std::int64_t limit) : m_bytes(bytes), m_limit(limit) { m_bytes.RemoveAll(); }
    void Write(const BYTE* bytes, int count)
    {
        CheckFileIsValidWithMessage(static_cast<std::int64_t>(m_bytes.GetSize()) + count <= m_limit);
        m_bytes.Append(bytes, static_cast<std::size_t>(count));
    }
    void Clear() { m_bytes.SetSize(0); }

private:
    CByteArray& m_bytes;
    std::int64_t m_limit;
};

} // namespace

bool IsZipCodecError(const Tsl::CCheckException* exception)
{
    TSL_CHECK_INTERNAL(exception != nullptr);
    return std::strcmp(exception->GetError().GetId(), Image::ERR_IMAGE_ZIP_CODEC_ERROR.GetId()) == 0;
}

namespace {

// The document's typed decode-parameter dictionary over the parameters.
Tsl::CPtr<CLZWFlateDecodeParamDictImpl> TypedDecodeParams(CPdfDictionary& params, CDocument& document)
{
    return document.GetTypifiedFactory()->CreateTypifiedFromDictionary<CLZWFlateDecodeParamDictImpl>(
        Tsl::CPtr<CPdfDictionary>(&params));
}

} // namespace

TCodecDecodeParams ReadCodecDecodeParams(CPdfDictionary& params, CDocument* document)
{
    if (document)
        return CCodecDecoderCreator::ReadDecodeValues(*TypedDecodeParams(params, *document));
    TCodecDecodeParams values;
    TPredictorParams& predictor = values.predictor;
    predictor.predictor = IntegerOf(params, Key_Predictor, predictor.predictor, document);
    predictor.colors = IntegerOf(params, Key_Colors, predictor.colors, document);
    predictor.bitsPerComponent = IntegerOf(params, Key_BitsPerComponent, predictor.bitsPerComponent, document);
    predictor.columns = IntegerOf(params, Key_Columns, predictor.columns, document);
    values.earlyChange = IntegerOf(params, Key_EarlyChange, values.earlyChange, document);
    return values;
}

bool IsIdentityCryptFilter(CPdfDictionary* params, CDocument* document)
{
    if (!params)
        return true;
    Tsl::CPtr<CPdfValue> name = Resolved(params->Lookup(NameKey), document);
    if (!name || name->GetType() != PdfValueName)
        return true;
    return name->AsName()->IsName(IdentityCryptFilterName);
}

CPdfCompositeFilter::CPdfCompositeFilter(CDocument* document, CPartOfFile& part, IPdfEncryptor* encryptor)
    : CPdfCompositeFilter(document, new CPartOfFileReadStream(part), encryptor)
{
}

CPdfCompositeFilter::CPdfCompositeFilter(CDocument* document, IPdfObjectStream& data, IPdfEncryptor* encryptor)
    : CPdfCompositeFilter(document, new CPdfStreamReadStream(data), encryptor)
{
}

CPdfCompositeFilter::CPdfCompositeFilter(CDocument* document, Image::CReadImageStream* base, IPdfEncryptor* encryptor)
    : m_document(document), m_current(base), m_encryptor(encryptor)
{
    TSL_CHECK_INTERNAL(base != nullptr);
}

CPdfCompositeFilter::~CPdfCompositeFilter()
{
    // The creators go first, the last one first; then the stages.
    while (!m_creators.IsEmpty())
        m_creators.RemoveLast();
    m_current = nullptr;
}

void CPdfCompositeFilter::AddStage(IReadImageStreamCreator& creator)
{
    m_current = creator.CreateStream(m_current.Get());
}

void CPdfCompositeFilter::AddCreator(IReadImageStreamCreator* creator)
{
    TSL_CHECK_INTERNAL(creator != nullptr);
    if (!m_current)
        return;
    m_creators.Add(Tsl::CPtr<IReadImageStreamCreator>(creator));
    AddStage(*creator);
}

void CPdfCompositeFilter::AddDecryption()
{
    if (m_decrypting || !m_encryptor)
        return;
    AddCreator(Tsl::MakeObject<CCryptDecoderCreator>(m_encryptor).Get());
    m_decrypting = true;
}

void CPdfCompositeFilter::AddFilter(const Tsl::CString& name, CPdfDictionary* params)
{
    TSL_CHECK_INTERNAL(!name.IsEmpty() && name[0] != '/');
    if (!m_current)
        return;
    const char16_t* stageCreator = nullptr;
    const char16_t* codecCreator = nullptr;
    switch (FilterOf(name)) {
    case StreamFilter_ASCIIHexDecode:
        stageCreator = AsciiHexDecoderCreatorName;
        break;
    case StreamFilter_ASCII85Decode:
        stageCreator = Ascii85DecoderCreatorName;
        break;
    case StreamFilter_RunLengthDecode:
        stageCreator = RunLengthDecoderCreatorName;
        break;
    case StreamFilter_FlateDecode:
        codecCreator = ZipDecoderCreatorName;
        break;
    case StreamFilter_LZWDecode:
        codecCreator = LzwDecoderCreatorName;
        break;
    case StreamFilter_Crypt:
        // Data is decrypted once, however many Crypt steps name it; the
        // Identity crypt filter leaves it as it is.
        if (!IsIdentityCryptFilter(params, m_document))
            AddDecryption();
        return;
    default:
        Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
    }
    if (stageCreator) {
        // These stages keep nothing of their creator.
        AddStage(*Tsl::CreateObject<IReadImageStreamCreator>(stageCreator));
        return;
    }
    Tsl::CPtr<CCodecDecoderCreator> creator = Tsl::CreateObject<CCodecDecoderCreator>(codecCreator);
    if (params && m_document)
        creator->SetDecodeParams(TypedDecodeParams(*params, *m_document).Get());
    else if (params)
        creator->SetDecodeValues(ReadCodecDecodeParams(*params, nullptr));
    if (m_document)
        creator->SetWarningCallback(m_document->GetWarningCallback());
    m_creators.Add(Tsl::CPtr<IReadImageStreamCreator>(creator.Get()));
    AddStage(*creator);
}

void CPdfCompositeFilter::AddFilters(CPdfArray* filters, CPdfValue* decodeParms)
{
    TSL_CHECK_INTERNAL(filters != nullptr);
    if (!m_current)
        return;
    const Tsl::CPtr<CPdfValue> parms = Resolved(decodeParms, m_document);
    CPdfArray* paramsArray = parms && parms->GetType() == PdfValueArray ? parms->AsArray() : nullptr;
    CPdfDictionary* sharedParams = AsDictionaryOrNull(parms.Get());
    const std::int32_t count = filters->GetSize();
    if (paramsArray)
        CheckFileIsValidWithMessage(paramsArray->GetSize() == count);
    for (std::int32_t i = 0; i < count; ++i) {
        const Tsl::CPtr<CPdfValue> entry = Resolved(filters->GetAt(i), m_document);
        if (!entry || entry->GetType() != PdfValueName)
            Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILTER_NAME, Tsl::CUnicodeString());
        Tsl::CPtr<CPdfValue> params = paramsArray ? Resolved(paramsArray->GetAt(i), m_document) : nullptr;
        CPdfDictionary* entryParams = paramsArray ? AsDictionaryOrNull(params.Get()) : sharedParams;
        const Tsl::CString name = entry->AsName()->GetName();
        // An empty name is damage in the file, not a caller's mistake.
        if (name.IsEmpty())
            Tsl::GenerateCheck(ERR_QUILLON_INVALID_FILTER_NAME, Tsl::CUnicodeString());
        AddFilter(name, entryParams);
    }
}

namespace {

// The chunk buffer of a copy, taken from those the copies of this thread
// made before and given back when the copy ends: a stream's data read whole
// allocates no chunk (a page's content read for each page, most often). A
// copy begun while another is under way takes one of its own.
class CChunkBuffer {
public:
    CChunkBuffer() : m_bytes(std::move(t_kept))
    {
        if (!m_bytes)
            m_bytes.reset(new BYTE[CPdfCompositeFilter::CopyChunkSize]);
    }
    ~CChunkBuffer()
    {
        if (!t_kept)
            t_kept = std::move(m_bytes);
    }
    CChunkBuffer(const CChunkBuffer&) = delete;
    CChunkBuffer& operator=(const CChunkBuffer&) = delete;
    BYTE* get() const noexcept { return m_bytes.get(); }

private:
    std::unique_ptr<BYTE[]> m_bytes;
    static thread_local std::unique_ptr<BYTE[]> t_kept;
};

thread_local std::unique_ptr<BYTE[]> CChunkBuffer::t_kept;

} // namespace

template <class TSink> void CPdfCompositeFilter::CopyWithSalvage(TSink& sink)
{
    if (!m_current)
        return;
    const CChunkBuffer buffer;
    std::int64_t delivered = 0;
    try {
        for (;;) {
            const int got = m_current->Read(buffer.get(), CopyChunkSize);
            if (got <= 0)
                return;
            sink.Write(buffer.get(), got);
            delivered += got;
        }
    } catch (Tsl::CCheckException* exception) {
        if (!IsZipCodecError(exception))
            throw;
        // The damage is reported; what decoded before it is kept.
        Tsl::CExceptionHolder holder(exception);
        if (m_document)
            m_document->Warning(MSG_QUILLON_DAMAGED_STREAM, exception->GetError());
        else
            Tsl::Warning(exception);
    }
    // The stages above the damaged data may hold bytes back that they had
    // decoded when the error came up through them. Read again from the start:
    // as far as the first pass got in whole chunks (those reads do what they
    // did then), then a byte at a time, so that each stage gives out all it
    // decoded before the damage.
    m_current->Reset();
    sink.Clear();
    std::int64_t done = 0;
    try {
        while (done < delivered) {
            const int wanted = static_cast<int>(std::min<std::int64_t>(CopyChunkSize, delivered - done));
            const int got = m_current->Read(buffer.get(), wanted);
            if (got <= 0)
                return;
            sink.Write(buffer.get(), got);
            done += got;
        }
        while (m_current->Read(buffer.get(), 1) == 1)
            sink.Write(buffer.get(), 1);
    } catch (Tsl::CCheckException* exception) {
        if (!IsZipCodecError(exception))
            throw;
        exception->Delete();
    }
}

void CPdfCompositeFilter::CopyTo(CPartOfFile& target, int chunk)
{
    TSL_CHECK_INTERNAL(chunk >= 1);
    if (!m_current)
        return;
    std::unique_ptr<BYTE[]> buffer(new BYTE[static_cast<std::size_t>(chunk)]);
    for (int got; (got = m_current->Read(buffer.get(), chunk)) > 0;)
        target.Write(buffer.get(), got);
}

void CPdfCompositeFilter::CopyToPart(CPartOfFile& target)
{
    CPartSink sink(target);
    CopyWithSalvage(sink);
}

void CPdfCompositeFilter::DecodeToPartOfFile(Tsl::CBaseFile& output)
{
    CPartOfFile part(&output, output.GetPosition(), 0);
    CopyToPart(part);
}

void CPdfCompositeFilter::ReadToMemory(CByteArray& output, std::int64_t limit)
{
    CMemorySink sink(output, limit);
    CopyWithSalvage(sink);
}

} // namespace Quillon
