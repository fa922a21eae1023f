// The CIE-based families converted by an outside converter set up with the
// space's parameters: CalGray, CalRGB and Lab.
//
// A space reads its parameters from its dictionary once, when it is made, and
// keeps its converter for its life. Parameters that describe no colour space
// fall back: a WhitePoint that is not three positive numbers is (1, 1, 1); a
// CalRGB Gamma that is not three numbers is (1, 1, 1) and a Matrix that is not
// nine numbers the identity; a value without its family's dictionary reads as
// an empty dictionary.
#pragma once

#include "Colour/ColorSpace.h"
#include "Image/ColorConverters.h"

namespace HighlevelContent {

class QUILLON_API CColorCalGray final : public CFixedColor<CColorCalGray, 1> {
public:
    CColorCalGray() = default;
    CColorCalGray(IColorSpace* space, const double* values) : CFixedColor(space, values) {}
};

class QUILLON_API CColorCalRGB final : public CFixedColor<CColorCalRGB, 3> {
public:
    CColorCalRGB() = default;
    CColorCalRGB(IColorSpace* space, const double* values) : CFixedColor(space, values) {}
};

class QUILLON_API CColorLab final : public CFixedColor<CColorLab, 3> {
public:
    CColorLab() = default;
    CColorLab(IColorSpace* space, const double* values) : CFixedColor(space, values) {}
};

// A null value is an internal error for the three spaces.
class QUILLON_API CColorSpaceCalGray final : public CColorSpace<IColorSpace> {
public:
    explicit CColorSpaceCalGray(Quillon::AutoTypified::IColourSpace* value);

    std::int32_t GetFamily() override { return ColorFamily_CalGray; }
    // 255 minus the converter's byte, in all three channels.
    std::uint32_t ConvertToRGB(IColor* color) override;
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    Tsl::CPtr<IColor> CreateDefaultColor() override;

    // The parameters the converter was set up with.
    const double* GetWhitePoint() const { return m_whitePoint; }
    double GetGamma() const { return m_gamma; }

private:
    Tsl::CPtr<Image::ICalGrayToGrayConverter> m_converter;
    double m_whitePoint[3] = {1.0, 1.0, 1.0};
    double m_gamma = 1.0;
};

class QUILLON_API CColorSpaceCalRGB final : public CColorSpace<IColorSpace> {
public:
    explicit CColorSpaceCalRGB(Quillon::AutoTypified::IColourSpace* value);

    std::int32_t GetFamily() override { return ColorFamily_CalRGB; }
    std::uint32_t ConvertToRGB(IColor* color) override;
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    Tsl::CPtr<IColor> CreateDefaultColor() override;

    const double* GetWhitePoint() const { return m_whitePoint; }
    const double* GetGammas() const { return m_gammas; }
    // XA, XB, XC, YA, YB, YC, ZA, ZB, ZC.
    const double* GetMatrix() const { return m_matrix; }

private:
    Tsl::CPtr<Image::ICalRGBToRGBConverter> m_converter;
    double m_whitePoint[3] = {1.0, 1.0, 1.0};
    double m_gammas[3] = {1.0, 1.0, 1.0};
    double m_matrix[9] = {1.0, 0.0, 0.0, 0.0, 1.0, 0.0, 0.0, 0.0, 1.0};
};

class QUILLON_API CColorSpaceLab final : public CColorSpace<IColorSpace> {
public:
    explicit CColorSpaceLab(Quillon::AutoTypified::IColourSpace* value);

    std::int32_t GetFamily() override { return ColorFamily_Lab; }
    std::uint32_t ConvertToRGB(IColor* color) override;
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    Tsl::CPtr<IColor> CreateDefaultColor() override;

    const double* GetWhitePoint() const { return m_whitePoint; }

private:
    Tsl::CPtr<Image::ILabToRGBConverter> m_converter;
    double m_whitePoint[3] = {1.0, 1.0, 1.0};
};

} // namespace HighlevelContent
