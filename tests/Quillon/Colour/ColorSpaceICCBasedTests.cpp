// ICCBased colour spaces over Little CMS: the profile opened once per space,
// the N of the stream checked against it, the conversion against transicc on
// the sRGB and gray profiles of icc-profiles-free, and the registered names.
#include "Colour/ColorSpaceICCBased.h"
#include "Colour/ColorSpaceStorage.h"
#include "Colour/LittleCMSHelper.h"
#include "ErrorTestSupport.h"
#include "Metadata/BuiltinIccProfiles.h"
#include "Quillon/Metadata.h"
#include "Objects/PdfObjectStream.h"
#include "Quillon/DefaultAppearanceParser.h"
#include "RoundTripSupport.h"
#include "TransiccTestSupport.h"
#include "TypifiedTestSupport.h"
#include "Typified/ColourSpaceImpl.h"
#include "Typified.ICCProfileStreamDict.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace Quillon;
using namespace Quillon::AutoTypified;
using namespace HighlevelContent;
using TypifiedTest::CTypifiedDocument;

const char* const SrgbProfile = "/usr/share/color/icc/sRGB.icc";
const char* const GrayProfile = "/usr/share/color/icc/Gray.icc";

std::string FileBytes(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A built-in profile of the library (1 sRGB, 2 gray).
std::string BuiltinProfile(std::int32_t kind)
{
    const TBuiltinIccProfile profile = GetBuiltinIccProfile(kind);
    EXPECT_GT(profile.Size, 0u);
    return std::string(reinterpret_cast<const char*>(profile.Bytes), profile.Size);
}

Tsl::CArray<double> Components(std::initializer_list<double> values)
{
    Tsl::CArray<double> components;
    for (double c : values)
        components.Add(c);
    return components;
}

class ICCBased : public ::testing::Test, public CTypifiedDocument {
protected:
    // [/ICCBased n 0 R] over a new stream with the bytes, and N when given.
    Tsl::CPtr<IColourSpace> Space(const std::string& bytes, std::int64_t n, std::int32_t number)
    {
        Tsl::CPtr<CPdfDictionary> dictionary = Dict();
        if (n >= 0)
            dictionary->SetAt("N", ValueTest::CValues::Int(n).Get());
        ValueTest::CTestObject* object = AddObject(number, dictionary);
        CTypifiedObjectsFactory::CreateEmptyStreamPart(*object);
        Tsl::CheckedCast<CPdfObjectStream>(object->GetStream())->ReplaceDecodedData(Bytes(bytes));
        return Read(Array({Name("ICCBased"), Tsl::CPtr<CPdfValue>(RefTo(object).Get())}));
    }
    Tsl::CPtr<IColourSpace> Read(const Tsl::CPtr<CPdfValue>& value)
    {
        Tsl::CPtr<IColourSpace> space;
        EXPECT_TRUE(cell.ReadColourSpace(value.Get(), nullptr, space));
        return space;
    }
    CColorSpaceStorage& Storage() { return *document->GetColorSpaceStorage(); }
    static std::uint32_t Convert(IColorSpace& space, std::initializer_list<double> components)
    {
        Tsl::CPtr<IColor> colour = space.CreateColorFromComponents(Components(components));
        EXPECT_TRUE(colour);
        return colour ? space.ConvertToRGB(colour.Get()) : NoRgbValue;
    }
};

TEST_F(ICCBased, AProfileThatOpensGivesAnICCBasedSpaceMadeOnce)
{
    Tsl::CPtr<IColourSpace> value = Space(BuiltinProfile(ICCProfileSRGB), 3, 12);
    IColorSpace* space = Storage().GetColorSpace(value.Get());
    ASSERT_TRUE(space);
    EXPECT_EQ(space->GetFamily(), ColorFamily_ICCBased);
    EXPECT_EQ(space->GetColourSpaceValue(), value.Get());
    // A copy of the value finds the same space.
    Tsl::CPtr<CPdfValue> copy = values.Clone(Tsl::CheckedCast<CColourSpaceImpl>(value.Get())->GetHeldValue());
    EXPECT_EQ(Storage().GetColorSpace(Read(copy).Get()), space);
    EXPECT_EQ(Storage().GetMadeCount(), 1u);
    // Its default colour has N zeros, and converts to black.
    Tsl::CPtr<IColor> black = space->CreateDefaultColor();
    ASSERT_TRUE(black);
    EXPECT_EQ(black->GetColorValue().Components.GetSize(), 3u);
    EXPECT_EQ(space->ConvertToRGB(black.Get()), 0u);
    EXPECT_EQ(Convert(*space, {1, 1, 1}), 0x00FFFFFFu);
    EXPECT_EQ(Convert(*space, {1, 0, 0}), 0x000000FFu);
    EXPECT_EQ(Convert(*space, {0, 0, 1}), 0x00FF0000u);
}

TEST_F(ICCBased, AColourOfAnotherCountIsNoColourOfTheSpace)
{
    IColorSpace* space = Storage().GetColorSpace(Space(BuiltinProfile(ICCProfileGray), 1, 12).Get());
    ASSERT_TRUE(space);
    EXPECT_FALSE(space->CreateColorFromComponents(Components({0.1, 0.2, 0.3})));
    EXPECT_FALSE(space->CreateColorFromComponents(Tsl::CArray<double>()));
    EXPECT_EQ(Convert(*space, {1}), 0x00FFFFFFu);
    EXPECT_EQ(Convert(*space, {0}), 0u);
    // A colour of another class is a broken precondition.
    ErrorTest::ExpectInternalError([&] { space->ConvertToRGB(Storage().GetDeviceGray()->CreateGrayColor(3).Get()); });
    ErrorTest::ExpectInternalError([&] { space->ConvertToRGB(nullptr); });
}

struct TNCase {
    const char* what;
    std::int32_t profile; // ICC profile creator kind
    std::int64_t n;       // -1: absent
    std::int32_t family;  // what the storage gives
};

// A stream whose N is absent, out of range or not the profile's own count
// gives the device space of the number of components: N where it is 1, 3 or
// 4, else the profile's.
TEST_F(ICCBased, AnNThatDoesNotFitTheProfileGivesADeviceSpace)
{
    const TNCase cases[] = {
        {"N absent, RGB profile", ICCProfileSRGB, -1, ColorFamily_DeviceRGB},
        {"N 2, RGB profile", ICCProfileSRGB, 2, ColorFamily_DeviceRGB},
        {"N 0, gray profile", ICCProfileGray, 0, ColorFamily_DeviceGray},
        {"N 1, RGB profile", ICCProfileSRGB, 1, ColorFamily_DeviceGray},
        {"N 4, gray profile", ICCProfileGray, 4, ColorFamily_DeviceCMYK},
        {"N 3, gray profile", ICCProfileGray, 3, ColorFamily_DeviceRGB},
        {"N huge, gray profile", ICCProfileGray, 1LL << 40, ColorFamily_DeviceGray},
        {"N negative, RGB profile", ICCProfileSRGB, -5, ColorFamily_DeviceRGB},
        {"N 3, RGB profile", ICCProfileSRGB, 3, ColorFamily_ICCBased},
    };
    std::int32_t number = 20;
    for (const TNCase& c : cases) {
        SCOPED_TRACE(c.what);
        Tsl::CPtr<IColourSpace> value = Space(BuiltinProfile(c.profile), c.n, number++);
        IColorSpace* space = Storage().GetColorSpace(value.Get());
        ASSERT_TRUE(space);
        EXPECT_EQ(space->GetFamily(), c.family);
        // Asked again, the same answer.
        EXPECT_EQ(Storage().GetColorSpace(value.Get()), space);
        if (c.family != ColorFamily_ICCBased) {
            EXPECT_EQ(space, Storage().GetDeviceSpaceByCount(c.family == ColorFamily_DeviceGray ? 1
                                                             : c.family == ColorFamily_DeviceRGB ? 3 : 4));
        }
    }
    EXPECT_EQ(Storage().GetMadeCount(), 1u);
}

// Bytes Little CMS does not open make no space, asked as often as they are;
// nothing is kept and no error is raised.
TEST_F(ICCBased, AProfileThatDoesNotOpenGivesNoSpace)
{
    const std::string truncated = BuiltinProfile(ICCProfileSRGB).substr(0, 100);
    const std::string bytes[] = {"", "not a profile at all", truncated};
    std::int32_t number = 30;
    for (const std::string& data : bytes) {
        Tsl::CPtr<IColourSpace> value = Space(data, 3, number++);
        EXPECT_FALSE(Storage().GetColorSpace(value.Get()));
        EXPECT_FALSE(Storage().GetColorSpace(value.Get()));
    }
    // A reference to no object, and a direct dictionary, have no stream.
    EXPECT_FALSE(Storage().GetColorSpace(Read(Array({Name("ICCBased"), Dangling(99)})).Get()));
    EXPECT_FALSE(Storage().GetColorSpace(Read(Array({Name("ICCBased"), Tsl::CPtr<CPdfValue>(Dict().Get())})).Get()));
    EXPECT_EQ(Storage().GetMadeCount(), 0u);
    // The helper answers null for such bytes and for no bytes.
    EXPECT_FALSE(CLittleCMSLibraryHelper::GetInstance()->OpenProfile(nullptr, 0));
    EXPECT_FALSE(CLittleCMSLibraryHelper::GetInstance()->OpenProfile(truncated.data(), 100));
    EXPECT_FALSE(CLittleCMSLibraryHelper::GetInstance()->OpenProfile(nullptr));
}

// Two spaces of one stream open the profile each for itself.
TEST_F(ICCBased, TwoSpacesOpenTheirProfilesSeparately)
{
    Tsl::CPtr<IColourSpace> value = Space(BuiltinProfile(ICCProfileGray), 1, 12);
    Tsl::CPtr<CColorSpaceICCBased> first(new CColorSpaceICCBased(value.Get()));
    Tsl::CPtr<CColorSpaceICCBased> second(new CColorSpaceICCBased(value.Get()));
    EXPECT_TRUE(first->HasProfile());
    EXPECT_TRUE(second->HasProfile());
    EXPECT_EQ(first->GetComponentCount(), 1);
    EXPECT_EQ(first->GetProfileComponentCount(), 1);
    EXPECT_TRUE(first->IsUsable());
    first = nullptr;
    EXPECT_EQ(Convert(*second, {0.5}) & 0xFF, Convert(*second, {0.5}) >> 16);
}

bool Within1(std::uint32_t a, std::uint32_t b)
{
    for (int shift = 0; shift < 24; shift += 8) {
        if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
            return false;
    }
    return true;
}

struct TProfileCase {
    const char* path;
    std::int64_t n;
};

// The sRGB and gray profiles of icc-profiles-free convert a table of colours
// within one step of what transicc makes of them.
TEST_F(ICCBased, ProfilesConvertWithinOneOfTransicc)
{
    const TProfileCase profiles[] = {{SrgbProfile, 3}, {GrayProfile, 1}};
    std::int32_t number = 40;
    for (const TProfileCase& profile : profiles) {
        SCOPED_TRACE(profile.path);
        if (!std::filesystem::exists(profile.path)) {
            FAIL() << "icc-profiles-free is not installed: " << profile.path;
        }
        if (access(TransiccTest::TransiccPath, X_OK) != 0) {
            FAIL() << "transicc (liblcms2-utils) is not installed";
        }
        std::vector<std::vector<double>> inputs;
        const double steps[] = {0.0, 0.05, 0.2, 0.3333, 0.5, 0.6, 0.75, 0.9, 1.0};
        for (double a : steps) {
            if (profile.n == 1) {
                inputs.push_back({a});
                continue;
            }
            for (double b : {0.0, 0.5, 1.0})
                inputs.push_back({a, b, 1.0 - a});
        }
        std::vector<std::vector<double>> levels;
        for (const std::vector<double>& input : inputs) {
            levels.emplace_back();
            for (double c : input)
                levels.back().push_back(c * 255.0);
        }
        const std::vector<std::vector<double>> answers = TransiccTest::RunTransicc(profile.path, "*sRGB", levels);
        ASSERT_EQ(answers.size(), inputs.size());
        IColorSpace* space = Storage().GetColorSpace(Space(FileBytes(profile.path), profile.n, number++).Get());
        ASSERT_TRUE(space);
        ASSERT_EQ(space->GetFamily(), ColorFamily_ICCBased);
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            Tsl::CArray<double> components;
            for (double c : inputs[i])
                components.Add(c);
            Tsl::CPtr<IColor> colour = space->CreateColorFromComponents(components);
            ASSERT_TRUE(colour);
            const std::uint32_t got = space->ConvertToRGB(colour.Get());
            ASSERT_EQ(answers[i].size(), 3u);
            const std::uint32_t expected = static_cast<std::uint32_t>(std::lround(answers[i][0])) |
                                           static_cast<std::uint32_t>(std::lround(answers[i][1])) << 8 |
                                           static_cast<std::uint32_t>(std::lround(answers[i][2])) << 16;
            EXPECT_TRUE(Within1(got, expected)) << "colour " << i << ": " << std::hex << got << " against " << expected;
        }
    }
}

struct TRegisteredName {
    const char16_t* name;
    bool (*creates)(const char16_t*);
};

TEST(ColourRegisteredNames, EachClassIsMadeByItsName)
{
    const TRegisteredName names[] = {
        {ColorICCBasedClassName, &TypifiedTest::CreatesClass<CColorICCBased>},
        {LittleCMSLibraryHelperClassName, &TypifiedTest::CreatesClass<CLittleCMSLibraryHelper>},
        {DefaultAppearanceParserClassName, &TypifiedTest::CreatesClass<IDefaultAppearanceParser>},
    };
    for (const TRegisteredName& entry : names) {
        SCOPED_TRACE(Tsl::CUnicodeString(entry.name).ToUtf8());
        EXPECT_TRUE(entry.creates(entry.name));
    }
    // The helper is one per process.
    EXPECT_EQ(Tsl::CreateObject(LittleCMSLibraryHelperClassName).Get(),
              Tsl::CreateObject(LittleCMSLibraryHelperClassName).Get());
    // A colour made by name has no space and no components.
    Tsl::CPtr<CColorICCBased> colour = Tsl::CreateObject<CColorICCBased>(ColorICCBasedClassName);
    EXPECT_FALSE(colour->GetColorSpace());
    EXPECT_EQ(colour->GetColorValue().Components.GetSize(), 0u);
}

} // namespace

namespace {

// The archive form of a colour: its space's handle, the count and the
// components; read back in the same process it names the same live space.
TEST_F(ICCBased, AnArchivedColourComesBackWithItsSpaceAndComponents)
{
    IColorSpace* space = Storage().GetColorSpace(Space(BuiltinProfile(ICCProfileSRGB), 3, 12).Get());
    ASSERT_TRUE(space);
    Tsl::CPtr<IColor> colour = space->CreateColorFromComponents(Components({0.5, 0.25, 1.0}));
    ASSERT_TRUE(colour);
    const std::vector<unsigned char> bytes = ValueTest::StoreObject(colour.Get());
    Tsl::CPtr<CColorICCBased> back = ValueTest::LoadObject<CColorICCBased>(bytes);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetColorSpace(), space);
    const CColorValue value = back->GetColorValue();
    ASSERT_EQ(value.Components.GetSize(), 3u);
    EXPECT_EQ(value.Components[0], 0.5);
    EXPECT_EQ(value.Components[1], 0.25);
    EXPECT_EQ(value.Components[2], 1.0);
    EXPECT_TRUE(back->IsEqual(colour.Get()));
    // A clone keeps the space and the components.
    Tsl::CPtr<IColor> clone = colour->Clone();
    EXPECT_EQ(clone->GetColorSpace(), space);
    EXPECT_EQ(clone->GetColorValue().Components.GetSize(), 3u);
}

} // namespace
