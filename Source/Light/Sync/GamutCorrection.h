#pragma once

#include "Source/Graphics/AnalysisTypes.h"

namespace Graphics {

// Moves an out-of-range colour towards the grey of equal luminance Y, in XYZ. The colour keeps its
// encoding (sRGB-encoded when `encoded`, linear otherwise); an in-range colour is left as it is.
void GamutCorrectionXYZ(float& r, float& g, float& b, bool encoded);
// The same in IPT: the intensity I stays, only P and T move towards the grey.
void GamutCorrectionIPT(float& r, float& g, float& b, bool encoded);
// X, Y, Z on the 0..1 scale.
void XYZToIPT(float x, float y, float z, float& i, float& p, float& t);
void IPTToXYZ(float i, float p, float t, float& x, float& y, float& z);

}  // namespace Graphics

namespace Corvane {

// How XYZToRGB brings an out-of-gamut colour back; other values act as None.
enum GamutCorrectionMode : int { GamutCorrectionNone = 0, GamutCorrectionXyz = 1, GamutCorrectionIpt = 2 };

// L*a*b* of a colour; sRGB-encoded channels are decoded (and so clamped) first, linear ones are
// taken as they are.
void RGBToLab(const Graphics::AreaColor& color, float& L, float& a, float& b);
// X, Y, Z divided by the white's, to sRGB-encoded red, green, blue, each 0..1.
void XYZToRGB(float x, float y, float z, int gamutCorrection, float& r, float& g, float& b);

}  // namespace Corvane
