#include "TypifiedObjectManager.h"

#include "Typified/ColourSpaceImpl.h"
#include "Typified/DashPatternImpl.h"
#include "Objects/DocumentImpl.h"
#include "Values/PdfValueCreator.h"
#include "Typified/TypifiedDestinationImpl.h"
#include "TypifiedItem.h"
#include "TypifiedObjectsFactory.h"
#include "Typified/TypifiedStreamImpl.h"
#include "Varnet/Dates.h"
#include "Typified/VisibilityExpressionImpl.h"

#include <cstring>

namespace Quillon::AutoTypified {

namespace {

constexpr std::int32_t RectangleElementCount = 4;
constexpr std::int32_t MinimumExpressionLength = 2;
// A text of code page 0 (Windows-1252); PDF dates are ASCII.
constexpr int PdfDateCodePage = 0;

const Tsl::CString DestinationKey("D");

} // namespace

CPdfValueCreator* CTypifiedObjectManager::GetValueCreator(const CPdfValue* value) noexcept
{
    if (!value)
        return nullptr;
    switch (value->GetType()) {
    case PdfValueDictionary:
        return value->AsDictionary()->GetCreator();
    case PdfValueArray:
        return value->AsArray()->GetCreator();
    case PdfValueName:
        return value->AsName()->GetCreator();
    case PdfValueString:
        return value->AsString()->GetCreator();
    default:
        return nullptr;
    }
}

namespace {

// Whether the container is the value itself or stands anywhere in its direct
// subtree. Values of one document never form direct cycles, so the walk ends;
// it keeps its own stack, so deep values cannot exhaust the call stack.
bool HoldsContainer(const CPdfValue* value, const CPdfValue* container)
{
    Tsl::CArray<const CPdfValue*> pending;
    pending.Add(value);
    while (!pending.IsEmpty()) {
        const CPdfValue* current = pending[pending.GetSize() - 1];
        pending.RemoveAt(pending.GetSize() - 1);
        if (current == container)
            return true;
        if (current->GetType() == PdfValueArray) {
            const CPdfArray* array = current->AsArray();
            for (std::int32_t i = 0; i < array->GetSize(); ++i)
                pending.Add(array->GetAt(i));
        } else if (current->GetType() == PdfValueDictionary) {
            const CPdfDictionary* dictionary = current->AsDictionary();
            for (std::int32_t i = 0; i < dictionary->GetCount(); ++i)
                pending.Add(dictionary->GetValueAt(i));
        }
    }
    return false;
}

bool IsContainer(const CPdfValue* value) noexcept
{
    return value && (value->GetType() == PdfValueArray || value->GetType() == PdfValueDictionary);
}

} // namespace

CTypifiedObjectsFactory& CTypifiedObjectManager::GetCheckedFactory() const
{
    if (!m_factory)
        TSL_INTERNAL_ERROR();
    return *m_factory;
}

CDocument* CTypifiedObjectManager::GetDocument() const
{
    return GetCheckedFactory().GetDocument();
}

CPdfValueCreator* CTypifiedObjectManager::GetValueOwner() const
{
    return &GetDocument()->GetValueCreator();
}

CDocument* CTypifiedObjectManager::GetValueDocument(const CPdfValue* value) noexcept
{
    const CPdfValueCreator* creator = GetValueCreator(value);
    return creator ? creator->GetDocument() : nullptr;
}

// Readers ------------------------------------------------------------------------------------------

bool CTypifiedObjectManager::IsValueOfKind(const CPdfValue* value, TPdfValueType kind) noexcept
{
    return value && value->GetType() == kind;
}

bool CTypifiedObjectManager::ReadBool(const CPdfValue* value, bool& out) noexcept
{
    if (!IsValueOfKind(value, PdfValueBool))
        return false;
    out = value->AsBool()->GetValue();
    return true;
}

bool CTypifiedObjectManager::ReadInteger(const CPdfValue* value, std::int64_t& out) noexcept
{
    if (!IsValueOfKind(value, PdfValueInt))
        return false;
    out = value->AsInt()->GetValue();
    return true;
}

bool CTypifiedObjectManager::ReadNumber(const CPdfValue* value, double& out) noexcept
{
    return value && ReadNumberValue(*value, out);
}

bool CTypifiedObjectManager::ReadNumberValue(const CPdfValue& value, double& out) noexcept
{
    switch (value.GetType()) {
    case PdfValueFloat:
        out = value.AsFloat()->GetValue();
        return true;
    case PdfValueInt:
        out = static_cast<double>(value.AsInt()->GetValue());
        return true;
    case PdfValueNull:
        out = 0.0;
        return true;
    default:
        return false;
    }
}

bool CTypifiedObjectManager::ReadName(const CPdfValue* value, Tsl::CString& out)
{
    if (!IsValueOfKind(value, PdfValueName))
        return false;
    value->AsName()->GetName(out);
    return true;
}

bool CTypifiedObjectManager::ReadNameOrString(const CPdfValue* value, Tsl::CString& out)
{
    if (ReadName(value, out))
        return true;
    if (!IsValueOfKind(value, PdfValueString))
        return false;
    CByteArray bytes;
    value->AsString()->GetBytes(bytes);
    out = Tsl::CString(reinterpret_cast<const char*>(bytes.GetData()), static_cast<std::size_t>(bytes.GetSize()));
    return true;
}

bool CTypifiedObjectManager::ReadTextString(const CPdfValue* value, Tsl::CUnicodeString& out)
{
    if (!IsValueOfKind(value, PdfValueString))
        return false;
    value->AsString()->GetUnicodeText(out);
    return true;
}

bool CTypifiedObjectManager::ReadByteString(CPdfValue* value, CByteArray& out) const
{
    if (!value)
        return false;
    if (value->GetType() == PdfValueString) {
        value->AsString()->GetBytes(out);
        return true;
    }
    if (value->GetType() != PdfValueObjRef)
        return false;
    Tsl::CPtr<CPdfObject> object;
    value->AsObjRef()->GetObject(object, GetDocument());
    if (!object)
        return false;
    Tsl::CPtr<CPdfValue> content = object->GetValue();
    if (IsValueOfKind(content.Get(), PdfValueString)) {
        content->AsString()->GetBytes(out);
        return true;
    }
    // The object's dictionary is not consulted: a stream reads as its data,
    // decoded up to the bound of a string value.
    return CTypifiedObjectsFactory::ReadDecodedStreamData(*object, out, CPdfReadLimits::DefaultMaxStringStreamBytes);
}

bool CTypifiedObjectManager::ReadAsciiString(CPdfValue* value, Tsl::CString& out) const
{
    CByteArray bytes;
    if (!ReadByteString(value, bytes))
        return false;
    for (std::size_t i = 0; i < bytes.GetSize(); ++i) {
        if (bytes[i] == 0)
            return false;
        out += static_cast<char>(bytes[i]);
    }
    return true;
}

bool CTypifiedObjectManager::ReadDate(CPdfValue* value, Tsl::CTime& out) const
{
    Tsl::CString text;
    if (!ReadAsciiString(value, text)) {
        out = Tsl::ZeroTime;
        return false;
    }
    out = Varnet::ConvertTimeStringToTime(text.ToUnicode(PdfDateCodePage));
    return out != Tsl::ZeroTime;
}

bool CTypifiedObjectManager::ReadRectangle(const CPdfValue* value, CPdfRect& out)
{
    if (!IsValueOfKind(value, PdfValueArray) || value->AsArray()->GetSize() != RectangleElementCount)
        return false;
    const CPdfArray& array = *value->AsArray();
    // Each field is stored as soon as it is read.
    double* const fields[RectangleElementCount] = {&out.Left, &out.Bottom, &out.Right, &out.Top};
    for (std::int32_t i = 0; i < RectangleElementCount; ++i) {
        if (!ReadNumberValue(*array.GetAt(i), *fields[i]))
            return false;
    }
    return true;
}

bool CTypifiedObjectManager::ReadInsets(const CPdfValue* value, CPdfInsets& out)
{
    if (!IsValueOfKind(value, PdfValueArray) || value->AsArray()->GetSize() != RectangleElementCount)
        return false;
    const CPdfArray& array = *value->AsArray();
    // Array order: left, top, right, bottom.
    double* const fields[RectangleElementCount] = {&out.Left, &out.Top, &out.Right, &out.Bottom};
    for (std::int32_t i = 0; i < RectangleElementCount; ++i) {
        if (!ReadNumberValue(*array.GetAt(i), *fields[i]))
            return false;
    }
    return true;
}

bool CTypifiedObjectManager::ReadMatrix(const CPdfValue* value, CPdfMatrix& out)
{
    if (!IsValueOfKind(value, PdfValueArray) || value->AsArray()->GetSize() != CPdfMatrix::ElementCount)
        return false;
    const CPdfArray& array = *value->AsArray();
    for (std::int32_t i = 0; i < CPdfMatrix::ElementCount; ++i) {
        if (!ReadNumberValue(*array.GetAt(i), out.Elements[i]))
            return false;
    }
    return true;
}

bool CTypifiedObjectManager::ReadMatrix3x3(const CPdfValue* value, CPdfMatrix3x3& out)
{
    if (!IsValueOfKind(value, PdfValueArray) || value->AsArray()->GetSize() != CPdfMatrix3x3::ElementCount)
        return false;
    const CPdfArray& array = *value->AsArray();
    // The array holds the matrix column by column; a column is stored once
    // it is read whole.
    for (int column = 0; column < CPdfMatrix3x3::Order; ++column) {
        double read[CPdfMatrix3x3::Order];
        for (int row = 0; row < CPdfMatrix3x3::Order; ++row) {
            if (!ReadNumberValue(*array.GetAt(column * CPdfMatrix3x3::Order + row), read[row]))
                return false;
        }
        for (int row = 0; row < CPdfMatrix3x3::Order; ++row)
            out.At(row, column) = read[row];
    }
    return true;
}

bool CTypifiedObjectManager::ReadObject(CPdfValue* value, Tsl::CPtr<CPdfObject>& out) const
{
    // A read: only a reference names an object, and a dangling one names
    // none. No object is made here.
    if (!IsValueOfKind(value, PdfValueObjRef))
        return false;
    Tsl::CPtr<CPdfObject> object;
    value->AsObjRef()->GetObject(object, GetDocument());
    if (!object)
        return false;
    out = std::move(object);
    return true;
}

bool CTypifiedObjectManager::ReadObject(CPdfValue* value, Tsl::CPtr<IPdfObject>& out) const
{
    Tsl::CPtr<CPdfObject> object;
    if (!ReadObject(value, object))
        return false;
    out = object.Get();
    return true;
}

Tsl::CPtr<IPdfObject> CTypifiedObjectManager::ReadObject(CPdfValue* value) const
{
    Tsl::CPtr<IPdfObject> object;
    ReadObject(value, object);
    return object;
}

bool CTypifiedObjectManager::ReadStream(CPdfValue* value, Tsl::CPtr<ITypifiedStream>& out) const
{
    Tsl::CPtr<CPdfObject> object;
    if (!ReadObject(value, object))
        return false;
    out = GetCheckedFactory().CreateStream(object.Get()).Get();
    return true;
}

Tsl::CPtr<CColourSpaceImpl> CTypifiedObjectManager::MakeColourSpace(CPdfValue* value, CPdfDictionary* parent) const
{
    if (!value)
        return nullptr;
    Tsl::CPtr<CPdfValue> resolved;
    value->Resolve(resolved, GetDocument());
    if (IsValueOfKind(resolved.Get(), PdfValueArray))
        return GetCheckedFactory().CreateColourSpaceFromArray(resolved->AsArray(), parent, *this);
    if (IsValueOfKind(resolved.Get(), PdfValueName))
        return GetCheckedFactory().CreateColourSpaceFromName(resolved->AsName(), parent, *this);
    return nullptr;
}

bool CTypifiedObjectManager::ReadColourSpace(CPdfValue* value, CPdfDictionary* parent,
                                             Tsl::CPtr<IColourSpace>& out) const
{
    Tsl::CPtr<CColourSpaceImpl> space = MakeColourSpace(value, parent);
    if (!space)
        return false;
    out = space.Get();
    return true;
}

bool CTypifiedObjectManager::TryReadColourSpace(CPdfValue* value, Tsl::CPtr<IColourSpace>& out, CPdfDictionary* parent,
                                                const Tsl::CString& key) const
{
    Tsl::CPtr<CColourSpaceImpl> space = MakeColourSpace(value, parent);
    if (!space)
        return false;
    if (parent)
        space->SetParentKey(key);
    out = space.Get();
    return true;
}

bool CTypifiedObjectManager::ReadColourSpaceAt(CPdfValue* value, Tsl::CPtr<IColourSpace>& out, CPdfDictionary* parent,
                                               std::int32_t index) const
{
    if (!parent)
        TSL_INTERNAL_ERROR();
    Tsl::CString key;
    parent->GetKeyAt(key, index);
    return TryReadColourSpace(value, out, parent, key);
}

bool CTypifiedObjectManager::ReadDashPattern(CPdfValue* value, Tsl::CPtr<IDashPattern>& out) const
{
    if (!IsValueOfKind(value, PdfValueArray))
        return false;
    // A file may hold any array here; only the two-element shape is a dash
    // pattern, anything else reads as no pattern.
    if (!CDashPatternImpl::HasDashPatternShape(*value->AsArray(), GetDocument()))
        return false;
    out = GetCheckedFactory().CreateDashPattern(value->AsArray(), *this).Get();
    return true;
}

bool CTypifiedObjectManager::ReadDestination(CPdfValue* value, Tsl::CPtr<CTypifiedDestinationImpl>& out) const
{
    if (!value)
        return false;
    Tsl::CPtr<CPdfValue> resolved;
    value->Resolve(resolved, GetDocument());
    if (!resolved)
        return false;
    const auto isDestinationValue = [](const CPdfValue* candidate) {
        return IsValueOfKind(candidate, PdfValueArray) || IsValueOfKind(candidate, PdfValueString) ||
               IsValueOfKind(candidate, PdfValueName);
    };
    CPdfValue* destination = resolved.Get();
    if (resolved->GetType() == PdfValueDictionary) {
        // A destination dictionary: its D, followed when it is a reference.
        Tsl::CPtr<CPdfValue> entry;
        if (CPdfValue* stored = resolved->AsDictionary()->Lookup(DestinationKey))
            stored->Resolve(entry, GetDocument());
        if (!isDestinationValue(entry.Get()))
            return false;
        resolved = entry;
        destination = resolved.Get();
    } else if (!isDestinationValue(destination)) {
        return false;
    }
    out = GetCheckedFactory().CreateDestination(destination, *this);
    return true;
}

bool CTypifiedObjectManager::ReadDestination(CPdfValue* value, Tsl::CPtr<ITypifiedDestination>& out) const
{
    Tsl::CPtr<CTypifiedDestinationImpl> destination;
    if (!ReadDestination(value, destination))
        return false;
    out = destination.Get();
    return true;
}

bool CTypifiedObjectManager::ReadVisibilityExpression(CPdfValue* value, Tsl::CPtr<IVisibilityExpression>& out) const
{
    if (!IsValueOfKind(value, PdfValueArray) || value->AsArray()->GetSize() < MinimumExpressionLength)
        return false;
    out = GetCheckedFactory().CreateVisibilityExpression(value->AsArray(), *this).Get();
    return true;
}

Tsl::CString CTypifiedObjectManager::GetValueTypeName(CPdfValue* value, const Tsl::CString& typeKey) const
{
    if (!value)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfValue> resolved;
    value->Resolve(resolved, GetDocument());
    if (!resolved)
        return Tsl::CString();
    switch (resolved->GetType()) {
    case PdfValueNull:
        return Tsl::CString("Null");
    case PdfValueDictionary: {
        const CPdfValue* type = resolved->AsDictionary()->Lookup(typeKey);
        if (IsValueOfKind(type, PdfValueName))
            return type->AsName()->GetName();
        return Tsl::CString("RawDict");
    }
    case PdfValueArray:
        return Tsl::CString("Array");
    case PdfValueString:
        return Tsl::CString("String");
    case PdfValueFloat:
        return Tsl::CString("Double");
    case PdfValueInt:
        return Tsl::CString("Int");
    case PdfValueName:
        return Tsl::CString("Name");
    case PdfValueBool:
        return Tsl::CString("Bool");
    default:
        TSL_INTERNAL_ERROR();
    }
}

// Creators -----------------------------------------------------------------------------------------

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateBool(bool content) const
{
    return Tsl::CPtr<CPdfValue>(CPdfBool::Create(content).Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateInteger(std::int64_t content) const
{
    return Tsl::CPtr<CPdfValue>(CPdfInt::Create(content).Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateNumber(double content) const
{
    return Tsl::CPtr<CPdfValue>(CPdfFloat::Create(content).Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateName(const Tsl::CString& name) const
{
    Tsl::CPtr<CPdfName> value;
    GetValueOwner()->CreateNameFromString(value, name);
    return Tsl::CPtr<CPdfValue>(value.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateTextString(const Tsl::CUnicodeString& text) const
{
    Tsl::CPtr<CPdfString> value;
    GetValueOwner()->CreateStringFromText(value, text);
    return Tsl::CPtr<CPdfValue>(value.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateAsciiString(const Tsl::CString& bytes) const
{
    if (std::memchr(bytes.GetBuffer(), 0, bytes.GetLength()) != nullptr)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfString> value;
    GetValueOwner()->CreateStringFromBytes(value, bytes.GetBytes(), bytes.GetLength());
    value->SetHexForm(false);
    return Tsl::CPtr<CPdfValue>(value.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateByteString(const CByteArray& bytes) const
{
    Tsl::CPtr<CPdfString> value;
    GetValueOwner()->CreateStringFromBytes(value, bytes);
    value->SetHexForm(true);
    return Tsl::CPtr<CPdfValue>(value.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateDate(const Tsl::CTime& time) const
{
    return CreateAsciiString(Varnet::ConvertTimeToDocInfoFormat(time).ToCodePage(PdfDateCodePage));
}

namespace {

Tsl::CPtr<CPdfValue> RealsArray(const CTypifiedObjectManager& cell, const double* values, std::int32_t count)
{
    Tsl::CPtr<CPdfValue> array = cell.CreateEmptyArray();
    for (std::int32_t i = 0; i < count; ++i)
        array->AsArray()->Add(cell.CreateNumber(values[i]).Get());
    return array;
}

} // namespace

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateRectangle(const CPdfRect& rect) const
{
    const double values[RectangleElementCount] = {rect.Left, rect.Bottom, rect.Right, rect.Top};
    return RealsArray(*this, values, RectangleElementCount);
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateInsets(const CPdfInsets& insets) const
{
    const double values[RectangleElementCount] = {insets.Left, insets.Top, insets.Right, insets.Bottom};
    return RealsArray(*this, values, RectangleElementCount);
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateMatrix(const CPdfMatrix& matrix) const
{
    return RealsArray(*this, matrix.Elements, CPdfMatrix::ElementCount);
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateMatrix3x3(const CPdfMatrix3x3& matrix) const
{
    double columns[CPdfMatrix3x3::ElementCount];
    for (int column = 0; column < CPdfMatrix3x3::Order; ++column) {
        for (int row = 0; row < CPdfMatrix3x3::Order; ++row)
            columns[column * CPdfMatrix3x3::Order + row] = matrix.At(row, column);
    }
    return RealsArray(*this, columns, CPdfMatrix3x3::ElementCount);
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateObjectReference(IPdfObject* object) const
{
    if (!object)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObject> own = GetCheckedFactory().ObjectForDocument(Tsl::CheckedCast<CPdfObject>(object));
    if (!own)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, own.Get());
    return Tsl::CPtr<CPdfValue>(reference.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateStreamReference(ITypifiedStream* stream) const
{
    if (!stream)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<IPdfObject> object = Tsl::CheckedCast<CTypifiedStreamImpl>(stream)->GetObject();
    if (!object)
        TSL_INTERNAL_ERROR();
    // A stream of another document is imported, as any other object.
    return CreateObjectReference(object.Get());
}

namespace {

// The value object a typed value holds, adopted into the cell's document.
template <class Impl, class I, class Held>
Tsl::CPtr<CPdfValue> AdoptHeldValue(const CTypifiedObjectManager& cell, I* typed, Held held)
{
    Impl* own = Tsl::CheckedCast<Impl>(typed);
    if (!own)
        TSL_INTERNAL_ERROR();
    return cell.AdoptValue(held(*own), own->GetDocument());
}

} // namespace

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::ColourSpaceToValue(IColourSpace* colourSpace) const
{
    return AdoptHeldValue<CColourSpaceImpl>(*this, colourSpace, [](CColourSpaceImpl& c) { return c.GetHeldValue(); });
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::DashPatternToValue(IDashPattern* pattern) const
{
    return AdoptHeldValue<CDashPatternImpl>(*this, pattern, [](CDashPatternImpl& d) { return d.GetArray(); });
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::DestinationToValue(ITypifiedDestination* destination) const
{
    return AdoptHeldValue<CTypifiedDestinationImpl>(*this, destination,
                                                    [](CTypifiedDestinationImpl& d) { return d.GetValue(); });
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::VisibilityExpressionToValue(IVisibilityExpression* expression) const
{
    return AdoptHeldValue<CVisibilityExpressionImpl>(*this, expression,
                                                     [](CVisibilityExpressionImpl& e) { return e.GetArray(); });
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::AdoptValue(CPdfValue* value, CDocument* document) const
{
    if (!value)
        TSL_INTERNAL_ERROR();
    if (document == GetDocument())
        return Tsl::CPtr<CPdfValue>(value);
    Tsl::CPtr<CPdfValue> adopted;
    GetCheckedFactory().ValueForDocument(adopted, value, document);
    return adopted;
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateEmptyArray() const
{
    Tsl::CPtr<CPdfArray> array;
    GetValueOwner()->CreateArray(array);
    return Tsl::CPtr<CPdfValue>(array.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateEmptyDictionary(const CTypifiedItem*) const
{
    Tsl::CPtr<CPdfDictionary> dictionary;
    GetValueOwner()->CreateDictionary(dictionary);
    return Tsl::CPtr<CPdfValue>(dictionary.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateIndirectDictionary() const
{
    Tsl::CPtr<CPdfObject> object = CreateObjectFor(CreateEmptyDictionary().Get());
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object.Get());
    return Tsl::CPtr<CPdfValue>(reference.Get());
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::CreateStreamObject() const
{
    Tsl::CPtr<CPdfObject> object = GetCheckedFactory().CreateStreamObject();
    Tsl::CPtr<CPdfObjRef> reference;
    CPdfObjRef::CreateForObject(reference, object.Get());
    return Tsl::CPtr<CPdfValue>(reference.Get());
}

Tsl::CPtr<CPdfObject> CTypifiedObjectManager::CreateNewObject() const
{
    return GetCheckedFactory().CreateNewObject();
}

Tsl::CPtr<CPdfObject> CTypifiedObjectManager::CreateObjectFor(CPdfValue* value) const
{
    if (IsValueOfKind(value, PdfValueObjRef)) {
        Tsl::CPtr<CPdfObject> object;
        value->AsObjRef()->GetObject(object, GetDocument());
        // A dangling reference gets a new object, which it does not name.
        return object ? object : CreateNewObject();
    }
    Tsl::CPtr<CPdfObject> object = CreateNewObject();
    CTypifiedObjectsFactory::SetObjectValue(*object, value);
    return object;
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::PrepareForStore(CPdfValue* value, const CPdfValue* container,
                                                             THeldValue held) const
{
    Tsl::CPtr<CPdfValue> stored(value);
    if (!value)
        return stored;
    CPdfValueCreator* own = GetValueOwner();
    const CPdfValueCreator* creator = GetValueCreator(value);
    if (creator && creator != own) {
        if (CDocument* source = creator->GetDocument())
            GetCheckedFactory().ImportValue(stored, value, source);
        else
            own->CloneValue(stored, value);
        return stored;
    }
    // A value that is, or holds, the container it would be stored in would
    // come to hold itself: the caller's mistake, refused before anything
    // changes.
    if (container && IsContainer(value) && HoldsContainer(value, container)) {
        if (held == THeldValue::Refuse)
            TSL_INTERNAL_ERROR();
        Tsl::CPtr<CPdfValue> copy;
        own->CloneValue(copy, value);
        return copy;
    }
    return stored;
}

bool CTypifiedObjectManager::HoldsValue(const CPdfValue* value, const CPdfValue* container)
{
    return value && container && IsContainer(value) && HoldsContainer(value, container);
}

namespace {

// Whether the direct container is an element of the array or a value of the
// dictionary already.
bool AlreadyHeld(const CPdfValue* value, const CPdfArray* array, const CPdfDictionary* dictionary)
{
    if (value->GetType() != PdfValueDictionary && value->GetType() != PdfValueArray)
        return false;
    for (std::int32_t i = 0; array && i < array->GetSize(); ++i) {
        if (array->GetAt(i) == value)
            return true;
    }
    for (std::int32_t i = 0; dictionary && i < dictionary->GetCount(); ++i) {
        if (dictionary->GetValueAt(i) == value)
            return true;
    }
    return false;
}

} // namespace

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::PrepareElement(CPdfValue* value, const CPdfArray* array,
                                                            const CPdfDictionary* holder, bool made) const
{
    if (made && GetValueCreator(value) == GetValueOwner())
        return Tsl::CPtr<CPdfValue>(value);
    // Checked before anything changes: the value may hold neither the array
    // nor the dictionary the array stands in.
    Tsl::CPtr<CPdfValue> stored = PrepareForStore(value, holder);
    if (array)
        stored = PrepareForStore(stored.Get(), array);
    if (stored && AlreadyHeld(stored.Get(), array, holder)) {
        Tsl::CPtr<CPdfValue> copy;
        GetValueOwner()->CloneValue(copy, stored.Get());
        stored = copy;
    }
    return stored;
}

Tsl::CPtr<CPdfValue> CTypifiedObjectManager::GetValueOfItem(const CTypifiedItem* item) const
{
    if (!item || !item->IsBound())
        TSL_INTERNAL_ERROR();
    CDocument* itemDocument = item->GetDocument();
    Tsl::CPtr<CPdfValue> value = item->GetPdfValue();
    if (itemDocument == GetDocument())
        return value;
    if (value->GetType() == PdfValueObjRef) {
        Tsl::CPtr<CPdfObject> object;
        value->AsObjRef()->GetObject(object, itemDocument);
        if (!object)
            TSL_INTERNAL_ERROR();
        Tsl::CPtr<CPdfObject> imported = GetCheckedFactory().ObjectForDocument(object.Get());
        if (!imported)
            TSL_INTERNAL_ERROR();
        Tsl::CPtr<CPdfObjRef> reference;
        CPdfObjRef::CreateForObject(reference, imported.Get());
        return Tsl::CPtr<CPdfValue>(reference.Get());
    }
    Tsl::CPtr<CPdfDictionary> dictionary;
    GetCheckedFactory().DictionaryForDocument(dictionary, value->AsDictionary(), itemDocument);
    return Tsl::CPtr<CPdfValue>(dictionary.Get());
}

} // namespace Quillon::AutoTypified
