#pragma once

#include "qirstream/effects/Nullable.h"
#include "qirstream/model/Serializable.h"

namespace qirstream {

// Scaling and bounds applied to the values read between a curve's first and last point.
class CurveOptions : public Serializable {
public:
    static const char* const MultiplyFactorKey;
    static const char* const ClipMinKey;
    static const char* const ClipMaxKey;

    CurveOptions(double multiplyFactor, Nullable<double> clipMin, Nullable<double> clipMax);
    CurveOptions(const CurveOptions&) = default;
    CurveOptions& operator=(const CurveOptions&) = default;
    ~CurveOptions() override = default;

    double GetMultiplyFactor() const { return MultiplyFactor; }
    void SetMultiplyFactor(double factor) { MultiplyFactor = factor; }
    Nullable<double> GetClipMin() const { return ClipMin; }
    void SetClipMin(const Nullable<double>& clipMin) { ClipMin = clipMin; }
    Nullable<double> GetClipMax() const { return ClipMax; }
    void SetClipMax(const Nullable<double>& clipMax) { ClipMax = clipMax; }

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

private:
    double MultiplyFactor;
    Nullable<double> ClipMin;
    Nullable<double> ClipMax;
};

template <>
inline CurveOptions NullableEmptyValue<CurveOptions>()
{
    return CurveOptions(0.0, Nullable<double>(), Nullable<double>());
}

} // namespace qirstream
