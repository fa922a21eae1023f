// The Pattern family, whose colours paint with a pattern of the resources the
// space was named in, and the unsupported space that stands for Separation
// and DeviceN: neither has RGB values.
#pragma once

#include "Colour/ColorSpace.h"
#include "Typified.PatternDict.h"
#include "Typified.ResourceDict.h"

namespace HighlevelContent {

class QUILLON_API CColorPattern final : public IColorPattern {
public:
    // Made by name (archives): no space, no pattern.
    CColorPattern() = default;
    CColorPattern(IColorSpace* space, Quillon::AutoTypified::IPatternDict* pattern);
    // A tiling pattern without colours of its own painted in the colour of
    // the components (in the pattern space's underlying space).
    CColorPattern(IColorSpace* space, Quillon::AutoTypified::IPatternDict* pattern,
                  const Tsl::CArray<double>& components);

    IColorSpace* GetColorSpace() override { return m_space; }
    Tsl::CPtr<IColor> Clone() override;
    // Same space object, equal pattern dictionaries and the same components
    // within 0.001; a null colour is an internal error.
    bool IsEqual(IColor* other) override;
    // The components of an uncoloured tiling pattern's colour; a coloured
    // pattern has none. The pattern name is empty.
    CColorValue GetColorValue() override;
    Tsl::CPtr<Quillon::AutoTypified::IPatternDict> GetPattern() override;
    // The space the pattern is painted in, relative to the default space of
    // the page: the form's space to the page's when the colour paints inside
    // a form, else the identity. A pattern written into the page's content
    // needs its Matrix multiplied by it.
    const Quillon::CPdfMatrix& GetPatternSpace() const noexcept { return m_patternSpace; }
    void SetPatternSpace(const Quillon::CPdfMatrix& matrix) noexcept { m_patternSpace = matrix; }
    // The space handle, then the pattern dictionary as an object (null
    // allowed; an object of another class is the archive error), then the
    // number of components and the components, then the pattern space.
    void Serialize(Tsl::CArchive& archive) override;

private:
    ~CColorPattern() override;

    IColorSpace* m_space = nullptr;
    Tsl::CPtr<Quillon::AutoTypified::IPatternDict> m_pattern;
    Tsl::CArray<double> m_components;
    Quillon::CPdfMatrix m_patternSpace{{1, 0, 0, 1, 0, 0}};
};

class QUILLON_API CColorSpacePattern final : public IColorSpace, public CColorSpaceHandle {
public:
    // A null resource dictionary is an internal error. The value is the
    // resources' entry ([/Pattern base] or [/Pattern]) the space was named
    // by; null for the name Pattern itself.
    explicit CColorSpacePattern(Quillon::AutoTypified::IResourceDict* resources,
                                Quillon::AutoTypified::IColourSpace* value = nullptr);

    std::int32_t GetFamily() override { return ColorFamily_Pattern; }
    std::uint32_t ConvertToRGB(IColor*) override { return NoRgbValue; }
    // The pattern of the value's name in the resources, looked up now; null
    // when the resources have none of that name. A tiling pattern without
    // colours of its own (PaintType 2) keeps the value's components, the
    // colour it paints in; without components it gives null.
    Tsl::CPtr<IColor> CreateColor(const CColorValue& value) override;
    Tsl::CPtr<IColor> CreateDefaultColor() override { return nullptr; }
    Quillon::AutoTypified::IColourSpace* GetColourSpaceValue() override { return nullptr; }
    Quillon::AutoTypified::IResourceDict* GetResources() const { return m_resources.Get(); }
    // The entry that named the space with its underlying space, which the
    // components of an uncoloured tiling pattern are given in; null when the
    // space was named Pattern.
    Quillon::AutoTypified::IColourSpace* GetPatternValue() const { return m_value.Get(); }

private:
    ~CColorSpacePattern() override;

    Tsl::CPtr<Quillon::AutoTypified::IResourceDict> m_resources;
    Tsl::CPtr<Quillon::AutoTypified::IColourSpace> m_value;
};

class QUILLON_API CColorUnsupported final : public CVariableColor {
public:
    CColorUnsupported() = default;
    CColorUnsupported(IColorSpace* space, const Tsl::CArray<double>& components)
        : CVariableColor(space, components)
    {
    }
    Tsl::CPtr<IColor> Clone() override { return Tsl::CPtr<IColor>(new CColorUnsupported(m_space, m_components)); }
};

// Separation and DeviceN: the tint components are kept; the alternate space
// and tint transform are not evaluated.
class QUILLON_API CColorSpaceUnsupported final : public CColorSpace<IColorSpace> {
public:
    // A null value is an internal error.
    explicit CColorSpaceUnsupported(Quillon::AutoTypified::IColourSpace* value);

    std::uint32_t ConvertToRGB(IColor*) override { return NoRgbValue; }
    // Any number of components, none included.
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    // Full tint, 1.0, for every colorant: one for Separation, one per name of
    // a DeviceN (one when the names cannot be read).
    Tsl::CPtr<IColor> CreateDefaultColor() override;
};

} // namespace HighlevelContent
