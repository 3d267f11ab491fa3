#pragma once

#include <cstdint>
#include <memory>
#include <tuple>

namespace Graphics {

class IPixelFilter;

// A colour stored into an area: r, g, b, a in 0 ... 1; isSrgb 1 when r, g, b are sRGB-encoded.
struct AreaColor {
    float r = 0;
    float g = 0;
    float b = 0;
    float a = 0;
    std::uint8_t isSrgb = 0;

    bool operator==(const AreaColor&) const = default;
};

// One colour of an analysis result: integer channels of the given bit depth (8 or 10).
struct Color {
    std::uint32_t r = 0;
    std::uint32_t g = 0;
    std::uint32_t b = 0;
    std::uint32_t a = 0;
    std::uint32_t bitDepth = 8;

    bool operator==(const Color&) const = default;
};

// First the trimean colour, then the mean colour.
using AnalysisResult = std::tuple<Color, Color>;

struct AreaRect {
    float x1 = 0;
    float y1 = 0;
    float x2 = 0;
    float y2 = 0;

    bool operator==(const AreaRect&) const = default;
};

// One capture area: its rectangle as fractions of the bitmap's view and its colours.
struct AnalyzedArea {
    AreaColor trimeanColor{0, 0, 0, 0, 1};
    AreaColor previousTrimeanColor{0, 0, 0, 0, 1};
    AreaColor meanColor{0, 0, 0, 0, 1};
    AreaColor previousMeanColor{0, 0, 0, 0, 1};
    AreaColor outputColor;
    AreaRect rect;
    std::shared_ptr<IPixelFilter> pixelFilter;

    AnalyzedArea() = default;
    explicit AnalyzedArea(const AreaRect& areaRect) : rect(areaRect) {}
};

struct TrimeanOptions {
    bool useRandomSampling = true;
    bool async = false;
};

}  // namespace Graphics
