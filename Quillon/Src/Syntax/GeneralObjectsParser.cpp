// The parser of PDF values.
#include "Syntax/GeneralObjectsParser.h"

#include "Syntax/PdfQuickReferenceScanner.h"
#include "Syntax/PdfRecentValues.h"

#include "Values/PdfValueCreator.h"
#include "Base/QuillonMessages.h"

#include <cstring>
#include <string_view>

namespace Quillon {

namespace {

bool IsKind(const CPdfLexeme* lexeme, TPdfLexemeKind kind) noexcept
{
    return lexeme != nullptr && lexeme->m_kind == kind;
}

bool HoldsZeroByte(const CPdfNameLexeme& lexeme) noexcept
{
    return lexeme.GetLength() > 0 && std::memchr(lexeme.GetData(), 0, lexeme.GetLength()) != nullptr;
}

// A stack of what the containers open hold keeps room for this many after
// the outermost container closes; the room a larger one took goes with it.
constexpr std::size_t MaxKeptStackRoom = 4096;

// Cuts a stack of what the containers open hold back to where the container
// of the guard began, however its read ends.
template <class T> class CStackMark {
public:
    explicit CStackMark(std::vector<T>& stack) : m_stack(stack), m_first(stack.size()) {}
    ~CStackMark()
    {
        m_stack.resize(m_first);
        if (m_first == 0 && m_stack.capacity() > MaxKeptStackRoom)
            std::vector<T>().swap(m_stack);
    }
    CStackMark(const CStackMark&) = delete;
    CStackMark& operator=(const CStackMark&) = delete;

    std::size_t GetFirst() const noexcept { return m_first; }
    std::size_t GetCount() const noexcept { return m_stack.size() - m_first; }

private:
    std::vector<T>& m_stack;
    std::size_t m_first;
};

// The stacks of the thread's parsers.
template <class T> T& ThreadStack()
{
    thread_local T stack;
    return stack;
}

} // namespace

class CGeneralObjectsParser::CNestingGuard {
public:
    explicit CNestingGuard(CGeneralObjectsParser& parser) : m_parser(parser)
    {
        if (m_parser.m_depth >= m_parser.m_maxNestingDepth)
            GenerateInvalidFileError();
        ++m_parser.m_depth;
    }
    ~CNestingGuard() { --m_parser.m_depth; }
    CNestingGuard(const CNestingGuard&) = delete;
    CNestingGuard& operator=(const CNestingGuard&) = delete;

private:
    CGeneralObjectsParser& m_parser;
};

class CGeneralObjectsParser::CScanNesting {
public:
    explicit CScanNesting(CGeneralObjectsParser& parser) : m_parser(parser)
    {
        m_refused = m_parser.m_depth >= m_parser.m_maxNestingDepth;
        if (!m_refused)
            ++m_parser.m_depth;
    }
    ~CScanNesting()
    {
        if (!m_refused)
            --m_parser.m_depth;
    }
    CScanNesting(const CScanNesting&) = delete;
    CScanNesting& operator=(const CScanNesting&) = delete;

    bool IsRefused() const noexcept { return m_refused; }

private:
    CGeneralObjectsParser& m_parser;
    bool m_refused;
};

CGeneralObjectsParser::CGeneralObjectsParser(CDocument* document, CPdfLexemesBufferedSupplier* supplier,
                                             const CPdfReadLimits& limits)
    : m_document(document), m_supplier(supplier), m_maxNestingDepth(limits.maxNestingDepth),
      m_entries(ThreadStack<TEntries>()), m_elements(ThreadStack<TElements>())
{
    if (document == nullptr || supplier == nullptr)
        TSL_INTERNAL_ERROR();
}

CPdfLexeme& CGeneralObjectsParser::Current() const
{
    if (m_current == nullptr)
        TSL_INTERNAL_ERROR();
    return *m_current;
}

void CGeneralObjectsParser::ReadObject(Tsl::CPtr<CPdfValue>& value)
{
    m_current = m_supplier->Next();
    ReadCurrent(value);
}

void CGeneralObjectsParser::ReadCurrent(Tsl::CPtr<CPdfValue>& value)
{
    value = nullptr;
    if (m_current == nullptr)
        return;
    switch (m_current->m_kind) {
    case LK_Name: {
        Tsl::CPtr<CPdfName> name;
        ReadName(name);
        value = name;
        break;
    }
    case LK_Bool: {
        Tsl::CPtr<CPdfBool> boolean;
        ReadBool(boolean);
        value = boolean;
        break;
    }
    case LK_IntegerNumber: {
        Tsl::CPtr<CPdfInt> integer;
        ReadInteger(integer);
        value = integer;
        break;
    }
    case LK_FloatNumber:
        ReadRealValue(value);
        break;
    case LK_String: {
        Tsl::CPtr<CPdfString> string;
        ReadString(string);
        value = string;
        break;
    }
    case LK_Ref:
        ReadReference(value);
        break;
    case LK_ArrayBegin: {
        Tsl::CPtr<CPdfArray> array;
        ReadArray(array);
        value = array;
        break;
    }
    case LK_DictionaryBegin: {
        Tsl::CPtr<CPdfDictionary> dictionary;
        ReadDictionary(dictionary);
        value = dictionary;
        break;
    }
    case LK_Undefined:
        // A malformed token begins no value either, but it is damage.
        if (static_cast<const CPdfUndefinedLexeme*>(m_current)->IsMalformed())
            m_document->Warning(MSG_QUILLON_MALFORMED_TOKEN, ERR_QUILLON_INVALID_FILE);
        break;
    default:
        // Keywords, undefined words, closing brackets, procedures and inline
        // data begin no value.
        break;
    }
}

void CGeneralObjectsParser::ReadName(Tsl::CPtr<CPdfName>& name)
{
    if (!IsKind(m_current, LK_Name))
        TSL_INTERNAL_ERROR();
    // The name keeps every byte it was read with: one written "#00" is
    // damage, but cutting it there would make it another name.
    const auto* lexeme = static_cast<const CPdfNameLexeme*>(m_current);
    const auto* bytes = reinterpret_cast<const BYTE*>(lexeme->GetData());
    m_document->GetValueCreator().TakeReadName(name, bytes, lexeme->GetLength());
    if (HoldsZeroByte(*lexeme))
        m_document->Warning(MSG_QUILLON_NAME_WITH_ZERO_BYTE, ERR_QUILLON_INVALID_FILE);
}

void CGeneralObjectsParser::ReadBool(Tsl::CPtr<CPdfBool>& value)
{
    value = CPdfBool::Create(Current().GetBool());
}

void CGeneralObjectsParser::ReadInteger(Tsl::CPtr<CPdfInt>& value)
{
    value = CPdfInt::Create(Current().GetInt64());
    WarnOfSignInDigits();
}

void CGeneralObjectsParser::ReadReal(Tsl::CPtr<CPdfFloat>& value)
{
    Tsl::CPtr<CPdfValue> real;
    ReadRealValue(real);
    value = real->AsFloat();
}

void CGeneralObjectsParser::ReadRealValue(Tsl::CPtr<CPdfValue>& value)
{
    // A real is never changed once made: one of the same bits met lately is
    // handed out again, as the quick reader hands it out.
    CPdfRecentValues::OfThread().TakeReal(value, Current().GetFloat());
    WarnOfSignInDigits();
}

void CGeneralObjectsParser::WarnOfSignInDigits()
{
    // The value stays the one the digits give, as it always has; the token
    // is still damage.
    if (Current().HasSignInDigits())
        m_document->Warning(MSG_QUILLON_MALFORMED_TOKEN, ERR_QUILLON_INVALID_FILE);
}

void CGeneralObjectsParser::ReadString(Tsl::CPtr<CPdfString>& string)
{
    if (!IsKind(m_current, LK_String))
        TSL_INTERNAL_ERROR();
    const auto* lexeme = static_cast<const CPdfStringLexeme*>(m_current);
    m_document->GetValueCreator().CreateStringFromBytes(string, lexeme->GetData(), lexeme->GetSize());
}

void CGeneralObjectsParser::ReadReference(Tsl::CPtr<CPdfValue>& value)
{
    const CPdfRefLexeme* reference = Current().GetRef();
    WarnOfSignInDigits();
    if (reference->GetObjectNumber() < 0 || reference->GetGeneration() == -1) {
        value = CPdfNull::Create();
        return;
    }
    // The reference names the target the document gives the number and
    // generation; one met lately of the same target is handed out again.
    CPdfRecentValues::OfThread().TakeReference(value, m_document, reference->GetObjectNumber(), reference->GetGeneration());
}

void CGeneralObjectsParser::ReadArray(Tsl::CPtr<CPdfArray>& array)
{
    if (!IsKind(m_current, LK_ArrayBegin))
        TSL_INTERNAL_ERROR();
    CNestingGuard nesting(*this);
    m_document->GetValueCreator().CreateArray(array);

    const CPdfLexeme* next = m_supplier->Peek(1);
    if (next == nullptr || next->m_kind == LK_ArrayEnd) {
        m_current = m_supplier->Next();
        return;
    }
    const CStackMark<Tsl::CPtr<CPdfValue>> elements(m_elements);
    Tsl::CPtr<CPdfValue> element;
    while (m_current != nullptr && m_current->m_kind != LK_ArrayEnd) {
        ReadObject(element);
        m_current = m_supplier->Peek(1);
        // What gives no value is skipped; the elements after it keep their order.
        if (element)
            m_elements.push_back(std::move(element));
    }
    array->Reserve(static_cast<std::int32_t>(elements.GetCount()));
    for (std::size_t i = elements.GetFirst(); i < m_elements.size(); ++i)
        array->Add(m_elements[i].Get());
    m_current = m_supplier->Next();
}

void CGeneralObjectsParser::ReadDictionary(Tsl::CPtr<CPdfDictionary>& dictionary)
{
    if (!IsKind(m_current, LK_DictionaryBegin))
        TSL_INTERNAL_ERROR();
    CNestingGuard nesting(*this);
    m_document->GetValueCreator().CreateDictionary(dictionary);

    const CPdfLexeme* next = m_supplier->Peek(1);
    if (next == nullptr)
        return;
    if (next->m_kind == LK_DictionaryEnd) {
        m_current = m_supplier->Next();
        return;
    }
    const CStackMark<std::pair<Tsl::CString, Tsl::CPtr<CPdfValue>>> entries(m_entries);
    Tsl::CPtr<CPdfValue> keyValue;
    Tsl::CPtr<CPdfValue> value;
    while (m_current != nullptr && m_current->m_kind != LK_DictionaryEnd) {
        // A key is a name; anything else in key position is read and dropped,
        // and the lexeme after it is taken as the next key.
        m_current = m_supplier->Next();
        const bool isName = IsKind(m_current, LK_Name);
        Tsl::CString key;
        if (isName) {
            // A key keeps every byte it was read with, as a name value does:
            // cut at a "#00" it would be another key, or one already given.
            const auto* lexeme = static_cast<const CPdfNameLexeme*>(m_current);
            key = Tsl::CString(lexeme->GetData(), lexeme->GetLength());
            if (HoldsZeroByte(*lexeme))
                m_document->Warning(MSG_QUILLON_NAME_WITH_ZERO_BYTE, ERR_QUILLON_INVALID_FILE);
        } else
            ReadCurrent(keyValue);

        m_current = m_supplier->Peek(1);
        // A key without a value at the end of the dictionary is ignored.
        if (m_current == nullptr || m_current->m_kind == LK_DictionaryEnd)
            break;
        if (!isName)
            continue;
        ReadObject(value);
        m_current = m_supplier->Peek(1);
        // A value position that gives no value (a keyword) drops its key.
        if (value)
            m_entries.emplace_back(std::move(key), std::move(value));
    }
    const std::size_t count = entries.GetCount();
    if (count < static_cast<std::size_t>(CPdfDictionary::HashTableThreshold))
        dictionary->Reserve(static_cast<std::int32_t>(count));
    for (std::size_t i = entries.GetFirst(); i < m_entries.size(); ++i)
        dictionary->SetAt(m_entries[i].first, m_entries[i].second.Get());
    m_current = m_supplier->Next();
}

// Scans ------------------------------------------------------------------------------------------

CPdfReferenceScan::CPdfReferenceScan() = default;

CPdfReferenceScan::~CPdfReferenceScan() = default;

//
// A scan walks the lexemes exactly as the reads above do, step for step, so
// that it finds the references the value would hold; where a read would
// report damage or a dictionary would keep one of two entries under a key,
// the scan gives up and leaves the answer to a read.

namespace {

// A dictionary of more keys than this is left to a read: the scan looks for
// a key given twice by comparing each with those before it.
constexpr std::size_t MaxScannedKeys = 64;

} // namespace

bool CGeneralObjectsParser::ScanObject(CPdfReferenceScan& scan)
{
    scan.references.clear();
    scan.hasValue = false;
    m_scan = &scan;
    m_scanKeys.clear();
    m_current = m_supplier->Next();
    const bool complete = ScanCurrent(scan.hasValue);
    m_scan = nullptr;
    return complete;
}

bool CGeneralObjectsParser::ScanCurrent(bool& hasValue)
{
    hasValue = false;
    if (m_current == nullptr)
        return true;
    switch (m_current->m_kind) {
    case LK_Name:
        hasValue = true;
        return !HoldsZeroByte(*static_cast<const CPdfNameLexeme*>(m_current));
    case LK_Bool:
    case LK_String:
        hasValue = true;
        return true;
    case LK_IntegerNumber:
    case LK_FloatNumber:
        hasValue = true;
        return !m_current->HasSignInDigits();
    case LK_Ref: {
        // The word null and a reference out of range read as the null value.
        const CPdfRefLexeme* reference = Current().GetRef();
        hasValue = true;
        if (reference->GetObjectNumber() >= 0 && reference->GetGeneration() != -1)
            m_scan->references.emplace_back(reference->GetObjectNumber(), reference->GetGeneration());
        return !m_current->HasSignInDigits();
    }
    case LK_ArrayBegin:
        hasValue = true;
        return ScanArray();
    case LK_DictionaryBegin:
        hasValue = true;
        return ScanDictionary();
    case LK_Undefined:
        return !static_cast<const CPdfUndefinedLexeme*>(m_current)->IsMalformed();
    default:
        return true;
    }
}

bool CGeneralObjectsParser::ScanArray()
{
    const CScanNesting nesting(*this);
    if (nesting.IsRefused())
        return false;
    const CPdfLexeme* next = m_supplier->Peek(1);
    if (next == nullptr || next->m_kind == LK_ArrayEnd) {
        m_current = m_supplier->Next();
        return true;
    }
    bool element = false;
    while (m_current != nullptr && m_current->m_kind != LK_ArrayEnd) {
        m_current = m_supplier->Next();
        if (!ScanCurrent(element))
            return false;
        m_current = m_supplier->Peek(1);
    }
    m_current = m_supplier->Next();
    return true;
}

bool CGeneralObjectsParser::ScanDictionary()
{
    const CScanNesting nesting(*this);
    if (nesting.IsRefused())
        return false;
    const CPdfLexeme* next = m_supplier->Peek(1);
    if (next == nullptr)
        return true;
    if (next->m_kind == LK_DictionaryEnd) {
        m_current = m_supplier->Next();
        return true;
    }
    std::vector<std::pair<std::int32_t, std::int32_t>>& references = m_scan->references;
    const std::size_t firstKey = m_scanKeys.size();
    bool value = false;
    while (m_current != nullptr && m_current->m_kind != LK_DictionaryEnd) {
        m_current = m_supplier->Next();
        const bool isName = IsKind(m_current, LK_Name);
        bool skipped = false;
        if (isName) {
            const auto* lexeme = static_cast<const CPdfNameLexeme*>(m_current);
            if (HoldsZeroByte(*lexeme) || m_scanKeys.size() - firstKey >= MaxScannedKeys)
                return false;
            const std::string_view key(lexeme->GetData(), lexeme->GetLength());
            for (std::size_t i = firstKey; i < m_scanKeys.size(); ++i) {
                if (m_scanKeys[i] == key)
                    return false;
            }
            m_scanKeys.emplace_back(key);
            skipped = m_scan->Skips(key);
        } else {
            // What stands in key position is read and dropped, with whatever
            // it holds.
            const std::size_t mark = references.size();
            if (!ScanCurrent(value))
                return false;
            references.resize(mark);
        }
        m_current = m_supplier->Peek(1);
        if (m_current == nullptr || m_current->m_kind == LK_DictionaryEnd)
            break;
        if (!isName)
            continue;
        const std::size_t mark = references.size();
        m_current = m_supplier->Next();
        if (!ScanCurrent(value))
            return false;
        m_current = m_supplier->Peek(1);
        // Under a skipped key, or with no value and so no entry, nothing of
        // it is walked.
        if (skipped || !value)
            references.resize(mark);
    }
    m_scanKeys.resize(firstKey);
    m_current = m_supplier->Next();
    return true;
}

} // namespace Quillon
