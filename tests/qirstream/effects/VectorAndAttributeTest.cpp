#include "qirstream/effects/Point.h"
#include "qirstream/effects/Vector3.h"
#include "qirstream/model/Location.h"

#include <gtest/gtest.h>

using namespace qirstream;

namespace {

TEST(Vector3Test, AzimuthUsesTheShortPi)
{
    struct Case {
        Vector3 vector;
        double azimuth;
    };
    const Case cases[] = {
        {{1, 0, 0}, 0.0},
        {{0, 0, 0}, 0.0},
        {{0, 1, 0}, 90.00000010283999},
        {{-1, 0, 0}, 180.00000020567998},
        {{0, -1, 0}, 269.99999989716},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(c.vector.GetAzimuth(), c.azimuth) << c.vector.X << "," << c.vector.Y;
    }
}

TEST(Vector3Test, DifferencesAndLength)
{
    EXPECT_DOUBLE_EQ(Vector3::FromPoints(Point(0, 0), Point(3, 4)).GetLength(), 5.0);
    const Vector3 v = Vector3::FromLocations(Location(1, 2, 3), Location(2, 4, 5));
    EXPECT_EQ(v.X, 1);
    EXPECT_EQ(v.Y, 2);
    EXPECT_EQ(v.Z, 2);
    EXPECT_DOUBLE_EQ(v.GetLength(), 3.0);
}

} // namespace
