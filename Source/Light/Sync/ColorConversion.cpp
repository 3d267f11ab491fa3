#include "Source/Light/Sync/ColorConversion.h"

#include <algorithm>
#include <cmath>

namespace Qir::ColorConversion {
namespace {

float LabF(float t) {
    return t > 0.008856f ? std::pow(t, 0.33333334f) : 7.787f * t + 0.13793103f;
}

float LabFInverse(float f) {
    return f > 0.20689656f ? f * f * f : f * 0.12841855f - 0.017712904f;
}

}  // namespace

float DecodeSrgb(float c) {
    if (c <= 0.0f) {
        return 0.0f;
    }
    if (c >= 1.0f) {
        return 1.0f;
    }
    if (c > 0.04045f) {
        return std::pow((c + 0.055f) / 1.055f, 2.4f);
    }
    return c / 12.92f;
}

float EncodeSrgb(float v) {
    float encoded;
    if (v <= 0.0f) {
        encoded = 0.0f;
    } else if (v >= 1.0f) {
        encoded = 1.0f;
    } else if (v > 0.0031308f) {
        encoded = 1.055f * std::pow(v, 0.41666666f) - 0.055f;
    } else {
        encoded = 12.92f * v;
    }
    return std::clamp(encoded, 0.0f, 1.0f);
}

LabColor LinearRgbToLab(float red, float green, float blue) {
    const float r = 100.0f * red;
    const float g = 100.0f * green;
    const float b = 100.0f * blue;
    const float x = (0.4124f * r + 0.3576f * g + 0.1805f * b) / 95.047f;
    const float y = (0.2126f * r + 0.7152f * g + 0.0722f * b) / 100.0f;
    const float z = (0.0193f * r + 0.1192f * g + 0.9505f * b) / 108.883f;
    const float fx = LabF(x);
    const float fy = LabF(y);
    const float fz = LabF(z);
    return {116.0f * fy - 16.0f, 500.0f * (fx - fy), 200.0f * (fy - fz)};
}

void LabToXyz(const LabColor& lab, float& x, float& y, float& z) {
    const float fy = lab.L * 0.00862069f + 0.13793103f;
    const float fx = fy + lab.a * 0.002f;
    const float fz = fy - lab.b * 0.005f;
    x = LabFInverse(fx);
    z = LabFInverse(fz);
    y = lab.L > 8.0f ? fy * fy * fy : lab.L * 0.0011070565f;
}

void XyzToRgb(float x, float y, float z, float& r, float& g, float& b) {
    r = EncodeSrgb(3.080342f * x - 1.5373989f * y - 0.542943f * z);
    g = EncodeSrgb(-0.9211784f * x + 1.8759301f * y + 0.045248415f * z);
    b = EncodeSrgb(0.052881293f * x - 0.2040112f * y + 1.15113f * z);
}

LabColor PaletteColorToLab(const Graphics::Color& color) {
    const float scale = color.bitDepth == 8 ? 255.0f : 1023.0f;
    return LinearRgbToLab(DecodeSrgb(static_cast<float>(color.r) / scale),
                          DecodeSrgb(static_cast<float>(color.g) / scale),
                          DecodeSrgb(static_cast<float>(color.b) / scale));
}

}  // namespace Qir::ColorConversion
