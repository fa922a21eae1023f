#include "Colour/ColorSpaceICCBased.h"

#include "Typified.ICCProfileStreamDict.h"

#include <limits>

namespace HighlevelContent {

namespace {

bool IsDeviceCount(std::int64_t count)
{
    return count == 1 || count == 3 || count == 4;
}

// Made and set up with the profile on first use, then kept.
template <class I>
I& Converter(Tsl::CPtr<I>& converter, const char16_t* name, CICCProfile& profile)
{
    if (!converter) {
        Tsl::CPtr<I> made = Tsl::CreateObject<I>(name);
        made->Initialize(profile.GetHandle());
        converter = made;
    }
    return *converter;
}

} // namespace

Tsl::CPtr<IColor> CColorICCBased::Clone()
{
    return Tsl::CPtr<IColor>(new CColorICCBased(m_space, m_components));
}

CColorSpaceICCBased::CColorSpaceICCBased(Quillon::AutoTypified::IColourSpace* value) : CColorSpace<IColorSpace>(value)
{
    Tsl::CPtr<Quillon::AutoTypified::IICCProfileStreamDict> stream = value ? value->GetICCBased() : nullptr;
    if (!stream)
        return;
    const std::int64_t n = stream->GetN();
    m_n = n > 0 && n <= std::numeric_limits<std::int32_t>::max() ? static_cast<std::int32_t>(n) : 0;
    m_profile = CLittleCMSLibraryHelper::GetInstance()->OpenProfile(stream.Get());
}

CColorSpaceICCBased::~CColorSpaceICCBased() = default;

std::int32_t CColorSpaceICCBased::GetProfileComponentCount() const
{
    return m_profile ? m_profile->GetComponentCount() : 0;
}

bool CColorSpaceICCBased::IsUsable() const
{
    return m_profile && IsDeviceCount(m_n) && m_n == GetProfileComponentCount();
}

std::int32_t CColorSpaceICCBased::GetFallbackComponentCount() const
{
    if (IsDeviceCount(m_n))
        return m_n;
    const std::int32_t profileCount = GetProfileComponentCount();
    return IsDeviceCount(profileCount) ? profileCount : 0;
}

Tsl::CPtr<IColor> CColorSpaceICCBased::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    if (!IsDeviceCount(m_n) || components.GetSize() != static_cast<std::size_t>(m_n))
        return nullptr;
    return Tsl::CPtr<IColor>(new CColorICCBased(this, components));
}

Tsl::CPtr<IColor> CColorSpaceICCBased::CreateDefaultColor()
{
    if (!IsDeviceCount(m_n))
        return nullptr;
    Tsl::CArray<double> zeros;
    for (std::int32_t i = 0; i < m_n; ++i)
        zeros.Add(0.0);
    return CreateColorFromComponents(zeros);
}

std::uint32_t CColorSpaceICCBased::ConvertToRGB(IColor* color)
{
    if (!color)
        TSL_INTERNAL_ERROR();
    if (!m_profile)
        return NoRgbValue;
    const Tsl::CArray<double>& c = ColorOfClass<CColorICCBased>(color).GetComponentArray();
    if (!IsDeviceCount(m_n) || c.GetSize() != static_cast<std::size_t>(m_n))
        return NoRgbValue;
    unsigned char out[3] = {};
    switch (m_n) {
    case 1: {
        Converter(m_oneComponent, Image::OneComponentICCConverterName, *m_profile).Convert(out, c[0]);
        return GrayToRGB(static_cast<std::uint8_t>(255 - out[0]));
    }
    case 3:
        Converter(m_threeComponents, Image::ThreeComponentsICCConverterName, *m_profile).Convert(out, c[0], c[1], c[2]);
        return ConverterBytesToRGB(out);
    default:
        Converter(m_fourComponents, Image::FourComponentsICCConverterName, *m_profile)
            .Convert(out, c[0], c[1], c[2], c[3]);
        return ConverterBytesToRGB(out);
    }
}

void RegisterColorICCBasedClass(Tsl::CRegistrationType type)
{
    Tsl::RegisterClass<CColorICCBased>(ColorICCBasedClassName, type);
}

} // namespace HighlevelContent
