#include "qirstream/effects/ConstantAnimation.h"

namespace qirstream {

const char* const ConstantAnimation::LengthKey = "Length";

ConstantAnimation::ConstantAnimation()
    : ConstantAnimation(0.0, Endless)
{
}

ConstantAnimation::ConstantAnimation(double value)
    : ConstantAnimation(value, Endless)
{
}

ConstantAnimation::ConstantAnimation(double value, double length)
    : Length(length)
{
    Value = value;
}

void ConstantAnimation::Serialize(JSONNode* node) const
{
    Animation::Serialize(node);
    SerializeValue(node, ValueKey, Value);
    if (!IsEndless()) {
        SerializeValue(node, LengthKey, Length);
    }
}

void ConstantAnimation::Deserialize(const JSONNode* node)
{
    Animation::Deserialize(node);
    DeserializeValue(node, ValueKey, &Value, 0.0);
    DeserializeValue(node, LengthKey, &Length, Endless);
}

std::string ConstantAnimation::GetTypeName() const
{
    return "qirstream.ConstantAnimation";
}

void ConstantAnimation::UpdateValue(double&, double) {}

double ConstantAnimation::GetLength() const
{
    return Length;
}

AnimationPtr ConstantAnimation::Clone() const
{
    return std::make_shared<ConstantAnimation>(*this);
}

} // namespace qirstream
