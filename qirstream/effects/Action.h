#pragma once

#include "qirstream/effects/ActionPlayer.h"
#include "qirstream/effects/AnimationEffect.h"
#include "qirstream/effects/ITimeline.h"

#include <cstdint>
#include <vector>

namespace qirstream {

// Places one animation effect on a timeline: it shows the effect while the
// timeline lies strictly between the start and the effective end, and plays
// the effect's animations at (timeline position - start).
class Action : public Effect {
public:
    static const char* const StartPositionKey; // "StartPosition"
    static const char* const EndPositionKey;   // "EndPosition"
    static const char* const EffectKey;        // "Effect"

    Action();
    // Made enabled; the effect is bound to the action's player and enabled.
    Action(const std::string& name, uint32_t layer, const std::shared_ptr<AnimationEffect>& effect,
           int64_t startPosition, int64_t endPosition);
    ~Action() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    void UpdateGroup(const GroupPtr& group) override;
    void Render() override;
    // The effect's colour with the action's intensity on top. Needs an effect.
    Color GetColor(const LightPtr& light) override;
    // Shown: timeline and effect present, the effect enabled, the timeline inside the window.
    bool IsEnabled() const override;

    int64_t GetStartPosition() const { return StartPosition; }
    void SetStartPosition(int64_t position) { StartPosition = position; }
    // Negative: no explicit end.
    int64_t GetEndPosition() const { return EndPosition; }
    void SetEndPosition(int64_t position) { EndPosition = position; }
    const std::shared_ptr<AnimationEffect>& GetEffect() const { return WrappedEffect; }
    void SetEffect(const std::shared_ptr<AnimationEffect>& effect);
    const ITimelinePtr& GetTimeline() const { return Timeline; }
    void SetTimeline(const ITimelinePtr& timeline) { Timeline = timeline; }
    const std::shared_ptr<ActionPlayer>& GetPlayer() const { return Player; }

    // Where the action stops showing: the explicit end shortens a finite
    // effect but never lengthens it; an endless effect runs to the explicit
    // end, or for ever.
    int64_t GetEffectiveEndPosition() const;
    bool IsActiveAt(int64_t position) const;

private:
    int64_t StartPosition;
    int64_t EndPosition;
    std::shared_ptr<AnimationEffect> WrappedEffect;
    std::shared_ptr<ActionPlayer> Player;
    ITimelinePtr Timeline;
};

using ActionPtr = std::shared_ptr<Action>;
using ActionList = std::vector<ActionPtr>;
using ActionListPtr = std::shared_ptr<ActionList>;

} // namespace qirstream
