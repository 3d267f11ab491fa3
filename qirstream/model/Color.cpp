#include "qirstream/model/Color.h"

#include <algorithm>
#include <cmath>

namespace qirstream {

const char* const Color::RKey = "R";
const char* const Color::GKey = "G";
const char* const Color::BKey = "B";
const char* const Color::AlphaKey = "Alpha";

namespace {

struct MirekPoint {
    int upTo;
    double x;
    double y;
};

// Fixed (x, y) points of the colour temperature ranges, by upper mirek bound.
constexpr MirekPoint kMirekPoints[] = {
    {196, 0.312987362, 0.323103173},
    {279, 0.372681144, 0.371764524},
    {365, 0.431628222, 0.402182599},
    {454, 0.483089605, 0.414386536},
};
constexpr double kWarmestX = 0.526685851;
constexpr double kWarmestY = 0.413295716;

double encode_gamma(double c)
{
    return c > 0.0031308 ? 1.055 * std::pow(c, 1.0 / 2.4) - 0.055 : 12.92 * c;
}

double decode_gamma(double c)
{
    return c > 0.04045 ? std::pow((c + 0.055) / 1.055, 2.4) : c / 12.92;
}

double clamp_unit(double value)
{
    if (value > 1.0) {
        return 1.0;
    }
    if (value < 0.0) {
        return 0.0;
    }
    return value; // NaN passes unchanged
}

} // namespace

Color::Color(double r, double g, double b)
    : Color(r, g, b, 1.0)
{
}

Color::Color(double r, double g, double b, double alpha)
    : R(r)
    , G(g)
    , B(b)
    , Alpha(alpha)
    , UnscaledR(r)
    , UnscaledG(g)
    , UnscaledB(b)
{
}

Color Color::FromXY(double x, double y, double brightness, double maximum)
{
    Color color;
    color.Alpha = 1.0;
    color.SetFromXY(x, y, brightness, maximum);
    return color;
}

Color Color::FromMirek(int mirek, double brightness, double maximum)
{
    double x = kWarmestX;
    double y = kWarmestY;
    for (const MirekPoint& point : kMirekPoints) {
        if (mirek <= point.upTo) {
            x = point.x;
            y = point.y;
            break;
        }
    }
    return FromXY(x, y, brightness, maximum);
}

void Color::SetFromXY(double x, double y, double brightness, double maximum)
{
    if (brightness <= 0.0 || y <= 0.0) {
        R = G = B = 0.0;
        UnscaledR = UnscaledG = UnscaledB = 0.0;
        return;
    }
    const double z = 1.0 - x - y;
    const double Y = brightness / maximum;
    const double X = (Y / y) * x;
    const double Z = (Y / y) * z;

    R = encode_gamma(3.2406 * X - 1.5372 * Y - 0.4986 * Z);
    G = encode_gamma(-0.9689 * X + 1.8758 * Y + 0.0415 * Z);
    B = encode_gamma(0.0557 * X - 0.204 * Y + 1.057 * Z);
    UnscaledR = R;
    UnscaledG = G;
    UnscaledB = B;

    const double largest = std::max({R, G, B});
    if (largest > 1.0) {
        R /= largest;
        G /= largest;
        B /= largest;
    }
    Clamp();
}

std::vector<double> Color::GetRGBA() const
{
    return {R, G, B, Alpha};
}

void Color::GetUnscaledRGB(double& r, double& g, double& b) const
{
    r = UnscaledR;
    g = UnscaledG;
    b = UnscaledB;
}

void Color::GetXY(double& brightness, double& x, double& y) const
{
    if (UnscaledR == 0.0 && UnscaledG == 0.0 && UnscaledB == 0.0) {
        brightness = x = y = 0.0;
        return;
    }
    const double r = decode_gamma(UnscaledR) * 100.0;
    const double g = decode_gamma(UnscaledG) * 100.0;
    const double b = decode_gamma(UnscaledB) * 100.0;
    const double X = 0.4124 * r + 0.3576 * g + 0.1805 * b;
    const double Y = 0.2126 * r + 0.7152 * g + 0.0722 * b;
    const double Z = 0.0193 * r + 0.1192 * g + 0.9505 * b;
    x = X / (X + Y + Z);
    y = Y / (X + Y + Z);
    brightness = Y;
}

double Color::GetCurrentBrightness() const
{
    return std::max({R, G, B});
}

void Color::ApplyBrightness(double brightness)
{
    const double target = clamp_unit(brightness);
    const double largest = std::max({R, G, B});
    if (!(largest > 0.0)) {
        return;
    }
    R = target * (R / largest);
    G = target * (G / largest);
    B = target * (B / largest);
}

void Color::Clamp()
{
    R = clamp_unit(R);
    G = clamp_unit(G);
    B = clamp_unit(B);
    Alpha = clamp_unit(Alpha);
}

bool Color::operator==(const Color& other) const
{
    return !(std::fabs(R - other.R) > 0.01) && !(std::fabs(G - other.G) > 0.01) && !(std::fabs(B - other.B) > 0.01) &&
           !(std::fabs(Alpha - other.Alpha) > 0.01);
}

void Color::Serialize(JSONNode* node) const
{
    Serializable::Serialize(node);
    SerializeValue(node, RKey, R);
    SerializeValue(node, GKey, G);
    SerializeValue(node, BKey, B);
    SerializeValue(node, AlphaKey, Alpha);
}

void Color::Deserialize(const JSONNode* node)
{
    DeserializeValue(node, RKey, &R, 0.0);
    DeserializeValue(node, GKey, &G, 0.0);
    DeserializeValue(node, BKey, &B, 0.0);
    DeserializeValue(node, AlphaKey, &Alpha, 0.0);
}

std::string Color::GetTypeName() const
{
    return "qirstream.Color";
}

} // namespace qirstream
