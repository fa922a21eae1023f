// Typed access by key for appearances (the normal, rollover and down
// appearances of an annotation), whole numbers and destinations made on
// demand.
#include "TypifiedItem.h"

#include <cmath>

namespace Quillon::AutoTypified {

namespace {

// Whether the key holds nothing a get-or-create would have to keep: it is
// absent, null or a reference to no object.
bool HoldsNothing(const CTypifiedItem& item, const Tsl::CString& key)
{
    const Tsl::CPtr<CPdfValue> stored = item.GetValue(key);
    if (!stored || stored->GetType() == PdfValueNull)
        return true;
    return stored->GetType() == PdfValueObjRef && !item.GetReferencedObject(*stored);
}

} // namespace

bool CTypifiedItem::ReadWholeNumber(const CPdfValue* value, std::int64_t& whole)
{
    if (CTypifiedObjectManager::ReadInteger(value, whole))
        return true;
    if (!CTypifiedObjectManager::IsValueOfKind(value, PdfValueFloat))
        return false;
    double number = 0.0;
    if (!CTypifiedObjectManager::ReadNumber(value, number))
        return false;
    // Beyond 2^62 a real holds no whole number an integer could mean here.
    constexpr double Limit = 4.611686018427387904e18;
    if (!std::isfinite(number) || std::floor(number) != number || std::fabs(number) >= Limit)
        return false;
    whole = static_cast<std::int64_t>(number);
    return true;
}

bool CTypifiedItem::GetWholeNumber(const Tsl::CString& key, std::int64_t& value) const
{
    return ReadWholeNumber(ResolveKey(key).Get(), value);
}

Tsl::CPtr<ITypifiedDestination> CTypifiedItem::GetOrCreateDestination(const Tsl::CString& key)
{
    Tsl::CPtr<ITypifiedDestination> destination;
    if (GetTypifiedDestination(key, destination))
        return destination;
    if (!HoldsNothing(*this, key))
        ReportValueOfWrongKind(key);
    return CreateDestination(key);
}

bool CTypifiedItem::IsAppearanceStream(const CPdfValue* value) const
{
    if (!value || value->GetType() != PdfValueObjRef)
        return false;
    const Tsl::CPtr<CPdfObject> object = GetReferencedObject(*value);
    return object && object->GetStream() != nullptr;
}

bool CTypifiedItem::ReadAppearanceStream(const CPdfValue* value, Tsl::CPtr<ITypifiedStream>& stream) const
{
    if (!IsAppearanceStream(value))
        return false;
    return m_cell->ReadStream(const_cast<CPdfValue*>(value), stream);
}

bool CTypifiedItem::GetAppearanceStream(const Tsl::CString& key, Tsl::CPtr<ITypifiedStream>& stream) const
{
    return ReadAppearanceStream(GetValue(key).Get(), stream);
}

void CTypifiedItem::GetOrCreateAppearanceStream(const Tsl::CString& key, Tsl::CPtr<ITypifiedStream>& stream)
{
    if (GetAppearanceStream(key, stream) || !HoldsNothing(*this, key))
        return;
    StoreNewValue(key, m_cell->CreateStreamObject().Get());
    if (!GetAppearanceStream(key, stream))
        TSL_INTERNAL_ERROR();
}

Tsl::CPtr<CPdfValue> CTypifiedItem::GetAppearanceForm(const Tsl::CString& key) const
{
    Tsl::CPtr<CPdfValue> stored = GetValue(key);
    return IsAppearanceStream(stored.Get()) ? stored : Tsl::CPtr<CPdfValue>();
}

Tsl::CPtr<CPdfValue> CTypifiedItem::CreateAppearanceForm(const Tsl::CString& key)
{
    Tsl::CPtr<CPdfValue> reference = m_cell->CreateStreamObject();
    StoreNewValue(key, reference.Get());
    return reference;
}

Tsl::CPtr<CPdfValue> CTypifiedItem::GetOrCreateAppearanceForm(const Tsl::CString& key)
{
    Tsl::CPtr<CPdfValue> form = GetAppearanceForm(key);
    if (form || !HoldsNothing(*this, key))
        return form;
    return CreateAppearanceForm(key);
}

const CPdfDictionary* CTypifiedItem::GetStateMap(const Tsl::CString& key) const
{
    if (IsAppearanceStream(GetValue(key).Get()))
        return nullptr;
    return GetDictionaryValue(key);
}

CPdfDictionary* CTypifiedItem::GetStateMapForUpdate(const Tsl::CString& key)
{
    return const_cast<CPdfDictionary*>(GetStateMap(key));
}

CPdfDictionary* CTypifiedItem::GetOrCreateStateMap(const Tsl::CString& key)
{
    const Tsl::CPtr<CPdfValue> stored = GetValue(key);
    if (IsAppearanceStream(stored.Get()))
        return nullptr;
    if (GetDictionaryValue(key)) {
        // A direct map moves into an object of its own; the key refers to it.
        if (stored->GetType() == PdfValueDictionary)
            StoreNewValue(key, MakeReference(stored.Get()).Get());
        return GetDictionaryValue(key);
    }
    if (!HoldsNothing(*this, key))
        return nullptr;
    CreateDictionary(key, true);
    return GetDictionaryValue(key);
}

} // namespace Quillon::AutoTypified
