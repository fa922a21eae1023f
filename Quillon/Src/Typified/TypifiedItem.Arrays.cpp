// Arrays under a key. A key may hold an array or a single value of the
// element kind (a page's "Contents", a stream's "Filter"): a single value
// counts as an array of one element and becomes one before it is changed.
#include "TypifiedItem.h"

#include "Base/CheckFile.h"
#include "Values/PdfValueCreator.h"
#include "Typified/TypifiedStreamImpl.h"

#include <unordered_set>

namespace Quillon::AutoTypified {

namespace {

const Tsl::CString KidsKey("Kids");
const Tsl::CString ParentKey("Parent");

// A tree of Kids and Parent entries (form fields, the page tree) must not
// come to hold a node under itself: an item put into the Kids of a holder
// may be neither the holder nor one of the ancestors its Parent entries
// name. The caller's mistake is refused before anything changes. A chain
// that loops or meets damage of the file is followed no further.
void RefuseKidAboveHolder(const CTypifiedItem& holder, const Tsl::CString& key, ITypifiedItem* item)
{
    if (key != KidsKey)
        return;
    const CTypifiedItem* kid = Tsl::CheckedCast<CTypifiedItem>(item);
    if (!kid || kid->GetDocument() != holder.GetDocument())
        return;
    const Tsl::CPtr<CPdfObject> kidObject = kid->GetBoundObject();
    if (!kidObject)
        return;
    const std::int64_t kidId = kidObject->GetUniqueId();
    bool above = false;
    PassingOverDamage([&] {
        std::unordered_set<std::int64_t> met;
        Tsl::CPtr<CPdfObject> node = holder.GetBoundObject();
        Tsl::CPtr<CPdfDictionary> dictionary = holder.GetDictionaryPtr();
        while (dictionary) {
            if (node) {
                if (node->GetUniqueId() == kidId) {
                    above = true;
                    return;
                }
                if (!met.insert(node->GetUniqueId()).second)
                    return;
            }
            const CPdfValue* parent = dictionary->Lookup(ParentKey);
            if (!parent || parent->GetType() != PdfValueObjRef)
                return;
            parent->AsObjRef()->GetObject(node, holder.GetDocument());
            const Tsl::CPtr<CPdfValue> value = node ? node->GetValue() : nullptr;
            dictionary = value && value->GetType() == PdfValueDictionary ? Tsl::CPtr<CPdfDictionary>(value->AsDictionary())
                                                                         : nullptr;
        }
    });
    if (above)
        TSL_INTERNAL_ERROR();
}

} // namespace

std::int32_t CTypifiedItem::GetArraySize(const Tsl::CString& key) const
{
    const CPdfValue* resolved = GetResolvedValueRaw(key);
    if (!resolved)
        return 0;
    return resolved->GetType() == PdfValueArray ? resolved->AsArray()->GetSize() : 1;
}

Tsl::CPtr<CPdfValue> CTypifiedItem::GetArrayElement(const Tsl::CString& key, std::int32_t index) const
{
    if (const CPdfArray* array = GetArray(key)) {
        if (index < 0)
            TSL_INTERNAL_ERROR();
        return Tsl::CPtr<CPdfValue>(index < array->GetSize() ? array->GetAt(index) : nullptr);
    }
    return index == 0 ? GetValue(key) : nullptr;
}

template <class Read> bool CTypifiedItem::ReadElement(const Tsl::CString& key, std::int32_t index, Read&& read) const
{
    const Tsl::CPtr<CPdfValue> element = GetArrayElement(key, index);
    return read(element.Get());
}

bool CTypifiedItem::GetBoolAt(const Tsl::CString& key, std::int32_t index, bool& value) const
{
    return ReadElement(key, index, [&value](CPdfValue* e) { return CTypifiedObjectManager::ReadBool(e, value); });
}

bool CTypifiedItem::GetWholeNumberAt(const Tsl::CString& key, std::int32_t index, std::int64_t& value) const
{
    return ReadElement(key, index, [&value](CPdfValue* e) { return ReadWholeNumber(e, value); });
}

bool CTypifiedItem::GetIntegerAt(const Tsl::CString& key, std::int32_t index, std::int64_t& value) const
{
    return ReadElement(key, index, [&value](CPdfValue* e) { return CTypifiedObjectManager::ReadInteger(e, value); });
}

bool CTypifiedItem::GetNumberAt(const Tsl::CString& key, std::int32_t index, double& value) const
{
    return ReadElement(key, index, [&value](CPdfValue* e) { return CTypifiedObjectManager::ReadNumber(e, value); });
}

bool CTypifiedItem::GetNameAt(const Tsl::CString& key, std::int32_t index, Tsl::CString& value) const
{
    // A file may keep a name of an array in an object of its own (a filter, say).
    return ReadElement(key, index, [this, &value](CPdfValue* e) {
        Tsl::CPtr<CPdfValue> resolved;
        if (e)
            e->Resolve(resolved, m_cell->GetDocument());
        return CTypifiedObjectManager::ReadName(resolved.Get(), value);
    });
}

bool CTypifiedItem::GetTextStringAt(const Tsl::CString& key, std::int32_t index, Tsl::CUnicodeString& value) const
{
    return ReadElement(key, index, [&value](CPdfValue* e) { return CTypifiedObjectManager::ReadTextString(e, value); });
}

bool CTypifiedItem::GetAsciiStringAt(const Tsl::CString& key, std::int32_t index, Tsl::CString& value) const
{
    return ReadElement(key, index, [this, &value](CPdfValue* e) { return m_cell->ReadAsciiString(e, value); });
}

bool CTypifiedItem::GetByteStringAt(const Tsl::CString& key, std::int32_t index, CByteArray& value) const
{
    return ReadElement(key, index, [this, &value](CPdfValue* e) { return m_cell->ReadByteString(e, value); });
}

bool CTypifiedItem::GetObjectAt(const Tsl::CString& key, std::int32_t index, Tsl::CPtr<IPdfObject>& value) const
{
    return ReadElement(key, index, [this, &value](CPdfValue* e) { return m_cell->ReadObject(e, value); });
}

bool CTypifiedItem::GetStreamAt(const Tsl::CString& key, std::int32_t index, Tsl::CPtr<ITypifiedStream>& value) const
{
    return ReadElement(key, index, [this, &value](CPdfValue* e) { return m_cell->ReadStream(e, value); });
}

Tsl::CPtr<CPdfDictionary> CTypifiedItem::GetDictionaryAt(const Tsl::CString& key, std::int32_t index) const
{
    const Tsl::CPtr<CPdfValue> element = GetArrayElement(key, index);
    if (!CTypifiedObjectManager::IsValueOfKind(element.Get(), PdfValueDictionary))
        return nullptr;
    return Tsl::CPtr<CPdfDictionary>(element->AsDictionary());
}

Tsl::CPtr<CPdfArray> CTypifiedItem::GetSingleValueView(const Tsl::CString& key) const
{
    const Tsl::CPtr<CPdfValue> view = m_cell->CreateEmptyArray();
    if (const CPdfDictionary* dictionary = GetDictionary()) {
        if (CPdfValue* single = dictionary->Lookup(key); single && GetResolvedValueRaw(key))
            view->AsArray()->Add(single);
    }
    return Tsl::CPtr<CPdfArray>(view->AsArray());
}

Tsl::CPtr<CPdfValue> CTypifiedItem::PrepareElement(const Tsl::CString& key, CPdfValue* value, bool made) const
{
    return m_cell->PrepareElement(value, GetArray(key), GetDictionary(), made);
}

CPdfArray* CTypifiedItem::GetArrayToChange(const Tsl::CString& key)
{
    // An array, through references too: the changes go where it is.
    if (CPdfArray* array = GetArray(key)) {
        if (CPdfDictionary* dictionary = GetDictionary())
            NoteEdit(*dictionary, &key);
        return array;
    }
    CPdfDictionary& dictionary = GetDictionaryForUpdate(&key);
    const Tsl::CPtr<CPdfValue> fresh = m_cell->CreateEmptyArray();
    CPdfArray* array = fresh->AsArray();
    // A single value (a reference staying a reference) becomes the only
    // element; a dangling reference is replaced.
    if (CPdfValue* single = dictionary.Lookup(key); single && GetResolvedValueRaw(key))
        array->Add(single);
    dictionary.SetAt(key, array);
    return array;
}

void CTypifiedItem::CheckArrayInsertIndex(const Tsl::CString& key, std::int32_t index) const
{
    if (index < 0 || index > GetArraySize(key))
        TSL_INTERNAL_ERROR();
}

void CTypifiedItem::InsertArrayElement(const Tsl::CString& key, std::int32_t index, CPdfValue* value)
{
    InsertElement(key, index, value, false);
}

void CTypifiedItem::InsertNewArrayElement(const Tsl::CString& key, std::int32_t index, CPdfValue* value)
{
    InsertElement(key, index, value, true);
}

void CTypifiedItem::InsertElement(const Tsl::CString& key, std::int32_t index, CPdfValue* value, bool made)
{
    CheckArrayInsertIndex(key, index);
    if (!value)
        TSL_INTERNAL_ERROR();
    const Tsl::CPtr<CPdfValue> stored = PrepareElement(key, value, made);
    GetArrayToChange(key)->InsertAt(index, stored.Get());
}

void CTypifiedItem::InsertBool(const Tsl::CString& key, std::int32_t index, bool value)
{
    InsertArrayElement(key, index, m_cell->CreateBool(value).Get());
}

void CTypifiedItem::InsertInteger(const Tsl::CString& key, std::int32_t index, std::int64_t value)
{
    InsertArrayElement(key, index, m_cell->CreateInteger(value).Get());
}

void CTypifiedItem::InsertNumber(const Tsl::CString& key, std::int32_t index, double value)
{
    InsertArrayElement(key, index, m_cell->CreateNumber(value).Get());
}

void CTypifiedItem::InsertName(const Tsl::CString& key, std::int32_t index, const Tsl::CString& value)
{
    InsertArrayElement(key, index, m_cell->CreateName(value).Get());
}

void CTypifiedItem::InsertTextString(const Tsl::CString& key, std::int32_t index, const Tsl::CUnicodeString& value)
{
    InsertArrayElement(key, index, m_cell->CreateTextString(value).Get());
}

void CTypifiedItem::InsertAsciiString(const Tsl::CString& key, std::int32_t index, const Tsl::CString& value)
{
    InsertArrayElement(key, index, m_cell->CreateAsciiString(value).Get());
}

void CTypifiedItem::InsertByteString(const Tsl::CString& key, std::int32_t index, const CByteArray& value)
{
    InsertArrayElement(key, index, m_cell->CreateByteString(value).Get());
}

void CTypifiedItem::InsertObject(const Tsl::CString& key, std::int32_t index, IPdfObject* value)
{
    InsertArrayElement(key, index, m_cell->CreateObjectReference(value).Get());
}

void CTypifiedItem::InsertStream(const Tsl::CString& key, std::int32_t index, ITypifiedStream* value)
{
    InsertArrayElement(key, index, m_cell->CreateStreamReference(value).Get());
}

void CTypifiedItem::InsertItem(const Tsl::CString& key, std::int32_t index, ITypifiedItem* item)
{
    RefuseKidAboveHolder(*this, key, item);
    InsertArrayElement(key, index, GetValueForItem(item).Get());
}

void CTypifiedItem::AppendArrayElement(const Tsl::CString& key, CPdfValue* value)
{
    AppendElement(key, value, false);
}

void CTypifiedItem::AppendNewArrayElement(const Tsl::CString& key, CPdfValue* value)
{
    AppendElement(key, value, true);
}

void CTypifiedItem::AppendElement(const Tsl::CString& key, CPdfValue* value, bool made)
{
    if (!value)
        TSL_INTERNAL_ERROR();
    const Tsl::CPtr<CPdfValue> stored = PrepareElement(key, value, made);
    GetArrayToChange(key)->Add(stored.Get());
}

void CTypifiedItem::AppendItem(const Tsl::CString& key, ITypifiedItem* item, bool indirect)
{
    RefuseKidAboveHolder(*this, key, item);
    Tsl::CPtr<CPdfValue> value = GetValueForItem(item);
    if (indirect && value->GetType() != PdfValueObjRef)
        value = MakeReference(value.Get()).Get();
    AppendArrayElement(key, value.Get());
}

void CTypifiedItem::RemoveArrayElement(const Tsl::CString& key, std::int32_t index)
{
    if (index < 0 || index >= GetArraySize(key))
        TSL_INTERNAL_ERROR();
    GetArrayToChange(key)->RemoveAt(index);
}

void CTypifiedItem::ClearArray(const Tsl::CString& key)
{
    const CPdfValue* resolved = GetResolvedValueRaw(key);
    if (!resolved)
        return;
    if (CPdfArray* array = GetArray(key)) {
        if (CPdfDictionary* dictionary = GetDictionary())
            NoteEdit(*dictionary, &key);
        array->RemoveAll();
    } else
        RemoveKey(key);
}

void CTypifiedItem::MakeArrayElementIndirect(const Tsl::CString& key, std::int32_t index)
{
    if (index < 0 || index >= GetArraySize(key))
        TSL_INTERNAL_ERROR();
    CPdfArray* array = GetArrayToChange(key);
    CPdfValue* element = array->GetAt(index);
    if (element->GetType() == PdfValueObjRef)
        return;
    const Tsl::CPtr<CPdfObjRef> reference = MakeReference(element);
    array->SetAt(index, reference.Get());
}

} // namespace Quillon::AutoTypified
