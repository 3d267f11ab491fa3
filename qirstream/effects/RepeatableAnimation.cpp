#include "qirstream/effects/RepeatableAnimation.h"

#include <cmath>

namespace qirstream {

const char* const RepeatableAnimation::RepeatTimesKey = "RepeatTimes";

RepeatableAnimation::RepeatableAnimation(double repeatTimes)
    : RepeatTimes(repeatTimes)
{
}

void RepeatableAnimation::Serialize(JSONNode* node) const
{
    Animation::Serialize(node);
    if (!IsEndless()) {
        SerializeValue(node, RepeatTimesKey, RepeatTimes);
    }
}

void RepeatableAnimation::Deserialize(const JSONNode* node)
{
    Animation::Deserialize(node);
    DeserializeValue(node, RepeatTimesKey, &RepeatTimes, Endless);
}

void RepeatableAnimation::Update()
{
    const double length = GetLength();
    const double quotient = Marker / length;
    // The play count stays a double: converting a huge quotient (a tiny
    // length) to an integer would be undefined.
    if (length != 0.0 && std::isfinite(quotient)) {
        const double plays = std::trunc(quotient);
        if (RepeatTimes >= plays) {
            Marker -= plays * GetLength();
        }
    }
    UpdateValue(Value, Marker);
}

double RepeatableAnimation::GetTotalLength() const
{
    const double length = GetLength();
    if (length == Endless || RepeatTimes == Endless) {
        return Endless;
    }
    return length * (1.0 + RepeatTimes);
}

bool RepeatableAnimation::IsEndless() const
{
    return GetTotalLength() == Endless;
}

} // namespace qirstream
