#pragma once

#include "qirstream/effects/CurveData.h"
#include "qirstream/effects/RepeatableAnimation.h"

namespace qirstream {

// Plays a curve: the value at a marker is the curve's value there.
class CurveAnimation : public RepeatableAnimation {
public:
    static const char* const CurveDataKey; // "CurveData"

    CurveAnimation();
    CurveAnimation(const PointListPtr& points, const Nullable<CurveOptions>& options);
    CurveAnimation(const PointListPtr& points, const Nullable<CurveOptions>& options, double repeatTimes);
    ~CurveAnimation() override = default;

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;
    // A curve without points leaves the value unchanged.
    void UpdateValue(double& value, double position) override;
    double GetLength() const override;
    // The copy shares the point list.
    AnimationPtr Clone() const override;

    CurveData& GetCurveData() { return Curve; }
    void SetCurveData(const CurveData& curve) { Curve = curve; }
    const PointListPtr& GetPoints() const { return Curve.GetPoints(); }
    void Append(const CurveAnimation& other) { Curve.Append(other.Curve); }
    void Append(const CurveData& curve) { Curve.Append(curve); }
    void AddPoint(const PointPtr& point) { Curve.AddPoint(point); }
    void AddPoint(const PointPtr& point, double tolerance) { Curve.AddPoint(point, tolerance); }

private:
    CurveData Curve;
};

} // namespace qirstream
