#include "qirstream/effects/Vector3.h"

#include "qirstream/effects/Point.h"
#include "qirstream/model/Location.h"

#include <cmath>

namespace qirstream {

Vector3::Vector3(double x, double y, double z)
    : X(x)
    , Y(y)
    , Z(z)
{
}

Vector3 Vector3::FromPoints(const Point& a, const Point& b)
{
    return Vector3(b.GetX() - a.GetX(), b.GetY() - a.GetY(), 0.0);
}

Vector3 Vector3::FromLocations(const Location& a, const Location& b)
{
    return Vector3(b.GetX() - a.GetX(), b.GetY() - a.GetY(), b.GetZ() - a.GetZ());
}

double Vector3::GetLength() const
{
    return std::sqrt(X * X + Y * Y + Z * Z);
}

double Vector3::GetAzimuth() const
{
    double degrees = std::atan2(Y, X) * 180.0 / 3.14159265;
    if (degrees < 0.0) {
        degrees += 360.0;
    }
    return degrees;
}

} // namespace qirstream
