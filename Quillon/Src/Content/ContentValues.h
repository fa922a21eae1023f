// Kind tests of values read from content and inline-image dictionaries, where
// any kind may stand: the value as the kind asked for, or null.
#pragma once

#include "Values/PdfEntities.h"

namespace Quillon::ContentValues {

// The cast holds only because the type code is tested first, so T must be the class that reports
// Kind; the functions below fix those pairs. Null gives null, so the result of a lookup can be
// passed in untested.
template <class T, TPdfValueType Kind> T* As(CPdfValue* value) noexcept
{
    return value && value->GetType() == Kind ? static_cast<T*>(value) : nullptr;
}
// The result is a plain pointer that holds no reference: it is good only while something else
// keeps the value.
template <class T, TPdfValueType Kind> T* As(const Tsl::CPtr<CPdfValue>& value) noexcept
{
    return As<T, Kind>(value.Get());
}

inline CPdfName* Name(CPdfValue* value) noexcept { return As<CPdfName, PdfValueName>(value); }
inline CPdfName* Name(const Tsl::CPtr<CPdfValue>& value) noexcept { return Name(value.Get()); }
inline CPdfArray* Array(CPdfValue* value) noexcept { return As<CPdfArray, PdfValueArray>(value); }
inline CPdfArray* Array(const Tsl::CPtr<CPdfValue>& value) noexcept { return Array(value.Get()); }
inline CPdfDictionary* Dictionary(CPdfValue* value) noexcept { return As<CPdfDictionary, PdfValueDictionary>(value); }
inline CPdfDictionary* Dictionary(const Tsl::CPtr<CPdfValue>& value) noexcept { return Dictionary(value.Get()); }
inline CPdfString* String(CPdfValue* value) noexcept { return As<CPdfString, PdfValueString>(value); }
// Nothing is converted between the number kinds: Int gives null for a CPdfFloat and Float for a
// CPdfInt, so an operand that may be either is tried with both.
inline CPdfInt* Int(CPdfValue* value) noexcept { return As<CPdfInt, PdfValueInt>(value); }
inline CPdfFloat* Float(CPdfValue* value) noexcept { return As<CPdfFloat, PdfValueFloat>(value); }
// False for a null pointer too: this finds the PDF null object, not a missing value.
inline bool IsNull(CPdfValue* value) noexcept { return value && value->GetType() == PdfValueNull; }

} // namespace Quillon::ContentValues
