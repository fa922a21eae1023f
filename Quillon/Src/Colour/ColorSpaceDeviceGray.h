// The DeviceGray family: one gray component, converted to RGB by itself.
#pragma once

#include "Colour/ColorSpace.h"

namespace HighlevelContent {

class QUILLON_API CColorDeviceGray final : public CFixedColor<CColorDeviceGray, 1> {
public:
    // Made by name (archives): no space, gray 0.
    CColorDeviceGray() = default;
    CColorDeviceGray(IColorSpace* space, const double* values) : CFixedColor(space, values) {}
    double GetGray() const { return GetComponent(0); }
};

class QUILLON_API CColorSpaceDeviceGray final : public CColorSpace<IColorSpaceDeviceGray> {
public:
    CColorSpaceDeviceGray() = default;

    std::int32_t GetFamily() override { return ColorFamily_DeviceGray; }
    // Gray limited to 0..1, times 255, rounded, in all three channels; a null
    // colour or another class is an internal error.
    std::uint32_t ConvertToRGB(IColor* color) override;
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    // Gray 0 (black).
    Tsl::CPtr<IColor> CreateDefaultColor() override;
    Tsl::CPtr<IColor> CreateGrayColor(std::uint8_t level) override;
};

} // namespace HighlevelContent
