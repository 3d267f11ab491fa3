#pragma once

#include "qirstream/effects/IPlayer.h"

#include <cstdint>

namespace qirstream {

// A player without a clock: its owner sets the position before every
// update, and every marker becomes position x speed.
class ActionPlayer : public IPlayer {
public:
    enum State : int32_t { Playing = 0, Stopped = 1 };

    ActionPlayer();
    explicit ActionPlayer(const AnimationListPtr& animations);
    ~ActionPlayer() override = default;

    void Start() override;
    void Stop() override;
    void SetAnimations(const AnimationListPtr& animations) override;
    void Update() override;
    bool IsFinished() override;
    void SetSpeed(double speed) override;

    void SetPosition(int64_t position) { position_ = position; }

private:
    AnimationListPtr animations_;
    double speed_ = 1.0;
    State state_ = Stopped;
    int64_t position_ = 0;
};

} // namespace qirstream
