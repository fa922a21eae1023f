#include "Colour/ColorSpaceDeviceRGB.h"

namespace HighlevelContent {

std::uint32_t CColorSpaceDeviceRGB::ConvertToRGB(IColor* color)
{
    const CColorDeviceRGB& rgb = ColorOfClass<CColorDeviceRGB>(color);
    return UnitToByte(rgb.GetRed()) | static_cast<std::uint32_t>(UnitToByte(rgb.GetGreen())) << 8 |
           static_cast<std::uint32_t>(UnitToByte(rgb.GetBlue())) << 16;
}

Tsl::CPtr<IColor> CColorSpaceDeviceRGB::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    return MakeFixedColor<CColorDeviceRGB>(this, components);
}

Tsl::CPtr<IColor> CColorSpaceDeviceRGB::CreateDefaultColor()
{
    return CreateColorFromComponents({0.0, 0.0, 0.0});
}

Tsl::CPtr<IColor> CColorSpaceDeviceRGB::CreateRgbColor(std::uint32_t rgb)
{
    return CreateColorFromComponents({(rgb & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, ((rgb >> 16) & 0xFF) / 255.0});
}

} // namespace HighlevelContent
