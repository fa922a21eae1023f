// Finding a cross-reference section elsewhere than its offset says: near
// the offset, or the last one of the file, of either kind (a classic table
// or a cross-reference stream); and telling whether the section found is
// the file's newest revision.
#include "Reader/CommonFileReader.h"

#include "Base/CheckFile.h"
#include "Base/PdfCharacterClasses.h"
#include "Base/QuillonMessages.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Varnet/Scan.h"

#include <algorithm>
#include <vector>

namespace Quillon {
namespace {

// The look near an offset reads 512 bytes around it, 256 of them before it.
constexpr std::int64_t NearWindowBefore = 256;
constexpr std::int64_t NearWindowBytes = 512;
// The backward look reads the last megabyte.
constexpr std::int64_t EndScanBytes = 0x100000;
const char* const XrefKeyword = "xref";
constexpr std::int64_t XrefKeywordLength = 4;
const char* const ObjKeyword = "obj";
constexpr std::int64_t ObjKeywordLength = 3;
const char* const XrefTypeName = "/XRef";
constexpr std::int64_t XrefTypeNameLength = 5;
const char* const TrailerKeyword = "trailer";
constexpr std::int64_t TrailerKeywordLength = 7;
const char* const StartXrefKeyword = "startxref";
constexpr std::int64_t StartXrefKeywordLength = 9;
// A cross-reference stream names its type within its dictionary: the header
// stands this close before the name.
constexpr std::int64_t TypeNameAfterHeaderBytes = 1024;
// Each look for a stream parses at most this many candidates, so that a
// file full of the name costs no more than a few objects.
constexpr int MaxStreamCandidates = 8;
constexpr int SectionRingSize = 256;

std::int64_t Distance(std::int64_t a, std::int64_t b)
{
    return a < b ? b - a : a - b;
}

} // namespace

bool CCommonFileReader::IsXrefStreamAt(std::int64_t position, std::int64_t* end)
{
    TPdfFileObject object;
    bool found = false;
    // A candidate too damaged to read is no section.
    PassingOverDamage([&] { found = ReadXrefStreamObject(position, object); });
    if (found && end != nullptr)
        *end = object.HasStream() ? object.dataStart + object.dataLength : position + ObjKeywordLength;
    return found;
}

std::int64_t CCommonFileReader::XrefStreamHeaderBefore(std::int64_t name)
{
    // The header of the object whose dictionary holds the name: the last
    // "obj" before it, within the dictionary's reach. A name found before
    // the file's header (in bytes that precede %PDF-) has none.
    if (name <= m_headerOffset)
        return -1;
    const std::int64_t from = std::max(name - TypeNameAfterHeaderBytes, m_headerOffset);
    std::vector<BYTE> bytes(static_cast<std::size_t>(name - from));
    const std::int64_t got = ReadAt(from, bytes.data(), name - from);
    const std::int32_t hit = Varnet::ScanBackTo(bytes.data(), got, ObjKeyword);
    if (hit < 0)
        return -1;
    const std::int64_t header = HeaderStartBefore(from + hit);
    std::int32_t number = 0;
    std::int32_t generation = 0;
    if (!ParseObjectHeaderBackward(*m_file, header, -1, number, generation))
        return -1;
    return IsXrefStreamAt(header, nullptr) ? header : -1;
}

bool CCommonFileReader::FindSectionNear(std::int64_t& position)
{
    const std::int64_t start = std::max(position - NearWindowBefore, m_headerOffset);
    BYTE buffer[NearWindowBytes];
    const std::int64_t got = ReadAt(start, buffer, NearWindowBytes);
    if (got <= 0)
        return false;
    std::int64_t best = -1;
    const auto consider = [&](std::int64_t candidate) {
        if (candidate >= 0 && (best < 0 || Distance(candidate, position) < Distance(best, position)))
            best = candidate;
    };
    // The keyword of a classic table, after whitespace ("startxref" holds it
    // too).
    for (std::int64_t from = 0; from < got;) {
        const std::int32_t hit = Varnet::ScanTo(buffer + from, got - from, XrefKeyword);
        if (hit < 0)
            break;
        const std::int64_t index = from + hit;
        if (index > 0 && PdfChars::IsWhite(buffer[index - 1]))
            consider(start + index);
        from = index + XrefKeywordLength;
    }
    // The header of a cross-reference stream.
    int candidates = 0;
    for (std::int64_t from = 0; from < got && candidates < MaxStreamCandidates;) {
        const std::int32_t hit = Varnet::ScanTo(buffer + from, got - from, ObjKeyword);
        if (hit < 0)
            break;
        const std::int64_t index = from + hit;
        from = index + ObjKeywordLength;
        const std::int64_t header = HeaderStartBefore(start + index);
        std::int32_t number = 0;
        std::int32_t generation = 0;
        if (header == start + index || !ParseObjectHeaderBackward(*m_file, header, -1, number, generation))
            continue;
        ++candidates;
        if (IsXrefStreamAt(header, nullptr))
            consider(header);
    }
    if (best < 0)
        return false;
    position = best;
    return true;
}

std::int64_t CCommonFileReader::FindSectionBackward()
{
    std::int64_t found = FindXrefBackward();
    // The last cross-reference stream of the last megabyte, when it comes
    // after the last table.
    const std::int64_t n = std::min(m_fileLength, EndScanBytes);
    const std::int64_t start = std::max(m_fileLength - n, found);
    if (start >= m_fileLength)
        return found;
    std::vector<BYTE> buffer(static_cast<std::size_t>(m_fileLength - start));
    const std::int64_t got = ReadAt(start, buffer.data(), m_fileLength - start);
    std::int64_t limit = got;
    for (int candidates = 0; limit > 0 && candidates < MaxStreamCandidates; ++candidates) {
        const std::int32_t hit = Varnet::ScanBackTo(buffer.data(), limit, XrefTypeName);
        if (hit < 0)
            break;
        limit = hit;
        // "/XRefStm" is a trailer's key, not the type.
        const std::int64_t after = hit + XrefTypeNameLength;
        if (after < got && PdfChars::IsRegular(buffer[static_cast<std::size_t>(after)]))
            continue;
        const std::int64_t header = XrefStreamHeaderBefore(start + hit);
        if (header >= 0 && header > found)
            return header;
    }
    return found;
}

std::int64_t CCommonFileReader::LocateSectionNear(std::int64_t position)
{
    if (FindSectionNear(position))
        return position;
    const std::int64_t found = FindSectionBackward();
    if (found < 0)
        GenerateInvalidFileError();
    return found;
}

bool CCommonFileReader::IsFollowedByLaterRevision(std::int64_t position)
{
    // Where the section's own part ends: after a table's trailer keyword,
    // after a stream's data.
    std::int64_t end = -1;
    if (!IsXrefStreamAt(position, &end)) {
        const std::int64_t trailer = FindKeywordForward(position, TrailerKeyword);
        end = trailer < 0 ? position + XrefKeywordLength : trailer + TrailerKeywordLength;
    }
    // A trailer after that belongs to a later table.
    if (FindKeywordForward(end, TrailerKeyword) >= 0)
        return true;
    // The first startxref is the section's own; another one ends a later
    // revision.
    const std::int64_t own = FindKeywordForward(end, StartXrefKeyword);
    if (own >= 0 && FindKeywordForward(own + StartXrefKeywordLength, StartXrefKeyword) >= 0)
        return true;
    // A cross-reference stream after it.
    int candidates = 0;
    for (std::int64_t name = FindKeywordForward(end, XrefTypeName); name >= 0 && candidates < MaxStreamCandidates;
         name = FindKeywordForward(name + XrefTypeNameLength, XrefTypeName)) {
        BYTE after = 0;
        if (ReadAt(name + XrefTypeNameLength, &after, 1) == 1 && PdfChars::IsRegular(after))
            continue;
        ++candidates;
        const std::int64_t header = XrefStreamHeaderBefore(name);
        if (header >= end)
            return true;
    }
    return false;
}

bool CCommonFileReader::ReadSectionAt(std::int64_t position, std::int32_t order, std::int64_t& offset,
                                      TEncryptReference& reference)
{
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(position, SectionRingSize, -1, SmallReadAhead);
    const CPdfLexeme* first = lexer->GetNextLexeme();
    if (first == nullptr)
        GenerateInvalidFileError();
    if (IsKeyword(first, KW_xref)) {
        m_positionsRead.Add(position);
        ReadXrefTable(position, offset, reference);
        return true;
    }
    lexer = nullptr;
    TPdfFileObject object;
    if (!ReadXrefStreamObject(position, object))
        return false;
    m_positionsRead.Add(position);
    m_xrefStreamNumbers.Add(object.number);
    ReadXrefStream(object, offset, reference);
    NoteXrefStreamPlace(object.number, RevisionOf(order), position - m_headerOffset);
    return true;
}

} // namespace Quillon
