#include "Objects/PdfCompressedObjectsCollection.h"

#include "Base/CheckFile.h"
#include "Objects/DocumentImpl.h"
#include "Streams/CommonStreams.h"
#include "Syntax/GeneralObjectsParser.h"
#include "Image/ReadImageStream.h"
#include "Syntax/PdfLexemeStack.h"
#include "Objects/PdfObject.h"
#include "Objects/PdfObjectStream.h"
#include "Objects/PdfObjectsManager.h"
#include "Syntax/PdfReadLimits.h"
#include "Syntax/PdfSyntaxParser.h"
#include "Base/QuillonMessages.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace Quillon {
namespace {

// The name of the streams over an object stream's decoded data.
constexpr char16_t ObjectStreamName[] = u"object stream";

constexpr char FirstKey[] = "First";
constexpr char CountKey[] = "N";
// The lexer's ring over an object stream's data.
constexpr int ObjectStreamRingSize = 2048;
// The shortest pair of a header: a digit, a space, a digit, a space.
constexpr std::int64_t MinPairBytes = 4;

// The integer under the key, references followed; ERR_QUILLON_INVALID_FILE
// when there is none.
std::int64_t RequiredInteger(CPdfDictionary& dictionary, const char* key, CDocument* document)
{
    CPdfValue* value = dictionary.Lookup(key);
    CheckFileIsValidWithMessage(value != nullptr);
    Tsl::CPtr<CPdfValue> resolved;
    value->Resolve(resolved, document);
    CheckFileIsValidWithMessage(resolved && resolved->GetType() == PdfValueInt);
    return resolved->AsInt()->GetValue();
}

std::int64_t NextInteger(CPdfSyntaxParser& lexer)
{
    const CPdfLexeme* lexeme = lexer.GetNextLexeme();
    CheckFileIsValidWithMessage(lexeme && lexeme->GetKind() == LK_IntegerNumber);
    return lexeme->GetInt64();
}

} // namespace

CPdfCompressedObjectsCollection::CPdfCompressedObjectsCollection(CPdfObject* streamObject,
                                                                 CPdfCompressedObjectsCollections* owner)
    : m_streamObject(streamObject), m_owner(owner)
{
    TSL_CHECK_INTERNAL(streamObject != nullptr);
}

CPdfCompressedObjectsCollection::~CPdfCompressedObjectsCollection() = default;

void CPdfCompressedObjectsCollection::ParseIfNeeded()
{
    if (m_parsed)
        return;
    // Set first: a header is parsed once, also when parsing it fails.
    m_parsed = true;
    Parse();
}

void CPdfCompressedObjectsCollection::Parse()
{
    const Tsl::CPtr<CPdfValue> value = m_streamObject->GetValue();
    if (!value || value->GetType() != PdfValueDictionary)
        return;
    CDocument* document = m_streamObject->GetDocument();
    CPdfDictionary& dictionary = *value->AsDictionary();
    const std::int64_t first = RequiredInteger(dictionary, FirstKey, document);
    CheckFileIsValidWithMessage(first >= 0);
    m_first = first;
    if (!HoldData())
        return;
    const std::int64_t count = RequiredInteger(dictionary, CountKey, document);
    CheckFileIsValidWithMessage(count >= 0 && count <= CPdfReadLimits::DefaultMaxObjectsInObjectStream &&
                                count <= static_cast<std::int64_t>(m_data.GetSize()) / MinPairBytes + 1);
    CHeldBytesReadStream* bytes = new CHeldBytesReadStream(m_data.GetData(), m_data.GetSize(), ObjectStreamName);
    Image::CReadImageStreamPtr stream(bytes);
    CPdfSyntaxParser lexer(stream.Get(), ObjectStreamRingSize);
    Tsl::CArray<CEntry> entries;
    entries.Reserve(static_cast<std::size_t>(count));
    for (std::int64_t i = 0; i < count; ++i) {
        const std::int32_t objectNumber = CheckFileInt32(NextInteger(lexer));
        const std::int64_t offset = NextInteger(lexer);
        CheckFileIsValidWithMessage(offset >= 0);
        entries.Add(CEntry{objectNumber, offset, false});
    }
    m_entries = std::move(entries);
    m_unreadCount = m_entries.GetSize();
}

bool CPdfCompressedObjectsCollection::HoldData()
{
    if (m_dataHeld)
        return true;
    auto* stream = dynamic_cast<CPdfObjectStream*>(m_streamObject->GetStream());
    if (!stream)
        return false;
    try {
        stream->ReadDecodedData(m_data, CPdfReadLimits::DefaultMaxStructureStreamBytes);
    } catch (Tsl::CCheckException* exception) {
        Tsl::CExceptionHolder holder(exception);
        m_data.RemoveAll();
        m_streamObject->GetDocument()->Warning(MSG_QUILLON_DAMAGED_OBJECT_STREAM, exception->GetError());
        return false;
    }
    m_dataHeld = true;
    if (m_owner)
        m_owner->NoteHeld(this);
    return true;
}

void CPdfCompressedObjectsCollection::DropDecodedData() noexcept
{
    if (!m_dataHeld)
        return;
    m_dataHeld = false;
    m_data.RemoveAll();
    if (m_owner)
        m_owner->NoteDropped(this);
}

std::size_t CPdfCompressedObjectsCollection::CheckedIndex(std::int32_t index)
{
    ParseIfNeeded();
    // An index the header lacks comes from the cross-reference data: damage.
    CheckFileIsValidWithMessage(index >= 0 && static_cast<std::size_t>(index) < m_entries.GetSize());
    return static_cast<std::size_t>(index);
}

std::int32_t CPdfCompressedObjectsCollection::GetCount()
{
    ParseIfNeeded();
    return static_cast<std::int32_t>(m_entries.GetSize());
}

std::int32_t CPdfCompressedObjectsCollection::FindIndex(std::int32_t objectNumber)
{
    ParseIfNeeded();
    // Made on the first search: a table whose indexes are all off would
    // otherwise walk the whole header for each of its entries. A header that
    // lists no object leaves nothing to make.
    if (m_indexesByNumber.IsEmpty()) {
        for (std::size_t i = m_entries.GetSize(); i-- > 0;)
            m_indexesByNumber.SetAt(m_entries[i].objectNumber, static_cast<std::int32_t>(i));
    }
    const std::int32_t* found = m_indexesByNumber.Lookup(objectNumber);
    return found ? *found : -1;
}

std::int32_t CPdfCompressedObjectsCollection::GetObjectNumber(std::int32_t index)
{
    return m_entries[CheckedIndex(index)].objectNumber;
}

void CPdfCompressedObjectsCollection::ReadObject(Tsl::CPtr<CPdfValue>& value, std::int32_t index)
{
    value = nullptr;
    const std::size_t at = CheckedIndex(index);
    if (!HoldData())
        return;
    // Both parts come from the file: the sum is checked before it is made.
    const auto size = static_cast<std::int64_t>(m_data.GetSize());
    const std::int64_t offset = m_entries[at].offset;
    CheckFileIsValidWithMessage(m_first <= std::numeric_limits<std::int32_t>::max() &&
                                offset <= std::numeric_limits<std::int32_t>::max() - m_first);
    const std::int64_t start = std::min(m_first + offset, size);
    {
        Image::CReadImageStreamPtr stream(new CHeldBytesReadStream(
            m_data.GetData() + start, m_data.GetSize() - static_cast<std::size_t>(start), ObjectStreamName));
        // The lexeme supplier keeps a counted reference to its lexer.
        Tsl::CPtr<CPdfSyntaxParser> lexer(new CPdfSyntaxParser(stream.Get(), ObjectStreamRingSize));
        CPdfLexemesBufferedSupplier supplier(lexer.Get());
        CGeneralObjectsParser parser(m_streamObject->GetDocument(), &supplier);
        parser.ReadObject(value);
    }
    CEntry& entry = m_entries[at];
    if (!entry.read) {
        entry.read = true;
        if (--m_unreadCount == 0)
            DropDecodedData();
    }
}

// ---- CPdfCompressedObjectsCollections

CPdfCompressedObjectsCollections::~CPdfCompressedObjectsCollections()
{
    Clear();
}

CPdfCompressedObjectsCollection* CPdfCompressedObjectsCollections::Get(std::int32_t streamNumber)
{
    if (const Tsl::CPtr<CPdfCompressedObjectsCollection>* found = m_collections.Lookup(streamNumber))
        return found->Get();
    const Tsl::CPtr<CPdfObject> object = m_manager.GetObject(streamNumber, 0);
    // Nothing is kept, so that a later call tries again.
    if (!object)
        return nullptr;
    Tsl::CPtr<CPdfCompressedObjectsCollection> collection(new CPdfCompressedObjectsCollection(object.Get(), this));
    m_collections.SetAt(streamNumber, collection);
    return collection.Get();
}

void CPdfCompressedObjectsCollections::Clear()
{
    // The headers go without telling: nothing is held any more.
    m_held.RemoveAll();
    m_collections.RemoveAll();
}

void CPdfCompressedObjectsCollections::NoteHeld(CPdfCompressedObjectsCollection* collection)
{
    NoteDropped(collection);
    m_held.Add(collection);
    std::int64_t total = 0;
    for (CPdfCompressedObjectsCollection* held : m_held)
        total += held->GetHeldBytes();
    // The header read last keeps its data whatever its size.
    while (total > CPdfReadLimits::MaxHeldObjectStreamBytes && m_held.GetSize() > 1) {
        CPdfCompressedObjectsCollection* oldest = m_held[0];
        total -= oldest->GetHeldBytes();
        oldest->DropDecodedData();
    }
}

void CPdfCompressedObjectsCollections::NoteDropped(CPdfCompressedObjectsCollection* collection) noexcept
{
    for (std::size_t i = 0; i < m_held.GetSize(); ++i) {
        if (m_held[i] == collection) {
            m_held.RemoveAt(i);
            return;
        }
    }
}

} // namespace Quillon
