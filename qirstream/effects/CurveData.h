#pragma once

#include "qirstream/effects/CurveOptions.h"
#include "qirstream/effects/Nullable.h"
#include "qirstream/effects/Point.h"
#include "qirstream/model/Serializable.h"

#include <cstdint>
#include <optional>

namespace qirstream {

// A list of points (X ascending) joined by straight lines, with optional
// scaling and bounds. Copies share the point list; points are shared objects.
class CurveData : public virtual Serializable {
public:
    static const char* const OptionsKey; // "Options"
    static const char* const PointsKey;  // "Points"

    CurveData();
    // A new list holding the given points (the points themselves are shared).
    CurveData(const PointListPtr& points, const Nullable<CurveOptions>& options);
    CurveData(const CurveData& other) = default;
    CurveData& operator=(const CurveData& other) = default;
    ~CurveData() override = default;

    Nullable<CurveOptions>& GetOptions() { return Options; }
    const Nullable<CurveOptions>& GetOptions() const { return Options; }
    void SetOptions(const Nullable<CurveOptions>& options) { Options = options; }
    const PointListPtr& GetPoints() const { return Points; }
    void SetPoints(const PointListPtr& points);
    bool HasPoints() const { return !Points->empty(); }
    double GetBeginX() const;
    double GetEndX() const;

    // Appends the other curve's points shifted by this curve's end X.
    void Append(const CurveData& other);
    void AddPoint(const PointPtr& point);
    // Appends the point, first dropping the last point when the line from the
    // second-to-last point to the new one passes it within the tolerance.
    void AddPoint(const PointPtr& point, double tolerance);

    // The value at x: interpolated and optioned strictly between the first
    // and last point, held at the end points outside. 0 for a curve without points.
    double GetValue(double x);
    // The value at x without interpolation or options.
    double GetStepValue(double x);
    PointPtr GetPointAt(double x);
    // 0 without points, else end X - begin X + 1.
    double GetLength() const;
    double ApplyOptions(double value) const;
    std::optional<uint32_t> FindSegment(double x);
    bool IsInSegment(uint32_t index, double x) const;
    bool GetSegment(double x, PointPtr& a, PointPtr& b);
    static double Interpolate(const Point& a, const Point& b, double x);

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

private:
    Nullable<CurveOptions> Options;
    PointListPtr Points;
    uint32_t lastSegmentIndex_ = 0;
};

} // namespace qirstream
