#include "qirstream/effects/Player.h"

#include "qirstream/effects/TimeProviderDefault.h"

#include <algorithm>
#include <cmath>

namespace qirstream {

namespace {

std::shared_ptr<ITimeProvider> time_provider()
{
    return support::Provider<std::shared_ptr<ITimeProvider>>::get();
}

} // namespace

Player::Player()
    : animations_(std::make_shared<AnimationList>())
{
}

Player::Player(const AnimationListPtr& animations)
    : animations_(animations ? animations : std::make_shared<AnimationList>())
{
}

void Player::TimeStep()
{
    const std::shared_ptr<ITimeProvider> clock = time_provider();
    const int64_t elapsed = clock->Now() - lastClockReading_;
    const double scaled = static_cast<double>(elapsed) * speed_;
    // A speed that is not a finite number, or one that would overflow the
    // playing time, advances nothing.
    if (std::isfinite(scaled) && std::fabs(scaled) < 4.0e18) {
        accumulatedTime_ += std::llround(scaled);
    }
    lastClockReading_ = clock->Now();
}

double Player::Position() const
{
    return static_cast<double>(accumulatedTime_ - startTime_);
}

void Player::Start()
{
    TimeStep();
    startTime_ = accumulatedTime_;
    for (const AnimationPtr& animation : *animations_) {
        animation->Restart();
    }
    state_ = Playing;
}

void Player::Stop()
{
    stopPosition_ = Position();
    state_ = Stopped;
}

void Player::SetAnimations(const AnimationListPtr& animations)
{
    if (!animations || animations == animations_) {
        return;
    }
    for (const AnimationPtr& animation : *animations) {
        if (std::find(animations_->begin(), animations_->end(), animation) == animations_->end()) {
            animation->Restart();
        }
    }
    *animations_ = *animations;
}

void Player::Update()
{
    TimeStep();
    if (state_ == Ended) {
        return;
    }
    bool allDone = true;
    bool anyFinite = false;
    for (const AnimationPtr& animation : *animations_) {
        const double position = state_ == Stopped ? stopPosition_ : Position();
        const bool endless = animation->IsEndless();
        animation->SetMarker(position);
        if (!endless) {
            anyFinite = true;
            if (animation->IsPlaying()) {
                allDone = false;
            }
        }
    }
    if ((allDone && anyFinite) || state_ == Stopped) {
        state_ = Ended;
    }
}

bool Player::IsFinished()
{
    Update();
    return state_ == Ended;
}

void Player::SetSpeed(double speed)
{
    speed_ = speed;
}

} // namespace qirstream
