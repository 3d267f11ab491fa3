#pragma once

#include "qirstream/effects/Animation.h"
#include "qirstream/effects/TweenType.h"

namespace qirstream {

// Moves one number from Begin to End over Time milliseconds along an easing
// curve. Built without a begin value, it starts from whatever value it holds
// at its first update after construction or Restart.
class TweenAnimation : public Animation {
public:
    static const char* const TweenTypeKey;
    static const char* const BeginKey;
    static const char* const EndKey;
    static const char* const TimeKey;
    static const char* const BeginValuePresentKey;

    TweenAnimation() = default;
    TweenAnimation(double begin, double end, double time, TweenType tweenType);
    TweenAnimation(double end, double time, TweenType tweenType);
    ~TweenAnimation() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    void UpdateValue(double& value, double position) override;
    double GetLength() const override;
    AnimationPtr Clone() const override;
    void Restart() override;
    // The earliest whole millisecond at which the curve reaches the value
    // (compared in truncated thousandths); 0 when none. The search covers at
    // most MaxTimeSearchSteps milliseconds, so an endless tween answers at once.
    double GetTimeForValue(double value) const override;

    static constexpr double MaxTimeSearchSteps = 1000000.0;

    double GetBegin() const { return Begin; }
    void SetBegin(double begin) { Begin = begin; }
    double GetEnd() const { return End; }
    void SetEnd(double end) { End = end; }
    double GetTime() const { return Time; }
    void SetTime(double time) { Time = time; }
    bool GetBeginValuePresent() const { return BeginValuePresent; }
    void SetBeginValuePresent(bool present) { BeginValuePresent = present; }
    TweenType GetTweenType() const { return Type; }
    void SetTweenType(TweenType type) { Type = type; }

private:
    // The curve at the position; false for a tween type without a curve.
    bool Evaluate(double position, double& result) const;

    double Begin = 0.0;
    double End = 1.0;
    double Time = 1000.0;
    bool BeginValuePresent = true;
    TweenType Type = TweenType::Linear;
    bool beginPending_ = true;
};

} // namespace qirstream
