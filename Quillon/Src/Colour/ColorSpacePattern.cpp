/*
 * Makes colours that carry a pattern dictionary instead of an RGB value, and placeholder colours
 * for families that are not evaluated. A pattern space looks the name up in its resources and
 * decides whether the components belong to the colour; the colour then keeps the dictionary, those
 * components and a matrix that is set on it separately. Comparison, cloning and archiving all have
 * to cover these same parts.
 */
#include "Colour/ColorSpacePattern.h"

#include "Typified.Type1PatternDict.h"

#include <cmath>

namespace HighlevelContent {

namespace {

constexpr std::int64_t TilingPattern = 1;
constexpr std::int64_t UncolouredPaint = 2;

} // namespace

CColorPattern::CColorPattern(IColorSpace* space, Quillon::AutoTypified::IPatternDict* pattern)
    : m_space(space), m_pattern(pattern)
{
}

CColorPattern::CColorPattern(IColorSpace* space, Quillon::AutoTypified::IPatternDict* pattern,
                             const Tsl::CArray<double>& components)
    : m_space(space), m_pattern(pattern), m_components(components)
{
}

CColorPattern::~CColorPattern() = default;

Tsl::CPtr<IColor> CColorPattern::Clone()
{
    // No constructor takes the pattern space, so it is copied by hand; without that the clone
    // would fall back to the identity. The pattern dictionary is shared with the original, not
    // duplicated.
    Tsl::CPtr<CColorPattern> copy(new CColorPattern(m_space, m_pattern.Get(), m_components));
    copy->m_patternSpace = m_patternSpace;
    return Tsl::CPtr<IColor>(copy.Get());
}

bool CColorPattern::IsEqual(IColor* other)
{
    if (!other)
        TSL_INTERNAL_ERROR();
    if (other->GetColorSpace() != m_space)
        return false;
    auto* pattern = dynamic_cast<IColorPattern*>(other);
    if (!pattern)
        return false;
    // The sizes are compared first because the loop below indexes both arrays by the length of
    // this one.
    const CColorValue components = other->GetColorValue();
    if (components.Components.GetSize() != m_components.GetSize())
        return false;
    for (std::size_t i = 0; i < m_components.GetSize(); ++i) {
        // Components 0.5 and 0.5005 count as equal, 0.5 and 0.502 do not.
        if (std::fabs(components.Components[i] - m_components[i]) >= 0.001)
            return false;
    }
    // Of this implementation the pattern spaces compare too.
    if (auto* concrete = dynamic_cast<CColorPattern*>(other)) {
        for (std::size_t i = 0; i < 6; ++i) {
            if (std::fabs(concrete->m_patternSpace.Elements[i] - m_patternSpace.Elements[i]) >= 0.001)
                return false;
        }
    }
    const Tsl::CPtr<Quillon::AutoTypified::IPatternDict> theirs = pattern->GetPattern();
    // Two colours without a pattern are equal; one with and one without are not.
    if (!m_pattern || !theirs)
        return !m_pattern && !theirs;
    return m_pattern->IsEqual(theirs.Get());
}

CColorValue CColorPattern::GetColorValue()
{
    CColorValue value;
    value.Components = m_components;
    return value;
}

Tsl::CPtr<Quillon::AutoTypified::IPatternDict> CColorPattern::GetPattern()
{
    return m_pattern;
}

void CColorPattern::Serialize(Tsl::CArchive& archive)
{
    // The reading half below must take the parts in exactly this order and with these sizes, since
    // the archive data carries no tags to tell them apart.
    if (archive.IsStoring()) {
        WriteColorSpaceHandle(archive, m_space);
        archive.WriteObject(m_pattern.Get());
        archive << static_cast<std::int32_t>(m_components.GetSize());
        for (double component : m_components)
            archive.Write(&component, sizeof component);
        for (double element : m_patternSpace.Elements)
            archive.Write(&element, sizeof element);
        return;
    }
    m_space = ReadColorSpaceHandle(archive);
    m_pattern = archive.ReadObjectOf<Quillon::AutoTypified::IPatternDict>();
    std::int32_t count = 0;
    archive >> count;
    // The count comes from the archive, so it is checked before it sets the size of the array.
    if (count < 0 || count > 32)
        archive.GenerateArchiveError();
    m_components.SetSize(static_cast<std::size_t>(count));
    for (double& component : m_components)
        archive.Read(&component, sizeof component);
    for (double& element : m_patternSpace.Elements)
        archive.Read(&element, sizeof element);
}

CColorSpacePattern::CColorSpacePattern(Quillon::AutoTypified::IResourceDict* resources,
                                       Quillon::AutoTypified::IColourSpace* value)
    : m_resources(resources), m_value(value)
{
    // CreateColor uses the resources without testing them again.
    if (!resources)
        TSL_INTERNAL_ERROR();
}

CColorSpacePattern::~CColorSpacePattern() = default;

Tsl::CPtr<IColor> CColorSpacePattern::CreateColor(const CColorValue& value)
{
    // Nothing is cached here: each call makes a new colour from the entry the resources give at
    // that moment.
    const Tsl::CPtr<Quillon::AutoTypified::IPatternDict> pattern = m_resources->GetPatternEntry(value.PatternName);
    if (!pattern)
        return nullptr;
    // The paint type is asked only of a tiling pattern whose own dictionary can be had; in every
    // other case the pattern is treated as coloured.
    if (pattern->GetPatternType() == TilingPattern) {
        const Tsl::CPtr<Quillon::AutoTypified::IType1PatternDict> tiling = pattern->AsType1Pattern();
        if (tiling && tiling->GetPaintType() == UncolouredPaint) {
            // Painted in the colour the components give.
            if (value.Components.IsEmpty())
                return nullptr;
            return Tsl::CPtr<IColor>(new CColorPattern(this, pattern.Get(), value.Components));
        }
    }
    // Components given along with such a pattern are dropped, so they do not make two colours of
    // the same pattern differ.
    return Tsl::CPtr<IColor>(new CColorPattern(this, pattern.Get()));
}

CColorSpaceUnsupported::CColorSpaceUnsupported(Quillon::AutoTypified::IColourSpace* value) : CColorSpace(value)
{
    if (!value)
        TSL_INTERNAL_ERROR();
}

Tsl::CPtr<IColor> CColorSpaceUnsupported::CreateColorFromComponents(const Tsl::CArray<double>& components)
{
    return Tsl::CPtr<IColor>(new CColorUnsupported(this, components));
}

Tsl::CPtr<IColor> CColorSpaceUnsupported::CreateDefaultColor()
{
    // The count stays 1 unless the names of a DeviceN are read and there is at least one. Two
    // names give the components 1.0 and 1.0.
    std::size_t count = 1;
    Tsl::CArray<Tsl::CString> names;
    if (GetFamily() == ColorFamily_DeviceN && m_value->GetDeviceNNames(names) && names.GetSize() > 0)
        count = names.GetSize();
    Tsl::CArray<double> components;
    components.SetSize(count);
    for (double& component : components)
        component = 1.0;
    return CreateColorFromComponents(components);
}

} // namespace HighlevelContent
