#include "Typified/TypifiedStreamImpl.h"

#include "Objects/DocumentImpl.h"
#include "Objects/PdfObjectStream.h"
#include "StringToEnumFastConverter.h"
#include "Typified.Enumerations.h"
#include "Typified/TypifiedObjectsGearsImpl.h"
#include "Typified/TypifiedItem.h"

namespace Quillon::AutoTypified {

namespace {

const Tsl::CString FilterKey("Filter");
const Tsl::CString DecodeParmsKey("DecodeParms");

const CStringToEnumFastConverter<TStreamFilter>& Filters()
{
    return CStringToEnumFastConverter<TStreamFilter>::GetInstance(StreamFilterTable);
}

} // namespace

CTypifiedStreamImpl::CTypifiedStreamImpl(CPdfObject* object, CTypifiedObjectsFactory* factory,
                                         CTypifiedItem* owner)
    : m_object(object), m_factory(factory), m_owner(owner)
{
    if (!m_object || !m_factory)
        TSL_INTERNAL_ERROR();
    // The filter entries are read as the file gives them (a single filter,
    // a single parameter entry): making the wrapper changes nothing.
}

CTypifiedStreamImpl::~CTypifiedStreamImpl() = default;

CPdfDictionary* CTypifiedStreamImpl::GetStreamDictionary() const
{
    // The object keeps its value alive.
    Tsl::CPtr<CPdfValue> value = m_object->GetValue();
    return CTypifiedObjectManager::IsValueOfKind(value.Get(), PdfValueDictionary) ? value->AsDictionary() : nullptr;
}

CPdfValue* CTypifiedStreamImpl::FindEntry(const Tsl::CString& key, TPdfValueType kind) const
{
    CPdfDictionary* dictionary = GetStreamDictionary();
    if (!dictionary)
        return nullptr;
    CPdfValue* value = dictionary->GetResolvedValue(key, m_object->GetDocument());
    return CTypifiedObjectManager::IsValueOfKind(value, kind) ? value : nullptr;
}

CPdfArray& CTypifiedStreamImpl::GetOrMakeArray(CPdfDictionary& dictionary, const Tsl::CString& key)
{
    if (CPdfValue* array = FindEntry(key, PdfValueArray))
        return *array->AsArray();
    const CTypifiedObjectManager cell(m_factory);
    const Tsl::CPtr<CPdfValue> array = cell.CreateEmptyArray();
    // A single entry becomes the one element: a parameter dictionary of its
    // own object stays in that object, another value behind a reference is
    // copied (the object keeps its own).
    if (CPdfValue* stored = dictionary.Lookup(key)) {
        Tsl::CPtr<CPdfValue> resolved;
        stored->Resolve(resolved, m_object->GetDocument());
        if (stored->GetType() != PdfValueObjRef) {
            array->AsArray()->Add(stored);
        } else if (CTypifiedObjectManager::IsValueOfKind(resolved.Get(), PdfValueDictionary)) {
            array->AsArray()->Add(stored);
        } else if (resolved) {
            Tsl::CPtr<CPdfValue> copy;
            cell.GetValueOwner()->CloneValue(copy, resolved.Get());
            array->AsArray()->Add(copy.Get());
        }
    }
    dictionary.SetAt(key, array.Get());
    return *array->AsArray();
}

CPdfDictionary& CTypifiedStreamImpl::PrepareForEdit()
{
    // The typed dictionary bound to the object gives it its dictionary as
    // its own edits do, with its fixed names, and notes the edit.
    if (m_owner && m_owner->IsIndirect() && m_owner->GetBoundObject().Get() == m_object.Get())
        return m_owner->GetDictionaryForUpdate();
    CPdfDictionary& dictionary = m_factory->GetDictionaryForEdit(*m_object);
    if (CDocument* document = m_object->GetDocument())
        document->NoteDictionaryEdit(dictionary.CObjectUniqueId::Get());
    return dictionary;
}

IPdfObjectStream& CTypifiedStreamImpl::GetData()
{
    (void)PrepareForEdit();
    IPdfObjectStream* stream = m_object->GetOrCreateStream();
    if (!stream)
        TSL_INTERNAL_ERROR();
    return *stream;
}

// Data ---------------------------------------------------------------------------------------------

std::int32_t CTypifiedStreamImpl::Read(std::int64_t position, void* buffer, std::int32_t count)
{
    // A read: an object without a stream part has no data, and keeps none.
    IPdfObjectStream* stream = m_object->GetStream();
    return stream ? stream->Read(position, buffer, count) : 0;
}

void CTypifiedStreamImpl::Write(const void* buffer, std::int32_t count)
{
    GetData().Write(buffer, count);
}

std::int64_t CTypifiedStreamImpl::GetPosition()
{
    IPdfObjectStream* stream = m_object->GetStream();
    return stream ? stream->GetWritePosition() : 0;
}

void CTypifiedStreamImpl::SetPosition(std::int64_t position)
{
    GetData().SetWritePosition(position);
}

std::int64_t CTypifiedStreamImpl::GetLength()
{
    IPdfObjectStream* stream = m_object->GetStream();
    return stream ? stream->GetLength() : 0;
}

void CTypifiedStreamImpl::SetLength(std::int64_t length)
{
    GetData().SetLength(length);
}

// Filters ------------------------------------------------------------------------------------------

std::int32_t CTypifiedStreamImpl::GetFilterCount()
{
    if (const CPdfValue* filters = FindEntry(FilterKey, PdfValueArray))
        return filters->AsArray()->GetSize();
    // A single value, a name or not, stands for one filter.
    CPdfDictionary* dictionary = GetStreamDictionary();
    return dictionary && dictionary->GetResolvedValue(FilterKey, m_object->GetDocument()) ? 1 : 0;
}

TStreamFilter CTypifiedStreamImpl::GetFilter(std::int32_t index)
{
    const CPdfValue* filter = nullptr;
    if (const CPdfValue* filters = FindEntry(FilterKey, PdfValueArray))
        filter = filters->AsArray()->GetAt(index);
    else
        filter = FindEntry(FilterKey, PdfValueName);
    if (!CTypifiedObjectManager::IsValueOfKind(filter, PdfValueName))
        return StreamFilter_NotInTable;
    return Filters().StringToEnum(filter->AsName()->GetName());
}

Tsl::CPtr<IFilterParamDict> CTypifiedStreamImpl::GetFilterParams(std::int32_t index)
{
    if (index < 0)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IFilterParamDict> parameters;
    if (index >= GetFilterCount())
        return parameters;
    CPdfValue* entry = nullptr;
    if (const CPdfValue* all = FindEntry(DecodeParmsKey, PdfValueArray)) {
        if (index < all->AsArray()->GetSize())
            entry = all->AsArray()->GetAt(index);
    } else if (index == 0) {
        // A single parameter entry, as stored, belongs to the first filter.
        if (CPdfDictionary* dictionary = GetStreamDictionary())
            entry = dictionary->Lookup(DecodeParmsKey);
    }
    if (!entry)
        return parameters;
    WrapFilterParams(CTypifiedObjectManager(m_factory), GetFilter(index), entry, parameters);
    return parameters;
}

void CTypifiedStreamImpl::RefuseValueOfOtherKind() const
{
    m_factory->RefuseValueOfOtherKind(*m_object);
}

void CTypifiedStreamImpl::RemoveFilter(std::int32_t index)
{
    // The file's damage is said before the caller's index is judged, and an
    // object that holds nothing is given no dictionary for a call refused.
    RefuseValueOfOtherKind();
    if (index < 0 || index >= GetFilterCount())
        TSL_INTERNAL_ERROR();
    // The filter the count found stands in the object's dictionary.
    CPdfDictionary& dictionary = PrepareForEdit();
    if (CPdfValue* filters = FindEntry(FilterKey, PdfValueArray))
        filters->AsArray()->RemoveAt(index);
    else
        dictionary.RemoveKey(FilterKey); // the single filter
    // A file may give fewer parameter entries than filters.
    if (CPdfValue* all = FindEntry(DecodeParmsKey, PdfValueArray)) {
        if (index < all->AsArray()->GetSize())
            all->AsArray()->RemoveAt(index);
    } else if (index == 0) {
        dictionary.RemoveKey(DecodeParmsKey);
    }
}

void CTypifiedStreamImpl::RemoveAllFilters()
{
    // An object that holds another value is the file's damage; without a
    // dictionary, or without its filter entries, there is nothing to remove.
    RefuseValueOfOtherKind();
    const CPdfDictionary* held = GetStreamDictionary();
    if (!held || (!held->HasKey(FilterKey) && !held->HasKey(DecodeParmsKey)))
        return;
    CPdfDictionary& dictionary = PrepareForEdit();
    // Arrays are emptied; a single entry goes.
    for (const Tsl::CString* key : {&FilterKey, &DecodeParmsKey}) {
        if (CPdfValue* all = FindEntry(*key, PdfValueArray))
            all->AsArray()->RemoveAll();
        else if (dictionary.HasKey(*key))
            dictionary.RemoveKey(*key);
    }
}

Tsl::CPtr<IFilterParamDict> CTypifiedStreamImpl::AddFilter(TStreamFilter filter, bool withParameters)
{
    // The last row of a filter is its full name.
    const Tsl::CString name = Filters().EnumToString(filter);
    if (name.IsEmpty())
        TSL_INTERNAL_ERROR();
    // The object's dictionary, made where it holds nothing; an object that
    // holds another value is the file error, before anything changes.
    CPdfDictionary& dictionary = PrepareForEdit();
    const CTypifiedObjectManager cell(m_factory);
    Tsl::CPtr<IFilterParamDict> parameters;
    if (GetFilterCount() == 0 && !withParameters) {
        dictionary.SetAt(FilterKey, cell.CreateName(name).Get());
        return parameters;
    }
    CPdfArray& filters = GetOrMakeArray(dictionary, FilterKey);
    filters.Add(cell.CreateName(name).Get());
    if (!withParameters)
        return parameters;
    // The entries of the filters before this one come first, so that the new
    // parameters stand at the new filter's index.
    CPdfArray& all = GetOrMakeArray(dictionary, DecodeParmsKey);
    while (all.GetSize() < filters.GetSize() - 1)
        all.Add(CPdfNull::Create().Get());
    const Tsl::CPtr<CPdfValue> fresh = cell.CreateEmptyDictionary();
    if (!WrapFilterParams(cell, filter, fresh.Get(), parameters)) {
        all.Add(CPdfNull::Create().Get());
        return parameters;
    }
    all.Add(fresh.Get());
    return parameters;
}

// The stream part ----------------------------------------------------------------------------------

IPdfObjectStream* CTypifiedStreamImpl::CreateEmptyStream()
{
    (void)PrepareForEdit();
    return m_object->CreateEmptyStream();
}

IPdfObjectStream* CTypifiedStreamImpl::CreateStream(Tsl::CBaseFile* file, std::int64_t start, std::uint32_t length)
{
    (void)PrepareForEdit();
    return m_object->CreateStream(file, start, length);
}

IPdfObjectStream* CTypifiedStreamImpl::GetStream()
{
    return m_object->GetStream();
}

IPdfObjectStream* CTypifiedStreamImpl::GetOrCreateStream()
{
    (void)PrepareForEdit();
    return m_object->GetOrCreateStream();
}

Tsl::CPtr<IPdfObject> CTypifiedStreamImpl::GetObject()
{
    return Tsl::CPtr<IPdfObject>(m_object.Get());
}

} // namespace Quillon::AutoTypified
