#include "qirstream/effects/LightSourceEffect.h"

#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/Point.h"
#include "qirstream/effects/Vector3.h"
#include "qirstream/model/QirMath.h"

namespace qirstream {

const char* const LightSourceEffect::XKey = "X";
const char* const LightSourceEffect::YKey = "Y";
const char* const LightSourceEffect::RadiusKey = "Radius";

LightSourceEffect::LightSourceEffect(const std::string& name, uint32_t layer)
    : ColorAnimationEffect(name, layer, false)
    , Radius(std::make_shared<ConstantAnimation>(1.0))
    , X(std::make_shared<ConstantAnimation>(0.0))
    , Y(std::make_shared<ConstantAnimation>(0.0))
{
}

void LightSourceEffect::Serialize(JSONNode* node) const
{
    ColorAnimationEffect::Serialize(node);
    SerializeAttribute(node, XKey, X);
    SerializeAttribute(node, YKey, Y);
    SerializeAttribute(node, RadiusKey, Radius);
}

void LightSourceEffect::Deserialize(const JSONNode* node)
{
    ColorAnimationEffect::Deserialize(node);
    X = DeserializeAttribute<Animation>(node, XKey, X);
    Y = DeserializeAttribute<Animation>(node, YKey, Y);
    Radius = DeserializeAttribute<Animation>(node, RadiusKey, Radius);
}

std::string LightSourceEffect::GetTypeName() const
{
    return "qirstream.LightSourceEffect";
}

AnimationListPtr LightSourceEffect::GetAnimations()
{
    AnimationListPtr animations = ColorAnimationEffect::GetAnimations();
    animations->insert(animations->end(), {X, Y, Radius});
    return animations;
}

void LightSourceEffect::SetPositionAnimation(const AnimationPtr& x, const AnimationPtr& y)
{
    X = x;
    Y = y;
}

double LightSourceEffect::FallOff(double distance, double radius)
{
    if (radius == 0.0 || distance > radius) {
        return 0.0;
    }
    return QirMath::easeInQuad(distance, 1.0, 0.0, radius);
}

Color LightSourceEffect::GetColor(const LightPtr& light)
{
    const Location& position = light->GetPosition();
    const double distance =
        Vector3::FromPoints(Point(X->GetValue(), Y->GetValue()), Point(position.GetX(), position.GetY())).GetLength();
    Color color(R->GetValue(), G->GetValue(), B->GetValue(), FallOff(distance, Radius->GetValue()) * A->GetValue());
    // The colour-animation rules come before the effect's intensity here.
    ApplyIntensityAndOpacity(color);
    ApplyIntensity(color);
    return color;
}

} // namespace qirstream
