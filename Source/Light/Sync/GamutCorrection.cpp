#include "Source/Light/Sync/GamutCorrection.h"

#include "Source/Light/Sync/ColorConversion.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kWhiteX = 95.047f;
constexpr float kWhiteY = 100.0f;
constexpr float kWhiteZ = 108.883f;
constexpr int kBisectionSteps = 10;

struct Triple {
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
};

Triple Midpoint(const Triple& first, const Triple& second) {
    return {(first.x + second.x) / 2.0f, (first.y + second.y) / 2.0f, (first.z + second.z) / 2.0f};
}

bool InRange(const Triple& rgb) {
    const auto inside = [](float c) { return c > -0.05f && c < 1.01f; };
    return inside(rgb.x) && inside(rgb.y) && inside(rgb.z);
}

// Linear channels times 100 to XYZ on the 0..100 scale.
Triple LinearRgbToXyz100(const Triple& rgb) {
    const float r = rgb.x * 100.0f;
    const float g = rgb.y * 100.0f;
    const float b = rgb.z * 100.0f;
    return {0.4124f * r + 0.3576f * g + 0.1805f * b, 0.2126f * r + 0.7152f * g + 0.0722f * b,
            0.0193f * r + 0.1192f * g + 0.9505f * b};
}

// XYZ on the 0..1 scale to RGB, encoded when asked.
Triple XyzToRgb(const Triple& xyz, bool encoded) {
    Triple rgb{3.2406f * xyz.x - 1.5372f * xyz.y - 0.4986f * xyz.z,
               -0.9689f * xyz.x + 1.8758f * xyz.y + 0.0415f * xyz.z,
               0.0557f * xyz.x - 0.2040f * xyz.y + 1.0570f * xyz.z};
    if (encoded) {
        rgb = {Qir::ColorConversion::EncodeSrgb(rgb.x), Qir::ColorConversion::EncodeSrgb(rgb.y),
               Qir::ColorConversion::EncodeSrgb(rgb.z)};
    }
    return rgb;
}

Triple Decoded(float r, float g, float b, bool encoded) {
    if (!encoded) {
        return {r, g, b};
    }
    return {Qir::ColorConversion::DecodeSrgb(r), Qir::ColorConversion::DecodeSrgb(g),
            Qir::ColorConversion::DecodeSrgb(b)};
}

float SignedPower(float value, float exponent) {
    if (value == 0.0f) {
        return 0.0f;
    }
    const float magnitude = std::pow(std::fabs(value), exponent);
    return value < 0.0f ? -magnitude : magnitude;
}

// Bisects between a point inside the gamut and one outside; toRgb maps a point to RGB.
template <class ToRgb>
Triple Bisect(Triple inside, Triple outside, ToRgb toRgb) {
    for (int step = 0; step < kBisectionSteps; ++step) {
        const Triple middle = Midpoint(inside, outside);
        if (InRange(toRgb(middle))) {
            inside = middle;
        } else {
            outside = middle;
        }
    }
    const Triple rgb = toRgb(Midpoint(inside, outside));
    return InRange(rgb) ? rgb : toRgb(inside);
}

struct WhiteIpt {
    float i = 0.0f;
    float p = 0.0f;
    float t = 0.0f;
};

const WhiteIpt& WhitePointIpt() {
    static const WhiteIpt white = [] {
        WhiteIpt result;
        Graphics::XYZToIPT(kWhiteX / 100.0f, kWhiteY / 100.0f, kWhiteZ / 100.0f, result.i, result.p, result.t);
        return result;
    }();
    return white;
}

}  // namespace

namespace Graphics {

void XYZToIPT(float x, float y, float z, float& i, float& p, float& t) {
    const float l = SignedPower(0.4002f * x + 0.7075f * y - 0.0807f * z, 0.43f);
    const float m = SignedPower(-0.2280f * x + 1.1500f * y + 0.0612f * z, 0.43f);
    const float s = SignedPower(0.9184f * z, 0.43f);
    i = 0.4f * l + 0.4f * m + 0.2f * s;
    p = 4.455f * l - 4.851f * m + 0.396f * s;
    t = 0.8056f * l + 0.3572f * m - 1.1628f * s;
}

void IPTToXYZ(float i, float p, float t, float& x, float& y, float& z) {
    // The inverse of the IPT matrix, then of the LMS matrix, computed once in double precision.
    static const auto inverse = [] {
        const double a[3][3] = {{0.4, 0.4, 0.2}, {4.455, -4.851, 0.396}, {0.8056, 0.3572, -1.1628}};
        const double b[3][3] = {{0.4002, 0.7075, -0.0807}, {-0.2280, 1.1500, 0.0612}, {0.0, 0.0, 0.9184}};
        const auto invert = [](const double m[3][3], double out[3][3]) {
            const double det = m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
                               m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
                               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
            out[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
            out[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
            out[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
            out[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
            out[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
            out[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
            out[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
            out[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
            out[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
        };
        struct Inverses {
            double ipt[3][3];
            double lms[3][3];
        } result{};
        invert(a, result.ipt);
        invert(b, result.lms);
        return result;
    }();
    const auto& n = inverse.ipt;
    const float l = SignedPower(static_cast<float>(n[0][0] * i + n[0][1] * p + n[0][2] * t), 1.0f / 0.43f);
    const float m = SignedPower(static_cast<float>(n[1][0] * i + n[1][1] * p + n[1][2] * t), 1.0f / 0.43f);
    const float s = SignedPower(static_cast<float>(n[2][0] * i + n[2][1] * p + n[2][2] * t), 1.0f / 0.43f);
    const auto& k = inverse.lms;
    x = static_cast<float>(k[0][0] * l + k[0][1] * m + k[0][2] * s);
    y = static_cast<float>(k[1][0] * l + k[1][1] * m + k[1][2] * s);
    z = static_cast<float>(k[2][0] * l + k[2][1] * m + k[2][2] * s);
}

void GamutCorrectionXYZ(float& r, float& g, float& b, bool encoded) {
    if (InRange({r, g, b})) {
        return;
    }
    const Triple outside = LinearRgbToXyz100(Decoded(r, g, b, encoded));
    const Triple inside{kWhiteX * outside.y / 100.0f, outside.y, kWhiteZ * outside.y / 100.0f};
    const Triple result = Bisect(inside, outside, [encoded](const Triple& xyz) {
        return XyzToRgb({xyz.x / 100.0f, xyz.y / 100.0f, xyz.z / 100.0f}, encoded);
    });
    r = result.x;
    g = result.y;
    b = result.z;
}

void GamutCorrectionIPT(float& r, float& g, float& b, bool encoded) {
    const WhiteIpt& white = WhitePointIpt();
    if (InRange({r, g, b})) {
        return;
    }
    const Triple xyz = LinearRgbToXyz100(Decoded(r, g, b, encoded));
    Triple outside;
    XYZToIPT(xyz.x / 100.0f, xyz.y / 100.0f, xyz.z / 100.0f, outside.x, outside.y, outside.z);
    const Triple inside{outside.x, outside.x * white.p / white.i, outside.x * white.t / white.i};
    const Triple result = Bisect(inside, outside, [encoded](const Triple& ipt) {
        Triple point;
        IPTToXYZ(ipt.x, ipt.y, ipt.z, point.x, point.y, point.z);
        return XyzToRgb(point, encoded);
    });
    r = result.x;
    g = result.y;
    b = result.z;
}

}  // namespace Graphics

namespace Corvane {

void RGBToLab(const Graphics::AreaColor& color, float& L, float& a, float& b) {
    const Triple linear = Decoded(color.r, color.g, color.b, color.isSrgb != 0);
    const Qir::LabColor lab = Qir::ColorConversion::LinearRgbToLab(linear.x, linear.y, linear.z);
    L = lab.L;
    a = lab.a;
    b = lab.b;
}

void XYZToRGB(float x, float y, float z, int gamutCorrection, float& r, float& g, float& b) {
    Qir::ColorConversion::XyzToRgb(x, y, z, r, g, b);
    if (gamutCorrection == GamutCorrectionIpt) {
        Graphics::GamutCorrectionIPT(r, g, b, true);
    } else if (gamutCorrection == GamutCorrectionXyz) {
        Graphics::GamutCorrectionXYZ(r, g, b, true);
    }
    r = std::clamp(r, 0.0f, 1.0f);
    g = std::clamp(g, 0.0f, 1.0f);
    b = std::clamp(b, 0.0f, 1.0f);
}

}  // namespace Corvane
