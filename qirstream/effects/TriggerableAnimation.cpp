#include "qirstream/effects/TriggerableAnimation.h"

namespace qirstream {

TriggerableAnimation::TriggerableAnimation(double repeatTimes)
    : RepeatableAnimation(repeatTimes)
{
}

} // namespace qirstream
