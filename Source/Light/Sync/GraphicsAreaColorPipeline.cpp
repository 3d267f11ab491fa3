#include "Source/Light/Sync/GraphicsAreaColorPipeline.h"

#include "Source/Light/Sync/GamutCorrection.h"

#include <algorithm>
#include <cmath>

namespace Qir {
namespace {

constexpr float kBackgroundLightness = 0.9f;

std::uint8_t To8Bit(float component) {
    return static_cast<std::uint8_t>(static_cast<int>(component * 255.0f));
}

float AudioLevelOf(const std::vector<float>& levels, const Graphics::AreaRect& rect, bool localisation) {
    if (localisation && levels.size() >= 2) {
        const float left = 2.0f * std::clamp(0.5f - rect.x1, 0.0f, 0.5f);
        const float right = 2.0f * std::clamp(rect.x2 - 0.5f, 0.0f, 0.5f);
        return levels[0] * left + levels[1] * right;
    }
    return levels[0];
}

}  // namespace

DarkColorTables DarkColorTables::Build(std::uint32_t floor, std::uint32_t ceiling, float alphaLFloor,
                                       float alphaLCeiling, float alphaABFloor, float alphaABCeiling) {
    DarkColorTables tables;
    if (floor >= ceiling) {
        floor = 3;
        ceiling = 20;
    }
    tables.floor = floor;
    tables.ceiling = ceiling;
    tables.desaturation.resize(ceiling);
    tables.darkAlphaL.resize(ceiling);
    tables.darkAlphaAB.resize(ceiling);
    const float n = static_cast<float>(ceiling);
    const float span = static_cast<float>(ceiling - floor);
    for (std::uint32_t i = 0; i < ceiling; ++i) {
        if (i < floor) {
            tables.desaturation[i] = 0.0f;
            tables.darkAlphaL[i] = alphaLFloor;
            tables.darkAlphaAB[i] = alphaABFloor;
            continue;
        }
        const float t = static_cast<float>(i - floor);
        tables.desaturation[i] = (n / span) * t / n;
        tables.darkAlphaL[i] = alphaLFloor + (alphaLCeiling - alphaLFloor) / span * t;
        tables.darkAlphaAB[i] = alphaABFloor + (alphaABCeiling - alphaABFloor) / span * t;
    }
    return tables;
}

std::uint32_t DarkColorTables::DarkLimit(float brightness) const {
    std::uint32_t limit = ceiling;
    if (brightness < 1.0f) {
        limit = static_cast<std::uint32_t>(std::lround(static_cast<float>(ceiling) * brightness));
    }
    if (limit < floor) {
        limit = floor + 1;
    }
    return limit;
}

float ScaleAlphaToRate(float alpha, float rateScale) {
    return 1.0f - std::pow(1.0f - alpha, rateScale);
}

void ComputeAreaColor(const Graphics::AreaColor& target, const Graphics::AreaRect& screenRect,
                      const std::vector<float>& audioLevels, const AreaPassSettings& settings,
                      const DarkColorTables& tables, AreaSmoothing& state, float& red, float& green, float& blue) {
    float r = target.r;
    float g = target.g;
    float b = target.b;
    const std::uint32_t darkLimit = settings.backgroundLighting ? settings.darkLimit : 0;

    // Brightness: raised only while the brightness is above 1, never past a largest component of 1.
    const float largest = std::max({r, g, b});
    if (largest >= static_cast<float>(darkLimit) / 255.0f) {
        const float factor = std::min(1.0f / largest, settings.brightness);
        r *= factor;
        g *= factor;
        b *= factor;
    }

    if (settings.withAudio && !audioLevels.empty()) {
        float level = AudioLevelOf(audioLevels, screenRect, settings.audioLocalization);
        level = std::clamp(level, settings.audioMinBrightness, settings.audioMaxBrightness);
        const float factor = std::min(1.0f / largest, level);
        state.audioFactor = factor;
        r = std::min(r * factor, 1.0f);
        g = std::min(g * factor, 1.0f);
        b = std::min(b * factor, 1.0f);
    }

    LabColor lab = target.isSrgb != 0
                       ? ColorConversion::LinearRgbToLab(ColorConversion::DecodeSrgb(r), ColorConversion::DecodeSrgb(g),
                                                         ColorConversion::DecodeSrgb(b))
                       : ColorConversion::LinearRgbToLab(r, g, b);

    float alphaL = settings.alphaL;
    float alphaAB = settings.alphaAB;
    if (settings.backgroundLighting) {
        const std::uint8_t r8 = To8Bit(r);
        const std::uint8_t g8 = To8Bit(g);
        const std::uint8_t b8 = To8Bit(b);
        const std::uint8_t brightest = std::max({r8, g8, b8});
        const std::uint32_t floor = tables.floor;
        const bool allDark = r8 < darkLimit && g8 < darkLimit && b8 < darkLimit;
        const bool allBelowFloor = r8 < floor && g8 < floor && b8 < floor;
        const bool noneBelowFloor = r8 >= floor && g8 >= floor && b8 >= floor;
        if (allDark && noneBelowFloor) {
            lab.a *= tables.desaturation[brightest];
            lab.b *= tables.desaturation[brightest];
        } else if (allBelowFloor) {
            lab = {kBackgroundLightness, 0.0f, 0.0f};
        }
        if (allDark) {
            ++state.darkFrames;
            if (state.darkFrames >= static_cast<std::int32_t>(settings.darknessThreshold)) {
                alphaL = settings.smoothing ? ScaleAlphaToRate(tables.darkAlphaL[brightest], settings.rateScale) : 1.0f;
                alphaAB =
                    settings.smoothing ? ScaleAlphaToRate(tables.darkAlphaAB[brightest], settings.rateScale) : 1.0f;
            }
        } else {
            state.darkFrames = 0;
        }
    }

    state.lab.L = (1.0f - alphaL) * state.lab.L + alphaL * lab.L;
    state.lab.a = (1.0f - alphaAB) * state.lab.a + alphaAB * lab.a;
    state.lab.b = (1.0f - alphaAB) * state.lab.b + alphaAB * lab.b;
    if (settings.backgroundLighting && state.lab.L < kBackgroundLightness) {
        state.lab.L = kBackgroundLightness;
    }

    float x, y, z;
    ColorConversion::LabToXyz(state.lab, x, y, z);
    Corvane::XYZToRGB(x, y, z, settings.gamutCorrection, red, green, blue);

    if (!settings.backgroundLighting && settings.blackThreshold >= std::max({red, green, blue})) {
        red = green = blue = 0.0f;
    }
}

std::int32_t AreaDelayLine::CapacityFor(std::int32_t syncDelay, float loopRate) {
    const float product = static_cast<float>(syncDelay) * loopRate / 60.0f;
    return static_cast<std::int32_t>(std::ceil(product)) + 1;
}

void AreaDelayLine::Resize(std::int32_t capacity) {
    capacity = std::max(capacity, 1);
    if (capacity == mCapacity) {
        return;
    }
    mRing.resize(static_cast<std::size_t>(capacity), Rgb{0.0, 0.0, 0.0});
    mCapacity = capacity;
    mRead = 0;
    mWrite = 0;
    mFull = false;
}

bool AreaDelayLine::Push(const Rgb& colour, Rgb& out) {
    mRing.at(static_cast<std::size_t>(mWrite)) = colour;
    const std::int32_t next = mWrite + 1;
    if (mFull) {
        mWrite = next >= mCapacity ? 0 : next;
    } else {
        mFull = next == mCapacity;
        mWrite = next >= mCapacity ? 0 : next;
        if (!mFull) {
            return false;
        }
    }
    out = mRing.at(static_cast<std::size_t>(mRead));
    mRead = mRead + 1 >= mCapacity ? 0 : mRead + 1;
    return true;
}

}  // namespace Qir
