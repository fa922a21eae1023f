// Colour spaces made from PDF values written as text, and a small storage that
// makes the spaces an Indexed base needs.
#pragma once

#include "Colour/ColorSpaceCIE.h"
#include "Colour/ColorSpaceDeviceCMYK.h"
#include "Colour/ColorSpaceDeviceGray.h"
#include "Colour/ColorSpaceDeviceRGB.h"
#include "Colour/ColorSpaceIndexed.h"
#include "Colour/ColorSpacePattern.h"
#include "FileReaderTestSupport.h"
#include "Typified/ColourSpaceImpl.h"
#include "TypifiedTestSupport.h"

#include <string>
#include <vector>

namespace ColourTest {

namespace HC = HighlevelContent;
namespace AT = Quillon::AutoTypified;

// Device spaces of its own; CalGray, CalRGB, Lab and Indexed values made
// anew on every request (no search), every other family none.
class CTestStorage final : public HC::IColorSpaceStorage {
public:
    CTestStorage()
        : m_rgb(new HC::CColorSpaceDeviceRGB()), m_gray(new HC::CColorSpaceDeviceGray()),
          m_cmyk(new HC::CColorSpaceDeviceCMYK())
    {
    }
    HC::IColorSpaceDeviceRGB* GetDeviceRGB() override { return m_rgb.Get(); }
    HC::IColorSpaceDeviceGray* GetDeviceGray() override { return m_gray.Get(); }
    HC::IColorSpace* GetDeviceCMYK() override { return m_cmyk.Get(); }
    HC::IColorSpace* GetColorSpace(AT::IColourSpace* value) override
    {
        if (!value)
            return nullptr;
        ++requests;
        Tsl::CPtr<HC::IColorSpace> made;
        switch (static_cast<std::int32_t>(value->GetFamily())) {
        case HC::ColorFamily_DeviceGray:
            return m_gray.Get();
        case HC::ColorFamily_DeviceRGB:
            return m_rgb.Get();
        case HC::ColorFamily_DeviceCMYK:
            return m_cmyk.Get();
        case HC::ColorFamily_CalGray:
            made = new HC::CColorSpaceCalGray(value);
            break;
        case HC::ColorFamily_CalRGB:
            made = new HC::CColorSpaceCalRGB(value);
            break;
        case HC::ColorFamily_Lab:
            made = new HC::CColorSpaceLab(value);
            break;
        case HC::ColorFamily_Indexed:
            made = new HC::CColorSpaceIndexed(value, this);
            break;
        default:
            return nullptr;
        }
        m_made.push_back(made);
        return made.Get();
    }
    HC::IColorSpace* GetColorSpaceByName(AT::IResourceDict*, const Tsl::CString&) override { return nullptr; }

    int requests = 0;

private:
    Tsl::CPtr<HC::CColorSpaceDeviceRGB> m_rgb;
    Tsl::CPtr<HC::CColorSpaceDeviceGray> m_gray;
    Tsl::CPtr<HC::CColorSpaceDeviceCMYK> m_cmyk;
    std::vector<Tsl::CPtr<HC::IColorSpace>> m_made;
};

// A document whose colour-space values are written as PDF text.
class CColourDocument : public TypifiedTest::CTypifiedDocument {
public:
    CColourDocument()
        : holder(Wrap<TypifiedTest::CPlainDict>(values.Dictionary().Get())), storage(Tsl::MakeObject<CTestStorage>())
    {
    }

    Tsl::CPtr<Quillon::CPdfValue> Parse(const std::string& text) { return QuillonTest::ParseValue(document.Get(), text); }
    // The colour space of the value, read as it stands in a dictionary.
    Tsl::CPtr<AT::IColourSpace> Value(const std::string& text)
    {
        holder->GetDictionary()->SetAt(Tsl::CString("CS"), Parse(text).Get());
        Tsl::CPtr<AT::IColourSpace> space;
        EXPECT_TRUE(holder->GetColourSpace(Tsl::CString("CS"), space)) << text;
        return space;
    }

    Tsl::CPtr<TypifiedTest::CPlainDict> holder;
    Tsl::CPtr<CTestStorage> storage;
};

inline Tsl::CArray<double> Components(std::initializer_list<double> values)
{
    return Tsl::CArray<double>(values);
}

inline std::vector<double> Std(const Tsl::CArray<double>& values)
{
    return std::vector<double>(values.begin(), values.end());
}

// The RGB value of a colour of the given components in a space.
inline std::uint32_t Convert(HC::IColorSpace& space, std::initializer_list<double> values)
{
    Tsl::CPtr<HC::IColor> color = space.CreateColorFromComponents(Components(values));
    EXPECT_TRUE(color);
    return color ? space.ConvertToRGB(color.Get()) : HC::NoRgbValue;
}

} // namespace ColourTest
