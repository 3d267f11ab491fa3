#include "qirstream/effects/AnimationEffect.h"

#include "qirstream/effects/ConstantAnimation.h"
#include "qirstream/effects/Player.h"

namespace qirstream {

const char* const AnimationEffect::SpeedKey = "Speed";

AnimationEffect::AnimationEffect(const std::string& name, uint32_t layer)
    : Effect(name, layer)
    , Speed(std::make_shared<ConstantAnimation>(1.0))
    , EffectPlayer(std::make_shared<Player>())
    , SpeedPlayer(std::make_shared<Player>())
    , BoundAnimations(std::make_shared<AnimationList>())
{
}

void AnimationEffect::Serialize(JSONNode* node) const
{
    Effect::Serialize(node);
    SerializeAttribute(node, SpeedKey, Speed);
}

void AnimationEffect::Deserialize(const JSONNode* node)
{
    Effect::Deserialize(node);
    Speed = DeserializeAttribute<Animation>(node, SpeedKey, Speed);
}

void AnimationEffect::Render()
{
    SpeedPlayer->Update();
    EffectPlayer->SetSpeed(Speed->GetValue());
    EffectPlayer->Update();
    if (!EffectPlayer->IsFinished()) {
        RenderUpdate();
    }
}

void AnimationEffect::Enable()
{
    Effect::Enable();
    BindAnimations();
    EffectPlayer->Start();
    SpeedPlayer->Start();
}

void AnimationEffect::Disable()
{
    Effect::Disable();
    EffectPlayer->Stop();
    SpeedPlayer->Stop();
}

void AnimationEffect::BindAnimations()
{
    BoundAnimations = GetAnimations();
    EffectPlayer->SetAnimations(BoundAnimations);
    SpeedPlayer->SetAnimations(MakeAnimationList(Speed));
}

void AnimationEffect::SetSpeedAnimation(const AnimationPtr& speed)
{
    if (speed) {
        Speed = speed;
    }
}

void AnimationEffect::SetPlayer(const IPlayerPtr& player)
{
    if (player) {
        EffectPlayer = player;
    }
}

double AnimationEffect::GetLength()
{
    double longest = 0.0;
    bool noneCounted = true;
    const AnimationListPtr animations = GetAnimations();
    for (const AnimationPtr& animation : *animations) {
        const double length = animation->GetTotalLength();
        if (!animation->IsEndless() && length > longest) {
            longest = length;
            noneCounted = false;
        }
    }
    return noneCounted ? Animation::Endless : longest;
}

bool AnimationEffect::IsEndless()
{
    return GetLength() == Animation::Endless;
}

} // namespace qirstream
