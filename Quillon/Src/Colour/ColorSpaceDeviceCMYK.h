// The DeviceCMYK family: cyan, magenta, yellow and black, converted to RGB by
// the imaging library's converter, made on the first conversion.
#pragma once

#include "Colour/ColorSpace.h"
#include "Image/ColorConverters.h"

namespace HighlevelContent {

class QUILLON_API CColorDeviceCMYK final : public CFixedColor<CColorDeviceCMYK, 4> {
public:
    // Made by name (archives): no space, all components 0.
    CColorDeviceCMYK() = default;
    CColorDeviceCMYK(IColorSpace* space, const double* values) : CFixedColor(space, values) {}
};

class QUILLON_API CColorSpaceDeviceCMYK final : public CColorSpace<IColorSpace> {
public:
    CColorSpaceDeviceCMYK() = default;

    std::int32_t GetFamily() override { return ColorFamily_DeviceCMYK; }
    // A null colour or another class is an internal error.
    std::uint32_t ConvertToRGB(IColor* color) override;
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    // 0, 0, 0, 1: black, the initial colour of the family.
    Tsl::CPtr<IColor> CreateDefaultColor() override;

private:
    Tsl::CPtr<Image::IDeviceCMYKToRGBConverter> m_converter;
};

} // namespace HighlevelContent
