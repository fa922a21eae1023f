// The ICCBased family: a colour space described by an embedded ICC profile,
// [/ICCBased stream], whose colours convert to RGB through the ICC
// converters of the imaging library, set up with the profile that the
// colour-management helper opened.
//
// The space reads the stream's N and opens its profile once, when it is made;
// later changes to the stream do not reach it. A space is usable when its
// profile opened and N is 1, 3 or 4 and agrees with the profile; the storage
// keeps only usable spaces and gives a device space for the others.
#pragma once

#include "Colour/ColorSpace.h"
#include "Colour/LittleCMSHelper.h"
#include "Image/ColorConverters.h"
#include "Tsl/Registry.h"

namespace HighlevelContent {

inline constexpr char16_t ColorICCBasedClassName[] = u"HighlevelContent.CColorICCBased";

class QUILLON_API CColorICCBased final : public CVariableColor {
public:
    // Made by name: no space, no components.
    CColorICCBased() = default;
    CColorICCBased(IColorSpace* space, const Tsl::CArray<double>& components) : CVariableColor(space, components) {}

    Tsl::CPtr<IColor> Clone() override;

private:
    ~CColorICCBased() override = default;
};

class QUILLON_API CColorSpaceICCBased final : public CColorSpace<IColorSpace> {
public:
    // A value without a profile stream gives a space without N and profile.
    explicit CColorSpaceICCBased(Quillon::AutoTypified::IColourSpace* value);

    std::int32_t GetFamily() override { return ColorFamily_ICCBased; }
    // NoRgbValue without a profile, for a colour whose count is not N, and
    // for an N other than 1, 3 or 4; a null colour or one of another class
    // is an internal error.
    std::uint32_t ConvertToRGB(IColor* color) override;
    // A colour of exactly N components; null for any other count.
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    // N zeros; null when N is not 1, 3 or 4.
    Tsl::CPtr<IColor> CreateDefaultColor() override;

    // The stream's N (0 when absent or out of range), -1 without a stream.
    std::int32_t GetComponentCount() const noexcept { return m_n; }
    bool HasProfile() const noexcept { return m_profile.Get() != nullptr; }
    // The opened profile's own number of components; 0 without a profile.
    std::int32_t GetProfileComponentCount() const;
    // The profile opened, and N is 1, 3 or 4 and the profile's own count.
    bool IsUsable() const;
    // The number of components a device space must have to stand in for an
    // unusable space: N when it is 1, 3 or 4, else the profile's count when
    // that is; 0 when neither is.
    std::int32_t GetFallbackComponentCount() const;

private:
    ~CColorSpaceICCBased() override;

    Tsl::CPtr<CICCProfile> m_profile;
    std::int32_t m_n = -1;
    Tsl::CPtr<Image::IColorConverterFromOneComponentICCBasedColorSpace> m_oneComponent;
    Tsl::CPtr<Image::IColorConverterFromThreeComponentsICCBasedColorSpace> m_threeComponents;
    Tsl::CPtr<Image::IColorConverterFromFourComponentsICCBasedColorSpace> m_fourComponents;
};

void RegisterColorICCBasedClass(Tsl::CRegistrationType type);

} // namespace HighlevelContent
