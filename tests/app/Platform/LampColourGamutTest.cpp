#include "Source/Platform/LampColourGamut.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace Util {
namespace {

constexpr float kTolerance = 1e-5f;

struct ToXYCase {
    const char* name;
    float red, green, blue;
    float x, y, brightness;
};

void PrintTo(const ToXYCase& c, std::ostream* out) { *out << c.name; }

class RGBToXY : public ::testing::TestWithParam<ToXYCase> {};

TEST_P(RGBToXY, GivesTheLampChromaticity) {
    const ToXYCase& c = GetParam();
    const XYBrightness result = RGBToXYBrightness(c.red, c.green, c.blue);
    EXPECT_NEAR(result.x, c.x, kTolerance);
    EXPECT_NEAR(result.y, c.y, kTolerance);
    EXPECT_NEAR(result.brightness, c.brightness, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RGBToXY,
    ::testing::Values(ToXYCase{"Red", 1, 0, 0, 0.700606f, 0.299301f, 1},
                      ToXYCase{"Green", 0, 1, 0, 0.17201246f, 0.7445657f, 1},
                      ToXYCase{"Blue", 0, 0, 1, 0.135503f, 0.039879f, 1},
                      ToXYCase{"White", 1, 1, 1, 0.31272662f, 0.32902312f, 1},
                      ToXYCase{"Black", 0, 0, 0, 0.000708f, -0.021548f, 0},
                      ToXYCase{"ClampedToRed", 1.5f, -0.2f, 0, 0.700606f, 0.299301f, 1},
                      ToXYCase{"DarkGreyStaysWhitePoint", 0.25f, 0.25f, 0.25f, 0.31272662f, 0.32902312f, 0.25f}),
    [](const ::testing::TestParamInfo<ToXYCase>& info) { return std::string(info.param.name); });

struct ToRGBCase {
    const char* name;
    float x, y, brightness;
    float red, green, blue;
};

void PrintTo(const ToRGBCase& c, std::ostream* out) { *out << c.name; }

class XYToRGB : public ::testing::TestWithParam<ToRGBCase> {};

TEST_P(XYToRGB, GivesTheScreenColour) {
    const ToRGBCase& c = GetParam();
    const OptionalRGBAColor result = XYBrightnessToRGB(c.x, c.y, c.brightness);
    EXPECT_TRUE(result.present);
    EXPECT_EQ(result.value.alpha, 1.0f);
    EXPECT_NEAR(result.value.red, c.red, kTolerance);
    EXPECT_NEAR(result.value.green, c.green, kTolerance);
    EXPECT_NEAR(result.value.blue, c.blue, kTolerance);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, XYToRGB,
    // The rounded white point (0.3127, 0.329) lands just off W: a hint of blue, as on the cards.
    ::testing::Values(ToRGBCase{"RoundedWhiteHalf", 0.3127f, 0.329f, 0.5f, 0.49993f, 0.49996f, 0.5f},
                      ToRGBCase{"WhiteHalfIsGrey", 0.31272662f, 0.32902312f, 0.5f, 0.5f, 0.5f, 0.5f},
                      ToRGBCase{"WhiteFull", 0.31272662f, 0.32902312f, 1, 1, 1, 1},
                      ToRGBCase{"WhiteZeroIsBlack", 0.31272662f, 0.32902312f, 0, 0, 0, 0},
                      ToRGBCase{"WhiteAboveOneAsOne", 0.31272662f, 0.32902312f, 3, 1, 1, 1},
                      ToRGBCase{"LampRed", 0.700606f, 0.299301f, 1, 1, 0, 0},
                      ToRGBCase{"Origin", 0, 0, 1, 0, 0.31014f, 1}),
    [](const ::testing::TestParamInfo<ToRGBCase>& info) { return std::string(info.param.name); });

TEST(LampColourGamut, LampVerticesRoundTripToPrimaries) {
    const float primaries[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (const auto& rgb : primaries) {
        const XYBrightness xy = RGBToXYBrightness(rgb[0], rgb[1], rgb[2]);
        const OptionalRGBAColor back = XYBrightnessToRGB(xy.x, xy.y, xy.brightness);
        EXPECT_NEAR(back.value.red, rgb[0], 1e-4f);
        EXPECT_NEAR(back.value.green, rgb[1], 1e-4f);
        EXPECT_NEAR(back.value.blue, rgb[2], 1e-4f);
    }
}

TEST(LampColourGamut, OutsideChromaticityIsExtrapolatedWithoutNegativeChannels) {
    // Beyond the red corner: still warped, negative channels become 0.
    const OptionalRGBAColor result = XYBrightnessToRGB(0.8f, 0.2f, 1.0f);
    EXPECT_GE(result.value.red, 0.0f);
    EXPECT_GE(result.value.green, 0.0f);
    EXPECT_GE(result.value.blue, 0.0f);
    EXPECT_NEAR(std::max({result.value.red, result.value.green, result.value.blue}), 1.0f, kTolerance);
}

}  // namespace
}  // namespace Util
