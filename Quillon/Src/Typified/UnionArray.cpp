/*
 * Sorts the elements of a PDF array that may hold values of several kinds, and reads or stores
 * them by kind. A kind is a row number in the table given to the constructor, and KindOf finds the
 * row for an element from its stored value alone. The typed readers pass an index and an expected
 * row, and give back an empty or zero result when the element is of another row. Writers build a
 * value first and then go through Put, which checks the position and the value before Store
 * changes the array.
 */
#include "UnionArray.h"

#include "TypifiedObjectsFactory.h"
#include "Base/QuillonMessages.h"
#include "Tsl/Exception.h"

namespace Quillon::AutoTypified {

// The table is kept by pointer, not copied, so it must outlive the array.
CUnionArray::CUnionArray(CPdfArray* array, CTypifiedObjectsFactory* factory, const TUnionKind* kinds,
                         std::int32_t kindCount)
    : CTypifiedArray(array, factory), m_kinds(kinds), m_kindCount(kindCount)
{
    if (!kinds || kindCount <= 0)
        TSL_INTERNAL_ERROR();
}

// Rows are searched in table order: of two rows with the same value type the first wins, and -1
// means the table has no such row.
std::int32_t CUnionArray::FirstKind(TUnionValue value) const noexcept
{
    for (std::int32_t kind = 0; kind < m_kindCount; ++kind) {
        if (m_kinds[kind].value == value)
            return kind;
    }
    return -1;
}

// The byte string row is a last resort, reached only when the table has neither an ASCII nor a
// text row.
std::int32_t CUnionArray::StringKind(const CPdfString& string) const noexcept
{
    const std::int32_t ascii = FirstKind(TUnionValue::String);
    const std::int32_t text = FirstKind(TUnionValue::TextString);
    if (ascii >= 0 && text >= 0) {
        // Both kinds: a string that only a text string can be is one.
        const CStringBytes& bytes = string.GetStringBytes();
        const std::int32_t size = static_cast<std::int32_t>(bytes.GetSize());
        // One byte of 0x80 or above decides for text: a UTF-16 string starting with FE FF is
        // settled at its first byte, while "Abc" runs through the loop and stays ASCII.
        for (std::int32_t i = 0; i < size; ++i) {
            if (bytes[i] >= 0x80)
                return text;
        }
        return ascii;
    }
    if (ascii >= 0)
        return ascii;
    if (text >= 0)
        return text;
    return FirstKind(TUnionValue::ByteString);
}

std::int32_t CUnionArray::KindOf(std::int32_t index) const
{
    if (index < 0 || index >= Count())
        return -1;
    CPdfValue* element = GetArray()->GetAt(index);
    if (!element)
        return -1;
    CDocument* document = GetObjectManager().GetDocument();
    // A reference is followed once: its object answers both for the value
    // and for whether it holds a stream. A chain of references goes the
    // whole way.
    Tsl::CPtr<CPdfObject> object;
    // Stays null for a direct element, and so does object; the dictionary case below relies on
    // that to tell a stream from a plain dictionary.
    Tsl::CPtr<CPdfValue> resolved;
    if (element->GetType() == PdfValueObjRef) {
        element->AsObjRef()->GetObject(object, document);
        if (object)
            resolved = object->GetValue();
        if (resolved && resolved->GetType() == PdfValueObjRef)
            element->Resolve(resolved, document);
    } else {
        resolved = element;
    }
    if (!resolved)
        return -1;
    switch (resolved->GetType()) {
    case PdfValueName:
        return FirstKind(TUnionValue::Enum);
    case PdfValueNull:
        return FirstKind(TUnionValue::Null);
    case PdfValueFloat:
        return FirstKind(TUnionValue::Double);
    case PdfValueInt: {
        // An integer may stand for a real number: with only a Double row, the element 5 gets that
        // row. The reverse does not hold, so 5.5 never gets an Int row.
        const std::int32_t kind = FirstKind(TUnionValue::Int);
        return kind >= 0 ? kind : FirstKind(TUnionValue::Double);
    }
    case PdfValueString:
        return StringKind(*resolved->AsString());
    case PdfValueDictionary: {
        // Must come before the name matching: a stream's value is a dictionary too. Without a
        // Stream row the answer is -1, even if a Dict row's names would agree.
        if (object && object->GetStream())
            return FirstKind(TUnionValue::Stream);
        const CPdfDictionary& dictionary = *resolved->AsDictionary();
        // The first Dict row whose fixed names agree wins, so the order of the rows matters where
        // two could match. A Dict row without names is never chosen.
        for (std::int32_t kind = 0; kind < m_kindCount; ++kind) {
            if (m_kinds[kind].value == TUnionValue::Dict && m_kinds[kind].names &&
                CTypifiedItem::AgreesWithFixedNames(dictionary, document, m_kinds[kind].names))
                return kind;
        }
        return -1;
    }
    default:
        return -1;
    }
}

// Null when the element is not of the asked row; GetAt is reached only after HoldsKind has agreed.
Tsl::CPtr<CPdfValue> CUnionArray::ResolvedOfKind(std::int32_t index, std::int32_t kind) const
{
    Tsl::CPtr<CPdfValue> resolved;
    if (HoldsKind(index, kind))
        GetArray()->GetAt(index)->Resolve(resolved, GetObjectManager().GetDocument());
    return resolved;
}

bool CUnionArray::NameAt(std::int32_t index, std::int32_t kind, Tsl::CString& name) const
{
    return CTypifiedObjectManager::ReadName(ResolvedOfKind(index, kind).Get(), name);
}

// Zero is also the answer for another kind, so a caller that must tell it from a stored 0 has to
// ask for the kind first.
double CUnionArray::DoubleAt(std::int32_t index, std::int32_t kind) const
{
    double value = 0.0;
    return CTypifiedObjectManager::ReadNumber(ResolvedOfKind(index, kind).Get(), value) ? value : 0.0;
}

std::int64_t CUnionArray::IntAt(std::int32_t index, std::int32_t kind) const
{
    std::int64_t value = 0;
    return CTypifiedObjectManager::ReadInteger(ResolvedOfKind(index, kind).Get(), value) ? value : 0;
}

Tsl::CString CUnionArray::StringAt(std::int32_t index, std::int32_t kind) const
{
    Tsl::CString text;
    if (Tsl::CPtr<CPdfValue> value = ResolvedOfKind(index, kind))
        GetObjectManager().ReadAsciiString(value.Get(), text);
    return text;
}

Tsl::CUnicodeString CUnionArray::TextStringAt(std::int32_t index, std::int32_t kind) const
{
    Tsl::CUnicodeString text;
    CTypifiedObjectManager::ReadTextString(ResolvedOfKind(index, kind).Get(), text);
    return text;
}

bool CUnionArray::ByteStringAt(std::int32_t index, std::int32_t kind, CByteArray& bytes) const
{
    Tsl::CPtr<CPdfValue> value = ResolvedOfKind(index, kind);
    // Read into a local, so that the caller's bytes keep their contents when the call returns
    // false.
    CByteArray read;
    if (!value || !GetObjectManager().ReadByteString(value.Get(), read))
        return false;
    bytes = std::move(read);
    return true;
}

Tsl::CPtr<ITypifiedStream> CUnionArray::StreamAt(std::int32_t index, std::int32_t kind) const
{
    Tsl::CPtr<ITypifiedStream> stream;
    // Of the stream kind only as a reference to an existing stream object,
    // so the reading makes no object.
    if (HoldsKind(index, kind))
        GetObjectManager().ReadStream(GetArray()->GetAt(index), stream);
    return stream;
}

// Insert also accepts the end position, Replace does not: with three elements Insert takes 0 to 3
// and Replace 0 to 2.
void CUnionArray::CheckPlace(TPlace place, std::int32_t index) const
{
    const std::int32_t count = Count();
    if (place == TPlace::Insert && (index < 0 || index > count))
        TSL_INTERNAL_ERROR();
    if (place == TPlace::Replace && (index < 0 || index >= count))
        TSL_INTERNAL_ERROR();
}

void CUnionArray::Put(TPlace place, std::int32_t index, const Tsl::CPtr<CPdfValue>& value)
{
    CheckPlace(place, index);
    if (!value || CTypifiedObjectManager::HoldsValue(value.Get(), GetArray()))
        TSL_INTERNAL_ERROR();
    Store(place, index, value);
}

void CUnionArray::PutStream(TPlace place, std::int32_t index, ITypifiedStream* stream)
{
    // Put checks the place again, but here a bad index fails before a reference is created.
    CheckPlace(place, index);
    if (!stream)
        TSL_INTERNAL_ERROR();
    Put(place, index, GetObjectManager().CreateStreamReference(stream));
}

Tsl::CPtr<CPdfValue> CUnionArray::RowName(const Tsl::CString& name) const
{
    if (name.IsEmpty())
        TSL_INTERNAL_ERROR();
    return GetObjectManager().CreateName(name);
}

Tsl::CPtr<CPdfValue> CUnionArray::NumberValue(double value) const
{
    return GetObjectManager().CreateNumber(value);
}

Tsl::CPtr<CPdfValue> CUnionArray::IntegerValue(std::int64_t value) const
{
    return GetObjectManager().CreateInteger(value);
}

Tsl::CPtr<CPdfValue> CUnionArray::StringValue(const Tsl::CString& value) const
{
    return GetObjectManager().CreateAsciiString(value);
}

// A PDF null is a real value object, which Put accepts, unlike a null pointer.
Tsl::CPtr<CPdfValue> CUnionArray::NullValue() const
{
    return GetObjectManager().CreateNewDirectValue<CPdfNull>();
}

void CUnionArray::InsertNewValue(std::int32_t index, const Tsl::CPtr<CPdfValue>& value)
{
    Put(TPlace::Insert, index, value);
}

// The empty name is only a placeholder element; KindOf goes by the value's type, so it already
// counts for the Enum row.
void CUnionArray::InsertNewName(std::int32_t index)
{
    Put(TPlace::Insert, index, GetObjectManager().CreateName(Tsl::CString()));
}

Tsl::CPtr<ITypifiedStream> CUnionArray::InsertNewStream(std::int32_t index)
{
    // Checked ahead of CreateStreamObject, so a bad index leaves no new stream object behind.
    CheckPlace(TPlace::Insert, index);
    Tsl::CPtr<CPdfValue> reference = GetObjectManager().CreateStreamObject();
    Put(TPlace::Insert, index, reference);
    Tsl::CPtr<ITypifiedStream> stream;
    GetObjectManager().ReadStream(reference.Get(), stream);
    return stream;
}

void CUnionArray::ReportNotImplemented()
{
    Tsl::GenerateCheck(ERR_QUILLON_FEATURE_NOT_IMPLEMENTED);
}

} // namespace Quillon::AutoTypified
