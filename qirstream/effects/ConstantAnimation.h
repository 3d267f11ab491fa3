#pragma once

#include "qirstream/effects/Animation.h"

namespace qirstream {

// One value that never changes; endless unless given a length.
class ConstantAnimation : public Animation {
public:
    static const char* const LengthKey; // "Length"

    ConstantAnimation();
    explicit ConstantAnimation(double value);
    ConstantAnimation(double value, double length);
    ~ConstantAnimation() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    void UpdateValue(double& value, double position) override;
    double GetLength() const override;
    AnimationPtr Clone() const override;

    void SetLength(double length) { Length = length; }

private:
    double Length;
};

} // namespace qirstream
