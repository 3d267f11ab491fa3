#pragma once

namespace Util {

// A chromaticity in CIE 1931 xy and a brightness from 0 to 1.
struct XYBrightness {
    float x = 0.0f;
    float y = 0.0f;
    float brightness = 0.0f;
};

// A screen colour, each channel from 0 to 1.
struct RGBAColor {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
};

struct OptionalRGBAColor {
    RGBAColor value;
    bool present = false;
};

// Screen colour -> lamp chromaticity and brightness. The RGB primaries' triangle is warped
// piecewise linearly onto the lamps' gamut, so every lamp colour has a screen colour.
XYBrightness RGBToXYBrightness(float red, float green, float blue);

// Lamp chromaticity and brightness -> screen colour; the strongest channel carries the brightness.
OptionalRGBAColor XYBrightnessToRGB(float x, float y, float brightness);

}  // namespace Util
