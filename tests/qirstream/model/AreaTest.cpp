#include "qirstream/model/Area.h"
#include "qirstream/model/CuboidArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace qirstream;

namespace {

constexpr double T = 1.0 / 3.0;
const double NaN = std::numeric_limits<double>::quiet_NaN();

struct AreaRow {
    const char* name;
    double left, front, right, back;
};

// The predefined areas in their table order.
const AreaRow kAreaTable[] = {
    {"FrontLeft", -1, 1, -T, T}, {"FrontCenter", -T, 1, T, T}, {"FrontRight", T, 1, 1, T},
    {"CenterLeft", -1, T, -T, -T}, {"Center", -T, T, T, -T}, {"CenterRight", T, T, 1, -T},
    {"BackLeft", -1, -T, -T, -1}, {"BackCenter", -T, -T, T, -1}, {"BackRight", T, -T, 1, -1},
    {"All", -1, 1, 1, -1}, {"FrontHalf", -1, 1, 1, 0}, {"LeftHalf", -1, 1, 0, -1}, {"BackHalf", -1, 0, 1, -1},
    {"RightHalf", 0, 1, 1, -1}, {"FrontLeftQuarter", -1, 1, 0, 0}, {"FrontRightQuarter", 0, 1, 1, 0},
    {"BackRightQuarter", 0, 0, 1, -1}, {"BackLeftQuarter", -1, 0, 0, -1}, {"Left", -1, 1, -T, -1},
    {"CenterLR", -T, 1, T, -1}, {"Right", T, 1, 1, -1}, {"Front", -1, 1, 1, T}, {"CenterFB", -1, T, 1, -T},
    {"Back", -1, -T, 1, -1}, {"FrontHalfLeft", -1, 1, -T, 0}, {"FrontHalfCenter", -T, 1, T, 0},
    {"FrontHalfRight", T, 1, 1, 0}, {"LeftHalfFront", -1, 1, 0, T}, {"LeftHalfCenter", -1, T, 0, -T},
    {"LeftHalfBack", -1, -T, 0, -1}, {"BackHalfLeft", -1, 0, -T, -1}, {"BackHalfCenter", -T, 0, T, -1},
    {"BackHalfRight", T, 0, 1, -1}, {"RightHalfFront", 0, 1, 1, T}, {"RightHalfCenter", 0, T, 1, -T},
    {"RightHalfBack", 0, -T, 1, -1},
};

// PredefinedAreas lists them by these table numbers.
const int kAreaListOrder[] = {10, 11, 12, 13, 14, 22, 23, 24, 19, 20, 21, 1, 2, 3, 4, 5, 6, 7, 8, 9, 15, 16, 17, 18,
    25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36};

struct BoxRow {
    const char* name;
    Location topFrontLeft;
    Location bottomBackRight;
};

const BoxRow kBoxTable[] = {
    {"All", {-1, 1, 1}, {1, -1, -1}}, {"Front", {-1, 1, 1}, {1, 0, -1}}, {"Back", {-1, 0, 1}, {1, -1, -1}},
    {"Left", {-1, 1, 1}, {-T, -1, -1}}, {"CenterLR", {-T, 1, 1}, {T, -1, -1}}, {"Right", {T, 1, 1}, {1, -1, -1}},
    {"Top", {-1, 1, 1}, {1, -1, T}}, {"CenterTB", {-1, 1, T}, {1, -1, -T}}, {"Bottom", {-1, 1, -T}, {1, -1, -1}},
    {"FrontLeft", {-1, 1, 1}, {-T, 0, -1}}, {"FrontCenterLR", {-T, 1, 1}, {T, 0, -1}},
    {"FrontRight", {T, 1, 1}, {1, 0, -1}}, {"BackLeft", {-1, 0, 1}, {-T, -1, -1}},
    {"BackCenterLR", {-T, 0, 1}, {T, -1, -1}}, {"BackRight", {T, 0, 1}, {1, -1, -1}},
    {"FrontTop", {-1, 1, 1}, {1, 0, T}}, {"FrontCenterTB", {-1, 1, T}, {1, 0, -T}},
    {"FrontBottom", {-1, 1, -T}, {1, 0, -1}}, {"FrontTopLeft", {-1, 1, 1}, {-T, 0, T}},
    {"FrontTopCenter", {-T, 1, 1}, {T, 0, T}}, {"FrontTopRight", {T, 1, 1}, {1, 0, T}},
    {"FrontCenterLeft", {-1, 1, T}, {-T, 0, -T}}, {"FrontCenterCenter", {-T, 1, T}, {T, 0, -T}},
    {"FrontCenterRight", {T, 1, T}, {1, 0, -T}}, {"FrontBottomLeft", {-1, 1, -T}, {-T, 0, -1}},
    {"FrontBottomCenter", {-T, 1, -T}, {T, 0, -1}}, {"FrontBottomRight", {T, 1, -T}, {1, 0, -1}},
};

void expect_location(const Location& actual, const Location& expected)
{
    EXPECT_EQ(actual.GetX(), expected.GetX());
    EXPECT_EQ(actual.GetY(), expected.GetY());
    EXPECT_EQ(actual.GetZ(), expected.GetZ());
}

// A corner read back from text, which keeps six decimals.
void expect_location_read_back(const Location& actual, const Location& expected)
{
    EXPECT_NEAR(actual.GetX(), expected.GetX(), 5e-7);
    EXPECT_NEAR(actual.GetY(), expected.GetY(), 5e-7);
    EXPECT_NEAR(actual.GetZ(), expected.GetZ(), 5e-7);
}

std::vector<std::string> areas_holding(const Location& point)
{
    std::vector<std::string> names;
    for (const CuboidArea* box : CuboidArea::PredefinedAreas) {
        if (box->IsInArea(point)) {
            names.push_back(box->GetName());
        }
    }
    return names;
}

template <class A>
A round_trip(const A& area)
{
    A read;
    read.DeserializeFromString(area.SerializeToString());
    return read;
}

} // namespace

TEST(AreaTest, PredefinedAreasMatchTheTableInListOrder)
{
    ASSERT_EQ(Area::PredefinedAreas.size(), std::size(kAreaListOrder));
    for (std::size_t i = 0; i < Area::PredefinedAreas.size(); ++i) {
        const AreaRow& row = kAreaTable[kAreaListOrder[i] - 1];
        const Area* area = Area::PredefinedAreas[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(area->GetName(), row.name);
        expect_location(area->GetTopLeft(), Location(row.left, row.front, 0));
        expect_location(area->GetBottomRight(), Location(row.right, row.back, 0));
        EXPECT_FALSE(area->IsInverted());
        EXPECT_EQ(Area::GetAreaByName(row.name), area);
    }
    EXPECT_EQ(Area::GetAreaByName("FrontLeft"), &Area::FrontLeft);
    EXPECT_EQ(Area::GetAreaByName("frontleft"), nullptr);
    EXPECT_EQ(Area::GetAreaByName(""), nullptr);
    EXPECT_EQ(Area::GetAreaByName("Top"), nullptr);
}

TEST(AreaTest, ContainmentIsInclusiveAndIgnoresZ)
{
    struct Case {
        const Area& area;
        Location point;
        bool inside;
    };
    const Area inverted(Area::All.GetTopLeft(), Area::All.GetBottomRight(), "not all", true);
    const Area crossed(1, -1, -1, 1, "crossed", false);
    const Area crossedInverted(1, -1, -1, 1, "crossed", true);
    const Area origin;
    const Case cases[] = {
        {Area::FrontLeft, {-T, 0.5, 0}, true}, {Area::FrontCenter, {-T, 0.5, 0}, true},
        {Area::All, {1, -1, 0}, true}, {Area::BackRight, {1, -1, 0}, true}, {Area::All, {0, 0, 7}, true},
        {Area::Center, {0, 0, 7}, true}, {Area::FrontRight, {0, 0.5, 0}, false}, {Area::All, {1.01, 0, 0}, false},
        {origin, {0, 0, -5}, true}, {origin, {0.001, 0, 0}, false}, {crossed, {0, 0, 0}, false},
        {crossedInverted, {0, 0, 0}, true}, {inverted, {1.5, 0, 0}, true}, {inverted, {0, -1.01, 0}, true},
        {inverted, {1, 1, 0}, false}, {inverted, {0, 0, 0}, false}, {Area::All, {NaN, 0, 0}, false},
        {Area::All, {0, NaN, 0}, false}, {inverted, {NaN, 0, 0}, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.area.IsInArea(c.point), c.inside)
            << c.area.GetName() << " (" << c.point.GetX() << ", " << c.point.GetY() << ", " << c.point.GetZ() << ")";
    }
}

TEST(AreaTest, JsonFormAndRoundTrip)
{
    const Area area(Location(-0.5, 0.75, 0.25), Location(0.5, -0.75, -0.25), "Mine", true);
    EXPECT_EQ(area.SerializeToString(),
        "{\n\t\"type\" : \"qirstream.Area\",\n\t\"Name\" : \"Mine\",\n"
        "\t\"TopLeft\" : {\n\t\t\"type\" : \"qirstream.Location\",\n\t\t\"X\" : -0.5,\n\t\t\"Y\" : 0.75,\n"
        "\t\t\"Z\" : 0.25\n\t},\n"
        "\t\"BottomRight\" : {\n\t\t\"type\" : \"qirstream.Location\",\n\t\t\"X\" : 0.5,\n\t\t\"Y\" : -0.75,\n"
        "\t\t\"Z\" : -0.25\n\t},\n\t\"Inverted\" : true\n}");
    const Area read = round_trip(area);
    EXPECT_EQ(read.GetName(), "Mine");
    EXPECT_TRUE(read.IsInverted());
    expect_location(read.GetTopLeft(), area.GetTopLeft());
    expect_location(read.GetBottomRight(), area.GetBottomRight());

    expect_location(round_trip(Area::FrontHalf).GetBottomRight(), Area::FrontHalf.GetBottomRight());
    // Thirds come back with six decimals, and nothing drifts over repeated saves.
    const Area third = round_trip(Area::FrontLeft);
    expect_location_read_back(third.GetBottomRight(), Area::FrontLeft.GetBottomRight());
    EXPECT_EQ(round_trip(third).SerializeToString(), third.SerializeToString());
}

TEST(AreaTest, ReadingOnlyTheTypeKeepsCornersAndResetsNameAndFlag)
{
    Area area(Location(1, 2, 3), Location(4, 5, 6), "name", true);
    area.DeserializeFromString(R"({"type":"qirstream.Area"})");
    EXPECT_EQ(area.GetName(), "");
    EXPECT_FALSE(area.IsInverted());
    expect_location(area.GetTopLeft(), Location(1, 2, 3));
    // A corner without a known "type" builds nothing and is left as it was.
    area.DeserializeFromString(R"({"TopLeft":{"X":9},"BottomRight":{"type":"qirstream.Color","R":1}})");
    expect_location(area.GetTopLeft(), Location(1, 2, 3));
    expect_location(area.GetBottomRight(), Location(4, 5, 6));
}

TEST(AreaTest, CloneIsIndependent)
{
    Area area = Area::All;
    auto clone = std::dynamic_pointer_cast<Area>(area.Clone());
    ASSERT_NE(clone, nullptr);
    clone->SetName("copy");
    EXPECT_EQ(area.GetName(), "All");
}

TEST(CuboidAreaTest, PredefinedBoxesMatchTheTableInOrder)
{
    ASSERT_EQ(CuboidArea::PredefinedAreas.size(), std::size(kBoxTable));
    for (std::size_t i = 0; i < std::size(kBoxTable); ++i) {
        const BoxRow& row = kBoxTable[i];
        const CuboidArea* box = CuboidArea::PredefinedAreas[i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(box->GetName(), row.name);
        expect_location(box->GetTopFrontLeft(), row.topFrontLeft);
        expect_location(box->GetBottomBackRight(), row.bottomBackRight);
        EXPECT_FALSE(box->IsInverted());
        EXPECT_EQ(CuboidArea::GetAreaByName(row.name), box);
    }
    EXPECT_EQ(CuboidArea::GetAreaByName("FrontTopLeft"), &CuboidArea::FrontTopLeft);
    EXPECT_EQ(CuboidArea::GetAreaByName("CenterFB"), nullptr);
    EXPECT_EQ(CuboidArea::GetAreaByName(""), nullptr);
}

TEST(CuboidAreaTest, PointsLieInExactlyTheseBoxes)
{
    using Names = std::vector<std::string>;
    EXPECT_EQ(areas_holding({0, 0, 0}), Names({"All", "Front", "Back", "CenterLR", "CenterTB", "FrontCenterLR",
                                             "BackCenterLR", "FrontCenterTB", "FrontCenterCenter"}));
    EXPECT_EQ(areas_holding({0, 0.5, 0.9}),
        Names({"All", "Front", "CenterLR", "Top", "FrontCenterLR", "FrontTop", "FrontTopCenter"}));
    EXPECT_TRUE(areas_holding({0, 0.5, 1.2}).empty());
    EXPECT_TRUE(CuboidArea::Left.IsInArea({-T, 0.5, 0}));
    EXPECT_TRUE(CuboidArea::CenterLR.IsInArea({-T, 0.5, 0}));
}

TEST(CuboidAreaTest, DefaultCrossedInvertedAndNaNBoxes)
{
    const CuboidArea origin;
    EXPECT_TRUE(origin.IsInArea({0, 0, 0}));
    EXPECT_FALSE(origin.IsInArea({0, 0, 0.001}));
    const CuboidArea crossedZ(Location(-1, 1, -1), Location(1, -1, 1), "", false);
    const CuboidArea crossedZInverted(Location(-1, 1, -1), Location(1, -1, 1), "", true);
    EXPECT_FALSE(crossedZ.IsInArea({0, 0, 0}));
    EXPECT_TRUE(crossedZInverted.IsInArea({0, 0, 0}));
    CuboidArea notAll = CuboidArea::All;
    notAll.SetInverted(true);
    for (const Location& point : {Location(NaN, 0, 0), Location(0, NaN, 0), Location(0, 0, NaN)}) {
        EXPECT_FALSE(CuboidArea::All.IsInArea(point));
        EXPECT_TRUE(notAll.IsInArea(point));
    }
}

TEST(CuboidAreaTest, AgreesWithTheFlatAreaInsideItsHeight)
{
    const Area flat(-0.5, 0.5, 0.5, -0.5, "", false);
    const CuboidArea box(Location(-0.5, 0.5, 0.25), Location(0.5, -0.5, -0.25), "", false);
    for (double x : {-0.6, -0.5, 0.0, 0.5, 0.6}) {
        for (double y : {-0.6, -0.5, 0.0, 0.5, 0.6}) {
            EXPECT_EQ(box.IsInArea({x, y, 0.25}), flat.IsInArea({x, y, 0.25}));
            EXPECT_FALSE(box.IsInArea({x, y, 0.3}));
            EXPECT_FALSE(box.IsInArea({x, y, -0.3}));
        }
    }
}

TEST(CuboidAreaTest, JsonRoundTripAndPartialRead)
{
    const CuboidArea all = round_trip(CuboidArea::All);
    EXPECT_EQ(all.GetName(), "All");
    expect_location(all.GetTopFrontLeft(), CuboidArea::All.GetTopFrontLeft());
    expect_location(all.GetBottomBackRight(), CuboidArea::All.GetBottomBackRight());
    expect_location(round_trip(CuboidArea::Front).GetBottomBackRight(), Location(1, 0, -1));
    expect_location_read_back(
        round_trip(CuboidArea::FrontTopLeft).GetBottomBackRight(), CuboidArea::FrontTopLeft.GetBottomBackRight());
    EXPECT_NE(CuboidArea::All.SerializeToString().find("\"TopFrontLeft\" : {\n\t\t\"type\" : \"qirstream.Location\""),
        std::string::npos);

    CuboidArea box(Location(1, 2, 3), Location(4, 5, 6), "name", true);
    box.DeserializeFromString(R"({"type":"qirstream.CuboidArea"})");
    EXPECT_EQ(box.GetName(), "");
    EXPECT_FALSE(box.IsInverted());
    expect_location(box.GetTopFrontLeft(), Location(1, 2, 3));
    expect_location(box.GetBottomBackRight(), Location(4, 5, 6));

    auto clone = box.Clone();
    std::dynamic_pointer_cast<CuboidArea>(clone)->SetName("copy");
    EXPECT_EQ(box.GetName(), "");
}
