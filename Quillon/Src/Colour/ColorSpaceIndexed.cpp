/*
 * Turns an index into a colour of the base space by slicing a byte table into entries. The
 * constructor does all the reading of PDF values: it takes the table, asks the storage for the
 * base space, fixes the highest index and sets up the scaling for a Lab base. ConvertToRGB
 * afterwards works from those members alone and leaves the final conversion to the base space.
 * When the constructor returns early, the component count stays -1 and conversions give
 * NoRgbValue.
 */
#include "Colour/ColorSpaceIndexed.h"

#include "Typified.ICCProfileStreamDict.h"
#include "Typified.LabColourSpaceDict.h"
#include "Typified/ColourSpaceImpl.h"
#include "Typified/TypifiedObjectManager.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace HighlevelContent {

namespace {

// Components of an ICCBased profile beyond this are no colour space.
constexpr std::int64_t MaxIccComponents = 32;
constexpr std::int32_t HighestIndexElement = 2;

// Counts the Indexed constructors of this thread that are waiting for their base space; spaces
// being made on other threads do not add to it.
thread_local int t_nesting = 0;

class CNestingGuard {
public:
    CNestingGuard() { ++t_nesting; }
    ~CNestingGuard() { --t_nesting; }
    CNestingGuard(const CNestingGuard&) = delete;
    CNestingGuard& operator=(const CNestingGuard&) = delete;
};

// Whether element 2 of the Indexed array, resolved, is a number.
bool HighestIndexIsNumber(Quillon::AutoTypified::IColourSpace& value)
{
    // A value of another implementation cannot be looked into, so the number that GetIndexed gave
    // is accepted for it.
    auto* impl = dynamic_cast<Quillon::AutoTypified::CColourSpaceImpl*>(&value);
    if (!impl)
        return true;
    Quillon::CPdfValue* held = impl->GetHeldValue();
    if (held->GetType() != Quillon::PdfValueArray || held->AsArray()->GetSize() <= HighestIndexElement)
        return false;
    Quillon::CPdfArray* array = held->AsArray();
    // The element may be a reference to another object, so its type is tested only after it is
    // resolved.
    Tsl::CPtr<Quillon::CPdfValue> resolved;
    array->GetAt(HighestIndexElement)->Resolve(resolved, impl->GetDocument());
    double number = 0.0;
    return resolved && Quillon::AutoTypified::CTypifiedObjectManager::ReadNumberValue(*resolved, number) &&
           std::isfinite(number);
}

} // namespace

std::int32_t CColorSpaceIndexed::GetComponentCount(Quillon::AutoTypified::IColourSpace* base)
{
    if (!base)
        return -1;
    switch (static_cast<std::int32_t>(base->GetFamily())) {
    case ColorFamily_DeviceGray:
    case ColorFamily_CalGray:
        return 1;
    case ColorFamily_DeviceRGB:
    case ColorFamily_CalRGB:
    case ColorFamily_Lab:
        return 3;
    case ColorFamily_DeviceCMYK:
        return 4;
    case ColorFamily_ICCBased: {
        const Tsl::CPtr<Quillon::AutoTypified::IICCProfileStreamDict> profile = base->GetICCBased();
        if (!profile)
            return -1;
        // An N of 0 passes here and is refused by the constructor, which needs a positive count.
        const std::int64_t n = profile->GetN();
        if (n < 0 || n > MaxIccComponents)
            return -1;
        return static_cast<std::int32_t>(n);
    }
    default:
        return -1;
    }
}

CColorSpaceIndexed::CColorSpaceIndexed(Quillon::AutoTypified::IColourSpace* value, IColorSpaceStorage* storage)
    : CColorSpace(value)
{
    if (!value || !storage)
        TSL_INTERNAL_ERROR();
    Tsl::CPtr<Quillon::AutoTypified::IColourSpace> baseValue;
    std::int32_t highestIndex = 0;
    if (!value->GetIndexed(baseValue, highestIndex, m_lookup) || !baseValue)
        return;
    // Returning before m_componentCount is set is what keeps the space invalid, even though the
    // table has already been read.
    const std::int32_t count = GetComponentCount(baseValue.Get());
    if (count <= 0 || t_nesting >= MaxNesting)
        return;
    {
        // The guard covers just this call, in which further spaces may be made. The result is a
        // plain pointer and may be null; the space then still counts as valid, but converts to
        // NoRgbValue.
        const CNestingGuard guard;
        m_base = storage->GetColorSpace(baseValue.Get());
    }
    m_componentCount = count;
    // Without a number the table decides: 10 bytes at 3 components hold 3 whole entries, so the
    // highest index is 2. Raising the entry count to at least 1 before subtracting keeps an empty
    // table from wrapping below zero.
    if (HighestIndexIsNumber(*value))
        m_highestIndex = highestIndex;
    else
        m_highestIndex = static_cast<std::int32_t>(std::min<std::size_t>(
            std::max<std::size_t>(m_lookup.GetSize() / static_cast<std::size_t>(count), 1) - 1,
            std::numeric_limits<std::int32_t>::max()));
    if (static_cast<std::int32_t>(baseValue->GetFamily()) == ColorFamily_Lab) {
        m_labBase = true;
        double range[4] = {-100.0, 100.0, -100.0, 100.0};
        const Tsl::CPtr<Quillon::AutoTypified::ILabColourSpaceDict> lab = baseValue->GetLab();
        // Only a Range of exactly four numbers replaces the defaults.
        if (lab && lab->GetRangeCount() == 4) {
            for (int i = 0; i < 4; ++i)
                range[i] = lab->GetRangeAt(i);
        }
        m_lowest[0] = 0.0;
        m_span[0] = 100.0;
        // A range of -128 to 127 gives lowest -128 and span 255, so byte 128 becomes -128 + 128 /
        // 255 * 255 = 0.
        for (int i = 0; i < 2; ++i) {
            m_lowest[i + 1] = range[2 * i];
            m_span[i + 1] = range[2 * i + 1] - range[2 * i];
        }
    }
}

std::uint32_t CColorSpaceIndexed::ConvertToRGB(IColor* color)
{
    const CColorIndexed& indexed = ColorOfClass<CColorIndexed>(color);
    if (!m_base || m_componentCount <= 0)
        return NoRgbValue;
    // The lower limit is applied last, so a negative highest index also ends at entry 0. With a
    // highest index of 3, 7 becomes 3 and -2 becomes 0.
    const std::int32_t index = std::max(std::min(RoundHalfAway(indexed.GetIndex()), m_highestIndex), 0);
    // Multiplied in 64 bits, because a large index times the component count can exceed 32 bits.
    const std::uint64_t first = static_cast<std::uint64_t>(index) * static_cast<std::uint64_t>(m_componentCount);
    Tsl::CArray<double> components;
    components.SetSize(static_cast<std::size_t>(m_componentCount));
    for (std::int32_t i = 0; i < m_componentCount; ++i) {
        const std::uint64_t position = first + static_cast<std::uint64_t>(i);
        // Index 2 of a three-component base reads bytes 6, 7 and 8; in a table of 8 bytes the
        // third component is 0.
        const unsigned char byte = position < m_lookup.GetSize() ? m_lookup[static_cast<std::size_t>(position)] : 0;
        double component = byte / 255.0;
        if (m_labBase && i < 3)
            component = m_lowest[i] + component * m_span[i];
        components[static_cast<std::size_t>(i)] = component;
    }
    const Tsl::CPtr<IColor> baseColor = m_base->CreateColorFromComponents(components);
    if (!baseColor)
        return NoRgbValue;
    return m_base->ConvertToRGB(baseColor.Get());
}

Tsl::CPtr<IColor> CColorSpaceIndexed::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    return MakeFixedColor<CColorIndexed>(this, components);
}

Tsl::CPtr<IColor> CColorSpaceIndexed::CreateDefaultColor()
{
    return CreateColorFromComponents({0.0});
}

} // namespace HighlevelContent
