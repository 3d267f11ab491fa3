#include "qirstream/effects/CurveAnimation.h"

namespace qirstream {

const char* const CurveAnimation::CurveDataKey = "CurveData";

CurveAnimation::CurveAnimation()
    : RepeatableAnimation(0.0)
{
}

CurveAnimation::CurveAnimation(const PointListPtr& points, const Nullable<CurveOptions>& options)
    : CurveAnimation(points, options, 0.0)
{
}

CurveAnimation::CurveAnimation(const PointListPtr& points, const Nullable<CurveOptions>& options, double repeatTimes)
    : RepeatableAnimation(repeatTimes)
    , Curve(points, options)
{
}

void CurveAnimation::Serialize(JSONNode* node) const
{
    RepeatableAnimation::Serialize(node);
    SerializeAttribute(node, CurveDataKey, Curve);
}

void CurveAnimation::Deserialize(const JSONNode* node)
{
    RepeatableAnimation::Deserialize(node);
    DeserializeAttribute(node, CurveDataKey, &Curve);
}

std::string CurveAnimation::GetTypeName() const
{
    return "qirstream.CurveAnimation";
}

void CurveAnimation::UpdateValue(double& value, double position)
{
    if (Curve.HasPoints()) {
        value = Curve.GetValue(position);
    }
}

double CurveAnimation::GetLength() const
{
    return Curve.GetLength();
}

AnimationPtr CurveAnimation::Clone() const
{
    return std::make_shared<CurveAnimation>(*this);
}

} // namespace qirstream
