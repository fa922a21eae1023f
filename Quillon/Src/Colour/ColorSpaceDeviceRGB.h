// The DeviceRGB family: red, green and blue, converted to RGB by themselves.
#pragma once

#include "Colour/ColorSpace.h"

namespace HighlevelContent {

class QUILLON_API CColorDeviceRGB final : public CFixedColor<CColorDeviceRGB, 3> {
public:
    // Made by name (archives): no space, black.
    CColorDeviceRGB() = default;
    CColorDeviceRGB(IColorSpace* space, const double* values) : CFixedColor(space, values) {}
    double GetRed() const { return GetComponent(0); }
    double GetGreen() const { return GetComponent(1); }
    double GetBlue() const { return GetComponent(2); }
};

class QUILLON_API CColorSpaceDeviceRGB final : public CColorSpace<IColorSpaceDeviceRGB> {
public:
    CColorSpaceDeviceRGB() = default;

    std::int32_t GetFamily() override { return ColorFamily_DeviceRGB; }
    // Each channel limited to 0..1, times 255, rounded; a null colour or
    // another class is an internal error.
    std::uint32_t ConvertToRGB(IColor* color) override;
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    // Black.
    Tsl::CPtr<IColor> CreateDefaultColor() override;
    Tsl::CPtr<IColor> CreateRgbColor(std::uint32_t rgb) override;
};

} // namespace HighlevelContent
