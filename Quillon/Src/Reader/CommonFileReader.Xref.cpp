// The chain of cross-reference sections: classic tables with their
// trailers, cross-reference streams, the streams of hybrid files, and the
// choice of one entry per object number.
#include "Reader/CommonFileReader.h"

#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Base/PdfCharacterClasses.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Quillon/DocumentParams.h"
#include "Base/QuillonMessages.h"
#include "Varnet/Scan.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>

namespace Quillon {
namespace {

constexpr int TableRingSize = 1024;
const char* const XrefKeyword = "xref";
constexpr std::int32_t XrefKeywordLength = 4;

// A cross-reference stream row: three fields of at most 8 bytes each.
constexpr std::int32_t XrefStreamFieldCount = 3;
constexpr std::int32_t MaxXrefStreamFieldWidth = 8;
constexpr std::int64_t XrefRowFree = 0;
constexpr std::int64_t XrefRowInUse = 1;
constexpr std::int64_t XrefRowCompressed = 2;

// The trailer keys a cross-reference stream's dictionary stands in for.
const char* const StreamTrailerKeys[] = {"ID", "Root", "Size", "Encrypt", "Prev", "Info"};

// A keyword, or a word that is none: both can stand for a row's type.
bool IsWord(const CPdfLexeme* lexeme)
{
    return lexeme != nullptr && (lexeme->Is(LK_Command) || lexeme->Is(LK_Undefined));
}

bool IsInteger(const CPdfLexeme* lexeme)
{
    return lexeme != nullptr && lexeme->Is(LK_IntegerNumber);
}

// The integer of a value, or a file error for another kind.
std::int64_t RequireInteger(const CPdfValue* value)
{
    if (value == nullptr || value->GetType() != PdfValueInt)
        GenerateInvalidFileError();
    return value->AsInt()->GetValue();
}

// The subsections and row widths of a cross-reference stream.
struct TXrefStreamLayout {
    std::int32_t widths[XrefStreamFieldCount] = {};
    std::int64_t rowSize = 0;
    // The first number of each subsection as the file gives it.
    Tsl::CArray<std::int64_t> firsts;
    Tsl::CArray<std::uint32_t> counts;
    std::int64_t rowCount = 0;
};

// The layout of a stream read after `rowsBefore` rows of other sections.
void ReadXrefStreamLayout(const CPdfDictionary& dictionary, const CPdfReadLimits& limits, std::int64_t rowsBefore,
                          TXrefStreamLayout& layout)
{
    const CPdfValue* w = dictionary.Lookup("W");
    if (w == nullptr || w->GetType() != PdfValueArray || w->AsArray()->GetSize() != XrefStreamFieldCount)
        GenerateInvalidFileError();
    for (std::int32_t i = 0; i < XrefStreamFieldCount; ++i) {
        const std::int32_t width = CheckFileInt32(RequireInteger(w->AsArray()->GetAt(i)));
        // Wider fields cannot be held in 64 bits.
        CheckFileIsValidWithMessage(width >= 0 && width <= MaxXrefStreamFieldWidth);
        layout.widths[i] = width;
        layout.rowSize += width;
    }
    // Rows of no bytes would let a count of billions take no data at all.
    CheckFileIsValidWithMessage(layout.rowSize > 0);

    const CPdfValue* index = dictionary.Lookup("Index");
    if (index == nullptr) {
        // The default Index [0 Size].
        layout.firsts.Add(0);
        layout.counts.Add(CheckFileUInt32(RequireInteger(dictionary.Lookup("Size"))));
    } else {
        if (index->GetType() != PdfValueArray)
            GenerateInvalidFileError();
        const CPdfArray* pairs = index->AsArray();
        CheckFileIsValidWithMessage(pairs->GetSize() % 2 == 0);
        for (std::int32_t i = 0; i < pairs->GetSize(); i += 2) {
            // Numbers outside 1..2^31-1 give no entries; a first number
            // beyond 32 bits is kept whole so that it cannot wrap onto low
            // numbers.
            layout.firsts.Add(RequireInteger(pairs->GetAt(i)));
            layout.counts.Add(CheckFileUInt32(RequireInteger(pairs->GetAt(i + 1))));
        }
    }
    const std::int64_t maxRows =
        std::min(limits.maxStructureStreamBytes / layout.rowSize, limits.maxXrefRows - rowsBefore);
    for (const std::uint32_t count : layout.counts) {
        layout.rowCount += count;
        CheckFileIsValidWithMessage(layout.rowCount <= maxRows);
    }
}

} // namespace

void CCommonFileReader::ReadXrefChain(std::int64_t offset)
{
    m_items.RemoveAll();
    m_freeEntries.RemoveAll();
    m_xrefRows = 0;
    TEncryptReference kept;
    while (offset != -1) {
        TEncryptReference reference;
        ReadXrefSection(offset, reference);
        // The newest section whose trailer names an encryption dictionary decides.
        if (!kept.IsSet())
            kept = reference;
    }
    if (kept.IsSet())
        ReadEncryption(kept);
}

void CCommonFileReader::ReadXrefSection(std::int64_t& offset, TEncryptReference& reference)
{
    ++m_sectionCounter;
    const std::int32_t order = m_sectionCounter;
    std::int64_t position = ToPosition(offset);
    if (position >= 0 && position < m_fileLength) {
        // A section read before ends the chain: the guard against Prev loops.
        if (m_positionsRead.Contains(position)) {
            offset = -1;
            return;
        }
        if (ReadSectionAt(position, order, offset, reference))
            return;
    } else {
        position = m_fileLength;
    }
    // The offset is off: a section of either kind near it, or the last one
    // of the file.
    position = LocateSectionNear(position);
    if (order == 0 && IsFollowedByLaterRevision(position)) {
        // The section found is older than the file's newest revision, whose
        // own section is lost: only a scan of the whole file reads what the
        // newest revision holds.
        Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF);
        GenerateInvalidFileError(MSG_QUILLON_XREF_NOT_FOUND);
    }
    NoteRelocatedSection(order, position);
    if (m_positionsRead.Contains(position)) {
        offset = -1;
        return;
    }
    if (!ReadSectionAt(position, order, offset, reference))
        GenerateInvalidFileError();
}

void CCommonFileReader::NoteRelocatedSection(std::int32_t order, std::int64_t position)
{
    Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF);
    if (order == 0) {
        // An update chains to the newest section where it really stands.
        m_xrefOffset = position - m_headerOffset;
        m_document->SetLastXrefOffset(m_xrefOffset);
    } else {
        // The newest section leads to a place with no section: an update
        // chained to it would lead there too, so it lists every object.
        m_document->SetLastXrefOffset(-1);
        m_document->SetRepaired(true);
    }
}

void CCommonFileReader::ReadXrefTable(std::int64_t position, std::int64_t& offset, TEncryptReference& reference)
{
    Tsl::CPtr<CPdfXrefTable> table = ReadXrefTableRows(position);
    CPdfValue* encrypt = table->GetTrailerValue("Encrypt");
    if (encrypt != nullptr)
        m_encrypted = true;
    NoteEncrypt(encrypt, reference);
    AddXrefTable(table.Get());

    // The stream of a hybrid file is a section of its own that belongs to
    // this table's revision; its Prev is not followed, and a stream named by
    // a stream is not read (its table would start a chain of its own).
    const CPdfValue* stream = table->GetXRefStm();
    if (stream != nullptr && stream->GetType() == PdfValueInt && m_hybridTableOrder < 0) {
        std::int64_t hiddenOffset = stream->AsInt()->GetValue();
        m_hybridTableOrder = table->GetSections().GetOrder();
        try {
            ReadXrefSection(hiddenOffset, reference);
        } catch (...) {
            m_hybridTableOrder = -1;
            throw;
        }
        m_hybridTableOrder = -1;
    }

    const CPdfValue* prev = table->GetPrev();
    offset = prev == nullptr ? -1 : RequireInteger(prev);
}

Tsl::CPtr<CPdfXrefTable> CCommonFileReader::ReadXrefTableRows(std::int64_t position)
{
    {
        // A table in the fixed form keeps its rows in the file.
        Tsl::CPtr<CPdfXrefSections> sections = Tsl::MakeObject<CPdfXrefSections>(m_sectionCounter);
        std::int64_t trailerPosition = -1;
        if (ReadFixedTableRows(position, *sections, trailerPosition)) {
            Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(trailerPosition, TableRingSize, -1, SmallReadAhead);
            if (IsKeyword(lexer->GetNextLexeme(), KW_trailer)) {
                Tsl::CPtr<CPdfTrailer> trailer = ReadTrailer(lexer.Get());
                return Tsl::MakeObject<CPdfXrefTable>(sections.Get(), trailer.Get());
            }
        }
    }
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(position, TableRingSize);
    if (!IsKeyword(lexer->GetNextLexeme(), KW_xref))
        GenerateInvalidFileError();
    Tsl::CPtr<CPdfXrefSections> sections = Tsl::MakeObject<CPdfXrefSections>(m_sectionCounter);
    Tsl::CPtr<CPdfTrailer> trailer;
    bool hasSubsection = false;

    const CPdfLexeme* a = lexer->GetNextLexeme();
    for (;;) {
        if (a == nullptr) {
            Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF);
            break;
        }
        if (IsKeyword(a, KW_trailer)) {
            trailer = ReadTrailer(lexer.Get());
            break;
        }
        if (IsWord(a)) {
            Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF_TRAILER);
            break;
        }
        if (!a->Is(LK_IntegerNumber)) {
            Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF);
            break;
        }
        const std::int64_t first = a->GetInt64();
        const CPdfLexeme* b = lexer->GetNextLexeme();
        if (!IsInteger(b)) {
            Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF);
            break;
        }
        const std::int64_t second = b->GetInt64();
        const CPdfLexeme* c = lexer->GetNextLexeme();
        if (c == nullptr) {
            Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF);
            break;
        }
        if (c->Is(LK_IntegerNumber)) {
            // A subsection header; the count is not compared with the rows.
            // A first number outside the object numbers would wrap onto
            // others: it is damage.
            if (first < 0 || first > std::numeric_limits<std::int32_t>::max()) {
                Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF);
                break;
            }
            sections->AddSection(static_cast<std::int32_t>(first), static_cast<std::int32_t>(second));
            hasSubsection = true;
            a = c;
            continue;
        }
        if (IsKeyword(c, KW_trailer)) {
            trailer = ReadTrailer(lexer.Get());
            break;
        }
        if (!IsWord(c) || !hasSubsection) {
            // A row needs a subsection to number it.
            Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF);
            break;
        }
        // A row: any keyword but "f" counts as in use.
        sections->AddItem(first, static_cast<std::int32_t>(second), IsKeyword(c, KW_f));
        a = lexer->GetNextLexeme();
    }
    return Tsl::MakeObject<CPdfXrefTable>(sections.Get(), trailer.Get());
}

namespace {

// The bytes of the file in chunks, for a walk forwards.
class CChunkReader {
public:
    static constexpr std::int64_t ChunkBytes = 0x40000;

    explicit CChunkReader(std::function<std::int64_t(std::int64_t, void*, std::int64_t)> read)
        : m_read(std::move(read))
    {
    }
    // The `count` bytes at the position (at most a chunk), or null when the
    // file ends before them.
    const BYTE* At(std::int64_t position, std::int64_t count)
    {
        if (position < m_start || position + count > m_start + m_length) {
            // Left unfilled: only the bytes the read stores are looked at, so
            // that a table near the end of a small file touches no more
            // memory than the file has.
            if (!m_buffer)
                m_buffer.reset(new BYTE[static_cast<std::size_t>(ChunkBytes)]);
            m_start = position;
            m_length = std::max<std::int64_t>(m_read(position, m_buffer.get(), ChunkBytes), 0);
            if (count > m_length)
                return nullptr;
        }
        return m_buffer.get() + (position - m_start);
    }

private:
    std::function<std::int64_t(std::int64_t, void*, std::int64_t)> m_read;
    std::unique_ptr<BYTE[]> m_buffer;
    std::int64_t m_start = 0;
    std::int64_t m_length = 0;
};

// The largest count of digits read as a subsection's first number or count.
constexpr int MaxHeaderDigits = 9;
const char* const TrailerKeyword = "trailer";
constexpr std::int64_t TrailerKeywordLength = 7;

} // namespace

bool CCommonFileReader::ReadFixedTableRows(std::int64_t position, CPdfXrefSections& sections,
                                           std::int64_t& trailerPosition)
{
    CChunkReader bytes([this](std::int64_t at, void* buffer, std::int64_t count) {
        return ReadAt(at, buffer, count);
    });
    const BYTE* keyword = bytes.At(position, XrefKeywordLength + 1);
    if (keyword == nullptr || std::memcmp(keyword, XrefKeyword, XrefKeywordLength) != 0 ||
        !PdfChars::IsWhite(keyword[XrefKeywordLength]))
        return false;
    std::int64_t at = position + XrefKeywordLength;
    // Reads a number of at most MaxHeaderDigits digits at `at`.
    const auto readNumber = [&](std::int64_t& value) {
        value = 0;
        int digits = 0;
        for (const BYTE* c; (c = bytes.At(at, 1)) != nullptr && PdfChars::IsDigit(*c); ++at) {
            if (++digits > MaxHeaderDigits)
                return false;
            value = value * 10 + (*c - '0');
        }
        return digits > 0;
    };
    const auto skipWhite = [&] {
        const BYTE* c;
        while ((c = bytes.At(at, 1)) != nullptr && PdfChars::IsWhite(*c))
            ++at;
        return c;
    };
    struct TSubsection {
        std::int64_t first;
        std::int64_t count;
        std::int64_t rows;
    };
    std::vector<TSubsection> found;
    for (;;) {
        const BYTE* c = skipWhite();
        if (c == nullptr)
            return false;
        const BYTE* word = bytes.At(at, TrailerKeywordLength + 1);
        if (word != nullptr && std::memcmp(word, TrailerKeyword, TrailerKeywordLength) == 0 &&
            (PdfChars::IsWhite(word[TrailerKeywordLength]) || PdfChars::IsDelimiter(word[TrailerKeywordLength]))) {
            trailerPosition = at;
            break;
        }
        std::int64_t first = 0;
        std::int64_t count = 0;
        // A first number outside the object numbers is damage the rows
        // read by their words report.
        if (!readNumber(first) || first > std::numeric_limits<std::int32_t>::max())
            return false;
        // One space or more, then the count and a line end.
        c = bytes.At(at, 1);
        if (c == nullptr || (*c != ' ' && *c != '\t'))
            return false;
        while ((c = bytes.At(at, 1)) != nullptr && (*c == ' ' || *c == '\t'))
            ++at;
        if (!readNumber(count))
            return false;
        c = bytes.At(at, 1);
        if (c == nullptr || !PdfChars::IsWhite(*c))
            return false;
        if (count > 0 && (c = skipWhite()) == nullptr)
            return false;
        const std::int64_t rows = at;
        // The rows are checked a chunk at a time.
        constexpr std::int64_t RowsPerChunk = CChunkReader::ChunkBytes / CXrefRowSource::RowBytes;
        for (std::int64_t k = 0; k < count;) {
            const std::int64_t n = std::min(count - k, RowsPerChunk);
            const BYTE* row = bytes.At(at, n * CXrefRowSource::RowBytes);
            if (row == nullptr)
                return false;
            for (std::int64_t i = 0; i < n; ++i, row += CXrefRowSource::RowBytes) {
                if (!CXrefRowSource::IsRow(row))
                    return false;
            }
            k += n;
            at += n * CXrefRowSource::RowBytes;
        }
        found.push_back(TSubsection{first, count, rows});
    }
    if (m_rowSource.IsNull())
        m_rowSource = Tsl::MakeObject<CXrefRowSource>(m_file, m_fileLength);
    for (const TSubsection& subsection : found) {
        sections.AddSection(static_cast<std::int32_t>(subsection.first), static_cast<std::int32_t>(subsection.count));
        sections.GetSectionAt(sections.GetSectionCount() - 1)
            .GetItems()
            .SetRows(m_rowSource.Get(), subsection.rows, static_cast<std::size_t>(subsection.count));
    }
    return true;
}

Tsl::CPtr<CPdfTrailer> CCommonFileReader::ReadTrailer(CPdfSyntaxParser* lexer)
{
    if (lexer == nullptr)
        TSL_INTERNAL_ERROR();
    CPdfLexemesBufferedSupplier supplier(lexer);
    CGeneralObjectsParser parser(m_document, &supplier, m_limits);
    Tsl::CPtr<CPdfValue> value;
    parser.ReadObject(value);
    if (value.IsNull() || value->GetType() != PdfValueDictionary) {
        Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_CORRUPTED_XREF_TRAILER);
        return nullptr;
    }
    return Tsl::MakeObject<CPdfTrailer>(value->AsDictionary());
}

bool CCommonFileReader::ReadXrefStreamObject(std::int64_t position, TPdfFileObject& object)
{
    if (!ReadFileObject(position, -1, object))
        return false;
    const CPdfDictionary* dictionary = object.GetDictionary();
    return dictionary != nullptr && IsNameValue(dictionary->Lookup("Type"), "XRef");
}

void CCommonFileReader::ReadXrefStream(const TPdfFileObject& object, std::int64_t& offset, TEncryptReference& reference)
{
    CPdfDictionary* dictionary = object.GetDictionary();
    if (dictionary != nullptr)
        NoteEncrypt(dictionary->Lookup("Encrypt"), reference);
    m_compressedKey = HasCompressedKey(dictionary);

    if (dictionary == nullptr || !IsNameValue(dictionary->Lookup("Type"), "XRef") || !object.HasStream())
        GenerateInvalidFileError();
    TXrefStreamLayout layout;
    ReadXrefStreamLayout(*dictionary, m_limits, m_xrefRows, layout);
    // Only the rows are decoded; what follows them is never looked at.
    std::vector<BYTE> data;
    DecodeStreamData(object, layout.rowCount * layout.rowSize, data);
    ReadXrefStreamRows(*dictionary, data, offset);

    if (!m_savingParams.IsNull())
        m_savingParams->SetUseXrefStream(true);
    m_readXrefStream = true;
    m_document->SetHasXrefStreams(true);
}

void CCommonFileReader::ReadXrefStreamRows(const CPdfDictionary& dictionary, const std::vector<BYTE>& data,
                                           std::int64_t& offset)
{
    TXrefStreamLayout layout;
    ReadXrefStreamLayout(dictionary, m_limits, m_xrefRows, layout);
    Tsl::CPtr<CPdfXrefSections> sections = Tsl::MakeObject<CPdfXrefSections>(m_sectionCounter);
    const auto rowSize = static_cast<std::size_t>(layout.rowSize);
    std::size_t at = 0;
    for (std::size_t s = 0; s < layout.firsts.GetSize(); ++s) {
        const std::int64_t first = layout.firsts[s];
        if (first < std::numeric_limits<std::int32_t>::min() || first > std::numeric_limits<std::int32_t>::max()) {
            // No number of such a subsection is an object number; its rows
            // still take their place in the data.
            at += rowSize * layout.counts[s];
            continue;
        }
        Tsl::CPtr<CPdfXrefSection> subsection(
            new CPdfXrefSection(static_cast<std::int32_t>(first), static_cast<std::int32_t>(layout.counts[s]),
                                Tsl::MakeObject<CPdfXrefItems>().Get(), m_sectionCounter));
        // The rows go into the entries as they are, with no item made for
        // each of them.
        CPdfXrefItems& items = subsection->GetItems();
        for (std::uint32_t k = 0; k < layout.counts[s]; ++k, at += rowSize) {
            if (data.size() < at + rowSize)
                GenerateInvalidFileError();
            const BYTE* row = data.data() + at;
            const std::int64_t type = ReadXrefStreamField(row, layout.widths, 0, XrefRowInUse);
            const std::int64_t field1 = ReadXrefStreamField(row, layout.widths, 1, -1);
            if (type == XrefRowFree) {
                // A free row's generation is never used; writers put all
                // bits set there in fields of any width.
                const std::int64_t generation = ReadXrefStreamField(row, layout.widths, 2, -1);
                items.Add(field1, static_cast<std::int32_t>(generation), true);
            } else if (type == XrefRowInUse) {
                const std::int64_t generation = ReadXrefStreamField(row, layout.widths, 2, 0);
                items.Add(field1, CheckFileInt32(generation), false);
            } else if (type == XrefRowCompressed) {
                const std::int64_t index = ReadXrefStreamField(row, layout.widths, 2, 0);
                items.AddCompressed(field1, CheckFileInt32(index));
            } else {
                // Other types are kept for later entry kinds and stand for
                // the null object: the row says nothing of its number. An
                // in-use row with no offset keeps the numbering of the rest.
                items.Add(0, 0, false);
            }
        }
        sections->Add(subsection.Get());
    }

    CPdfValueCreator& creator = m_document->GetValueCreator();
    Tsl::CPtr<CPdfDictionary> trailer;
    creator.CreateDictionary(trailer);
    for (const char* key : StreamTrailerKeys) {
        const CPdfValue* value = dictionary.Lookup(key);
        if (value == nullptr)
            continue;
        Tsl::CPtr<CPdfValue> copy;
        creator.CloneValue(copy, value);
        trailer->SetAt(key, copy.Get());
    }
    const CPdfValue* prev = dictionary.Lookup("Prev");
    offset = prev == nullptr ? -1 : RequireInteger(prev);
    AddXrefTable(
        Tsl::MakeObject<CPdfXrefTable>(sections.Get(), Tsl::MakeObject<CPdfTrailer>(trailer.Get()).Get()).Get());
}

std::int64_t CCommonFileReader::ReadXrefStreamField(const BYTE* row, const std::int32_t (&widths)[3],
                                                    std::int32_t field, std::int64_t defaultValue)
{
    const std::int32_t width = widths[field];
    if (width == 0)
        return defaultValue;
    std::int32_t start = 0;
    for (std::int32_t i = 0; i < field; ++i)
        start += widths[i];
    std::uint64_t value = 0;
    for (std::int32_t i = 0; i < width; ++i)
        value = value << 8 | row[start + i];
    return static_cast<std::int64_t>(value);
}

bool CCommonFileReader::HasCompressedKey(const CPdfDictionary* dictionary)
{
    return dictionary != nullptr && dictionary->HasKey("Compressed");
}

void CCommonFileReader::NoteEncrypt(CPdfValue* value, TEncryptReference& reference)
{
    if (value == nullptr)
        return;
    if (value->GetType() == PdfValueObjRef) {
        reference = TEncryptReference();
        reference.objectNumber = value->AsObjRef()->GetObjectNumber(m_document);
        reference.generation = value->AsObjRef()->GetGeneration(m_document);
    } else if (value->GetType() == PdfValueDictionary) {
        reference = TEncryptReference();
        reference.dictionary = value->AsDictionary();
    }
}

void CCommonFileReader::AddXrefTable(CPdfXrefTable* table)
{
    if (table == nullptr)
        TSL_INTERNAL_ERROR();
    m_tablesRead.Add(Tsl::CPtr<CPdfXrefTable>(table));
    const CPdfXrefSections& sections = table->GetSections();
    const std::int32_t order = sections.GetOrder();
    if (order >= 0) {
        const auto orderIndex = static_cast<std::size_t>(order);
        while (m_revisions.GetSize() <= orderIndex)
            m_revisions.Add(static_cast<std::int32_t>(m_revisions.GetSize()));
        m_revisions[orderIndex] = m_hybridTableOrder >= 0 ? m_hybridTableOrder : order;
    }

    for (std::size_t s = 0; s < sections.GetSectionCount(); ++s) {
        const CPdfXrefSection& subsection = sections.GetSectionAt(s);
        const CPdfXrefItems& entries = subsection.GetItems();
        m_xrefRows += static_cast<std::int64_t>(entries.GetSize());
        // The entries are looked at when their numbers are asked for; rows
        // left in the file were checked as they were read. An object stream
        // is named by a 32-bit object number.
        if (entries.IsInFile())
            continue;
        std::int64_t number = subsection.GetFirstObjectNumber();
        for (std::size_t k = 0; k < entries.GetSize(); ++k, ++number) {
            // Object 0 heads the free list and is never an object.
            if (number < 1 || number > std::numeric_limits<std::int32_t>::max())
                continue;
            const CPdfXrefItems::TEntry entry = entries.GetEntry(k);
            if (entry.compressed)
                CheckFileInt32(entry.offset);
        }
    }
}

void CCommonFileReader::NoteXrefStreamPlace(std::int32_t number, std::int32_t revision, std::int64_t offset)
{
    const TXrefStreamPlace* known = m_xrefStreamPlaces.Lookup(number);
    if (known == nullptr || revision < known->revision)
        m_xrefStreamPlaces.SetAt(number, TXrefStreamPlace{revision, offset});
}

std::int32_t CCommonFileReader::RevisionOf(std::int32_t order) const
{
    const auto index = static_cast<std::size_t>(order);
    return order >= 0 && index < m_revisions.GetSize() ? m_revisions[index] : order;
}

void CCommonFileReader::SelectNewestItems()
{
    struct TCandidate {
        std::int32_t number;
        std::int32_t revision;
        bool free;
        std::int32_t order;
        std::size_t item;
    };
    std::vector<TCandidate> candidates;
    candidates.reserve(m_items.GetSize() + m_freeEntries.GetSize());
    for (std::size_t i = 0; i < m_items.GetSize(); ++i)
        candidates.push_back({m_items[i].number, RevisionOf(m_items[i].order), false, m_items[i].order, i});
    for (const TFreeEntry& entry : m_freeEntries)
        candidates.push_back({entry.number, RevisionOf(entry.order), true, entry.order, 0});
    // Per number: the newest revision first, and in it the entries in use
    // first (a hybrid file's table marks the objects of its stream free),
    // then by section (the table before its stream), then in file order.
    std::stable_sort(candidates.begin(), candidates.end(), [](const TCandidate& x, const TCandidate& y) {
        if (x.number != y.number)
            return x.number < y.number;
        if (x.revision != y.revision)
            return x.revision < y.revision;
        if (x.free != y.free)
            return !x.free;
        return x.order < y.order;
    });
    CXrefItemArray selected;
    selected.Reserve(m_items.GetSize());
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        if (i > 0 && candidates[i].number == candidates[i - 1].number)
            continue;
        // A newest revision that marks the number free deleted the object.
        if (!candidates[i].free)
            selected.Add(m_items[candidates[i].item]);
    }
    m_items = std::move(selected);
    m_freeEntries.RemoveAll();
}

void CCommonFileReader::ReleaseReusedStreamNumbers(const CXrefItemTable& table)
{
    // An update may give the number of an older cross-reference stream to
    // an object of its own: its entry wins, and the number is no longer the
    // stream's. An entry that names the stream itself leaves it a stream.
    for (const auto& place : m_xrefStreamPlaces) {
        const TXrefStreamPlace& stream = place.value;
        CXrefItem item;
        if (table.Find(place.key, item) && RevisionOf(item.order) < stream.revision &&
            (item.compressed || item.offset != stream.offset))
            m_xrefStreamNumbers.Remove(place.key);
    }
}

} // namespace Quillon
