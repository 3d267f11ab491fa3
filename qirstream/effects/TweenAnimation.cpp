#include "qirstream/effects/TweenAnimation.h"

#include "qirstream/model/QirMath.h"
#include "qirstream/model/SerializerHelper.h"

#include <algorithm>
#include <cmath>

namespace qirstream {

const char* const TweenAnimation::TweenTypeKey = "TweenType";
const char* const TweenAnimation::BeginKey = "Begin";
const char* const TweenAnimation::EndKey = "End";
const char* const TweenAnimation::TimeKey = "Time";
const char* const TweenAnimation::BeginValuePresentKey = "BeginValuePresent";

TweenAnimation::TweenAnimation(double begin, double end, double time, TweenType tweenType)
    : Begin(begin)
    , End(end)
    , Time(time)
    , BeginValuePresent(true)
    , Type(tweenType)
{
}

TweenAnimation::TweenAnimation(double end, double time, TweenType tweenType)
    : Begin(0.0)
    , End(end)
    , Time(time)
    , BeginValuePresent(false)
    , Type(tweenType)
{
}

void TweenAnimation::Serialize(JSONNode* node) const
{
    Animation::Serialize(node);
    SerializeTweenType(node, TweenTypeKey, Type);
    if (BeginValuePresent) {
        SerializeValue(node, BeginKey, Begin);
    }
    SerializeValue(node, EndKey, End);
    SerializeValue(node, TimeKey, Time);
}

void TweenAnimation::Deserialize(const JSONNode* node)
{
    Animation::Deserialize(node);
    const TweenAnimation defaults;
    Begin = defaults.Begin;
    End = defaults.End;
    Time = defaults.Time;
    BeginValuePresent = defaults.BeginValuePresent;
    Type = defaults.Type;
    beginPending_ = true;

    DeserializeTweenType(node, TweenTypeKey, &Type, TweenType::Linear);
    if (SerializerHelper::IsAttributeSet(node, BeginKey)) {
        DeserializeValue(node, BeginValuePresentKey, &BeginValuePresent, true);
    } else {
        BeginValuePresent = false;
    }
    DeserializeValue(node, BeginKey, &Begin, 0.0);
    DeserializeValue(node, EndKey, &End, 1.0);
    DeserializeValue(node, TimeKey, &Time, 1000.0);
}

std::string TweenAnimation::GetTypeName() const
{
    return "qirstream.TweenAnimation";
}

bool TweenAnimation::Evaluate(double position, double& result) const
{
    double (*curve)(double, double, double, double) = nullptr;
    switch (Type) {
    case TweenType::Linear:
        curve = &QirMath::linear;
        break;
    case TweenType::EaseInOutQuad:
        curve = &QirMath::easeInOutQuad;
        break;
    case TweenType::EaseInOutSine:
        curve = &QirMath::easeInOutSine;
        break;
    }
    if (!curve) {
        return false;
    }
    // A tween without a positive time is over at once: the curves would
    // divide by zero (or run backwards) there.
    result = Time > 0.0 ? curve(position, Begin, End, Time) : End;
    return true;
}

void TweenAnimation::UpdateValue(double& value, double position)
{
    if (!BeginValuePresent && beginPending_) {
        Begin = value;
    }
    Evaluate(position, value);
    if (value == 0.0) {
        value = 0.0; // no negative zero
    }
    beginPending_ = false;
}

double TweenAnimation::GetLength() const
{
    return Time;
}

AnimationPtr TweenAnimation::Clone() const
{
    return std::make_shared<TweenAnimation>(*this);
}

void TweenAnimation::Restart()
{
    Animation::Restart();
    beginPending_ = true;
}

double TweenAnimation::GetTimeForValue(double value) const
{
    const double scaledTarget = value * 1000.0;
    if (!std::isfinite(scaledTarget) || std::fabs(scaledTarget) >= 2147483648.0) {
        return 0.0;
    }
    const int target = static_cast<int>(scaledTarget);
    const double last = std::min(Time, MaxTimeSearchSteps);
    for (double t = 0.0; t <= last; t += 1.0) {
        double current = 0.0;
        if (!Evaluate(t, current)) {
            return 0.0;
        }
        const double scaled = current * 1000.0;
        if (std::isfinite(scaled) && std::fabs(scaled) < 2147483648.0 && static_cast<int>(scaled) == target) {
            return t;
        }
    }
    return 0.0;
}

} // namespace qirstream
