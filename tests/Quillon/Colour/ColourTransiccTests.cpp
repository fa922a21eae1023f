// CalRGB, CalGray and Lab spaces against Little CMS's own calculator,
// transicc (liblcms2-utils): every colour of a table converts within one step
// of what transicc gives.
//
// - Lab with the D50 white point against transicc from *Lab to *sRGB.
// - CalRGB with the sRGB primaries and white point and gamma 2.2: such a
//   space keeps its channels apart, so each channel is what transicc gives
//   for that level from *Gray22 (a gray of gamma 2.2) to *sRGB.
// - CalGray with gamma 2.2 against *Gray22 directly.
#include "ColourTestSupport.h"
#include "TransiccTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace ColourTest;
using TransiccTest::RunTransicc;
using TransiccTest::TransiccPath;

class Transicc : public ::testing::Test, public CColourDocument {
protected:
    void SetUp() override
    {
        if (access(TransiccPath, X_OK) != 0)
            FAIL() << "transicc (liblcms2-utils) is not installed";
    }

    // Each colour's RGB value in the space within one step of the expected
    // red, green and blue.
    void ExpectWithinOne(HC::IColorSpace& space, const std::vector<std::vector<double>>& colours,
                         const std::vector<std::vector<double>>& expected)
    {
        ASSERT_EQ(colours.size(), expected.size());
        for (std::size_t i = 0; i < colours.size(); ++i) {
            Tsl::CArray<double> components;
            for (double value : colours[i])
                components.Add(value);
            const std::uint32_t rgb = space.ConvertToRGB(space.CreateColorFromComponents(components).Get());
            const double channels[3] = {static_cast<double>(rgb & 0xFF), static_cast<double>((rgb >> 8) & 0xFF),
                                        static_cast<double>((rgb >> 16) & 0xFF)};
            ASSERT_EQ(expected[i].size(), 3u);
            for (int c = 0; c < 3; ++c)
                EXPECT_LE(std::fabs(channels[c] - expected[i][c]), 1.0)
                    << "colour " << i << " channel " << c << ": " << channels[c] << " against " << expected[i][c];
        }
    }
};

TEST_F(Transicc, LabWithTheD50WhitePoint)
{
    const std::vector<std::vector<double>> colours = {
        {0, 0, 0},     {100, 0, 0},   {50, 0, 0},     {25, 0, 0},   {75, 0, 0},    {50, 20, -30},
        {60, -40, 30}, {40, 30, 20},  {80, -10, 60},  {30, 10, -45}, {90, 5, 10},  {65, 45, 0},
        {55, -30, -20}, {20, 5, 5},   {70, 15, 50},   {45, -5, -35}, {85, -20, 20}, {35, 40, -10},
    };
    Tsl::CPtr<HC::CColorSpaceLab> space =
        Tsl::MakeObject<HC::CColorSpaceLab>(Value("[/Lab << /WhitePoint [0.9642 1 0.8249] >>]").Get());
    ExpectWithinOne(*space, colours, RunTransicc("*Lab", "*sRGB", colours));
}

TEST_F(Transicc, CalRgbWithTheSrgbParameters)
{
    const std::vector<std::vector<double>> colours = {
        {0, 0, 0},       {1, 1, 1},       {0.5, 0.5, 0.5}, {1, 0, 0},       {0, 1, 0},     {0, 0, 1},
        {0.2, 0.4, 0.6}, {0.9, 0.1, 0.5}, {0.3, 0.7, 0.2}, {0.05, 0.5, 0.95}, {0.8, 0.8, 0.1}, {0.6, 0.3, 0.9},
    };
    Tsl::CPtr<HC::CColorSpaceCalRGB> space = Tsl::MakeObject<HC::CColorSpaceCalRGB>(
        Value("[/CalRGB << /WhitePoint [0.9505 1 1.089] /Gamma [2.2 2.2 2.2] "
              "/Matrix [0.4124 0.2126 0.0193 0.3576 0.7152 0.1192 0.1805 0.0722 0.9505] >>]")
            .Get());
    std::vector<std::vector<double>> levels;
    for (const std::vector<double>& colour : colours) {
        for (double value : colour)
            levels.push_back({value * 255.0});
    }
    const std::vector<std::vector<double>> grays = RunTransicc("*Gray22", "*sRGB", levels);
    ASSERT_EQ(grays.size(), levels.size());
    std::vector<std::vector<double>> expected;
    for (std::size_t i = 0; i < colours.size(); ++i)
        expected.push_back({grays[3 * i][0], grays[3 * i + 1][0], grays[3 * i + 2][0]});
    ExpectWithinOne(*space, colours, expected);
}

TEST_F(Transicc, CalGrayWithGamma22)
{
    const std::vector<std::vector<double>> colours = {{0}, {1}, {0.5}, {0.1}, {0.25}, {0.75}, {0.9}, {0.02}};
    Tsl::CPtr<HC::CColorSpaceCalGray> space = Tsl::MakeObject<HC::CColorSpaceCalGray>(
        Value("[/CalGray << /WhitePoint [0.9505 1 1.089] /Gamma 2.2 >>]").Get());
    std::vector<std::vector<double>> levels;
    for (const std::vector<double>& colour : colours)
        levels.push_back({colour[0] * 255.0});
    ExpectWithinOne(*space, colours, RunTransicc("*Gray22", "*sRGB", levels));
}

} // namespace
