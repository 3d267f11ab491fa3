#pragma once

#include "qirstream/effects/RepeatableAnimation.h"

#include <string>

namespace qirstream {

// A repeatable animation that can be told to jump to a named part.
class TriggerableAnimation : public RepeatableAnimation {
public:
    explicit TriggerableAnimation(double repeatTimes = 1.0);
    ~TriggerableAnimation() override = default;

    // Jumps to the part registered under the name, from its beginning.
    virtual void TriggerBookmark(const std::string& name) = 0;
    // Jumps to the part registered under the name, where it reaches the
    // current value, so that the value continues without a step.
    virtual void TriggerBookmarkFromValue(const std::string& name) = 0;
    virtual double GetTriggerMarker() const { return TriggerMarker; }

protected:
    double TriggerMarker = 0.0;
};

} // namespace qirstream
