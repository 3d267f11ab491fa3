#include "Source/Light/Sync/ColorConversion.h"
#include "Source/Light/Sync/GamutCorrection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qir {
namespace {

using namespace ColorConversion;

struct LabCase {
    const char* name;
    std::uint32_t r, g, b;
    float L, a, bStar;
};

// Palette colours through DecodeSrgb and LinearRgbToLab, against the CIELAB values of the same
// colours; the program's rounded matrix keeps them within a few hundredths.
TEST(ColorConversionTest, PaletteColoursToLab) {
    const LabCase cases[] = {
        {"black", 0, 0, 0, 0.0f, 0.0f, 0.0f},
        {"white", 255, 255, 255, 100.0f, 0.0f, 0.0f},
        {"red", 255, 0, 0, 53.24f, 80.09f, 67.20f},
        {"green", 0, 255, 0, 87.73f, -86.18f, 83.18f},
        {"blue", 0, 0, 255, 32.30f, 79.19f, -107.86f},
        {"grey 50%", 128, 128, 128, 53.59f, 0.0f, 0.0f},
    };
    for (const auto& c : cases) {
        const LabColor lab = PaletteColorToLab(Graphics::Color{c.r, c.g, c.b, 0, 8});
        EXPECT_NEAR(lab.L, c.L, 0.05f) << c.name;
        EXPECT_NEAR(lab.a, c.a, 0.1f) << c.name;
        EXPECT_NEAR(lab.b, c.bStar, 0.1f) << c.name;
    }
    // Ten-bit colours scale by 1023.
    const LabColor tenBit = PaletteColorToLab(Graphics::Color{1023, 0, 0, 0, 10});
    EXPECT_NEAR(tenBit.L, 53.24f, 0.05f);
}

TEST(ColorConversionTest, BlackIsExactlyZeroBothWays) {
    const LabColor lab = LinearRgbToLab(0.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(lab.L, 116.0f * 0.13793103f - 16.0f);
    EXPECT_NEAR(lab.L, 0.0f, 1e-5f);
    EXPECT_EQ(lab.a, 0.0f);
    EXPECT_EQ(lab.b, 0.0f);
    float x, y, z, r, g, b;
    LabToXyz({0.0f, 0.0f, 0.0f}, x, y, z);
    XyzToRgb(x, y, z, r, g, b);
    EXPECT_EQ(r, 0.0f);
    EXPECT_EQ(g, 0.0f);
    EXPECT_EQ(b, 0.0f);
}

TEST(ColorConversionTest, SrgbCodingClampsAndTakesBothBranches) {
    struct Case {
        float in, decoded;
    };
    const Case decode[] = {{-0.5f, 0.0f}, {0.0f, 0.0f}, {0.04045f, 0.04045f / 12.92f}, {0.5f, 0.21404114f},
                           {1.0f, 1.0f},  {1.7f, 1.0f}};
    for (const auto& c : decode) {
        EXPECT_FLOAT_EQ(DecodeSrgb(c.in), c.decoded) << c.in;
    }
    const Case encode[] = {{-1.0f, 0.0f}, {0.0031308f, 0.0031308f * 12.92f}, {0.21404114f, 0.5f}, {3.0f, 1.0f}};
    for (const auto& c : encode) {
        EXPECT_NEAR(EncodeSrgb(c.in), c.decoded, 1e-6f) << c.in;
    }
}

TEST(ColorConversionTest, LightnessEightTakesTheLinearBranch) {
    float x, y, z;
    LabToXyz({8.0f, 0.0f, 0.0f}, x, y, z);
    EXPECT_FLOAT_EQ(y, 8.0f * 0.0011070565f);
    LabToXyz({8.5f, 0.0f, 0.0f}, x, y, z);
    const float fy = 8.5f * 0.00862069f + 0.13793103f;
    EXPECT_FLOAT_EQ(y, fy * fy * fy);
}

TEST(ColorConversionTest, RoundTripsReturnTheEncodedColour) {
    const float colours[][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}, {0.2f, 0.4f, 0.6f}, {0.9f, 0.5f, 0.1f}};
    for (const auto& c : colours) {
        const LabColor lab = LinearRgbToLab(DecodeSrgb(c[0]), DecodeSrgb(c[1]), DecodeSrgb(c[2]));
        float x, y, z, r, g, b;
        LabToXyz(lab, x, y, z);
        XyzToRgb(x, y, z, r, g, b);
        EXPECT_NEAR(r, c[0], 0.002f);
        EXPECT_NEAR(g, c[1], 0.002f);
        EXPECT_NEAR(b, c[2], 0.002f);
    }
}

TEST(GamutCorrectionTest, WhiteAndBlackPassAndEveryModeAgreesInsideTheGamut) {
    for (int mode : {0, 1, 2, 7}) {
        float r, g, b;
        Corvane::XYZToRGB(1.0f, 1.0f, 1.0f, mode, r, g, b);
        EXPECT_NEAR(r, 1.0f, 1e-5f);
        EXPECT_NEAR(g, 1.0f, 1e-5f);
        EXPECT_NEAR(b, 1.0f, 1e-5f);
        Corvane::XYZToRGB(0.0f, 0.0f, 0.0f, mode, r, g, b);
        EXPECT_EQ(r + g + b, 0.0f);
        float r0, g0, b0;
        Corvane::XYZToRGB(0.3f, 0.2f, 0.6f, 0, r0, g0, b0);
        Corvane::XYZToRGB(0.3f, 0.2f, 0.6f, mode, r, g, b);
        EXPECT_EQ(r, r0);
        EXPECT_EQ(g, g0);
        EXPECT_EQ(b, b0);
    }
}

TEST(GamutCorrectionTest, RgbToLabDecodesOnlyEncodedColours) {
    float L, a, b;
    Corvane::RGBToLab({1, 1, 1, 0, 1}, L, a, b);
    EXPECT_NEAR(L, 100.0f, 0.01f);
    EXPECT_NEAR(a, 0.0f, 0.02f);
    EXPECT_NEAR(b, 0.0f, 0.02f);
    Corvane::RGBToLab({2, 2, 2, 0, 1}, L, a, b);  // decoding clamps to 1
    EXPECT_NEAR(L, 100.0f, 0.01f);
    Corvane::RGBToLab({2, 2, 2, 0, 0}, L, a, b);  // a linear channel above 1 passes into XYZ
    EXPECT_GT(L, 120.0f);
}

// The range limits are exclusive: -0.05 and 1.01 are already out of range.
TEST(GamutCorrectionTest, OutOfRangeColoursMoveIntoRangeKeepingLuminanceOrIntensity) {
    struct Case {
        float r, g, b;
    };
    const Case cases[] = {{1.01f, 0.5f, 0.5f}, {-0.05f, 0.5f, 0.5f}, {1.4f, -0.3f, 0.2f}, {0.1f, 0.2f, 1.8f}};
    for (const auto& c : cases) {
        const float luminance = 0.2126f * c.r + 0.7152f * c.g + 0.0722f * c.b;
        float r = c.r, g = c.g, b = c.b;
        Graphics::GamutCorrectionXYZ(r, g, b, false);
        for (float v : {r, g, b}) {
            EXPECT_GT(v, -0.05f);
            EXPECT_LT(v, 1.01f);
        }
        EXPECT_NEAR(0.2126f * r + 0.7152f * g + 0.0722f * b, luminance, 0.01f) << c.r << " " << c.g << " " << c.b;
        EXPECT_NE(r, c.r);

        r = c.r, g = c.g, b = c.b;
        Graphics::GamutCorrectionIPT(r, g, b, false);
        for (float v : {r, g, b}) {
            EXPECT_GT(v, -0.05f);
            EXPECT_LT(v, 1.01f);
        }
    }
    float r = 0.3f, g = 0.6f, b = 0.9f;
    Graphics::GamutCorrectionIPT(r, g, b, false);
    EXPECT_EQ(r, 0.3f);
    EXPECT_EQ(g, 0.6f);
    EXPECT_EQ(b, 0.9f);
}

TEST(GamutCorrectionTest, IptRoundTripIsExact) {
    const float points[][3] = {{0.95047f, 1.0f, 1.08883f}, {0.2f, 0.1f, 0.05f}, {0.0f, 0.0f, 0.0f}, {0.4f, 0.2f, 0.9f}};
    for (const auto& p : points) {
        float i, pp, t, x, y, z;
        Graphics::XYZToIPT(p[0], p[1], p[2], i, pp, t);
        Graphics::IPTToXYZ(i, pp, t, x, y, z);
        EXPECT_NEAR(x, p[0], 1e-5f);
        EXPECT_NEAR(y, p[1], 1e-5f);
        EXPECT_NEAR(z, p[2], 1e-5f);
    }
    float i, p, t;
    Graphics::XYZToIPT(0.95047f, 1.0f, 1.08883f, i, p, t);
    EXPECT_NEAR(p, 0.0f, 0.02f);
    EXPECT_NEAR(t, 0.0f, 0.02f);
}

}  // namespace
}  // namespace Qir
