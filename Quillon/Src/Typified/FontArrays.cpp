// The whole-array classes of the font dictionaries: the glyph metrics
// arrays (/W, /W2) and the /Differences array.
#include "EncodingArray.h"
#include "GlyphMetricsArray.h"
#include "TypifiedItem.h"

#include "Typified.KeyNames.h"

#include <utility>

namespace Quillon::AutoTypified {

namespace {

// The kinds by the element's type name, in kind order.
const char* const GlyphMetricsKindNames[] = {"Int", "Double", "Array", nullptr};
// Positions must match CEncodingArrayImpl::TElementKind, where ElementName is 0 and ElementInt is
// 1, because GetElementKindAt hands out what KindAt answers unchanged. The null entry closes the
// list, so a new kind goes before it.
const char* const EncodingKindNames[] = {"Name", "Int", nullptr};

// Stores a value at a place the array accepts: 0 <= index <= count for an
// insertion, 0 <= index < count for a replacement.
void PutChecked(CTypifiedArray& array, CTypifiedArray::TPlace place, std::int32_t index, CPdfValue* value,
                bool made = false)
{
    // The highest index allowed: with three elements an insertion may name 3, just past the end,
    // while a replacement stops at 2. In an empty array the limit for a replacement is -1, so no
    // index passes.
    const std::int32_t limit = array.Count() - (place == CTypifiedArray::TPlace::Replace ? 1 : 0);
    // An append has no position to check; its callers pass 0 as a filler. The test comes before
    // Store, so a refused index leaves the array as it was.
    if (place != CTypifiedArray::TPlace::Append && (index < 0 || index > limit))
        TSL_INTERNAL_ERROR();
    array.Store(place, index, value, made);
}

} // namespace

// -- glyph metrics ------------------------------------------------------------

CGlyphMetricsArrayImpl::CGlyphMetricsArrayImpl(CPdfArray* array, CTypifiedObjectsFactory* factory)
    : CTypifiedArray(array, factory)
{
}

// The common path of the integer and number operations. Nested arrays go to PutChecked directly,
// since they come as a raw pointer or need the made flag.
void CGlyphMetricsArrayImpl::Put(TPlace place, std::int32_t index, const Tsl::CPtr<CPdfValue>& value)
{
    // The caller's smart pointer holds the new value until this call is over, so the raw pointer
    // stays valid throughout.
    PutChecked(*this, place, index, value.Get());
}

void CGlyphMetricsArrayImpl::AppendInt(std::int64_t value)
{
    Put(TPlace::Append, 0, GetObjectManager().CreateInteger(value));
}

void CGlyphMetricsArrayImpl::AppendNumber(double value)
{
    Put(TPlace::Append, 0, GetObjectManager().CreateNumber(value));
}

void CGlyphMetricsArrayImpl::AppendArray(IGlyphMetricsArray* array)
{
    // The argument is an interface, but what gets stored is the PDF array behind it. A null answer
    // is refused before anything is stored, so a failed call leaves this array alone.
    CPdfArray* own = ArrayOfWrapper<CGlyphMetricsArrayImpl>(array);
    if (!own)
        TSL_INTERNAL_ERROR();
    PutChecked(*this, TPlace::Append, 0, own);
}

void CGlyphMetricsArrayImpl::RemoveAt(std::int32_t index)
{
    RemoveElementAt(index);
}

std::int64_t CGlyphMetricsArrayImpl::GetIntAt(std::int32_t index) const
{
    return ReadIntegerAt(index);
}

std::int64_t CGlyphMetricsArrayImpl::GetIntAt(std::int32_t index)
{
    // The cast picks the const overload, which does the reading. Without it this method would call
    // itself without end.
    return std::as_const(*this).GetIntAt(index);
}

double CGlyphMetricsArrayImpl::GetNumberAt(std::int32_t index) const
{
    double value = 0.0;
    // An element that does not read as a number gives 0.0, the same answer as a real zero. A
    // caller that must tell them apart asks GetElementKindAt.
    return CTypifiedObjectManager::ReadNumber(ElementAt(index), value) ? value : 0.0;
}

double CGlyphMetricsArrayImpl::GetNumberAt(std::int32_t index)
{
    return std::as_const(*this).GetNumberAt(index);
}

Tsl::CPtr<IGlyphMetricsArray> CGlyphMetricsArrayImpl::GetArrayAt(std::int32_t index)
{
    Tsl::CPtr<IGlyphMetricsArray> result;
    // Whether the wrap worked is not reported separately: the result is null if no wrapper was
    // made, and callers test for that, as ReadWidthRuns does.
    GetObjectManager().TryGetTypifiedArray<CGlyphMetricsArrayImpl>(ElementAt(index), result);
    return result;
}

Tsl::CPtr<const IGlyphMetricsArray> CGlyphMetricsArrayImpl::GetArrayAt(std::int32_t index) const
{
    // Here the const overload leans on the other one, the reverse of the integer and number
    // getters. The non-const overload must therefore go on changing nothing in the array.
    return const_cast<CGlyphMetricsArrayImpl*>(this)->GetArrayAt(index);
}

std::int32_t CGlyphMetricsArrayImpl::GetCount() const
{
    return Count();
}

std::int32_t CGlyphMetricsArrayImpl::GetElementKindAt(std::int32_t index) const
{
    return KindAt(index, Key_Type, GlyphMetricsKindNames);
}

std::int64_t CGlyphMetricsArrayImpl::InsertNewIntAt(std::int32_t index)
{
    Put(TPlace::Insert, index, GetObjectManager().CreateInteger(0));
    // The value just inserted, not a link to the element: a caller that wants another number there
    // calls SetIntAt with the same index.
    return 0;
}

double CGlyphMetricsArrayImpl::InsertNewNumberAt(std::int32_t index)
{
    Put(TPlace::Insert, index, GetObjectManager().CreateNumber(0.0));
    return 0.0;
}

Tsl::CPtr<IGlyphMetricsArray> CGlyphMetricsArrayImpl::InsertNewArrayAt(std::int32_t index)
{
    // Held here through both steps: the array is first put in place, so a bad index fails before a
    // wrapper exists, and then wrapped. What the caller adds through the wrapper lands in the
    // nested array, as both share it.
    const Tsl::CPtr<CPdfValue> fresh = GetObjectManager().CreateEmptyArray();
    PutChecked(*this, TPlace::Insert, index, fresh.Get(), true);
    Tsl::CPtr<IGlyphMetricsArray> result;
    GetObjectManager().TryGetTypifiedArray<CGlyphMetricsArrayImpl>(fresh.Get(), result);
    return result;
}

void CGlyphMetricsArrayImpl::InsertIntAt(std::int32_t index, std::int64_t value)
{
    Put(TPlace::Insert, index, GetObjectManager().CreateInteger(value));
}

void CGlyphMetricsArrayImpl::InsertNumberAt(std::int32_t index, double value)
{
    Put(TPlace::Insert, index, GetObjectManager().CreateNumber(value));
}

void CGlyphMetricsArrayImpl::InsertArrayAt(std::int32_t index, IGlyphMetricsArray* array)
{
    CPdfArray* own = ArrayOfWrapper<CGlyphMetricsArrayImpl>(array);
    if (!own)
        TSL_INTERNAL_ERROR();
    PutChecked(*this, TPlace::Insert, index, own);
}

void CGlyphMetricsArrayImpl::SetIntAt(std::int32_t index, std::int64_t value)
{
    // The old element's kind is not looked at, so a real or a nested array at this index may
    // become an integer.
    Put(TPlace::Replace, index, GetObjectManager().CreateInteger(value));
}

void CGlyphMetricsArrayImpl::SetNumberAt(std::int32_t index, double value)
{
    Put(TPlace::Replace, index, GetObjectManager().CreateNumber(value));
}

void CGlyphMetricsArrayImpl::SetArrayAt(std::int32_t index, IGlyphMetricsArray* array)
{
    // Checked like AppendArray, before the index: either failure leaves the old element in place.
    CPdfArray* own = ArrayOfWrapper<CGlyphMetricsArrayImpl>(array);
    if (!own)
        TSL_INTERNAL_ERROR();
    PutChecked(*this, TPlace::Replace, index, own);
}

// -- differences --------------------------------------------------------------

CEncodingArrayImpl::CEncodingArrayImpl(CPdfArray* array, CTypifiedObjectsFactory* factory)
    : CTypifiedArray(array, factory)
{
}

void CEncodingArrayImpl::Put(TPlace place, std::int32_t index, const Tsl::CPtr<CPdfValue>& value)
{
    PutChecked(*this, place, index, value.Get());
}

void CEncodingArrayImpl::AppendName(const Tsl::CString& name)
{
    Put(TPlace::Append, 0, GetObjectManager().CreateName(name));
}

void CEncodingArrayImpl::AppendInt(std::int64_t value)
{
    Put(TPlace::Append, 0, GetObjectManager().CreateInteger(value));
}

void CEncodingArrayImpl::RemoveAt(std::int32_t index)
{
    RemoveElementAt(index);
}

Tsl::CString CEncodingArrayImpl::GetNameAt(std::int32_t index) const
{
    Tsl::CString name;
    // The outcome is not passed on, so a caller that must know whether the element is a name asks
    // for its kind first, as ReadDifferences does.
    CTypifiedObjectManager::ReadName(ElementAt(index), name);
    return name;
}

Tsl::CString CEncodingArrayImpl::GetNameAt(std::int32_t index)
{
    return std::as_const(*this).GetNameAt(index);
}

std::int64_t CEncodingArrayImpl::GetIntAt(std::int32_t index) const
{
    return ReadIntegerAt(index);
}

std::int64_t CEncodingArrayImpl::GetIntAt(std::int32_t index)
{
    return std::as_const(*this).GetIntAt(index);
}

std::int32_t CEncodingArrayImpl::GetCount() const
{
    return Count();
}

std::int32_t CEncodingArrayImpl::GetElementKindAt(std::int32_t index) const
{
    // These numbers differ from those of the glyph metrics array: an integer is 1 here and 0
    // there, so kinds of the two classes must not be mixed.
    return KindAt(index, Key_Type, EncodingKindNames);
}

Tsl::CString CEncodingArrayImpl::InsertNewNameAt(std::int32_t index)
{
    // The new element is a name with no characters, and the caller gets an equal string of its
    // own. Changing that string does not reach the array; SetNameAt does.
    Put(TPlace::Insert, index, GetObjectManager().CreateName(Tsl::CString()));
    return Tsl::CString();
}

std::int64_t CEncodingArrayImpl::InsertNewIntAt(std::int32_t index)
{
    Put(TPlace::Insert, index, GetObjectManager().CreateInteger(0));
    return 0;
}

void CEncodingArrayImpl::InsertNameAt(std::int32_t index, const Tsl::CString& name)
{
    Put(TPlace::Insert, index, GetObjectManager().CreateName(name));
}

void CEncodingArrayImpl::InsertIntAt(std::int32_t index, std::int64_t value)
{
    Put(TPlace::Insert, index, GetObjectManager().CreateInteger(value));
}

void CEncodingArrayImpl::SetNameAt(std::int32_t index, const Tsl::CString& name)
{
    // A new name object takes the place of the old element, whatever its kind, so a code can turn
    // into a name and shift how ReadDifferences numbers the names after it.
    Put(TPlace::Replace, index, GetObjectManager().CreateName(name));
}

void CEncodingArrayImpl::SetIntAt(std::int32_t index, std::int64_t value)
{
    Put(TPlace::Replace, index, GetObjectManager().CreateInteger(value));
}

} // namespace Quillon::AutoTypified
