// The colour converters: made by name, their byte order, their answers for
// parameters that describe no colour space, and the ICC converters over
// profiles that Little CMS opens.
#include "Image/ColorConverters.h"
#include "Tsl/Registry.h"
#include "TransiccTestSupport.h"

#include <gtest/gtest.h>
#include <lcms2.h>

#include <cmath>
#include <filesystem>
#include <limits>

namespace {

using namespace Image;

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
// White point in XYZ, scaled so that Y is 1.
constexpr double D65[3] = {0.9505, 1.0, 1.089};

TEST(ColorConverters, EveryConverterIsMadeByItsName)
{
    EXPECT_TRUE(Tsl::CreateObject<IDeviceCMYKToRGBConverter>(DeviceCMYKToRGBConverterName));
    EXPECT_TRUE(Tsl::CreateObject<ICalGrayToGrayConverter>(CalGrayToGrayConverterName));
    EXPECT_TRUE(Tsl::CreateObject<ICalRGBToRGBConverter>(CalRGBToRGBConverterName));
    EXPECT_TRUE(Tsl::CreateObject<ILabToRGBConverter>(LabToRGBConverterName));
    EXPECT_TRUE(Tsl::CreateObject<IColorConverterFromOneComponentICCBasedColorSpace>(OneComponentICCConverterName));
    EXPECT_TRUE(
        Tsl::CreateObject<IColorConverterFromThreeComponentsICCBasedColorSpace>(ThreeComponentsICCConverterName));
    EXPECT_TRUE(
        Tsl::CreateObject<IColorConverterFromFourComponentsICCBasedColorSpace>(FourComponentsICCConverterName));
}

TEST(ColorConverters, CmykWritesBlueGreenRed)
{
    auto converter = Tsl::CreateObject<IDeviceCMYKToRGBConverter>(DeviceCMYKToRGBConverterName);
    converter->Initialize();
    // Components run from 0 to 1. A half of black gives 127.5, rounded up to 128. The last row
    // shows the limits: NaN counts as 0, -1 is raised to 0 and 2 lowered to 1, which makes it the
    // same yellow as {0, 0, 1, 0}.
    const struct {
        double c, m, y, k;
        unsigned char blue, green, red;
    } rows[] = {
        {0, 0, 0, 0, 255, 255, 255}, {0, 0, 0, 1, 0, 0, 0},     {1, 0, 0, 0, 255, 255, 0},
        {0, 0, 1, 0, 0, 255, 255},   {0, 0, 0, 0.5, 128, 128, 128}, {NaN, -1, 2, NaN, 0, 255, 255},
    };
    for (const auto& row : rows) {
        // The starting values 1, 2 and 3 occur in no expected result, so a byte that Convert
        // leaves unwritten shows up.
        unsigned char out[3] = {1, 2, 3};
        converter->Convert(out, row.c, row.m, row.y, row.k);
        EXPECT_EQ(out[0], row.blue);
        EXPECT_EQ(out[1], row.green);
        EXPECT_EQ(out[2], row.red);
    }
}

// White and black are the colours whose result is known exactly whatever the gamma, so they check
// the scaling and the direction of each converter without a table of expected values.
TEST(ColorConverters, CieConvertersMapWhiteAndBlack)
{
    auto gray = Tsl::CreateObject<ICalGrayToGrayConverter>(CalGrayToGrayConverterName);
    gray->Initialize(D65, 2.2);
    unsigned char level[1];
    gray->Convert(level, 1.0);
    EXPECT_EQ(level[0], 0); // 255 minus white
    gray->Convert(level, 0.0);
    EXPECT_EQ(level[0], 255);

    auto rgb = Tsl::CreateObject<ICalRGBToRGBConverter>(CalRGBToRGBConverterName);
    // With gamma 1, the identity matrix and a white point of ones, the colour (1, 1, 1) becomes
    // XYZ (1, 1, 1), which is the white point itself and so must come out white.
    const double identity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    const double ones[3] = {1, 1, 1};
    rgb->Initialize(1, 1, 1, identity, ones);
    unsigned char out[3];
    rgb->Convert(out, 1, 1, 1);
    // A byte cannot exceed 255, so the sum reaches 765 only when all three do; in the same way a
    // sum of 0 means three zeros.
    EXPECT_EQ(out[0] + out[1] + out[2], 3 * 255);
    rgb->Convert(out, 0, 0, 0);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);

    auto lab = Tsl::CreateObject<ILabToRGBConverter>(LabToRGBConverterName);
    lab->Initialize(D65);
    // Lightness 100 with a and b at 0 is the white point by the definition of Lab.
    lab->Convert(out, 100, 0, 0);
    EXPECT_EQ(out[0] + out[1] + out[2], 3 * 255);
    lab->Convert(out, 0, 0, 0);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);
    // A strong red: red byte last.
    lab->Convert(out, 54, 81, 70);
    // The limits are loose on purpose: they tell the red end of the array from the blue one and do
    // not fix the exact conversion.
    EXPECT_GT(out[2], 200);
    EXPECT_LT(out[0], 60);
}

// Calls without an expectation after them only have to return: their inputs define no colour, so
// no value is laid down. Where the input still has a plain meaning, such as full white, the answer
// is checked.
TEST(ColorConverters, ParametersThatAreNoColourSpaceStillConvert)
{
    const double nanPoint[3] = {NaN, 1, 1};
    const double zeroPoint[3] = {0, 0, 0};
    const double nanMatrix[9] = {NaN, 0, 0, 0, 1, 0, 0, 0, 1};
    const double singular[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
    unsigned char out[3];
    // The cast gives all list entries the type const double*; a bare nullptr has a type of its own
    // and the list would not compile.
    for (const double* white : {nanPoint, zeroPoint, static_cast<const double*>(nullptr)}) {
        auto gray = Tsl::CreateObject<ICalGrayToGrayConverter>(CalGrayToGrayConverterName);
        gray->Initialize(white, -2);
        gray->Convert(out, NaN);
        gray->Convert(out, 1.0);
        // Full level stays white, stored as 255 - 255 = 0, even with a negative gamma and no
        // usable white point.
        EXPECT_EQ(out[0], 0);
        auto lab = Tsl::CreateObject<ILabToRGBConverter>(LabToRGBConverterName);
        lab->Initialize(white);
        lab->Convert(out, 1e300, -1e300, NaN);
        // White has to be right straight after a call with absurd values, so that call may leave
        // nothing behind in the converter.
        lab->Convert(out, 100, 0, 0);
        EXPECT_EQ(out[0] + out[1] + out[2], 3 * 255);
        for (const double* matrix : {nanMatrix, singular, static_cast<const double*>(nullptr)}) {
            auto rgb = Tsl::CreateObject<ICalRGBToRGBConverter>(CalRGBToRGBConverterName);
            // Three whites times three matrices make nine converters here, each with a zero, a NaN
            // and a huge gamma as well.
            rgb->Initialize(0, NaN, 1e308, matrix, white);
            rgb->Convert(out, NaN, 2, -1);
        }
    }
    // Without a profile the ICC converters answer plainly.
    auto one = Tsl::CreateObject<IColorConverterFromOneComponentICCBasedColorSpace>(OneComponentICCConverterName);
    one->Initialize(nullptr);
    // Gray keeps its inverted byte without a profile: 1.0 gives 0.
    one->Convert(out, 1.0);
    EXPECT_EQ(out[0], 0);
    auto three =
        Tsl::CreateObject<IColorConverterFromThreeComponentsICCBasedColorSpace>(ThreeComponentsICCConverterName);
    three->Initialize(nullptr);
    // The components are taken as red, green and blue as they stand, so pure red leaves blue,
    // out[0], at 0 and sets out[2] to 255.
    three->Convert(out, 1, 0, 0);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 255);
    auto four = Tsl::CreateObject<IColorConverterFromFourComponentsICCBasedColorSpace>(FourComponentsICCConverterName);
    four->Initialize(nullptr);
    four->Convert(out, 0, 0, 0, 1);
    EXPECT_EQ(out[0] + out[1] + out[2], 0);
}

TEST(ColorConverters, IccConvertersFollowTheirProfile)
{
    cmsHPROFILE srgb = cmsCreate_sRGBProfile();
    cmsToneCurve* linear = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE gray = cmsCreateGrayProfile(cmsD50_xyY(), linear);
    // The profile keeps its own copy of the curve, so the curve can be freed before the profile is
    // used.
    cmsFreeToneCurve(linear);
    cmsToneCurve* curves[4] = {};
    // The device link reads one curve for each of the four CMYK channels.
    for (cmsToneCurve*& curve : curves)
        curve = cmsBuildGamma(nullptr, 1.0);
    cmsHPROFILE cmyk = cmsCreateLinearizationDeviceLink(cmsSigCmykData, curves);
    for (cmsToneCurve* curve : curves)
        cmsFreeToneCurve(curve);

    auto three =
        Tsl::CreateObject<IColorConverterFromThreeComponentsICCBasedColorSpace>(ThreeComponentsICCConverterName);
    three->Initialize(srgb);
    unsigned char out[3];
    three->Convert(out, 0.2, 0.4, 0.6);
    // Source and output are both sRGB, so the values only get scaled and reversed: blue 0.6 * 255
    // = 153 comes first, then green 102 and red 51. The tolerance of 1 allows for rounding inside
    // the transform.
    EXPECT_NEAR(out[0], 153, 1);
    EXPECT_NEAR(out[1], 102, 1);
    EXPECT_NEAR(out[2], 51, 1);

    auto one = Tsl::CreateObject<IColorConverterFromOneComponentICCBasedColorSpace>(OneComponentICCConverterName);
    one->Initialize(gray);
    // The two ends of the scale do not depend on the tone curve, so exact values can be expected.
    one->Convert(out, 1.0);
    EXPECT_EQ(out[0], 0);
    one->Convert(out, 0.0);
    EXPECT_EQ(out[0], 255);
    // A profile of another number of channels is not used.
    auto wrong = Tsl::CreateObject<IColorConverterFromOneComponentICCBasedColorSpace>(OneComponentICCConverterName);
    // The sRGB profile has three channels where this converter takes one. Initialize accepts the
    // call, and black still gives the inverted 255.
    wrong->Initialize(srgb);
    wrong->Convert(out, 0.0);
    EXPECT_EQ(out[0], 255);
    // A device link is no input profile: the plain CMYK answer stands in.
    auto four = Tsl::CreateObject<IColorConverterFromFourComponentsICCBasedColorSpace>(FourComponentsICCConverterName);
    four->Initialize(cmyk);
    four->Convert(out, 0, 0, 0, 0);
    // No ink at all is white, so the sum is 765.
    EXPECT_EQ(out[0] + out[1] + out[2], 3 * 255);

    // The converters do not hold the profile once set up.
    cmsCloseProfile(srgb);
    cmsCloseProfile(gray);
    cmsCloseProfile(cmyk);
    three->Convert(out, 1, 1, 1);
    EXPECT_EQ(out[0] + out[1] + out[2], 3 * 255);
}

// The ICC converters over the sRGB and gray profiles of icc-profiles-free,
// within one step of transicc from the same profile to *sRGB.
TEST(ColorConverters, DebianProfilesAgreeWithTransicc)
{
    const std::string folder = "/usr/share/color/icc/";
    // Without the tool or the profiles the test fails instead of being skipped, so a machine that
    // lacks them cannot report success. FAIL also leaves the test before anything is opened.
    if (access(TransiccTest::TransiccPath, X_OK) != 0 || !std::filesystem::exists(folder + "sRGB.icc") ||
        !std::filesystem::exists(folder + "Gray.icc"))
        FAIL() << "transicc (liblcms2-utils) or icc-profiles-free is not installed";

    const std::vector<std::vector<double>> colours = {{0, 0, 0},       {1, 1, 1},       {0.5, 0.5, 0.5},
                                                      {1, 0, 0},       {0, 1, 0},       {0, 0, 1},
                                                      {0.2, 0.4, 0.6}, {0.9, 0.1, 0.5}, {0.05, 0.7, 0.3}};
    std::vector<std::vector<double>> scaled;
    // transicc is given RGB on a scale of 0 to 255, the converters take 0 to 1: 0.2 is sent as 51.
    for (const std::vector<double>& colour : colours)
        scaled.push_back({colour[0] * 255, colour[1] * 255, colour[2] * 255});
    const std::vector<std::vector<double>> rgbAnswers =
        TransiccTest::RunTransicc(folder + "sRGB.icc", "*sRGB", scaled);
    cmsHPROFILE srgb = cmsOpenProfileFromFile((folder + "sRGB.icc").c_str(), "r");
    ASSERT_TRUE(srgb);
    auto three =
        Tsl::CreateObject<IColorConverterFromThreeComponentsICCBasedColorSpace>(ThreeComponentsICCConverterName);
    three->Initialize(srgb);
    // Closing the profile before the first Convert is in order only because Initialize has taken
    // all it needs from it.
    cmsCloseProfile(srgb);
    // One answer per colour is required before the loop, which indexes both lists with the same i.
    ASSERT_EQ(rgbAnswers.size(), colours.size());
    for (std::size_t i = 0; i < colours.size(); ++i) {
        unsigned char out[3];
        three->Convert(out, colours[i][0], colours[i][1], colours[i][2]);
        // transicc answers in the order red, green, blue and the converter writes blue first, so
        // the outer indices cross over.
        EXPECT_NEAR(out[2], rgbAnswers[i][0], 1.0) << i;
        EXPECT_NEAR(out[1], rgbAnswers[i][1], 1.0) << i;
        EXPECT_NEAR(out[0], rgbAnswers[i][2], 1.0) << i;
    }

    // The ends, the middle and some dark levels, down to 0.02, where a small error in the curve
    // shows most after conversion to sRGB.
    const std::vector<double> levels = {0, 1, 0.5, 0.1, 0.25, 0.75, 0.9, 0.02};
    std::vector<std::vector<double>> grays;
    for (double level : levels)
        grays.push_back({level * 255});
    const std::vector<std::vector<double>> grayAnswers = TransiccTest::RunTransicc(folder + "Gray.icc", "*sRGB", grays);
    cmsHPROFILE gray = cmsOpenProfileFromFile((folder + "Gray.icc").c_str(), "r");
    ASSERT_TRUE(gray);
    auto one = Tsl::CreateObject<IColorConverterFromOneComponentICCBasedColorSpace>(OneComponentICCConverterName);
    one->Initialize(gray);
    cmsCloseProfile(gray);
    ASSERT_EQ(grayAnswers.size(), levels.size());
    for (std::size_t i = 0; i < levels.size(); ++i) {
        unsigned char out[1];
        one->Convert(out, levels[i]);
        // Subtracting from 255 undoes the converter's inversion. The answer has three channels
        // because the target is sRGB; a gray has them alike, so the green one stands for all.
        EXPECT_NEAR(255 - out[0], grayAnswers[i][1], 1.0) << levels[i];
    }
}

} // namespace
