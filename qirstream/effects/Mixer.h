#pragma once

#include "qirstream/effects/IMixer.h"

#include <mutex>

namespace qirstream {

// Holds the effects of the streamed group sorted by layer (equal layers in
// order of addition) and writes the blended colour into every light of the
// group on each Render. Callers take the lock around every operation.
class Mixer : public IMixer {
public:
    Mixer();
    // Every frame starts from the lights' current colours instead of black
    // when lightsRetainColor is set (the settings' LightsRetainColor flag).
    explicit Mixer(bool lightsRetainColor);
    ~Mixer() override;

    // An empty pointer is ignored; the effect is given the group first.
    void AddEffect(const EffectPtr& effect) override;
    void AddEffects(const EffectListPtr& effects) override;
    GroupPtr GetGroup() override;
    void Render() override;
    // An empty pointer is ignored.
    void SetGroup(const GroupPtr& group) override;
    EffectPtr GetEffectByName(const std::string& name) override;
    void Lock() override;
    void Unlock() override;

private:
    void RemoveFinished();
    void MixLight(Light& light, const LightPtr& lightPtr) const;

    EffectListPtr effects_;
    GroupPtr group_;
    bool retainColor_ = false;
    std::recursive_mutex mutex_;
};

} // namespace qirstream
