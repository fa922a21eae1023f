// The member templates of CTypifiedItem (included by TypifiedItem.h).
#pragma once

namespace Quillon::AutoTypified {

template <class E> E CTypifiedItem::GetEnum(const Tsl::CString& key, const TStringToEnumTableEntry* table) const
{
    const CStringToEnumFastConverter<E>& converter = CStringToEnumFastConverter<E>::GetInstance(table);
    Tsl::CString name;
    if (!GetName(key, name))
        return static_cast<E>(-1);
    return converter.StringToEnum(name);
}

template <class E> void CTypifiedItem::SetEnum(const Tsl::CString& key, const TStringToEnumTableEntry* table, E value)
{
    const Tsl::CString name = CStringToEnumFastConverter<E>::GetInstance(table).EnumToString(value);
    // A value that no row names has no PDF name: storing an empty one would
    // write a broken entry and report success.
    if (name.IsEmpty())
        TSL_INTERNAL_ERROR();
    SetName(key, name);
}

template <class E>
E CTypifiedItem::GetEnumAt(const Tsl::CString& key, std::int32_t index, const TStringToEnumTableEntry* table) const
{
    const CStringToEnumFastConverter<E>& converter = CStringToEnumFastConverter<E>::GetInstance(table);
    Tsl::CString name;
    if (!GetNameAt(key, index, name))
        return static_cast<E>(-1);
    return converter.StringToEnum(name);
}

template <class E>
void CTypifiedItem::InsertEnum(const Tsl::CString& key, std::int32_t index, const TStringToEnumTableEntry* table,
                               E value)
{
    const Tsl::CString name = CStringToEnumFastConverter<E>::GetInstance(table).EnumToString(value);
    if (name.IsEmpty())
        TSL_INTERNAL_ERROR();
    InsertName(key, index, name);
}

template <class T, class I> void CTypifiedItem::GetArrayWrapper(const Tsl::CString& key, Tsl::CPtr<I>& result) const
{
    CPdfArray* array = GetArray(key);
    Tsl::CPtr<CPdfArray> view;
    if (!array) {
        view = GetSingleValueView(key);
        array = view.Get();
    }
    Tsl::CPtr<T> wrapper(new T(array, GetFactory()));
    wrapper->StandFor(*this, key, view.Get());
    result = wrapper.Get();
}

} // namespace Quillon::AutoTypified
