#include "Colour/ColorSpaceDeviceGray.h"

namespace HighlevelContent {

std::uint32_t CColorSpaceDeviceGray::ConvertToRGB(IColor* color)
{
    return GrayToRGB(UnitToByte(ColorOfClass<CColorDeviceGray>(color).GetGray()));
}

Tsl::CPtr<IColor> CColorSpaceDeviceGray::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    return MakeFixedColor<CColorDeviceGray>(this, components);
}

Tsl::CPtr<IColor> CColorSpaceDeviceGray::CreateDefaultColor()
{
    return CreateColorFromComponents({0.0});
}

Tsl::CPtr<IColor> CColorSpaceDeviceGray::CreateGrayColor(std::uint8_t level)
{
    return CreateColorFromComponents({level / 255.0});
}

} // namespace HighlevelContent
