#include "qirstream/effects/SphereLightSourceEffect.h"

#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/LightSourceEffect.h"
#include "qirstream/effects/Vector3.h"

namespace qirstream {

const char* const SphereLightSourceEffect::ZKey = "Z";

SphereLightSourceEffect::SphereLightSourceEffect(const std::string& name, uint32_t layer)
    : ColorAnimationEffect(name, layer, false)
    , Radius(std::make_shared<ConstantAnimation>(1.0))
    , X(std::make_shared<ConstantAnimation>(0.0))
    , Y(std::make_shared<ConstantAnimation>(0.0))
    , Z(std::make_shared<ConstantAnimation>(0.0))
{
}

void SphereLightSourceEffect::Serialize(JSONNode* node) const
{
    ColorAnimationEffect::Serialize(node);
    SerializeAttribute(node, LightSourceEffect::XKey, X);
    SerializeAttribute(node, LightSourceEffect::YKey, Y);
    SerializeAttribute(node, ZKey, Z);
    SerializeAttribute(node, LightSourceEffect::RadiusKey, Radius);
}

void SphereLightSourceEffect::Deserialize(const JSONNode* node)
{
    ColorAnimationEffect::Deserialize(node);
    X = DeserializeAttribute<Animation>(node, LightSourceEffect::XKey, X);
    Y = DeserializeAttribute<Animation>(node, LightSourceEffect::YKey, Y);
    Z = DeserializeAttribute<Animation>(node, ZKey, Z);
    Radius = DeserializeAttribute<Animation>(node, LightSourceEffect::RadiusKey, Radius);
}

std::string SphereLightSourceEffect::GetTypeName() const
{
    return "qirstream.SphereLightSourceEffect";
}

AnimationListPtr SphereLightSourceEffect::GetAnimations()
{
    AnimationListPtr animations = ColorAnimationEffect::GetAnimations();
    animations->insert(animations->end(), {X, Y, Z, Radius});
    return animations;
}

void SphereLightSourceEffect::SetPositionAnimation(const AnimationPtr& x, const AnimationPtr& y, const AnimationPtr& z)
{
    X = x;
    Y = y;
    Z = z;
}

Color SphereLightSourceEffect::GetColor(const LightPtr& light)
{
    const Location source(X->GetValue(), Y->GetValue(), Z->GetValue());
    const double distance = Vector3::FromLocations(source, light->GetPosition()).GetLength();
    const double opacity = LightSourceEffect::FallOff(distance, Radius->GetValue()) * A->GetValue();
    Color color(R->GetValue(), G->GetValue(), B->GetValue(), opacity);
    ApplyIntensityAndOpacity(color);
    ApplyIntensity(color);
    return color;
}

} // namespace qirstream
