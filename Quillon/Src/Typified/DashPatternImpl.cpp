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
    if (!m_array || !m_factory || !HasDashPatternShape(*m_array))
        TSL_INTERNAL_ERROR();
}

CDashPatternImpl::~CDashPatternImpl() = default;

bool CDashPatternImpl::HasDashPatternShape(const CPdfArray& array) noexcept
{
    return array.GetSize() == DashPatternLength && array.GetAt(DashArrayIndex)->GetType() == PdfValueArray &&
           IsNumber(*array.GetAt(PhaseIndex));
}

CPdfArray& CDashPatternImpl::GetDashArray() const
{
    return *m_array->GetAt(DashArrayIndex)->AsArray();
}

double CDashPatternImpl::GetPhase()
{
    double phase = 0.0;
    CTypifiedObjectManager::ReadNumberValue(*m_array->GetAt(PhaseIndex), phase);
    return phase;
}

void CDashPatternImpl::SetPhase(double phase)
{
    const CTypifiedObjectManager cell(m_factory);
    Tsl::CPtr<CPdfValue> value = cell.CreateNumber(phase);
    m_array->RemoveAt(PhaseIndex);
    m_array->Add(value.Get());
}

std::int32_t CDashPatternImpl::GetDashCount()
{
    return GetDashArray().GetSize();
}

double CDashPatternImpl::GetDash(std::int32_t index)
{
    const CPdfArray& dashes = GetDashArray();
    if (index < 0 || index >= dashes.GetSize())
        TSL_INTERNAL_ERROR();
    // A length a file gives as something else than a number counts as none;
    // one given by reference is read as a direct one.
    double length = 0.0;
    Tsl::CPtr<CPdfValue> value;
    dashes.GetAt(index)->Resolve(value, m_factory ? m_factory->GetDocument() : nullptr);
    if (value)
        CTypifiedObjectManager::ReadNumberValue(*value, length);
    return length;
}

void CDashPatternImpl::InsertDash(std::int32_t index, double length)
{
    CPdfArray& dashes = GetDashArray();
    if (index < 0 || index > dashes.GetSize())
        TSL_INTERNAL_ERROR();
    const CTypifiedObjectManager cell(m_factory);
    dashes.InsertAt(index, cell.CreateNumber(length).Get());
}

CDocument* CDashPatternImpl::GetDocument()
{
    return m_factory->GetDocument();
}

} // namespace Quillon::AutoTypified
