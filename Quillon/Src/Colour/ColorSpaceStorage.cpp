#include "Colour/ColorSpaceStorage.h"

#include "Colour/ColorSpaceCIE.h"
#include "Colour/ColorSpaceDeviceCMYK.h"
#include "Colour/ColorSpaceDeviceGray.h"
#include "Colour/ColorSpaceDeviceRGB.h"
#include "Colour/ColorSpaceICCBased.h"
#include "Colour/ColorSpaceIndexed.h"
#include "Colour/ColorSpacePattern.h"
#include "Quillon/TypifiedValues.h"
#include "Typified.CalGrayColourSpaceDict.h"
#include "Typified.CalRGBColourSpaceDict.h"
#include "Typified.ICCProfileStreamDict.h"
#include "Typified.LabColourSpaceDict.h"
#include "Typified.ResourceDict.h"

namespace HighlevelContent {

using Quillon::AutoTypified::IColourSpace;

CColorSpaceStorage::CColorSpaceStorage()
    : m_deviceRGB(new CColorSpaceDeviceRGB()), m_deviceGray(new CColorSpaceDeviceGray()),
      m_deviceCMYK(new CColorSpaceDeviceCMYK())
{
}

CColorSpaceStorage::~CColorSpaceStorage() = default;

IColorSpaceDeviceRGB* CColorSpaceStorage::GetDeviceRGB()
{
    return m_deviceRGB.Get();
}

IColorSpaceDeviceGray* CColorSpaceStorage::GetDeviceGray()
{
    return m_deviceGray.Get();
}

IColorSpace* CColorSpaceStorage::GetDeviceCMYK()
{
    return m_deviceCMYK.Get();
}

IColorSpace* CColorSpaceStorage::GetDeviceSpaceByCount(std::int32_t components)
{
    switch (components) {
    case 1:
        return GetDeviceGray();
    case 3:
        return GetDeviceRGB();
    case 4:
        return GetDeviceCMYK();
    default:
        return nullptr;
    }
}

IColorSpace* CColorSpaceStorage::GetColorSpace(IColourSpace* value)
{
    if (!value)
        return nullptr;
    if (IColorSpace* found = Find(*value))
        return found;
    return Make(*value);
}

IColorSpace* CColorSpaceStorage::Find(IColourSpace& value)
{
    switch (static_cast<std::int32_t>(value.GetFamily())) {
    case ColorFamily_DeviceGray:
        return GetDeviceGray();
    case ColorFamily_DeviceRGB:
        return GetDeviceRGB();
    case ColorFamily_DeviceCMYK:
        return GetDeviceCMYK();
    default:
        break;
    }
    for (std::size_t i = 0; i < m_made.GetSize(); ++i) {
        IColourSpace* made = m_made[i]->GetColourSpaceValue();
        if (made && value.IsEqual(made))
            return m_made[i].Get();
    }
    for (const TStandIn& standIn : m_standIns) {
        if (value.IsEqual(standIn.value.Get()))
            return standIn.space;
    }
    return nullptr;
}

IColorSpace* CColorSpaceStorage::Make(IColourSpace& value)
{
    Tsl::CPtr<IColorSpace> space;
    switch (static_cast<std::int32_t>(value.GetFamily())) {
    case ColorFamily_CalGray:
        if (value.GetCalGray())
            space = new CColorSpaceCalGray(&value);
        break;
    case ColorFamily_CalRGB:
        if (value.GetCalRGB())
            space = new CColorSpaceCalRGB(&value);
        break;
    case ColorFamily_Lab:
        if (value.GetLab())
            space = new CColorSpaceLab(&value);
        break;
    case ColorFamily_ICCBased: {
        if (!value.GetICCBased())
            break;
        Tsl::CPtr<CColorSpaceICCBased> icc(new CColorSpaceICCBased(&value));
        // A profile that did not open makes no space.
        if (!icc->HasProfile())
            break;
        if (icc->IsUsable()) {
            space = icc;
            break;
        }
        // The profile opened, but the stream's N does not fit it: the
        // device space of the number of components the content gives.
        IColorSpace* standIn = GetDeviceSpaceByCount(icc->GetFallbackComponentCount());
        if (standIn)
            m_standIns.push_back(TStandIn{Tsl::CPtr<IColourSpace>(&value), standIn});
        return standIn;
    }
    case ColorFamily_Indexed: {
        Tsl::CPtr<CColorSpaceIndexed> indexed(new CColorSpaceIndexed(&value, this));
        if (indexed->IsValid())
            space = indexed;
        break;
    }
    case ColorFamily_Separation:
    case ColorFamily_DeviceN:
        space = new CColorSpaceUnsupported(&value);
        break;
    default:
        break;
    }
    if (!space)
        return nullptr;
    m_made.Add(space);
    return space.Get();
}

IColorSpace* CColorSpaceStorage::GetPatternSpace(Quillon::AutoTypified::IResourceDict& resources,
                                                 Quillon::AutoTypified::IColourSpace* value)
{
    for (std::size_t i = 0; i < m_patterns.GetSize(); ++i) {
        if (!resources.IsEqual(m_patterns[i]->GetResources()))
            continue;
        IColourSpace* known = m_patterns[i]->GetPatternValue();
        if (!known && !value)
            return m_patterns[i].Get();
        if (known && value && known->IsEqual(value))
            return m_patterns[i].Get();
    }
    Tsl::CPtr<CColorSpacePattern> pattern(new CColorSpacePattern(&resources, value));
    m_patterns.Add(pattern);
    return pattern.Get();
}

IColorSpace* CColorSpaceStorage::GetColorSpaceByName(Quillon::AutoTypified::IResourceDict* resources,
                                                     const Tsl::CString& name)
{
    if (name == Tsl::CString("DeviceRGB"))
        return GetDeviceRGB();
    if (name == Tsl::CString("DeviceGray"))
        return GetDeviceGray();
    if (name == Tsl::CString("DeviceCMYK"))
        return GetDeviceCMYK();
    if (!resources)
        TSL_INTERNAL_ERROR();
    if (name == Tsl::CString("Pattern"))
        return GetPatternSpace(*resources);
    Tsl::CPtr<IColourSpace> entry = resources->GetColorSpaceEntry(name);
    if (!entry)
        return nullptr;
    if (static_cast<std::int32_t>(entry->GetFamily()) == ColorFamily_Pattern)
        return GetPatternSpace(*resources, entry.Get());
    return GetColorSpace(entry.Get());
}

} // namespace HighlevelContent
