// The Indexed family: an index into a lookup table whose entries are colours
// of a base space.
//
// The space reads its parameters once, when it is made. The table is read as
// if padded with zero bytes up to hival + 1 entries, so a short table never
// fails a conversion; a hival that is no number is taken from the table's
// length. The base space is asked of the storage only when its family has a
// known component count (never for an Indexed, Pattern, Separation or DeviceN
// base), and spaces made while an Indexed base is being made nest at most
// MaxNesting deep, so a base that refers back to its own space is refused.
#pragma once

#include "Colour/ColorSpace.h"

namespace HighlevelContent {

class QUILLON_API CColorIndexed final : public CFixedColor<CColorIndexed, 1> {
public:
    CColorIndexed() = default;
    CColorIndexed(IColorSpace* space, const double* values) : CFixedColor(space, values) {}
    double GetIndex() const { return GetComponent(0); }
};

class QUILLON_API CColorSpaceIndexed final : public CColorSpace<IColorSpace> {
public:
    static constexpr int MaxNesting = 8;

    // A null value or storage is an internal error; a value whose Indexed
    // parameters cannot be read makes a space that is not valid.
    CColorSpaceIndexed(Quillon::AutoTypified::IColourSpace* value, IColorSpaceStorage* storage);

    // Components per lookup entry for a base value of this family: 1, 3 or
    // 4 for the device and CIE families, N for an ICCBased base (0 when
    // absent), -1 for every other family and an ICCBased base without a
    // readable profile stream.
    static std::int32_t GetComponentCount(Quillon::AutoTypified::IColourSpace* base);

    // True when the base has a known, positive component count.
    bool IsValid() const { return m_componentCount > 0; }
    IColorSpace* GetBaseSpace() const { return m_base; }
    std::int32_t GetBaseComponentCount() const { return m_componentCount; }
    std::int32_t GetHighestIndex() const { return m_highestIndex; }
    const Tsl::CArray<unsigned char>& GetLookup() const { return m_lookup; }

    std::int32_t GetFamily() override { return ColorFamily_Indexed; }
    // The entry of the rounded index (limited to 0..hival) made a colour of
    // the base space; NoRgbValue when there is no base space or it makes no
    // colour of the entry. A null colour or another class is an internal
    // error.
    std::uint32_t ConvertToRGB(IColor* color) override;
    Tsl::CPtr<IColor> CreateColorFromComponents(const Tsl::CArray<double>& components) override;
    // Index 0.
    Tsl::CPtr<IColor> CreateDefaultColor() override;

private:
    IColorSpace* m_base = nullptr;
    std::int32_t m_componentCount = -1;
    std::int32_t m_highestIndex = 0;
    Tsl::CArray<unsigned char> m_lookup;
    // A Lab base: the lowest value and the span of each component that the
    // bytes 0 to 255 cover (its Range); bytes of other bases are b / 255.
    bool m_labBase = false;
    double m_lowest[3] = {0.0, 0.0, 0.0};
    double m_span[3] = {1.0, 1.0, 1.0};
};

} // namespace HighlevelContent
