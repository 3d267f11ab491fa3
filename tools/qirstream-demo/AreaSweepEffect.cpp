#include "AreaSweepEffect.h"

#include "qirstream/effects/SequenceAnimation.h"
#include "qirstream/effects/TweenAnimation.h"
#include "qirstream/model/Area.h"

namespace qirstream_demo {

using namespace qirstream;

AreaSweepEffect::AreaSweepEffect(
    const std::string& name, uint32_t layer, const Color& color, double periodMs, double bandWidth)
    : AreaEffect(name, layer, false)
    , halfWidth_(bandWidth / 2.0)
{
    SetFixedColor(color);
    SetFixedOpacity(1.0);
    // The band starts just outside the left edge and leaves just past the right one, so every
    // pass lights each position exactly once.
    auto sweep = std::make_shared<SequenceAnimation>(Animation::Endless);
    sweep->AddAnimation(
        std::make_shared<TweenAnimation>(-1.0 - halfWidth_, 1.0 + halfWidth_, periodMs, TweenType::Linear), "");
    Position = sweep;
    RenderUpdate();
}

std::string AreaSweepEffect::GetTypeName() const
{
    return "qirstream_demo.AreaSweepEffect";
}

AnimationListPtr AreaSweepEffect::GetAnimations()
{
    auto animations = AreaEffect::GetAnimations();
    animations->push_back(Position);
    return animations;
}

void AreaSweepEffect::RenderUpdate()
{
    const double centre = GetPosition();
    SetArea(Area(centre - halfWidth_, 1.0, centre + halfWidth_, -1.0, "sweep", false));
}

double AreaSweepEffect::GetPosition() const
{
    return Position->GetValue();
}

} // namespace qirstream_demo
