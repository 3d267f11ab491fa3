#pragma once

#include "Source/Light/Sync/GamutCorrection.h"

#include <functional>
#include <memory>

namespace qirstream {
class Effect;
class Group;
}  // namespace qirstream
namespace Graphics {
struct AreaColor;
}

namespace Corvane {

// Where the explosion effect's area effects go: the streaming SDK's mixer of the light API's
// stream (its lock and its effect list) and the selected entertainment group of the active bridge.
class IExplosionLightTarget {
public:
    virtual ~IExplosionLightTarget() = default;
    virtual void AcquireMixerLock() = 0;
    virtual void ReleaseMixerLock() = 0;
    virtual void AddEffect(std::shared_ptr<qirstream::Effect> effect) = 0;
    // Empty when there is no bridge or no selected group.
    virtual std::shared_ptr<qirstream::Group> GetActiveGroup() = 0;
};

// The colour conversions that the flash animation eases through: a measured colour to CIE
// L*a*b*, and XYZ (relative to the white point) back to the lamps' RGB with a gamut-correction
// mode. By default those of the light road, which the graphics light synchroniser uses too.
struct AIColourConversions {
    std::function<void(const Graphics::AreaColor& colour, float& L, float& a, float& b)> rgbToLab = RGBToLab;
    std::function<void(float X, float Y, float Z, int gamutMode, float& red, float& green, float& blue)> xyzToRgb =
        XYZToRGB;
};

}  // namespace Corvane
