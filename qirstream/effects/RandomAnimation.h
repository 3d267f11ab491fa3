#pragma once

#include "qirstream/effects/Animation.h"
#include "qirstream/effects/TweenAnimation.h"

#include <memory>

namespace qirstream {

// Wanders between random values: each step eases from the current value to
// a random target in [MinValue, MaxValue) over a random duration in
// [MinInterval, MaxInterval), along TweenType, for as long as Length lasts.
class RandomAnimation : public Animation {
public:
    static const char* const MinValueKey;
    static const char* const MaxValueKey;
    static const char* const MinIntervalKey;
    static const char* const MaxIntervalKey;
    static const char* const TweenTypeKey;
    static const char* const LengthKey;

    RandomAnimation() = default;
    RandomAnimation(double minValue, double maxValue, double minInterval, double maxInterval, TweenType tweenType,
                    double length);
    ~RandomAnimation() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    void UpdateValue(double& value, double position) override;
    double GetLength() const override;
    // The copy starts without a running step and begins a new one at its first update.
    AnimationPtr Clone() const override;

    double GetMinValue() const { return MinValue; }
    void SetMinValue(double value) { MinValue = value; }
    double GetMaxValue() const { return MaxValue; }
    void SetMaxValue(double value) { MaxValue = value; }
    double GetMinInterval() const { return MinInterval; }
    void SetMinInterval(double interval) { MinInterval = interval; }
    double GetMaxInterval() const { return MaxInterval; }
    void SetMaxInterval(double interval) { MaxInterval = interval; }
    TweenType GetTweenType() const { return Type; }
    void SetTweenType(TweenType type) { Type = type; }
    void SetLength(double length) { Length = length; }

private:
    void BeginStep(double position);

    double MinValue = 0.0;
    double MaxValue = 1.0;
    double MinInterval = 500.0;
    double MaxInterval = 1000.0;
    TweenType Type = TweenType::Linear;
    double Length = Endless;
    double stepStart_ = 0.0;
    std::unique_ptr<TweenAnimation> step_;
};

} // namespace qirstream
