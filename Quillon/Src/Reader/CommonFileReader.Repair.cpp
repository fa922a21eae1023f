// The repair: the object table rebuilt from the object headers of the whole
// file, in one pass where the last definition of a number wins.
#include "Reader/CommonFileReader.h"

#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Base/PdfCharacterClasses.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Base/QuillonMessages.h"
#include "Quillon/DocumentParams.h"
#include "Tsl/Registry.h"
#include "Varnet/Scan.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace Quillon {
namespace {

// The header of an object: the number, the generation and "obj" within 32
// bytes.
constexpr std::int64_t HeaderWindowBytes = 32;
// Searches move through the file in chunks of 128 KB.
constexpr std::int64_t ScanChunkBytes = 0x20000;
// The repair looks this far into an object for the type of an object stream
// or a cross-reference stream; their dictionaries are mostly short.
constexpr std::int64_t TypeLookBytes = 1024;

const char* const ObjKeyword = "obj";
constexpr std::int64_t ObjKeywordLength = 3;
const char* const EndObjKeyword = "endobj";
constexpr std::int64_t EndObjKeywordLength = 6;
const char* const StreamKeyword = "stream";
constexpr std::int64_t StreamKeywordLength = 6;
const char* const EndStreamKeyword = "endstream";
constexpr std::int64_t EndStreamKeywordLength = 9;
// The longest keyword the look through an object's text compares.
constexpr std::int64_t KeywordLookBytes = std::max(EndObjKeywordLength, StreamKeywordLength);
// "stream" starts stream data when only whitespace separates it from the
// end of the dictionary.
constexpr std::int64_t DictionaryEndLookBytes = 16;
const char* const TrailerKeyword = "trailer";
constexpr std::int64_t TrailerKeywordLength = 7;
constexpr int TrailerRingSize = 1024;
constexpr int DictionaryRingSize = 1024;
const char* const ObjectStreamType = "/ObjStm";
const char* const XrefStreamType = "/XRef";

} // namespace

struct CCommonFileReader::TRepairEntry {
    std::int32_t number = 0;
    // The generation, or the index inside the object stream.
    std::int32_t generation = 0;
    // Where the definition lies: the object's header, or for an object inside
    // an object stream the header of that stream. Later definitions win.
    std::int64_t position = 0;
    std::int32_t indexInStream = -1;
    std::int32_t streamNumber = -1;
    bool objectStream = false;
    bool xrefStream = false;
};

struct CCommonFileReader::TObjectTextEnd {
    // Where the keyword that ends the object's text starts.
    std::int64_t at = -1;
    // Whether that keyword is "stream" rather than "endobj".
    bool stream = false;
};

bool CCommonFileReader::ParseObjectHeaderBackward(Tsl::CBaseFile& file, std::int64_t position,
                                                  std::int32_t expectedNumber, std::int32_t& number,
                                                  std::int32_t& generation)
{
    if (position < 1)
        return false;
    BYTE bytes[HeaderWindowBytes];
    file.Seek(position - 1, Tsl::SEEK_FROM_START);
    const std::int64_t got = file.Read(bytes, HeaderWindowBytes);
    return ParseObjectHeaderBytes(bytes, got, expectedNumber, number, generation);
}

bool CCommonFileReader::CHeaderWindowReader::ParseObjectHeader(std::int64_t position, std::int32_t expectedNumber,
                                                               std::int32_t& number, std::int32_t& generation)
{
    if (position < 1 || position > m_length)
        return false;
    // The bytes a header test reads: from the byte before the position, as
    // many as the file holds up to the window's size.
    const std::int64_t from = position - 1;
    const std::int64_t wanted = std::min(HeaderWindowBytes, m_length - from);
    if (m_start < 0 || from < m_start || from + wanted > m_start + m_got) {
        m_block.resize(BlockBytes);
        m_file.Seek(from, Tsl::SEEK_FROM_START);
        m_got = std::max<std::int64_t>(m_file.Read(m_block.data(), BlockBytes), 0);
        m_start = from;
    }
    const std::int64_t got = std::min(wanted, m_start + m_got - from);
    return ParseObjectHeaderBytes(m_block.data() + (from - m_start), got, expectedNumber, number, generation);
}

bool CCommonFileReader::ParseObjectHeaderBytes(const BYTE* bytes, std::int64_t got, std::int32_t expectedNumber,
                                               std::int32_t& number, std::int32_t& generation)
{
    if (got <= 0)
        return false;
    // Each run of digits must end before the bytes read do, and fit in 31 bits.
    auto readDigits = [&](std::int64_t& at, std::int64_t& value) {
        const std::int64_t start = at;
        value = 0;
        while (at < got && PdfChars::IsDigit(bytes[at])) {
            value = value * 10 + (bytes[at] - '0');
            if (value > std::numeric_limits<std::int32_t>::max())
                return false;
            ++at;
        }
        return at > start && at < got;
    };
    std::int64_t at = 1;
    std::int64_t headerNumber = 0;
    if (!readDigits(at, headerNumber))
        return false;
    if (PdfChars::IsDigit(bytes[0]) && (expectedNumber == -1 || headerNumber != expectedNumber))
        return false;
    // Object 0 heads the free list: no header names it.
    if (headerNumber < 1)
        return false;
    while (at < got && IsLineWhiteSpace(bytes[at]))
        ++at;
    if (at == got)
        return false;
    std::int64_t headerGeneration = 0;
    if (!readDigits(at, headerGeneration))
        return false;
    while (at < got && IsLineWhiteSpace(bytes[at]))
        ++at;
    if (got - at < ObjKeywordLength || bytes[at] != 'o' || bytes[at + 1] != 'b' || bytes[at + 2] != 'j')
        return false;
    // The keyword ends there, as the load that reads the header sees it:
    // "obj" run on into other bytes (the text of a file quoted in a string,
    // say) is no header.
    const std::int64_t after = at + ObjKeywordLength;
    if (after < got && PdfChars::IsRegular(bytes[after]))
        return false;
    number = static_cast<std::int32_t>(headerNumber);
    generation = static_cast<std::int32_t>(headerGeneration);
    return true;
}

std::int64_t CCommonFileReader::FindKeywordForward(std::int64_t position, const Tsl::CString& pattern)
{
    return FindKeywordForward(position, pattern, m_fileLength);
}

std::int64_t CCommonFileReader::FindKeywordForward(std::int64_t position, const Tsl::CString& pattern,
                                                   std::int64_t limit)
{
    const auto patternLength = static_cast<std::int64_t>(pattern.GetLength());
    limit = std::min(limit, m_fileLength);
    if (position < 0 || patternLength == 0)
        return -1;
    while (position + patternLength <= limit) {
        const BYTE* bytes = nullptr;
        const std::int64_t available = ScanBytesAt(position, patternLength, bytes);
        if (available < patternLength)
            return -1;
        const std::int64_t searched = std::min(position + available, limit) - position;
        const std::int32_t hit = Varnet::ScanTo(bytes, searched, pattern);
        if (hit >= 0)
            return position + hit;
        if (position + available >= limit)
            return -1;
        // A keyword across the chunk's end is found in the next chunk, which
        // starts early enough to hold it whole.
        position += available - (patternLength - 1);
    }
    return -1;
}

std::int64_t CCommonFileReader::ScanBytesAt(std::int64_t position, std::int64_t wanted, const BYTE*& bytes)
{
    // The chunk in hand serves every look that starts inside it and ends
    // before its end.
    std::int64_t chunkEnd = m_scanStart + static_cast<std::int64_t>(m_scanLength);
    if (position < m_scanStart || position + wanted > chunkEnd) {
        m_scanBuffer.resize(static_cast<std::size_t>(ScanChunkBytes));
        m_scanStart = position;
        m_scanLength = static_cast<std::size_t>(ReadAt(position, m_scanBuffer.data(), ScanChunkBytes));
        chunkEnd = m_scanStart + static_cast<std::int64_t>(m_scanLength);
    }
    bytes = m_scanBuffer.data() + (position - m_scanStart);
    return chunkEnd - position;
}

std::int64_t CCommonFileReader::FindNextObjectHeader(std::int64_t position)
{
    std::int64_t hit = -1;
    return FindNextObjectHeader(position, hit);
}

std::int64_t CCommonFileReader::FindNextObjectHeader(std::int64_t position, std::int64_t& hit)
{
    hit = FindKeywordForward(position, ObjKeyword);
    return hit < 0 ? -1 : HeaderStartBefore(hit);
}

std::int64_t CCommonFileReader::HeaderStartBefore(std::int64_t hit)
{
    const std::int64_t k = std::min<std::int64_t>(hit, HeaderWindowBytes);
    BYTE bytes[HeaderWindowBytes];
    if (ReadAt(hit - k, bytes, k) != k)
        GenerateInvalidFileError();
    // Backwards over whitespace, the generation, whitespace and the number.
    std::int64_t at = k - 1;
    auto skip = [&](bool (*accept)(BYTE)) {
        while (at >= 0 && accept(bytes[at]))
            --at;
    };
    skip(IsLineWhiteSpace);
    skip(PdfChars::IsDigit);
    skip(IsLineWhiteSpace);
    skip(PdfChars::IsDigit);
    // Runs longer than the window hold no header the scan could accept.
    if (at < 0)
        return hit;
    return hit - k + at + 1;
}

std::int64_t CCommonFileReader::FindHeaderOnLine(std::int64_t position, std::int64_t limit)
{
    for (std::int64_t hit = FindKeywordForward(position, ObjKeyword, limit); hit >= 0;
         hit = FindKeywordForward(hit + ObjKeywordLength, ObjKeyword, limit)) {
        const std::int64_t start = HeaderStartBefore(hit);
        std::int32_t number = 0;
        std::int32_t generation = 0;
        if (start < position || !ParseObjectHeaderBackward(*m_file, start, -1, number, generation))
            continue;
        // Only spaces and tabs between the line end and the number.
        BYTE before[HeaderWindowBytes];
        const std::int64_t from = std::max<std::int64_t>(0, start - HeaderWindowBytes);
        std::int64_t at = ReadAt(from, before, start - from);
        while (at > 0 && (before[at - 1] == ' ' || before[at - 1] == '\t'))
            --at;
        if (at > 0 && (before[at - 1] == '\n' || before[at - 1] == '\r'))
            return start;
    }
    return -1;
}

std::int64_t CCommonFileReader::FindEndObj(std::int64_t position)
{
    // Objects that end at the next header leave the scan before the
    // "endobj" found: each search from within the bytes already searched
    // takes the answer found then, so that a file of headers without
    // "endobj" is searched once, not once a header.
    return m_endObjSearch.From(position, [&] { return FindKeywordForward(position, EndObjKeyword); });
}

std::int64_t CCommonFileReader::FindHeaderOnLine(std::int64_t position)
{
    // As with "endobj": a search from within the bytes already searched
    // takes the answer found then.
    return m_headerOnLineSearch.From(position, [&] { return FindHeaderOnLine(position, m_fileLength); });
}

bool CCommonFileReader::ScanObjectText(std::int64_t position, std::int64_t endObj, TObjectTextEnd& textEnd)
{
    enum class TState { Text, Comment, LiteralString, HexString };
    TState state = TState::Text;
    std::int32_t depth = 0;
    // First up to the "endobj" found; when that lies in a string or a
    // comment, on to the next header that starts a line.
    std::int64_t bound = endObj + 1;
    bool extended = false;
    std::int64_t at = position;
    for (;;) {
        while (at < bound) {
            const BYTE* bytes = nullptr;
            const std::int64_t available = ScanBytesAt(at, KeywordLookBytes, bytes);
            if (available <= 0)
                return false;
            // A keyword across the chunk's end is looked at in the next one.
            const std::int64_t usable =
                at + available >= m_fileLength ? available : std::max<std::int64_t>(1, available - KeywordLookBytes);
            const auto holds = [&](std::int64_t i, const char* keyword, std::int64_t length) {
                return available - i >= length && std::equal(keyword, keyword + length, bytes + i);
            };
            std::int64_t i = 0;
            for (; i < usable && at + i < bound; ++i) {
                const BYTE c = bytes[i];
                switch (state) {
                case TState::Text:
                    if (c == '%') {
                        state = TState::Comment;
                    } else if (c == '(') {
                        state = TState::LiteralString;
                        depth = 0;
                    } else if (c == '<') {
                        if (i + 1 < available && bytes[i + 1] == '<')
                            ++i;
                        else
                            state = TState::HexString;
                    } else if (holds(i, EndObjKeyword, EndObjKeywordLength)) {
                        textEnd = {at + i, false};
                        return true;
                    } else if (holds(i, StreamKeyword, StreamKeywordLength) && FollowsDictionary(at + i)) {
                        textEnd = {at + i, true};
                        return true;
                    }
                    break;
                case TState::Comment:
                    if (c == '\r' || c == '\n')
                        state = TState::Text;
                    break;
                case TState::HexString:
                    if (c == '>')
                        state = TState::Text;
                    break;
                case TState::LiteralString:
                    if (c == '\\')
                        ++i; // the escaped byte stands for itself here
                    else if (c == '(')
                        ++depth;
                    else if (c == ')' && depth > 0)
                        --depth;
                    else if (c == ')')
                        state = TState::Text;
                    break;
                }
            }
            at += i;
        }
        if (extended)
            return false;
        extended = true;
        const std::int64_t header = FindHeaderOnLine(endObj);
        bound = header < 0 ? m_fileLength : header;
    }
}

std::int64_t CCommonFileReader::FindObjectEnd(std::int64_t header, std::int64_t position)
{
    // An object whose "endobj" is missing ends where the next object's header
    // starts a line; otherwise the repair would take the next object's
    // "endobj" for its own and lose that object.
    std::int64_t end = -1;
    std::int64_t next = -1;
    const std::int64_t plainEnd = FindPlainObjectEnd(position, end, next);
    // The text of an object may hold "endobj" in a string (an information
    // dictionary quoting a file, say): the object ends at the first one
    // outside strings and comments, as the load that parses it sees it. A
    // string that does not close before the next header leaves the first
    // "endobj" in force, as it does for the objects up to that header, so
    // that no byte is looked at twice.
    if (end >= 0 && next < 0 && position >= m_firstEndObjUntil) {
        TObjectTextEnd textEnd;
        if (ScanObjectText(position, end, textEnd)) {
            if (!textEnd.stream)
                return textEnd.at + EndObjKeywordLength;
            return FindStreamObjectEnd(header, textEnd.at);
        }
        const std::int64_t nextHeader = FindHeaderOnLine(end);
        m_firstEndObjUntil = nextHeader < 0 ? m_fileLength : nextHeader;
    }
    const std::int64_t textEnd = next >= 0 ? next : end;
    // Stream data may hold the text "endobj" (a content stream about PDF, an
    // uncompressed embedded file): an object whose dictionary is followed by
    // the keyword stream before that "endobj" ends after its "endstream".
    std::int64_t stream = textEnd < 0 ? -1 : FindKeywordForward(position, StreamKeyword, textEnd);
    while (stream >= 0 && !FollowsDictionary(stream))
        stream = FindKeywordForward(stream + StreamKeywordLength, StreamKeyword, textEnd);
    if (stream < 0)
        return plainEnd;
    return FindStreamObjectEnd(header, stream);
}

std::int64_t CCommonFileReader::FindPlainObjectEnd(std::int64_t position, std::int64_t& endObj, std::int64_t& next)
{
    endObj = FindEndObj(position);
    next = FindHeaderOnLine(position, endObj < 0 ? m_fileLength : endObj);
    if (next >= 0)
        return next;
    return endObj < 0 ? -1 : endObj + EndObjKeywordLength;
}

std::int64_t CCommonFileReader::FindStreamObjectEnd(std::int64_t header, std::int64_t stream)
{
    // Data of the Length the dictionary states, where "endstream" follows
    // it, ends there, as the load of the object reads it: such data may hold
    // the text "endstream" (a file quoted whole, an uncompressed stream that
    // holds another's text), and the objects and trailers after that text
    // are none of the file's.
    const std::int64_t stated = StatedStreamDataEnd(header, stream);
    const std::int64_t endStream =
        FindKeywordForward(stated >= 0 ? stated : stream + StreamKeywordLength, EndStreamKeyword);
    if (endStream < 0)
        return -1;
    std::int64_t endObj = -1;
    std::int64_t next = -1;
    return FindPlainObjectEnd(endStream + EndStreamKeywordLength, endObj, next);
}

std::int64_t CCommonFileReader::StatedStreamDataEnd(std::int64_t header, std::int64_t stream)
{
    std::int64_t end = -1;
    PassingOverDamage([&] {
        Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(header, DictionaryRingSize, stream - header, SmallReadAhead);
        const CPdfLexeme* number = lexer->GetNextLexeme();
        const CPdfLexeme* generation = lexer->GetNextLexeme();
        if (number == nullptr || !number->Is(LK_IntegerNumber) || generation == nullptr ||
            !generation->Is(LK_IntegerNumber) || !IsKeyword(lexer->GetNextLexeme(), KW_obj))
            return;
        CPdfLexemesBufferedSupplier supplier(lexer.Get());
        CGeneralObjectsParser parser(m_document, &supplier, m_limits);
        Tsl::CPtr<CPdfValue> value;
        parser.ReadObject(value);
        if (value.IsNull() || value->GetType() != PdfValueDictionary)
            return;
        // The data starts after the line end that follows the keyword.
        std::int64_t dataStart = stream + StreamKeywordLength;
        BYTE lineEnd[2] = {};
        const std::int64_t got = ReadAt(dataStart, lineEnd, sizeof lineEnd);
        if (got > 0 && lineEnd[0] == '\r')
            dataStart += got > 1 && lineEnd[1] == '\n' ? 2 : 1;
        else if (got > 0 && lineEnd[0] == '\n')
            dataStart += 1;
        const std::int64_t length = ConfirmedStreamLength(value->AsDictionary(), dataStart);
        if (length >= 0)
            end = dataStart + length;
    });
    return end;
}

bool CCommonFileReader::FollowsDictionary(std::int64_t position)
{
    BYTE before[DictionaryEndLookBytes];
    const std::int64_t start = std::max<std::int64_t>(0, position - DictionaryEndLookBytes);
    std::int64_t at = ReadAt(start, before, position - start);
    while (at > 0 && PdfChars::IsWhite(before[at - 1]))
        --at;
    return at > 0 && before[at - 1] == '>';
}

void CCommonFileReader::Reconstruct()
{
    if (!m_items.IsEmpty())
        TSL_INTERNAL_ERROR();
    m_freeEntries.RemoveAll();
    // The numbers of the cross-reference streams met before are dropped:
    // the repair does not take such objects, and a later update may have
    // given the number to an object of the document.
    m_xrefStreamNumbers.RemoveAll();
    m_xrefStreamPlaces.RemoveAll();

    std::vector<TRepairEntry> entries;
    // Every trailer and cross-reference stream dictionary, in file order.
    Tsl::CArray<Tsl::CPtr<CPdfDictionary>> trailers;
    std::vector<TRepairEntry> unread;
    CollectRepairEntries(entries, &trailers, unread);
    SelectRepairedItems(entries);

    FindRepairTrailer(trailers);
    TEncryptReference reference;
    NoteEncrypt(FindTrailerBackward("Encrypt", m_fileLength).Get(), reference);
    if (!reference.IsSet())
        return;
    ReadEncryption(reference);
    if (unread.empty() || m_document->GetObjectEncryptor() == nullptr)
        return;
    for (const TRepairEntry& stream : unread)
        AddObjectStreamItems(stream, entries, true);
    // The encryption dictionary is no object of the document.
    std::erase_if(entries, [&](const TRepairEntry& entry) { return entry.number == reference.objectNumber; });
    SelectRepairedItems(entries);
}

void CCommonFileReader::CollectRepairEntries(std::vector<TRepairEntry>& entries,
                                             Tsl::CArray<Tsl::CPtr<CPdfDictionary>>* trailers,
                                             std::vector<TRepairEntry>& unread)
{
    std::int64_t gapStart = 0;
    if (trailers)
        m_repairGaps.clear();
    // The whole file is scanned, also past its first %%EOF: the objects of
    // its incremental updates come after it, and the last definition of a
    // number is the one in force.
    std::int64_t hit = -1;
    std::int64_t candidate = FindNextObjectHeader(0, hit);
    while (candidate >= 0) {
        std::int32_t number = 0;
        std::int32_t generation = 0;
        if (!ParseObjectHeaderBackward(*m_file, candidate, -1, number, generation)) {
            // Not a header ("endobj", or "obj" inside other bytes): search on
            // right after it rather than skipping to an end that may lie in
            // the next object.
            candidate = FindNextObjectHeader(hit + ObjKeywordLength, hit);
            continue;
        }
        const std::int64_t end = FindObjectEnd(candidate, hit + ObjKeywordLength);
        // An object cut off by the end of the file is not taken.
        if (end < 0)
            break;
        if (trailers) {
            CollectTrailers(gapStart, candidate, *trailers);
            m_repairGaps.emplace_back(gapStart, candidate);
        }
        gapStart = end;
        TRepairEntry entry;
        entry.number = number;
        entry.generation = generation;
        entry.position = candidate;
        Tsl::CPtr<CPdfDictionary> dictionary;
        ClassifyRepairedObject(entry, end, dictionary);
        if (entry.xrefStream) {
            if (trailers)
                trailers->Add(dictionary);
        } else {
            entries.push_back(entry);
        }
        candidate = FindNextObjectHeader(end, hit);
    }
    if (candidate < 0 && trailers)
        CollectTrailers(gapStart, m_fileLength, *trailers);
    if (trailers)
        m_repairGaps.emplace_back(gapStart, m_fileLength);

    // The objects inside the object streams found; those of an encrypted
    // file can be read only once a password gave the key.
    const std::size_t directCount = entries.size();
    for (std::size_t i = 0; i < directCount; ++i) {
        // A copy: the entries grow while the stream is read.
        const TRepairEntry stream = entries[i];
        if (stream.objectStream && !AddObjectStreamItems(stream, entries, false))
            unread.push_back(stream);
    }
}

namespace {

// The reader that scans the file of a document read before for its object
// headers, as the repair does, and reads nothing else of it.
class CObjectHeaderScan final : public CCommonFileReader {
public:
    CObjectHeaderScan(CDocument& document, IPdfParsingParams* params)
        : CCommonFileReader(document.GetSourceFile(), params, &document, document.GetWarningCallback())
    {
    }

    CXrefItemArray Scan() { return ScanObjectHeaderItems(); }

protected:
    void ResetReadState() override {}
    void ReadEncryption(const TEncryptReference&) override {}
    void ReadTrailerInfo(bool) override {}
    Tsl::CString GetHeaderMarker() const override { return Tsl::CString(); }
    Tsl::CString GetAlternativeHeaderMarker() const override { return Tsl::CString(); }
    Tsl::CString GetVersionPrefix() const override { return Tsl::CString(); }
};

} // namespace

CXrefItemArray CCommonFileReader::ScanObjectHeaderItems()
{
    m_headerOffset = std::max<std::int64_t>(m_document->GetHeaderOffset(), 0);
    std::vector<TRepairEntry> entries;
    std::vector<TRepairEntry> unread;
    CollectRepairEntries(entries, nullptr, unread);
    // The key is known when the document was opened with its password.
    if (m_document->GetObjectEncryptor() != nullptr) {
        for (const TRepairEntry& stream : unread)
            AddObjectStreamItems(stream, entries, true);
    }
    // The encryption dictionary is no object of the document.
    if (const std::int32_t encryption = m_document->GetEncryptEntry().number; encryption > 0)
        std::erase_if(entries, [&](const TRepairEntry& entry) { return entry.number == encryption; });
    SelectRepairedItems(entries);
    return m_items;
}

CXrefItemArray CCommonFileReader::ScanObjectHeaders(CDocument& document)
{
    TSL_CHECK_INTERNAL(document.GetSourceFile() != nullptr);
    const Tsl::CPtr<IPdfParsingParams> params = Tsl::CreateObject<IPdfParsingParams>(PdfParsingParamsClassName);
    CObjectHeaderScan scan(document, params.Get());
    return scan.Scan();
}

void CCommonFileReader::SelectRepairedItems(std::vector<TRepairEntry>& entries)
{
    // The last definition of each number; objects of an object stream whose
    // number a later object took are lost with it.
    std::stable_sort(entries.begin(), entries.end(), [](const TRepairEntry& a, const TRepairEntry& b) {
        if (a.number != b.number)
            return a.number < b.number;
        return a.position < b.position;
    });
    std::vector<const TRepairEntry*> winners;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].number == entries[i].number)
            continue;
        winners.push_back(&entries[i]);
    }
    auto streamInForce = [&](const TRepairEntry& entry) {
        const auto found =
            std::lower_bound(winners.begin(), winners.end(), entry.streamNumber,
                             [](const TRepairEntry* winner, std::int32_t number) { return winner->number < number; });
        return found != winners.end() && (*found)->number == entry.streamNumber && (*found)->objectStream &&
               (*found)->position == entry.position;
    };
    m_items.RemoveAll();
    for (const TRepairEntry* winner : winners) {
        CXrefItem item;
        item.number = winner->number;
        item.order = 1;
        if (winner->indexInStream >= 0) {
            if (!streamInForce(*winner))
                continue;
            item.compressed = true;
            item.generation = winner->indexInStream;
            item.offset = winner->streamNumber;
        } else {
            item.generation = winner->generation;
            item.offset = winner->position - m_headerOffset;
        }
        m_items.Add(item);
    }
}

void CCommonFileReader::ClassifyRepairedObject(TRepairEntry& entry, std::int64_t end,
                                               Tsl::CPtr<CPdfDictionary>& dictionary)
{
    BYTE bytes[TypeLookBytes];
    const std::int64_t got = ReadAt(entry.position, bytes, std::min(TypeLookBytes, end - entry.position));
    if (got <= 0)
        return;
    // Only the dictionary before the stream data counts. One longer than the
    // bytes looked at (a cross-reference stream's dictionary with a long ID,
    // say) is told by its value, as a short one that names either type is.
    const std::int32_t length = Varnet::ScanTo(bytes, got, StreamKeyword);
    if (length < 0 && got == end - entry.position)
        return;
    if (length >= 0 && Varnet::ScanTo(bytes, length, ObjectStreamType) < 0 &&
        Varnet::ScanTo(bytes, length, XrefStreamType) < 0)
        return;
    // An object too damaged to parse is taken as it is; loading it will tell.
    TPdfFileObject object;
    bool read = false;
    if (!PassingOverDamage([&] { read = ReadFileObject(entry.position, entry.number, object); }) || !read ||
        object.GetDictionary() == nullptr)
        return;
    dictionary = object.GetDictionary();
    const CPdfValue* type = dictionary->Lookup("Type");
    entry.objectStream = IsNameValue(type, "ObjStm") && object.HasStream();
    entry.xrefStream = IsNameValue(type, "XRef") && object.HasStream();
}

bool CCommonFileReader::AddObjectStreamItems(const TRepairEntry& stream, std::vector<TRepairEntry>& entries,
                                             bool decrypt)
{
    // A damaged stream, or one whose data is encrypted, gives no objects;
    // the rest of the repair goes on.
    bool added = false;
    PassingOverDamage([&] {
        TPdfFileObject object;
        if (!ReadFileObject(stream.position, stream.number, object))
            return;
        std::vector<BYTE> data;
        DecodeStreamData(object, m_limits.maxStructureStreamBytes, data, decrypt);
        Tsl::CArray<std::int32_t> numbers;
        Tsl::CArray<std::int64_t> offsets;
        std::int64_t first = 0;
        if (!ParseObjectStreamHeader(object, data, numbers, offsets, first))
            return;
        // Each object found costs a record, which a few bytes of a
        // compressed stream can claim: past the limit of rows the stream
        // counts as damaged.
        CheckFileIsValidWithMessage(static_cast<std::int64_t>(entries.size() + numbers.GetSize()) <=
                                    m_limits.maxXrefRows);
        for (std::size_t i = 0; i < numbers.GetSize(); ++i) {
            if (numbers[i] < 1)
                continue;
            TRepairEntry entry;
            entry.number = numbers[i];
            entry.position = stream.position;
            entry.indexInStream = static_cast<std::int32_t>(i);
            entry.streamNumber = stream.number;
            entries.push_back(entry);
        }
        added = true;
    });
    return added;
}

void CCommonFileReader::CollectTrailers(std::int64_t from, std::int64_t to,
                                        Tsl::CArray<Tsl::CPtr<CPdfDictionary>>& trailers)
{
    for (std::int64_t hit = FindKeywordForward(from, TrailerKeyword, to); hit >= 0;
         hit = FindKeywordForward(hit + TrailerKeywordLength, TrailerKeyword, to)) {
        Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(hit, TrailerRingSize, -1, SmallReadAhead);
        if (!IsKeyword(lexer->GetNextLexeme(), KW_trailer))
            continue;
        CPdfLexemesBufferedSupplier supplier(lexer.Get());
        CGeneralObjectsParser parser(m_document, &supplier, m_limits);
        Tsl::CPtr<CPdfValue> value;
        if (!PassingOverDamage([&] { parser.ReadObject(value); }))
            continue;
        if (!value.IsNull() && value->GetType() == PdfValueDictionary)
            trailers.Add(Tsl::CPtr<CPdfDictionary>(value->AsDictionary()));
    }
}

void CCommonFileReader::FindRepairTrailer(const Tsl::CArray<Tsl::CPtr<CPdfDictionary>>& trailers)
{
    // A trailer that the search before the repair found stands, unless the
    // scan found it inside an object: in the data of a stream that quotes a
    // file, say, whose keywords a search of bytes cannot tell from the file's.
    if (m_backwardTrailerSearched) {
        if (m_backwardTrailer.IsNull() || IsBetweenRepairedObjects(m_backwardTrailerPosition))
            return;
        m_backwardTrailer = nullptr;
        m_backwardTrailerSearched = false;
    }
    if (trailers.IsEmpty()) {
        // A file cut inside an object: its trailer may still be in its tail.
        std::int64_t position = -1;
        Tsl::CPtr<CPdfTrailer> found;
        PassingOverDamage([&] { found = FindTrailerKeywordBackward(m_fileLength, position); });
        if (IsBetweenRepairedObjects(position))
            m_backwardTrailer = found;
        m_backwardTrailerPosition = position;
        m_backwardTrailerSearched = true;
        return;
    }
    // The trailers of all revisions together, the later ones winning: the
    // last trailer of a linearised file or of an update may lack the Root
    // or the ID that an earlier one gives.
    Tsl::CPtr<CPdfDictionary> merged;
    m_document->GetValueCreator().CreateDictionary(merged);
    for (const Tsl::CPtr<CPdfDictionary>& trailer : trailers) {
        for (std::int32_t i = 0; i < trailer->GetCount(); ++i) {
            Tsl::CString key;
            trailer->GetKeyAt(key, i);
            merged->SetAt(key, trailer->GetValueAt(i));
        }
    }
    m_backwardTrailer = Tsl::MakeObject<CPdfTrailer>(merged.Get());
    m_backwardTrailerSearched = true;
}

bool CCommonFileReader::IsBetweenRepairedObjects(std::int64_t position) const
{
    if (position < 0)
        return false;
    const auto after = std::upper_bound(m_repairGaps.begin(), m_repairGaps.end(), position,
                                        [](std::int64_t at, const auto& gap) { return at < gap.first; });
    return after != m_repairGaps.begin() && position < std::prev(after)->second;
}

} // namespace Quillon
