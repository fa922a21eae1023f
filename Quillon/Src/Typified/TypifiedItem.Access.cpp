// Typed access by key: plain values, typed values, sub-dictionaries and
// objects.
#include "TypifiedItem.h"

#include "Base/UriTools.h"
#include "Lexistra/Lexistra.h"
#include "Objects/DocumentImpl.h"
#include "Typified/ColourSpaceImpl.h"
#include "Typified/DashPatternImpl.h"
#include "Varnet/TextStrings.h"
#include "Typified/TypifiedDestinationImpl.h"
#include "Typified/TypifiedStreamImpl.h"
#include "Values/PdfValueCreator.h"

#include <algorithm>
#include <cmath>
#include <string_view>

namespace Quillon::AutoTypified {

namespace {

constexpr std::string_view Utf8ByteOrderMark("\xEF\xBB\xBF", 3);

// An array of numbers with its elements given by reference read as direct
// ones: a copy whose references are replaced by what they stand for. A
// missing object or a chain that comes back on itself leaves the array as
// the file gives it; a value of another kind is returned as it is.
Tsl::CPtr<CPdfValue> WithElementsResolved(Tsl::CPtr<CPdfValue> value, CDocument* document)
{
    if (!value || value->GetType() != PdfValueArray || !document)
        return value;
    CPdfArray& array = *value->AsArray();
    bool references = false;
    for (std::int32_t i = 0; i < array.GetSize() && !references; ++i)
        references = array.GetAt(i) && array.GetAt(i)->GetType() == PdfValueObjRef;
    if (!references)
        return value;
    Tsl::CPtr<CPdfArray> copy;
    document->GetValueCreator().CreateArray(copy);
    for (std::int32_t i = 0; i < array.GetSize(); ++i) {
        Tsl::CPtr<CPdfValue> element;
        if (CPdfValue* at = array.GetAt(i))
            at->Resolve(element, document);
        Tsl::CPtr<CPdfValue> own;
        if (element)
            element->Clone(own, &document->GetValueCreator());
        if (!own)
            return value;
        copy->Add(own.Get());
    }
    return Tsl::CPtr<CPdfValue>(copy.Get());
}
constexpr std::int32_t RgbComponentCount = 3;
constexpr double ColourByteScale = 255.0;
constexpr int BitsPerComponent = 8;
constexpr std::uint32_t ComponentMask = 0xFF;

// A component from 0 to 1 as a byte, rounded half away from zero; a number
// outside is clamped first, so that 1.2 gives 255 rather than a wrapped 50.
std::uint32_t ComponentToByte(double component)
{
    const double clamped = std::isnan(component) ? 0.0 : std::clamp(component, 0.0, 1.0);
    return static_cast<std::uint32_t>(std::floor(clamped * ColourByteScale + 0.5));
}

} // namespace

// Plain values -------------------------------------------------------------------------------------

bool CTypifiedItem::GetBool(const Tsl::CString& key, bool& value) const
{
    return CTypifiedObjectManager::ReadBool(ResolveKey(key).Get(), value);
}

void CTypifiedItem::SetBool(const Tsl::CString& key, bool value)
{
    StoreNewValue(key, m_cell->CreateBool(value).Get());
}

bool CTypifiedItem::GetInteger(const Tsl::CString& key, std::int64_t& value) const
{
    return CTypifiedObjectManager::ReadInteger(ResolveKey(key).Get(), value);
}

void CTypifiedItem::SetInteger(const Tsl::CString& key, std::int64_t value)
{
    StoreNewValue(key, m_cell->CreateInteger(value).Get());
}

bool CTypifiedItem::GetNumber(const Tsl::CString& key, double& value) const
{
    return CTypifiedObjectManager::ReadNumber(ResolveKey(key).Get(), value);
}

void CTypifiedItem::SetNumber(const Tsl::CString& key, double value)
{
    StoreNewValue(key, m_cell->CreateNumber(value).Get());
}

bool CTypifiedItem::GetName(const Tsl::CString& key, Tsl::CString& value) const
{
    return CTypifiedObjectManager::ReadName(ResolveKey(key).Get(), value);
}

bool CTypifiedItem::GetNameOrString(const Tsl::CString& key, Tsl::CString& value) const
{
    return CTypifiedObjectManager::ReadNameOrString(ResolveKey(key).Get(), value);
}

void CTypifiedItem::SetName(const Tsl::CString& key, const Tsl::CString& value)
{
    StoreNewValue(key, m_cell->CreateName(value).Get());
}

bool CTypifiedItem::GetTextString(const Tsl::CString& key, Tsl::CUnicodeString& value) const
{
    return CTypifiedObjectManager::ReadTextString(ResolveKey(key).Get(), value);
}

void CTypifiedItem::SetTextString(const Tsl::CString& key, const Tsl::CUnicodeString& value)
{
    StoreNewValue(key, m_cell->CreateTextString(value).Get());
}

bool CTypifiedItem::GetAsciiString(const Tsl::CString& key, Tsl::CString& value) const
{
    return m_cell->ReadAsciiString(ResolveKey(key).Get(), value);
}

void CTypifiedItem::SetAsciiString(const Tsl::CString& key, const Tsl::CString& value)
{
    StoreNewValue(key, m_cell->CreateAsciiString(value).Get());
}

bool CTypifiedItem::GetByteString(const Tsl::CString& key, CByteArray& value) const
{
    return m_cell->ReadByteString(GetValueCollapsingReferences(key).Get(), value);
}

void CTypifiedItem::SetByteString(const Tsl::CString& key, const CByteArray& value)
{
    StoreNewValue(key, m_cell->CreateByteString(value).Get());
}

bool CTypifiedItem::GetDate(const Tsl::CString& key, Tsl::CTime& value) const
{
    return m_cell->ReadDate(ResolveKey(key).Get(), value);
}

void CTypifiedItem::SetDate(const Tsl::CString& key, const Tsl::CTime& value)
{
    StoreNewValue(key, m_cell->CreateDate(value).Get());
}

bool CTypifiedItem::GetRectangle(const Tsl::CString& key, CPdfRect& value) const
{
    return CTypifiedObjectManager::ReadRectangle(WithElementsResolved(ResolveKey(key), GetDocument()).Get(), value);
}

void CTypifiedItem::SetRectangle(const Tsl::CString& key, const CPdfRect& value)
{
    StoreNewValue(key, m_cell->CreateRectangle(value).Get());
}

bool CTypifiedItem::GetInsets(const Tsl::CString& key, CPdfInsets& value) const
{
    return CTypifiedObjectManager::ReadInsets(WithElementsResolved(ResolveKey(key), GetDocument()).Get(), value);
}

void CTypifiedItem::SetInsets(const Tsl::CString& key, const CPdfInsets& value)
{
    StoreNewValue(key, m_cell->CreateInsets(value).Get());
}

bool CTypifiedItem::GetMatrix(const Tsl::CString& key, CPdfMatrix& value) const
{
    return CTypifiedObjectManager::ReadMatrix(WithElementsResolved(ResolveKey(key), GetDocument()).Get(), value);
}

void CTypifiedItem::SetMatrix(const Tsl::CString& key, const CPdfMatrix& value)
{
    StoreNewValue(key, m_cell->CreateMatrix(value).Get());
}

bool CTypifiedItem::GetMatrix3x3(const Tsl::CString& key, CPdfMatrix3x3& value) const
{
    return CTypifiedObjectManager::ReadMatrix3x3(WithElementsResolved(ResolveKey(key), GetDocument()).Get(), value);
}

void CTypifiedItem::SetMatrix3x3(const Tsl::CString& key, const CPdfMatrix3x3& value)
{
    StoreNewValue(key, m_cell->CreateMatrix3x3(value).Get());
}

bool CTypifiedItem::GetUri(const Tsl::CString& key, Tsl::CUnicodeString& value) const
{
    Tsl::CString bytes;
    if (!GetAsciiString(key, bytes))
        return false;
    Tsl::CUnicodeString text;
    if (!UriTools::DecodeUri(bytes, text))
        return false;
    value = std::move(text);
    return true;
}

void CTypifiedItem::SetUri(const Tsl::CString& key, const Tsl::CUnicodeString& value)
{
    // The text read from the key, given back: the bytes stay as they are
    // (an escape in lower case, a character a writer left unescaped).
    Tsl::CUnicodeString current;
    if (GetUri(key, current) && current == value)
        return;
    SetAsciiString(key, UriTools::EncodeUri(value));
}

bool CTypifiedItem::GetUtf8String(const Tsl::CString& key, Tsl::CUnicodeString& value) const
{
    Tsl::CString bytes;
    if (!GetAsciiString(key, bytes))
        return false;
    std::string_view utf8(bytes.Std());
    if (utf8.substr(0, Utf8ByteOrderMark.size()) == Utf8ByteOrderMark)
        utf8.remove_prefix(Utf8ByteOrderMark.size());
    if (!UriTools::IsWellFormedUtf8(utf8))
        return false;
    value = Tsl::CUnicodeString(Lexistra::Utf8ToUtf16(utf8));
    return true;
}

void CTypifiedItem::SetUtf8String(const Tsl::CString& key, const Tsl::CUnicodeString& value)
{
    SetAsciiString(key, Tsl::CString(std::string(Utf8ByteOrderMark) + Lexistra::Utf16ToUtf8(value.Std())));
}

namespace {

// Whether the bytes of a syntax string read as UTF-8: well-formed, with a
// byte above 127 (ASCII reads the same either way).
bool SyntaxReadsAsUtf8(std::string_view bytes)
{
    return std::any_of(bytes.begin(), bytes.end(), [](char c) { return static_cast<unsigned char>(c) > 0x7F; }) &&
           UriTools::IsWellFormedUtf8(bytes);
}

// PDFDocEncoding a byte at a time: no byte-order mark is looked for.
Tsl::CUnicodeString FromDocEncoding(std::string_view bytes)
{
    std::u16string text;
    text.reserve(bytes.size());
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        text += Varnet::BytesToUnicodeString(&byte, 1).Std();
    }
    return Tsl::CUnicodeString(std::move(text));
}

// The PDFDocEncoding bytes of the text, a character at a time; false when a
// character has none.
bool ToDocEncoding(const Tsl::CUnicodeString& text, std::string& bytes)
{
    bytes.clear();
    for (const char16_t unit : text.Std()) {
        Tsl::CString one;
        if (Varnet::UnicodeStringToBytes(Tsl::CUnicodeString(std::u16string(1, unit)), false, one))
            return false;
        bytes += one.Std();
    }
    return true;
}

} // namespace

bool CTypifiedItem::GetSyntaxText(const Tsl::CString& key, Tsl::CUnicodeString& value) const
{
    const Tsl::CPtr<CPdfValue> stored = ResolveKey(key);
    if (!CTypifiedObjectManager::IsValueOfKind(stored.Get(), PdfValueString))
        return false;
    CByteArray bytes;
    stored->AsString()->GetBytes(bytes);
    const std::string_view text(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize());
    value = SyntaxReadsAsUtf8(text) ? Tsl::CUnicodeString(Lexistra::Utf8ToUtf16(text)) : FromDocEncoding(text);
    return true;
}

void CTypifiedItem::SetSyntaxText(const Tsl::CString& key, const Tsl::CUnicodeString& value)
{
    std::string bytes;
    if (!ToDocEncoding(value, bytes) || SyntaxReadsAsUtf8(bytes))
        bytes = Lexistra::Utf16ToUtf8(value.Std());
    SetAsciiString(key, Tsl::CString(std::move(bytes)));
}

bool CTypifiedItem::GetRgbColour(const Tsl::CString& key, std::uint32_t& colour) const
{
    if (GetArraySize(key) != RgbComponentCount)
        return false;
    std::uint32_t result = 0;
    for (std::int32_t i = 0; i < RgbComponentCount; ++i) {
        double component = 0.0;
        if (!GetNumberAt(key, i, component))
            return false;
        result |= ComponentToByte(component) << (BitsPerComponent * i);
    }
    colour = result;
    return true;
}

void CTypifiedItem::SetRgbColour(const Tsl::CString& key, std::uint32_t colour)
{
    Tsl::CPtr<CPdfValue> array = m_cell->CreateEmptyArray();
    for (std::int32_t i = 0; i < RgbComponentCount; ++i) {
        const std::uint32_t component = (colour >> (BitsPerComponent * i)) & ComponentMask;
        array->AsArray()->Add(m_cell->CreateNumber(component / ColourByteScale).Get());
    }
    StoreNewValue(key, array.Get());
}

// Quadrilaterals -----------------------------------------------------------------------------------

namespace {

constexpr std::int32_t NumbersPerQuadrilateral = 8;

// The fields in the order of a "QuadPoints" array: the array's points 1, 2,
// 3, 4 are the quadrilateral's 1, 2, 4, 3, unless the array's own order is
// asked for.
void QuadrilateralFields(CPdfQuadrilateral& quad, bool arrayOrder, double* (&fields)[NumbersPerQuadrilateral])
{
    CPdfPoint& third = arrayOrder ? quad.P3 : quad.P4;
    CPdfPoint& fourth = arrayOrder ? quad.P4 : quad.P3;
    double* const order[NumbersPerQuadrilateral] = {&quad.P1.X, &quad.P1.Y, &quad.P2.X, &quad.P2.Y,
                                                    &third.X,   &third.Y,   &fourth.X,  &fourth.Y};
    std::copy(std::begin(order), std::end(order), std::begin(fields));
}

} // namespace

bool CTypifiedItem::ReadQuadrilateral(const Tsl::CString& key, std::int32_t index, CPdfQuadrilateral& value,
                                      bool arrayOrder) const
{
    if (index < 0)
        return false;
    const std::int64_t first = static_cast<std::int64_t>(index) * NumbersPerQuadrilateral;
    if (first + NumbersPerQuadrilateral - 1 >= GetArraySize(key))
        return false;
    double* fields[NumbersPerQuadrilateral];
    QuadrilateralFields(value, arrayOrder, fields);
    for (std::int32_t i = 0; i < NumbersPerQuadrilateral; ++i) {
        if (!GetNumberAt(key, static_cast<std::int32_t>(first) + i, *fields[i]))
            return false;
    }
    return true;
}

bool CTypifiedItem::GetQuadPoints(const Tsl::CString& key, std::int32_t index, CPdfQuadrilateral& value) const
{
    return ReadQuadrilateral(key, index, value, false);
}

bool CTypifiedItem::GetQuadPointsInArrayOrder(const Tsl::CString& key, std::int32_t index,
                                              CPdfQuadrilateral& value) const
{
    return ReadQuadrilateral(key, index, value, true);
}

void CTypifiedItem::InsertQuadrilateral(const Tsl::CString& key, std::int32_t index, const CPdfQuadrilateral& value,
                                        bool arrayOrder)
{
    const std::int64_t position = static_cast<std::int64_t>(index) * NumbersPerQuadrilateral;
    if (position < 0 || position > GetArraySize(key))
        TSL_INTERNAL_ERROR();
    CPdfQuadrilateral copy = value;
    double* fields[NumbersPerQuadrilateral];
    QuadrilateralFields(copy, arrayOrder, fields);
    for (std::int32_t i = 0; i < NumbersPerQuadrilateral; ++i)
        InsertNumber(key, static_cast<std::int32_t>(position) + i, *fields[i]);
}

void CTypifiedItem::SetQuadPoints(const Tsl::CString& key, std::int32_t index, const CPdfQuadrilateral& value)
{
    InsertQuadrilateral(key, index, value, false);
}

void CTypifiedItem::SetQuadPointsInArrayOrder(const Tsl::CString& key, std::int32_t index,
                                              const CPdfQuadrilateral& value)
{
    InsertQuadrilateral(key, index, value, true);
}

// Typed values -------------------------------------------------------------------------------------

bool CTypifiedItem::GetColourSpace(const Tsl::CString& key, Tsl::CPtr<IColourSpace>& value) const
{
    if (!HasKey(key))
        return false;
    CPdfValue* resolved = GetResolvedValueRaw(key);
    if (!CTypifiedObjectManager::IsValueOfKind(resolved, PdfValueArray) &&
        !CTypifiedObjectManager::IsValueOfKind(resolved, PdfValueName))
        return false;
    return m_cell->TryReadColourSpace(resolved, value, GetDictionary(), key);
}

void CTypifiedItem::SetColourSpace(const Tsl::CString& key, IColourSpace* value)
{
    if (!value) {
        RemoveKey(key); // a set of null removes the key
        return;
    }
    SetValue(key, m_cell->ColourSpaceToValue(value));
}

Tsl::CPtr<IColourSpace> CTypifiedItem::CreateColourSpace() const
{
    Tsl::CPtr<CPdfArray> array = GetFactory()->CreateEmptyArray();
    return Tsl::CPtr<IColourSpace>(
        GetFactory()->CreateColourSpaceFromArray(array.Get(), GetDictionary(), *m_cell).Get());
}

bool CTypifiedItem::GetDashPattern(const Tsl::CString& key, Tsl::CPtr<IDashPattern>& value) const
{
    CPdfValue* resolved = GetResolvedValueRaw(key);
    if (!CTypifiedObjectManager::IsValueOfKind(resolved, PdfValueArray))
        return false;
    return m_cell->ReadDashPattern(resolved, value);
}

void CTypifiedItem::SetDashPattern(const Tsl::CString& key, IDashPattern* value)
{
    if (!value) {
        RemoveKey(key);
        return;
    }
    SetValue(key, m_cell->DashPatternToValue(value));
}

Tsl::CPtr<IDashPattern> CTypifiedItem::CreateDashPattern() const
{
    // The solid line [[] 0].
    Tsl::CPtr<CPdfArray> array = GetFactory()->CreateEmptyArray();
    array->Add(m_cell->CreateEmptyArray().Get());
    array->Add(m_cell->CreateNumber(0.0).Get());
    return Tsl::CPtr<IDashPattern>(GetFactory()->CreateDashPattern(array.Get(), *m_cell).Get());
}

bool CTypifiedItem::GetDestination(const Tsl::CString& key, Tsl::CPtr<CTypifiedDestinationImpl>& value) const
{
    return m_cell->ReadDestination(ResolveKey(key).Get(), value);
}

bool CTypifiedItem::GetTypifiedDestination(const Tsl::CString& key, Tsl::CPtr<ITypifiedDestination>& value) const
{
    return m_cell->ReadDestination(ResolveKey(key).Get(), value);
}

void CTypifiedItem::SetDestination(const Tsl::CString& key, ITypifiedDestination* value)
{
    if (!value) {
        RemoveKey(key);
        return;
    }
    SetValue(key, m_cell->DestinationToValue(value));
}

Tsl::CPtr<ITypifiedDestination> CTypifiedItem::CreateDestination(const Tsl::CString& key)
{
    // A destination already there is the answer, and stays as it is (an
    // array, a reference to one, an action's D); anything else gives way to
    // a new empty array.
    Tsl::CPtr<ITypifiedDestination> destination;
    if (GetTypifiedDestination(key, destination))
        return destination;
    const Tsl::CPtr<CPdfValue> array = m_cell->CreateEmptyArray();
    StoreNewValue(key, array.Get());
    if (!m_cell->ReadDestination(array.Get(), destination))
        TSL_INTERNAL_ERROR();
    return destination;
}

// Sub-dictionaries and objects ---------------------------------------------------------------------

Tsl::CPtr<CPdfValue> CTypifiedItem::CreateDictionary(const Tsl::CString& key, bool indirect)
{
    Tsl::CPtr<CPdfValue> value = indirect ? m_cell->CreateIndirectDictionary() : m_cell->CreateEmptyDictionary();
    StoreNewValue(key, value.Get());
    return value;
}

Tsl::CPtr<CPdfValue> CTypifiedItem::GetOrCreateValue(const Tsl::CString& key, bool indirect)
{
    Tsl::CPtr<CPdfValue> stored = GetValue(key);
    if (!stored || stored->GetType() == PdfValueNull)
        return CreateDictionary(key, indirect);
    if (stored->GetType() == PdfValueObjRef) {
        Tsl::CPtr<CPdfObject> object;
        stored->AsObjRef()->GetObject(object, GetDocument());
        if (!object) {
            // A dangling reference gives way to a reference to a new object.
            stored = MakeReference(nullptr).Get();
            StoreNewValue(key, stored.Get());
        }
        return stored;
    }
    if (indirect && stored->GetType() == PdfValueDictionary) {
        // The direct dictionary moves into a new object; the key refers to
        // it. A value of another kind stays for the caller to refuse.
        Tsl::CPtr<CPdfValue> reference(MakeReference(stored.Get()).Get());
        StoreNewValue(key, reference.Get());
        return reference;
    }
    return stored;
}

CPdfDictionary* CTypifiedItem::GetOrCreateDictionary(const Tsl::CString& key, bool indirect)
{
    // A value of another kind is the file's: reported before anything
    // changes, as every get-or-create does.
    // An absent, null or dangling entry, or an object that holds nothing
    // yet, takes a dictionary.
    Tsl::CPtr<CPdfValue> stored = GetValue(key);
    if (stored && stored->GetType() == PdfValueObjRef) {
        const Tsl::CPtr<CPdfObject> object = GetReferencedObject(*stored);
        stored = object ? object->GetValue() : nullptr;
    }
    if (stored && stored->GetType() != PdfValueNull && stored->GetType() != PdfValueDictionary)
        ReportValueOfWrongKind(key);
    Tsl::CPtr<CPdfValue> value = GetOrCreateValue(key, indirect);
    value->Resolve(value, GetDocument());
    if (!CTypifiedObjectManager::IsValueOfKind(value.Get(), PdfValueDictionary)) {
        // An object that holds nothing yet, or null: its dictionary is made
        // now, as every edit of such an object makes it.
        Tsl::CPtr<CPdfObject> object = GetReferencedObject(*GetValue(key));
        if (!object)
            TSL_INTERNAL_ERROR();
        return &m_cell->GetCheckedFactory().GetDictionaryForEdit(*object);
    }
    // The entry, or the object it refers to, keeps the dictionary alive.
    return value->AsDictionary();
}

Tsl::CPtr<CPdfObject> CTypifiedItem::GetReferencedObject(const CPdfValue& value) const
{
    Tsl::CPtr<CPdfObject> object;
    if (value.GetType() == PdfValueObjRef)
        value.AsObjRef()->GetObject(object, GetDocument());
    return object;
}

void CTypifiedItem::SetItem(const Tsl::CString& key, ITypifiedItem* item)
{
    if (!item) {
        RemoveKey(key);
        return;
    }
    SetValue(key, GetValueForItem(item));
}

Tsl::CPtr<CPdfValue> CTypifiedItem::GetValueForItem(ITypifiedItem* item) const
{
    const CTypifiedItem* typified = Tsl::CheckedCast<CTypifiedItem>(item);
    if (!typified)
        TSL_INTERNAL_ERROR();
    return m_cell->GetValueOfItem(typified);
}

Tsl::CPtr<CPdfObjRef> CTypifiedItem::MakeReference(CPdfValue* value) const
{
    Tsl::CPtr<CPdfObject> object = m_cell->CreateObjectFor(value);
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object.Get());
    return reference;
}

Tsl::CPtr<IPdfObject> CTypifiedItem::GetIndirectObject(const Tsl::CString& key) const
{
    return m_cell->ReadObject(GetValue(key).Get());
}

Tsl::CPtr<IPdfObject> CTypifiedItem::GetOrCreateIndirectObject(const Tsl::CString& key)
{
    Tsl::CPtr<IPdfObject> object = GetIndirectObject(key);
    if (object)
        return object;
    // A direct value moves into the new object; an absent, null or dangling
    // entry gives way to a new object.
    const Tsl::CPtr<CPdfValue> stored = GetValue(key);
    const bool keep = stored && stored->GetType() != PdfValueNull && stored->GetType() != PdfValueObjRef;
    Tsl::CPtr<CPdfObject> fresh = keep ? m_cell->CreateObjectFor(stored.Get()) : m_cell->CreateNewObject();
    SetIndirectObject(key, fresh.Get());
    return Tsl::CPtr<IPdfObject>(fresh.Get());
}

void CTypifiedItem::SetIndirectObject(const Tsl::CString& key, IPdfObject* object)
{
    if (!object) {
        RemoveKey(key);
        return;
    }
    StoreNewValue(key, m_cell->CreateObjectReference(object).Get());
}

bool CTypifiedItem::GetStreamValue(const Tsl::CString& key, Tsl::CPtr<ITypifiedStream>& stream) const
{
    // A stream is an object: only a reference to one is read.
    return m_cell->ReadStream(GetValue(key).Get(), stream);
}

void CTypifiedItem::SetStream(const Tsl::CString& key, ITypifiedStream* stream)
{
    if (!stream) {
        RemoveKey(key);
        return;
    }
    StoreNewValue(key, m_cell->CreateStreamReference(stream).Get());
}

void CTypifiedItem::GetOrCreateStream(const Tsl::CString& key, Tsl::CPtr<ITypifiedStream>& stream)
{
    if (m_cell->ReadStream(GetValue(key).Get(), stream))
        return;
    // An absent, null or dangling entry gives way to a new stream; a direct
    // value of another kind is the file's fault and stays.
    const Tsl::CPtr<CPdfValue> stored = GetValue(key);
    if (stored && stored->GetType() != PdfValueNull && stored->GetType() != PdfValueObjRef)
        ReportValueOfWrongKind(key);
    StoreNewValue(key, m_cell->CreateStreamObject().Get());
    if (!m_cell->ReadStream(GetValue(key).Get(), stream))
        TSL_INTERNAL_ERROR();
}

} // namespace Quillon::AutoTypified
