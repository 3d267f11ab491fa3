#include "qirstream/effects/ExplosionEffect.h"

#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/SequenceAnimation.h"
#include "qirstream/effects/TweenAnimation.h"

namespace qirstream {

namespace {

double clamp_to(double value, double duration)
{
    if (value < 0.0) {
        return 0.0;
    }
    return value > duration ? duration : value;
}

// Rises linearly from 0 to peak over riseTime, then falls back to 0 by duration.
AnimationPtr rise_and_fall(double peak, double riseTime, double duration)
{
    auto sequence = std::make_shared<SequenceAnimation>(0.0);
    sequence->AddAnimation(std::make_shared<TweenAnimation>(0.0, peak, riseTime, TweenType::Linear), "");
    sequence->AddAnimation(std::make_shared<TweenAnimation>(peak, 0.0, duration - riseTime, TweenType::Linear), "");
    return sequence;
}

} // namespace

ExplosionEffect::ExplosionEffect(const std::string& name, uint32_t layer)
    : LightSourceEffect(name, layer)
    , location_(0.0, 0.0, 0.0)
{
}

std::string ExplosionEffect::GetTypeName() const
{
    return "qirstream.ExplosionEffect";
}

void ExplosionEffect::PrepareEffect(const Color& color, const Location& location, double duration, double radius,
                                    double radiusRiseTime, double intensityRiseTime)
{
    location_ = location;
    duration_ = duration;
    color_ = color;
    radius_ = radius;
    radiusRiseTime_ = clamp_to(radiusRiseTime, duration);
    intensityRiseTime_ = clamp_to(intensityRiseTime, duration);
    PrepareColorAnimation();
    PreparePositionAnimation();
    PrepareRadiusAnimation();
}

void ExplosionEffect::PrepareColorAnimation()
{
    SetFixedColor(color_);
    SetFixedOpacity(color_.GetAlpha());
    SetIntensityAnimation(rise_and_fall(color_.GetCurrentBrightness(), intensityRiseTime_, duration_));
}

void ExplosionEffect::PreparePositionAnimation()
{
    SetPositionAnimation(std::make_shared<ConstantAnimation>(location_.GetX()),
                         std::make_shared<ConstantAnimation>(location_.GetY()));
}

void ExplosionEffect::PrepareRadiusAnimation()
{
    SetRadiusAnimation(rise_and_fall(radius_, radiusRiseTime_, duration_));
}

} // namespace qirstream
