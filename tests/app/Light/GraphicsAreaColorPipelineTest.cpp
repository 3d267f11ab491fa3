#include "Source/Light/Sync/GraphicsAreaColorPipeline.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Qir {
namespace {

DarkColorTables DefaultTables() {
    return DarkColorTables::Build(3, 20, 0.005f, 0.01f, 0.01f, 0.03f);
}

TEST(DarkColorTablesTest, RampsFromTheFloorAndFallsBackWhenTheFloorIsNotBelowTheCeiling) {
    const auto tables = DefaultTables();
    ASSERT_EQ(tables.desaturation.size(), 20u);
    EXPECT_EQ(tables.desaturation[2], 0.0f);
    EXPECT_EQ(tables.desaturation[3], 0.0f);
    EXPECT_FLOAT_EQ(tables.desaturation[11], 8.0f / 17.0f);
    EXPECT_FLOAT_EQ(tables.darkAlphaL[0], 0.005f);
    EXPECT_FLOAT_EQ(tables.darkAlphaL[19], 0.005f + 0.005f / 17.0f * 16.0f);
    EXPECT_FLOAT_EQ(tables.darkAlphaAB[11], 0.01f + 0.02f / 17.0f * 8.0f);

    const auto fallback = DarkColorTables::Build(20, 20, 0.005f, 0.01f, 0.01f, 0.03f);
    EXPECT_EQ(fallback.floor, 3u);
    EXPECT_EQ(fallback.ceiling, 20u);
}

TEST(DarkColorTablesTest, DarkLimitRoundsHalfAwayFromZeroAndStaysAboveTheFloor) {
    const auto tables = DefaultTables();
    struct Case {
        float brightness;
        std::uint32_t limit;
    };
    const Case cases[] = {{1.0f, 20}, {3.5f, 20}, {0.5f, 10}, {0.525f, 11}, {0.475f, 10}, {0.1f, 4}, {0.0f, 4}};
    for (const auto& c : cases) {
        EXPECT_EQ(tables.DarkLimit(c.brightness), c.limit) << c.brightness;
    }
}

TEST(AreaDelayLineTest, CapacityFollowsDelayAndLoopRate) {
    EXPECT_EQ(AreaDelayLine::CapacityFor(0, 60.0f), 1);
    EXPECT_EQ(AreaDelayLine::CapacityFor(6, 60.0f), 7);
    EXPECT_EQ(AreaDelayLine::CapacityFor(12, 30.0f), 7);
    EXPECT_EQ(AreaDelayLine::CapacityFor(1, 30.0f), 2);  // ceil(0.5) + 1
}

// Each colour leaves a line of n entries n - 1 passes after it went in; the first output of a new
// or resized line comes on its n-th pass.
TEST(AreaDelayLineTest, ColoursComeOutAfterCapacityMinusOnePasses) {
    for (std::int32_t n : {1, 2, 7}) {
        AreaDelayLine line;
        line.Resize(n);
        int firstOutputPass = -1;
        for (int pass = 0; pass < 20; ++pass) {
            AreaDelayLine::Rgb out{};
            if (line.Push({static_cast<double>(pass), 0.0, 0.0}, out)) {
                if (firstOutputPass < 0) {
                    firstOutputPass = pass;
                }
                EXPECT_EQ(out[0], static_cast<double>(pass - (n - 1))) << "capacity " << n;
            }
        }
        EXPECT_EQ(firstOutputPass, n - 1) << "capacity " << n;
    }
    AreaDelayLine line;
    line.Resize(3);
    AreaDelayLine::Rgb out{};
    line.Push({1, 1, 1}, out);
    EXPECT_EQ(line.Next()[0], 1.0);
    line.Resize(3);  // same capacity keeps the content
    EXPECT_EQ(line.Next()[0], 1.0);
    line.Resize(4);
    EXPECT_FALSE(line.Push({2, 2, 2}, out));
}

class AreaPipelineTest : public ::testing::Test {
protected:
    void Run(const Graphics::AreaColor& target, int passes = 1) {
        for (int i = 0; i < passes; ++i) {
            ComputeAreaColor(target, rect, levels, settings, tables, state, r, g, b);
        }
    }
    DarkColorTables tables = DefaultTables();
    AreaPassSettings settings;
    AreaSmoothing state;
    Graphics::AreaRect rect{0.0f, 0.0f, 1.0f, 1.0f};
    std::vector<float> levels;
    float r = -1, g = -1, b = -1;
};

TEST_F(AreaPipelineTest, UnsmoothedColoursComeBackAsAnalysed) {
    struct Case {
        Graphics::AreaColor in;
        float r, g, b;
    };
    const Case cases[] = {
        {{1, 0, 0, 0, 1}, 1, 0, 0},
        {{0, 0, 1, 0, 1}, 0, 0, 1},
        {{0.5f, 0.5f, 0.5f, 0, 1}, 0.5f, 0.5f, 0.5f},
        {{0.2f, 0.6f, 0.3f, 0, 1}, 0.2f, 0.6f, 0.3f},
        {{0.21404114f, 0, 0, 0, 0}, 0.5f, 0, 0},  // linear input comes out encoded
    };
    settings.gamutCorrection = 2;
    for (const auto& c : cases) {
        Run(c.in);
        EXPECT_NEAR(r, c.r, 0.003f);
        EXPECT_NEAR(g, c.g, 0.003f);
        EXPECT_NEAR(b, c.b, 0.003f);
    }
}

TEST_F(AreaPipelineTest, BrightnessRaisesOnlyUpToALargestComponentOfOne) {
    settings.brightness = 2.0f;
    Run({0.5f, 0.25f, 0.0f, 0, 1});
    EXPECT_NEAR(r, 1.0f, 0.003f);
    EXPECT_NEAR(g, 0.5f, 0.003f);
    Run({0.8f, 0.4f, 0.0f, 0, 1});
    EXPECT_NEAR(r, 1.0f, 0.003f);
    EXPECT_NEAR(g, 0.5f, 0.003f);
    settings.brightness = 0.5f;
    Run({0.8f, 0.4f, 0.0f, 0, 1});
    EXPECT_NEAR(r, 0.4f, 0.003f);
}

TEST_F(AreaPipelineTest, BlackScreenIsBlackWithoutBackgroundLightingAndDimNeutralWithIt) {
    settings.blackThreshold = 5.0 / 255.0;
    Run({0.01f, 0.01f, 0.01f, 0, 1});
    EXPECT_EQ(r + g + b, 0.0f) << "below the black threshold";

    settings.backgroundLighting = true;
    settings.alphaL = settings.alphaAB = 0.3f;
    state.lab = {60.0f, 40.0f, -20.0f};
    Run({0, 0, 0, 0, 1}, 400);
    EXPECT_GE(state.lab.L, 0.9f);
    EXPECT_LT(state.lab.L, 60.0f);
    settings.smoothing = false;  // slider held: the dark alphas are 1 as well
    settings.alphaL = settings.alphaAB = 1.0f;
    Run({0, 0, 0, 0, 1});
    EXPECT_FLOAT_EQ(state.lab.L, 0.9f);
    EXPECT_NEAR(state.lab.a, 0.0f, 1e-3f);
    EXPECT_NEAR(state.lab.b, 0.0f, 1e-3f);
    EXPECT_GT(r, 0.0f);
    EXPECT_NEAR(r, g, 1e-3f);
    EXPECT_NEAR(g, b, 1e-3f);
}

TEST_F(AreaPipelineTest, DarkColoursAreDesaturatedByTheirLargestComponent) {
    settings.backgroundLighting = true;
    // Largest 8-bit component 11, every component at least 3: keeps (11 - 3) / 17 of a and b.
    const Graphics::AreaColor dark{11.5f / 255.0f, 3.5f / 255.0f, 5.5f / 255.0f, 0, 1};
    Run(dark);
    AreaSmoothing plain;
    AreaPassSettings off = settings;
    off.backgroundLighting = false;
    float ignored;
    ComputeAreaColor(dark, rect, levels, off, tables, plain, ignored, ignored, ignored);
    EXPECT_FLOAT_EQ(state.lab.a, plain.lab.a * (8.0f / 17.0f));
    EXPECT_FLOAT_EQ(state.lab.b, plain.lab.b * (8.0f / 17.0f));
}

TEST_F(AreaPipelineTest, DarkAlphasTakeOverOnTheThresholdPassAndOneBrightPassResets) {
    settings.backgroundLighting = true;
    settings.darknessThreshold = 25;
    settings.alphaL = settings.alphaAB = 1.0f;  // preset alphas jump straight to the target
    settings.rateScale = 0.5f;
    const Graphics::AreaColor dark{10.0f / 255.0f, 10.0f / 255.0f, 10.0f / 255.0f, 0, 1};
    state.lab = {50.0f, 0.0f, 0.0f};
    Run(dark, 24);
    const float presetL = state.lab.L;
    EXPECT_EQ(state.darkFrames, 24);
    state.lab.L = 50.0f;
    Run(dark);  // the 25th dark pass smooths with the dark alpha
    EXPECT_EQ(state.darkFrames, 25);
    const float alpha = ScaleAlphaToRate(tables.darkAlphaL[10], 0.5f);
    EXPECT_FLOAT_EQ(state.lab.L, (1.0f - alpha) * 50.0f + alpha * presetL);
    Run({0.5f, 0.5f, 0.5f, 0, 1});
    EXPECT_EQ(state.darkFrames, 0);
}

TEST_F(AreaPipelineTest, AlphaScalesWithTheMeasuredRate) {
    EXPECT_FLOAT_EQ(ScaleAlphaToRate(0.5f, 30.0f / 30.0f), 0.5f);
    EXPECT_FLOAT_EQ(ScaleAlphaToRate(0.5f, 30.0f / 60.0f), 1.0f - std::pow(0.5f, 0.5f));
    EXPECT_FLOAT_EQ(ScaleAlphaToRate(0.3f, 30.0f / 15.0f), 1.0f - 0.7f * 0.7f);
}

TEST_F(AreaPipelineTest, AudioLevelFollowsTheAreasSideOfTheScreen) {
    settings.withAudio = true;
    settings.audioLocalization = true;
    settings.audioMinBrightness = 0.0f;
    settings.audioMaxBrightness = 5.0f;
    levels = {0.5f, 0.25f};
    struct Case {
        Graphics::AreaRect rect;
        float factor;
    };
    const Case cases[] = {{{0, 0, 1, 1}, 0.75f}, {{0, 0, 0.5f, 1}, 0.5f}, {{0.5f, 0, 1, 1}, 0.25f},
                          {{0.25f, 0, 0.75f, 1}, 0.5f * 0.5f + 0.25f * 0.5f}};
    for (const auto& c : cases) {
        rect = c.rect;
        Run({0.8f, 0.4f, 0.2f, 0, 1});
        EXPECT_FLOAT_EQ(state.audioFactor, c.factor);
    }
    settings.audioLocalization = false;
    Run({0.8f, 0.4f, 0.2f, 0, 1});
    EXPECT_FLOAT_EQ(state.audioFactor, 0.5f);
    settings.audioMinBrightness = 0.6f;
    Run({0.8f, 0.4f, 0.2f, 0, 1});
    EXPECT_FLOAT_EQ(state.audioFactor, 0.6f);
}

}  // namespace
}  // namespace Qir
