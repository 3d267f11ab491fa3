#pragma once

#include "Source/Graphics/AnalysisTypes.h"

namespace Qir {

// A CIELAB colour: L 0 to 100, a and b unbounded.
struct LabColor {
    float L = 0.0f;
    float a = 0.0f;
    float b = 0.0f;

    bool operator==(const LabColor&) const = default;
};

// The colour arithmetic shared by both light synchronisers, with the program's own constants:
// rounded sRGB matrices, the D65 white as 95.047 / 100 / 108.883, single precision throughout.
// The thresholds of the synchronisers are compared with values computed by exactly these
// functions, so they must not be replaced by textbook double-precision formulas.
namespace ColorConversion {

// Gamma-encoded sRGB component (clamped to 0..1) to linear light.
float DecodeSrgb(float c);
// Linear component to gamma-encoded sRGB, clamped to 0..1.
float EncodeSrgb(float v);
LabColor LinearRgbToLab(float r, float g, float b);
// XYZ divided by the white point, so that white is (1, 1, 1).
void LabToXyz(const LabColor& lab, float& x, float& y, float& z);
// Normalised XYZ to gamma-encoded red, green, blue, each 0..1.
void XyzToRgb(float x, float y, float z, float& r, float& g, float& b);
// A palette colour (8-bit, or 10-bit for any other depth) through DecodeSrgb and LinearRgbToLab.
LabColor PaletteColorToLab(const Graphics::Color& color);

}  // namespace ColorConversion
}  // namespace Qir
