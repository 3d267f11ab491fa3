#pragma once

#include "qirstream/effects/IPlayer.h"

#include <cstdint>

namespace qirstream {

// Plays its animations on the process-wide clock: the time that passes is
// scaled by the speed and accumulated, and every marker is set to the
// playing time since the last Start.
class Player : public IPlayer {
public:
    enum State : int32_t { Playing = 0, Stopped = 1, Ended = 2 };

    Player();
    explicit Player(const AnimationListPtr& animations);
    ~Player() override = default;

    void Start() override;
    void Stop() override;
    void SetAnimations(const AnimationListPtr& animations) override;
    void Update() override;
    bool IsFinished() override;
    void SetSpeed(double speed) override;

    State GetState() const { return state_; }

private:
    void TimeStep();
    double Position() const;

    AnimationListPtr animations_;
    double stopPosition_ = 0.0;
    double speed_ = 1.0;
    int64_t startTime_ = 0;
    int64_t accumulatedTime_ = 0;
    int64_t lastClockReading_ = 0;
    State state_ = Ended;
};

} // namespace qirstream
