#pragma once

#include "Source/Graphics/AnalysisTypes.h"
#include "Source/Light/Sync/ColorConversion.h"

#include <array>
#include <cstdint>
#include <vector>

namespace Qir {

// The three tables for dark colours, indexed by the largest 8-bit component of a dark colour.
struct DarkColorTables {
    std::uint32_t floor = 3;     // "DesaturationFloor"
    std::uint32_t ceiling = 20;  // "DesaturationCeiling": the number of entries of each table
    std::vector<float> desaturation;
    std::vector<float> darkAlphaL;
    std::vector<float> darkAlphaAB;

    // A floor not below the ceiling falls back to floor 3 and ceiling 20.
    static DarkColorTables Build(std::uint32_t floor, std::uint32_t ceiling, float alphaLFloor, float alphaLCeiling,
                                 float alphaABFloor, float alphaABCeiling);
    // The 8-bit level under which every component of a colour counts as dark, at a brightness.
    std::uint32_t DarkLimit(float brightness) const;
};

// What the interpolation loop keeps per area from pass to pass.
struct AreaSmoothing {
    LabColor lab;
    float audioFactor = 0.0f;
    std::int32_t darkFrames = 0;
};

// The settings one loop pass applies to every area of the current capture option.
struct AreaPassSettings {
    float alphaL = 1.0f;  // the preset's alphas, already scaled to the loop rate
    float alphaAB = 1.0f;
    float rateScale = 0.5f;  // 30 / loop rate, for the dark alphas
    bool smoothing = true;
    float brightness = 1.0f;
    std::uint32_t darkLimit = 20;
    bool backgroundLighting = false;
    double blackThreshold = 0.0;
    int gamutCorrection = 0;
    bool withAudio = false;
    bool audioLocalization = false;
    float audioMinBrightness = 0.0f;
    float audioMaxBrightness = 1.0f;
    std::uint32_t darknessThreshold = 25;
};

// The per-pass alpha for an alpha s given per 1/30 s, at a loop rate of 30 / rateScale.
float ScaleAlphaToRate(float alpha, float rateScale);

// One area's colour for this pass: brightness, audio level, dark handling, smoothing in Lab,
// gamut mapping and the black cut-off, before the delay line. Updates the area's smoothing state.
void ComputeAreaColor(const Graphics::AreaColor& target, const Graphics::AreaRect& screenRect,
                      const std::vector<float>& audioLevels, const AreaPassSettings& settings,
                      const DarkColorTables& tables, AreaSmoothing& state, float& red, float& green, float& blue);

// The ring that delays an area's colours by the sync delay: a colour comes out n - 1 passes after
// it went in, the first one on the n-th pass of a new or resized line.
class AreaDelayLine {
public:
    using Rgb = std::array<double, 3>;

    AreaDelayLine() : mRing(1, Rgb{0.0, 0.0, 0.0}) {}

    // ceil(delay x loop rate / 60) + 1 entries, the product in single precision.
    static std::int32_t CapacityFor(std::int32_t syncDelay, float loopRate);
    // A new capacity resets both indices and the full flag and adds zero entries.
    void Resize(std::int32_t capacity);
    // Stores the colour; true with the colour leaving the line in `out` once the line is full.
    bool Push(const Rgb& colour, Rgb& out);
    // The colour the next output will carry.
    const Rgb& Next() const { return mRing.at(static_cast<std::size_t>(mRead)); }
    std::int32_t Capacity() const { return mCapacity; }

private:
    std::int32_t mCapacity = 1;
    std::int32_t mRead = 0;
    std::int32_t mWrite = 0;
    bool mFull = false;
    std::vector<Rgb> mRing;
};

}  // namespace Qir
