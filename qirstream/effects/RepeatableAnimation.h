#pragma once

#include "qirstream/effects/Animation.h"

namespace qirstream {

// An animation that plays its length 1 + RepeatTimes times; RepeatTimes
// Endless repeats for ever.
class RepeatableAnimation : public Animation {
public:
    static const char* const RepeatTimesKey; // "RepeatTimes"

    explicit RepeatableAnimation(double repeatTimes = 0.0);
    ~RepeatableAnimation() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    // Wraps the marker into the current play while repeats remain, then
    // computes the value there.
    void Update() override;
    double GetTotalLength() const override;
    bool IsEndless() const override;

    double GetRepeatTimes() const { return RepeatTimes; }
    void SetRepeatTimes(double repeatTimes) { RepeatTimes = repeatTimes; }

protected:
    double RepeatTimes;
};

} // namespace qirstream
