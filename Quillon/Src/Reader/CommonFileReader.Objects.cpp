// The objects of the file's structure that the reader reads itself: at a
// file position, with their stream data decoded through their filters, and
// inside object streams.
#include "Reader/CommonFileReader.h"

#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Streams/CommonStreams.h"
#include "Streams/CryptDecoder.h"
#include "Streams/ReadImageStreamCreator.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Security/PdfEncryptor.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Quillon/Encryption.h"
#include "Base/QuillonMessages.h"
#include "Tsl/MemoryFile.h"
#include "Varnet/Scan.h"

#include <algorithm>
#include <limits>

namespace Quillon {
namespace {

constexpr int ObjectRingSize = 1024;
constexpr int ObjectStreamRingSize = 2048;
// A stated Length is right when "endstream" follows within 12 bytes.
constexpr std::int64_t EndStreamLookBytes = 12;
// A read of 12 bytes leaves room for the 9 letters to start 0 to 3 bytes after the stated end,
// enough for a line end of one or two bytes before the keyword.
constexpr std::int64_t EndStreamKeywordLength = 9;
const char* const EndStreamKeyword = "endstream";
// Decoded data is read in blocks of this size.
constexpr int DecodeBlockBytes = 0x10000;

// A 64-bit integer lexeme that fits the range, as a 32-bit number.
bool TakeNumber(const CPdfLexeme* lexeme, std::int64_t lowest, std::int32_t& value)
{
    // A null lexeme counts as a mismatch, so callers can pass the result of GetNextLexeme straight
    // in.
    if (lexeme == nullptr || !lexeme->Is(LK_IntegerNumber))
        return false;
    const std::int64_t number = lexeme->GetInt64();
    // The range is checked in 64 bits before the cast. On failure value keeps what it held.
    if (number < lowest || number > std::numeric_limits<std::int32_t>::max())
        return false;
    value = static_cast<std::int32_t>(number);
    return true;
}

// The integer of a dictionary entry for the decode parameters, or the default.
std::int64_t IntegerOr(const CPdfDictionary* dictionary, const char* key, std::int64_t defaultValue)
{
    const CPdfValue* value = dictionary == nullptr ? nullptr : dictionary->Lookup(key);
    // A value of another type gives the default as well, without an error.
    return value != nullptr && value->GetType() == PdfValueInt ? value->AsInt()->GetValue() : defaultValue;
}

TCodecDecodeParams CodecParams(const CPdfDictionary* parameters)
{
    // The initial values of the struct serve as the defaults: a key that is absent leaves its
    // field as constructed.
    TCodecDecodeParams values;
    values.predictor.predictor = IntegerOr(parameters, "Predictor", values.predictor.predictor);
    values.predictor.colors = IntegerOr(parameters, "Colors", values.predictor.colors);
    values.predictor.bitsPerComponent = IntegerOr(parameters, "BitsPerComponent", values.predictor.bitsPerComponent);
    values.predictor.columns = IntegerOr(parameters, "Columns", values.predictor.columns);
    values.earlyChange = IntegerOr(parameters, "EarlyChange", values.earlyChange);
    return values;
}

const CPdfDictionary* AsDictionary(const CPdfValue* value)
{
    return value != nullptr && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

// One decoding stage over the current stream; the creator stays alive with
// the chain.
void AddStage(const Tsl::CString& name, const CPdfDictionary* parameters, Image::CReadImageStreamPtr& current,
              Tsl::CArray<Tsl::CPtr<IReadImageStreamCreator>>& creators)
{
    Tsl::CPtr<IReadImageStreamCreator> creator;
    if (name == "FlateDecode" || name == "Fl" || name == "LZWDecode" || name == "LZW") {
        Tsl::CPtr<CCodecDecoderCreator> codec;
        if (name == "FlateDecode" || name == "Fl")
            codec = Tsl::MakeObject<CZipDecoderCreator>();
        else
            codec = Tsl::MakeObject<CLzwDecoderCreator>();
        // The parameters have to be set before CreateStream is called on the creator below.
        // Without a dictionary the codec gets the default values.
        codec->SetDecodeValues(CodecParams(parameters));
        creator = codec;
    } else if (name == "ASCIIHexDecode" || name == "AHx") {
        creator = Tsl::MakeObject<CAsciiHexDecoderCreator>();
    } else if (name == "ASCII85Decode" || name == "A85") {
        creator = Tsl::MakeObject<CAscii85DecoderCreator>();
    } else if (name == "RunLengthDecode" || name == "RL") {
        creator = Tsl::MakeObject<CRunLengthDecoderCreator>();
    } else if (name == "Crypt") {
        // Structure streams are never encrypted: only the identity filter.
        const CPdfValue* filterName = parameters == nullptr ? nullptr : parameters->Lookup("Name");
        if (filterName != nullptr &&
            !(filterName->GetType() == PdfValueName && filterName->AsName()->IsName("Identity")))
            GenerateInvalidFileError();
        // An identity filter changes no bytes, so no stage is added and current stays as it was. A
        // Crypt filter without parameters or without a Name passes as identity too.
        return;
    } else {
        // Image filters and unknown names do not belong on such streams.
        GenerateInvalidFileError();
    }
    // Each stage reads from the one before it, so the order of the calls is the order of decoding.
    current = creator->CreateStream(current.Get());
    creators.Add(creator);
}

} // namespace

// Returns false when no object header with the expected number stands at the position; -1 accepts
// any number. A header whose value comes out null still returns true, without stream data, so
// callers have to test the value or HasStream themselves.
bool CCommonFileReader::ReadFileObject(std::int64_t position, std::int32_t expectedNumber, TPdfFileObject& object)
{
    // Reset first, so that a failed read leaves nothing of an earlier object in the result.
    object = TPdfFileObject();
    if (position < 0 || position >= m_fileLength)
        return false;
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(position, ObjectRingSize, -1, SmallReadAhead);
    std::int32_t number = 0;
    std::int32_t generation = 0;
    // The three tests run from left to right and each takes one lexeme, so their order is the
    // order in the file: "12 0 obj". Number 0 is refused, generation 0 is not.
    if (!TakeNumber(lexer->GetNextLexeme(), 1, number) || !TakeNumber(lexer->GetNextLexeme(), 0, generation) ||
        !IsKeyword(lexer->GetNextLexeme(), KW_obj))
        return false;
    if (expectedNumber != -1 && number != expectedNumber)
        return false;
    object.position = position;
    object.number = number;
    object.generation = generation;

    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CGeneralObjectsParser parser(m_document, &supplier, m_limits);
    parser.ReadObject(object.value);
    // The keyword is asked of the supplier the parser used, not of the lexer, so that a lexeme
    // already buffered there is not passed over.
    if (object.value.IsNull() || !IsKeyword(supplier.Next(), KW_stream))
        return true;

    // The lexer stands on the first byte of the data.
    object.dataStart = position + lexer->GetPosition();
    const std::int64_t available = m_fileLength - object.dataStart;
    const std::int64_t stated = ConfirmedStreamLength(object.GetDictionary(), object.dataStart);
    // Zero is a confirmed length, that of an empty stream; -1 stands for "not confirmed".
    if (stated >= 0) {
        object.dataLength = stated;
        return true;
    }
    // A missing, indirect or wrong Length: the data ends at "endstream",
    // without the line end before it.
    const std::int64_t end = FindKeywordForward(object.dataStart, EndStreamKeyword);
    // Without any "endstream" the data is taken to run to the end of the file, so that a truncated
    // file still gives what it holds.
    if (end < 0) {
        object.dataLength = available;
        return true;
    }
    std::int64_t dataEnd = end;
    BYTE before[2] = {};
    // The look back stops at the start of the data, so the length cannot become negative: an
    // "endstream" right at dataStart gives length 0.
    const std::int64_t beforeStart = std::max(object.dataStart, end - 2);
    const std::int64_t got = ReadAt(beforeStart, before, end - beforeStart);
    // One line end at most is taken off. With data from 100, CR LF at 150 and 151 and the keyword
    // at 152, dataEnd becomes 150 and the length 50. A second line end before that one stays part
    // of the data.
    if (got > 0 && before[got - 1] == '\n') {
        --dataEnd;
        if (got > 1 && before[got - 2] == '\r')
            --dataEnd;
    } else if (got > 0 && before[got - 1] == '\r') {
        --dataEnd;
    }
    object.dataLength = dataEnd - object.dataStart;
    return true;
}

// Gives the stated Length when the file bears it out, otherwise -1, which sends ReadFileObject to
// search for the keyword. The repair uses it as well, so both agree on where a stream's data ends.
std::int64_t CCommonFileReader::ConfirmedStreamLength(const CPdfDictionary* dictionary, std::int64_t dataStart)
{
    const CPdfValue* length = dictionary == nullptr ? nullptr : dictionary->Lookup("Length");
    if (length == nullptr || length->GetType() != PdfValueInt)
        return -1;
    const std::int64_t stated = length->AsInt()->GetValue();
    // Comparing with the bytes left, rather than adding stated to dataStart, keeps a huge Length
    // from overflowing. A Length equal to the bytes left is refused too, as no room for the
    // keyword would remain.
    if (stated < 0 || stated >= m_fileLength - dataStart)
        return -1;
    BYTE after[EndStreamLookBytes];
    const std::int64_t got = ReadAt(dataStart + stated, after, EndStreamLookBytes);
    // Near the end of the file fewer than 12 bytes may come back; fewer than 9 cannot hold the
    // keyword.
    return got >= EndStreamKeywordLength && Varnet::ScanTo(after, got, EndStreamKeyword) >= 0 ? stated : -1;
}

// Fills data with at most wanted decoded bytes, decrypting first and then applying the filters in
// the order they are listed. Output beyond the limit is cut off without an error, so a full buffer
// does not prove that the stream ended there.
void CCommonFileReader::DecodeStreamData(const TPdfFileObject& object, std::int64_t wanted, std::vector<BYTE>& data,
                                         bool decrypt)
{
    if (!object.HasStream())
        TSL_INTERNAL_ERROR();
    data.clear();
    // The cap applies to decoded bytes, since a small compressed stream can expand to a very large
    // one.
    wanted = std::min(wanted, m_limits.maxStructureStreamBytes);
    if (wanted <= 0)
        return;
    Image::CReadImageStreamPtr current(new CSafeFileReadStream(*m_file, object.dataStart, object.dataLength));
    Tsl::CArray<Tsl::CPtr<IReadImageStreamCreator>> creators;
    const TPdfEncryptionSettings* settings = m_document->GetEncryptionSettings();
    IPdfEncryptor* encryptor = m_document->GetObjectEncryptor();
    if (decrypt && encryptor != nullptr && (settings == nullptr || settings->EncryptStreams)) {
        // The encryptor is the document's own and not made for this stream, so it has to be set to
        // this object's number and generation before the first byte is read.
        encryptor->SetObject(object.number, object.generation);
        current = new CCryptDecoder(current.Get(), *encryptor);
    }

    const CPdfDictionary* dictionary = object.GetDictionary();
    const CPdfValue* filter = dictionary == nullptr ? nullptr : dictionary->Lookup("Filter");
    const CPdfValue* parameters = dictionary == nullptr ? nullptr : dictionary->Lookup("DecodeParms");
    if (filter != nullptr && filter->GetType() == PdfValueNull)
        filter = nullptr;
    if (filter != nullptr && filter->GetType() == PdfValueName) {
        AddStage(filter->AsName()->GetName(), AsDictionary(parameters), current, creators);
    } else if (filter != nullptr && filter->GetType() == PdfValueArray) {
        const CPdfArray* names = filter->AsArray();
        const CPdfArray* parameterArray =
            parameters != nullptr && parameters->GetType() == PdfValueArray ? parameters->AsArray() : nullptr;
        if (parameterArray != nullptr)
            CheckFileIsValidWithMessage(parameterArray->GetSize() == names->GetSize());
        // The first name is applied to the stored bytes: ASCIIHexDecode followed by FlateDecode
        // turns the hex digits into bytes and then inflates them.
        for (std::int32_t i = 0; i < names->GetSize(); ++i) {
            const CPdfValue* name = names->GetAt(i);
            if (name->GetType() != PdfValueName)
                GenerateInvalidFileError();
            // One filter in an array with its parameters as a dictionary
            // is a common way of writing a single filter.
            const CPdfDictionary* stageParameters = parameterArray != nullptr ? AsDictionary(parameterArray->GetAt(i))
                                                    : names->GetSize() == 1   ? AsDictionary(parameters)
                                                                              : nullptr;
            AddStage(name->AsName()->GetName(), stageParameters, current, creators);
        }
    } else if (filter != nullptr) {
        GenerateInvalidFileError();
    }

    while (static_cast<std::int64_t>(data.size()) < wanted) {
        const std::size_t at = data.size();
        const int block =
            static_cast<int>(std::min<std::int64_t>(DecodeBlockBytes, wanted - static_cast<std::int64_t>(at)));
        // The buffer grows by a whole block and shrinks again to what arrived. For 100000 wanted
        // bytes the requests are 65536 and then 34464 if the first is filled. A short read goes on
        // with the next request; zero or a negative result ends the loop and keeps the bytes
        // decoded so far.
        data.resize(at + static_cast<std::size_t>(block));
        const int got = current->Read(data.data() + at, block);
        data.resize(at + static_cast<std::size_t>(std::max(got, 0)));
        if (got <= 0)
            break;
    }
}

// Reads the pairs of object number and offset at the head of the decoded data. Entry i of both
// arrays belongs to the object with index i, and offsets count from first.
bool CCommonFileReader::ParseObjectStreamHeader(const TPdfFileObject& stream, const std::vector<BYTE>& data,
                                                Tsl::CArray<std::int32_t>& numbers, Tsl::CArray<std::int64_t>& offsets,
                                                std::int64_t& first)
{
    const CPdfDictionary* dictionary = stream.GetDictionary();
    if (dictionary == nullptr)
        return false;
    const CPdfValue* firstValue = dictionary->Lookup("First");
    const CPdfValue* count = dictionary->Lookup("N");
    if (firstValue == nullptr || firstValue->GetType() != PdfValueInt || count == nullptr ||
        count->GetType() != PdfValueInt)
        return false;
    first = firstValue->AsInt()->GetValue();
    const std::int64_t n = count->AsInt()->GetValue();
    // First may equal the size of the data, which leaves no bytes for objects. N is checked
    // against the limit before the loop relies on it.
    if (first < 0 || first > static_cast<std::int64_t>(data.size()) || n < 0 || n > m_limits.maxObjectsInObjectStream)
        return false;

    Tsl::CMemoryFile view(data.data(), static_cast<std::int64_t>(data.size()));
    // The window ends at first, so the values of the objects cannot be read as further pairs. With
    // the header "11 0 12 46 " and First 11, the pairs are 11 at 0 and 12 at 46.
    Image::CReadImageStreamPtr window(new CFileReadStream(view, 0, first));
    Tsl::CPtr<CPdfSyntaxParser> lexer = Tsl::MakeObject<CPdfSyntaxParser>(window.Get(), ObjectStreamRingSize);
    for (std::int64_t i = 0; i < n; ++i) {
        std::int32_t number = 0;
        std::int32_t offset = 0;
        // A header shorter than N pairs holds the objects it names.
        if (!TakeNumber(lexer->GetNextLexeme(), 0, number) || !TakeNumber(lexer->GetNextLexeme(), 0, offset))
            break;
        // Both arrays grow together, after the whole pair is read, so they stay equally long. A
        // pair with number 0 is kept, since dropping it would shift the index of those after it.
        numbers.Add(number);
        offsets.Add(offset);
    }
    return true;
}

// The index is the object's place in the header, from 0, not its number; the number found there
// goes back through the last parameter for the caller to compare. Each call reads and decodes the
// whole stream again.
Tsl::CPtr<CPdfValue> CCommonFileReader::ReadObjectStreamValue(std::int64_t streamPosition, std::int32_t streamNumber,
                                                              std::int32_t index, std::int32_t& number)
{
    TPdfFileObject stream;
    if (!ReadFileObject(streamPosition, streamNumber, stream) || !stream.HasStream())
        return nullptr;
    std::vector<BYTE> data;
    DecodeStreamData(stream, m_limits.maxStructureStreamBytes, data);
    Tsl::CArray<std::int32_t> numbers;
    Tsl::CArray<std::int64_t> offsets;
    std::int64_t first = 0;
    // A negative index is ruled out before the cast, which would turn it into a huge unsigned one.
    if (!ParseObjectStreamHeader(stream, data, numbers, offsets, first) || index < 0 ||
        static_cast<std::size_t>(index) >= numbers.GetSize())
        return nullptr;
    // With first 11 and offset 46 the value starts at byte 57 of the decoded data.
    const std::int64_t start = first + offsets[static_cast<std::size_t>(index)];
    if (start >= static_cast<std::int64_t>(data.size()))
        return nullptr;
    number = numbers[static_cast<std::size_t>(index)];

    Tsl::CMemoryFile view(data.data(), static_cast<std::int64_t>(data.size()));
    // The window runs to the end of the data, not to the next object's offset, so the offsets need
    // not ascend; the parser stops after one value.
    Image::CReadImageStreamPtr window(new CFileReadStream(view, start, static_cast<std::int64_t>(data.size()) - start));
    Tsl::CPtr<CPdfSyntaxParser> lexer = Tsl::MakeObject<CPdfSyntaxParser>(window.Get(), ObjectStreamRingSize);
    CPdfLexemesBufferedSupplier supplier(lexer.Get());
    CGeneralObjectsParser parser(m_document, &supplier, m_limits);
    Tsl::CPtr<CPdfValue> value;
    parser.ReadObject(value);
    return value;
}

} // namespace Quillon
