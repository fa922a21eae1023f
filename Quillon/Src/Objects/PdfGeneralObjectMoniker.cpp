#include "Objects/PdfGeneralObjectMoniker.h"

#include "Base/CheckFile.h"
#include "Reader/CommonFileReader.h"
#include "Objects/DocumentImpl.h"
#include "Streams/CommonStreams.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Security/PdfEncryptor.h"
#include "Syntax/PdfLexemeStack.h"
#include "Syntax/PdfQuickReferenceScanner.h"
#include "Objects/PdfObjectImpl.h"
#include "Objects/PdfObjectStream.h"
#include "Syntax/PdfReadLimits.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Base/QuillonMessages.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace Quillon {
namespace {

constexpr char FilterKey[] = "Filter";
constexpr char LengthKey[] = "Length";
constexpr char ObjKeyword[] = "obj";
constexpr char EndstreamKeyword[] = "endstream";
constexpr std::int64_t EndstreamLength = sizeof EndstreamKeyword - 1;
// A stream part needs more than this after the value ("stream", an end of
// line, "endstream").
// The bytes after the data of a stream that hold its "endstream", and how
// many of them must be there.
constexpr int EndstreamProbeSize = 12;
constexpr int MinEndstreamProbe = 9;
// A keyword cut by the border of two chunks is found in the next one.
constexpr std::int64_t EndstreamOverlap = 8;
// Digits of an object number or generation in a header.
constexpr int MaxHeaderDigits = 10;
// After data whose stated length is not followed by "endstream": how far the
// "endobj" of the object may lie (room for a line end, a damaged keyword and
// another line end), and the bytes looked at for what follows it.
constexpr std::int64_t EndobjReach = 32;
constexpr std::int64_t ObjectEndProbeSize = 96;
constexpr char EndobjKeyword[] = "endobj";
constexpr std::int64_t EndobjLength = sizeof EndobjKeyword - 1;
// What may follow the last object of a section.
const char* const SectionKeywords[] = {"xref", "trailer", "startxref"};

thread_local int t_loadNesting = 0;

bool IsHeaderWhiteSpace(std::uint8_t byte) noexcept
{
    return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n';
}

bool IsDigit(std::uint8_t byte) noexcept
{
    return byte >= '0' && byte <= '9';
}

std::int64_t FileLength(Tsl::CBaseFile& file)
{
    return file.GetLength();
}

std::int64_t ReadAt(Tsl::CBaseFile& file, std::int64_t offset, void* buffer, std::int64_t count)
{
    file.Seek(offset, Tsl::SEEK_FROM_START);
    return file.Read(buffer, count);
}

// The number whose digits end just before `end` (exclusive), read backwards
// from there; `start` receives the first digit's index. False when there is
// no digit there or the run is too long.
bool DigitsBefore(const std::uint8_t* bytes, std::int64_t end, std::int64_t& start, std::int64_t& value)
{
    start = end;
    while (start > 0 && IsDigit(bytes[start - 1]) && end - start < MaxHeaderDigits + 1)
        --start;
    if (start == end || end - start > MaxHeaderDigits || (start > 0 && IsDigit(bytes[start - 1])))
        return false;
    value = 0;
    for (std::int64_t i = start; i < end; ++i)
        value = value * 10 + (bytes[i] - '0');
    return true;
}

// Whether "obj" at `at` closes the header of the object; gives the index of
// the object number's first digit.
bool IsHeaderAt(const std::uint8_t* bytes, std::int64_t at, std::int32_t objectNumber, std::int32_t generation,
                std::int64_t& numberStart)
{
    std::int64_t end = at;
    while (end > 0 && IsHeaderWhiteSpace(bytes[end - 1]))
        --end;
    std::int64_t digits = 0;
    std::int64_t value = 0;
    if (!DigitsBefore(bytes, end, digits, value) || value != generation)
        return false;
    if (digits == 0 || !IsHeaderWhiteSpace(bytes[digits - 1]))
        return false;
    end = digits;
    while (end > 0 && IsHeaderWhiteSpace(bytes[end - 1]))
        --end;
    if (!DigitsBefore(bytes, end, digits, value) || value != objectNumber)
        return false;
    numberStart = digits;
    return true;
}

std::int64_t FindForward(const std::vector<std::uint8_t>& bytes, std::int64_t from)
{
    const auto begin = bytes.begin() + std::clamp<std::int64_t>(from, 0, static_cast<std::int64_t>(bytes.size()));
    const auto found = std::search(begin, bytes.end(), ObjKeyword, ObjKeyword + 3);
    return found == bytes.end() ? -1 : found - bytes.begin();
}

// The last "obj" whose last byte lies at or before `last`.
std::int64_t FindBackward(const std::vector<std::uint8_t>& bytes, std::int64_t last)
{
    for (std::int64_t at = std::min<std::int64_t>(last - 2, static_cast<std::int64_t>(bytes.size()) - 3); at >= 0;
         --at) {
        if (std::memcmp(bytes.data() + at, ObjKeyword, 3) == 0)
            return at;
    }
    return -1;
}

// The integer of a lexeme, or false when it is none.
bool IntegerOf(const CPdfLexeme* lexeme, std::int64_t& value)
{
    if (!lexeme || lexeme->GetKind() != LK_IntegerNumber)
        return false;
    value = lexeme->GetInt64();
    return true;
}

bool IsKeyword(const CPdfLexeme* lexeme, TPdfKeyword keyword)
{
    return lexeme && lexeme->GetKind() == LK_Command && lexeme->GetCommand() == keyword;
}

// The stream's length as its value gives it: the dictionary's /Length (a
// reference followed) or the value itself when it is an integer; -1 when there
// is none. A length that cannot be had, a loop back to the object being read
// among them, counts as none, and the stream's end is searched for instead.
std::int64_t GetStreamLength(CPdfValue* value, CDocument& document)
{
    if (!value)
        return -1;
    try {
        Tsl::CPtr<CPdfValue> length;
        if (value->GetType() == PdfValueInt)
            length = value;
        else if (value->GetType() == PdfValueDictionary && value->AsDictionary()->Lookup(LengthKey))
            value->AsDictionary()->Lookup(LengthKey)->Resolve(length, &document);
        if (length && length->GetType() == PdfValueInt && length->AsInt()->GetValue() >= 0)
            return length->AsInt()->GetValue();
    } catch (Tsl::CCheckException* exception) {
        exception->Delete();
    }
    return -1;
}

bool IsLengthConfirmed(Tsl::CBaseFile& file, std::int64_t fileLength, std::int64_t dataStart, std::int64_t length)
{
    if (length <= 0 || length > fileLength - dataStart - 1)
        return false;
    char probe[EndstreamProbeSize];
    const std::int64_t got = ReadAt(file, dataStart + length, probe, sizeof probe);
    if (got < MinEndstreamProbe)
        return false;
    return std::search(probe, probe + got, EndstreamKeyword, EndstreamKeyword + EndstreamLength) != probe + got;
}

// Whether the stream's Length is an integer written in its dictionary.
bool IsDirectLength(const CPdfValue* value)
{
    const CPdfValue* length =
        value && value->GetType() == PdfValueDictionary ? value->AsDictionary()->Lookup(LengthKey) : nullptr;
    return length && length->GetType() == PdfValueInt;
}

// Whether the object ends at `end`: the next object's header follows, or a
// keyword of the cross-reference section, or, within a few bytes and without
// an "endstream" before it, the object's "endobj" followed by one of those or
// by the end of the file.
bool EndsObjectAt(Tsl::CBaseFile& file, std::int64_t fileLength, std::int64_t end)
{
    if (end <= 0 || end >= fileLength)
        return false;
    char probe[ObjectEndProbeSize];
    const std::int64_t got = ReadAt(file, end, probe, std::min<std::int64_t>(sizeof probe, fileLength - end));
    auto nextStarts = [&](std::int64_t at) {
        while (at < got && IsHeaderWhiteSpace(static_cast<std::uint8_t>(probe[at])))
            ++at;
        if (end + at == fileLength)
            return true;
        std::int32_t number = 0;
        std::int32_t generation = 0;
        if (at == got)
            return false;
        if (CCommonFileReader::ParseObjectHeaderBackward(file, end + at, -1, number, generation))
            return true;
        for (const char* keyword : SectionKeywords) {
            const auto length = static_cast<std::int64_t>(std::strlen(keyword));
            if (got - at >= length && std::memcmp(probe + at, keyword, static_cast<std::size_t>(length)) == 0)
                return true;
        }
        return false;
    };
    if (nextStarts(0))
        return true;
    const char* const begin = probe;
    const char* const reach = begin + std::min(got, EndobjReach + EndobjLength);
    const char* const endobj = std::search(begin, reach, EndobjKeyword, EndobjKeyword + EndobjLength);
    if (endobj == reach || std::search(begin, endobj, EndstreamKeyword, EndstreamKeyword + EndstreamLength) != endobj)
        return false;
    return nextStarts(endobj - begin + EndobjLength);
}

// The length of data whose /Length is wrong or missing.
std::int64_t FindStreamEnd(Tsl::CBaseFile& file, std::int64_t fileLength, CPdfValue* value, std::int64_t dataStart)
{
    if (!value || value->GetType() != PdfValueDictionary)
        return -1;
    // Encoded data is searched byte for byte, since its bytes are not PDF
    // syntax; other data ends with its last token before "endstream".
    if (value->AsDictionary()->HasKey(FilterKey))
        return CPdfObjectMoniker::ScanForEndstream(file, dataStart);
    Image::CReadImageStreamPtr stream(
        new CSafeFileReadStream(file, dataStart, fileLength - dataStart, CFileReadStream::ReadAheadSize, fileLength));
    CPdfSyntaxParser lexer(stream.Get(), CPdfObjectMoniker::StreamKeywordRingSize);
    std::int64_t end = 0;
    for (CPdfLexeme* lexeme; (lexeme = lexer.GetNextLexeme()) != nullptr;) {
        if (IsKeyword(lexeme, KW_endstream))
            break;
        end = lexer.GetPosition();
    }
    return end;
}

} // namespace

CObjectLoadNesting::CObjectLoadNesting()
{
    if (t_loadNesting >= CPdfReadLimits::MaxNestedObjectLoads)
        GenerateInvalidFileError();
    ++t_loadNesting;
}

CObjectLoadNesting::~CObjectLoadNesting()
{
    --t_loadNesting;
}

CPdfObjectMoniker::CPdfObjectMoniker(Tsl::CBaseFile* file, std::int64_t offset, std::int32_t objectNumber,
                                     std::int32_t generation, bool exact)
    : m_file(file), m_offset(offset), m_exact(exact), m_objectNumber(objectNumber), m_generation(generation)
{
    TSL_CHECK_INTERNAL(file != nullptr && offset >= 0);
}

std::int64_t CPdfObjectMoniker::FindObjectHeaderNear(Tsl::CBaseFile& file, std::int64_t offset,
                                                     std::int32_t objectNumber, std::int32_t generation)
{
    const std::int64_t windowStart = std::max<std::int64_t>(offset - HeaderSearchSpan / 2, 0);
    std::vector<std::uint8_t> bytes(HeaderSearchSpan);
    bytes.resize(static_cast<std::size_t>(ReadAt(file, windowStart, bytes.data(), HeaderSearchSpan)));
    if (bytes.empty())
        return -1;
    const std::int64_t size = static_cast<std::int64_t>(bytes.size());
    const std::int64_t p = CheckFileInt32(offset - windowStart);
    // Both directions from the offset in turn, nearest first; a direction
    // that runs dry leaves the other one alone.
    std::int64_t forward = p;
    std::int64_t backward = p + 2;
    bool forwardDone = false;
    bool backwardDone = false;
    bool useForward = true;
    while (!(forwardDone && backwardDone)) {
        const bool goForward = backwardDone || (useForward && !forwardDone);
        std::int64_t found = -1;
        if (goForward) {
            found = forward < size ? FindForward(bytes, forward) : -1;
            if (found < 0) {
                forwardDone = true;
                continue;
            }
            forward = found + 3;
        } else {
            found = backward >= 0 ? FindBackward(bytes, backward) : -1;
            if (found < 0) {
                backwardDone = true;
                continue;
            }
            backward = found - 1;
        }
        useForward = !goForward;
        std::int64_t numberStart = 0;
        if (IsHeaderAt(bytes.data(), found, objectNumber, generation, numberStart))
            return windowStart + numberStart;
    }
    return -1;
}

std::int64_t CPdfObjectMoniker::ScanForEndstream(Tsl::CBaseFile& file, std::int64_t dataStart)
{
    std::vector<char> chunk(EndstreamScanChunk);
    for (std::int64_t at = dataStart;;) {
        const std::int64_t got = ReadAt(file, at, chunk.data(), EndstreamScanChunk);
        const auto end = chunk.begin() + got;
        const auto found = std::search(chunk.begin(), end, EndstreamKeyword, EndstreamKeyword + EndstreamLength);
        if (found != end)
            return at + (found - chunk.begin()) - dataStart;
        if (got < EndstreamScanChunk)
            return -1;
        at += got - EndstreamOverlap;
    }
}

std::int64_t CPdfObjectFilePlace::LengthForLoad(CDocument& document, std::int64_t position) const
{
    // The length of the file is asked once a load at most, since the system
    // call costs more than the reading of most objects: an object the reader
    // found lies within the length it found.
    const std::int64_t known = file == document.GetSourceFile() ? document.GetSourceLength() : -1;
    return known > position ? known : FileLength(*file);
}

Tsl::CPtr<CPdfSyntaxParser> CPdfObjectFilePlace::OpenPastHeader(std::int64_t position, std::int64_t fileLength,
                                                                std::int64_t& number, std::int64_t& generation) const
{
    Image::CReadImageStreamPtr stream(new CSafeFileReadStream(*file, position, fileLength - position,
                                                              CPdfObjectMoniker::ObjectReadAhead, fileLength));
    // The lexer's buffer keeps a counted reference to the stream.
    Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(stream.Get(), CPdfObjectMoniker::ObjectRingSize));
    if (!IntegerOf(lexer->GetNextLexeme(), number) || !IntegerOf(lexer->GetNextLexeme(), generation) ||
        !IsKeyword(lexer->GetNextLexeme(), KW_obj))
        return nullptr;
    return lexer;
}

bool CPdfObjectMoniker::ScanReferences(CDocument* document, CPdfReferenceScan& scan)
{
    return Place().ScanReferences(document, scan);
}

bool CPdfObjectFilePlace::ScanReferences(CDocument* document, CPdfReferenceScan& scan) const
{
    TSL_CHECK_INTERNAL(document != nullptr);
    if (!exact)
        return false;
    try {
        const std::int64_t fileLength = LengthForLoad(*document, offset);
        if (offset >= fileLength)
            return false;
        if (!scan.quickScanner)
            scan.quickScanner = std::make_unique<CPdfQuickReferenceScanner>();
        const bool quick = QuickReadAt(offset, fileLength, scan.bytes, [&](const char* bytes, std::size_t size) {
            return scan.quickScanner->ScanObject(bytes, size, objectNumber, generation, scan);
        });
        if (quick)
            return true;
        std::int64_t number = 0;
        std::int64_t headerGeneration = 0;
        const Tsl::CPtr<CPdfSyntaxParser> lexer = OpenPastHeader(offset, fileLength, number, headerGeneration);
        if (!lexer || number != objectNumber || headerGeneration != generation)
            return false;
        CPdfLexemesBufferedSupplier supplier(lexer.Get());
        // A load gives such an object an empty dictionary of its own.
        if (IsKeyword(supplier.Peek(1), KW_endobj))
            return false;
        CGeneralObjectsParser parser(document, &supplier);
        return parser.ScanObject(scan);
    } catch (const Tsl::CCheckException&) {
        // A load raises the same, where the caller can hear of it.
        return false;
    }
}

template <class TAttempt>
bool CPdfObjectFilePlace::QuickReadAt(std::int64_t position, std::int64_t fileLength, std::vector<char>& bytes,
                                      TAttempt&& attempt) const
{
    constexpr std::int64_t Largest = CPdfObjectMoniker::LargestQuickScanWindow;
    const std::int64_t available = fileLength - position;
    for (std::int64_t wanted = CPdfObjectMoniker::QuickScanWindow;;
         wanted = std::min(wanted * CPdfObjectMoniker::QuickScanGrowth, Largest)) {
        const std::int64_t asked = std::min(wanted, available);
        if (static_cast<std::int64_t>(bytes.size()) < asked)
            bytes.resize(static_cast<std::size_t>(asked));
        const std::int64_t got = ReadAt(*file, position, bytes.data(), asked);
        if (got <= 0)
            return false;
        const TQuickScanResult result = attempt(bytes.data(), static_cast<std::size_t>(got));
        if (result == TQuickScanResult::Found)
            return true;
        // The lexer decides what the quick reading leaves, and at the end of
        // the data, which it sees as such.
        if (result == TQuickScanResult::Undecided || got < wanted || wanted >= Largest)
            return false;
    }
}

bool CPdfObjectMoniker::QuickRead(CDocument& document, std::vector<char>& bytes, IPdfQuickTextReading& reading) const
{
    return Place().QuickRead(document, bytes, reading);
}

bool CPdfObjectFilePlace::QuickRead(CDocument& document, std::vector<char>& bytes, IPdfQuickTextReading& reading) const
{
    if (!exact)
        return false;
    const std::int64_t fileLength = LengthForLoad(document, offset);
    if (offset >= fileLength)
        return false;
    return QuickReadAt(offset, fileLength, bytes, [&](const char* text, std::size_t size) {
        return reading.Read(text, size, fileLength - offset);
    });
}

namespace {

// The quick reader of the thread's loads and its bytes. A load that needs
// another object's value reads it after its own read is done; one that came
// while a read is under way would get a reader of its own.
struct CQuickLoadState {
    CPdfQuickObjectReader reader;
    std::vector<char> bytes;
    bool busy = false;
};

thread_local CQuickLoadState t_quickLoad;

// Bytes kept between loads; a larger object's are let go after its load.
constexpr std::size_t QuickLoadKeptBytes = 65536;

} // namespace

bool CPdfObjectMoniker::QuickLoadValue(CDocument& document, std::int64_t position, std::int64_t fileLength,
                                       CPdfQuickObjectReader::CObject& object) const
{
    std::unique_ptr<CQuickLoadState> own;
    CQuickLoadState& state = t_quickLoad.busy ? *(own = std::make_unique<CQuickLoadState>()) : t_quickLoad;
    struct CBusy {
        explicit CBusy(bool& flag) : m_flag(flag) { m_flag = true; }
        ~CBusy() { m_flag = false; }
        bool& m_flag;
    } busy(state.busy);
    const bool found = Place().QuickReadAt(position, fileLength, state.bytes, [&](const char* bytes, std::size_t size) {
        return state.reader.ReadObject(bytes, size, &document, document.GetValueCreator(), fileLength - position,
                                       MinStreamTail, object);
    });
    if (state.bytes.size() > QuickLoadKeptBytes)
        std::vector<char>().swap(state.bytes);
    return found;
}

Tsl::CPtr<CPdfObjectImpl> CPdfObjectMoniker::Load(CDocument* document)
{
    TSL_CHECK_INTERNAL(document != nullptr);
    CObjectLoadNesting nesting;
    const std::int64_t position =
        m_exact ? m_offset : FindObjectHeaderNear(*m_file, m_offset, m_objectNumber, m_generation);
    if (position < 0)
        return Tsl::CPtr<CPdfObjectImpl>(new CFakePdfObject(document, m_objectNumber, m_generation));
    const std::int64_t fileLength = Place().LengthForLoad(*document, position);
    CheckFileIsValidWithMessage(position < fileLength);

    // Plain objects are read without the lexer, as the lexer reads them.
    CPdfQuickObjectReader::CObject quick;
    if (QuickLoadValue(*document, position, fileLength, quick)) {
        TakeHeader(quick.number, quick.generation);
        m_valueEnd = position + quick.valueEnd;
        if (quick.value && document->GetStringEncryptor())
            quick.value->Decrypt(document->GetStringEncryptor(), m_objectNumber, m_generation);
        const std::int64_t dataStart = quick.dataStart < 0 ? -1 : position + quick.dataStart;
        return MakeContent(*document, position, fileLength, quick.value, dataStart, m_valueEnd - 1);
    }

    std::int64_t number = 0;
    std::int64_t generation = 0;
    // The lexeme supplier keeps a counted reference to its lexer.
    const Tsl::CPtr<CPdfSyntaxParser> lexerHolder = Place().OpenPastHeader(position, fileLength, number, generation);
    CheckFileIsValidWithMessage(!lexerHolder.IsNull());
    CPdfSyntaxParser& lexer = *lexerHolder;
    TakeHeader(CheckFileInt32(number), CheckFileInt32(generation));

    Tsl::CPtr<CPdfValue> value;
    std::int64_t dataStart = -1;
    {
        CPdfLexemesBufferedSupplier supplier(lexerHolder.Get());
        if (IsKeyword(supplier.Peek(1), KW_endobj)) {
            Tsl::CPtr<CPdfDictionary> dictionary;
            document->GetValueCreator().CreateDictionary(dictionary);
            value = dictionary;
            // The value ends where "endobj" begins: nothing of it is taken.
            m_valueEnd = -1;
        } else {
            CGeneralObjectsParser parser(document, &supplier);
            parser.ReadObject(value);
            m_valueEnd = position + lexer.GetPosition();
            // The keyword of a stream part is the lexeme after the value, and
            // the lexer that read the value stops just past the line end
            // that follows it, where the data starts.
            if (fileLength - m_valueEnd > MinStreamTail && !supplier.HasLookAhead() &&
                IsKeyword(supplier.Next(), KW_stream))
                dataStart = position + lexer.GetPosition();
            if (value && document->GetStringEncryptor())
                value->Decrypt(document->GetStringEncryptor(), m_objectNumber, m_generation);
        }
    }
    const std::int64_t spanEnd = m_valueEnd >= 0 ? m_valueEnd - 1 : position + lexer.GetPosition() - 1;
    return MakeContent(*document, position, fileLength, value, dataStart, spanEnd);
}

void CPdfObjectMoniker::TakeHeader(std::int32_t number, std::int32_t generation)
{
    // The header of another object is not this object's: taking it would
    // give this number the other object's value (the objects manager makes
    // a locator only where the header names its number, or searches for it).
    CheckFileIsValidWithMessage(number == m_objectNumber);
    m_generation = generation;
}

Tsl::CPtr<CPdfObjectImpl> CPdfObjectMoniker::MakeContent(CDocument& document, std::int64_t position,
                                                         std::int64_t fileLength, const Tsl::CPtr<CPdfValue>& value,
                                                         std::int64_t dataStart, std::int64_t spanEnd)
{
    Tsl::CPtr<CPdfObjectImpl> content(
        new CPdfObjectImpl(&document, m_objectNumber, m_generation, value, Tsl::CPtr<IPdfObjectStream>()));
    const std::int64_t dataEnd =
        dataStart < 0 ? -1 : ReadStreamPart(document, *content, value.Get(), fileLength, dataStart);
    content->SetFileSpan(position, dataEnd >= 0 ? dataEnd : spanEnd);
    return content;
}

std::int64_t CPdfObjectMoniker::ReadStreamPart(CDocument& document, CPdfObjectImpl& content, CPdfValue* value,
                                               std::int64_t fileLength, std::int64_t dataStart)
{
    Tsl::CBaseFile& file = *m_file;
    const std::int64_t stated = GetStreamLength(value, document);
    std::int64_t length = stated;
    if (!IsLengthConfirmed(file, fileLength, dataStart, stated)) {
        length = FindStreamEnd(file, fileLength, value, dataStart);
        // A damaged or missing "endstream" after data of the stated length
        // would make the search take the objects that follow into the
        // stream, up to the next "endstream" of the file: where the object
        // ends right after the data, a Length written in the dictionary is
        // believed. One that reaches past the first "endstream" is not.
        if (stated >= 0 && (length < 0 || length > stated) && IsDirectLength(value) &&
            EndsObjectAt(file, fileLength, dataStart + stated))
            length = stated;
    }
    if (length < 0)
        return -1;

    std::int32_t level = PdfStreamDecoded;
    if (document.GetObjectEncryptor()) {
        level = PdfStreamStored;
    } else if (value && value->GetType() == PdfValueDictionary) {
        Tsl::CPtr<CPdfValue> filter;
        if (CPdfValue* entry = value->AsDictionary()->Lookup(FilterKey))
            entry->Resolve(filter, &document);
        if (filter && (filter->GetType() == PdfValueName ||
                       (filter->GetType() == PdfValueArray && filter->AsArray()->GetSize() > 0)))
            level = PdfStreamEncoded;
    }
    CheckFileUInt32(length);
    content.SetStream(
        Tsl::CPtr<IPdfObjectStream>(new CPdfObjectStream(&content, &file, dataStart, length, level)).Get());
    return dataStart + length - 1;
}

} // namespace Quillon
