#include "Colour/ColorSpaceDeviceCMYK.h"

#include "Tsl/Registry.h"

namespace HighlevelContent {

std::uint32_t CColorSpaceDeviceCMYK::ConvertToRGB(IColor* color)
{
    const CColorDeviceCMYK& cmyk = ColorOfClass<CColorDeviceCMYK>(color);
    if (!m_converter) {
        m_converter = Tsl::CreateObject<Image::IDeviceCMYKToRGBConverter>(Image::DeviceCMYKToRGBConverterName);
        m_converter->Initialize();
    }
    unsigned char out[3] = {};
    m_converter->Convert(out, cmyk.GetComponent(0), cmyk.GetComponent(1), cmyk.GetComponent(2), cmyk.GetComponent(3));
    return ConverterBytesToRGB(out);
}

Tsl::CPtr<IColor> CColorSpaceDeviceCMYK::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    return MakeFixedColor<CColorDeviceCMYK>(this, components);
}

Tsl::CPtr<IColor> CColorSpaceDeviceCMYK::CreateDefaultColor()
{
    return CreateColorFromComponents({0.0, 0.0, 0.0, 1.0});
}

} // namespace HighlevelContent
