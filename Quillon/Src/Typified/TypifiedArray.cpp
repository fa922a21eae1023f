/*
 * Wraps a PDF array by position, for reading, storing and pair access. Element reads begin with an
 * index check, whose Count goes through GetArray and so brings m_array up to date with the key;
 * the code after the check can then use m_array directly. Store and InsertPairAt check a given
 * position, prepare the value, call NoteEdit and only then change m_array, because NoteEdit may
 * put another array there. The InsertNew methods make a new value and pass it to Store.
 */
#include "TypifiedArray.h"

#include "TypifiedItem.h"
#include "TypifiedObjectsFactory.h"
#include "Objects/DocumentImpl.h"
#include "Base/QuillonMessages.h"

#include <cmath>
#include <limits>

namespace Quillon::AutoTypified {

CTypifiedArray::CTypifiedArray(CPdfArray* array, CTypifiedObjectsFactory* factory) : m_array(array), m_manager(factory)
{
    if (!array || !factory)
        TSL_INTERNAL_ERROR();
}

// Turns a plain wrapper into one of a key; from then on GetArray and NoteEdit go through the
// owner. Without a view, the array given to the constructor stays in m_array until the next
// lookup.
void CTypifiedArray::StandFor(const CTypifiedItem& owner, const Tsl::CString& key, CPdfArray* view)
{
    if (!owner.IsBound())
        TSL_INTERNAL_ERROR();
    // The cast is needed because NoteEdit has the owner make or change its array through this
    // pointer.
    m_owner = const_cast<CTypifiedItem*>(&owner);
    m_key = key;
    m_isView = view != nullptr;
    if (view)
        m_array = view;
}

// Const, yet it may replace m_array and m_isView, which are mutable for this. The pointer returned
// is borrowed: a later call that finds another array under the key drops the wrapper's reference
// to this one.
CPdfArray* CTypifiedArray::GetArray() const
{
    if (!m_owner)
        return m_array.Get();
    // The key is looked up again: the array that stands there now is the
    // one to work on, whichever wrapper stored it.
    if (CPdfArray* array = m_owner->GetArray(m_key)) {
        m_array = array;
        m_isView = false;
        return m_array.Get();
    }
    // No array stands there: the view of the single value (a reference
    // stays a reference), kept while it still shows what the key holds.
    const CPdfDictionary* dictionary = m_owner->GetDictionary();
    CPdfValue* stored = dictionary ? dictionary->Lookup(m_key) : nullptr;
    // A stored value that resolves to nothing counts as absent, so its view is empty.
    CPdfValue* single = stored && m_owner->GetResolvedValueRaw(m_key) ? stored : nullptr;
    // The view is compared by identity, not by content: with value A under the key it must hold
    // exactly that A. Once B stands there instead, or the key is gone, the view is stale and is
    // made anew.
    const bool current =
        m_isView && (single ? m_array->GetSize() == 1 && m_array->GetAt(0) == single : m_array->GetSize() == 0);
    if (!current) {
        m_array = m_owner->GetSingleValueView(m_key);
        m_isView = true;
    }
    return m_array.Get();
}

void CTypifiedArray::CheckIndex(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        TSL_INTERNAL_ERROR();
}

void CTypifiedArray::CheckInsertIndex(std::int32_t index) const
{
    // Unlike CheckIndex this accepts Count() itself: with 3 elements, 3 is the place after the
    // last.
    if (index < 0 || index > Count())
        TSL_INTERNAL_ERROR();
}

CPdfValue* CTypifiedArray::ElementAt(std::int32_t index) const
{
    CheckIndex(index);
    // No second lookup is needed, as CheckIndex has just refreshed m_array.
    return m_array->GetAt(index);
}

void CTypifiedArray::RemoveElementAt(std::int32_t index)
{
    CheckIndex(index);
    // Must come before the removal. If the key holds a single value, index 0 passes the check on
    // the view; NoteEdit then stores a real array holding that value, and the removal empties this
    // array, not the view.
    NoteEdit();
    m_array->RemoveAt(index);
}

std::int32_t CTypifiedArray::KindAt(std::int32_t index, const Tsl::CString& typeKey, const char* const* kindNames,
                                   std::int32_t untypedKind) const
{
    const Tsl::CString name = m_manager.GetValueTypeName(ElementAt(index), typeKey);
    // An element without a type name has no kind, even if its partner would give one.
    if (name.IsEmpty())
        return -1;
    // Resolved only when a kind source is set, since nothing else here needs the target.
    const Tsl::CPtr<CPdfValue> resolved = m_sourceKinds ? ResolvedAt(index) : nullptr;
    if (resolved && resolved->GetType() == PdfValueDictionary) {
        if (const std::int32_t kind = KindFromSource(index); kind >= 0)
            return kind;
    }
    // Kinds that share a type name (the untyped decode-parameter dictionaries
    // are all "RawDict") resolve to the last of them, as a map filled in kind
    // order does.
    std::int32_t found = -1;
    for (std::int32_t kind = 0; kindNames[kind]; ++kind) {
        if (name == Tsl::CString(kindNames[kind]))
            found = kind;
    }
    // Reached only if the class does not list "RawDict" among its own kinds; a listed one has been
    // found by the loop.
    if (found < 0 && untypedKind >= 0 && name == Tsl::CString("RawDict"))
        return untypedKind;
    return found;
}

void CTypifiedArray::SetKindSource(const Tsl::CString& key, const TStringToEnumTableEntry* kinds)
{
    if (!m_owner || !kinds)
        TSL_INTERNAL_ERROR();
    m_kindSourceKey = key;
    m_sourceKinds = kinds;
}

// Gives -1 when the partner decides nothing, and KindAt then falls back to the type name. The
// index needs no lower check here, because KindAt has already passed it through ElementAt.
std::int32_t CTypifiedArray::KindFromSource(std::int32_t index) const
{
    CDocument* document = m_manager.GetDocument();
    const CPdfDictionary* source = m_owner->GetDictionary();
    CPdfValue* partner = source ? source->Lookup(m_kindSourceKey) : nullptr;
    if (!partner)
        return -1;
    Tsl::CPtr<CPdfValue> resolved;
    partner->Resolve(resolved, document);
    if (resolved && resolved->GetType() == PdfValueArray) {
        CPdfArray* names = resolved->AsArray();
        // The partner array may be shorter: with one name in it, the element at index 1 has no
        // partner.
        if (index >= names->GetSize() || !names->GetAt(index))
            return -1;
        Tsl::CPtr<CPdfValue> name;
        names->GetAt(index)->Resolve(name, document);
        // The array in names is held through resolved, so the element is resolved into a pointer
        // of its own before resolved lets go of the array.
        resolved = name;
    } else if (index != 0) {
        // A single name is the partner of the first element alone.
        return -1;
    }
    Tsl::CString name;
    if (!CTypifiedObjectManager::ReadName(resolved.Get(), name))
        return -1;
    for (const TStringToEnumTableEntry* row = m_sourceKinds; row->name; ++row) {
        if (name == Tsl::CString(row->name))
            return row->value;
    }
    return -1;
}

void CTypifiedArray::Store(TPlace place, std::int32_t index, CPdfValue* value, bool made)
{
    if (!value)
        TSL_INTERNAL_ERROR();
    // A position the array refuses is refused before anything changes: a
    // wrapper over a key without an array stores nothing under the key.
    if (place == TPlace::Insert)
        CheckInsertIndex(index);
    else if (place == TPlace::Replace)
        CheckIndex(index);
    // Prepared before NoteEdit, so the value is made ready while the key still holds what it held.
    // The switch below must use stored, not value, because preparing may give a copy or an import.
    Tsl::CPtr<CPdfValue> stored = PrepareElement(value, made);
    NoteEdit();
    switch (place) {
    case TPlace::Append:
        m_array->Add(stored.Get());
        break;
    case TPlace::Insert:
        m_array->InsertAt(index, stored.Get());
        break;
    case TPlace::Replace:
        m_array->SetAt(index, stored.Get());
        break;
    }
}

bool CTypifiedArray::BytesAt(std::int32_t index, CByteArray& bytes) const
{
    // Read into a local first, so that the caller's bytes stay as they were when the element is no
    // byte string.
    CByteArray read;
    if (!m_manager.ReadByteString(ElementAt(index), read))
        return false;
    bytes = std::move(read);
    return true;
}

Tsl::CPtr<CPdfValue> CTypifiedArray::ResolvedAt(std::int32_t index) const
{
    Tsl::CPtr<CPdfValue> resolved;
    ElementAt(index)->Resolve(resolved, m_manager.GetDocument());
    return resolved;
}

Tsl::CUnicodeString CTypifiedArray::TextAt(std::int32_t index) const
{
    Tsl::CUnicodeString text;
    CTypifiedObjectManager::ReadTextString(ElementAt(index), text);
    return text;
}

std::int64_t CTypifiedArray::ReadIntegerAt(std::int32_t index) const
{
    std::int64_t integer = 0;
    CTypifiedObjectManager::ReadInteger(ElementAt(index), integer);
    return integer;
}

double CTypifiedArray::ReadNumberAt(std::int32_t index) const
{
    double number = 0.0;
    if (!CTypifiedObjectManager::ReadNumber(ElementAt(index), number))
        return 0.0;
    return number;
}

bool CTypifiedArray::ReadBoolAt(std::int32_t index) const
{
    bool flag = false;
    CTypifiedObjectManager::ReadBool(ElementAt(index), flag);
    return flag;
}

Tsl::CPtr<ITypifiedDestination> CTypifiedArray::DestinationAt(std::int32_t index) const
{
    Tsl::CPtr<ITypifiedDestination> destination;
    m_manager.ReadDestination(ElementAt(index), destination);
    return destination;
}

Tsl::CPtr<IPdfObject> CTypifiedArray::ObjectAt(std::int32_t index) const
{
    return m_manager.ReadObject(ElementAt(index));
}

Tsl::CPtr<ITypifiedStream> CTypifiedArray::StreamAt(std::int32_t index) const
{
    CPdfValue* element = ElementAt(index);
    Tsl::CPtr<CPdfObject> object;
    Tsl::CPtr<ITypifiedStream> stream;
    // Only a reference to an object with a stream body is a stream.
    if (m_manager.ReadObject(element, object) && object->GetStream())
        m_manager.ReadStream(element, stream);
    return stream;
}

Tsl::CPtr<ITypifiedStream> CTypifiedArray::InsertNewStream(std::int32_t index)
{
    // Store checks the index too, but only after the stream object would have been made; checking
    // here keeps a refused position from leaving one behind. The other InsertNew methods check
    // first for the same reason.
    CheckInsertIndex(index);
    Tsl::CPtr<CPdfValue> reference = m_manager.CreateStreamObject();
    Store(TPlace::Insert, index, reference);
    Tsl::CPtr<ITypifiedStream> stream;
    if (!m_manager.ReadStream(reference.Get(), stream))
        TSL_INTERNAL_ERROR();
    return stream;
}

void CTypifiedArray::InsertNewBytes(std::int32_t index, CByteArray& bytes)
{
    CheckInsertIndex(index);
    // Empties the caller's array as well, so that it matches the empty string stored.
    bytes.RemoveAll();
    Store(TPlace::Insert, index, BytesValue(bytes));
}

Tsl::CUnicodeString CTypifiedArray::InsertNewText(std::int32_t index)
{
    CheckInsertIndex(index);
    Store(TPlace::Insert, index, TextValue(Tsl::CUnicodeString()));
    return Tsl::CUnicodeString();
}

std::int64_t CTypifiedArray::InsertNewInteger(std::int32_t index)
{
    CheckInsertIndex(index);
    Store(TPlace::Insert, index, IntegerValue(0));
    return 0;
}

double CTypifiedArray::InsertNewNumber(std::int32_t index)
{
    CheckInsertIndex(index);
    Store(TPlace::Insert, index, NumberValue(0.0));
    return 0.0;
}

bool CTypifiedArray::InsertNewBool(std::int32_t index)
{
    CheckInsertIndex(index);
    Store(TPlace::Insert, index, BoolValue(false));
    return false;
}

Tsl::CPtr<ITypifiedDestination> CTypifiedArray::InsertNewDestination(std::int32_t index)
{
    CheckInsertIndex(index);
    Tsl::CPtr<CPdfValue> value = m_manager.CreateEmptyArray();
    Store(TPlace::Insert, index, value, true);
    Tsl::CPtr<ITypifiedDestination> destination;
    m_manager.ReadDestination(value.Get(), destination);
    return destination;
}

Tsl::CPtr<IPdfObject> CTypifiedArray::InsertNewObject(std::int32_t index)
{
    CheckInsertIndex(index);
    Tsl::CPtr<CPdfValue> reference = m_manager.CreateIndirectDictionary();
    Store(TPlace::Insert, index, reference);
    return m_manager.ReadObject(reference.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedArray::BytesValue(const CByteArray& bytes) const
{
    return m_manager.CreateByteString(bytes);
}

Tsl::CPtr<CPdfValue> CTypifiedArray::TextValue(const Tsl::CUnicodeString& text) const
{
    return m_manager.CreateTextString(text);
}

Tsl::CPtr<CPdfValue> CTypifiedArray::IntegerValue(std::int64_t integer) const
{
    return m_manager.CreateInteger(integer);
}

Tsl::CPtr<CPdfValue> CTypifiedArray::NumberValue(double number) const
{
    return m_manager.CreateNumber(number);
}

Tsl::CPtr<CPdfValue> CTypifiedArray::BoolValue(bool flag) const
{
    return m_manager.CreateBool(flag);
}

Tsl::CPtr<CPdfValue> CTypifiedArray::DestinationValue(ITypifiedDestination* destination) const
{
    if (!destination)
        TSL_INTERNAL_ERROR();
    return m_manager.DestinationToValue(destination);
}

Tsl::CPtr<CPdfValue> CTypifiedArray::ObjectValue(IPdfObject* object) const
{
    return m_manager.CreateObjectReference(object);
}

Tsl::CPtr<CPdfValue> CTypifiedArray::StreamValue(ITypifiedStream* stream) const
{
    return m_manager.CreateStreamReference(stream);
}

Tsl::CPtr<CPdfValue> CTypifiedArray::PrepareElement(CPdfValue* value, bool made) const
{
    // A wrapper of a key leaves the work to its owner, which knows the key's array and dictionary;
    // a plain wrapper has only its array to offer and passes no dictionary.
    if (m_owner)
        return m_owner->PrepareElement(m_key, value, made);
    return m_manager.PrepareElement(value, m_array.Get(), nullptr, made);
}

void CTypifiedArray::NoteEdit() const
{
    // A wrapper of a key changes the array the owner's own accessors would:
    // the one under the key, or one made there, which holds the key's single
    // value first, in a dictionary the owner makes for an object that holds
    // none (with the owner's fixed names).
    if (m_owner) {
        // Taken before the document is told, so that the edit is noted for the array about to
        // change and not for a view.
        m_array = m_owner->GetArrayToChange(m_key);
        m_isView = false;
    }
    if (CDocument* document = m_manager.GetDocument())
        document->NoteArrayEdit(m_array.Get());
}

void CTypifiedArray::CheckPair(std::int32_t pair, bool insert) const
{
    // With 5 elements there are 2 pairs: 0 and 1 can be read or removed, and an insert also takes
    // 2, which lands before the trailing key.
    if (pair < 0 || pair > PairCount() || (!insert && pair == PairCount()))
        TSL_INTERNAL_ERROR();
}

std::int32_t CTypifiedArray::PairKeyAt(std::int32_t pair) const
{
    CheckPair(pair, false);
    CPdfValue* key = m_array->GetAt(2 * pair);
    std::int64_t whole = 0;
    double number = 0.0;
    if (CTypifiedObjectManager::ReadInteger(key, whole)) {
        // A key beyond the 32-bit range names no page and no structure
        // parent: it reads as a key of another kind.
        if (whole < std::numeric_limits<std::int32_t>::min() || whole > std::numeric_limits<std::int32_t>::max())
            return -1;
        // The range check above matters for this cast: 4294967297 would otherwise turn into key 1.
        return static_cast<std::int32_t>(whole);
    }
    // The kind is tested first because ReadNumber also reads a null as 0.0, which would make a
    // null element pass for key 0.
    if (CTypifiedObjectManager::IsValueOfKind(key, PdfValueFloat) && CTypifiedObjectManager::ReadNumber(key, number)) {
        const double rounded = std::round(number);
        // Written as a negated range so that NaN, which fails every comparison, is refused too.
        // Rounding comes first: 2.5 gives 3 and -2.5 gives -3.
        if (!(rounded >= std::numeric_limits<std::int32_t>::min() &&
              rounded <= std::numeric_limits<std::int32_t>::max()))
            return -1;
        return static_cast<std::int32_t>(rounded);
    }
    return -1;
}

void CTypifiedArray::SetPairKeyAt(std::int32_t pair, std::int32_t key)
{
    CheckPair(pair, false);
    NoteEdit();
    m_array->SetAt(2 * pair, m_manager.CreateInteger(key).Get());
}

CPdfValue* CTypifiedArray::PairValueAt(std::int32_t pair) const
{
    CheckPair(pair, false);
    return m_array->GetAt(2 * pair + 1);
}

void CTypifiedArray::InsertPairAt(std::int32_t pair, std::int32_t key, CPdfValue* value, bool made)
{
    CheckPair(pair, true);
    if (!value)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfValue> stored = PrepareElement(value, made);
    // NoteEdit may replace m_array, so both inserts follow it. For pair 1 the key goes in at
    // element 2 and the value at 3, and the former pair 1 moves to elements 4 and 5.
    NoteEdit();
    m_array->InsertAt(2 * pair, m_manager.CreateInteger(key).Get());
    m_array->InsertAt(2 * pair + 1, stored.Get());
}

void CTypifiedArray::RemovePairAt(std::int32_t pair)
{
    CheckPair(pair, false);
    NoteEdit();
    // The value goes first so that the key keeps its place. For pair 1 this removes element 3,
    // then 2; the other way round, element 3 would by then be the next pair's key.
    m_array->RemoveAt(2 * pair + 1);
    m_array->RemoveAt(2 * pair);
}

} // namespace Quillon::AutoTypified
