// Lookups in what the reader read: trailer values, the catalog, the crypt
// filters of the encryption dictionary and the items.
#include "Reader/CommonFileReader.h"

#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectsManager.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Base/QuillonMessages.h"
#include "Varnet/Scan.h"

#include <algorithm>

namespace Quillon {
namespace {

constexpr std::int64_t EndScanBytes = 0x100000;
constexpr int TrailerRingSize = 1024;
const char* const TrailerKeyword = "trailer";
// The standard security handler names crypt filters of these methods.
constexpr std::int32_t FirstCryptFilterVersion = 4;

} // namespace

TPdfCipherKind CipherOfMethod(const CPdfName& method)
{
    if (method.IsName("AESV2") || method.IsName("AESV3"))
        return PdfCipherAes;
    if (method.IsName("V2"))
        return PdfCipherRc4;
    return PdfCipherUnknown;
}

Tsl::CPtr<CPdfValue> CCommonFileReader::FindTrailerBackward(const Tsl::CString& key, std::int64_t limit)
{
    for (const Tsl::CPtr<CPdfXrefTable>& table : m_tablesRead) {
        CPdfValue* value = table->GetTrailerValue(key);
        if (value != nullptr)
            return value;
    }
    if (!m_tablesRead.IsEmpty())
        return nullptr;
    // Found once, the backward trailer answers every later lookup.
    if (!m_backwardTrailerSearched) {
        std::int64_t position = -1;
        m_backwardTrailer = FindTrailerKeywordBackward(limit, position);
        m_backwardTrailerPosition = position;
        m_backwardTrailerSearched = true;
    }
    return m_backwardTrailer.IsNull() ? nullptr : Tsl::CPtr<CPdfValue>(m_backwardTrailer->GetValue(key));
}

Tsl::CPtr<CPdfTrailer> CCommonFileReader::FindTrailerKeywordBackward(std::int64_t limit, std::int64_t& position)
{
    const std::int64_t end = limit < 0 ? m_fileLength : std::min(limit, m_fileLength);
    const std::int64_t n = std::min(end, EndScanBytes);
    const std::int64_t start = end - n;
    std::vector<BYTE> buffer(static_cast<std::size_t>(std::max<std::int64_t>(n, 0)));
    const std::int64_t got = ReadAt(start, buffer.data(), n);
    if (got <= 0)
        GenerateInvalidFileError();
    const std::int32_t found = Varnet::ScanBackTo(buffer.data(), got, TrailerKeyword);
    if (found < 0)
        GenerateInvalidFileError(MSG_QUILLON_XREF_NOT_FOUND);
    position = start + found;
    Tsl::CPtr<CPdfSyntaxParser> lexer = MakeLexer(position, TrailerRingSize, -1, SmallReadAhead);
    if (!IsKeyword(lexer->GetNextLexeme(), KW_trailer))
        return nullptr;
    return ReadTrailer(lexer.Get());
}

CPdfArray* CCommonFileReader::GetTrailerId()
{
    const Tsl::CPtr<CPdfValue> id = FindTrailerBackward("ID", -1);
    return id.IsNull() || id->GetType() != PdfValueArray ? nullptr : id->AsArray();
}

CPdfValue* CCommonFileReader::GetTrailerInfo()
{
    // A direct dictionary is metadata as much as one an object holds.
    const Tsl::CPtr<CPdfValue> info = FindTrailerBackward("Info", -1);
    if (info.IsNull() || (info->GetType() != PdfValueObjRef && info->GetType() != PdfValueDictionary))
        return nullptr;
    return info.Get();
}

Tsl::CPtr<CPdfObject> CCommonFileReader::FindRootInTrailers()
{
    Tsl::CPtr<CPdfObject> root;
    for (const Tsl::CPtr<CPdfXrefTable>& table : m_tablesRead) {
        const CPdfValue* value = table->GetTrailerValue("Root");
        // A Root that is no reference names nothing.
        if (value == nullptr || value->GetType() != PdfValueObjRef)
            continue;
        const CPdfObjRef* reference = value->AsObjRef();
        if (root.IsNull()) {
            reference->GetObject(root, m_document);
            continue;
        }
        // The newest trailer's Root stays; older ones that disagree are damage.
        Warning(reference->GetObjectNumber(m_document) == root->GetObjectNumber() &&
                    reference->GetGeneration(m_document) == root->GetGeneration(),
                ERR_QUILLON_INVALID_FILE, MSG_QUILLON_DUPLICATE_ROOT);
    }
    return root;
}

Tsl::CPtr<CPdfObject> CCommonFileReader::FindRootByTrailerSearch()
{
    const Tsl::CPtr<CPdfValue> value = FindTrailerBackward("Root", -1);
    Tsl::CPtr<CPdfObject> root;
    if (!value.IsNull() && value->GetType() == PdfValueObjRef)
        value->AsObjRef()->GetObject(root, m_document);
    return root;
}

Tsl::CPtr<CPdfObject> CCommonFileReader::FindCatalog(bool afterRepair)
{
    Tsl::CPtr<CPdfObject> root = FindRootInTrailers();
    // A Root that names no dictionary names no catalog: after a repair the
    // search goes on, before one the read fails on it and the repair follows.
    if (afterRepair && !root.IsNull() && !IsCatalogCandidate(root.Get()))
        root = nullptr;
    if (root.IsNull()) {
        root = FindRootByTrailerSearch();
        // After a repair the trailer found may be older than the catalog in
        // force, or name an object that is gone: a catalog by its type goes
        // first, and what the trailer names serves when no object says it
        // is one.
        if (afterRepair && !IsCatalog(root.Get())) {
            Tsl::CPtr<CPdfObject> byType = FindCatalogByType();
            if (!byType.IsNull() || !IsCatalogCandidate(root.Get()))
                root = byType;
        }
    }
    if (root.IsNull())
        GenerateInvalidFileError(MSG_QUILLON_PAGES_ROOT_NOT_FOUND);
    return root;
}

Tsl::CPtr<CPdfObject> CCommonFileReader::FindCatalogByType()
{
    Tsl::CArray<Tsl::CPtr<IPdfObject>> objects;
    m_document->GetObjectsManager().GetAllObjects(objects);
    for (const Tsl::CPtr<IPdfObject>& object : objects) {
        CPdfObject* candidate = Tsl::CheckedCast<CPdfObject>(object.Get());
        // An object the repair found but that does not load is no catalog.
        bool catalog = false;
        PassingOverDamage([&] { catalog = IsCatalog(candidate); });
        if (catalog)
            return candidate;
    }
    return nullptr;
}

bool CCommonFileReader::IsCatalogCandidate(CPdfObject* object)
{
    bool candidate = false;
    PassingOverDamage([&] {
        const Tsl::CPtr<CPdfValue> value = object == nullptr ? nullptr : object->GetValue();
        if (value.IsNull() || value->GetType() != PdfValueDictionary || object->IsFake())
            return;
        // A stream is no catalog: one that an older trailer's Root number
        // now names (a metadata stream, say) would be written as the root of
        // a document with no page tree, which no reader could open again.
        // The dictionary of a cross-reference stream or an object stream
        // (one that damage ran into another object's, say) belongs to the
        // file's structure: a save could not write it as the catalog.
        if (object->GetStream() != nullptr)
            return;
        const CPdfValue* type = value->AsDictionary()->Lookup("Type");
        candidate = !IsNameValue(type, "XRef") && !IsNameValue(type, "ObjStm");
    });
    return candidate;
}

bool CCommonFileReader::IsCatalog(CPdfObject* object)
{
    if (object == nullptr)
        return false;
    const Tsl::CPtr<CPdfValue> value = object->GetValue();
    return !value.IsNull() && value->GetType() == PdfValueDictionary && object->GetStream() == nullptr &&
           IsNameValue(value->AsDictionary()->Lookup("Type"), "Catalog");
}

TPdfCipherKind CCommonFileReader::ReadCryptFilters(const CPdfDictionary* encryption)
{
    return ReadCryptFilter(encryption, "StmF");
}

TPdfCipherKind CCommonFileReader::ReadStringCryptFilter(const CPdfDictionary* encryption)
{
    return ReadCryptFilter(encryption, "StrF");
}

TPdfCipherKind CCommonFileReader::ReadCryptFilter(const CPdfDictionary* encryption, const char* key)
{
    if (encryption == nullptr)
        TSL_INTERNAL_ERROR();
    const CPdfValue* v = encryption->Lookup("V");
    if (v == nullptr || v->GetType() != PdfValueInt)
        GenerateInvalidFileError();
    if (CheckFileInt32(v->AsInt()->GetValue()) < FirstCryptFilterVersion)
        return PdfCipherRc4;
    const CPdfValue* filter = encryption->Lookup(key);
    if (filter == nullptr)
        return PdfCipherIdentity;
    if (filter->GetType() != PdfValueName)
        GenerateInvalidFileError();
    if (filter->AsName()->IsName("Identity"))
        return PdfCipherIdentity;
    const CPdfValue* filters = encryption->Lookup("CF");
    if (filters == nullptr || filters->GetType() != PdfValueDictionary)
        GenerateInvalidFileError();
    const CPdfValue* cryptFilter = filters->AsDictionary()->Lookup(filter->AsName()->GetName());
    if (cryptFilter == nullptr || cryptFilter->GetType() != PdfValueDictionary)
        GenerateInvalidFileError();
    const CPdfValue* method = cryptFilter->AsDictionary()->Lookup("CFM");
    if (method == nullptr)
        return PdfCipherUnknown;
    if (method->GetType() != PdfValueName)
        GenerateInvalidFileError();
    return CipherOfMethod(*method->AsName());
}

std::int32_t CCommonFileReader::FindItemIndex(std::int32_t number, std::int32_t generation) const
{
    for (std::size_t i = 0; i < m_items.GetSize(); ++i) {
        if (m_items[i].number == number && m_items[i].generation == generation)
            return static_cast<std::int32_t>(i);
    }
    return -1;
}

void CCommonFileReader::RemoveItems(std::int32_t number, std::int32_t generation)
{
    m_removed.push_back(CXrefIndex::TRemoved{number, generation});
    for (std::int32_t index = FindItemIndex(number, generation); index >= 0; index = FindItemIndex(number, generation))
        m_items.RemoveAt(static_cast<std::size_t>(index));
}

void CCommonFileReader::ForgetTablesAndItems()
{
    m_tablesRead.RemoveAll();
    m_xrefRows = 0;
    m_items.RemoveAll();
    m_freeEntries.RemoveAll();
    m_removed.clear();
    m_publishedTable = nullptr;
    m_revisions.RemoveAll();
}

} // namespace Quillon
