#include "Colour/ColorSpaceCIE.h"

#include "Typified.CalGrayColourSpaceDict.h"
#include "Typified.CalRGBColourSpaceDict.h"
#include "Typified.LabColourSpaceDict.h"
#include "Tsl/Registry.h"

#include <cmath>

namespace HighlevelContent {

namespace {

constexpr int WhitePointCount = 3;

// The white point of a dictionary when it is three positive numbers; the
// output keeps its fallback otherwise.
template <class Dict>
void ReadWhitePoint(Dict* dict, double (&whitePoint)[WhitePointCount])
{
    if (!dict || dict->GetWhitePointCount() != WhitePointCount)
        return;
    double read[WhitePointCount];
    for (int i = 0; i < WhitePointCount; ++i) {
        read[i] = dict->GetWhitePointAt(i);
        if (!std::isfinite(read[i]) || read[i] <= 0.0)
            return;
    }
    for (int i = 0; i < WhitePointCount; ++i)
        whitePoint[i] = read[i];
}

Quillon::AutoTypified::IColourSpace& CheckedValue(Quillon::AutoTypified::IColourSpace* value)
{
    if (!value)
        TSL_INTERNAL_ERROR();
    return *value;
}

// A colour of class C through a converter that writes three bytes.
template <class C, class Converter>
std::uint32_t ConvertThree(Converter& converter, IColor* color)
{
    const C& typed = ColorOfClass<C>(color);
    unsigned char out[3] = {};
    converter.Convert(out, typed.GetComponent(0), typed.GetComponent(1), typed.GetComponent(2));
    return ConverterBytesToRGB(out);
}

} // namespace

CColorSpaceCalGray::CColorSpaceCalGray(Quillon::AutoTypified::IColourSpace* value) : CColorSpace(value)
{
    const Tsl::CPtr<Quillon::AutoTypified::ICalGrayColourSpaceDict> dict = CheckedValue(value).GetCalGray();
    ReadWhitePoint(dict.Get(), m_whitePoint);
    m_converter = Tsl::CreateObject<Image::ICalGrayToGrayConverter>(Image::CalGrayToGrayConverterName);
    if (dict)
        m_gamma = dict->GetGamma();
    m_converter->Initialize(m_whitePoint, m_gamma);
}

std::uint32_t CColorSpaceCalGray::ConvertToRGB(IColor* color)
{
    const CColorCalGray& gray = ColorOfClass<CColorCalGray>(color);
    unsigned char out[1] = {};
    m_converter->Convert(out, gray.GetComponent(0));
    return GrayToRGB(static_cast<std::uint8_t>(255 - out[0]));
}

Tsl::CPtr<IColor> CColorSpaceCalGray::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    return MakeFixedColor<CColorCalGray>(this, components);
}

Tsl::CPtr<IColor> CColorSpaceCalGray::CreateDefaultColor()
{
    return CreateColorFromComponents({0.0});
}

CColorSpaceCalRGB::CColorSpaceCalRGB(Quillon::AutoTypified::IColourSpace* value) : CColorSpace(value)
{
    const Tsl::CPtr<Quillon::AutoTypified::ICalRGBColourSpaceDict> dict = CheckedValue(value).GetCalRGB();
    m_converter = Tsl::CreateObject<Image::ICalRGBToRGBConverter>(Image::CalRGBToRGBConverterName);
    if (dict) {
        Quillon::CPdfMatrix3x3 matrix;
        if (dict->GetMatrix(matrix)) {
            for (int i = 0; i < Quillon::CPdfMatrix3x3::ElementCount; ++i)
                m_matrix[i] = matrix.Elements[i];
        }
        if (dict->GetGammaCount() == 3) {
            for (int i = 0; i < 3; ++i)
                m_gammas[i] = dict->GetGammaAt(i);
        }
    }
    ReadWhitePoint(dict.Get(), m_whitePoint);
    m_converter->Initialize(m_gammas[0], m_gammas[1], m_gammas[2], m_matrix, m_whitePoint);
}

std::uint32_t CColorSpaceCalRGB::ConvertToRGB(IColor* color)
{
    return ConvertThree<CColorCalRGB>(*m_converter, color);
}

Tsl::CPtr<IColor> CColorSpaceCalRGB::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    return MakeFixedColor<CColorCalRGB>(this, components);
}

Tsl::CPtr<IColor> CColorSpaceCalRGB::CreateDefaultColor()
{
    return CreateColorFromComponents({0.0, 0.0, 0.0});
}

CColorSpaceLab::CColorSpaceLab(Quillon::AutoTypified::IColourSpace* value) : CColorSpace(value)
{
    const Tsl::CPtr<Quillon::AutoTypified::ILabColourSpaceDict> dict = CheckedValue(value).GetLab();
    ReadWhitePoint(dict.Get(), m_whitePoint);
    m_converter = Tsl::CreateObject<Image::ILabToRGBConverter>(Image::LabToRGBConverterName);
    m_converter->Initialize(m_whitePoint);
}

std::uint32_t CColorSpaceLab::ConvertToRGB(IColor* color)
{
    return ConvertThree<CColorLab>(*m_converter, color);
}

Tsl::CPtr<IColor> CColorSpaceLab::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    return MakeFixedColor<CColorLab>(this, components);
}

Tsl::CPtr<IColor> CColorSpaceLab::CreateDefaultColor()
{
    return CreateColorFromComponents({0.0, 0.0, 0.0});
}

} // namespace HighlevelContent
