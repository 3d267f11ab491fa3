#pragma once

#include "qirstream/effects/LightSourceEffect.h"
#include "qirstream/model/Location.h"

namespace qirstream {

// A one-shot flash: a light source whose radius and brightness rise from
// nothing to their peak and fall back within one duration. PrepareEffect sets
// it up; enabling then plays it. It does not end by itself: its owner
// finishes it.
class ExplosionEffect : public LightSourceEffect {
public:
    ExplosionEffect(const std::string& name, uint32_t layer);
    ~ExplosionEffect() override = default;

    std::string GetTypeName() const override;

    // Builds the animations of a flash; call before enabling. Rise times
    // are clamped to 0..duration.
    void PrepareEffect(const Color& color, const Location& location, double duration, double radius,
                       double radiusRiseTime, double intensityRiseTime);

    const Color& GetFlashColor() const { return color_; }
    const Location& GetLocation() const { return location_; }
    double GetDuration() const { return duration_; }
    double GetMaxRadius() const { return radius_; }
    double GetRadiusRiseTime() const { return radiusRiseTime_; }
    double GetIntensityRiseTime() const { return intensityRiseTime_; }

private:
    void PrepareColorAnimation();
    void PreparePositionAnimation();
    void PrepareRadiusAnimation();

    Color color_;
    Location location_;
    double radius_ = 0.0;
    double radiusRiseTime_ = 0.0;
    double intensityRiseTime_ = 0.0;
    double duration_ = 0.0;
};

} // namespace qirstream
