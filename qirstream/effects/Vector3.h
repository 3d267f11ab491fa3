#pragma once

namespace qirstream {

class Location;
class Point;

// A vector in entertainment space, for distances and angles between positions.
class Vector3 {
public:
    Vector3(double x, double y, double z);

    // b - a in the plane (Z = 0).
    static Vector3 FromPoints(const Point& a, const Point& b);
    // b - a in space.
    static Vector3 FromLocations(const Location& a, const Location& b);

    double GetLength() const;
    // Degrees from +X towards +Y, never negative. Pi is taken as 3.14159265,
    // and the results depend on that.
    double GetAzimuth() const;

    double X;
    double Y;
    double Z;
};

} // namespace qirstream
