// The colour-space storage of a document: device families answer its own
// device spaces, other values find the space made the first time by value
// equality, Pattern spaces are kept per resource dictionary content.
#include "Colour/ColorSpacePattern.h"
#include "Colour/ColorSpaceStorage.h"
#include "ErrorTestSupport.h"
#include "TypifiedTestSupport.h"
#include "Typified.ResourceDictImpl.h"

#include <gtest/gtest.h>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace HighlevelContent;
using TypifiedTest::CTypifiedDocument;

// Each test builds colour-space values or resource dictionaries in memory, asks the document's
// storage for a space by value or by name, and compares bare pointers, so what passes is identity
// and not likeness. Read turns a PDF value into the typed value that GetColorSpace takes, and
// Resources wraps entries for GetColorSpaceByName. Both lookups go through the one storage that
// Spaces returns. GetMadeCount and GetPatternCount tell a space found again from one made anew,
// and they count separately.
class Storage : public ::testing::Test, public CTypifiedDocument {
protected:
    Tsl::CPtr<IColourSpace> Read(const Tsl::CPtr<CPdfValue>& value)
    {
        Tsl::CPtr<IColourSpace> space;
        // A failed read is reported here but does not stop the test. The values that make no space
        // further down must pass this check too, so their null comes from the storage and not from
        // the reader.
        EXPECT_TRUE(cell.ReadColourSpace(value.Get(), nullptr, space));
        return space;
    }
    // Resources whose ColorSpace dictionary holds the entries.
    Tsl::CPtr<IResourceDict> Resources(std::initializer_list<std::pair<const char*, Tsl::CPtr<CPdfValue>>> spaces)
    {
        Tsl::CPtr<CPdfDictionary> colourSpaces = Dict(spaces);
        return Wrap<CResourceDictImpl>(Dict({{"ColorSpace", Tsl::CPtr<CPdfValue>(colourSpaces.Get())}}).Get());
    }
    CColorSpaceStorage& Spaces() { return *document->GetColorSpaceStorage(); }
};

TEST_F(Storage, DeviceFamiliesGiveTheStoragesOwnSpaces)
{
    EXPECT_EQ(Spaces().GetColorSpace(Read(Name("DeviceRGB")).Get()), Spaces().GetDeviceRGB());
    EXPECT_EQ(Spaces().GetColorSpace(Read(Name("DeviceGray")).Get()), Spaces().GetDeviceGray());
    EXPECT_EQ(Spaces().GetColorSpace(Read(Name("DeviceCMYK")).Get()), Spaces().GetDeviceCMYK());
    // The one-element array form gives the same space as the bare name.
    EXPECT_EQ(Spaces().GetColorSpace(Read(Array({Name("DeviceRGB")})).Get()), Spaces().GetDeviceRGB());
    // The resources are not asked for a device name.
    Tsl::CPtr<IResourceDict> resources = Resources({{"DeviceRGB", Name("DeviceCMYK")}});
    // The entry maps DeviceRGB to DeviceCMYK, so a lookup that went to the resources first would
    // return the CMYK space and fail here.
    EXPECT_EQ(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("DeviceRGB")), Spaces().GetDeviceRGB());
    // Null resources are accepted for a device name, since nothing is looked up in them; other
    // names raise an internal error.
    EXPECT_EQ(Spaces().GetColorSpaceByName(nullptr, Tsl::CString("DeviceGray")), Spaces().GetDeviceGray());
    EXPECT_EQ(Spaces().GetColorSpace(nullptr), nullptr);
    // The device spaces belong to the storage from the start and do not count as made.
    EXPECT_EQ(Spaces().GetMadeCount(), 0u);
    EXPECT_EQ(document->GetColorSpaceStorage(), &Spaces());
}

TEST_F(Storage, ValuesOfOtherFamiliesAreMadeOnceAndFoundByValue)
{
    // The typed value is a temporary that ends with this statement while the bare pointer is used
    // below, so the storage itself has to keep the space alive.
    IColorSpace* calRgb = Spaces().GetColorSpace(Read(Array({Name("CalRGB"), Tsl::CPtr<CPdfValue>(Dict().Get())})).Get());
    ASSERT_TRUE(calRgb);
    EXPECT_EQ(calRgb->GetFamily(), ColorFamily_CalRGB);
    // An equal value made anew finds the same space.
    EXPECT_EQ(Spaces().GetColorSpace(Read(Array({Name("CalRGB"), Tsl::CPtr<CPdfValue>(Dict().Get())})).Get()), calRgb);
    // The fourth element refers to an empty dictionary, so making a Separation space must not
    // depend on a working tint function.
    IColorSpace* separation = Spaces().GetColorSpace(
        Read(Array({Name("Separation"), Name("Spot"), Name("DeviceCMYK"), Ref(5, Tsl::CPtr<CPdfValue>(Dict().Get()))}))
            .Get());
    ASSERT_TRUE(separation);
    EXPECT_EQ(separation->GetFamily(), ColorFamily_Separation);
    // Three requests made two spaces: CalRGB once for its two equal values, and Separation once.
    EXPECT_EQ(Spaces().GetMadeCount(), 2u);
}

// A Pattern space comes only from a lookup by name with resources, so by value both its forms give
// null. The others fail on an unknown name, a missing second element, or a Lab parameter that is a
// name and not a dictionary.
TEST_F(Storage, ValuesThatMakeNoSpaceGiveNullAndLeaveNoEntry)
{
    EXPECT_FALSE(Spaces().GetColorSpace(Read(Array({Name("Pattern")})).Get()));
    EXPECT_FALSE(Spaces().GetColorSpace(Read(Name("Pattern")).Get()));
    EXPECT_FALSE(Spaces().GetColorSpace(Read(Name("Foo")).Get()));
    EXPECT_FALSE(Spaces().GetColorSpace(Read(Array({Name("CalGray")})).Get()));
    EXPECT_FALSE(Spaces().GetColorSpace(Read(Array({Name("Lab"), Name("X")})).Get()));
    EXPECT_FALSE(Spaces().GetColorSpace(Read(Array({Name("ICCBased")})).Get()));
    EXPECT_EQ(Spaces().GetMadeCount(), 0u);
}

TEST_F(Storage, PatternNamesGiveOnePatternSpacePerResourceContent)
{
    Tsl::CPtr<IResourceDict> resources = Resources({{"CS0", Array({Name("Pattern"), Name("DeviceRGB")})}});
    // The resources have no entry called Pattern; the name is answered by itself, and the
    // dictionary serves only as the key the space is kept under.
    IColorSpace* pattern = Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("Pattern"));
    ASSERT_TRUE(pattern);
    EXPECT_EQ(pattern->GetFamily(), ColorFamily_Pattern);
    // A [/Pattern base] entry gets a space of its own that keeps the entry,
    // whose base the components of uncoloured patterns are given in.
    IColorSpace* based = Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("CS0"));
    ASSERT_TRUE(based);
    EXPECT_NE(based, pattern);
    EXPECT_EQ(based->GetFamily(), ColorFamily_Pattern);
    EXPECT_EQ(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("CS0")), based);
    auto* kept = dynamic_cast<CColorSpacePattern*>(based);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->GetPatternValue());
    EXPECT_EQ(static_cast<std::int32_t>(kept->GetPatternValue()->GetFamily()), ColorFamily_Pattern);
    // The plain space holds no value, which is how a caller tells it from one with a base.
    EXPECT_FALSE(dynamic_cast<CColorSpacePattern*>(pattern)->GetPatternValue());
    // Equal content shares the space; other content gets its own.
    Tsl::CPtr<IResourceDict> equal = Resources({{"CS0", Array({Name("Pattern"), Name("DeviceRGB")})}});
    EXPECT_EQ(Spaces().GetColorSpaceByName(equal.Get(), Tsl::CString("Pattern")), pattern);
    Tsl::CPtr<IResourceDict> other = Resources({{"CS1", Name("Pattern")}});
    IColorSpace* second = Spaces().GetColorSpaceByName(other.Get(), Tsl::CString("CS1"));
    ASSERT_TRUE(second);
    EXPECT_NE(second, pattern);
    // The three are the plain space and the CS0 space of the first content, and the CS1 space of
    // the other content. The equal dictionary added none.
    EXPECT_EQ(Spaces().GetPatternCount(), 3u);
}

TEST_F(Storage, OtherNamesAreLookedUpInTheResources)
{
    Tsl::CPtr<IResourceDict> resources = Resources({{"CS0", Name("DeviceCMYK")}, {"Lab1", Array({Name("Lab"), Tsl::CPtr<CPdfValue>(Dict().Get())})}});
    EXPECT_EQ(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("CS0")), Spaces().GetDeviceCMYK());
    IColorSpace* lab = Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("Lab1"));
    ASSERT_TRUE(lab);
    EXPECT_EQ(lab->GetFamily(), ColorFamily_Lab);
    // Abbreviations are resource names here; an absent name gives null.
    EXPECT_FALSE(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("G")));
    // Resource names are matched with their case, so cs0 does not find CS0.
    EXPECT_FALSE(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("cs0")));
    Tsl::CPtr<IResourceDict> empty = Wrap<CResourceDictImpl>(Dict().Get());
    // Resources without a ColorSpace dictionary are an ordinary miss and give null, whereas null
    // resources below are a broken precondition.
    EXPECT_FALSE(Spaces().GetColorSpaceByName(empty.Get(), Tsl::CString("CS0")));
    ErrorTest::ExpectInternalError([&] { Spaces().GetColorSpaceByName(nullptr, Tsl::CString("CS0")); });
    // Pattern needs resources although it needs no entry in them, because its space is kept by
    // their content.
    ErrorTest::ExpectInternalError([&] { Spaces().GetColorSpaceByName(nullptr, Tsl::CString("Pattern")); });
}

// Reads through the storage write nothing into the document's values.
TEST_F(Storage, MakingSpacesChangesNoValue)
{
    Tsl::CPtr<CPdfDictionary> colourSpaces =
        Dict({{"CS0", Array({Name("CalGray"), Tsl::CPtr<CPdfValue>(Dict().Get())})}, {"P", Name("Pattern")}});
    Tsl::CPtr<CPdfDictionary> holder = Dict({{"ColorSpace", Tsl::CPtr<CPdfValue>(colourSpaces.Get())}});
    // The text is taken before the dictionary is wrapped, so a write by the wrapper would show as
    // well as one by a lookup.
    const std::string before = Text(holder.Get());
    Tsl::CPtr<IResourceDict> resources = Wrap<CResourceDictImpl>(holder.Get());
    EXPECT_TRUE(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("CS0")));
    EXPECT_TRUE(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("P")));
    // A miss must not leave a placeholder entry behind either.
    EXPECT_FALSE(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("Missing")));
    EXPECT_EQ(Text(holder.Get()), before);
}

// Many pages, each with resources of its own: every dictionary finds its own
// space again, and one of equal content made later finds the space of the
// first; spaces made from many distinct values are found again by value.
TEST_F(Storage, ManyResourceDictionariesAndValuesAreEachFoundAgain)
{
    constexpr int Pages = 3000;
    std::vector<Tsl::CPtr<IResourceDict>> resources;
    // These pointers are held across thousands of additions, so growth of the storage must not
    // move or replace a space already given out.
    std::vector<IColorSpace*> patterns;
    std::vector<IColorSpace*> calGrays;
    for (int page = 0; page < Pages; ++page) {
        // The entry name alone makes each page's content differ; the array under it is equal on
        // every page, and still each page gets a space of its own.
        const std::string name = "CS" + std::to_string(page);
        resources.push_back(Resources({{name.c_str(), Array({Name("Pattern"), Name("DeviceRGB")})}}));
        patterns.push_back(Spaces().GetColorSpaceByName(resources.back().Get(), Tsl::CString(name.c_str())));
        Tsl::CPtr<CPdfDictionary> parameters = Dict();
        // Gamma runs from 1 to 3000, which keeps the CalGray values distinct; equal ones would
        // share a space and lower the count.
        parameters->SetAt(Tsl::CString("Gamma"), values.Int(page + 1).Get());
        calGrays.push_back(Spaces().GetColorSpace(Read(Array({Name("CalGray"), Tsl::CPtr<CPdfValue>(parameters.Get())})).Get()));
        ASSERT_TRUE(patterns.back());
        ASSERT_TRUE(calGrays.back());
    }
    EXPECT_EQ(Spaces().GetPatternCount(), static_cast<std::size_t>(Pages));
    EXPECT_EQ(Spaces().GetMadeCount(), static_cast<std::size_t>(Pages));
    // Going back from 2999 in steps of 7 ends at page 3, so 429 pages spread over the whole range
    // are asked again.
    for (int page = Pages - 1; page >= 0; page -= 7) {
        const std::string name = "CS" + std::to_string(page);
        // This asks with the very dictionary of the first loop, and the next lookup with a fresh
        // one of equal content; both must reach the same space.
        EXPECT_EQ(Spaces().GetColorSpaceByName(resources[page].Get(), Tsl::CString(name.c_str())), patterns[page]);
        Tsl::CPtr<IResourceDict> equal = Resources({{name.c_str(), Array({Name("Pattern"), Name("DeviceRGB")})}});
        EXPECT_EQ(Spaces().GetColorSpaceByName(equal.Get(), Tsl::CString(name.c_str())), patterns[page]);
        Tsl::CPtr<CPdfDictionary> parameters = Dict();
        parameters->SetAt(Tsl::CString("Gamma"), values.Int(page + 1).Get());
        EXPECT_EQ(Spaces().GetColorSpace(Read(Array({Name("CalGray"), Tsl::CPtr<CPdfValue>(parameters.Get())})).Get()),
                  calGrays[page]);
    }
    // Unchanged counts show that the second loop found every space and made none.
    EXPECT_EQ(Spaces().GetPatternCount(), static_cast<std::size_t>(Pages));
    EXPECT_EQ(Spaces().GetMadeCount(), static_cast<std::size_t>(Pages));
}

// A resource dictionary changed after its pattern space was made still
// finds that space as itself.
TEST_F(Storage, AResourceDictionaryChangedInPlaceFindsItsSpace)
{
    Tsl::CPtr<CPdfDictionary> colourSpaces = Dict({{"CS0", Array({Name("Pattern")})}});
    Tsl::CPtr<CPdfDictionary> holder = Dict({{"ColorSpace", Tsl::CPtr<CPdfValue>(colourSpaces.Get())}});
    Tsl::CPtr<IResourceDict> resources = Wrap<CResourceDictImpl>(holder.Get());
    IColorSpace* pattern = Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("Pattern"));
    ASSERT_TRUE(pattern);
    // The added key changes the content the space was first kept under, so a lookup by content
    // alone would miss and make a second space.
    holder->SetAt(Tsl::CString("Extra"), values.Int(1).Get());
    EXPECT_EQ(Spaces().GetColorSpaceByName(resources.Get(), Tsl::CString("Pattern")), pattern);
    EXPECT_EQ(Spaces().GetPatternCount(), 1u);
}

} // namespace
