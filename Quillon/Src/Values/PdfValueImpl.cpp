/*
 * Implements the public value objects and the converter between them and a document's internal
 * values. The value classes share one pattern: IsEqual checks the kind before the content, Clone
 * makes a new object, and Serialize writes or reads a version and then the data. Dictionaries and
 * arrays also keep an edit stamp, and their reported stamp is the highest among their own and
 * those of the values they hold, found by a walk with a depth limit per thread. CPdfValueConverter
 * walks a value tree recursively in either direction, using the document to resolve references and
 * its creator to make internal values.
 */
#include "Values/PdfValueImpl.h"

#include "Documents/PdfDocumentImpl.h"
#include "Values/PdfValueCreator.h"
#include "Tsl/Archive.h"

#include <algorithm>
#include <utility>

namespace Quillon {

namespace {

constexpr int ArchiveVersion = 0;

// Comes first in the archive form of each value class here, so a Serialize method must call it
// before touching its own fields, in storing and loading alike.
void SerializeVersion(Tsl::CArchive& archive)
{
    int version = ArchiveVersion;
    archive.SerializeVersion(version);
}

// The count of a container's archive form; a negative count is damage.
std::int32_t SerializeCount(Tsl::CArchive& archive, std::size_t size)
{
    std::int32_t count = static_cast<std::int32_t>(size);
    if (archive.IsStoring()) {
        archive << count;
    } else {
        archive >> count;
        if (count < 0)
            archive.GenerateArchiveError();
    }
    return count;
}

// Gives null for a null value or another kind, so the IsEqual methods built on it answer false
// instead of failing. The kind must match exactly: an integer 1 and a real 1.0 are not equal.
template <class I> const I* AsKind(const IPdfValue* value, TPdfValueType type)
{
    return value && value->GetType() == type ? ValueAs<const I>(value) : nullptr;
}

// As Tsl::CheckedCast: a value that is not of its kind is an internal error.
template <class I> const I& CheckedKind(const IPdfValue* value)
{
    const I* typed = ValueAs<const I>(value);
    if (!typed)
        TSL_INTERNAL_ERROR();
    return *typed;
}

} // namespace

// CPdfNullImpl ------------------------------------------------------------------------------------

bool CPdfNullImpl::IsEqual(const IPdfValue* other) const
{
    // A null pointer is an internal error here, whereas the other kinds answer false to it.
    if (!other)
        TSL_INTERNAL_ERROR();
    return other->GetType() == PdfValueNull;
}

Tsl::CPtr<IPdfValue> CPdfNullImpl::Clone() const
{
    return Tsl::MakeObject<CPdfNullImpl>();
}

void CPdfNullImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
}

// CPdfRefImpl -------------------------------------------------------------------------------------

bool CPdfRefImpl::IsEqual(const IPdfValue* other) const
{
    const IPdfRef* reference = AsKind<IPdfRef>(other, PdfValueObjRef);
    return reference && reference->GetObjectNumber() == m_objectNumber && reference->GetGeneration() == m_generation;
}

Tsl::CPtr<IPdfValue> CPdfRefImpl::Clone() const
{
    return Tsl::MakeObject<CPdfRefImpl>(m_objectNumber, m_generation);
}

void CPdfRefImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    if (archive.IsStoring())
        archive << m_objectNumber << m_generation;
    else
        archive >> m_objectNumber >> m_generation;
}

namespace {

// Values nested deeper than this are a host's cycle or damage: their
// changes are not looked for.
constexpr int StampDepthLimit = 64;
// One count per thread, shared by the stamp walk and the deep copy. A deep copy that asks for
// stamps on its way down thus spends from the same limit.
thread_local int t_stampDepth = 0;

// Counts one level of a walk through nested values while it lives.
class CStampDepth {
public:
    CStampDepth() noexcept { ++t_stampDepth; }
    ~CStampDepth() { --t_stampDepth; }
    CStampDepth(const CStampDepth&) = delete;
    CStampDepth& operator=(const CStampDepth&) = delete;
    static bool Reached() noexcept { return t_stampDepth >= StampDepthLimit; }
};

// The stamp of a value a container holds, within the depth limit.
std::int64_t HeldStamp(const IPdfValue* value) noexcept
{
    // 0 stands for nothing found, which leaves the maximum the callers take unchanged as long as
    // stamps are not negative.
    if (!value || CStampDepth::Reached())
        return 0;
    // A number or a name holds nothing: its own stamp, asked with no cast
    // across its bases (the entries of most property lists).
    if (const auto* number = Tsl::ExactCast<const CPdfIntImpl>(value))
        return number->GetEditStamp();
    if (const auto* name = Tsl::ExactCast<const CPdfNameImpl>(value))
        return name->GetEditStamp();
    // Must live across the call below: a container's stamp asks HeldStamp for its own values
    // again, and this count is what ends the walk on a cycle.
    const CStampDepth level;
    return EditStampOf(value);
}

} // namespace

// Containers of exactly these two classes are copied level by level; other implementations are
// left to their own Clone. At the depth limit Clone is used as well, and for a dictionary of this
// class that means the copy shares its values with the source.
Tsl::CPtr<IPdfValue> CopyValueDeep(const IPdfValue* value)
{
    if (!value)
        return {};
    if (CStampDepth::Reached())
        return value->Clone();
    const CStampDepth level;
    if (const auto* dictionary = Tsl::ExactCast<const CPdfDictImpl>(value))
        return dictionary->CopyDeep();
    if (const auto* array = Tsl::ExactCast<const CPdfArrayImpl>(value))
        return array->CopyDeep();
    return value->Clone();
}

// CPdfDictImpl ------------------------------------------------------------------------------------

const CPdfDictImpl::CEntry* CPdfDictImpl::Find(const Tsl::CString& key) const
{
    // A linear search in the order of insertion; the first entry with the key wins.
    for (const CEntry& entry : m_entries) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

const CPdfDictImpl::CEntry& CPdfDictImpl::EntryAt(std::int32_t index) const
{
    // Caught before the cast, which would turn -1 into a huge unsigned index.
    if (index < 0)
        TSL_INTERNAL_ERROR();
    return m_entries[static_cast<std::size_t>(index)];
}

// The order of entries does not matter: with equal counts it is enough to find each key of this
// dictionary in the other, so {A 1, B 2} equals {B 2, A 1}. A null value on the other side counts
// as a missing key, but one on this side is an internal error.
bool CPdfDictImpl::IsEqual(const IPdfValue* other) const
{
    const IPdfDict* dictionary = AsKind<IPdfDict>(other, PdfValueDictionary);
    if (!dictionary || dictionary->GetCount() != GetCount())
        return false;
    for (const CEntry& entry : m_entries) {
        Tsl::CPtr<IPdfValue> otherValue = dictionary->GetValue(entry.key);
        if (!otherValue)
            return false;
        if (!entry.value)
            TSL_INTERNAL_ERROR();
        if (!entry.value->IsEqual(otherValue.Get()))
            return false;
    }
    return true;
}

// Copies the entries but not the values they point to. Replacing an entry in one dictionary leaves
// the other alone, while a change inside a nested array or dictionary shows in both; CopyDeep is
// the form that separates them.
Tsl::CPtr<IPdfValue> CPdfDictImpl::Clone() const
{
    Tsl::CPtr<CPdfDictImpl> copy = Tsl::MakeObject<CPdfDictImpl>();
    copy->m_entries = m_entries;
    return copy;
}

// The key goes before the value in both directions, and the old entries are dropped before
// loading. Loaded entries are added directly and not through SetValue, so loading does not count
// as an edit.
void CPdfDictImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    if (archive.IsLoading())
        m_entries.RemoveAll();
    const std::int32_t count = SerializeCount(archive, m_entries.GetSize());
    for (std::int32_t i = 0; i < count; ++i) {
        if (archive.IsStoring()) {
            const CEntry& entry = m_entries[static_cast<std::size_t>(i)];
            archive << entry.key;
            archive.WriteObject(entry.value.Get());
        } else {
            CEntry entry;
            archive >> entry.key;
            entry.value = archive.ReadObjectOf<IPdfValue>();
            m_entries.Add(std::move(entry));
        }
    }
}

Tsl::CPtr<IPdfValue> CPdfDictImpl::GetValueAt(std::int32_t index) const
{
    return EntryAt(index).value;
}

// The result is null for a missing key and also for an entry that holds null.
Tsl::CPtr<IPdfValue> CPdfDictImpl::GetValue(const Tsl::CString& key) const
{
    const CEntry* entry = Find(key);
    return entry ? entry->value : nullptr;
}

void CPdfDictImpl::SetValue(const Tsl::CString& key, IPdfValue* value)
{
    // Marks the edit for both outcomes below. A known key keeps its position and gets the new
    // value, while a new key goes to the end.
    m_edits.Touch();
    if (CEntry* entry = const_cast<CEntry*>(Find(key))) {
        entry->value = value;
        return;
    }
    m_entries.Add(CEntry{key, Tsl::CPtr<IPdfValue>(value)});
}

Tsl::CPtr<IPdfValue> CPdfDictImpl::CopyDeep() const
{
    Tsl::CPtr<CPdfDictImpl> copy = Tsl::MakeObject<CPdfDictImpl>();
    copy->m_entries.Reserve(m_entries.GetSize());
    for (const CEntry& entry : m_entries)
        copy->m_entries.Add(CEntry{entry.key, CopyValueDeep(entry.value.Get())});
    // Passes on the combined stamp, nested values included, and not just this dictionary's own.
    // Entries were added directly above, because SetValue would have marked the copy as edited.
    copy->m_edits.Keep(GetEditStamp());
    return copy;
}

// Values know nothing of their containers, so a nested change is found by asking downwards. With
// an own stamp of 5 and values at 3 and 9 the answer is 9.
std::int64_t CPdfDictImpl::GetEditStamp() const noexcept
{
    std::int64_t stamp = m_edits.Get();
    for (const CEntry& entry : m_entries)
        stamp = std::max(stamp, HeldStamp(entry.value.Get()));
    return stamp;
}

void CPdfDictImpl::SetInt(const Tsl::CString& key, std::int32_t value)
{
    // The temporary lives to the end of the statement, by which time the entry holds a pointer of
    // its own.
    SetValue(key, Tsl::MakeObject<CPdfIntImpl>(value).Get());
}

Tsl::CString CPdfDictImpl::GetKeyAt(std::int32_t index) const
{
    return EntryAt(index).key;
}

// CPdfArrayImpl -----------------------------------------------------------------------------------

void CPdfArrayImpl::CheckIndex(std::int32_t index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_elements.GetSize())
        TSL_INTERNAL_ERROR();
}

// Unlike dictionaries, arrays compare position by position, so the same elements in another order
// are not equal.
bool CPdfArrayImpl::IsEqual(const IPdfValue* other) const
{
    const IPdfArray* array = AsKind<IPdfArray>(other, PdfValueArray);
    if (!array || array->GetCount() != GetCount())
        return false;
    for (std::int32_t i = 0; i < GetCount(); ++i) {
        const Tsl::CPtr<IPdfValue>& element = m_elements[static_cast<std::size_t>(i)];
        if (!element)
            TSL_INTERNAL_ERROR();
        if (!element->IsEqual(array->GetAt(i).Get()))
            return false;
    }
    return true;
}

// Each element is cloned by its own rule. A nested array is therefore copied all the way down, but
// a nested dictionary becomes a new dictionary that still shares its values with the old one. The
// edit stamp is not carried over, as CopyDeep does.
Tsl::CPtr<IPdfValue> CPdfArrayImpl::Clone() const
{
    Tsl::CPtr<CPdfArrayImpl> copy = Tsl::MakeObject<CPdfArrayImpl>();
    copy->m_elements.Reserve(m_elements.GetSize());
    for (const Tsl::CPtr<IPdfValue>& element : m_elements)
        copy->m_elements.Add(element->Clone());
    return copy;
}

void CPdfArrayImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    if (archive.IsLoading())
        m_elements.RemoveAll();
    const std::int32_t count = SerializeCount(archive, m_elements.GetSize());
    for (std::int32_t i = 0; i < count; ++i) {
        if (archive.IsStoring())
            archive.WriteObject(m_elements[static_cast<std::size_t>(i)].Get());
        else
            m_elements.Add(archive.ReadObjectOf<IPdfValue>());
    }
}

Tsl::CPtr<IPdfValue> CPdfArrayImpl::GetAt(std::int32_t index) const
{
    CheckIndex(index);
    return m_elements[static_cast<std::size_t>(index)];
}

Tsl::CPtr<IPdfValue> CPdfArrayImpl::GetAt(std::int32_t index)
{
    // Without std::as_const this would pick the non-const overload, which is this method, and
    // recurse without end.
    return std::as_const(*this).GetAt(index);
}

void CPdfArrayImpl::InsertAt(IPdfValue* value, std::int32_t index)
{
    // An index equal to the size is allowed and appends, which is one more than CheckIndex lets
    // through.
    if (!value || index < 0 || static_cast<std::size_t>(index) > m_elements.GetSize())
        TSL_INTERNAL_ERROR();
    m_elements.InsertAt(static_cast<std::size_t>(index), Tsl::CPtr<IPdfValue>(value));
    m_edits.Touch();
}

Tsl::CPtr<IPdfValue> CPdfArrayImpl::CopyDeep() const
{
    Tsl::CPtr<CPdfArrayImpl> copy = Tsl::MakeObject<CPdfArrayImpl>();
    copy->m_elements.Reserve(m_elements.GetSize());
    for (const Tsl::CPtr<IPdfValue>& element : m_elements) {
        // Checked here because CopyValueDeep would turn a null element into another null without
        // complaint.
        if (!element)
            TSL_INTERNAL_ERROR();
        copy->m_elements.Add(CopyValueDeep(element.Get()));
    }
    copy->m_edits.Keep(GetEditStamp());
    return copy;
}

std::int64_t CPdfArrayImpl::GetEditStamp() const noexcept
{
    std::int64_t stamp = m_edits.Get();
    for (const Tsl::CPtr<IPdfValue>& element : m_elements)
        stamp = std::max(stamp, HeldStamp(element.Get()));
    return stamp;
}

// The edit has to be marked, because the removed element may have carried the highest stamp. With
// an own stamp of 5 and elements at 9 and 3, removing the 9 would otherwise just lower the result
// to 5.
void CPdfArrayImpl::RemoveAt(std::int32_t index)
{
    CheckIndex(index);
    m_elements.RemoveAt(static_cast<std::size_t>(index));
    m_edits.Touch();
}

// CPdfStringImpl ----------------------------------------------------------------------------------

bool CPdfStringImpl::IsEqual(const IPdfValue* other) const
{
    // Just the text decides; m_flag plays no part, although Clone carries it over.
    const IPdfString* string = AsKind<IPdfString>(other, PdfValueString);
    return string && string->GetText() == m_text;
}

Tsl::CPtr<IPdfValue> CPdfStringImpl::Clone() const
{
    return Tsl::MakeObject<CPdfStringImpl>(m_flag, m_text);
}

void CPdfStringImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    if (archive.IsStoring())
        archive << m_text;
    else
        archive >> m_text;
}

// CPdfFloatImpl -----------------------------------------------------------------------------------

bool CPdfFloatImpl::IsEqual(const IPdfValue* other) const
{
    // An exact comparison with no tolerance: 0.0 equals -0.0, and NaN does not equal itself.
    const IPdfFloat* real = AsKind<IPdfFloat>(other, PdfValueFloat);
    return real && real->GetValue() == m_value;
}

Tsl::CPtr<IPdfValue> CPdfFloatImpl::Clone() const
{
    return Tsl::MakeObject<CPdfFloatImpl>(m_value);
}

void CPdfFloatImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    if (archive.IsStoring())
        archive << m_value;
    else
        archive >> m_value;
}

// CPdfIntImpl -------------------------------------------------------------------------------------

bool CPdfIntImpl::IsEqual(const IPdfValue* other) const
{
    const IPdfInt* integer = AsKind<IPdfInt>(other, PdfValueInt);
    return integer && integer->GetValue() == m_value;
}

Tsl::CPtr<IPdfValue> CPdfIntImpl::Clone() const
{
    return Tsl::MakeObject<CPdfIntImpl>(m_value);
}

void CPdfIntImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    if (archive.IsStoring())
        archive << m_value;
    else
        archive >> m_value;
}

// CPdfNameImpl ------------------------------------------------------------------------------------

bool CPdfNameImpl::IsEqual(const IPdfValue* other) const
{
    const IPdfName* name = AsKind<IPdfName>(other, PdfValueName);
    return name && name->GetName() == m_name;
}

Tsl::CPtr<IPdfValue> CPdfNameImpl::Clone() const
{
    return Tsl::MakeObject<CPdfNameImpl>(m_name);
}

void CPdfNameImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    if (archive.IsStoring())
        archive << m_name;
    else
        archive >> m_name;
}

// CPdfBoolImpl ------------------------------------------------------------------------------------

bool CPdfBoolImpl::IsEqual(const IPdfValue* other) const
{
    const IPdfBool* boolean = AsKind<IPdfBool>(other, PdfValueBool);
    return boolean && boolean->GetValue() == m_value;
}

Tsl::CPtr<IPdfValue> CPdfBoolImpl::Clone() const
{
    return Tsl::MakeObject<CPdfBoolImpl>(m_value);
}

void CPdfBoolImpl::Serialize(Tsl::CArchive& archive)
{
    SerializeVersion(archive);
    if (archive.IsStoring())
        archive << m_value;
    else
        archive >> m_value;
}

// CPdfValueConverter ------------------------------------------------------------------------------

CPdfValueConverter::CPdfValueConverter(CPdfDocument* document)
    : m_document(document), m_creator(document ? &document->GetValueCreator() : nullptr)
{
    // The member initializers run before this check, which is why they test the document for null
    // themselves before asking it for its creator.
    if (!document)
        TSL_INTERNAL_ERROR();
}

// Builds a separate public tree. References become an object number and a generation and are not
// followed, so objects that refer to each other do not make the recursion endless. The numbers are
// asked for with the document, so they hold for that document.
Tsl::CPtr<IPdfValue> CPdfValueConverter::ToPublicValue(CPdfValue* value) const
{
    if (!value)
        return nullptr;
    switch (value->GetType()) {
    case PdfValueNull:
        return Tsl::MakeObject<CPdfNullImpl>();
    case PdfValueObjRef: {
        const CPdfObjRef& reference = *value->AsObjRef();
        return Tsl::MakeObject<CPdfRefImpl>(reference.GetObjectNumber(m_document), reference.GetGeneration(m_document));
    }
    case PdfValueDictionary: {
        const CPdfDictionary& dictionary = *value->AsDictionary();
        Tsl::CPtr<CPdfDictImpl> result = Tsl::MakeObject<CPdfDictImpl>();
        const std::int32_t count = dictionary.GetCount();
        Tsl::CString key;
        for (std::int32_t position = 0; position < count; ++position) {
            dictionary.GetKeyAt(key, position);
            result->SetValue(key, ToPublicValue(dictionary.GetValueAt(position)).Get());
        }
        return result;
    }
    case PdfValueArray: {
        const CPdfArray& array = *value->AsArray();
        Tsl::CPtr<CPdfArrayImpl> result = Tsl::MakeObject<CPdfArrayImpl>();
        // The index equals the current size, so each call appends. InsertAt refuses null, so a
        // null element ends in an internal error, while a dictionary value that is null is passed
        // on.
        for (std::int32_t i = 0; i < array.GetSize(); ++i)
            result->InsertAt(ToPublicValue(array.GetAt(i)).Get(), i);
        return result;
    }
    case PdfValueString: {
        Tsl::CUnicodeString text;
        // The public string carries decoded text, not the original bytes, and its flag is set to
        // false whatever form the internal string had.
        value->AsString()->GetUnicodeText(text);
        return Tsl::MakeObject<CPdfStringImpl>(false, std::move(text));
    }
    case PdfValueFloat:
        return Tsl::MakeObject<CPdfFloatImpl>(value->AsFloat()->GetValue());
    case PdfValueInt:
        return Tsl::MakeObject<CPdfIntImpl>(value->AsInt()->GetValue());
    case PdfValueName:
        return Tsl::MakeObject<CPdfNameImpl>(value->AsName()->GetName());
    case PdfValueBool:
        return Tsl::MakeObject<CPdfBoolImpl>(value->AsBool()->GetValue());
    default:
        TSL_INTERNAL_ERROR();
    }
}

// The reverse of ToPublicValue, but it starts from an interface that other classes may implement,
// so the reported kind is confirmed by CheckedKind before use. Arrays, dictionaries, strings and
// names are made by the document's creator and must not outlive it.
Tsl::CPtr<CPdfValue> CPdfValueConverter::ToInternalValue(const IPdfValue* value) const
{
    if (!value)
        return nullptr;
    switch (value->GetType()) {
    case PdfValueNull:
        return CPdfNull::Create();
    case PdfValueObjRef: {
        const IPdfRef& reference = CheckedKind<IPdfRef>(value);
        Tsl::CPtr<CPdfObjRef> result;
        // Bound to the converter's document, in which the number and generation are meant.
        CPdfObjRef::CreateForNumber(result, reference.GetObjectNumber(), reference.GetGeneration(), m_document);
        return result;
    }
    case PdfValueDictionary: {
        const IPdfDict& dictionary = CheckedKind<IPdfDict>(value);
        Tsl::CPtr<CPdfDictionary> result;
        m_creator->CreateDictionary(result);
        const std::int32_t count = dictionary.GetCount();
        for (std::int32_t i = 0; i < count; ++i)
            result->SetAt(dictionary.GetKeyAt(i), ToInternalValue(dictionary.GetValueAt(i).Get()).Get());
        return result;
    }
    case PdfValueArray: {
        const IPdfArray& array = CheckedKind<IPdfArray>(value);
        Tsl::CPtr<CPdfArray> result;
        m_creator->CreateArray(result);
        const std::int32_t count = array.GetCount();
        for (std::int32_t i = 0; i < count; ++i)
            result->Add(ToInternalValue(array.GetAt(i).Get()).Get());
        return result;
    }
    case PdfValueString: {
        Tsl::CPtr<CPdfString> result;
        // The bytes are encoded anew from the text and the hex-form flag follows from that
        // encoding, so a string converted to public form and back need not keep its original
        // bytes.
        m_creator->CreateStringFromText(result, CheckedKind<IPdfString>(value).GetText());
        return result;
    }
    case PdfValueFloat:
        return CPdfFloat::Create(CheckedKind<IPdfFloat>(value).GetValue());
    case PdfValueInt:
        return CPdfInt::Create(CheckedKind<IPdfInt>(value).GetValue());
    case PdfValueName: {
        Tsl::CPtr<CPdfName> result;
        // This path does not mark the name as read from a file, so a zero byte in it is refused
        // when the name is written as PDF text.
        m_creator->CreateNameFromString(result, CheckedKind<IPdfName>(value).GetName());
        return result;
    }
    case PdfValueBool:
        return CPdfBool::Create(CheckedKind<IPdfBool>(value).GetValue());
    default:
        TSL_INTERNAL_ERROR();
    }
}

// The names end in "Impl" and so stay apart from those of the internal classes, which lets both
// sets be registered side by side.
void RegisterPublicValueClasses(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CPdfNullImpl>(u"Quillon.CPdfNullImpl", type);
    Tsl::RegisterClass<CPdfRefImpl>(u"Quillon.CPdfRefImpl", type);
    Tsl::RegisterClass<CPdfDictImpl>(u"Quillon.CPdfDictImpl", type);
    Tsl::RegisterClass<CPdfArrayImpl>(u"Quillon.CPdfArrayImpl", type);
    Tsl::RegisterClass<CPdfStringImpl>(u"Quillon.CPdfStringImpl", type);
    Tsl::RegisterClass<CPdfFloatImpl>(u"Quillon.CPdfFloatImpl", type);
    Tsl::RegisterClass<CPdfIntImpl>(u"Quillon.CPdfIntImpl", type);
    Tsl::RegisterClass<CPdfNameImpl>(u"Quillon.CPdfNameImpl", type);
    Tsl::RegisterClass<CPdfBoolImpl>(u"Quillon.CPdfBoolImpl", type);
}

} // namespace Quillon
