/*
 * Reads and rewrites a colour space held either as a lone name or as an array of a family name and
 * parameters. The parameter setters turn their arguments into values first and then meet in
 * RewriteArray, which empties and refills the array, while SetFamily goes the other way and leaves
 * a bare name. When the form changes, ReplaceInParent finds the old value by its address, so it
 * has to run before m_array and m_name are switched. The factory is a plain pointer and must
 * outlive the space.
 */
#include "Typified/ColourSpaceImpl.h"

#include "Values/PdfValueCreator.h"
#include "StringToEnumFastConverter.h"
#include "Tsl/Archive.h"
#include "Typified.Enumerations.h"
#include "Typified/TypifiedObjectsGearsImpl.h"
#include "Typified/TypifiedItem.h"

#include <cmath>
#include <limits>

namespace Quillon::AutoTypified {

namespace {

// Positions in the array form. In [/Indexed base 255 table] the base is element 1, the highest
// index element 2 and the table element 3, which makes the length 4. Element 1 is also the sole
// parameter of the one-parameter families and the colorant name or names of Separation and
// DeviceN.
constexpr std::int32_t FamilyIndex = 0;
constexpr std::int32_t ParameterIndex = 1;
constexpr std::int32_t HighestIndexIndex = 2;
constexpr std::int32_t LookupIndex = 3;
constexpr std::int32_t IndexedLength = 4;
// Sizes the buffer in RewriteArray, so a family written with more parameters needs this raised
// first.
constexpr std::int32_t MaxParameterCount = 3;
constexpr int ArchiveVersion = 0;

// The same table serves both directions, so a name written by a setter is one that GetFamily
// recognises.
const CStringToEnumFastConverter<TColourSpaceFamily>& Families()
{
    return CStringToEnumFastConverter<TColourSpaceFamily>::GetInstance(ColourSpaceFamilyTable);
}

// The highest index as a file may give it: an integer, or a real rounded half
// away from zero, kept within 32 bits; anything else counts as 0.
std::int32_t ReadHighestIndex(const CPdfValue& value)
{
    double number = 0.0;
    // NaN has to go here: it fails both range comparisons below and would reach the integer cast,
    // which is undefined for it.
    if (!CTypifiedObjectManager::ReadNumberValue(value, number) || std::isnan(number))
        return 0;
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    // Halves move away from zero: 2.5 gives floor(3.0) = 3, -2.5 gives ceil(-3.0) = -3, and 2.4
    // gives floor(2.9) = 2.
    const double rounded = number > 0 ? std::floor(number + 0.5) : std::ceil(number - 0.5);
    // The range is tested while the number is still a double, since casting one that does not fit
    // 32 bits is undefined. A value of 1e10 comes out as 2147483647, and the infinities end at the
    // limits too.
    if (rounded <= Lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= Highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

// Whether the value refers to an object with a stream.
bool IsStreamReference(const CPdfValue* value, CDocument* document)
{
    // Only a reference can lead to a stream here; a missing or direct value is answered without
    // touching the document.
    if (value == nullptr || value->GetType() != PdfValueObjRef)
        return false;
    Tsl::CPtr<CPdfObject> object;
    value->AsObjRef()->GetObject(object, document);
    return object && object->GetStream() != nullptr;
}

} // namespace

// Holds neither form until Serialize reads one in; before that GetHeldValue, and the methods that
// start with it, end in an internal error.
CColourSpaceImpl::CColourSpaceImpl() : m_factory(nullptr) {}

// The parent may be null; ReplaceInParent then does nothing and a change of form stays within this
// object.
CColourSpaceImpl::CColourSpaceImpl(CPdfArray* array, CPdfDictionary* parent, CTypifiedObjectsFactory* factory)
    : m_array(array), m_parent(parent), m_factory(factory)
{
    if (!m_array || !m_factory)
        TSL_INTERNAL_ERROR();
}

CColourSpaceImpl::CColourSpaceImpl(CPdfName* name, CPdfDictionary* parent, CTypifiedObjectsFactory* factory)
    : m_name(name), m_parent(parent), m_factory(factory)
{
    if (!m_name || !m_factory)
        TSL_INTERNAL_ERROR();
}

CColourSpaceImpl::~CColourSpaceImpl() = default;

CTypifiedObjectsFactory& CColourSpaceImpl::GetFactory() const
{
    if (!m_factory)
        TSL_INTERNAL_ERROR();
    return *m_factory;
}

CDocument* CColourSpaceImpl::GetDocument() const
{
    return GetFactory().GetDocument();
}

// At most one form is set at a time, because each switch fills one member and clears the other.
// Several getters call this only for its check that the space is not empty.
CPdfValue* CColourSpaceImpl::GetHeldValue() const
{
    if (m_array)
        return m_array.Get();
    if (m_name)
        return m_name.Get();
    TSL_INTERNAL_ERROR();
}

// Changing form -----------------------------------------------------------------------------------

void CColourSpaceImpl::SetParentKey(const Tsl::CString& key)
{
    m_parentKey = key;
}

// Puts the replacement where the old value stands in the parent, matching by address and not by
// content, so an equal value that is a separate object is left alone. Finding no match is no
// error: the parent simply stays as it was.
void CColourSpaceImpl::ReplaceInParent(CPdfValue* old, CPdfValue* replacement)
{
    if (!m_parent || !old)
        return;
    CDocument* document = GetDocument();
    // Whether the entry holds the old value, directly or as the value of the
    // object it refers to; when so, it holds the replacement.
    const auto replace = [&](CPdfValue* entry, const Tsl::CString& key) {
        // The entry holds the value directly, so the dictionary itself is updated under this key.
        if (entry == old) {
            m_parent->SetAt(key, replacement);
            return true;
        }
        if (entry->GetType() != PdfValueObjRef)
            return false;
        Tsl::CPtr<CPdfObject> object;
        entry->AsObjRef()->GetObject(object, document);
        if (!object || object->GetValue().Get() != old)
            return false;
        // The entry keeps its reference and the object behind it gets the new value, so other
        // references to that object see the change as well.
        CTypifiedObjectsFactory::SetObjectValue(*object, replacement);
        return true;
    };
    // With a known key only that entry is tried, and there is no fall back to the scan. If one
    // shared /DeviceRGB name stands under two keys, the scan would stop at the first, which may be
    // the wrong one.
    if (m_parentKey) {
        if (CPdfValue* entry = m_parent->Lookup(*m_parentKey))
            replace(entry, *m_parentKey);
        return;
    }
    Tsl::CString key;
    // Without a key the first matching entry wins. The loop leaves as soon as it has replaced one,
    // so it does not go on walking a dictionary it has just changed.
    for (std::int32_t i = 0; i < m_parent->GetCount(); ++i) {
        m_parent->GetKeyAt(key, i);
        if (replace(m_parent->GetValueAt(i), key))
            return;
    }
}

// Turns a lone name into an empty array standing in the same place; an array is kept as it is. The
// caller must fill the array afterwards, as RewriteArray does.
void CColourSpaceImpl::TakeArrayForm()
{
    if (m_array)
        return;
    Tsl::CPtr<CPdfArray> array = GetFactory().CreateEmptyArray();
    // The name is still held at this point, because its address is what the parent is searched
    // for.
    ReplaceInParent(m_name.Get(), array.Get());
    m_array = std::move(array);
    m_name = nullptr;
}

// Leaves the space as a bare name, dropping any parameters: [/CalRGB dict] set to DeviceGray
// becomes /DeviceGray. An unshared name is edited where it is, so the parent needs no update.
void CColourSpaceImpl::SetFamily(TColourSpaceFamily family)
{
    const Tsl::CString name = Families().EnumToString(family);
    // Checked before anything is touched, so a family without a name leaves the space unchanged.
    if (name.IsEmpty())
        TSL_INTERNAL_ERROR();
    // A name read from a file is shared: the space takes a new one.
    if (m_name && !m_name->IsShared()) {
        m_name->SetName(name);
        return;
    }
    Tsl::CPtr<CPdfName> fresh;
    CTypifiedObjectManager(&GetFactory()).GetValueOwner()->CreateNameFromString(fresh, name);
    // GetHeldValue gives the old array or shared name, so this must come before the two members
    // change.
    ReplaceInParent(GetHeldValue(), fresh.Get());
    m_name = std::move(fresh);
    m_array = nullptr;
}

// Common end of the parameter setters: prepares the values, takes the array form, then writes the
// family name followed by the parameters in order. The count must not exceed MaxParameterCount;
// callers pass 1 or 3.
void CColourSpaceImpl::RewriteArray(TColourSpaceFamily family, const Tsl::CPtr<CPdfValue>* parameters,
                                    std::int32_t count)
{
    const CTypifiedObjectManager cell(&GetFactory());
    // Prepared before the array changes: a parameter that holds this very
    // array (the space given as its own base) is copied as it was.
    Tsl::CPtr<CPdfValue> prepared[MaxParameterCount];
    for (std::int32_t i = 0; i < count; ++i) {
        if (!parameters[i])
            TSL_INTERNAL_ERROR();
        // In the name form m_array is null here, as there is no array yet that a parameter could
        // hold.
        prepared[i] = cell.PrepareForStore(parameters[i].Get(), m_array.Get(), CTypifiedObjectManager::THeldValue::Copy);
    }
    const Tsl::CPtr<CPdfValue> familyName = cell.CreateName(Families().EnumToString(family));
    TakeArrayForm();
    // The array object itself is kept and only its elements go, so whatever holds this array sees
    // the new contents without a change in the parent.
    m_array->RemoveAll();
    m_array->Add(familyName.Get());
    for (std::int32_t i = 0; i < count; ++i)
        m_array->Add(prepared[i].Get());
}

Tsl::CPtr<CPdfValue> CColourSpaceImpl::GetItemValue(const CTypifiedItem* item) const
{
    if (!item)
        TSL_INTERNAL_ERROR();
    // The reference to the item's object, or its dictionary itself; an item
    // of another document is imported.
    return CTypifiedObjectManager(&GetFactory()).GetValueOfItem(item);
}

// The value is handed over together with the document it belongs to, which need not be the one
// this space writes to.
Tsl::CPtr<CPdfValue> CColourSpaceImpl::GetColourSpaceValue(IColourSpace* colourSpace) const
{
    CColourSpaceImpl* own = Tsl::CheckedCast<CColourSpaceImpl>(colourSpace);
    if (!own)
        TSL_INTERNAL_ERROR();
    return CTypifiedObjectManager(&GetFactory()).AdoptValue(own->GetHeldValue(), own->GetDocument());
}

// The item becomes a value before RewriteArray starts, so a null item is an internal error that
// leaves the array as it was.
void CColourSpaceImpl::SetSingleParameter(TColourSpaceFamily family, const CTypifiedItem* item)
{
    const Tsl::CPtr<CPdfValue> parameter = GetItemValue(item);
    RewriteArray(family, &parameter, 1);
}

// Families -------------------------------------------------------------------------------------------

TColourSpaceFamily CColourSpaceImpl::GetFamily()
{
    if (m_name)
        return Families().StringToEnum(m_name->GetName());
    // Unlike GetHeldValue, this answers an empty space with "not in table" instead of an internal
    // error.
    if (!m_array || m_array->GetSize() == 0)
        return ColourSpaceFamily_NotInTable;
    // The family name may be given by reference, as any array element.
    Tsl::CPtr<CPdfValue> first;
    m_array->GetAt(FamilyIndex)->Resolve(first, GetDocument());
    if (!first || first->GetType() != PdfValueName)
        return ColourSpaceFamily_NotInTable;
    return Families().StringToEnum(first->AsName()->GetName());
}

template <class I>
Tsl::CPtr<I> CColourSpaceImpl::WrapParameter(bool (*wrap)(const CTypifiedObjectManager&, CPdfValue*,
                                                          Tsl::CPtr<I>&)) const
{
    // Called for its check alone: an empty space is an internal error, whereas a name or a
    // one-element array gives null.
    GetHeldValue();
    Tsl::CPtr<I> parameters;
    // Element 1 as the class asked for, whatever the family says.
    if (m_array && m_array->GetSize() > ParameterIndex)
        wrap(CTypifiedObjectManager(&GetFactory()), m_array->GetAt(ParameterIndex), parameters);
    return parameters;
}

Tsl::CPtr<ICalGrayColourSpaceDict> CColourSpaceImpl::GetCalGray()
{
    return WrapParameter<ICalGrayColourSpaceDict>(&WrapCalGray);
}

void CColourSpaceImpl::SetCalGray(ICalGrayColourSpaceDict* parameters)
{
    SetSingleParameter(ColourSpaceFamily_CalGray, AsTypifiedItem(parameters));
}

Tsl::CPtr<ICalRGBColourSpaceDict> CColourSpaceImpl::GetCalRGB()
{
    return WrapParameter<ICalRGBColourSpaceDict>(&WrapCalRGB);
}

void CColourSpaceImpl::SetCalRGB(ICalRGBColourSpaceDict* parameters)
{
    SetSingleParameter(ColourSpaceFamily_CalRGB, AsTypifiedItem(parameters));
}

Tsl::CPtr<ILabColourSpaceDict> CColourSpaceImpl::GetLab()
{
    return WrapParameter<ILabColourSpaceDict>(&WrapLab);
}

void CColourSpaceImpl::SetLab(ILabColourSpaceDict* parameters)
{
    SetSingleParameter(ColourSpaceFamily_Lab, AsTypifiedItem(parameters));
}

Tsl::CPtr<IICCProfileStreamDict> CColourSpaceImpl::GetICCBased()
{
    return WrapParameter<IICCProfileStreamDict>(&WrapICCProfileStream);
}

Tsl::CPtr<IICCProfileStreamDict> CColourSpaceImpl::CreateICCBased(bool indirect)
{
    GetHeldValue();
    // A space that is already ICCBased keeps its profile, and the indirect argument then has no
    // effect.
    if (m_array && m_array->GetSize() > 0 && GetFamily() == ColourSpaceFamily_ICCBased)
        return GetICCBased();
    const CTypifiedObjectManager cell(&GetFactory());
    const Tsl::CPtr<CPdfValue> profileValue =
        indirect ? cell.CreateIndirectDictionary() : cell.CreateDirectDictionary();
    Tsl::CPtr<IICCProfileStreamDict> profile;
    // The profile is wrapped before the array is rewritten, so a failure here leaves the colour
    // space unchanged.
    if (!WrapICCProfileStream(cell, profileValue.Get(), profile))
        TSL_INTERNAL_ERROR();
    RewriteArray(ColourSpaceFamily_ICCBased, &profileValue, 1);
    return profile;
}

void CColourSpaceImpl::SetICCBased(IICCProfileStreamDict* profile)
{
    SetSingleParameter(ColourSpaceFamily_ICCBased, AsTypifiedItem(profile));
}

void CColourSpaceImpl::SetPattern(ITypifiedItem* item)
{
    SetSingleParameter(ColourSpaceFamily_Pattern, AsTypifiedItem(item));
}

void CColourSpaceImpl::SetPattern(IPatternDict* pattern)
{
    SetSingleParameter(ColourSpaceFamily_Pattern, AsTypifiedItem(pattern));
}

// Takes the array apart after checking length and family. The base is resolved and wrapped as a
// colour space of its own, the table is read as bytes, and the highest index is read last.
bool CColourSpaceImpl::GetIndexed(Tsl::CPtr<IColourSpace>& base, std::int32_t& highestIndex,
                                  Tsl::CArray<unsigned char>& lookup)
{
    lookup.RemoveAll();
    GetHeldValue();
    if (!m_array || m_array->GetSize() < IndexedLength || GetFamily() != ColourSpaceFamily_Indexed)
        return false;
    CTypifiedObjectsFactory& factory = GetFactory();
    Tsl::CPtr<CPdfValue> resolved;
    m_array->GetAt(ParameterIndex)->Resolve(resolved, GetDocument());
    if (!resolved || resolved->GetType() == PdfValueNull)
        return false;
    Tsl::CPtr<CPdfArray> baseArray;
    if (resolved->GetType() == PdfValueArray) {
        // A base that is an array is wrapped itself, not copied, so edits made through the
        // returned base that keep the array form reach the document.
        baseArray = resolved->AsArray();
    } else {
        // A base such as /DeviceRGB becomes [/DeviceRGB], which GetFamily reads the same way as
        // the lone name.
        baseArray = factory.CreateEmptyArray();
        baseArray->Add(resolved.Get());
    }
    base = Tsl::MakeObject<CColourSpaceImpl>(baseArray.Get(), m_parent.Get(), &factory).Get();
    CPdfValue* lookupValue = m_array->GetAt(LookupIndex);
    // A table in a stream that does not decode leaves the space unusable;
    // its encoded bytes are no table.
    if (!CTypifiedObjectManager(&factory).ReadByteString(lookupValue, lookup) && IsStreamReference(lookupValue, GetDocument()))
        return false;
    // Set only on success, while base may already have been replaced when the call returns false;
    // callers should use the outputs only after true.
    highestIndex = ReadHighestIndex(*m_array->GetAt(HighestIndexIndex));
    return true;
}

// Writes the table into the array as a byte string. The highest index is stored as given, without
// a comparison with the table's length.
void CColourSpaceImpl::SetIndexed(IColourSpace* base, std::int32_t highestIndex,
                                  const Tsl::CArray<unsigned char>& lookup)
{
    const CTypifiedObjectManager cell(&GetFactory());
    const Tsl::CPtr<CPdfValue> parameters[] = {GetColourSpaceValue(base), cell.CreateInteger(highestIndex),
                                               cell.CreateByteString(lookup)};
    RewriteArray(ColourSpaceFamily_Indexed, parameters, MaxParameterCount);
}

// Differs from the overload above in the last element only, which here refers to a stream.
void CColourSpaceImpl::SetIndexed(IColourSpace* base, std::int32_t highestIndex, ITypifiedStream* lookup)
{
    const CTypifiedObjectManager cell(&GetFactory());
    const Tsl::CPtr<CPdfValue> parameters[] = {GetColourSpaceValue(base), cell.CreateInteger(highestIndex),
                                               cell.CreateStreamReference(lookup)};
    RewriteArray(ColourSpaceFamily_Indexed, parameters, MaxParameterCount);
}

// Produces [/Separation colorant alternate tintTransform]. Null arguments are refused before any
// value is made.
void CColourSpaceImpl::SetSeparation(const Tsl::CString& colorant, IColourSpace* alternate,
                                     IFunctionDict* tintTransform)
{
    if (!alternate || !tintTransform)
        TSL_INTERNAL_ERROR();
    const CTypifiedObjectManager cell(&GetFactory());
    const Tsl::CPtr<CPdfValue> parameters[] = {cell.CreateName(colorant), GetColourSpaceValue(alternate),
                                               GetItemValue(AsTypifiedItem(tintTransform))};
    RewriteArray(ColourSpaceFamily_Separation, parameters, MaxParameterCount);
}

bool CColourSpaceImpl::GetSeparationName(Tsl::CString& colorant)
{
    colorant.Empty();
    GetHeldValue();
    // Only element 1 is needed for the name, so an array that lacks the alternate space or the
    // function still gives its colorant.
    if (!m_array || m_array->GetSize() <= ParameterIndex || GetFamily() != ColourSpaceFamily_Separation)
        return false;
    return CTypifiedObjectManager::ReadName(m_array->GetAt(ParameterIndex), colorant);
}

void CColourSpaceImpl::SetDeviceN(const Tsl::CArray<Tsl::CString>& colorants, IColourSpace* alternate,
                                  IFunctionDict* tintTransform)
{
    if (colorants.IsEmpty() || !alternate || !tintTransform)
        TSL_INTERNAL_ERROR();
    const CTypifiedObjectManager cell(&GetFactory());
    // The names go into one nested array in the order given, so two colorants still make four
    // elements in all: family, names, alternate and function.
    const Tsl::CPtr<CPdfValue> names = cell.CreateEmptyArray();
    for (const Tsl::CString& colorant : colorants)
        names->AsArray()->Add(cell.CreateName(colorant).Get());
    const Tsl::CPtr<CPdfValue> parameters[] = {names, GetColourSpaceValue(alternate),
                                               GetItemValue(AsTypifiedItem(tintTransform))};
    RewriteArray(ColourSpaceFamily_DeviceN, parameters, MaxParameterCount);
}

bool CColourSpaceImpl::GetDeviceNNames(Tsl::CArray<Tsl::CString>& colorants)
{
    colorants.RemoveAll();
    GetHeldValue();
    if (!m_array || m_array->GetSize() <= ParameterIndex || GetFamily() != ColourSpaceFamily_DeviceN)
        return false;
    const CPdfValue* names = m_array->GetAt(ParameterIndex);
    if (names->GetType() != PdfValueArray)
        return false;
    const CPdfArray& list = *names->AsArray();
    for (std::int32_t i = 0; i < list.GetSize(); ++i) {
        Tsl::CString name;
        if (!CTypifiedObjectManager::ReadName(list.GetAt(i), name))
            return false;
        colorants.Add(name);
    }
    // An empty list of names counts as failure, in line with SetDeviceN, which refuses one.
    return !colorants.IsEmpty();
}

// Speaks for the name form only; an array gives an empty string, and its family has to be asked
// through GetFamily.
Tsl::CString CColourSpaceImpl::GetName()
{
    return m_name ? m_name->GetName() : Tsl::CString();
}

bool CColourSpaceImpl::IsEqual(IColourSpace* other)
{
    if (!other)
        return false;
    CColourSpaceImpl* own = Tsl::CheckedCast<CColourSpaceImpl>(other);
    const CPdfValue* mine = GetHeldValue();
    const CPdfValue* theirs = own->GetHeldValue();
    // The form counts: /DeviceRGB and [/DeviceRGB] differ in type and so are unequal, though both
    // report the same family. Parent and factory play no part.
    return mine->GetType() == theirs->GetType() && mine->IsEqual(theirs);
}

// Taken from the held value alone, as IsEqual compares. An empty space hashes to 0 instead of
// raising an error.
std::uint32_t CColourSpaceImpl::GetHashCode()
{
    if (m_array)
        return m_array->GetHashCode();
    return m_name ? m_name->GetHashCode() : 0;
}

// Storing and reading must keep the same order: version, array, name, factory handle. Both forms
// are written, the absent one as null.
void CColourSpaceImpl::Serialize(Tsl::CArchive& archive)
{
    int version = ArchiveVersion;
    archive.SerializeVersion(version, ArchiveVersion);
    if (archive.IsStoring()) {
        archive.WriteObject(m_array.Get());
        archive.WriteObject(m_name.Get());
        archive.WriteHandle(m_factory ? m_factory->GetArchiveHandle() : 0);
        return;
    }
    // Read into locals, so the members are assigned only once the combination has been checked.
    Tsl::CPtr<CPdfArray> array = archive.ReadObjectOf<CPdfArray>();
    Tsl::CPtr<CPdfName> name = archive.ReadObjectOf<CPdfName>();
    CTypifiedObjectsFactory* factory = CTypifiedObjectsFactory::ReadArchiveHandle(archive);
    // A colour space holds exactly one of the two forms.
    if (array.IsNull() == name.IsNull() || !factory)
        archive.GenerateArchiveError();
    m_array = std::move(array);
    m_name = std::move(name);
    m_parent = nullptr;
    m_factory = factory;
}

} // namespace Quillon::AutoTypified
