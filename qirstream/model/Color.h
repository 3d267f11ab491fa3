#pragma once

#include "qirstream/model/Serializable.h"

#include <vector>

namespace qirstream {

// Red, green, blue and alpha as doubles from 0 to 1, with conversions from
// CIE 1931 (x, y) and colour temperature and back to (x, y).
class Color : public Serializable {
public:
    static const char* const RKey;
    static const char* const GKey;
    static const char* const BKey;
    static const char* const AlphaKey;

    Color() = default;
    Color(double r, double g, double b);
    Color(double r, double g, double b, double alpha);
    // From CIE (x, y) and a brightness over its maximum. (A named maker:
    // as a constructor it would clash with the (r, g, b, alpha) one, and a
    // mirek constructor would capture calls such as Color(1, 0, 0).)
    static Color FromXY(double x, double y, double brightness, double maximum);
    // From a colour temperature in mirek and a brightness over its maximum.
    static Color FromMirek(int mirek, double brightness, double maximum);
    Color(const Color&) = default;
    Color& operator=(const Color&) = default;
    ~Color() override = default;

    double GetR() const { return R; }
    double GetG() const { return G; }
    double GetB() const { return B; }
    double GetAlpha() const { return Alpha; }
    void SetR(const double& r) { R = r; }
    void SetG(const double& g) { G = g; }
    void SetB(const double& b) { B = b; }
    void SetAlpha(const double& alpha) { Alpha = alpha; }

    std::vector<double> GetRGBA() const;
    void GetUnscaledRGB(double& r, double& g, double& b) const;
    // Brightness on a 0 to 100 scale, then x and y, of the unscaled components.
    void GetXY(double& brightness, double& x, double& y) const;
    double GetCurrentBrightness() const;
    void ApplyBrightness(double brightness);
    void Clamp();

    // Equal when every component differs by at most 0.01.
    bool operator==(const Color& other) const;
    bool operator!=(const Color& other) const { return !(*this == other); }

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

private:
    void SetFromXY(double x, double y, double brightness, double maximum);

    double R = 0.0;
    double G = 0.0;
    double B = 0.0;
    double Alpha = 0.0;
    double UnscaledR = 0.0;
    double UnscaledG = 0.0;
    double UnscaledB = 0.0;
};

// The colours of a light's gradient points, in point order.
using Colors = std::vector<Color>;

} // namespace qirstream
