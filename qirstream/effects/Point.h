#pragma once

#include "qirstream/model/Serializable.h"

#include <memory>
#include <vector>

namespace qirstream {

// A two-dimensional point; on a curve X is the time in milliseconds and Y the value.
class Point : public Serializable {
public:
    static const char* const XKey;
    static const char* const YKey;

    Point() = default;
    Point(double x, double y);
    Point(const Point&) = default;
    Point& operator=(const Point&) = default;
    ~Point() override = default;

    double GetX() const { return X; }
    void SetX(double x) { X = x; }
    double GetY() const { return Y; }
    void SetY(double y) { Y = y; }

    void Serialize(JSONNode* node) const override;
    void Deserialize(const JSONNode* node) override;
    std::string GetTypeName() const override;

private:
    double X = 0.0;
    double Y = 0.0;
};

using PointPtr = std::shared_ptr<Point>;
using PointList = std::vector<PointPtr>;
using PointListPtr = std::shared_ptr<PointList>;

} // namespace qirstream
