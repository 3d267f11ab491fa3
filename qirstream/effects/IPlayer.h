#pragma once

#include "qirstream/effects/Animation.h"

namespace qirstream {

// Moves the markers of a list of animations forward in time.
class IPlayer {
public:
    virtual ~IPlayer() = default;
    virtual void Start() = 0;
    virtual void Stop() = 0;
    // Restarts the animations the player does not hold yet, then plays the list's entries.
    virtual void SetAnimations(const AnimationListPtr& animations) = 0;
    virtual void Update() = 0;
    // Updates once more, then tells whether the player has ended.
    virtual bool IsFinished() = 0;
    virtual void SetSpeed(double speed) = 0;
};

using IPlayerPtr = std::shared_ptr<IPlayer>;

} // namespace qirstream
