#include "Colour/ColorSpace.h"

#include "Tsl/HandleTable.h"

#include <cmath>
#include <limits>

namespace HighlevelContent {

IColor::~IColor() = default;
IColorPattern::~IColorPattern() = default;
IColorSpace::~IColorSpace() = default;
IColorSpaceDeviceGray::~IColorSpaceDeviceGray() = default;
IColorSpaceDeviceRGB::~IColorSpaceDeviceRGB() = default;
IColorSpaceStorage::~IColorSpaceStorage() = default;

Tsl::CPtr<IColor> IColorSpace::CreateColorFromComponents(const Tsl::CArray<double>&)
{
    return nullptr;
}

std::int32_t RoundHalfAway(double value)
{
    if (std::isnan(value))
        return 0;
    constexpr double Lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double Highest = std::numeric_limits<std::int32_t>::max();
    const double rounded = std::trunc(value > 0 ? value + 0.5 : value - 0.5);
    if (rounded <= Lowest)
        return std::numeric_limits<std::int32_t>::min();
    if (rounded >= Highest)
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

std::uint8_t UnitToByte(double value)
{
    if (!(value > 0.0))
        return 0;
    if (value >= 1.0)
        return 255;
    return static_cast<std::uint8_t>(RoundHalfAway(value * 255.0));
}

std::uint64_t CColorSpaceHandle::GetHandle(IColorSpace& self)
{
    if (m_handle == 0)
        m_handle = Tsl::RegisterHandle(&self);
    return m_handle;
}

CColorSpaceHandle::~CColorSpaceHandle()
{
    if (m_handle != 0)
        Tsl::ReleaseHandle(m_handle);
}

void WriteColorSpaceHandle(Tsl::CArchive& archive, IColorSpace* space)
{
    if (!space) {
        archive.WriteHandle(0);
        return;
    }
    auto* holder = dynamic_cast<CColorSpaceHandle*>(space);
    if (!holder)
        TSL_INTERNAL_ERROR();
    archive.WriteHandle(holder->GetHandle(*space));
}

IColorSpace* ReadColorSpaceHandle(Tsl::CArchive& archive)
{
    Tsl::IObject* object = archive.ReadHandle();
    if (!object)
        return nullptr;
    auto* space = dynamic_cast<IColorSpace*>(object);
    if (!space)
        archive.GenerateArchiveError();
    return space;
}

CColor::~CColor() = default;

bool CColor::IsEqual(IColor* other)
{
    if (!other)
        TSL_INTERNAL_ERROR();
    if (other->GetColorSpace() != m_space || !m_space)
        return false;
    return m_space->ConvertToRGB(this) == m_space->ConvertToRGB(other);
}

CColorValue CColor::GetColorValue()
{
    CColorValue value;
    GetComponents(value.Components);
    return value;
}

void CColor::Serialize(Tsl::CArchive& archive)
{
    if (archive.IsStoring())
        WriteColorSpaceHandle(archive, m_space);
    else
        m_space = ReadColorSpaceHandle(archive);
    SerializeFields(archive);
}

CVariableColor::~CVariableColor() = default;

void CVariableColor::SerializeFields(Tsl::CArchive& archive)
{
    if (archive.IsStoring()) {
        archive << static_cast<std::int32_t>(m_components.GetSize());
        for (double value : m_components)
            archive << value;
        return;
    }
    std::int32_t count = 0;
    archive >> count;
    if (count < 0)
        archive.GenerateArchiveError();
    archive.CheckRemaining(static_cast<std::uint64_t>(count) * sizeof(double));
    Tsl::CArray<double> components;
    components.SetSize(static_cast<std::size_t>(count));
    for (double& value : components)
        archive >> value;
    m_components = std::move(components);
}

template <class I>
std::int32_t CColorSpace<I>::GetFamily()
{
    return m_value ? static_cast<std::int32_t>(m_value->GetFamily()) : -1;
}

template <class I>
Tsl::CPtr<IColor> CColorSpace<I>::CreateColor(const CColorValue& value)
{
    const Tsl::CArray<double> components(value.Components);
    return this->CreateColorFromComponents(components);
}

template <class I>
CColorSpace<I>::~CColorSpace() = default;

template class CColorSpace<IColorSpace>;
template class CColorSpace<IColorSpaceDeviceGray>;
template class CColorSpace<IColorSpaceDeviceRGB>;

} // namespace HighlevelContent
