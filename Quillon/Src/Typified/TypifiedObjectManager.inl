// The member templates of CTypifiedObjectManager (included by TypifiedItem.h,
// after the item and the factory they use).
#pragma once

#include "Values/PdfValueCreator.h"

#include <type_traits>

namespace Quillon::AutoTypified {

template <class T, class I>
bool CTypifiedObjectManager::TryGetTypified(CPdfValue* value, Tsl::CPtr<I>& result, bool made) const
{
    if (IsValueOfKind(value, PdfValueObjRef)) {
        CDocument* document = GetDocument();
        Tsl::CPtr<CPdfObject> object;
        value->AsObjRef()->GetObject(object, document);
        Tsl::CPtr<CPdfValue> content;
        if (object)
            content = object->GetValue();
        // Exactly one level: the object's own value must be the dictionary,
        // or nothing yet (the binding gives it an empty one). An object that
        // holds null is nothing to a get-or-create, whose binding gives it
        // its dictionary by the rule of every edit; a read leaves it alone.
        const bool holdsNothing = !content || (made && content->GetType() == PdfValueNull);
        if (!object || (!holdsNothing && content->GetType() != PdfValueDictionary)) {
            result = nullptr;
            return false;
        }
        Tsl::CPtr<T> wrapper = GetCheckedFactory().template CreateTypifiedFromObject<T>(object.Get(), made);
        result = wrapper.Get();
        return true;
    }
    if (IsValueOfKind(value, PdfValueDictionary)) {
        Tsl::CPtr<T> wrapper = GetCheckedFactory().template CreateTypifiedFromDictionary<T>(
            Tsl::CPtr<CPdfDictionary>(value->AsDictionary()), made);
        result = wrapper.Get();
        return true;
    }
    return false;
}

template <class T, class I>
bool CTypifiedObjectManager::TryGetTypifiedOfKind(CPdfValue* value, Tsl::CPtr<I>& result, bool made) const
{
    Tsl::CPtr<CPdfValue> resolved(value);
    if (IsValueOfKind(value, PdfValueObjRef))
        value->Resolve(resolved, GetDocument());
    if (IsValueOfKind(resolved.Get(), PdfValueDictionary)) {
        CPdfDictionary* dictionary = resolved->AsDictionary();
        CDocument* owner = GetValueDocument(dictionary);
        if (!CTypifiedItem::AgreesWithFixedNames(*dictionary, owner ? owner : GetDocument(), T::FixedNames)) {
            result = nullptr;
            return false;
        }
    }
    return TryGetTypified<T>(value, result, made);
}

template <class T>
void CTypifiedObjectManager::ValidateTypifiedDictionary(CPdfValue* value, CValidationVisited& visited,
                                                        std::int32_t level) const
{
    Tsl::CPtr<CPdfValue> resolved(value);
    if (IsValueOfKind(value, PdfValueObjRef))
        value->Resolve(resolved, GetDocument());
    if (!IsValueOfKind(resolved.Get(), PdfValueDictionary))
        return;
    // A wrap of the dictionary itself binds no object and writes nothing.
    Tsl::CPtr<T> wrapper = GetCheckedFactory().template CreateTypifiedFromDictionary<T>(
        Tsl::CPtr<CPdfDictionary>(resolved->AsDictionary()));
    wrapper->ValidateOnce(visited, level);
}

template <class T, class I>
bool CTypifiedObjectManager::TryGetTypifiedArray(CPdfValue* value, Tsl::CPtr<I>& result) const
{
    if (!value)
        return false;
    CPdfArray* array = value->GetResolvedArray(GetDocument());
    if (!array)
        return false;
    result = Tsl::CPtr<I>(new T(array, &GetCheckedFactory()));
    return true;
}

template <class I> Tsl::CPtr<CPdfValue> CTypifiedObjectManager::GetValueOfTypified(I* item) const
{
    if (!item)
        return nullptr;
    return GetValueOfItem(Tsl::CheckedCast<const CTypifiedItem>(item));
}

template <class T> Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateNewDirectValue(const CTypifiedItem*) const
{
    if constexpr (std::is_same_v<T, CPdfNull>)
        return Tsl::CPtr<CPdfValue>(CPdfNull::Create().Get());
    else if constexpr (std::is_same_v<T, CPdfBool>)
        return CreateBool(false);
    else if constexpr (std::is_same_v<T, CPdfFloat>)
        return CreateNumber(0.0);
    else if constexpr (std::is_same_v<T, CPdfInt>)
        return CreateInteger(0);
    else if constexpr (std::is_same_v<T, CPdfName>)
        return CreateName(Tsl::CString());
    else if constexpr (std::is_same_v<T, CPdfString>)
        return CreateAsciiString(Tsl::CString());
    else if constexpr (std::is_same_v<T, CPdfArray>)
        return CreateEmptyArray();
    else
        return CreateEmptyDictionary();
}

template <class T> Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateNewIndirectValue(const CTypifiedItem*) const
{
    return CreateIndirectDictionary();
}

} // namespace Quillon::AutoTypified
