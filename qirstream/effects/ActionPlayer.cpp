#include "qirstream/effects/ActionPlayer.h"

#include <algorithm>

namespace qirstream {

ActionPlayer::ActionPlayer()
    : animations_(std::make_shared<AnimationList>())
{
}

ActionPlayer::ActionPlayer(const AnimationListPtr& animations)
    : animations_(animations ? animations : std::make_shared<AnimationList>())
{
}

void ActionPlayer::Start()
{
    state_ = Playing;
}

void ActionPlayer::Stop()
{
    state_ = Stopped;
}

void ActionPlayer::SetAnimations(const AnimationListPtr& animations)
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

void ActionPlayer::Update()
{
    if (state_ == Stopped) {
        return;
    }
    const double marker = static_cast<double>(position_) * speed_;
    for (const AnimationPtr& animation : *animations_) {
        animation->SetMarker(marker);
    }
}

bool ActionPlayer::IsFinished()
{
    Update();
    return state_ == Stopped;
}

void ActionPlayer::SetSpeed(double speed)
{
    speed_ = speed;
}

} // namespace qirstream
