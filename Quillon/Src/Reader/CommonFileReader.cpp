// The common frame of the file readers: the header, the end of the file and
// the warnings.
#include "Reader/CommonFileReader.h"

#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Streams/CommonStreams.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Base/PdfCharacterClasses.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Quillon/DocumentParams.h"
#include "Base/QuillonMessages.h"
#include "Tsl/Registry.h"
#include "Varnet/Scan.h"

#include <algorithm>
#include <limits>
#include <span>

namespace Quillon {
namespace {

// The header lies in the first kilobyte; its version digits within 25 bytes
// of the marker.
constexpr std::int64_t HeaderScanBytes = 1024;
constexpr std::int64_t VersionScanBytes = 25;
// startxref, %%EOF and the backward searches look at the last megabyte.
constexpr std::int64_t EndScanBytes = 0x100000;
constexpr std::int64_t LinearizedWindowBytes = 1024;
// A linearised file's first-page section follows the header closely.
constexpr std::int64_t XrefAfterHeaderBytes = 1280;
constexpr int SmallRingSize = 256;
constexpr int RingSize = 1024;

// The final check looks at the objects of the highest numbers, where a
// table that does not fit its file shows first.
constexpr std::size_t CheckedObjectCount = 5;

const char* const EndOfFileMarker = "%%EOF";
const char* const StartXrefKeyword = "startxref";
const char* const StartRefKeyword = "startref";
const char* const XrefKeyword = "xref";
constexpr std::int64_t XrefKeywordLength = 4;

} // namespace

bool CCommonFileReader::IsKeyword(const CPdfLexeme* lexeme, TPdfKeyword keyword) noexcept
{
    return lexeme != nullptr && lexeme->Is(LK_Command) && lexeme->GetCommand() == keyword;
}

bool CCommonFileReader::IsNameValue(const CPdfValue* value, const char* name)
{
    return value != nullptr && value->GetType() == PdfValueName && value->AsName()->IsName(name);
}

CPdfDictionary* TPdfFileObject::GetDictionary() const
{
    return value.IsNull() || value->GetType() != PdfValueDictionary ? nullptr : value->AsDictionary();
}

CCommonFileReader::CCommonFileReader(Tsl::CBaseFile* file, IPdfParsingParams* parsingParams, CDocument* document,
                                     IPdfWarningCallback* callback)
    : m_file(file), m_parsingParams(parsingParams), m_document(document), m_callback(callback)
{
    if (file == nullptr || parsingParams == nullptr || document == nullptr)
        TSL_INTERNAL_ERROR();
    m_xrefStreamNumbers.InitHashTable(InitialSetSize);
    m_positionsRead.InitHashTable(InitialSetSize);
    m_fileLength = file->GetLength();
    // What is read after the open (objects, streams, the reads of a save)
    // warns through the same callback.
    document->SetWarningCallback(callback);
}

CCommonFileReader::~CCommonFileReader() = default;

bool CCommonFileReader::Read()
{
    try {
        ResetReadState();
        m_file->Seek(0, Tsl::SEEK_FROM_START);
        ReadHeader();
        m_document->SetSourceFile(m_file);
        m_document->SetSourceLength(m_fileLength);
        m_document->SetHeaderOffset(m_headerOffset);
        m_document->SetVersion(m_version);
        m_linearized = IsLinearized();
        m_document->SetLinearized(m_linearized);
        try {
            ReadStructure();
        } catch (Tsl::CCheckException* e) {
            Tsl::CExceptionHolder holder(e);
            if (!IsFileDamage(*e) || !m_parsingParams->GetAllowRepair()) {
                holder.release();
                throw;
            }
            holder.reset();
            m_document->ResetObjects();
            ResetReadState();
            // The sections read so far name no section an update may chain to.
            m_document->SetLastXrefOffset(-1);
            m_document->SetRepaired(true);
            Reconstruct();
            PublishXrefItems();
            ReadTrailerInfo(true);
        }
        if (m_parsingParams->GetKeepEncryptionParams() && m_document->GetEncryptionSettings() != nullptr)
            PrepareEncryptionAfterRead();
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        if (!m_callback.IsNull()) {
            const bool password = e->GetError() == ERR_QUILLON_PASSWORD_NOT_FOUND;
            m_callback->HandleError(password ? PdfReadErrorPassword : PdfReadErrorOther, e);
        }
        return false;
    }
}

void CCommonFileReader::ReadStructure()
{
    // A missing %%EOF that the host takes for an error is damage the repair
    // may mend like any other at the end of the file.
    const std::int64_t startXref = FindStartXref();
    std::int64_t offset = -1;
    if (startXref >= 0) {
        offset = ReadStartXrefValue(startXref);
    } else {
        // The last section of the file, of either kind, unless a later
        // revision lost its own: then only a scan reads the newest.
        const std::int64_t position = FindSectionBackward();
        if (position < 0 || IsFollowedByLaterRevision(position))
            GenerateInvalidFileError(MSG_QUILLON_XREF_NOT_FOUND);
        offset = position - m_headerOffset;
    }
    m_xrefOffset = offset;
    m_document->SetLastXrefOffset(offset);
    ReadXrefChain(offset);
    PublishXrefItems();
    ReadTrailerInfo(false);
    // Cross-reference streams are written by tools that also write their
    // offsets right; what the catalog names is checked all the same, since
    // an object stream's offsets may still be wrong.
    if (!m_readXrefStream)
        CheckDocument();
    else
        CheckCatalog();
}

bool CCommonFileReader::ReadQuick()
{
    try {
        ResetReadState();
        ReadHeader();
        m_linearized = IsLinearized();
        m_document->SetLinearized(m_linearized);
        const std::int64_t startXref = FindStartXref();
        if (startXref >= 0 && IsXrefAt(ReadStartXrefValue(startXref)))
            return true;
        if (!m_linearized) {
            if (FindSectionBackward() < 0)
                GenerateInvalidFileError(MSG_QUILLON_XREF_NOT_FOUND);
        } else {
            HasXrefAfterHeader();
        }
        return true;
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        const Tsl::CError& error = e->GetError();
        // The file is readable; only its password or security handler is not.
        return error == ERR_QUILLON_PASSWORD_NOT_FOUND || error == ERR_QUILLON_UNKNOWN_ENCRYPTOR;
    }
}

void CCommonFileReader::CheckDocument()
{
    // The objects of the five highest numbers, made from their items alone:
    // the rest of the table stays unpublished, so that opening a file of a
    // million objects makes five of them.
    CPdfObjectsManager& manager = m_document->GetObjectsManager();
    if (m_publishedTable.IsNull())
        return;
    const CXrefItemTable& table = *m_publishedTable;
    std::size_t checked = 0;
    CXrefItem item;
    for (std::int32_t number = table.PreviousCandidate(std::numeric_limits<std::int32_t>::max());
         number > 0 && checked < CheckedObjectCount; number = table.PreviousCandidate(number - 1)) {
        if (!table.Find(number, item))
            continue;
        const Tsl::CPtr<CPdfObject> object = manager.GetObject(item.number, item.compressed ? 0 : item.generation);
        if (object.IsNull()) {
            // An offset that holds the header of another object: the table
            // does not fit the file, and the object it names is lost unless
            // the file is scanned.
            if (!item.compressed && HoldsAnotherObject(item))
                GenerateInvalidFileError(MSG_QUILLON_XREF_NOT_FOUND);
            // Any other item that makes no object is passed over.
            continue;
        }
        ++checked;
        if (object->IsFake())
            GenerateInvalidFileError(MSG_QUILLON_XREF_NOT_FOUND);
    }
}

bool CCommonFileReader::HoldsAnotherObject(const CXrefItem& item)
{
    const std::int64_t position = ToPosition(item.offset);
    std::int32_t number = 0;
    std::int32_t generation = 0;
    return position >= 0 && ParseObjectHeaderBackward(*m_file, position, item.number, number, generation) &&
           number != item.number;
}

void CCommonFileReader::PublishXrefItems()
{
    if (m_tablesRead.IsEmpty()) {
        // The repair's items.
        SelectNewestItems();
        m_publishedTable =
            Tsl::CPtr<CXrefItemTable>(new CXrefItemList(std::span<const CXrefItem>(m_items.GetData(), m_items.GetSize())));
    } else {
        m_publishedTable = Tsl::CPtr<CXrefItemTable>(new CXrefIndex(m_tablesRead, m_revisions, m_removed));
    }
    ReleaseReusedStreamNumbers(*m_publishedTable);
    m_document->GetObjectsManager().SetXrefTable(m_publishedTable.Get(), m_xrefStreamNumbers);
}

CXrefItemArray CCommonFileReader::GetItems() const
{
    if (m_publishedTable.IsNull())
        return m_items;
    CXrefItemArray items;
    m_publishedTable->ForEach([&](const CXrefItem& item) { items.Add(item); });
    return items;
}

CXrefItemArray CCommonFileReader::CollectReadItems(std::int32_t number) const
{
    CXrefItemArray items;
    for (const CXrefItem& item : m_items) {
        if (item.number == number)
            items.Add(item);
    }
    if (!m_tablesRead.IsEmpty())
        Tsl::CPtr<CXrefIndex>(new CXrefIndex(m_tablesRead, m_revisions, m_removed))->CollectInUse(number, items);
    return items;
}

void CCommonFileReader::PrepareEncryptionAfterRead()
{
    if (m_savingParams.IsNull())
        return;
    Tsl::CPtr<IPdfFileEncryptionParams> params =
        Tsl::CreateObject<IPdfFileEncryptionParams>(PdfFileEncryptionParamsClassName);
    if (params.IsNull())
        TSL_INTERNAL_ERROR();
    params->SetSettings(*m_document->GetEncryptionSettings());
    m_savingParams->SetFileEncryptionParams(params.Get());
}

void CCommonFileReader::Warning(bool condition, const Tsl::CError& error, const Tsl::CMessage& message)
{
    if (!condition)
        ReportWarning(m_callback.Get(), message, error);
}

std::int64_t CCommonFileReader::ReadAt(std::int64_t position, void* buffer, std::int64_t count)
{
    if (position < 0 || position >= m_fileLength || count <= 0)
        return 0;
    m_file->Seek(position, Tsl::SEEK_FROM_START);
    return m_file->Read(buffer, std::min(count, m_fileLength - position));
}

Tsl::CPtr<CPdfSyntaxParser> CCommonFileReader::MakeLexer(std::int64_t position, int ringSize, std::int64_t length,
                                                         int readAhead)
{
    if (position < 0 || position > m_fileLength)
        TSL_INTERNAL_ERROR();
    const std::int64_t available = m_fileLength - position;
    Image::CReadImageStreamPtr window(
        new CSafeFileReadStream(*m_file, position, length < 0 ? available : std::min(length, available), readAhead));
    return Tsl::MakeObject<CPdfSyntaxParser>(window.Get(), ringSize);
}

std::int32_t CCommonFileReader::VersionFromDigits(std::int32_t major, std::int32_t minor)
{
    if (major < 1 || minor < 0)
        TSL_INTERNAL_ERROR();
    if (major == 1 && minor <= PdfVersion_1_6)
        return minor;
    if (major == 1 && minor <= LastMinorOfVersion1)
        return PdfVersion_1_7;
    if (major == 2 && minor == 0)
        return PdfVersion_2_0;
    return -1;
}

void CCommonFileReader::ReadHeader()
{
    const std::int64_t n = std::min(m_fileLength, HeaderScanBytes);
    BYTE buffer[HeaderScanBytes];
    const std::int64_t got = ReadAt(0, buffer, n);
    std::int32_t marker = Varnet::ScanTo(buffer, got, GetHeaderMarker());
    const Tsl::CString alternative = GetAlternativeHeaderMarker();
    if (marker < 0 && !alternative.IsEmpty())
        marker = Varnet::ScanTo(buffer, got, alternative);
    if (marker < 0)
        GenerateInvalidFileError();
    m_headerOffset = marker;

    const Tsl::CString prefix = GetVersionPrefix();
    const std::int64_t span = std::min(VersionScanBytes, got - marker);
    const std::int32_t found = Varnet::ScanTo(buffer + marker, span, prefix);
    if (found < 0)
        GenerateInvalidFileError();
    // The major digit right after the prefix, the minor digit two places on.
    const std::int64_t majorAt = marker + found + static_cast<std::int64_t>(prefix.GetLength());
    const std::int64_t minorAt = majorAt + 2;
    if (minorAt >= got || !PdfChars::IsDigit(buffer[majorAt]) || !PdfChars::IsDigit(buffer[minorAt]))
        GenerateInvalidFileError();
    m_versionMajor = buffer[majorAt] - '0';
    m_versionMinor = buffer[minorAt] - '0';
    if (m_versionMajor < 1)
        GenerateInvalidFileError();
    const std::int32_t version = VersionFromDigits(m_versionMajor, m_versionMinor);
    if (version < 0)
        GenerateInvalidFileError();
    m_version = static_cast<TPdfVersion>(version);
}

bool CCommonFileReader::IsLinearized()
{
    // Only a readable first object with the key makes the file linearised:
    // damage there (too deep, cut short) says no more than "not linearised",
    // and the object is read again, or repaired, when it is used.
    try {
        Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(m_headerOffset, RingSize, LinearizedWindowBytes);
        const CPdfLexeme* number = lexer->GetNextLexeme();
        const CPdfLexeme* generation = lexer->GetNextLexeme();
        const CPdfLexeme* keyword = lexer->GetNextLexeme();
        if (number == nullptr || !number->Is(LK_IntegerNumber) || generation == nullptr ||
            !generation->Is(LK_IntegerNumber) || generation->GetInt64() != 0 || !IsKeyword(keyword, KW_obj))
            return false;
        CPdfLexemesBufferedSupplier supplier(lexer.Get());
        CGeneralObjectsParser parser(m_document, &supplier, m_limits);
        Tsl::CPtr<CPdfValue> value;
        parser.ReadObject(value);
        return !value.IsNull() && value->GetType() == PdfValueDictionary &&
               value->AsDictionary()->HasKey("Linearized");
    } catch (Tsl::CCheckException* e) {
        Tsl::CExceptionHolder holder(e);
        return false;
    }
}

std::int64_t CCommonFileReader::FindStartXref()
{
    const std::int32_t n = CheckFileInt32(std::min(m_fileLength, EndScanBytes));
    std::vector<BYTE> buffer(static_cast<std::size_t>(n));
    const std::int64_t start = m_fileLength - n;
    const std::int64_t got = ReadAt(start, buffer.data(), n);
    // The whole tail is searched: a file that ends with the marker and no
    // line end has it in its last five bytes.
    std::int64_t end = Varnet::ScanBackTo(buffer.data(), got, EndOfFileMarker);
    if (end < 0) {
        Warning(false, ERR_QUILLON_INVALID_FILE, MSG_QUILLON_EOF_NOT_FOUND);
        end = got;
    }
    std::int32_t keyword = Varnet::ScanBackTo(buffer.data(), end, StartXrefKeyword);
    if (keyword < 0)
        keyword = Varnet::ScanBackTo(buffer.data(), end, StartRefKeyword);
    return keyword < 0 ? -1 : start + keyword;
}

std::int64_t CCommonFileReader::ReadStartXrefValue(std::int64_t position)
{
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(position, SmallRingSize, -1, SmallReadAhead);
    const CPdfLexeme* keyword = lexer->GetNextLexeme();
    if (!IsKeyword(keyword, KW_startxref) && !IsKeyword(keyword, KW_startref))
        GenerateInvalidFileError();
    const CPdfLexeme* value = lexer->GetNextLexeme();
    if (value == nullptr || !value->Is(LK_IntegerNumber))
        GenerateInvalidFileError();
    return value->GetInt64();
}

std::int64_t CCommonFileReader::FindXrefBackward()
{
    const std::int32_t n = CheckFileInt32(std::min(m_fileLength, EndScanBytes));
    std::vector<BYTE> buffer(static_cast<std::size_t>(n));
    const std::int64_t start = m_fileLength - n;
    const std::int64_t got = ReadAt(start, buffer.data(), n);
    // The keyword stands alone between whitespace, which keeps out the one
    // inside "startxref".
    std::int64_t limit = got - XrefKeywordLength;
    while (limit > 0) {
        const std::int32_t found = Varnet::ScanBackTo(buffer.data(), limit, XrefKeyword);
        if (found < 0)
            break;
        const std::int64_t after = found + XrefKeywordLength;
        if (found > 0 && after < got && IsLineWhiteSpace(buffer[found - 1]) && IsLineWhiteSpace(buffer[after]))
            return start + found;
        limit = found;
    }
    return -1;
}

bool CCommonFileReader::IsXrefAt(std::int64_t offset)
{
    std::int64_t position = ToPosition(offset);
    if (position < 0 || position >= m_fileLength) {
        position = m_fileLength;
        return FindSectionNear(position);
    }
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(position, RingSize, -1, SmallReadAhead);
    const CPdfLexeme* first = lexer->GetNextLexeme();
    if (first == nullptr)
        return false;
    if (IsKeyword(first, KW_xref))
        return true;
    TPdfFileObject object;
    if (ReadXrefStreamObject(position, object))
        return true;
    return FindSectionNear(position);
}

void CCommonFileReader::HasXrefAfterHeader()
{
    BYTE buffer[XrefAfterHeaderBytes];
    const std::int64_t got = ReadAt(m_headerOffset, buffer, XrefAfterHeaderBytes);
    if (got <= 0 || Varnet::ScanTo(buffer, got, XrefKeyword) < 0)
        GenerateInvalidFileError();
}

std::int64_t CCommonFileReader::ToPosition(std::int64_t offset) const noexcept
{
    // An offset that would point past the end (or overflow) stands for any
    // position outside the file.
    if (offset > m_fileLength || offset < -m_headerOffset)
        return -1;
    return m_headerOffset + offset;
}

} // namespace Quillon
