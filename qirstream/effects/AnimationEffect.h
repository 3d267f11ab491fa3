#pragma once

#include "qirstream/effects/Animation.h"
#include "qirstream/effects/Effect.h"
#include "qirstream/effects/IPlayer.h"

namespace qirstream {

// An effect whose look comes from animations that a player advances on the
// shared clock; a speed animation sets the playing speed.
class AnimationEffect : public Effect {
public:
    static const char* const SpeedKey; // "Speed"

    AnimationEffect(const std::string& name, uint32_t layer);
    ~AnimationEffect() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    void Render() override;
    // Binds the animations and starts both players from 0.
    void Enable() override;
    void Disable() override;

    // The per-frame hook while the animations still play.
    virtual void RenderUpdate() = 0;
    // Hands the effect's animations to the players.
    virtual void BindAnimations();
    // A new list of the effect's animations.
    virtual AnimationListPtr GetAnimations() = 0;
    virtual void SetSpeedAnimation(const AnimationPtr& speed);
    // The new player receives the animations at the next Enable.
    virtual void SetPlayer(const IPlayerPtr& player);
    // The longest total length of the bounded animations; Endless when there is none.
    virtual double GetLength();
    virtual bool IsEndless();

    const AnimationPtr& GetSpeed() const { return Speed; }
    void SetSpeed(const AnimationPtr& speed) { SetSpeedAnimation(speed); }

protected:
    AnimationPtr Speed;
    IPlayerPtr EffectPlayer;
    IPlayerPtr SpeedPlayer;
    AnimationListPtr BoundAnimations;
};

} // namespace qirstream
