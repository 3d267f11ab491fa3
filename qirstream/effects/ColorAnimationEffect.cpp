#include "qirstream/effects/ColorAnimationEffect.h"

#include "qirstream/effects/ConstantAnimation.h"

namespace qirstream {

const char* const ColorAnimationEffect::RKey = "R";
const char* const ColorAnimationEffect::GKey = "G";
const char* const ColorAnimationEffect::BKey = "B";
const char* const ColorAnimationEffect::AKey = "A";
const char* const ColorAnimationEffect::IKey = "I";
const char* const ColorAnimationEffect::OpacityBoundToIntensityKey = "OpacityBoundToIntensity";

ColorAnimationEffect::ColorAnimationEffect(const std::string& name, uint32_t layer, bool opacityBoundToIntensity)
    : AnimationEffect(name, layer)
    , R(std::make_shared<ConstantAnimation>(1.0))
    , G(std::make_shared<ConstantAnimation>(1.0))
    , B(std::make_shared<ConstantAnimation>(1.0))
    , A(std::make_shared<ConstantAnimation>(1.0))
    , OpacityBoundToIntensity(opacityBoundToIntensity)
{
}

void ColorAnimationEffect::Serialize(JSONNode* node) const
{
    AnimationEffect::Serialize(node);
    SerializeAttribute(node, RKey, R);
    SerializeAttribute(node, GKey, G);
    SerializeAttribute(node, BKey, B);
    SerializeAttribute(node, AKey, A);
    SerializeAttribute(node, IKey, I);
    SerializeValue(node, OpacityBoundToIntensityKey, OpacityBoundToIntensity);
}

void ColorAnimationEffect::Deserialize(const JSONNode* node)
{
    AnimationEffect::Deserialize(node);
    R = DeserializeAttribute<Animation>(node, RKey, R);
    G = DeserializeAttribute<Animation>(node, GKey, G);
    B = DeserializeAttribute<Animation>(node, BKey, B);
    A = DeserializeAttribute<Animation>(node, AKey, A);
    I = DeserializeAttribute<Animation>(node, IKey, I);
    DeserializeValue(node, OpacityBoundToIntensityKey, &OpacityBoundToIntensity, false);
}

AnimationListPtr ColorAnimationEffect::GetAnimations()
{
    if (I) {
        return MakeAnimationList(R, G, B, A, I);
    }
    return MakeAnimationList(R, G, B, A);
}

void ColorAnimationEffect::SetColorAnimation(const AnimationPtr& r, const AnimationPtr& g, const AnimationPtr& b)
{
    R = r;
    G = g;
    B = b;
}

void ColorAnimationEffect::SetFixedColor(const Color& color)
{
    SetColorAnimation(std::make_shared<ConstantAnimation>(color.GetR()),
                      std::make_shared<ConstantAnimation>(color.GetG()),
                      std::make_shared<ConstantAnimation>(color.GetB()));
}

void ColorAnimationEffect::SetFixedOpacity(double opacity)
{
    A = std::make_shared<ConstantAnimation>(opacity);
}

void ColorAnimationEffect::ApplyIntensityAndOpacity(Color& color) const
{
    if (I) {
        color.ApplyBrightness(I->GetValue());
    }
    if (OpacityBoundToIntensity) {
        color.SetAlpha(A->GetValue() * color.GetCurrentBrightness());
    }
}

} // namespace qirstream
