#include "qirstream/effects/RandomAnimation.h"

#include "qirstream/model/QirMath.h"

namespace qirstream {

const char* const RandomAnimation::MinValueKey = "MinValue";
const char* const RandomAnimation::MaxValueKey = "MaxValue";
const char* const RandomAnimation::MinIntervalKey = "MinInterval";
const char* const RandomAnimation::MaxIntervalKey = "MaxInterval";
const char* const RandomAnimation::TweenTypeKey = "TweenType";
const char* const RandomAnimation::LengthKey = "Length";

RandomAnimation::RandomAnimation(double minValue, double maxValue, double minInterval, double maxInterval,
                                 TweenType tweenType, double length)
    : MinValue(minValue)
    , MaxValue(maxValue)
    , MinInterval(minInterval)
    , MaxInterval(maxInterval)
    , Type(tweenType)
    , Length(length)
{
}

void RandomAnimation::Serialize(JSONNode* node) const
{
    Animation::Serialize(node);
    SerializeValue(node, MinValueKey, MinValue);
    SerializeValue(node, MaxValueKey, MaxValue);
    SerializeValue(node, MinIntervalKey, MinInterval);
    SerializeValue(node, MaxIntervalKey, MaxInterval);
    SerializeTweenType(node, TweenTypeKey, Type);
    if (Length != Endless) {
        SerializeValue(node, LengthKey, Length);
    }
}

void RandomAnimation::Deserialize(const JSONNode* node)
{
    Animation::Deserialize(node);
    DeserializeValue(node, MinValueKey, &MinValue, 0.0);
    DeserializeValue(node, MaxValueKey, &MaxValue, 1.0);
    DeserializeValue(node, MinIntervalKey, &MinInterval, 500.0);
    DeserializeValue(node, MaxIntervalKey, &MaxInterval, 1000.0);
    DeserializeTweenType(node, TweenTypeKey, &Type, TweenType::Linear);
    DeserializeValue(node, LengthKey, &Length, Endless);
}

std::string RandomAnimation::GetTypeName() const
{
    return "qirstream.Rand";
}

void RandomAnimation::BeginStep(double position)
{
    stepStart_ = position;
    const double remaining = Length - position;
    const double target = QirMath::random(MinValue, MaxValue);
    double duration = QirMath::random(MinInterval, MaxInterval);
    if (duration > remaining) {
        duration = remaining;
    }
    step_ = std::make_unique<TweenAnimation>(target, duration, Type);
}

void RandomAnimation::UpdateValue(double& value, double position)
{
    const double elapsed = position - stepStart_;
    // A position before the running step began (a restart, a clock set back)
    // ends that step too, so the value never leaves the range of a step.
    if (step_ && (elapsed >= step_->GetTotalLength() || elapsed < 0.0)) {
        step_.reset();
    }
    if (!step_) {
        BeginStep(position);
    }
    step_->SetValue(value);
    step_->SetMarker(position - stepStart_);
    value = step_->GetValue();
}

double RandomAnimation::GetLength() const
{
    return Length;
}

AnimationPtr RandomAnimation::Clone() const
{
    auto copy = std::make_shared<RandomAnimation>(MinValue, MaxValue, MinInterval, MaxInterval, Type, Length);
    copy->Marker = Marker;
    copy->Value = Value;
    copy->stepStart_ = stepStart_;
    return copy;
}

} // namespace qirstream
