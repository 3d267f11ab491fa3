#include "AreaSweepEffect.h"

#include "qirstream/effects/SequenceAnimation.h"
#include "qirstream/effects/TweenAnimation.h"
#include "qirstream/model/Area.h"

namespace qirstream_demo {

using namespace qirstream;

AreaSweepEffect::AreaSweepEffect(const std::string& name, uint32_t layer, const Color& color, double periodMs,
                                 double bandWidth)
    : AreaEffect(name, layer, false), halfWidth_(bandWidth / 2.0) {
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

std::string AreaSweepEffect::GetTypeName() const {
    return "qirstream_demo.AreaSweepEffect";
}

AnimationListPtr AreaSweepEffect::GetAnimations() {
    auto animations = AreaEffect::GetAnimations();
    animations->push_back(Position);
    return animations;
}

// The band is moved in place, so that a frame allocates nothing; it is made anew only when
// the area list no longer holds it (after the effect was read from a file, for example).
void AreaSweepEffect::RenderUpdate() {
    const double centre = GetPosition();
    const Location topLeft(centre - halfWidth_, 1.0, 0.0);
    const Location bottomRight(centre + halfWidth_, -1.0, 0.0);
    const AreaListPtr& areas = GetAreas();
    if (!band_ || areas->size() != 1 || areas->front() != band_) {
        SetArea(Area(topLeft, bottomRight, "sweep", false));
        band_ = std::dynamic_pointer_cast<Area>(areas->front());
        return;
    }
    band_->SetTopLeft(topLeft);
    band_->SetBottomRight(bottomRight);
}

double AreaSweepEffect::GetPosition() const {
    return Position->GetValue();
}

}  // namespace qirstream_demo
