/*
 * Views a dash pattern array such as [[3 2] 0], the dash lengths followed by the phase, and edits
 * it in place. The constructor insists on that shape, yet the accessors look the elements up
 * afresh on each call through GetElement and GetDashArray, since the array may change after
 * construction.
 */
#include "Typified/DashPatternImpl.h"

#include "Typified/TypifiedObjectManager.h"
#include "Typified/TypifiedObjectsFactory.h"

namespace Quillon::AutoTypified {

namespace {

constexpr std::int32_t DashPatternLength = 2;
constexpr std::int32_t DashArrayIndex = 0;
constexpr std::int32_t PhaseIndex = 1;

bool IsNumber(const CPdfValue& value) noexcept
{
    return value.GetType() == PdfValueInt || value.GetType() == PdfValueFloat;
}

} // namespace

CDashPatternImpl::CDashPatternImpl(CPdfArray* array, CTypifiedObjectsFactory* factory)
    : m_array(array), m_factory(factory)
{
    if (!m_array || !m_factory || !HasDashPatternShape(*m_array, m_factory->GetDocument()))
        TSL_INTERNAL_ERROR();
}

CDashPatternImpl::~CDashPatternImpl() = default;

// Both elements are resolved first, so a dash array or phase given by reference passes as a direct
// one would.
bool CDashPatternImpl::HasDashPatternShape(CPdfArray& array, CDocument* document)
{
    if (array.GetSize() != DashPatternLength)
        return false;
    Tsl::CPtr<CPdfValue> dashes;
    Tsl::CPtr<CPdfValue> phase;
    array.GetAt(DashArrayIndex)->Resolve(dashes, document);
    array.GetAt(PhaseIndex)->Resolve(phase, document);
    return dashes && dashes->GetType() == PdfValueArray && phase && IsNumber(*phase);
}

// Gives null past the end of the array. Callers pass only the two fixed positions, so a negative
// index is not tested for.
Tsl::CPtr<CPdfValue> CDashPatternImpl::GetElement(std::int32_t index) const
{
    Tsl::CPtr<CPdfValue> value;
    if (index < m_array->GetSize())
        m_array->GetAt(index)->Resolve(value, m_factory->GetDocument());
    return value;
}

Tsl::CPtr<CPdfValue> CDashPatternImpl::GetDashArray() const
{
    Tsl::CPtr<CPdfValue> dashes = GetElement(DashArrayIndex);
    if (!dashes || dashes->GetType() != PdfValueArray)
        return nullptr;
    return dashes;
}

double CDashPatternImpl::GetPhase()
{
    double phase = 0.0;
    if (Tsl::CPtr<CPdfValue> value = GetElement(PhaseIndex))
        CTypifiedObjectManager::ReadNumberValue(*value, phase);
    return phase;
}

// The phase is the last of two elements, so removing it and appending puts the new one back at
// index 1: [[3 2] 0] set to 1.5 passes through [[3 2]] to [[3 2] 1.5]. A phase given by reference
// is replaced by a direct number, leaving the object it referred to alone.
void CDashPatternImpl::SetPhase(double phase)
{
    const CTypifiedObjectManager cell(m_factory);
    Tsl::CPtr<CPdfValue> value = cell.CreateNumber(phase);
    m_array->RemoveAt(PhaseIndex);
    m_array->Add(value.Get());
}

std::int32_t CDashPatternImpl::GetDashCount()
{
    Tsl::CPtr<CPdfValue> dashes = GetDashArray();
    return dashes ? dashes->AsArray()->GetSize() : 0;
}

double CDashPatternImpl::GetDash(std::int32_t index)
{
    Tsl::CPtr<CPdfValue> dashes = GetDashArray();
    // Valid positions run from 0 to the count less one.
    if (!dashes || index < 0 || index >= dashes->AsArray()->GetSize())
        TSL_INTERNAL_ERROR();
    // A length a file gives as something else than a number counts as none;
    // one given by reference is read as a direct one.
    double length = 0.0;
    Tsl::CPtr<CPdfValue> value;
    dashes->AsArray()->GetAt(index)->Resolve(value, m_factory->GetDocument());
    if (value)
        CTypifiedObjectManager::ReadNumberValue(*value, length);
    return length;
}

void CDashPatternImpl::InsertDash(std::int32_t index, double length)
{
    Tsl::CPtr<CPdfValue> dashes = GetDashArray();
    // An index equal to the count is allowed and appends. Inserting 5 at 1 turns [3 2] into [3 5
    // 2].
    if (!dashes || index < 0 || index > dashes->AsArray()->GetSize())
        TSL_INTERNAL_ERROR();
    const CTypifiedObjectManager cell(m_factory);
    dashes->AsArray()->InsertAt(index, cell.CreateNumber(length).Get());
}

CDocument* CDashPatternImpl::GetDocument()
{
    return m_factory->GetDocument();
}

} // namespace Quillon::AutoTypified
