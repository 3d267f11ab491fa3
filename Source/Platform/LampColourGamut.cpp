#include "Source/Platform/LampColourGamut.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace Util {
namespace {

struct Point {
    float x;
    float y;
};

using Polygon = std::array<Point, 7>;

constexpr Point kWhite{0.31272662f, 0.32902312f};

// Red (0), green (3) and blue (5) with four points on the triangle's edges.
constexpr Polygon kRgbPolygon{{{0.700606f, 0.299301f},
                               {0.52812636f, 0.4454302f},
                               {0.43331143f, 0.5257598f},
                               {0.17241573f, 0.7467974f},
                               {0.15124717f, 0.34139687f},
                               {0.135503f, 0.039879f},
                               {0.37319f, 0.14899404f}}};

constexpr Polygon kLampPolygon{{{0.700606f, 0.299301f},
                                {0.5426274f, 0.44402146f},
                                {0.47696772f, 0.5041707f},
                                {0.17201246f, 0.7445657f},
                                {0.15232524f, 0.30859485f},
                                {0.135503f, 0.039879f},
                                {0.33613017f, 0.13198099f}}};

using Matrix = std::array<std::array<float, 3>, 3>;

constexpr Matrix kRgbToXyz{{{0.62590516f, 0.15781012f, 0.16675471f},
                            {0.26738858f, 0.6835349f, 0.04907649f},
                            {8.308e-05f, 0.0739433f, 1.0148036f}}};

constexpr Matrix kXyzToRgb{{{1.7586658f, -0.37673822f, -0.27076846f},
                            {-0.69157124f, 1.6188241f, 0.03535321f},
                            {0.0502471f, -0.11792419f, 0.9828585f}}};

float Decode(float value) {
    if (value <= 0.0f) {
        return 0.0f;
    }
    if (value >= 1.0f) {
        return 1.0f;
    }
    if (value > 0.04045f) {
        return std::pow((value + 0.055f) / 1.055f, 2.4f);
    }
    return value / 12.92f;
}

float Encode(float linear) {
    if (linear <= 0.0f) {
        return 0.0f;
    }
    if (linear >= 1.0f) {
        return 1.0f;
    }
    if (linear > 0.0031308f) {
        return 1.055f * std::pow(linear, 0.41666666f) - 0.055f;
    }
    return 12.92f * linear;
}

float Snap(float value) {
    if (value > -1e-06f && value < 1e-06f) {
        return 0.0f;
    }
    if (value > 0.999999f && value < 1.000001f) {
        return 1.0f;
    }
    return value;
}

std::array<float, 3> Multiply(const Matrix& m, const std::array<float, 3>& v) {
    std::array<float, 3> result{};
    for (std::size_t row = 0; row < 3; ++row) {
        result[row] = m[row][0] * v[0] + m[row][1] * v[1] + m[row][2] * v[2];
    }
    return result;
}

// Maps p from the source polygon to the target polygon: each sector (W, S_i, S_i+1) is carried
// affinely onto (W, T_i, T_i+1).
Point Warp(Point p, const Polygon& source, const Polygon& target) {
    const float px = p.x - kWhite.x;
    const float py = p.y - kWhite.y;
    for (std::size_t i = 0; i < source.size(); ++i) {
        const std::size_t j = (i + 1) % source.size();
        const float ix = source[i].x - kWhite.x;
        const float iy = source[i].y - kWhite.y;
        const float jx = source[j].x - kWhite.x;
        const float jy = source[j].y - kWhite.y;
        const float determinant = ix * jy - iy * jx;
        const float a = (px * jy - py * jx) / determinant;
        const float b = (ix * py - iy * px) / determinant;
        if (a >= 0.0f && b >= 0.0f) {
            return Point{kWhite.x + a * (target[i].x - kWhite.x) + b * (target[j].x - kWhite.x),
                         kWhite.y + a * (target[i].y - kWhite.y) + b * (target[j].y - kWhite.y)};
        }
    }
    return p;
}

}  // namespace

XYBrightness RGBToXYBrightness(float red, float green, float blue) {
    const std::array<float, 3> screen{std::clamp(red, 0.0f, 1.0f), std::clamp(green, 0.0f, 1.0f),
                                      std::clamp(blue, 0.0f, 1.0f)};
    const float brightness = std::max({screen[0], screen[1], screen[2]});

    std::array<float, 3> xyz = Multiply(kRgbToXyz, {Decode(screen[0]), Decode(screen[1]), Decode(screen[2])});
    for (float& value : xyz) {
        value = Snap(value);
    }
    const float sum = xyz[0] + xyz[1] + xyz[2];
    Point chromaticity{0.0f, 0.0f};
    if (sum != 0.0f) {
        chromaticity = Point{xyz[0] / sum, xyz[1] / sum};
    }
    const Point warped = Warp(chromaticity, kRgbPolygon, kLampPolygon);
    return XYBrightness{warped.x, warped.y, brightness};
}

OptionalRGBAColor XYBrightnessToRGB(float x, float y, float brightness) {
    const Point warped = Warp(Point{x, y}, kLampPolygon, kRgbPolygon);
    float bigX = 0.0f;
    float bigZ = 0.0f;
    if (warped.y != 0.0f) {
        bigX = warped.x / warped.y;
        bigZ = (1.0f - warped.x - warped.y) / warped.y;
    }
    std::array<float, 3> linear = Multiply(kXyzToRgb, {bigX, 1.0f, bigZ});
    for (float& value : linear) {
        value = std::max(Snap(value), 0.0f);
    }
    const float level = Decode(brightness);
    const float strongest = std::max({linear[0], linear[1], linear[2]});
    for (float& value : linear) {
        value = strongest > 0.0f ? value * (level / strongest) : level;
    }
    OptionalRGBAColor result;
    result.value = RGBAColor{Encode(linear[0]), Encode(linear[1]), Encode(linear[2]), 1.0f};
    result.present = true;
    return result;
}

}  // namespace Util
