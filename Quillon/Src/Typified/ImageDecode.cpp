/*
 * Works out default decode ranges as a flat list of minimum and maximum pairs, one pair per colour
 * component. An image mask is settled first; otherwise the colour space is resolved and its family
 * name picks the rule. Families with a fixed component count need only the name, while the others
 * read the second element of the colour space array. An empty list is the one sign of failure,
 * passed up unchanged from the helpers.
 */
#include "Typified/ImageDecode.h"

#include "Typified/TypifiedItem.h"
#include "Values/PdfEntities.h"

#include <cstdint>

namespace Quillon::AutoTypified {

namespace {

const Tsl::CString ImageMaskKey("ImageMask");
const Tsl::CString ColorSpaceKey("ColorSpace");
const Tsl::CString BitsPerComponentKey("BitsPerComponent");
const Tsl::CString RangeKey("Range");
const Tsl::CString NKey("N");

// More components than any colour space of a file can use: a larger count
// is damage and implies nothing.
constexpr std::int32_t MaxComponents = 32;

// Null gives null, so callers can pass the result of a lookup directly and test only what comes
// back.
Tsl::CPtr<CPdfValue> Resolved(CPdfValue* value, CDocument* document)
{
    Tsl::CPtr<CPdfValue> resolved;
    if (value)
        value->Resolve(resolved, document);
    return resolved;
}

std::vector<double> UnitRanges(std::int64_t components)
{
    std::vector<double> ranges;
    // This also catches the 0 that DeviceComponents gives for an unknown family, turning it into
    // an empty list. A count of 3 gives 0 1 0 1 0 1.
    if (components < 1 || components > MaxComponents)
        return ranges;
    for (std::int64_t i = 0; i < components; ++i) {
        ranges.push_back(0.0);
        ranges.push_back(1.0);
    }
    return ranges;
}

// The numbers of an array of exactly the count given; empty otherwise.
std::vector<double> NumbersOf(CPdfValue* value, std::int32_t count, CDocument* document)
{
    std::vector<double> numbers;
    Tsl::CPtr<CPdfValue> array = Resolved(value, document);
    if (!array || array->GetType() != PdfValueArray || array->AsArray()->GetSize() != count)
        return numbers;
    for (std::int32_t i = 0; i < count; ++i) {
        Tsl::CPtr<CPdfValue> element = Resolved(array->AsArray()->GetAt(i), document);
        if (element && element->GetType() == PdfValueInt)
            numbers.push_back(static_cast<double>(element->AsInt()->GetValue()));
        else if (element && element->GetType() == PdfValueFloat)
            numbers.push_back(element->AsFloat()->GetValue());
        else
            return {};
    }
    return numbers;
}

// Component count of the families whose name alone settles it, short inline-image names included;
// 0 means the name is not enough.
std::int32_t DeviceComponents(const Tsl::CString& family)
{
    if (family == "DeviceGray" || family == "G" || family == "CalGray" || family == "Separation")
        return 1;
    if (family == "DeviceRGB" || family == "RGB" || family == "CalRGB")
        return 3;
    if (family == "DeviceCMYK" || family == "CMYK")
        return 4;
    return 0;
}

CPdfDictionary* DictionaryOf(const Tsl::CPtr<CPdfValue>& value)
{
    return value && value->GetType() == PdfValueDictionary ? value->AsDictionary() : nullptr;
}

std::vector<double> SpaceRanges(const CTypifiedItem& image, const Tsl::CPtr<CPdfValue>& space, CDocument* document)
{
    if (!space)
        return {};
    if (space->GetType() == PdfValueName)
        return UnitRanges(DeviceComponents(space->AsName()->GetName()));
    if (space->GetType() != PdfValueArray || space->AsArray()->GetSize() < 1)
        return {};
    CPdfArray& array = *space->AsArray();
    Tsl::CPtr<CPdfValue> first = Resolved(array.GetAt(0), document);
    if (!first || first->GetType() != PdfValueName)
        return {};
    const Tsl::CString family = first->AsName()->GetName();
    // Tested before the array size, so a one-element array such as [/DeviceRGB] is accepted.
    if (const std::int32_t components = DeviceComponents(family))
        return UnitRanges(components);
    if (array.GetSize() < 2)
        return {};
    // Its meaning depends on the family: DeviceN needs an array here and takes its size as the
    // component count, while ICCBased and Lab need a dictionary.
    Tsl::CPtr<CPdfValue> parameter = Resolved(array.GetAt(1), document);
    if (family == "Indexed" || family == "I") {
        std::int64_t depth = 0;
        // The depth comes from the image, not from the colour space. The bounds keep the shift
        // below valid: 8 bits give 0 to 255, and 16 give 0 to 65535.
        if (!image.GetInteger(BitsPerComponentKey, depth) || depth < 1 || depth > 16)
            return {};
        return {0.0, static_cast<double>((std::int64_t(1) << depth) - 1)};
    }
    if (family == "DeviceN")
        return parameter && parameter->GetType() == PdfValueArray ? UnitRanges(parameter->AsArray()->GetSize())
                                                                   : std::vector<double>{};
    if (family == "ICCBased") {
        CPdfDictionary* profile = DictionaryOf(parameter);
        if (!profile)
            return {};
        Tsl::CPtr<CPdfValue> n = Resolved(profile->Lookup(NKey), document);
        // The bounds are checked on the full integer, before the narrowing cast and the doubling
        // that follow.
        if (!n || n->GetType() != PdfValueInt || n->AsInt()->GetValue() < 1 || n->AsInt()->GetValue() > MaxComponents)
            return {};
        const auto components = static_cast<std::int32_t>(n->AsInt()->GetValue());
        std::vector<double> range = NumbersOf(profile->Lookup(RangeKey), 2 * components, document);
        // A Range counts only if it holds exactly two numbers per component, six for N = 3;
        // otherwise each component gets 0 to 1.
        return range.empty() ? UnitRanges(components) : range;
    }
    if (family == "Lab") {
        CPdfDictionary* parameters = DictionaryOf(parameter);
        if (!parameters)
            return {};
        std::vector<double> range = NumbersOf(parameters->Lookup(RangeKey), 4, document);
        if (range.empty())
            range = {-100.0, 100.0, -100.0, 100.0};
        // Range covers only the last two components, so the lightness pair goes in front: the
        // defaults become 0 100 -100 100 -100 100.
        range.insert(range.begin(), {0.0, 100.0});
        return range;
    }
    return {};
}

} // namespace

std::vector<double> ImpliedImageDecode(const CTypifiedItem& image)
{
    bool mask = false;
    // A mask is answered before the colour space is looked up, so it needs none.
    if (image.GetBool(ImageMaskKey, mask) && mask)
        return {0.0, 1.0};
    CDocument* document = image.GetDocument();
    return SpaceRanges(image, image.GetResolvedValue(ColorSpaceKey), document);
}

} // namespace Quillon::AutoTypified
