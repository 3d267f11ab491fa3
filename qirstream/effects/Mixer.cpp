#include "qirstream/effects/Mixer.h"

#include <algorithm>

namespace qirstream {

Mixer::Mixer()
    : Mixer(false)
{
}

Mixer::Mixer(bool lightsRetainColor)
    : effects_(std::make_shared<EffectList>())
    , group_(std::make_shared<Group>())
    , retainColor_(lightsRetainColor)
{
}

Mixer::~Mixer()
{
    group_.reset();
    effects_->clear();
}

void Mixer::AddEffect(const EffectPtr& effect)
{
    if (!effect) {
        return;
    }
    effect->UpdateGroup(group_);
    const uint32_t layer = effect->GetLayer();
    auto position = effects_->begin();
    while (position != effects_->end() && (*position)->GetLayer() <= layer) {
        ++position;
    }
    effects_->insert(position, effect);
}

void Mixer::AddEffects(const EffectListPtr& effects)
{
    if (!effects) {
        return;
    }
    for (const EffectPtr& effect : *effects) {
        AddEffect(effect);
    }
}

GroupPtr Mixer::GetGroup()
{
    return group_;
}

void Mixer::RemoveFinished()
{
    effects_->erase(std::remove_if(effects_->begin(), effects_->end(),
                                   [](const EffectPtr& effect) { return !effect || effect->IsFinished(); }),
                    effects_->end());
}

void Mixer::MixLight(Light& light, const LightPtr& lightPtr) const
{
    double r = 0.0;
    double g = 0.0;
    double b = 0.0;
    if (retainColor_) {
        const Color retained = light.GetColor();
        r = retained.GetR();
        g = retained.GetG();
        b = retained.GetB();
    }
    for (const EffectPtr& effect : *effects_) {
        if (!effect->IsEnabled()) {
            continue;
        }
        const Color color = effect->GetColor(lightPtr);
        const double alpha = color.GetAlpha();
        r = r * (1.0 - alpha) + color.GetR() * alpha;
        g = g * (1.0 - alpha) + color.GetG() * alpha;
        b = b * (1.0 - alpha) + color.GetB() * alpha;
    }
    light.SetColor(Color(r, g, b));
}

void Mixer::Render()
{
    RemoveFinished();
    for (const EffectPtr& effect : *effects_) {
        if (effect->IsEnabled()) {
            effect->Render();
        }
    }
    const LightListPtr& lights = group_->GetLights();
    if (!lights) {
        return;
    }
    for (const LightPtr& light : *lights) {
        if (light) {
            MixLight(*light, light);
        }
    }
}

void Mixer::SetGroup(const GroupPtr& group)
{
    if (!group) {
        return;
    }
    group_ = group;
    for (const EffectPtr& effect : *effects_) {
        effect->UpdateGroup(group_);
    }
}

EffectPtr Mixer::GetEffectByName(const std::string& name)
{
    for (const EffectPtr& effect : *effects_) {
        if (effect && effect->GetName() == name) {
            return effect;
        }
    }
    return {};
}

void Mixer::Lock()
{
    mutex_.lock();
}

void Mixer::Unlock()
{
    mutex_.unlock();
}

} // namespace qirstream
