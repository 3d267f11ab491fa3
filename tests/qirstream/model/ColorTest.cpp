#include "qirstream/model/Color.h"

#include <gtest/gtest.h>

using namespace qirstream;

TEST(ColorTest, ConstructorsSetAlphaAndKeepOutOfRangeValues)
{
    EXPECT_EQ(Color().GetAlpha(), 0.0);
    Color c(1.5, -0.5, 0.25);
    EXPECT_EQ(c.GetR(), 1.5);
    EXPECT_EQ(c.GetG(), -0.5);
    EXPECT_EQ(c.GetAlpha(), 1.0);
    c.Clamp();
    EXPECT_EQ(c.GetR(), 1.0);
    EXPECT_EQ(c.GetG(), 0.0);
    EXPECT_EQ(c.GetB(), 0.25);
    EXPECT_EQ(Color(0.1, 0.2, 0.3, 0.4).GetRGBA(), (std::vector<double> {0.1, 0.2, 0.3, 0.4}));
}

TEST(ColorTest, FromXYOfSaturatedRedScalesButKeepsUnscaledForGetXY)
{
    Color c = Color::FromXY(0.7, 0.3, 100, 100);
    EXPECT_NEAR(c.GetR(), 1.0, 1e-12);
    EXPECT_EQ(c.GetG(), 0.0);
    EXPECT_EQ(c.GetB(), 0.0);
    EXPECT_EQ(c.GetAlpha(), 1.0);
    double r, g, b;
    c.GetUnscaledRGB(r, g, b);
    EXPECT_NEAR(r, 2.1745, 1e-4);
    EXPECT_NEAR(g, -4.9738, 1e-4);
    EXPECT_NEAR(b, -0.9565, 1e-4);
    double brightness, x, y;
    c.GetXY(brightness, x, y);
    EXPECT_NEAR(brightness, 100, 0.05);
    EXPECT_NEAR(x, 0.7, 1e-3);
    EXPECT_NEAR(y, 0.3, 1e-3);

    // The clamped components alone would give another point.
    Color clamped(1, 0, 0);
    clamped.GetXY(brightness, x, y);
    EXPECT_NEAR(brightness, 21.26, 0.01);
    EXPECT_NEAR(x, 0.640, 1e-3);
    EXPECT_NEAR(y, 0.330, 1e-3);
}

TEST(ColorTest, FromXYWithinGamutNeedsNoScaling)
{
    Color c = Color::FromXY(0.4, 0.4, 50, 100);
    EXPECT_NEAR(c.GetR(), 0.8688, 1e-4);
    EXPECT_NEAR(c.GetG(), 0.7110, 1e-4);
    EXPECT_NEAR(c.GetB(), 0.4732, 1e-4);
    double brightness, x, y;
    c.GetXY(brightness, x, y);
    EXPECT_NEAR(brightness, 50, 0.05);
    EXPECT_NEAR(x, 0.4, 1e-3);
    EXPECT_NEAR(y, 0.4, 1e-3);
}

TEST(ColorTest, ZeroBrightnessOrZeroYGivesOpaqueBlack)
{
    for (Color c : {Color::FromXY(0.3, 0.3, 0, 100), Color::FromXY(0.3, 0, 50, 100), Color::FromXY(0.3, -0.1, 50, 100)}) {
        EXPECT_EQ(c.GetR(), 0.0);
        EXPECT_EQ(c.GetG(), 0.0);
        EXPECT_EQ(c.GetB(), 0.0);
        EXPECT_EQ(c.GetAlpha(), 1.0);
        double brightness = -1, x = -1, y = -1;
        c.GetXY(brightness, x, y);
        EXPECT_EQ(brightness, 0.0);
        EXPECT_EQ(x, 0.0);
        EXPECT_EQ(y, 0.0);
    }
}

struct MirekCase {
    int mirek;
    double x;
    double y;
};

class ColorMirekTest : public ::testing::TestWithParam<MirekCase> {};

TEST_P(ColorMirekTest, SelectsTheFixedPointOfItsRange)
{
    const MirekCase& row = GetParam();
    Color expected = Color::FromXY(row.x, row.y, 80, 100);
    Color actual = Color::FromMirek(row.mirek, 80, 100);
    EXPECT_EQ(actual.GetR(), expected.GetR());
    EXPECT_EQ(actual.GetG(), expected.GetG());
    EXPECT_EQ(actual.GetB(), expected.GetB());
}

INSTANTIATE_TEST_SUITE_P(Boundaries, ColorMirekTest,
    ::testing::Values(MirekCase {153, 0.312987362, 0.323103173}, MirekCase {196, 0.312987362, 0.323103173},
        MirekCase {197, 0.372681144, 0.371764524}, MirekCase {279, 0.372681144, 0.371764524},
        MirekCase {280, 0.431628222, 0.402182599}, MirekCase {365, 0.431628222, 0.402182599},
        MirekCase {366, 0.483089605, 0.414386536}, MirekCase {454, 0.483089605, 0.414386536},
        MirekCase {455, 0.526685851, 0.413295716}, MirekCase {500, 0.526685851, 0.413295716}),
    [](const auto& row) { return "mirek" + std::to_string(row.param.mirek); });

TEST(ColorTest, NeighbouringMirekRangesDiffer)
{
    for (int boundary : {196, 279, 365, 454}) {
        Color low = Color::FromMirek(boundary, 100, 100);
        Color high = Color::FromMirek(boundary + 1, 100, 100);
        EXPECT_FALSE(low.GetB() == high.GetB()) << boundary;
    }
}

TEST(ColorTest, ApplyBrightnessRescalesToTheLargestComponent)
{
    Color c(0.5, 0.25, 0);
    c.ApplyBrightness(1.0);
    EXPECT_EQ(c.GetR(), 1.0);
    EXPECT_EQ(c.GetG(), 0.5);
    EXPECT_EQ(c.GetB(), 0.0);
    c.ApplyBrightness(2.0);
    EXPECT_EQ(c.GetR(), 1.0);
    c.ApplyBrightness(-1);
    EXPECT_EQ(c.GetR(), 0.0);
    EXPECT_EQ(c.GetG(), 0.0);
    EXPECT_EQ(c.GetAlpha(), 1.0);
    Color black(0, 0, 0);
    black.ApplyBrightness(0.5);
    EXPECT_EQ(black.GetCurrentBrightness(), 0.0);
    EXPECT_EQ(Color(0.2, 0.7, 0.4).GetCurrentBrightness(), 0.7);
}

TEST(ColorTest, EqualityToleratesOneHundredth)
{
    EXPECT_TRUE(Color(0.5, 0.5, 0.5) == Color(0.505, 0.5, 0.5));
    EXPECT_FALSE(Color(0.5, 0.5, 0.5) == Color(0.511, 0.5, 0.5));
    EXPECT_FALSE(Color(0.5, 0.5, 0.5, 1.0) == Color(0.5, 0.5, 0.5, 0.98));
    // The unscaled components take no part.
    EXPECT_TRUE(Color::FromXY(0.7, 0.3, 100, 100) == Color(1, 0, 0));
}

TEST(ColorTest, JsonFormAndMissingMembers)
{
    Color c(0.5, 0.1234567, 1, 0.75);
    JSONNode node = JSONNode::make_object();
    c.Serialize(&node);
    EXPECT_EQ(node.write(), R"({"type":"qirstream.Color","R":0.5,"G":0.1234567,"B":1,"Alpha":0.75})");

    Color read(0.9, 0.9, 0.9, 0.9);
    read.DeserializeFromString(R"({"R":0.25})");
    EXPECT_EQ(read.GetR(), 0.25);
    EXPECT_EQ(read.GetG(), 0.0);
    EXPECT_EQ(read.GetB(), 0.0);
    EXPECT_EQ(read.GetAlpha(), 0.0);
}
